// The image's own format engine and device path library against the host build, on random
// input: the shipped image is loaded once, and each input goes through both builds with the same
// allocation failing (tests/support/ImageDifferential.h). Any difference in what they give back
// (status, position, text, bytes, count, capacity, the incomplete mark, the allocations made), a
// leak or a broken pool rule aborts with both outcomes.
//
// The first input byte picks the operation and its flags, the second the allocation that fails
// (0: none); the rest is the operation's input:
//   - a format and its arguments (fuzz/FormatCases.h) through FormatCore, into a buffer of the
//     size the third byte gives, and through AppendFormatted;
//   - node bytes through NodeToText, and the same bytes as a path through PathToText;
//   - a text (UTF-8, as the text target reads it) through TextToNode and TextToPath, and what the
//     host build makes of it back through the converters.
#include "fuzz/FormatCases.h"
#include "fuzz/InputText.h"
#include "support/ImageDifferential.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>

namespace {

const testsupport::ImageLibrary &Library() {
  static const std::unique_ptr<testsupport::ImageLibrary> Loaded = [] {
    testsupport::ImageLibrary::LoadResult Result =
        testsupport::ImageLibrary::Load(IMAGE_LIBRARY_FILE, IMAGE_LIBRARY_MAP);
    if (!Result.Library) {
      std::fprintf(stderr, "image library: %s (build the image with `make image`)\n",
                   Result.Error.c_str());
      std::abort();
    }
    return std::move(Result.Library);
  }();
  return *Loaded;
}

void Expect(const std::string &Difference) {
  if (!Difference.empty()) {
    std::fprintf(stderr, "image library: %s\n", Difference.c_str());
    std::abort();
  }
}

void Format(testsupport::ImageDifferential &Differential, UINT8 Choice,
            std::span<const std::uint8_t> Input) {
  if (Input.empty()) {
    return;
  }
  fuzz_support::FormatReader Reader{Input.data() + 1, Input.size() - 1};
  const fuzz_support::FormatCase Built = fuzz_support::BuildFormatCase(Reader);
  const UINTN Pairing =
      ((Choice & 4) != 0 ? FlagWideFormat : 0) | ((Choice & 8) != 0 ? FlagWideOutput : 0);
  const UINTN Flags = Pairing | ((Choice & 16) != 0 ? FlagCountOnly : 0);
  const UINTN BufferSize = (Choice & 16) != 0 ? 0 : Input[0];
  Expect(Differential.FormatCore({Built.Format, Flags, BufferSize, Built.Arguments}));
  Expect(
      Differential.AppendFormatted((Choice & 32) != 0 ? u"x" : u"", Built.Format, Built.Arguments));
}

void Node(testsupport::ImageDifferential &Differential, UINT8 Choice,
          std::span<const std::uint8_t> Input) {
  const bool DisplayOnly = (Choice & 4) != 0, AllowShortcuts = (Choice & 8) != 0;
  if (Input.size() >= NodeHeaderSize) {
    Expect(Differential.NodeToText(Input, DisplayOnly, AllowShortcuts));
  }
  Expect(Differential.PathToText(Input, DisplayOnly, AllowShortcuts));
}

void Text(testsupport::ImageDifferential &Differential, UINT8 Choice,
          std::span<const std::uint8_t> Input) {
  const bool DisplayOnly = (Choice & 4) != 0, AllowShortcuts = (Choice & 8) != 0;
  const std::u16string Text = fuzz_support::WideFromFuzzBytes(Input);
  Expect(Differential.TextToNode(Text));
  Expect(Differential.TextToPath(Text));
  if (const std::vector<std::uint8_t> Built = Differential.HostNode(Text); !Built.empty()) {
    Expect(Differential.NodeToText(Built, DisplayOnly, AllowShortcuts));
  }
  if (const std::vector<std::uint8_t> Built = Differential.HostPath(Text); !Built.empty()) {
    Expect(Differential.PathToText(Built, DisplayOnly, AllowShortcuts));
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  if (Size < 2) {
    return 0;
  }
  const testsupport::ImageLibrary &Image = Library();
  sim::Firmware Firmware;
  Firmware.AttachGlobals();
  Image.Attach(Firmware.SystemTable());
  testsupport::ImageDifferential Differential(Image, Firmware);
  Differential.FailOnly(Data[1] % 16);
  const std::span<const std::uint8_t> Input(Data + 2, Size - 2);
  switch (Data[0] % 3) {
  case 0:
    Format(Differential, Data[0], Input);
    break;
  case 1:
    Node(Differential, Data[0], Input);
    break;
  default:
    Text(Differential, Data[0], Input);
    break;
  }
  Image.Attach(nullptr);
  return 0;
}
