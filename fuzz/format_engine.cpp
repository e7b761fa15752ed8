// Fuzzes the format engine: the input becomes a format and its arguments (fuzz/FormatCases.h).
// Checks that nothing is written at or past BufferSize, that the output is terminated, and that
// count-only mode agrees with the writing mode.
#include "fuzz/FormatCases.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using namespace fuzz_support;

constexpr size_t LargeBuffer = 1024;

bool TerminatedAt(const std::vector<uint8_t> &Bytes, UINTN Length, UINTN CharSize) {
  return std::all_of(Bytes.begin() + Length * CharSize, Bytes.begin() + (Length + 1) * CharSize,
                     [](uint8_t Byte) { return Byte == 0; });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  FormatReader Input{Data, Size};
  const uint8_t Setup = Input.Byte();
  const UINTN Flags = (Setup & 1 ? FlagWideFormat : 0) | (Setup & 2 ? FlagWideOutput : 0);
  const UINTN CharSize = (Flags & FlagWideOutput) != 0 ? 2 : 1;
  const UINTN BufferSize = Input.Byte() % 80;
  const FormatCase Built = BuildFormatCase(Input);

  const std::string Narrow = Built.NarrowFormat();
  const void *Format = (Flags & FlagWideFormat) != 0
                           ? static_cast<const void *>(Built.Format.c_str())
                           : Narrow.c_str();
  const UINTN Counted =
      CallFormatFlagged(FormatTarget{nullptr, 0, Flags | FlagCountOnly, Format}, Built.Arguments);

  // A block of exactly BufferSize characters: the sanitizer sees any write past it.
  std::vector<uint8_t> Small(std::max<UINTN>(BufferSize, 1) * CharSize, 0xA5);
  const UINTN Written =
      CallFormatFlagged(FormatTarget{Small.data(), BufferSize, Flags, Format}, Built.Arguments);
  if (BufferSize == 0) {
    if (Written != 0 ||
        std::count(Small.begin(), Small.end(), 0xA5) != std::ptrdiff_t(Small.size())) {
      std::abort();
    }
    return 0;
  }
  if (Written != std::min(Counted, BufferSize - 1) || !TerminatedAt(Small, Written, CharSize)) {
    std::abort();
  }
  // A buffer that holds the whole text (or a large part of it) agrees with the count.
  const UINTN LargeSize = std::min<UINTN>(Counted + 1, LargeBuffer);
  std::vector<uint8_t> Large(LargeSize * CharSize, 0xA5);
  const UINTN WrittenLarge =
      CallFormatFlagged(FormatTarget{Large.data(), LargeSize, Flags, Format}, Built.Arguments);
  if (WrittenLarge != std::min(Counted, LargeSize - 1) ||
      !TerminatedAt(Large, WrittenLarge, CharSize) ||
      std::memcmp(Large.data(), Small.data(), Written * CharSize) != 0) {
    std::abort();
  }
  return 0;
}
