// The PE32+ loader: reads an image file as untrusted bytes, checks every header field and
// offset against the file and the image size, maps headers and sections, applies the base
// relocations and calls the entry with the firmware's calling convention. Every refusal is a
// one-line text, never a crash.
#pragma once

#include "efi/SystemTable.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace sim {

constexpr std::uint16_t MachineX64 = 0x8664;
constexpr std::uint16_t SubsystemEfiApplication = 10;
constexpr std::uint16_t SubsystemEfiBootServiceDriver = 11;
constexpr std::uint16_t SubsystemEfiRuntimeDriver = 12;

// The largest image the loader maps: far above any driver, low enough that a forged
// SizeOfImage cannot make it reserve gigabytes.
constexpr std::uint32_t MaxImageSize = 64u << 20;

struct PeSection {
  std::string Name;
  std::uint32_t VirtualAddress = 0;
  // The bytes the section occupies in the image, and the part of them that comes from the file.
  std::uint32_t MappedSize = 0;
  std::uint32_t FileOffset = 0;
  std::uint32_t FileSize = 0;
  std::uint32_t Characteristics = 0;
};

// What the headers say, after every check has passed.
struct PeLayout {
  std::uint16_t Machine = 0;
  std::uint16_t Subsystem = 0;
  std::uint64_t ImageBase = 0;
  std::uint32_t SizeOfImage = 0;
  std::uint32_t SizeOfHeaders = 0;
  std::uint32_t EntryPointRva = 0;
  std::uint32_t RelocationRva = 0;
  std::uint32_t RelocationSize = 0;
  std::vector<PeSection> Sections;
};

struct PeParseResult {
  std::optional<PeLayout> Layout;
  std::string Error;
};

[[nodiscard]] PeParseResult ParsePeImage(std::span<const std::uint8_t> File);

struct RelocationResult {
  std::size_t Applied = 0;
  std::string Error;
};

// Applies the base relocations to Image (SizeOfImage bytes holding the mapped headers and
// sections) for a load at LoadAddress. Every block is checked before the first one is applied,
// so a refused image is left as it was mapped.
[[nodiscard]] RelocationResult RelocateImage(const PeLayout &Layout, std::span<std::uint8_t> Image,
                                             std::uint64_t LoadAddress);

enum class MapMode {
  // Code pages become executable: the image can be started.
  Executable,
  // Nothing is ever executable: for checking untrusted input without running it.
  DataOnly,
};

// A mapped, relocated image. It stays mapped as long as this object lives, so notification
// functions registered by the entry stay callable until the boot that loaded it is over.
class LoadedImage {
public:
  LoadedImage(std::uint8_t *Base, std::size_t MappedSize, PeLayout Layout, MapMode Mode,
              std::size_t RelocationsApplied);
  ~LoadedImage();
  LoadedImage(const LoadedImage &) = delete;
  LoadedImage &operator=(const LoadedImage &) = delete;

  [[nodiscard]] const PeLayout &Layout() const { return ImageLayout; }
  [[nodiscard]] std::span<const std::uint8_t> Bytes() const {
    return {Base, ImageLayout.SizeOfImage};
  }
  [[nodiscard]] std::uint64_t LoadAddress() const { return reinterpret_cast<std::uint64_t>(Base); }
  [[nodiscard]] std::size_t RelocationsApplied() const { return Relocations; }
  // The entry point, or null for an image mapped as data only.
  [[nodiscard]] EFI_IMAGE_ENTRY_POINT Entry() const;

private:
  std::uint8_t *Base;
  std::size_t MappedSize;
  PeLayout ImageLayout;
  MapMode Mode;
  std::size_t Relocations;
};

struct LoadResult {
  std::unique_ptr<LoadedImage> Image;
  std::string Error;
};

[[nodiscard]] LoadResult LoadPeImage(std::span<const std::uint8_t> File,
                                     MapMode Mode = MapMode::Executable);
struct ImageFileResult {
  std::optional<std::vector<std::uint8_t>> File;
  std::string Error;
};

// Reads an image file whole; a missing, unreadable or oversized file is refused with its path.
[[nodiscard]] ImageFileResult ReadImageFile(const std::string &Path);
// Reads the file, then loads it.
[[nodiscard]] LoadResult LoadPeImageFile(const std::string &Path,
                                         MapMode Mode = MapMode::Executable);

} // namespace sim
