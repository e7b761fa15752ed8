// The code that ships: the image's own format engine and device path library, built at -Oz and
// optimised as one program with the driver, loaded at an address the host picks and called through
// the entry points its link map names, against the host build of the same sources. Both builds
// take every keyword of the tables with many argument lists, every node kind at every length up to
// past its layout, a grid of directives, and every seed of the fuzz corpora; each call runs with
// no allocation failing and then with each of its allocations failing in turn. Any difference in
// status, position, text, bytes, count, capacity, the incomplete mark or the allocations made
// fails, and so does a leak or a broken pool rule in either build.
#include "devicepath/Tables.h"
#include "fuzz/InputText.h"
#include "support/FirmwareTest.h"
#include "support/ImageDifferential.h"
#include "support/RealImage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

namespace {

using fuzz_support::ArgumentKind;
using fuzz_support::FormatArgument;
using testsupport::ImageLibrary;

class TheImagesLibrary : public FirmwareTest {
protected:
  static void SetUpTestSuite() {
    const std::string ImagePath = testsupport::RealImagePath();
    if (ImagePath.empty()) {
      LoadError = "RC_SOURCE_DIR is not set: run these tests through ctest";
      return;
    }
    const std::string MapPath = ImagePath.substr(0, ImagePath.size() - 4) + ".map";
    ImageLibrary::LoadResult Loaded = ImageLibrary::Load(ImagePath, MapPath);
    Library = std::move(Loaded.Library);
    LoadError = Loaded.Error + " (build the image with `make image`, or run `make test`)";
  }
  static void TearDownTestSuite() { Library.reset(); }

  void SetUp() override {
    FirmwareTest::SetUp();
    ASSERT_TRUE(Library) << LoadError;
    Library->Attach(Firmware.SystemTable());
    Differential = std::make_unique<testsupport::ImageDifferential>(*Library, Firmware);
    Differential->SweepAllocations();
  }
  void TearDown() override {
    if (Differential) {
      std::cout << "compared the builds " << Differential->Comparisons() << " times\n";
      RecordProperty("comparisons", std::to_string(Differential->Comparisons()));
    }
    FirmwareTest::TearDown();
  }

  // Reports a difference; after a few, the rest would only repeat the cause.
  void Expect(const std::string &Difference) {
    if (!Difference.empty() && ++Differences <= 20) {
      ADD_FAILURE() << Difference;
    }
  }

  // A node's text with each pair of flags, alone and as a whole path.
  void ExpectNodeEverywhere(const std::vector<std::uint8_t> &Node) {
    std::vector<std::uint8_t> Path = Node;
    Path.insert(Path.end(), {0x7F, 0xFF, 0x04, 0x00});
    for (const bool DisplayOnly : {false, true}) {
      for (const bool AllowShortcuts : {false, true}) {
        Expect(Differential->NodeToText(Node, DisplayOnly, AllowShortcuts));
        Expect(Differential->PathToText(Path, DisplayOnly, AllowShortcuts));
      }
    }
  }

  // A text both ways, then whatever the host builds of it through the converters.
  void ExpectTextEverywhere(const std::u16string &Text) {
    Expect(Differential->TextToNode(Text));
    Expect(Differential->TextToPath(Text));
    if (const std::vector<std::uint8_t> Node = Differential->HostNode(Text); !Node.empty()) {
      ExpectNodeEverywhere(Node);
    }
    if (const std::vector<std::uint8_t> Path = Differential->HostPath(Text); !Path.empty()) {
      for (const bool DisplayOnly : {false, true}) {
        Expect(Differential->PathToText(Path, DisplayOnly, !DisplayOnly));
      }
    }
  }

  static inline std::unique_ptr<ImageLibrary> Library;
  static inline std::string LoadError;
  std::unique_ptr<testsupport::ImageDifferential> Differential;
  int Differences = 0;
};

std::vector<std::vector<std::uint8_t>> SeedsOf(const std::string &Target) {
  std::vector<std::vector<std::uint8_t>> Seeds;
  const std::filesystem::path Folder =
      std::filesystem::path(testsupport::SourceDir()) / "fuzz" / "corpus" / Target;
  for (const auto &Entry : std::filesystem::directory_iterator(Folder)) {
    std::ifstream Stream(Entry.path(), std::ios::binary);
    Seeds.emplace_back(std::istreambuf_iterator<char>(Stream), std::istreambuf_iterator<char>());
  }
  EXPECT_FALSE(Seeds.empty()) << "no seeds in " << Folder;
  return Seeds;
}

TEST_F(TheImagesLibrary, RunsAwayFromTheAddressItWasLinkedFor) {
  // Every pointer the image's tables hold has been moved by the loader: a missed relocation
  // would call or read at the link address.
  EXPECT_NE(Library->LoadAddress(), Library->PreferredBase());
}

// Argument lists every parser takes in its own way: empty, numbers in both bases and out of range,
// words, IDs, GUIDs, addresses, hex data, quoted and parenthesised text, and too many arguments.
const char16_t *const ArgumentLists[] = {
    u"",
    u"0",
    u"1,2,3,4,5,6,7,8",
    u"0x1F,0x7",
    u"-1,zz,,",
    u"99999999999999999999,0xFFFFFFFFFFFFFFFFF",
    u"PNP0A03,PNP0A08,5,a,b,c",
    u"PNP0501,0,COM1",
    u"8BE4DF61-93CA-11D2-AA0D-00E098032B8C,0A1B2C3D",
    u"8BE4DF61-93CA-11D2-AA0D-00E098032B8C,1,2,3",
    u"192.168.0.2,TCP,Static,192.168.0.1,192.168.0.254,255.255.255.0",
    u"fe80::1,UDP,StatelessAutoConfigure,::2,64,fe80::fe",
    u"10.0.0.1/32,10.0.0.2/33",
    u"001122334455,1",
    u"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f,6",
    u"1,GPT,0B6E8C9A-3F17-4B52-9E1D-6C2A7F0E5D41,0x800,0x100000",
    u"1,MBR,0x0001E240,0x800,0x100000",
    u"HD,SATA0: ST1000,0x400",
    u"Secondary,Slave,3",
    u"0x500605B000000001,0x0,0x1,SAS,External,Expanded,0x2,0x0",
    u"115200,8,N,1",
    u"DEFAULT,DEFAULT,D,D",
    u"0x781,0x5581,0,\"4C53/1(2)\"",
    u"iqn.2024-01.com.example:target,0x1,0x0,CRC32C,None,CHAP_UNI,UDP",
    u"http://boot.example/efi/boot/bootx64.efi",
    u"home net",
    u"AABBCCDDEEFF,0x01",
    u"caf\u00E9\u0141\u0100",
    u"(a),b,(c)",
    u"XonXoff",
};

TEST_F(TheImagesLibrary, ReadsEveryKeywordOfTheTablesAsTheHostBuildDoes) {
  for (const TextToNodeRow *Row = TextToNodeTable; Row->Keyword != nullptr; ++Row) {
    for (const char16_t *Arguments : ArgumentLists) {
      ExpectTextEverywhere(std::u16string(Row->Keyword) + u"(" + Arguments + u")");
    }
  }
  // Texts the walkers read without a keyword, and the forms around the nodes.
  for (const char16_t *Text : {u"", u",", u",,", u"\\EFI\\BOOT\\BOOTX64.EFI", u"\\\u0100", u"a b(c",
                               u"Pci(0,0)/", u"/Pci(0,0)", u"Pci(0,0)x", u"Pci(0,(0)", u"pci(0,0)",
                               u"Path(0x7F,0xFF)", u"Path(0x7F,0x1,0A0B)"}) {
    ExpectTextEverywhere(Text);
  }
}

struct NodeType {
  UINT8 Type;
  const char *Name;
};

void PrintTo(const NodeType &Each, std::ostream *Out) {
  *Out << Each.Name;
}

class EveryNodeKind : public TheImagesLibrary, public ::testing::WithParamInterface<NodeType> {};

TEST_P(EveryNodeKind, IsWrittenAtEveryLengthAsTheHostBuildWritesIt) {
  // Every subtype of the type, known or not, from its header alone to past any layout, filled
  // with bytes that differ from byte to byte, with zeros (empty strings, zero IDs) and with text.
  const UINT8 Type = GetParam().Type;
  for (unsigned SubType = 0; SubType <= 0x20; ++SubType) {
    for (std::size_t Length = NodeHeaderSize; Length <= 64; ++Length) {
      for (int Fill = 0; Fill < 3; ++Fill) {
        std::vector<std::uint8_t> Node(Length);
        for (std::size_t Index = NodeHeaderSize; Index < Length; ++Index) {
          Node[Index] = Fill == 0 ? static_cast<std::uint8_t>(Index * 37 + SubType)
                        : Fill == 1
                            ? 0
                            : static_cast<std::uint8_t>(Index % 2 == 0 ? 'a' + Index % 26 : 0);
        }
        Node[0] = Type;
        Node[1] = static_cast<std::uint8_t>(SubType);
        Node[2] = static_cast<std::uint8_t>(Length);
        Node[3] = 0;
        for (const bool DisplayOnly : {false, true}) {
          for (const bool AllowShortcuts : {false, true}) {
            Expect(Differential->NodeToText(Node, DisplayOnly, AllowShortcuts));
          }
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Types, EveryNodeKind,
                         ::testing::Values(NodeType{HardwareType, "Hardware"},
                                           NodeType{AcpiType, "Acpi"},
                                           NodeType{MessagingType, "Messaging"},
                                           NodeType{MediaType, "Media"}, NodeType{BbsType, "Bbs"},
                                           NodeType{EndType, "End"}),
                         [](const auto &Info) { return std::string(Info.param.Name); });

TEST_F(TheImagesLibrary, WritesAPathLongerThanItsWorkingTextAsTheHostBuildDoes) {
  std::u16string Path = u"PciRoot(0x0)";
  for (int Node = 0; Node < 40; ++Node) {
    Path += u"/Pci(0x" + std::u16string(1, u"0123456789ABCDEF"[Node % 16]) + u",0x1)";
  }
  ExpectTextEverywhere(Path);
}

TEST_F(TheImagesLibrary, WritesANodeOfThousandsOfPiecesAsTheHostBuildDoes) {
  std::u16string Addresses = u"AcpiAdr(1";
  for (int Entry = 0; Entry < 200; ++Entry) {
    Addresses += u",0xFFFFFFFF";
  }
  ExpectTextEverywhere(Addresses + u")");
  // An address node of 2,000 entries, each printed as a piece of its own. Alone, the text grows
  // piece by piece (each of the 2,000 growths failing in turn would take a minute); in a path the
  // walker makes room for the node first.
  std::vector<std::uint8_t> Node = {0x02, 0x03, 0x44, 0x1F};
  for (std::size_t Entry = 0; Entry < 2000; ++Entry) {
    Node.insert(Node.end(), {static_cast<std::uint8_t>(Entry), 0xFF, 0x00, 0x80});
  }
  std::vector<std::uint8_t> Path = Node;
  Path.insert(Path.end(), {0x7F, 0xFF, 0x04, 0x00});
  for (const bool DisplayOnly : {false, true}) {
    Differential->FailOnly(0);
    Expect(Differential->NodeToText(Node, DisplayOnly, false));
    Differential->SweepAllocations();
    Expect(Differential->PathToText(Path, DisplayOnly, false));
  }
}

TEST_F(TheImagesLibrary, ReadsAndWritesLongStringsAsTheHostBuildDoes) {
  ExpectTextEverywhere(u"Uri(http://boot.example/" + std::u16string(3000, u'a') + u")");
  ExpectTextEverywhere(u"VenHw(99E275E7-75A0-4B37-A2E6-C5385E6C00CB," + std::u16string(4000, u'C') +
                       u")");
}

// The directive grid: every conversion with each set of flags, widths and precisions, in the four
// pairings of format and output character size, into a buffer that holds the text and into ones
// that cut it.
TEST_F(TheImagesLibrary, FormatsEveryDirectiveAsTheHostBuildDoes) {
  static const CHAR16 Wide[] = u"wide \u00E9\u0100 text";
  static const CHAR8 Narrow[] = "narrow text";
  static const EFI_GUID Guid = {
      0x8BE4DF61, 0x93CA, 0x11D2, {0xAA, 0x0D, 0x00, 0xE0, 0x98, 0x03, 0x2B, 0x8C}};
  static const EFI_TIME Time = {2024, 3, 7, 9, 5, 30, 0, 0, 0, 0, 0};
  const auto Value = [](ArgumentKind Kind, UINT64 Bits) {
    return FormatArgument{Kind, Bits, nullptr};
  };
  const auto Pointer = [](const void *To) { return FormatArgument{ArgumentKind::Pointer, 0, To}; };
  struct Conversion {
    char16_t Character;
    std::vector<FormatArgument> Values; // each run once
  };
  const std::vector<Conversion> Conversions = {
      {u'd',
       {Value(ArgumentKind::Int32, 42), Value(ArgumentKind::Int32, static_cast<UINT32>(-42)),
        Value(ArgumentKind::Int32, 0), Value(ArgumentKind::Int32, 0x80000000u)}},
      {u'u', {Value(ArgumentKind::Uint32, 1234567), Value(ArgumentKind::Uint32, 0xFFFFFFFFu)}},
      {u'x', {Value(ArgumentKind::Uint32, 0x1F), Value(ArgumentKind::Uint32, 0)}},
      {u'X', {Value(ArgumentKind::Uint32, 0xABCDEF)}},
      {u'p', {Value(ArgumentKind::Uint64, 0x1234), Value(ArgumentKind::Uint64, ~0ull)}},
      {u'c',
       {Value(ArgumentKind::Uint32, 'A'), Value(ArgumentKind::Uint32, 0),
        Value(ArgumentKind::Uint32, 0x100)}},
      {u's', {Pointer(Wide), Pointer(nullptr)}},
      {u'S', {Pointer(Wide)}},
      {u'a', {Pointer(Narrow), Pointer(nullptr)}},
      {u'g', {Pointer(&Guid), Pointer(nullptr)}},
      {u't', {Pointer(&Time), Pointer(nullptr)}},
      {u'r',
       {Value(ArgumentKind::Uint64, 0), Value(ArgumentKind::Uint64, 6),
        Value(ArgumentKind::Uint64, (1ull << 63) | 14), Value(ArgumentKind::Uint64, 1ull << 63)}},
      {u'%', {}},
      {u'q', {}},
  };
  const char16_t *const Flags[] = {u"", u"-", u"+", u" ", u",", u"0", u"l", u"-0", u"+ ,0", u"l,"};
  const char16_t *const Widths[] = {u"", u"5", u"12", u"*"};
  const char16_t *const Precisions[] = {u"", u".", u".0", u".3", u".*"};
  for (const Conversion &Each : Conversions) {
    for (const char16_t *Flag : Flags) {
      for (const char16_t *Width : Widths) {
        for (const char16_t *Precision : Precisions) {
          const std::u16string Directive =
              u"<%" + std::u16string(Flag) + Width + Precision + Each.Character + u">\n";
          std::vector<std::vector<FormatArgument>> Lists;
          for (const FormatArgument &Argument : Each.Values) {
            Lists.push_back({Argument});
          }
          if (Lists.empty()) {
            Lists.emplace_back();
          }
          for (std::vector<FormatArgument> Arguments : Lists) {
            // The "l" flag fetches 64 bits for the numbers.
            if (std::u16string_view(Flag).find(u'l') != std::u16string_view::npos) {
              for (FormatArgument &Argument : Arguments) {
                Argument.Type = Argument.Type == ArgumentKind::Int32    ? ArgumentKind::Int64
                                : Argument.Type == ArgumentKind::Uint32 ? ArgumentKind::Uint64
                                                                        : Argument.Type;
              }
            }
            if (std::u16string_view(Precision) == u".*") {
              Arguments.insert(Arguments.begin(), Value(ArgumentKind::Uint64, 2));
            }
            if (std::u16string_view(Width) == u"*") {
              Arguments.insert(Arguments.begin(), Value(ArgumentKind::Uint64, 9));
            }
            for (const UINTN Pairing :
                 {UINTN{0}, FlagWideOutput, FlagWideFormat, FlagWideFormat | FlagWideOutput}) {
              for (const UINTN BufferSize : {UINTN{0}, UINTN{1}, UINTN{6}, UINTN{64}}) {
                Expect(Differential->FormatCore({Directive, Pairing, BufferSize, Arguments}));
              }
              Expect(Differential->FormatCore({Directive, Pairing | FlagCountOnly, 0, Arguments}));
            }
            Expect(Differential->AppendFormatted(u"", Directive, Arguments));
            Expect(Differential->AppendFormatted(std::u16string(300, u'x'), Directive, Arguments));
          }
        }
      }
    }
  }
}

TEST_F(TheImagesLibrary, TakesEverySeedOfTheFormatCorpusAsTheHostBuildDoes) {
  for (const std::vector<std::uint8_t> &Seed : SeedsOf("format_engine")) {
    fuzz_support::FormatReader Input{Seed.data(), Seed.size()};
    const std::uint8_t Setup = Input.Byte();
    const UINTN Pairing = (Setup & 1 ? FlagWideFormat : 0) | (Setup & 2 ? FlagWideOutput : 0);
    const UINTN BufferSize = Input.Byte() % 80;
    const fuzz_support::FormatCase Built = fuzz_support::BuildFormatCase(Input);
    for (const UINTN Size : {BufferSize, UINTN{1024}}) {
      Expect(Differential->FormatCore({Built.Format, Pairing, Size, Built.Arguments}));
    }
    Expect(Differential->FormatCore({Built.Format, Pairing | FlagCountOnly, 0, Built.Arguments}));
    Expect(Differential->AppendFormatted(u"", Built.Format, Built.Arguments));
  }
}

TEST_F(TheImagesLibrary, TakesEverySeedOfTheDevicePathCorporaAsTheHostBuildDoes) {
  // A node seed is a byte of flags and the node; a text seed is the text in UTF-8.
  for (const std::vector<std::uint8_t> &Seed : SeedsOf("devpath_node")) {
    if (Seed.size() < 1 + NodeHeaderSize) {
      continue;
    }
    const std::vector<std::uint8_t> Node(Seed.begin() + 1, Seed.end());
    const bool DisplayOnly = (Seed[0] & 1) != 0, AllowShortcuts = (Seed[0] & 2) != 0;
    Expect(Differential->NodeToText(Node, DisplayOnly, AllowShortcuts));
    Expect(Differential->PathToText(Node, DisplayOnly, AllowShortcuts));
  }
  for (const std::vector<std::uint8_t> &Seed : SeedsOf("devpath_text")) {
    ExpectTextEverywhere(fuzz_support::WideFromFuzzBytes(Seed));
  }
}

TEST_F(TheImagesLibrary, AddsAPathToACallersTextAsTheHostBuildDoes) {
  const std::vector<std::uint8_t> Path = Differential->HostPath(
      u"PciRoot(0x0)/Pci(0x1F,0x2)/Sata(0x0,0xFFFF,0x0)/HD(1,GPT,0B6E8C9A-3F17-4B52-9E1D-"
      u"6C2A7F0E5D41,0x800,0x100000)/\\EFI\\BOOT\\BOOTX64.EFI");
  ASSERT_FALSE(Path.empty());
  for (const std::u16string &Before : {std::u16string(u"Boot0001: "), std::u16string(600, u'p')}) {
    Expect(Differential->PathToText(Path, false, false, Before));
  }
}

} // namespace
