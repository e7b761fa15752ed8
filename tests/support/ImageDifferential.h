// The image's library against the host build's, call for call: both builds get the same input in
// blocks of the same size, with the same allocation failing, and what each gives back (status,
// position, the text or the bytes, the count, the capacity, the incomplete mark, the allocations
// made) must be the same, with nothing leaked and no pool rule broken. Each call describes its
// outcome as a line of text; a difference names the input and both outcomes.
//
// No GoogleTest here: the image's tests report the differences, the differential fuzz target
// aborts on the first.
#pragma once

#include "fuzz/FormatCases.h"
#include "sim/Firmware.h"
#include "support/ImageLibrary.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace testsupport {

// One build's entry points, called the same way for either.
struct LibraryEntries {
  std::function<UINTN(VOID *Buffer, UINTN BufferSize, UINTN Flags, const VOID *Format,
                      const std::vector<fuzz_support::FormatArgument> &Arguments)>
      FormatCore;
  std::function<CHAR16 *(PoolText *Text, const CHAR16 *Format,
                         const std::vector<fuzz_support::FormatArgument> &Arguments)>
      AppendFormatted;
  std::function<VOID(PoolText *Text, const DevicePathNode *Node, BOOLEAN DisplayOnly,
                     BOOLEAN AllowShortcuts)>
      NodeToText;
  std::function<EFI_STATUS(const VOID *Path, UINTN Size, BOOLEAN DisplayOnly,
                           BOOLEAN AllowShortcuts, PoolText *Text, UINTN *Position)>
      PathToText;
  std::function<EFI_STATUS(const CHAR16 *Text, DevicePathNode **Path, UINTN *Position)> TextToPath;
  std::function<EFI_STATUS(const CHAR16 *Text, DevicePathNode **Node, UINTN *Position)> TextToNode;
};

[[nodiscard]] LibraryEntries HostEntries();
[[nodiscard]] LibraryEntries ImageEntries(const ImageLibrary &Image);

// A format for FormatCore: CHAR16 text (its CHAR8 form takes the low bytes), the caller flags,
// the buffer size in characters, and the arguments.
struct FormatCall {
  std::u16string Format;
  UINTN Flags = 0;
  UINTN BufferSize = 0;
  std::vector<fuzz_support::FormatArgument> Arguments;
};

class ImageDifferential {
public:
  // Firmware's pool serves both builds; its globals and the image's must be attached to it.
  ImageDifferential(const ImageLibrary &Image, sim::Firmware &Firmware);

  // Which allocations fail: every one in turn (a sweep: first none, then the 1st, the 2nd, ...
  // until neither build reaches the one planned), or only the given one (0: none).
  void SweepAllocations() { Failing = Sweep; }
  void FailOnly(std::uint64_t Number) { Failing = Number; }

  // Each gives the first difference between the builds, or an empty text.
  [[nodiscard]] std::string FormatCore(const FormatCall &Call);
  // Onto an empty text, or one holding Before.
  [[nodiscard]] std::string
  AppendFormatted(const std::u16string &Before, const std::u16string &Format,
                  const std::vector<fuzz_support::FormatArgument> &Arguments);
  [[nodiscard]] std::string NodeToText(std::span<const std::uint8_t> Node, bool DisplayOnly,
                                       bool AllowShortcuts);
  // Onto an empty text, or one holding Before.
  [[nodiscard]] std::string PathToText(std::span<const std::uint8_t> Path, bool DisplayOnly,
                                       bool AllowShortcuts, const std::u16string &Before = {});
  [[nodiscard]] std::string TextToNode(const std::u16string &Text);
  [[nodiscard]] std::string TextToPath(const std::u16string &Text);

  // The node or path bytes the host build makes of a text, for feeding them back through the
  // converters; empty when it makes none.
  [[nodiscard]] std::vector<std::uint8_t> HostNode(const std::u16string &Text);
  [[nodiscard]] std::vector<std::uint8_t> HostPath(const std::u16string &Text);

  // Every pair of calls compared so far, one a build under one allocation plan.
  [[nodiscard]] std::uint64_t Comparisons() const { return Compared; }

private:
  static constexpr std::uint64_t Sweep = ~std::uint64_t{0};

  struct Outcome {
    std::string Result;
    std::uint64_t Allocations = 0;
    std::size_t Leaked = 0;
    std::vector<std::string> Violations;
  };
  using Operation = std::function<std::string(const LibraryEntries &)>;

  Outcome Run(const LibraryEntries &Entries, const Operation &Call, std::uint64_t Plan);
  std::string Compare(const std::string &What, const Operation &Call);

  LibraryEntries Host;
  LibraryEntries Image;
  sim::Firmware &Fw;
  std::uint64_t Failing = Sweep;
  std::uint64_t Compared = 0;
};

// Printable ASCII as it is, anything else as \uXXXX, so that a difference reads on one line.
[[nodiscard]] std::string EscapedText(std::u16string_view Text);

} // namespace testsupport
