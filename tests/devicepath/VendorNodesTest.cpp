// Vendor-defined nodes: each keyword's text to bytes and back, with and without AllowShortcuts;
// the short forms of the known messaging GUIDs and what they leave out; the SAS topology; the
// bounds of short nodes and of long data.
#include "devicepath/VendorNodes.h"
#include "devicepath/PathText.h"
#include "devicepath/StorageNodes.h"

#include "DevicePathSupport.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

using namespace devicepath_test;

// The GUIDs in registry form.
const std::string Sample = "8BE4DF61-93CA-11D2-AA0D-00E098032B8C";
// The GUIDs from here to VtUtf8 stand for terminal types. Their nodes need no data, so the keyword
// by itself gives the whole node.
const std::string PcAnsi = "E0C14753-F9BE-11D2-9A0C-0090273FC14D";
const std::string Vt100 = "DFA66065-B419-11D3-9A2D-0090273FC14D";
const std::string Vt100Plus = "7BAEC70B-57E0-4C76-8E87-2F9E28088343";
const std::string VtUtf8 = "AD15A0D6-8BEC-4ACF-A073-D01DE77E2D88";
// Followed in a node by a 4-byte map, of which the short form shows bits 0-1.
const std::string FlowControl = "37499A9D-542F-4C89-A026-35DA142094E4";
// Followed in a node by the 24 bytes that SasData lays out.
const std::string SasDevice = "D487DDB4-008B-11D9-AFDC-001083FFCA4D";
const std::string DebugPort = "EBA4E8D2-3858-41EC-A281-2647BA9660D0";

// Value as Bytes little-endian bytes in hex.
std::string LittleEndian(UINT64 Value, int Bytes) {
  std::string Hex;
  for (int Index = 0; Index < Bytes; ++Index) {
    // Room for two digits and the terminating zero that snprintf writes.
    char Byte[4];
    // Takes the bytes from the lowest up, so 0x402 in two bytes gives "0204". The mask leaves at
    // most two digits. Bytes may be at most 8: shifting a 64-bit value by 64 or more is undefined.
    std::snprintf(Byte, sizeof(Byte), "%02X", static_cast<unsigned>(Value >> (8 * Index)) & 0xFF);
    Hex += Byte;
  }
  return Hex;
}

// The 16 bytes of a GUID in registry form, worked out here rather than by the scanner: the first
// three groups little-endian, the last two in text order.
std::string GuidHex(const std::string &Guid) {
  // Copies digit pairs from the last to the first: the 8 digits at 0 of 8BE4DF61-... give
  // 61DFE48B. Digits must be even, so that End lands exactly on At; with At 0 an odd count would
  // make the unsigned End wrap below zero.
  auto Reversed = [&Guid](size_t At, size_t Digits) {
    std::string Out;
    for (size_t End = At + Digits; End > At; End -= 2) {
      Out += Guid.substr(End - 2, 2);
    }
    return Out;
  };
  // The offsets step over the hyphens at 8, 13, 18 and 23. Sample becomes 61DFE48B CA93 D211 AA0D
  // 00E098032B8C, without the spaces.
  return Reversed(0, 8) + Reversed(9, 4) + Reversed(14, 4) + Guid.substr(19, 4) +
         Guid.substr(24, 12);
}

// A vendor node's bytes: type, subtype, Length, the GUID, the data.
std::string VendorHex(UINT8 Type, UINT8 SubType, const std::string &Guid,
                      const std::string &Data = "") {
  // The 20 is the 4-byte header plus the 16-byte GUID. Data is hex text, two digits to a byte, so
  // its size is halved: "0A1B" gives a Length of 22, written 1600. An odd number of digits would
  // make the Length disagree with the bytes.
  return LittleEndian(Type, 1) + LittleEndian(SubType, 1) + LittleEndian(20 + Data.size() / 2, 2) +
         GuidHex(Guid) + Data;
}

// Messaging type 3, vendor subtype 0x0A. The short forms exist for this node type; the hardware
// and media vendor nodes in the tables print the GUID even when it is a known one.
std::string MessagingHex(const std::string &Guid, const std::string &Data = "") {
  return VendorHex(0x03, 0x0A, Guid, Data);
}

// The 24 data bytes of a SAS node, in node order.
std::string SasData(UINT32 Reserved, UINT64 Address, UINT64 Lun, UINT16 Topology, UINT16 Port) {
  // The node order differs from the argument order: the reserved value is the last argument of the
  // SAS keyword but comes first here, and the port, third in the text, comes last. The sizes add
  // up to 24 bytes, 48 hex digits, which the rows rely on when they cut the data short.
  return LittleEndian(Reserved, 4) + LittleEndian(Address, 8) + LittleEndian(Lun, 8) +
         LittleEndian(Topology, 2) + LittleEndian(Port, 2);
}

// One row of the tables below. Text has to give the node back in each row. ShortText may lose
// information, and ShortReadsBack records whether it does, so a loss is stated in the row and not
// overlooked.
struct VendorCase {
  std::string Keyword;
  std::string Arguments;
  std::string Node;      // hex
  std::string Text;      // without AllowShortcuts: the vendor form, which always reads back
  std::string ShortText; // with AllowShortcuts; empty when the same as Text
  bool ShortReadsBack;   // whether the short text gives the node again
  const char *Reason;
};

// GoogleTest finds this overload through the type's namespace and uses it to show the parameter.
// Without it a failing row would be shown as the raw bytes of the struct.
void PrintTo(const VendorCase &Case, std::ostream *Out) {
  *Out << CaseName(Case.Keyword + "(" + Case.Arguments + ")");
}

// Takes its rows from the Generic, Terminals, FlowControl and Sas tables below.
class VendorNodes : public FirmwareTest, public ::testing::WithParamInterface<VendorCase> {};

// Parses the row's arguments, compares the bytes, prints the node under the four combinations of
// DisplayOnly and AllowShortcuts, and parses both texts again.
TEST_P(VendorNodes, ConvertBothWays) {
  const VendorCase &Case = GetParam();
  SCOPED_TRACE(Case.Reason);
  const auto Node = ParseKeyword(Case.Keyword, Case.Arguments);
  ASSERT_TRUE(Node.has_value());
  // The row's hex has no spaces, so it goes through bytes first; both sides are then formatted
  // alike and a mismatch can be read byte by byte.
  EXPECT_EQ(SpacedHex(*Node), SpacedHex(HexBytes(Case.Node)));
  const std::string &ShortText = Case.ShortText.empty() ? Case.Text : Case.ShortText;
  // DisplayOnly must make no difference to these nodes: both passes expect the same two texts.
  for (bool DisplayOnly : {false, true}) {
    EXPECT_EQ(NodeText(*Node, DisplayOnly, false), Case.Text);
    EXPECT_EQ(NodeText(*Node, DisplayOnly, true), ShortText);
  }
  // Compares two optionals, so a text that is refused fails here as well.
  EXPECT_EQ(ParseNode(Case.Text), Node) << Case.Text;
  const auto Again = ParseNode(ShortText);
  ASSERT_TRUE(Again.has_value()) << ShortText;
  // A short text must parse even when it loses data. Comparing with the flag also fails a row
  // marked false whose short text does give the node back.
  EXPECT_EQ(*Again == *Node, Case.ShortReadsBack) << ShortText;
}

// The number of data bytes is the digit count halved and rounded up: "abc" gives two bytes and "1"
// gives one. They stay zero when the digits are malformed or odd in number, so the node still has
// its expected Length. A refused GUID does not stop the data either: the braces leave sixteen zero
// bytes, and AA is still stored after them.
INSTANTIATE_TEST_SUITE_P(
    Generic, VendorNodes,
    ::testing::Values(
        VendorCase{"VenHw", Sample, VendorHex(0x01, 0x04, Sample), "VenHw(" + Sample + ")", "",
                   true, "no data: no comma"},
        VendorCase{"VenHw", Sample + ",0a1B", VendorHex(0x01, 0x04, Sample, "0A1B"),
                   "VenHw(" + Sample + ",0A1B)", "", true, "two bytes in text order"},
        VendorCase{"VenMedia", Sample + ",00ff,01", VendorHex(0x04, 0x03, Sample, "00FF"),
                   "VenMedia(" + Sample + ",00FF)", "", true, "a third argument is not read"},
        VendorCase{"VenMsg", Sample + ",12zz", MessagingHex(Sample, "0000"),
                   "VenMsg(" + Sample + ",0000)", "", true,
                   "a character that is not a hex digit leaves the bytes zero"},
        VendorCase{"VenMsg", Sample + ",abc", MessagingHex(Sample, "0000"),
                   "VenMsg(" + Sample + ",0000)", "", true,
                   "an odd digit count gets its bytes, left zero like malformed data"},
        VendorCase{"VenHw", Sample + ",1", VendorHex(0x01, 0x04, Sample, "00"),
                   "VenHw(" + Sample + ",00)", "", true, "one digit: one zero byte"},
        VendorCase{"VenHw", "{" + Sample + "},AA",
                   VendorHex(0x01, 0x04, "00000000-0000-0000-0000-000000000000", "AA"),
                   "VenHw(00000000-0000-0000-0000-000000000000,AA)", "", true,
                   "a refused GUID stays zero"},
        VendorCase{"VenHw", PcAnsi, VendorHex(0x01, 0x04, PcAnsi), "VenHw(" + PcAnsi + ")", "",
                   true, "known GUIDs have short forms in messaging nodes only"},
        VendorCase{"VenMedia", FlowControl + ",01000000",
                   VendorHex(0x04, 0x03, FlowControl, "01000000"),
                   "VenMedia(" + FlowControl + ",01000000)", "", true,
                   "nor is the flow-control GUID known in a media node"}));

// The short forms name the GUID and nothing else. VenPcAnsi with data 0102 is a 22-byte node, but
// its short text parses to the bare 20-byte one, hence false in the last two rows.
INSTANTIATE_TEST_SUITE_P(
    Terminals, VendorNodes,
    ::testing::Values(VendorCase{"VenPcAnsi", "", MessagingHex(PcAnsi), "VenMsg(" + PcAnsi + ")",
                                 "VenPcAnsi()", true, ""},
                      VendorCase{"VenPcAnsi", "1,2", MessagingHex(PcAnsi), "VenMsg(" + PcAnsi + ")",
                                 "VenPcAnsi()", true, "arguments are not read"},
                      VendorCase{"VenVt100", "", MessagingHex(Vt100), "VenMsg(" + Vt100 + ")",
                                 "VenVt100()", true, ""},
                      VendorCase{"VenVt100Plus", "", MessagingHex(Vt100Plus),
                                 "VenMsg(" + Vt100Plus + ")", "VenVt100Plus()", true, ""},
                      VendorCase{"VenUtf8", "", MessagingHex(VtUtf8), "VenMsg(" + VtUtf8 + ")",
                                 "VenUtf8()", true, ""},
                      VendorCase{"DebugPort", "", MessagingHex(DebugPort),
                                 "VenMsg(" + DebugPort + ")", "DebugPort()", true, ""},
                      VendorCase{"VenMsg", PcAnsi + ",0102", MessagingHex(PcAnsi, "0102"),
                                 "VenMsg(" + PcAnsi + ",0102)", "VenPcAnsi()", false,
                                 "the short form does not show data bytes"},
                      VendorCase{"VenMsg", Vt100 + ",7", MessagingHex(Vt100, "00"),
                                 "VenMsg(" + Vt100 + ",00)", "VenVt100()", false,
                                 "nor the Length"}));

// The map is four bytes, low byte first: 0 is None, 1 Hardware, 2 XonXoff. The map 05000000 has 1
// in bits 0-1, so it prints as Hardware, which reads back as 01000000 and loses bit 2. Where no
// short form can be given, for the value 3 or for fewer than four bytes, the GUID form is used
// even with shortcuts allowed.
INSTANTIATE_TEST_SUITE_P(
    FlowControl, VendorNodes,
    ::testing::Values(
        VendorCase{"UartFlowCtrl", "Hardware", MessagingHex(FlowControl, "01000000"),
                   "VenMsg(" + FlowControl + ",01000000)", "UartFlowCtrl(Hardware)", true, ""},
        VendorCase{"UartFlowCtrl", "XonXoff", MessagingHex(FlowControl, "02000000"),
                   "VenMsg(" + FlowControl + ",02000000)", "UartFlowCtrl(XonXoff)", true, ""},
        VendorCase{"UartFlowCtrl", "None", MessagingHex(FlowControl, "00000000"),
                   "VenMsg(" + FlowControl + ",00000000)", "UartFlowCtrl(None)", true, ""},
        VendorCase{"UartFlowCtrl", "hardware", MessagingHex(FlowControl, "00000000"),
                   "VenMsg(" + FlowControl + ",00000000)", "UartFlowCtrl(None)", true,
                   "words are case-sensitive"},
        VendorCase{"UartFlowCtrl", "2", MessagingHex(FlowControl, "00000000"),
                   "VenMsg(" + FlowControl + ",00000000)", "UartFlowCtrl(None)", true,
                   "numbers are not read"},
        VendorCase{"VenMsg", FlowControl + ",05000000", MessagingHex(FlowControl, "05000000"),
                   "VenMsg(" + FlowControl + ",05000000)", "UartFlowCtrl(Hardware)", false,
                   "only bits 0-1 are looked at"},
        VendorCase{"VenMsg", FlowControl + ",03000000", MessagingHex(FlowControl, "03000000"),
                   "VenMsg(" + FlowControl + ",03000000)", "", true,
                   "bits 0-1 equal to 3 have no word: the vendor form, not an empty text"},
        VendorCase{"VenMsg", FlowControl + ",0100", MessagingHex(FlowControl, "0100"),
                   "VenMsg(" + FlowControl + ",0100)", "", true,
                   "too short for its map: the vendor form"},
        VendorCase{"VenMsg", FlowControl + ",02000000EE", MessagingHex(FlowControl, "02000000EE"),
                   "VenMsg(" + FlowControl + ",02000000EE)", "UartFlowCtrl(XonXoff)", false,
                   "bytes past the map are not shown"}));

// In the topology field, bits 0-3 are 0 for none, 1 for no drive bay and 2 for a bay. Bit 4 marks
// SATA, bit 5 External, bit 6 Expanded, and the high byte is the bay less one. SATA, External,
// Expanded without a bay is 1 + 0x10 + 0x20 + 0x40 = 0x71; SAS in bay 5 is 2 + 0x400 = 0x402; bay
// 256 fills the high byte with 0xFF. A value the words cannot express, such as 0x91 with bit 7
// set, prints as a number followed by zeros.
INSTANTIATE_TEST_SUITE_P(
    Sas, VendorNodes,
    ::testing::Values(
        VendorCase{"SAS", "0x10,0x1,0x0,NoTopology,External,Expanded,5,0x0",
                   MessagingHex(SasDevice, SasData(0, 0x10, 1, 0, 0)),
                   "VenMsg(" + SasDevice + "," + SasData(0, 0x10, 1, 0, 0) + ")",
                   "SAS(0x10,0x1,0x0,NoTopology,0,0,0,0x0)", true,
                   "no topology: the other words are not read"},
        VendorCase{"SAS", "0x10,0x1,0x2,SATA,External,Expanded,0,0x0",
                   MessagingHex(SasDevice, SasData(0, 0x10, 1, 0x71, 2)),
                   "VenMsg(" + SasDevice + "," + SasData(0, 0x10, 1, 0x71, 2) + ")",
                   "SAS(0x10,0x1,0x2,SATA,External,Expanded,0,0x0)", true, "no drive bay"},
        VendorCase{"SAS", "0x10,0x1,0x2,SAS,Internal,Direct,5,0x0",
                   MessagingHex(SasDevice, SasData(0, 0x10, 1, 0x402, 2)),
                   "VenMsg(" + SasDevice + "," + SasData(0, 0x10, 1, 0x402, 2) + ")",
                   "SAS(0x10,0x1,0x2,SAS,Internal,Direct,0x5,0x0)", true,
                   "drive bay 5 is stored as 4"},
        VendorCase{
            "SAS", "0x5000C50012345678,18446744073709551615,65537,SAS,1,1,256,0x12345678",
            MessagingHex(SasDevice, SasData(0x12345678, 0x5000C50012345678, ~0ull, 0xFF62, 1)),
            "VenMsg(" + SasDevice + "," +
                SasData(0x12345678, 0x5000C50012345678, ~0ull, 0xFF62, 1) + ")",
            "SAS(0x5000C50012345678,0xFFFFFFFFFFFFFFFF,0x1,SAS,External,Expanded,0x100,"
            "0x12345678)",
            true, "numbers for location and connection; bay 256; port cut to 16 bits"},
        VendorCase{"SAS", "1,2,3,SATA,Internal,2,0,0",
                   MessagingHex(SasDevice, SasData(0, 1, 2, 0x91, 3)),
                   "VenMsg(" + SasDevice + "," + SasData(0, 1, 2, 0x91, 3) + ")",
                   "SAS(0x1,0x2,0x3,0x91,0,0,0,0x0)", true,
                   "a connection of 2 sets bit 7: the field prints as a number"},
        VendorCase{"SAS", "1,2,3,0x13,External,Expanded,5,0",
                   MessagingHex(SasDevice, SasData(0, 1, 2, 0x13, 3)),
                   "VenMsg(" + SasDevice + "," + SasData(0, 1, 2, 0x13, 3) + ")",
                   "SAS(0x1,0x2,0x3,0x13,0,0,0,0x0)", true,
                   "bits 0-3 above 2: the field as a number"},
        VendorCase{"SAS", "1,2,3,0x10,,,,", MessagingHex(SasDevice, SasData(0, 1, 2, 0x10, 3)),
                   "VenMsg(" + SasDevice + "," + SasData(0, 1, 2, 0x10, 3) + ")",
                   "SAS(0x1,0x2,0x3,NoTopology,0,0,0,0x0)", false,
                   "bits 4-6 without a kind are not shown"},
        VendorCase{"SAS", "1,2,3,0x501,,,,", MessagingHex(SasDevice, SasData(0, 1, 2, 0x501, 3)),
                   "VenMsg(" + SasDevice + "," + SasData(0, 1, 2, 0x501, 3) + ")",
                   "SAS(0x1,0x2,0x3,SAS,Internal,Direct,0,0x0)", false,
                   "a bay without its kind is not shown"},
        VendorCase{"VenMsg", SasDevice + "," + SasData(0, 1, 2, 0x71, 3).substr(0, 40),
                   MessagingHex(SasDevice, SasData(0, 1, 2, 0x71, 3).substr(0, 40)),
                   "VenMsg(" + SasDevice + "," + SasData(0, 1, 2, 0x71, 3).substr(0, 40) + ")", "",
                   true, "a SAS node too short for its layout: the vendor form"}));

// ---- The SAS topology helper -------------------------------------------------------------------

class SasVendorTopology : public FirmwareTest {};

// Checks the two helpers without a node around them. A type that is neither SAS nor SATA is read
// as a number for the whole field, so "sas" gives 0 and "0x8F" gives 0x8F. Location and connection
// are shifted by 5 and 6 and combined with OR: 3 and 3 give 0x60 | 0xC0 = 0xE0, and with the 1 for
// no bay 0xE1.
TEST_F(SasVendorTopology, ReadsTheFourArgumentsTheWayTheTextWritesThem) {
  struct Case {
    const char16_t *Type, *Location, *Connection, *Bay;
    UINT16 Topology;
    // Both the expected text and the name of the row in a failure.
    const char *Text;
  };
  const Case Cases[] = {
      {u"SAS", u"Internal", u"Direct", u"0", 0x0001, "SAS,Internal,Direct,0"},
      {u"SATA", u"External", u"Expanded", u"1", 0x0072, "SATA,External,Expanded,0x1"},
      {u"SAS", u"External", u"Direct", u"0x10", 0x0F22, "SAS,External,Direct,0x10"},
      {u"NoTopology", u"External", u"Expanded", u"5", 0x0000, "NoTopology,0,0,0"},
      {u"sas", u"External", u"Expanded", u"5", 0x0000, "NoTopology,0,0,0"},
      {u"0x8F", u"", u"", u"", 0x008F, "0x8F,0,0,0"},
      {u"SAS", u"3", u"3", u"0", 0x00E1, "0xE1,0,0,0"},
      {u"SATA", u"external", u"expanded", u"", 0x0011, "SATA,Internal,Direct,0"},
  };
  for (const Case &Row : Cases) {
    SCOPED_TRACE(Row.Text);
    // Bay 1 gives a high byte of 0, the same as no bay; the 2 in the low bits of 0x0072 is what
    // tells them apart.
    EXPECT_EQ(ParseSasTopology(Row.Type, Row.Location, Row.Connection, Row.Bay), Row.Topology);
    // Declared inside the loop so that the rows do not append to one another's text.
    PoolText Text = {};
    // Given the row's expected value and not the parsed one, so a parsing error does not also show
    // up as a printing error.
    AppendSasTopology(&Text, Row.Topology);
    EXPECT_EQ(TakeText(Text), Row.Text);
  }
}

// ---- Bounds ------------------------------------------------------------------------------------

class VendorBounds : public FirmwareTest {};

TEST_F(VendorBounds, KnownGuidsTooShortForTheirFieldsPrintEveryByteInTheVendorForm) {
  // Each node is held in a block of exactly its Length. The data bytes would be a valid map and
  // SAS fields if read past the node's end.
  for (const std::string &Guid : {FlowControl, SasDevice}) {
    // The complete data for the GUID: 4 bytes for the flow-control map, 24 for SAS.
    const std::string Full = Guid == FlowControl ? "01000000" : SasData(7, 1, 2, 0x71, 3);
    // Stops one byte short of complete, so the lengths tried are 0 to 3 for flow control and 0 to
    // 23 for SAS.
    for (size_t Count = 0; Count < Full.size() / 2; ++Count) {
      const std::string Data = Full.substr(0, 2 * Count);
      SCOPED_TRACE(Guid + " with " + std::to_string(Count) + " data bytes");
      const Bytes Node = HexBytes(MessagingHex(Guid, Data));
      // Without data there is no comma after the GUID.
      const std::string Expected = "VenMsg(" + Guid + (Data.empty() ? "" : "," + Data) + ")";
      // Shortcuts are allowed here, so it is the missing bytes that rule out the short form.
      EXPECT_EQ(NodeText(Node, false, true), Expected);
      EXPECT_EQ(ParseNode(Expected), Node);
    }
  }
}

TEST_F(VendorBounds, ANodeBelowItsGuidPrintsInTheGenericFormOfItsType) {
  // Sixteen bytes after the header would be the PC-ANSI GUID; the Length grants fifteen.
  Bytes Node = HexBytes(MessagingHex(PcAnsi));
  Node.pop_back();
  // The node is now 19 bytes and the Length has to agree with the block. Setting the low byte is
  // enough, because the high byte of 20 was already 0.
  Node[2] = static_cast<UINT8>(Node.size());
  // Fifteen bytes are 30 digits. The GUID is not compared at all, although the bytes present match
  // a known one.
  EXPECT_EQ(NodeText(Node, false, true), "Msg(0xA," + GuidHex(PcAnsi).substr(0, 30) + ")");
}

TEST_F(VendorBounds, DataStopsAtWhatTheLengthHolds) {
  // 20 + 65,515 = 65,535 bytes; one byte more would need 65,536, odd digit counts included.
  const auto Largest = ParseKeyword("VenHw", Sample + "," + std::string(2 * 65515, 'A'));
  ASSERT_TRUE(Largest.has_value());
  EXPECT_EQ(Largest->size(), 65535u);
  // Malformed data would be left zero, so 0xAA in the last byte shows that the digits were
  // converted right to the end.
  EXPECT_EQ(Largest->back(), 0xAA);
  // One digit fewer still rounds up to 65,515 bytes, so the node has the same size.
  const auto Odd = ParseKeyword("VenHw", Sample + "," + std::string(2 * 65515 - 1, 'A'));
  ASSERT_TRUE(Odd.has_value());
  EXPECT_EQ(Odd->size(), 65535u);
  // One digit more rounds up to 65,516 bytes, and 20 + 65,516 no longer fits a 16-bit Length.
  EXPECT_FALSE(ParseKeyword("VenHw", Sample + "," + std::string(2 * 65515 + 1, 'A')).has_value());
  EXPECT_FALSE(ParseKeyword("VenMsg", Sample + "," + std::string(2 * 65516, 'A')).has_value());
  // The largest node prints every byte and reads back.
  const std::string Text = NodeText(*Largest);
  // The digits come on top of the keyword, parentheses, GUID and comma, two for each data byte.
  EXPECT_EQ(Text.size(), std::string("VenHw(" + Sample + ",)").size() + 2 * 65515);
  EXPECT_EQ(ParseNode(Text), Largest);
}

} // namespace
