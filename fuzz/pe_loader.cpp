// Fuzzes the PE32+ loader's parsing, mapping and relocation of untrusted image files. Images are
// mapped data-only: nothing fuzzed is ever executed.
#include "sim/PeLoader.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, std::size_t Size) {
  const sim::LoadResult Loaded =
      sim::LoadPeImage(std::span<const std::uint8_t>(Data, Size), sim::MapMode::DataOnly);
  if (!Loaded.Image) {
    // Every refusal explains itself.
    if (Loaded.Error.empty()) {
      std::abort();
    }
    return 0;
  }
  const sim::LoadedImage &Image = *Loaded.Image;
  if (Image.Entry() != nullptr) {
    std::abort();
  }
  // Every accepted section lies inside the mapping, and every page of the mapping is readable.
  const sim::PeLayout &Layout = Image.Layout();
  for (const sim::PeSection &Section : Layout.Sections) {
    if (std::uint64_t{Section.VirtualAddress} + Section.MappedSize > Layout.SizeOfImage) {
      std::abort();
    }
  }
  unsigned Sum = 0;
  for (std::size_t Offset = 0; Offset < Image.Bytes().size(); Offset += 4096) {
    Sum += Image.Bytes()[Offset];
  }
  Sum += Image.Bytes().back();
  volatile unsigned Sink = Sum;
  (void)Sink;
  return 0;
}
