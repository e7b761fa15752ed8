// The devpath tool's conversions: round trips through hex, one clear message naming the
// position for each kind of bad input, strict UTF-8 both ways, and the --strict check that the
// output reads back into the input.
#include "Conversions.h"

#include "devicepath/Tables.h"
#include "sim/Text.h"

#include <gtest/gtest.h>

#include <utf8.h>

#include <algorithm>

namespace {

using pathtool::PositionKind;
using pathtool::TextOptions;

// Unwraps a successful result. A failure is recorded without stopping the test, and the empty
// string returned then makes the caller's comparison fail as well. A missing output without an
// error also becomes "", so callers must compare with non-empty text to notice it. A strict
// warning is not looked at here; tests that expect one check Result.Strict themselves.
std::string Output(const pathtool::LineResult &Result) {
  if (Result.Error) {
    ADD_FAILURE() << "failed: " << Result.Error->Message;
    return {};
  }
  return Result.Output.value_or("");
}

// The counterpart of Output for lines that must fail. It also checks that no output came along
// with the error, so each test that reads a message through it covers that rule too.
std::string Message(const pathtool::LineResult &Result) {
  if (!Result.Error) {
    ADD_FAILURE() << "succeeded: " << Result.Output.value_or("");
    return {};
  }
  EXPECT_FALSE(Result.Output) << "a failed line has no output";
  return Result.Error->Message;
}

TEST(DevpathTool, GivesBackTheTextItsHexCameFrom) {
  // Three nodes in a row, with Lengths stored low byte first: 0c 00 is the 12-byte PciRoot node,
  // 06 00 the 6-byte Pci node, and 7f ff 04 00 the end node, which the text does not show. Pci
  // stores Function before Device, so (0x1F,0x2) ends in 02 1f.
  const std::string Hex = Output(pathtool::FromText("PciRoot(0x0)/Pci(0x1F,0x2)", {}));
  EXPECT_EQ(Hex, "02010c00d041030a0000000001010600021f7fff0400");
  EXPECT_EQ(Output(pathtool::ToText(Hex, {})), "PciRoot(0x0)/Pci(0x1F,0x2)");
}

TEST(DevpathTool, ReadsHexWithBlanksAndPassesTheFlags) {
  // The Length 13 00 is 19 bytes: a 4-byte header, three 4-byte fields (HID, UID, CID) and three
  // empty strings of one NUL each. The blanks are uneven on purpose, doubled, a tab, or none at
  // all inside 7fff0400, because they must not count as data. The zero CID prints as @@@0000.
  const std::string Hex = "02 02 13 00  d0 41 03 0a  05 00 00 00  00 00 00 00  00 00 00\t7fff0400";
  EXPECT_EQ(Output(pathtool::ToText(Hex, {})), "AcpiEx(PNP0A03,@@@0000,0x5,,,)");
  EXPECT_EQ(Output(pathtool::ToText(Hex, {.DisplayOnly = true})), "PciRoot(0x5)");
}

TEST(DevpathTool, ConvertsSingleNodes) {
  // With Node set the bytes are the bare node and no end node is appended. A lone comma is a node
  // too: it gives type 7f with SubType 01, which parts two instances of a path, where ff would end
  // the whole path.
  EXPECT_EQ(Output(pathtool::FromText("Pci(0x1F,0x2)", {.Node = true})), "01010600021f");
  EXPECT_EQ(Output(pathtool::FromText(",", {.Node = true})), "7f010400");
  EXPECT_EQ(Output(pathtool::ToText("01010600021f", {.Node = true})), "Pci(0x1F,0x2)");
}

TEST(DevpathTool, TrimsBlanksAndLineEndsAroundALine) {
  const pathtool::LineResult Result = pathtool::FromText(" \tPci(0x1F,0x2) \r\n", {.Node = true});
  // Input holds the trimmed line, so a caller that echoes it shows no stray blanks or carriage
  // return. Positions in messages still count from the untrimmed line.
  EXPECT_EQ(Result.Input, "Pci(0x1F,0x2)");
  EXPECT_EQ(Output(Result), "01010600021f");
  EXPECT_EQ(Output(pathtool::ToText("  01010600021f\r", {.Node = true})), "Pci(0x1F,0x2)");
}

// One bad input and the error it must give. Message carries the position as words, while Kind and
// At carry it as data, and both are checked so they cannot drift apart. At counts from 1 for
// columns and from 0 for bytes; it is 0 with Kind None, where there is no position.
struct Fault {
  const char *Input;
  const char *Message;
  PositionKind Kind;
  std::size_t At;
};

TEST(DevpathTool, NamesThePositionOfEveryTextFault) {
  const Fault Cases[] = {
      {"PciRoot(0)/Foo(1)", "unknown keyword \"Foo\" at column 12 (devpath keywords lists them)",
       PositionKind::Column, 12},
      {"Pci(0,0", "\"(\" without its \")\" at column 4", PositionKind::Column, 4},
      {"Pci(0,0)x", "unexpected text after \")\" at column 9", PositionKind::Column, 9},
      {"Pci(0,0)//Pci(1,1)", "empty node at column 10", PositionKind::Column, 10},
      {"\xC3\xA9/Foo(1)", "unknown keyword \"Foo\" at column 3 (devpath keywords lists them)",
       PositionKind::Column, 3},
      // Columns count from the line as given, before the blanks around it are trimmed.
      {"   Pci(0,0", "\"(\" without its \")\" at column 7", PositionKind::Column, 7},
      // Bytes that are not UTF-8 are refused, not decoded into something else: a lone lead
      // byte before a backslash, bytes that lead nothing, an encoded surrogate.
      {"\\EFI\\\xFF\xFE\\x.efi", "invalid UTF-8 at byte column 6 (byte 0xFF)",
       PositionKind::ByteColumn, 6},
      {"\xC3\\x", "invalid UTF-8 at byte column 1 (byte 0xC3)", PositionKind::ByteColumn, 1},
      {"ab\xED\xA0\x80", "invalid UTF-8 at byte column 3 (byte 0xED)", PositionKind::ByteColumn, 3},
  };
  for (const Fault &Case : Cases) {
    SCOPED_TRACE(Case.Message);
    const pathtool::LineResult Result = pathtool::FromText(Case.Input, {});
    EXPECT_EQ(Message(Result), Case.Message);
    // Guards the two dereferences below. A fatal assertion leaves the whole test, not just this
    // round, so the cases after it are not run.
    ASSERT_TRUE(Result.Error);
    EXPECT_EQ(Result.Error->Kind, Case.Kind);
    EXPECT_EQ(Result.Error->At, Case.At);
  }
  // Kept out of the table because it needs Node set. The position is that of the separator:
  // Pci(1,2) fills columns 1 to 8, so the slash is at 9.
  EXPECT_EQ(Message(pathtool::FromText("Pci(1,2)/Pci(3,4)", {.Node = true})),
            "a second node after the first at column 9");
}

TEST(DevpathTool, RefusesANulInsteadOfCuttingTheLineThere) {
  for (const char *Direction : {"from-text", "to-text"}) {
    SCOPED_TRACE(Direction);
    // The explicit lengths are needed, since building a string from the bare literal would stop at
    // the NUL and the test would pass a shorter, harmless line. The NUL is the second character of
    // the text line and the third of the hex line.
    const std::string Line =
        Direction[0] == 'f' ? std::string("a\0b", 3) : std::string("7f\0ff", 5);
    const pathtool::LineResult Result =
        Direction[0] == 'f' ? pathtool::FromText(Line, {}) : pathtool::ToText(Line, {});
    EXPECT_EQ(Message(Result),
              Direction[0] == 'f' ? "a NUL character at column 2" : "a NUL character at column 3");
  }
}

TEST(DevpathTool, NamesThePositionOfEveryByteFault) {
  // Faults in the node structure are placed by byte offset from 0, faults in the hex itself by
  // column from 1, blanks included: in "7f ff 0g 00" the g is the eighth character. An odd digit
  // count belongs to no single place, so it has Kind None.
  const Fault Cases[] = {
      {"01 01 06 00 00 1f", "missing end node (7f ff 04 00): the input ends at byte 6",
       PositionKind::Byte, 6},
      {"01 01 06 00 00 1f 7f ff", "node header runs past the input at byte 6 (2 bytes left)",
       PositionKind::Byte, 6},
      {"01 01 09 00 00 1f 7f ff", "node runs past the input at byte 0 (Length 9, 8 bytes left)",
       PositionKind::Byte, 0},
      {"01 01 02 00 7f ff 04 00", "node Length 2 is below 4 at byte 0", PositionKind::Byte, 0},
      {"7f ff 04 00 aa", "1 byte after the end node, from byte 4", PositionKind::Byte, 4},
      {"7f ff 0g 00", "malformed hex: \"g\" at column 8", PositionKind::Column, 8},
      {"7f ff 04 0", "malformed hex: an odd number of digits (7)", PositionKind::None, 0},
      {"7f ff \xC3\xA9", "malformed hex: \"\xC3\xA9\" at column 7", PositionKind::Column, 7},
  };
  for (const Fault &Case : Cases) {
    SCOPED_TRACE(Case.Message);
    const pathtool::LineResult Result = pathtool::ToText(Case.Input, {});
    EXPECT_EQ(Message(Result), Case.Message);
    ASSERT_TRUE(Result.Error);
    EXPECT_EQ(Result.Error->Kind, Case.Kind);
    EXPECT_EQ(Result.Error->At, Case.At);
  }
  // Length 6 is more than the 5 bytes given. With Node set the input must be exactly one node, so
  // the message compares the Length with the size of the input.
  EXPECT_EQ(Message(pathtool::ToText("0101060000", {.Node = true})),
            "node Length 6 at byte 0, but 5 bytes given");
}

TEST(DevpathTool, WritesALoneSurrogateAsAnEscapeNeverAsInvalidUtf8) {
  // Text out of a node goes through this one conversion.
  const std::pair<std::u16string, std::string> Cases[] = {
      {{u'a', 0xD800, u'b'}, "a\\uD800b"},
      {{0xDC00}, "\\uDC00"},
      {{u'x', 0xD83D}, "x\\uD83D"},
      {{0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"}, // a pair is one character
  };
  for (const auto &[Wide, Expected] : Cases) {
    const std::string Text = sim::Utf8FromWide(Wide);
    EXPECT_EQ(Text, Expected);
    EXPECT_TRUE(utf8::is_valid(Text.begin(), Text.end())) << Text;
  }
}

// One strict input. Column matters only when Refusal is set, because the loop moves on before
// reading it otherwise.
struct StrictCase {
  const char *Text;
  bool Node;
  const char *Refusal; // null: every argument is read whole
  std::size_t Column;
};

TEST(DevpathTool, StrictFromTextRefusesAnArgumentNotReadWholeButNotAnotherSpelling) {
  // Columns point at the argument, not at the node. In HardwarePath(0x1,010) the name and
  // parenthesis take 13 columns and "0x1," four more, so the argument starts at 18; its three
  // digits cannot form whole bytes. In the Ctrl case 0x100000000 is 2 to the power 32, whose low
  // 32 bits are all zero.
  const StrictCase Cases[] = {
      {"Pci(zz,0x2)", true,
       "Pci argument 1 (Device) \"zz\" at column 5 is not read whole: "
       "expected a number, decimal or 0x hex",
       5}, // no digits read as 0
      {"Ctrl(0x100000000)", true,
       "Ctrl argument 1 (ControllerNumber) \"0x100000000\" at column "
       "6 is not read whole: the number does not fit its field: it "
       "reads as 0x0",
       6}, // wraps to 32 bits
      {"HardwarePath(0x1,010)", true,
       "HardwarePath argument 2 (Data) \"010\" at column 18 is "
       "not read whole: expected hex digits, two a byte",
       18},
      {"PciRoot(0x0)/Pci(0x1f,0x2)", false, nullptr, 0},  // case of digits
      {"PciRoot(0x0)/Pci(0x1F, 0x2)", false, nullptr, 0}, // a blank after the comma
      {"PciRoot(0x0)/Pci(31,2)", false, nullptr, 0},      // decimal
      {"USB(0x03,0)", true, nullptr, 0},                  // a leading zero
      {"Pci(0x1F,0x2)", true, nullptr, 0},
      // Spellings users type that the converter writes otherwise.
      {"IPv4(192.168.0.1/24)", true, nullptr, 0},                // a prefix length
      {"NVMe(0x1,00-25-38-5b-91-b0-4f-21)", true, nullptr, 0},   // lower case
      {"Acpi(0x0A0341D0,0)", true, nullptr, 0},                  // the EISA ID as a number
      {"UsbWwid(0x781,0x5567,0,SERIAL)", true, nullptr, 0},      // written back quoted
      {"HD(2,MBR,0x1234ABCD,0x800,0x100000)", true, nullptr, 0}, // an MBR signature
      {"Uart(9600,8,E,1.5)", true, nullptr, 0},                  // words
      {"Uri(http://example.com/boot.efi)", true, nullptr, 0},    // a "/" inside
  };
  for (const StrictCase &Case : Cases) {
    SCOPED_TRACE(Case.Text);
    // The plain run is the baseline: it must accept every case, refused ones included, which shows
    // that the refusal comes from Strict alone.
    const pathtool::LineResult Plain = pathtool::FromText(Case.Text, {.Node = Case.Node});
    const pathtool::LineResult Strict =
        pathtool::FromText(Case.Text, {.Node = Case.Node, .Strict = true});
    EXPECT_FALSE(Plain.Strict) << "no check without --strict";
    EXPECT_FALSE(Plain.Error) << "nothing refused without --strict";
    if (Case.Refusal == nullptr) {
      // The streamed text is evaluated only when the expectation fails, that is when Error holds a
      // value, so the dereference does not touch an empty optional. The next line relies on the
      // same.
      EXPECT_FALSE(Strict.Error) << Strict.Error->Message;
      EXPECT_FALSE(Strict.Strict) << Strict.Strict->Message;
      EXPECT_EQ(Strict.Output, Plain.Output) << "the check changes no conversion";
      continue;
    }
    ASSERT_TRUE(Strict.Error);
    EXPECT_FALSE(Strict.Output) << "a refused line has no output";
    EXPECT_EQ(Strict.Error->Message, Case.Refusal);
    EXPECT_EQ(Strict.Error->At, Case.Column);
  }
}

TEST(DevpathTool, StrictFromTextWarnsWhenTheBytesDoNotReadBackTheSame) {
  // Channel 2 is read whole, but its node prints as the Primary channel, another node.
  const pathtool::LineResult Strict =
      pathtool::FromText("Ata(2,0,0)", {.Node = true, .Strict = true});
  // A mismatch found by reading back is a warning, not an error: Error stays empty and the output
  // is still delivered, with the details in Strict. At is a byte offset from 0, and byte 4 is the
  // first one after the header, 02 in the output against 00 in ReadBack.
  EXPECT_FALSE(Strict.Error);
  EXPECT_EQ(Strict.Output, "0301080002000000");
  ASSERT_TRUE(Strict.Strict);
  EXPECT_EQ(Strict.Strict->ReadBack, "0301080000000000");
  EXPECT_EQ(Strict.Strict->At, 4u);
  EXPECT_EQ(Strict.Strict->Message, "the bytes print as \"Ata(Primary,Master,0x0)\", which reads "
                                    "back as 0301080000000000 (they differ from byte 4)");
}

TEST(DevpathTool, StrictToTextWarnsWhenTheTextDoesNotReadBackIntoTheBytes) {
  // The display form of this AcpiEx node is the PciRoot shortcut, an Acpi node of other bytes.
  const std::string AcpiEx = "02021300d041030a0500000000000000000000 7fff0400";
  const pathtool::LineResult Display =
      pathtool::ToText(AcpiEx, {.DisplayOnly = true, .Strict = true});
  EXPECT_EQ(Output(Display), "PciRoot(0x5)");
  ASSERT_TRUE(Display.Strict);
  EXPECT_EQ(Display.Strict->ReadBack, "02010c00d041030a050000007fff0400");
  // Byte 0, the Type, is 02 in both nodes; byte 1 is 02 for AcpiEx and 01 for Acpi. The comparison
  // reports the first difference, although the Lengths differ as well.
  EXPECT_EQ(Display.Strict->At, 1u) << "the SubType differs first";

  EXPECT_FALSE(pathtool::ToText(AcpiEx, {.Strict = true}).Strict) << "the full form reads back";
}

TEST(DevpathTool, ListsEveryKeywordWithItsNodeAndArguments) {
  const std::vector<pathtool::KeywordInfo> All = pathtool::Keywords();
  std::size_t Rows = 0;
  // The table ends with a row whose Keyword is null, so the rows are counted up to it. Counting
  // here keeps the test valid when keywords are added to the table.
  while (TextToNodeTable[Rows].Keyword != nullptr) {
    ++Rows;
  }
  ASSERT_EQ(All.size(), Rows) << "one line a keyword of the table";
  // Looks a keyword up by exact name. A missing one is recorded as a failure and an empty
  // KeywordInfo is returned, so the end iterator is not dereferenced. A fatal ASSERT would not
  // compile here, as it returns without a value and this lambda returns one.
  const auto Find = [&](const std::string &Keyword) {
    const auto Found = std::find_if(All.begin(), All.end(),
                                    [&](const auto &Info) { return Info.Keyword == Keyword; });
    EXPECT_NE(Found, All.end()) << Keyword;
    return Found == All.end() ? pathtool::KeywordInfo{} : *Found;
  };
  const pathtool::KeywordInfo Pci = Find("Pci");
  EXPECT_EQ(Pci.Type, 0x01u);
  EXPECT_EQ(Pci.SubType, 0x01u);
  EXPECT_EQ(Pci.Arguments, (std::vector<std::string>{"Device", "Function"}));
  const pathtool::KeywordInfo Root = Find("PciRoot");
  EXPECT_EQ(Root.Type, 0x02u);
  EXPECT_EQ(Root.SubType, 0x01u);
  EXPECT_EQ(Root.Arguments, (std::vector<std::string>{"UID"}));
  const pathtool::KeywordInfo Generic = Find("HardwarePath");
  EXPECT_EQ(Generic.Type, 0x01u);
  EXPECT_FALSE(Generic.SubType) << "the generic keywords take SubType from their text";
  const pathtool::KeywordInfo Path = Find("Path");
  // Path leaves even the Type to its text, which is why its first argument is "Type"; HardwarePath
  // fixes the Type and leaves only the SubType open.
  EXPECT_FALSE(Path.Type);
  EXPECT_EQ(Path.Arguments.front(), "Type");
}

} // namespace
