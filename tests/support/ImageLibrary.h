// The shipped image's own copy of the format engine and the device path library, loaded and
// relocated by the simulation's PE32+ loader at the address the host gives it (never the image's
// preferred one) and called where the image's link map puts its entry points. The image's calls
// to the firmware go through the boot services it is attached to, with the firmware's calling
// convention on both sides, as they would in a boot.
//
// No GoogleTest here: the image's tests and its differential fuzz target both use it.
#pragma once

#include "devicepath/NodeModel.h"
#include "efi/SystemTable.h"
#include "sim/PeLoader.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace testsupport {

// The RVA of each symbol of a link map, and the address the image was linked for. A line that
// lists a symbol ("0001:00001cc0  NodeToText  0000000140002cc0  ...") gives its section and
// offset, and its address at the preferred base.
struct LinkMapSymbol {
  std::uint16_t Section = 0; // 1-based, as the image's section table counts
  std::uint32_t Offset = 0;  // from the section's start
  std::uint32_t Rva = 0;
};
struct LinkMap {
  std::uint64_t PreferredBase = 0;
  std::map<std::string, LinkMapSymbol> Symbols;
};
struct LinkMapResult {
  LinkMap Map;
  std::string Error;
};
[[nodiscard]] LinkMapResult ReadLinkMap(const std::string &Path);

class ImageLibrary {
public:
  // The engine's va_list in the image is a pointer to 8-byte argument slots.
  using FormatCoreEntry = UINTN(EFIAPI *)(VOID *Buffer, UINTN BufferSize, UINTN Flags,
                                          const VOID *Format, const UINT64 *Arguments);
  using AppendFormattedEntry = CHAR16 *(EFIAPI *)(PoolText *Text, const CHAR16 *Format, ...);
  using NodeToTextEntry = VOID(EFIAPI *)(PoolText *Text, const DevicePathNode *Node,
                                         BOOLEAN DisplayOnly, BOOLEAN AllowShortcuts);
  using PathToTextEntry = EFI_STATUS(EFIAPI *)(const VOID *Path, UINTN Size, BOOLEAN DisplayOnly,
                                               BOOLEAN AllowShortcuts, PoolText *Text,
                                               UINTN *Position);
  using TextToPathEntry = EFI_STATUS(EFIAPI *)(const CHAR16 *Text, DevicePathNode **Path,
                                               UINTN *Position);
  using TextToNodeEntry = EFI_STATUS(EFIAPI *)(const CHAR16 *Text, DevicePathNode **Node,
                                               UINTN *Position);

  struct LoadResult {
    std::unique_ptr<ImageLibrary> Library;
    std::string Error;
  };
  // Loads the image file and finds its entry points and firmware globals through the link map
  // written beside it by the same link. Refused, with the reason, when a symbol is missing, when
  // the map does not describe the image's sections, or when an entry point lies outside code.
  [[nodiscard]] static LoadResult Load(const std::string &ImagePath, const std::string &MapPath);

  // Points the image's firmware globals (SystemTablePtr, BootServicesPtr, RuntimeServicesPtr) at
  // the tables of SystemTable, as the image's entry would.
  void Attach(EFI_SYSTEM_TABLE *SystemTable) const;

  [[nodiscard]] std::uint64_t LoadAddress() const { return Image->LoadAddress(); }
  [[nodiscard]] std::uint64_t PreferredBase() const { return Image->Layout().ImageBase; }

  FormatCoreEntry FormatCore = nullptr;
  AppendFormattedEntry AppendFormatted = nullptr;
  NodeToTextEntry NodeToText = nullptr;
  PathToTextEntry PathToText = nullptr;
  TextToPathEntry TextToPath = nullptr;
  TextToNodeEntry TextToNode = nullptr;

private:
  explicit ImageLibrary(std::unique_ptr<sim::LoadedImage> Loaded) : Image(std::move(Loaded)) {}

  std::unique_ptr<sim::LoadedImage> Image;
  EFI_SYSTEM_TABLE **SystemTableSlot = nullptr;
  EFI_BOOT_SERVICES **BootServicesSlot = nullptr;
  EFI_RUNTIME_SERVICES **RuntimeServicesSlot = nullptr;
};

} // namespace testsupport
