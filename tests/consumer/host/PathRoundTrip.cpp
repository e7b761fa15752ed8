// A program of another project, built against the installed device path library: it turns a
// path's text into the path's bytes, and those bytes back into text, and prints both.
//
//   $ path-round-trip 'PciRoot(0x0)/Pci(0x1F,0x2)'
//   02010c00d041030a0000000001010600021f7fff0400
//   PciRoot(0x0)/Pci(0x1F,0x2)
//
// The library allocates through the boot-services table that BootServicesPtr points at; on the
// host that is a table of two entries over the C library's heap.
#include "base/ServiceTables.h"
#include "devicepath/PathText.h"
#include "print/PoolText.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

EFI_STATUS EFIAPI HeapAllocatePool(EFI_MEMORY_TYPE, UINTN Size, VOID **Buffer) {
  *Buffer = std::malloc(Size == 0 ? 1 : Size);
  return *Buffer == nullptr ? EFI_OUT_OF_RESOURCES : EFI_SUCCESS;
}

EFI_STATUS EFIAPI HeapFreePool(VOID *Buffer) {
  std::free(Buffer);
  return EFI_SUCCESS;
}

int Refuse(const char *Message, EFI_STATUS Status, UINTN Position) {
  std::fprintf(stderr, "path-round-trip: %s (status 0x%llx at %llu)\n", Message,
               static_cast<unsigned long long>(Status), static_cast<unsigned long long>(Position));
  return 1;
}

} // namespace

int main(int Count, char **Arguments) {
  if (Count != 2) {
    std::fprintf(stderr, "usage: path-round-trip TEXT\n");
    return 2;
  }
  EFI_BOOT_SERVICES Services{};
  Services.AllocatePool = HeapAllocatePool;
  Services.FreePool = HeapFreePool;
  BootServicesPtr = &Services;

  // Path texts are ASCII: each byte becomes one CHAR16.
  std::u16string Text;
  for (const char *Character = Arguments[1]; *Character != 0; ++Character) {
    if (static_cast<unsigned char>(*Character) > 0x7F) {
      return Refuse("the text is not ASCII", EFI_INVALID_PARAMETER,
                    static_cast<UINTN>(Character - Arguments[1]));
    }
    Text.push_back(static_cast<char16_t>(*Character));
  }

  DevicePathNode *Path = nullptr;
  UINTN Position = 0;
  EFI_STATUS Status = TextToPath(Text.c_str(), &Path, &Position);
  if (EFI_ERROR(Status)) {
    return Refuse("the text does not read as a path", Status, Position);
  }
  const UINTN Size = Position;
  const auto *Bytes = reinterpret_cast<const UINT8 *>(Path);
  for (UINTN Index = 0; Index < Size; ++Index) {
    std::printf("%02x", Bytes[Index]);
  }
  std::printf("\n");

  PoolText Back{};
  Status = PathToText(Path, Size, FALSE, FALSE, &Back, &Position);
  Services.FreePool(Path);
  if (EFI_ERROR(Status)) {
    Services.FreePool(Back.Str);
    return Refuse("the bytes do not read back as text", Status, Position);
  }
  std::string Narrow;
  for (UINTN Index = 0; Index < Back.Count; ++Index) {
    Narrow.push_back(Back.Str[Index] < 0x80 ? static_cast<char>(Back.Str[Index]) : '?');
  }
  Services.FreePool(Back.Str);
  std::printf("%s\n", Narrow.c_str());
  return 0;
}
