// A tiny boot-service driver of another project, linked against the installed UEFI libraries. At
// its entry it builds a path from its text, formats the path's text back into a line, and stores
// the line (CHAR16, no terminator) in the variable "FormattedPath", so that whoever runs the image
// can read what it wrote. It frees every block it was given and returns the first failure.
#include "base/ServiceTables.h"
#include "devicepath/PathText.h"
#include "efi/SystemTable.h"
#include "print/PoolText.h"

namespace {

constexpr EFI_GUID FormattedPathGuid = {
    0x5B1E0C7A, 0x93D4, 0x4F0E, {0x8A, 0x61, 0x2C, 0x4D, 0x7E, 0x90, 0x13, 0xB5}};
constexpr UINT32 BootServiceAccess = 0x3; // non-volatile, boot-service access

constexpr CHAR16 BootPath[] =
    u"PciRoot(0x0)/Pci(0x1D,0x0)/Pci(0x0,0x0)/NVMe(0x1,00-25-38-5B-91-B0-4F-21)";

} // namespace

extern "C" EFI_STATUS EFIAPI ConsumerEntry(EFI_HANDLE, EFI_SYSTEM_TABLE *SystemTable) {
  // The libraries allocate through this pointer.
  BootServicesPtr = SystemTable->BootServices;

  DevicePathNode *Path = nullptr;
  UINTN Size = 0;
  EFI_STATUS Status = TextToPath(BootPath, &Path, &Size);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  PoolText Text{};
  UINTN Position = 0;
  Status = PathToText(Path, Size, FALSE, FALSE, &Text, &Position);
  BootServicesPtr->FreePool(Path);
  PoolText Line{};
  if (!EFI_ERROR(Status)) {
    AppendFormatted(&Line, u"Boot path %s (%lu bytes)", Text.Str, static_cast<UINT64>(Size));
    Status = Line.Incomplete || Line.Str == nullptr ? EFI_OUT_OF_RESOURCES : EFI_SUCCESS;
  }
  if (!EFI_ERROR(Status)) {
    Status = SystemTable->RuntimeServices->SetVariable(u"FormattedPath", &FormattedPathGuid,
                                                       BootServiceAccess,
                                                       Line.Count * sizeof(CHAR16), Line.Str);
  }
  CHAR16 *const Blocks[] = {Text.Str, Line.Str};
  for (CHAR16 *Block : Blocks) {
    if (Block != nullptr) {
      BootServicesPtr->FreePool(Block);
    }
  }
  return Status;
}
