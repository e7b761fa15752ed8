// The whole-path walkers: text to bytes to text, the end-of-instance and file path conventions,
// and every refusal with the position it names. Binary paths are held in blocks of exactly their
// size, so a walk past them is caught.
#include "devicepath/PathText.h"

#include "DevicePathSupport.h"

#include "base/ServiceTables.h"

#include "base/StringLength.h"
#include "support/GuardedBlock.h"

#include <gtest/gtest.h>

namespace {

using namespace devicepath_test;

// The text of Path's bytes through PathToText, with its status and position.
struct WalkResult {
  // WalkBytes returns all three parts whatever the outcome, because a refused walk is checked for
  // the text it had already written as well as for its status.
  EFI_STATUS Status;
  UINTN Position;
  std::string Text;
};

WalkResult WalkBytes(const Bytes &Path, bool DisplayOnly = false) {
  const testsupport::GuardedBlock Block(Path);
  PoolText Text = {};
  // The start value is no offset a walk could end at, so a walk that returns without setting
  // Position fails the comparison instead of matching an expected 0.
  UINTN Position = MAX_UINTN;
  const EFI_STATUS Status =
      PathToText(Block.Data(), Path.size(), DisplayOnly, FALSE, &Text, &Position);
  // The text is taken without looking at Status. After a fault it holds the nodes before the bad
  // one, which ByteFaults compares.
  return {Status, Position, TakeText(Text)};
}

// Position has two meanings: the size of the built path in bytes on success, and the index of the
// offending character in the text on failure. Path is empty exactly when the parse was refused.
struct ParseResult {
  EFI_STATUS Status;
  UINTN Position;
  std::optional<Bytes> Path;
};

ParseResult ParseText(const std::string &Text) {
  DevicePathNode *Path = nullptr;
  UINTN Position = MAX_UINTN;
  const EFI_STATUS Status = TextToPath(sim::WideFromUtf8(Text).c_str(), &Path, &Position);
  if (Status != EFI_SUCCESS) {
    // A refused text must leave no half-built path with the caller, so every refusal that goes
    // through ParseText is checked for a null pointer too.
    EXPECT_EQ(Path, nullptr);
    return {Status, Position, std::nullopt};
  }
  Bytes Data = TakePath(Path);
  // For "PciRoot(0x0)/Pci(0x1F,0x2)" this is 12 + 6 + 4 = 22, the last 4 being the end node that
  // the text does not show.
  EXPECT_EQ(Position, Data.size()) << "the path's size";
  return {Status, Position, Data};
}

class WholePaths : public FirmwareTest {};

// Back is set where the printed text differs from the text read, as with PciRoot(1) and
// PciRoot(0x1). Lengths include the header and the terminator: "\EFI\A.EFI" has 10 characters, so
// its node takes 4 + 2 * 11 = 26 bytes, or 0x1A. In the AcpiEx row the strings stand in the bytes
// as (a), (c), b although the text gives (a), b, (c), so a converter that kept the order of the
// text would fail here.
INSTANTIATE_TEST_SUITE_P(
    Whole, PathCases,
    ::testing::Values(
        PathCase{.Text = "PciRoot(0x0)/Pci(0x1F,0x2)",
                 .PathBytes = "02 01 0C 00 D0 41 03 0A 00 00 00 00  01 01 06 00 02 1F  7F FF 04 00",
                 .Reason = "nodes joined by /"},
        PathCase{.Text = "", .PathBytes = "7F FF 04 00", .Reason = "the end node alone"},
        PathCase{.Text = "Pci(0x0,0x0),Pci(0x1,0x0)",
                 .PathBytes = "01 01 06 00 00 00  7F 01 04 00  01 01 06 00 00 01  7F FF 04 00",
                 .Reason = "an instance ends with a lone comma"},
        PathCase{.Text = ",Pci(0x0,0x0),,",
                 .PathBytes = "7F 01 04 00  01 01 06 00 00 00  7F 01 04 00  7F 01 04 00 "
                              " 7F FF 04 00",
                 .Reason = "empty instances"},
        PathCase{
            .Text = "\\EFI\\A.EFI",
            .PathBytes =
                "04 04 1A 00 5C 00 45 00 46 00 49 00 5C 00 41 00 2E 00 45 00 46 00 49 00 00 00 "
                "7F FF 04 00",
            .Reason = "text without a keyword is a file path"},
        PathCase{.Text = "PciRoot(1)/a b(c",
                 .PathBytes = "02 01 0C 00 D0 41 03 0A 01 00 00 00  04 04 10 00 "
                              "61 00 20 00 62 00 28 00 63 00 00 00  7F FF 04 00",
                 .Back = "PciRoot(0x1)/a b(c",
                 .Reason = "a blank before the ( makes a file path"},
        PathCase{
            .Text = "AcpiEx(PNP0A03,0,0x0,(a),b,(c))",
            .PathBytes =
                "02 02 1A 00 D0 41 03 0A 00 00 00 00 00 00 00 00 28 61 29 00 28 63 29 00 62 00 "
                "7F FF 04 00",
            .Back = "AcpiEx(PNP0A03,@@@0000,0x0,(a),b,(c))",
            .DisplayText = "PciRoot((c))",
            .Reason = "nested parentheses in arguments"},
        PathCase{.Text = "Msg(0xB,001122)/Path(0x7F,0x2)",
                 .PathBytes = "03 0B 07 00 00 11 22  7F 02 04 00  7F FF 04 00",
                 .Reason = "kinds without a converter in the generic form"},
        PathCase{
            .Text = "Pci(0x0,0x0)/Path(0x7F,0x1,0A0B)/Pci(0x1,0x0)",
            .PathBytes = "01 01 06 00 00 00  7F 01 06 00 0A 0B  01 01 06 00 00 01  7F FF 04 00",
            .Reason = "an end of instance with data is a node like any other, joined by /"}));

// TextToPath adds the closing end node itself, so a text may not spell one out, not even as its
// last node or with a data byte. TextToNode accepts the same texts, as SingleNodes shows.
TEST_F(WholePaths, RefuseANodeTextThatBuildsTheEndOfTheWholePath) {
  // Built, it would end the path where the text goes on; the end of an instance is a node.
  for (const char16_t *Text :
       {u"Pci(0x0,0x0)/Path(0x7F,0xFF)/Pci(0x1,0x0)", u"Path(0x7f,0xff)",
        u"Pci(0x0,0x0)/Path(0x7F,0xFF)", u"Path(0x7F,0xFF,00),Pci(0x0,0x0)"}) {
    SCOPED_TRACE(sim::Utf8FromWide(Text));
    // A pointer that is not null to begin with shows that the refusal itself clears it.
    DevicePathNode *Path = reinterpret_cast<DevicePathNode *>(1);
    UINTN Position = 0;
    EXPECT_EQ(TextToPath(Text, &Path, &Position), EFI_UNSUPPORTED);
    EXPECT_EQ(Path, nullptr);
    // The position is the start of the refused node and not of the bad argument: 13 in the first
    // text, after the 12 characters of Pci(0x0,0x0) and the slash.
    EXPECT_EQ(Position, std::u16string_view(Text).find(u"Path("));
  }
  // Subtype 0x1 without data builds the same four bytes as a comma, so the text comes back with
  // "," in place of "/Path(0x7F,0x1)/".
  const ParseResult Instance = ParseText("Pci(0x0,0x0)/Path(0x7F,0x1)/Pci(0x1,0x0)");
  ASSERT_TRUE(Instance.Path.has_value());
  EXPECT_EQ(WalkBytes(*Instance.Path).Text, "Pci(0x0,0x0),Pci(0x1,0x0)");
}

struct EndNodeCase {
  const char *Text;
  const char *Node;
  const char *Reason;
};

// GoogleTest finds this overload by the argument's type and uses it to show the parameter; without
// it the struct would be printed as raw bytes.
void PrintTo(const EndNodeCase &Case, std::ostream *Out) {
  *Out << CaseName(Case.Text);
}

class SingleNodes : public FirmwareTest, public ::testing::WithParamInterface<EndNodeCase> {};

// A single node has no path to cut short, so here the end node is legal input. The round trip runs
// twice: from the case's text to bytes, then from the printed text to the same bytes.
TEST_P(SingleNodes, BuildTheEndOfAWholePathAndReadItsTextBack) {
  const EndNodeCase &Case = GetParam();
  SCOPED_TRACE(Case.Reason);
  DevicePathNode *Built = nullptr;
  UINTN Position = 0;
  ASSERT_EQ(TextToNode(sim::WideFromUtf8(Case.Text).c_str(), &Built, &Position), EFI_SUCCESS);
  const Bytes Node = TakeNode(Built);
  EXPECT_EQ(SpacedHex(Node), SpacedHex(HexBytes(Case.Node)));
  // As with whole paths, Position gives bytes on success: 4 for the plain end node and 5 for the
  // one with a data byte.
  EXPECT_EQ(Position, Node.size());
  // The text NodeToText writes for the node reads back into it.
  const std::string Text = NodeText(Node);
  ASSERT_EQ(TextToNode(sim::WideFromUtf8(Text).c_str(), &Built, &Position), EFI_SUCCESS) << Text;
  EXPECT_EQ(SpacedHex(TakeNode(Built)), SpacedHex(Node)) << Text;
}

INSTANTIATE_TEST_SUITE_P(
    EndOfPath, SingleNodes,
    ::testing::Values(EndNodeCase{"Path(0x7F,0xFF)", "7F FF 04 00", "the end node"},
                      EndNodeCase{"Path(0x7F,255,)", "7F FF 04 00", "decimal, empty data"},
                      EndNodeCase{"Path(0x7f,0xff)", "7F FF 04 00", "either case of hex"},
                      EndNodeCase{"Path(0x7F,0xFF,00)", "7F FF 05 00 00", "with a data byte"}));

// The same bytes are walked twice, and only the flag differs. The AcpiEx node changes form with
// DisplayOnly while the Pci node reads the same, so a flag that was dropped or stuck would show in
// the first node.
TEST_F(WholePaths, PassTheFlagsToEveryConverter) {
  const ParseResult Parsed = ParseText("AcpiEx(PNP0A03,0,0x5,,,)/Pci(0x1,0x0)");
  ASSERT_TRUE(Parsed.Path.has_value());
  EXPECT_EQ(WalkBytes(*Parsed.Path, true).Text, "PciRoot(0x5)/Pci(0x1,0x0)");
  EXPECT_EQ(WalkBytes(*Parsed.Path, false).Text, "AcpiEx(PNP0A03,@@@0000,0x5,,,)/Pci(0x1,0x0)");
}

TEST_F(WholePaths, LeaveACallersIncompleteTextIncompleteAndSaySo) {
  // A caller's text that already lacks a piece (its growth failed before) takes the path's text,
  // but it is still not whole: the walk must not report it as a success, whether the text was
  // empty (and takes the walk's own block) or not.
  const Bytes Path =
      HexBytes("02 01 0C 00 D0 41 03 0A 00 00 00 00  01 01 06 00 02 1F  7F FF 04 00");
  // The empty text skips the append below and reaches the walk as a zeroed PoolText, while "x/"
  // arrives with content that must stay in front of the path's text.
  for (const char16_t *Before : {u"", u"x/"}) {
    SCOPED_TRACE(sim::Utf8FromWide(Before));
    PoolText Text = {};
    if (*Before != 0) {
      AppendFormatted(&Text, Before);
    }
    // Set by hand after the append, which stands in for an earlier failed growth without having to
    // make an allocation fail.
    Text.Incomplete = TRUE;
    UINTN Position = 0;
    EXPECT_EQ(PathToText(Path.data(), Path.size(), FALSE, FALSE, &Text, &Position),
              EFI_OUT_OF_RESOURCES);
    // The failure status comes from the flag alone: the walk still goes through all 12 + 6 + 4 =
    // 22 bytes, so Position is not the place of a fault.
    EXPECT_EQ(Position, Path.size());
    EXPECT_TRUE(Text.Incomplete);
    EXPECT_EQ(TakeText(Text), sim::Utf8FromWide(Before) + "PciRoot(0x0)/Pci(0x1F,0x2)");
  }
}

// Text is a std::string because two of the cases build very long texts at run time. Position
// counts characters from the start of the text.
struct TextFault {
  std::string Text;
  EFI_STATUS Status;
  UINTN Position;
  const char *Reason;
};

void PrintTo(const TextFault &Case, std::ostream *Out) {
  *Out << CaseName(Case.Text);
}

class TextFaults : public FirmwareTest, public ::testing::WithParamInterface<TextFault> {};

TEST_P(TextFaults, AreRefusedAtTheirPosition) {
  const TextFault &Case = GetParam();
  SCOPED_TRACE(Case.Reason);
  const ParseResult Parsed = ParseText(Case.Text);
  EXPECT_EQ(Parsed.Status, Case.Status);
  EXPECT_EQ(Parsed.Position, Case.Position);
}

// An unclosed parenthesis is reported at the opening one, index 3 in "Pci(0,0". In the AcpiEx row
// the fixed part takes 16 bytes, the long string 65517 + 1 and the two empty strings 1 each, 65536
// in all, which is one more than the 16-bit Length can hold.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextFaults,
    ::testing::Values(TextFault{"Pci(0,0)/Foo(1)", EFI_NOT_FOUND, 9, "unknown keyword"},
                      TextFault{"pci(0,0)", EFI_NOT_FOUND, 0, "keywords are case-sensitive"},
                      TextFault{"PciRootX(0)", EFI_NOT_FOUND, 0, "whole words only"},
                      TextFault{"Pci(0,0", EFI_INVALID_PARAMETER, 3, "a ( without its )"},
                      TextFault{"Pci(0,(0)", EFI_INVALID_PARAMETER, 3, "nested, one ) short"},
                      TextFault{"Pci(0,0)x", EFI_INVALID_PARAMETER, 8, "text after the )"},
                      TextFault{"Pci(0,0)//Pci(1,1)", EFI_INVALID_PARAMETER, 9, "an empty node"},
                      TextFault{"/Pci(0,0)", EFI_INVALID_PARAMETER, 0, "a leading /"},
                      TextFault{"Pci(0,0)/", EFI_INVALID_PARAMETER, 9, "a trailing /"},
                      TextFault{"Pci(0,0)/,Pci(1,1)", EFI_INVALID_PARAMETER, 9, "a / before a ,"},
                      TextFault{"Pci(0)/AcpiEx(PNP0A03,0,0," + std::string(65517, 'x') + ",,)",
                                EFI_OUT_OF_RESOURCES, 7, "a node its Length cannot hold"},
                      TextFault{std::string(MaxTextLength + 1, 'a'), EFI_INVALID_PARAMETER,
                                MaxTextLength, "a text above the length limit"}));

// Position is a byte offset: the start of the node that could not be read, or the end of the bytes
// used when the walk succeeds, as it does in two of the rows.
struct ByteFault {
  const char *Bytes;
  EFI_STATUS Status;
  UINTN Position;
  const char *Text; // what was written before the fault
  const char *Reason;
};

// Named by Reason and not by Bytes, since one case has no bytes.
void PrintTo(const ByteFault &Case, std::ostream *Out) {
  *Out << CaseName(Case.Reason);
}

class ByteFaults : public FirmwareTest, public ::testing::WithParamInterface<ByteFault> {};

TEST_P(ByteFaults, AreRefusedWithoutReadingPastTheBytes) {
  const ByteFault &Case = GetParam();
  SCOPED_TRACE(Case.Reason);
  const WalkResult Walked = WalkBytes(HexBytes(Case.Bytes));
  EXPECT_EQ(Walked.Status, Case.Status);
  EXPECT_EQ(Walked.Position, Case.Position);
  EXPECT_EQ(Walked.Text, Case.Text);
}

// In the row with Length 9 only 8 bytes exist, so the node is refused whole and no text is
// written. In the cut header row the first node fits, so its text stays and Position is 6, where 2
// bytes are left of the 4 a header needs.
INSTANTIATE_TEST_SUITE_P(
    Cases, ByteFaults,
    ::testing::Values(
        ByteFault{"01 01 06 00 00 1F", EFI_NOT_FOUND, 6, "Pci(0x1F,0x0)", "no end node"},
        ByteFault{"", EFI_NOT_FOUND, 0, "", "no bytes at all"},
        ByteFault{"01 01 02 00 00 1F 7F FF 04 00", EFI_BAD_BUFFER_SIZE, 0, "", "a Length below 4"},
        ByteFault{"01 01 00 00", EFI_BAD_BUFFER_SIZE, 0, "", "a Length of 0 would never end"},
        ByteFault{"01 01 09 00 00 1F 7F FF", EFI_BUFFER_TOO_SMALL, 0, "",
                  "a Length past the bytes"},
        ByteFault{"01 01 06 00 00 1F 7F FF", EFI_BUFFER_TOO_SMALL, 6, "Pci(0x1F,0x0)",
                  "a header cut short"},
        ByteFault{"7F FF 04 00 AA BB", EFI_SUCCESS, 4, "", "bytes after the end are not read"},
        ByteFault{"7F FF 06 00 00 00", EFI_SUCCESS, 6, "", "an end node with data"}));

// The empty text is refused here although TextToPath takes it as the end node alone. A separator
// after a complete node is refused at its own index, 8 in "Pci(0,0),".
TEST_F(WholePaths, SingleNodeTextsHoldOneNodeOnly) {
  struct Case {
    const char16_t *Text;
    EFI_STATUS Status;
    // Compared for the refused texts only; the accepted ones are checked against the Length of the
    // node built.
    UINTN Position;
    // Null marks a text that must be refused.
    const char *Node;
  };
  const Case Cases[] = {
      {u"Pci(0x1F,0x2)", EFI_SUCCESS, 0, "01 01 06 00 02 1F"},
      {u",", EFI_SUCCESS, 0, "7F 01 04 00"},
      {u"\\A", EFI_SUCCESS, 0, "04 04 0A 00 5C 00 41 00 00 00"},
      {u"Pci(0,0)/Pci(1,1)", EFI_INVALID_PARAMETER, 8, nullptr},
      {u"Pci(0,0),", EFI_INVALID_PARAMETER, 8, nullptr},
      {u"", EFI_INVALID_PARAMETER, 0, nullptr},
      {u"Nope(1)", EFI_NOT_FOUND, 0, nullptr},
  };
  for (const Case &Each : Cases) {
    SCOPED_TRACE(sim::Utf8FromWide(Each.Text));
    DevicePathNode *Node = nullptr;
    UINTN Position = MAX_UINTN;
    EXPECT_EQ(TextToNode(Each.Text, &Node, &Position), Each.Status);
    if (Each.Node != nullptr) {
      ASSERT_NE(Node, nullptr);
      // Length is read while Node is still at hand, before the next line passes it to TakeNode.
      EXPECT_EQ(Position, Node->Length);
      EXPECT_EQ(SpacedHex(TakeNode(Node)), SpacedHex(HexBytes(Each.Node)));
    } else {
      EXPECT_EQ(Node, nullptr);
      EXPECT_EQ(Position, Each.Position);
    }
  }
}

} // namespace
