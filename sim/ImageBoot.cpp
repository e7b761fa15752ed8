// Loads the image, runs one boot through its entry point, and unmaps it only once the boot's
// firmware is gone: notification functions of the image stay callable to the end of the boot.
#include "sim/ImageBoot.h"

#include "sim/PeLoader.h"

namespace sim {

ImageBootResult BootImage(VariableStore &Store, const BootOptions &Options,
                          std::span<const std::uint8_t> ImageFile, const std::string &ImageName) {
  ImageBootResult Result;
  LoadResult Loaded = LoadPeImage(ImageFile, MapMode::Executable);
  if (!Loaded.Image) {
    Result.Error = ImageName + ": " + Loaded.Error;
    return Result;
  }
  const EFI_IMAGE_ENTRY_POINT Entry = Loaded.Image->Entry();
  Result.Report = RunBoot(
      Store, Options,
      [Entry](EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable) {
        return Entry(ImageHandle, SystemTable);
      },
      ImageName);
  return Result;
}

} // namespace sim
