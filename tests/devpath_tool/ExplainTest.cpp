// The annotated dump on paths of several families, given as text and as hex; nodes short of
// their layout, cut by the input or with unterminated strings, each followed by bytes that would
// give a plausible value if read past the node; kinds with no description; and every field kind
// through descriptions made for the test, so that kinds still to come are dumped as well.
#include "Explain.h"

#include "OptionBytes.h"

#include "devicepath/Tables.h"
#include "sim/Text.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using optionbytes::Hex;
using pathtool::Explanation;

// Dumps input that must be accepted. An error fails the test but does not stop it, so the caller
// still compares the report. Node is true for one node alone and false for a whole path with its
// end node.
std::string Report(const std::string &Input, bool Node = false) {
  const Explanation Result = pathtool::Explain(Input, Node);
  EXPECT_FALSE(Result.Error) << Result.Error->Message;
  return Result.Report;
}

// Looks for each line with its line break, so its end must match exactly, trailing values
// included. The start is not tied to a line's beginning and the order is not checked; tests that
// need either compare the whole report. The full report goes into the failure message.
void ExpectLines(const std::string &Report, const std::vector<std::string> &Lines) {
  for (const std::string &Line : Lines) {
    EXPECT_NE(Report.find(Line + "\n"), std::string::npos) << "no line \"" << Line << "\" in\n"
                                                           << Report;
  }
}

// Compares the complete report, so the order of lines, the column widths and the spacing count as
// well. "byte" is the position in the path and "+" the position in the node: Device is at byte 17
// because its node starts at 12 and the field at 5. Function is stored before Device, the reverse
// of their order in the text.
TEST(Explain, DumpsEveryNodeAndFieldOfAPathGivenAsText) {
  EXPECT_EQ(Report("PciRoot(0x0)/Pci(0x1F,0x2)"),
            "22 bytes: 02010c00d041030a0000000001010600021f7fff0400\n"
            "node 0 at byte 0: Acpi, Type 0x02 (ACPI), SubType 0x01, Length 12  [02 01 0c 00]\n"
            "  byte 4  +4  4  HID  d0 41 03 0a  PNP0A03 (0x0A0341D0)\n"
            "  byte 8  +8  4  UID  00 00 00 00  0x0 (0)\n"
            "  text: PciRoot(0x0)\n"
            "node 1 at byte 12: Pci, Type 0x01 (hardware), SubType 0x01, Length 6  [01 01 06 00]\n"
            "  byte 16  +4  1  Function  02  0x2 (2)\n"
            "  byte 17  +5  1  Device    1f  0x1F (31)\n"
            "  text: Pci(0x1F,0x2)\n"
            "node 2 at byte 18: end of the whole path, Type 0x7F (end), SubType 0xFF, Length 4  "
            "[7f ff 04 00]\n");
}

TEST(Explain, GivesTheSameDumpForTheHexOfThePath) {
  const std::string FromText = Report("PciRoot(0x0)/Pci(0x1F,0x2)");
  // Spaces may stand between groups of digits and at both ends, and the case of the digits does
  // not matter.
  EXPECT_EQ(Report("  02010c00 d041030a 00000000 01010600 021f 7FFF0400 "), FromText);
}

// Only chosen lines are checked here. Where a path has two nodes, the byte numbers also prove
// where the second one starts: the AcpiEx node is 16 + 9 = 25 bytes long, so the ADR at +4 of the
// next is byte 29. Stored order can differ from text order: AcpiEx is written with ab, cd, ef but
// stores ab, ef, cd, and IPv4 names the remote address first but stores the local one first.
TEST(Explain, DecodesTheFieldsOfEachFamilyByTheirKind) {
  // Storage: big-endian numbers print in the order of their bytes.
  ExpectLines(Report("FibreEx(0x0001020304050607,0x0000000000000001)"),
              {"node 0 at byte 0: FibreEx, Type 0x03 (messaging), SubType 0x15, Length 24  [03 15 "
               "18 00]",
               "  byte 4   +4   4  Reserved  00 00 00 00              0x0 (0)",
               "  byte 8   +8   8  Wwn       00 01 02 03 04 05 06 07  0x1020304050607 "
               "(283686952306183)",
               "  byte 16  +16  8  Lun       00 00 00 00 00 00 00 01  0x1 (1)",
               "  text: FibreEx(0x0001020304050607,0x0000000000000001)"});
  // ACPI: strings stored in their own order, each with its NUL; a list of entries.
  ExpectLines(Report("AcpiEx(PNP0A03,PNP0A08,0x5,ab,cd,ef)/AcpiAdr(0x1,0x2,0x3)"),
              {"  byte 12  +12  4  CID     d0 41 08 0a  PNP0A08 (0x0A0841D0)",
               "  byte 16  +16  3  HIDSTR  61 62 00     \"ab\"",
               "  byte 19  +19  3  UIDSTR  65 66 00     \"ef\"",
               "  byte 22  +22  3  CIDSTR  63 64 00     \"cd\"",
               "  byte 29  +4  4  ADR  01 00 00 00              0x1 (1)",
               "  byte 33  +8  8  ADR  02 00 00 00 03 00 00 00  2 entries: 0x2, 0x3",
               "  text: AcpiAdr(0x1,0x2,0x3)"});
  // Network: addresses in their usual notation.
  ExpectLines(Report("MAC(001122334455,0x1)/IPv4(192.168.1.10,TCP,Static,192.168.1.20,192.168.1.1,"
                     "255.255.255.0)"),
              {"  byte 36  +36   1  IfType      01  0x1 (1)",
               "  byte 41  +4   4  LocalIp     c0 a8 01 14  192.168.1.20",
               "  byte 56  +19  4  GatewayIp   c0 a8 01 01  192.168.1.1",
               "  byte 60  +23  4  SubnetMask  ff ff ff 00  255.255.255.0"});
  // Vendor: a GUID in registry form, then the vendor's bytes; USB: a wide text to the end.
  ExpectLines(Report("VenHw(8BE4DF61-93CA-11D2-AA0D-00E098032B8C,0102)/"
                     "UsbWwid(0x1234,0x5678,0x1,serial)"),
              {"  byte 4   +4   16  VendorGuid  61 df e4 8b ca 93 d2 11 aa 0d 00 e0 98 03 2b 8c  "
               "8BE4DF61-93CA-11D2-AA0D-00E098032B8C",
               "  byte 20  +20   2  VendorData  01 02  2 bytes",
               "  byte 28  +6    2  VendorId         34 12  0x1234 (4660)",
               "  byte 32  +10  12  SerialNumber     73 00 65 00 72 00 69 00 61 00 6c 00  "
               "\"serial\""});
  // Hardware: a 64-bit field at an odd offset.
  ExpectLines(Report("BMC(0x1,0xFED10000)", true),
              {"  byte 4  +4  1  InterfaceType  01                       0x1 (1)",
               "  byte 5  +5  8  BaseAddress    00 00 d1 fe 00 00 00 00  0xFED10000 (4275109888)"});
}

// The data's size comes from the Length alone, 7 - 4 = 3 bytes, and the walk still finds the next
// node at byte 7.
TEST(Explain, ShowsTheDataOfAKindWithNoDescription) {
  // Media subtype 0x7E has no kind: its header, its data bytes and the generic text.
  const Explanation Result = pathtool::Explain("047e0700 0a0b0c 7fff0400", false);
  ASSERT_FALSE(Result.Error) << Result.Error->Message;
  ExpectLines(Result.Report,
              {"node 0 at byte 0: no description of this kind, Type 0x04 (media), SubType 0x7E, "
               "Length 7  [04 7e 07 00]",
               "  byte 4  +4  3  data  0a 0b 0c  3 bytes", "  text: MediaPath(0x7E,0A0B0C)",
               "node 1 at byte 7: end of the whole path, Type 0x7F (end), SubType 0xFF, Length 4  "
               "[7f ff 04 00]"});
}

TEST(Explain, WalksABootPathOfEveryFamilyToItsEnd) {
  // ACPI, PCI and storage nodes, a hard disk partition and a file path, as hex.
  const std::string Storage = "02010c00d041030a00000000 01010600001d 0312 0a00 0000 ffff 0000";
  // The Length 0x2a is 42: header 4, partition number 4, start 8, size 8, signature 16 and two
  // single bytes. Numbers are stored low byte first, so 00 08 00 ... is sector 0x800.
  const std::string Hard = "04012a00 01000000 0008000000000000 0000100000000000"
                           " 61dfe48bca93d211aa0d00e098032b8c 0202";
  // The Length 0x0e is 14: the header and five two-byte characters, "\A.b" and its terminator.
  const std::string File = "04040e00 5c0041002e00620000 00";
  const Explanation Result = pathtool::Explain(Storage + Hard + File + "7fff0400", false);
  ASSERT_FALSE(Result.Error) << Result.Error->Message;
  // Each node starts where the Lengths before it add up to: 12, 12 + 6 = 18, 18 + 10 = 28, 28 + 42
  // = 70 and 70 + 14 = 84.
  ExpectLines(
      Result.Report,
      {"node 0 at byte 0: Acpi, Type 0x02 (ACPI), SubType 0x01, Length 12  [02 01 0c 00]",
       "node 1 at byte 12: Pci, Type 0x01 (hardware), SubType 0x01, Length 6  [01 01 06 00]",
       "node 2 at byte 18: Sata, Type 0x03 (messaging), SubType 0x12, Length 10  [03 12 0a 00]",
       "node 3 at byte 28: HD, Type 0x04 (media), SubType 0x01, Length 42  [04 01 2a 00]",
       "  byte 36  +8    8  PartitionStart   00 08 00 00 00 00 00 00  0x800 (2048)",
       "  text: HD(1,GPT,8BE4DF61-93CA-11D2-AA0D-00E098032B8C,0x800,0x100000)",
       "node 4 at byte 70: file path, Type 0x04 (media), SubType 0x04, Length 14  [04 04 0e 00]",
       "  byte 74  +4  10  PathName  5c 00 41 00 2e 00 62 00 00 00  \"\\\\A.b\"", "  text: \\A.b",
       "node 5 at byte 84: end of the whole path, Type 0x7F (end), SubType 0xFF, Length 4  [7f ff "
       "04 "
       "00]"});
}

// A node of the kind at the Length of its whole layout (a kind whose later revision added fields
// is described with its least Length), zero-filled but for the characters its least Length asks
// of its first text (a file path needs one): so each text is closed where its share ends, each
// run holds nothing, and every byte belongs to a field.
std::vector<std::uint8_t> LeastNode(UINT8 Type, UINT8 SubType, const NodeDescription &Kind) {
  // Layout is the end of the furthest fixed field, and starts at the header's size for kinds that
  // have none. Terminators adds up the bytes that the closing NULs of the texts take.
  std::size_t Layout = NodeHeaderSize, Terminators = 0;
  const NodeField *FirstText = nullptr;
  for (std::size_t Index = 0; Index < Kind.FieldCount; ++Index) {
    const NodeField &Field = Kind.Fields[Index];
    const bool Wide = Field.Kind == FieldKind::WideText;
    if (!node_description_checks::IsTailKind(Field.Kind)) {
      // A maximum and not a sum, since Offset already counts from the node's start.
      Layout = std::max<std::size_t>(Layout, Field.Offset + Field.Width);
    } else if (Wide || Field.Kind == FieldKind::NarrowText) {
      // A wide NUL takes two bytes and a narrow one a single byte. Tail kinds that simply run to
      // the node's end need no terminator and add nothing.
      Terminators += Wide ? 2 : 1;
      // Keeps the first text only, as that is the one to be filled. Its Offset is used below, so
      // it has to be a real position and not that of a field that follows another.
      FirstText = FirstText != nullptr ? FirstText : &Field;
    }
  }
  // The larger of the two, so that the node meets the least Length and also has room for the whole
  // layout. It follows that Length - Layout - Terminators below cannot wrap around.
  const std::size_t Length = std::max<std::size_t>(Kind.Length, Layout + Terminators);
  std::vector<std::uint8_t> Node(Length, 0);
  Node[0] = Type;
  Node[1] = SubType;
  // The Length is stored low byte first; the cast keeps the low eight bits, and the next line
  // stores the rest.
  Node[2] = static_cast<std::uint8_t>(Length);
  Node[3] = static_cast<std::uint8_t>(Length >> 8);
  if (FirstText != nullptr) {
    const std::size_t Unit = FirstText->Kind == FieldKind::WideText ? 2 : 1;
    // Fills just the bytes that the least Length asks for beyond layout and terminators. For a
    // wide text at offset 4 with a least Length of 8, that is 8 - 4 - 2 = 2 bytes, one character.
    // If nothing is left over, the loop does not run and the text stays empty.
    for (std::size_t At = FirstText->Offset; At < FirstText->Offset + Length - Layout - Terminators;
         At += Unit) {
      // In a wide text only the low byte is set; the high byte is still zero from the fill, which
      // makes a UTF-16 "A".
      Node[At] = 'A';
    }
  }
  return Node;
}

// Walks the converter table up to the row with a null Converter, so a kind added there is tested
// without a change here. Each row needs a Description, because it is dereferenced.
TEST(Explain, LeavesNoByteOfAnyDescribedKindUnexplained) {
  for (const NodeToTextRow *Row = NodeToTextTable; Row->Converter != nullptr; ++Row) {
    const std::string Report = pathtool::ExplainNodeWith(
        LeastNode(Row->Type, Row->SubType, *Row->Description), Row->Description);
    SCOPED_TRACE(Report);
    // This and the next three are words the dump uses for bytes no field covers, fields the node
    // lacks, open strings and a text in generic form. One of them here means that a description
    // and its least Length do not agree.
    EXPECT_EQ(Report.find("(extra)"), std::string::npos);
    EXPECT_EQ(Report.find("missing"), std::string::npos);
    EXPECT_EQ(Report.find("no terminator"), std::string::npos);
    EXPECT_EQ(Report.find("note:"), std::string::npos);
    EXPECT_NE(Report.find("  text: "), std::string::npos);
  }
}

// One damaged or unusual input and what the dump must say about it.
struct ShortCase {
  const char *Name;
  const char *Hex;
  // True reads the input as a single node, so an end node after it counts as left over; false
  // reads a whole path, which has to finish with its end node.
  bool Node;
  std::vector<std::string> Lines; // in the dump
  const char *Fault;              // null for none
};

void PrintTo(const ShortCase &Case, std::ostream *Out) {
  *Out << Case.Name;
}

class DamagedPaths : public ::testing::TestWithParam<ShortCase> {};

TEST_P(DamagedPaths, ShowWhatIsThereAndNameWhatIsMissing) {
  const ShortCase &Case = GetParam();
  // The bytes in a block of exactly their size: a read past them is caught by the sanitizers.
  const std::vector<std::uint8_t> Exact = Hex(Case.Hex);
  // Goes in as bytes, past the step that reads text or hex, so the walk works directly on the
  // exact block.
  const Explanation Result = pathtool::ExplainBytes(Exact, Case.Node);
  // Checked before the fault, since the dump has to show what could be read even when the path is
  // broken.
  ExpectLines(Result.Report, Case.Lines);
  if (Case.Fault == nullptr) {
    EXPECT_FALSE(Result.Error) << Result.Error->Message;
    return;
  }
  ASSERT_TRUE(Result.Error);
  EXPECT_EQ(Result.Error->Message, Case.Fault);
  // The same message has to stand in the report too, on a line of its own.
  ExpectLines(Result.Report, {std::string("fault: ") + Case.Fault});
}

// A node whose Length does not fit its layout is only noted in the dump, and the walk goes on, so
// its Fault is null. A fault is damage to the path itself: a node or header that runs past the
// input, a Length below 4, which would not even step over the header, a missing end node, or bytes
// left over. The first case shows the difference: Length 5 leaves out Device, yet the end node at
// byte 5 is still found.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedPaths,
    ::testing::Values(
        // Its Length leaves out the Device byte; the 0x7F after it is the end node's.
        ShortCase{"NodeShorterThanItsLayout",
                  "01 01 05 00 07 7F FF 04 00",
                  false,
                  {"  note: this kind is 6 bytes long: its text is the generic form",
                   "  byte 4  +4  1  Function  07  0x7 (7)",
                   "  byte 5  +5  1  Device        missing: past the node's Length 5",
                   "  text: HardwarePath(0x1,07)",
                   "node 1 at byte 5: end of the whole path, Type 0x7F (end), SubType 0xFF, "
                   "Length 4  [7f ff 04 00]"},
                  nullptr},
        // An earlier revision of the kind, without the last two fields: nothing is missing.
        ShortCase{
            "ShorterRevisionOfAKind",
            "03 0C 13 00 C0 A8 01 02 C0 A8 01 01 00 00 00 00 06 00 01 7F FF 04 00",
            false,
            {"  byte 18  +18  1  StaticIp    01           0x1 (1)",
             "  byte 19  +19  4  GatewayIp                not in this node: past its Length 19",
             "  text: IPv4(192.168.1.1,TCP,Static,192.168.1.2)"},
            nullptr},
        ShortCase{"NodeLongerThanItsLayout",
                  "01 01 08 00 07 1F AA BB 7F FF 04 00",
                  false,
                  {"  byte 6  +6  2  (extra)   aa bb  2 bytes no field of this kind describes",
                   "  text: HardwarePath(0x1,071FAABB)"},
                  nullptr},
        // The first string has no NUL inside the node, though the end node after it has one.
        ShortCase{"StringWithoutItsNul",
                  "02 02 12 00 D0 41 03 0A 05 00 00 00 00 00 00 00 61 62 7F FF 04 00",
                  false,
                  {"  note: this kind needs at least 19 bytes: its text is the generic form",
                   "  byte 16  +16  2  HIDSTR  61 62        \"ab\", with no terminator before the "
                   "node's end",
                   "  byte 18  +18  0  UIDSTR               missing: the field before it does not "
                   "end",
                   "  byte 18  +18  0  CIDSTR               missing: the field before it does not "
                   "end"},
                  nullptr},
        ShortCase{"NodeCutByTheInput",
                  "02 01 0C 00 D0 41",
                  false,
                  {"  note: the input holds 6 of its 12 bytes",
                   "  byte 4  +4  4  HID  d0 41  cut short: 2 of its 4 bytes, the input ends "
                   "inside it",
                   "  byte 8  +8  4  UID         missing: the input ends before it"},
                  "node runs past the input at byte 0 (Length 12, 6 bytes left)"},
        ShortCase{"LengthBelowTheHeader",
                  "01 01 02 00 07 1F 7F FF 04 00",
                  false,
                  {"node 0 at byte 0: Pci, Type 0x01 (hardware), SubType 0x01, Length 2  [01 01 "
                   "02 00]"},
                  "node Length 2 is below 4 at byte 0"},
        ShortCase{"HeaderCutByTheInput",
                  "01 01 06 00 07 1F 7F FF",
                  false,
                  {"node 1 at byte 6: header cut short  [7f ff]"},
                  "node header runs past the input at byte 6 (2 bytes left)"},
        ShortCase{"NoEndNode",
                  "01 01 06 00 07 1F",
                  false,
                  {"  text: Pci(0x1F,0x7)"},
                  "missing end node (7f ff 04 00): the input ends at byte 6"},
        ShortCase{"BytesAfterTheEndNode",
                  "7F FF 04 00 01 01",
                  false,
                  {"after the end node, at byte 4: 01 01"},
                  "2 bytes after the end node, from byte 4"},
        ShortCase{"EndOfInstanceInside",
                  "01 01 06 00 00 02 7F 01 04 00 7F FF 04 00",
                  false,
                  {"node 1 at byte 6: end of this instance, Type 0x7F (end), SubType 0x01, Length "
                   "4  [7f 01 04 00]",
                   "  text: ,"},
                  nullptr},
        ShortCase{"BytesAfterTheNode",
                  "01 01 06 00 07 1F 7F FF 04 00",
                  true,
                  {"after the node, at byte 6: 7f ff 04 00"},
                  "4 bytes after the node, from byte 6"}));

TEST(Explain, ReportsInputThatCannotBeRead) {
  // The positions count from 1: "Pci(0x1,0x2)/" is 13 characters long, so Foo starts at column 14,
  // and the bad byte after "Pci(" is at 5. "01 01 06 0" has seven digits, spaces not counted.
  const std::pair<std::string, const char *> Cases[] = {
      {"Pci(0x1,0x2)/Foo(1)", "unknown keyword \"Foo\" at column 14 (devpath keywords lists them)"},
      {"01 01 06 0", "malformed hex: an odd number of digits (7)"},
      {"Pci(\xff)", "invalid UTF-8 at byte column 5 (byte 0xFF)"},
  };
  for (const auto &[Input, Message] : Cases) {
    SCOPED_TRACE(Input);
    const Explanation Result = pathtool::Explain(Input, false);
    // Must stop the test on failure, because the next line reads through the optional.
    ASSERT_TRUE(Result.Error);
    EXPECT_EQ(Result.Error->Message, Message);
    // Input that gives no bytes leaves nothing to dump, unlike damaged bytes, whose report is kept
    // beside the fault.
    EXPECT_EQ(Result.Report, "");
  }
}

// Descriptions of the kinds no family on the tables uses yet.
constexpr NodeField TextFields[] = {
    NODE_TAIL("Name", 4, 0, WideText, Custom, 0),
    NODE_TAIL("Label", 0, 0, NarrowText, Custom, FieldFollows),
    NODE_TAIL("Rest", 0, 0, WideRest, Custom, FieldFollows),
};
// Its second and third fields have no offset of their own: FieldFollows places them where the
// field before ends, so their position depends on the texts in the node.
constexpr NodeDescription TextKind =
    DescribeNode(u"Texts", MessagingType, 0x7E, 4, 0, TextFields, nullptr);
// The width 4 is that of one slot; the run takes as many whole slots as the node has room for.
constexpr NodeField SlotFields[] = {
    NODE_TAIL("Servers", 4, 4, SlotsRest, Custom, 0),
};
constexpr NodeDescription SlotKind =
    DescribeNode(u"Slots", MessagingType, 0x7D, 4, 0, SlotFields, nullptr);
// Text that runs to the node's end and needs no terminator.
constexpr NodeField NarrowRestFields[] = {
    NODE_TAIL("Uri", 4, 0, NarrowRest, Custom, 0),
};
constexpr NodeDescription NarrowRestKind =
    DescribeNode(u"Narrow", MessagingType, 0x7C, 4, 0, NarrowRestFields, nullptr);

// In the first node the Length 0x12 is 18: header 4, Name 6, Label 3, Rest 4 and the odd FF. The
// two 99 bytes lie behind the node and would make Rest longer if the Length were not respected.
// Quotes, backslashes and line breaks come out escaped, so a value stays on its line and its end
// can be seen.
TEST(Explain, DumpsTextsAndRunsOfAnyDescription) {
  // "A\"", then "x\\" and its NUL, then two wide characters and one odd byte.
  ExpectLines(pathtool::ExplainNodeWith(Hex("03 7E 12 00  41 00 22 00 00 00  78 5C 00"
                                            "  61 00 0A 00  FF  99 99"),
                                        &TextKind),
              {"  byte 4   +4   6  Name     41 00 22 00 00 00  \"A\\\"\"",
               "  byte 10  +10  3  Label    78 5c 00           \"x\\\\\"",
               "  byte 13  +13  4  Rest     61 00 0a 00        \"a\\n\"",
               "  byte 17  +17  1  (extra)  ff                 1 byte no field of this kind "
               "describes"});
  // Nine data bytes make two slots of four; the ninth belongs to no slot and is shown as extra,
  // not as a cut third one.
  ExpectLines(
      pathtool::ExplainNodeWith(Hex("03 7D 0D 00  0A 00 00 01  0A 00 00 02  FF"), &SlotKind),
      {"  byte 4   +4   8  Servers  0a 00 00 01 0a 00 00 02  2 slots: 0a000001, 0a000002",
       "  byte 12  +12  1  (extra)  ff                       1 byte no field of this kind "
       "describes"});
  // A Length of 4 leaves no data at all, and the empty run is shown as "none".
  ExpectLines(pathtool::ExplainNodeWith(Hex("03 7D 04 00"), &SlotKind),
              {"  byte 4  +4  0  Servers    none"});
  // 1B 5B would start a control sequence on a terminal, so the escape byte is printed as \x1B.
  ExpectLines(pathtool::ExplainNodeWith(Hex("03 7C 08 00  68 1B 5B 41"), &NarrowRestKind),
              {"  byte 4  +4  4  Uri  68 1b 5b 41  \"h\\x1B[A\""});
}

TEST(Explain, DecodesEachFixedKind) {
  // Each entry is a field, its bytes as stored and the value to print. The signed case reads FE FF
  // FF FF low byte first as 0xFFFFFFFE and gives -2 in decimal while the hex stays unsigned.
  // BigEndian reads 01 02 as 0x102, where Unsigned would give 0x201. In the EISA id the low half
  // 0x41D0 packs the letters PNP, five bits each, and the high half is the number 0A03.
  const std::tuple<NodeField, const char *, const char *> Cases[] = {
      {NODE_TAIL("F", 4, 16, Guid, None, 0), "61 DF E4 8B CA 93 D2 11 AA 0D 00 E0 98 03 2B 8C",
       "8BE4DF61-93CA-11D2-AA0D-00E098032B8C"},
      {NODE_TAIL("F", 4, 4, Ipv4, None, 0), "C0 A8 01 02", "192.168.1.2"},
      {NODE_TAIL("F", 4, 16, Ipv6, None, 0), "20 01 0D B8 00 00 00 00 00 00 00 00 00 00 00 01",
       "2001:db8::1"},
      {NODE_TAIL("F", 4, 4, Unsigned, None, FieldSigned), "FE FF FF FF", "0xFFFFFFFE (-2)"},
      {NODE_TAIL("F", 4, 4, EisaId, None, 0), "D0 41 03 0A", "PNP0A03 (0x0A0341D0)"},
      {NODE_TAIL("F", 4, 2, BigEndian, None, 0), "01 02", "0x102 (258)"},
      {NODE_TAIL("F", 4, 8, Unsigned, None, 0), "FF FF FF FF FF FF FF FF",
       "0xFFFFFFFFFFFFFFFF (18446744073709551615)"},
      {NODE_TAIL("F", 4, 6, Bytes, None, 0), "00 11 22 AA BB CC", "001122aabbcc"},
  };
  for (const auto &[Field, Data, Value] : Cases) {
    SCOPED_TRACE(Value);
    // The pointer goes to the value's first byte, not to a node, although the fields say offset 4.
    // The temporary from Hex lives until the end of the full expression, so the pointer stays
    // valid during the call.
    EXPECT_EQ(pathtool::FieldValueText(Field, Hex(Data).data()), Value);
  }
}

} // namespace
