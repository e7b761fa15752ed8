// The node model: node creation, the generic parsers and their text form, the end-of-instance
// converter, and the routing of the three tables.
#include "devicepath/GenericNodes.h"
#include "devicepath/PathText.h"
#include "devicepath/Tables.h"

#include "DevicePathSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace devicepath_test;

class NodeModel : public FirmwareTest {};

TEST_F(NodeModel, CreateNodeRefusesLengthsBelowTheHeaderWithoutAllocating) {
  // The header alone takes 4 bytes, so these are all the lengths too small to hold it.
  for (UINT16 Length : {0, 1, 2, 3}) {
    EXPECT_EQ(CreateNode(0x01, 0x01, Length), nullptr) << Length;
  }
  // A count of zero shows that the length is checked before the pool is asked for memory, so a
  // refusal leaves nothing to free.
  EXPECT_EQ(Firmware.Pool().AllocationCount(), 0u);
}

TEST_F(NodeModel, CreateNodeZeroFillsEverythingButTheHeader) {
  // The pool hands out blocks filled with garbage, so the zeros are the node's own.
  EXPECT_EQ(SpacedHex(TakeNode(CreateNode(0x01, 0x01, 4))), "01 01 04 00");
  // 37 is 0x25, stored low byte first as 25 00, and leaves 33 bytes after the header that must be
  // zero.
  const Bytes Node = TakeNode(CreateNode(0x03, 0x0B, 37));
  ASSERT_EQ(Node.size(), 37u);
  EXPECT_EQ(SpacedHex({Node.begin(), Node.begin() + 4}), "03 0B 25 00");
  EXPECT_EQ(Bytes(Node.begin() + 4, Node.end()), Bytes(33, 0));
  // The largest value a 16-bit Length can hold is still accepted.
  EXPECT_EQ(TakeNode(CreateNode(0x04, 0x01, 0xFFFF)).size(), 0xFFFFu);
}

TEST_F(NodeModel, CreateSizedNodeRefusesSizesTheLengthCannotHold) {
  // The size has to be checked before it is narrowed to 16 bits. 0x10000 would turn into 0, and
  // MAX_UINTN into 0xFFFF, which looks like a valid Length for a block of a quite different size.
  EXPECT_EQ(CreateSizedNode(0x01, 0x01, 0x10000), nullptr);
  EXPECT_EQ(CreateSizedNode(0x01, 0x01, MAX_UINTN), nullptr);
  EXPECT_EQ(Firmware.Pool().AllocationCount(), 0u);
  EXPECT_EQ(TakeNode(CreateSizedNode(0x01, 0x01, 0xFFFF)).size(), 0xFFFFu);
}

// Node is the whole expected node as hex, header included. Reason only labels a failure and may be
// empty.
struct GenericCase {
  const char *Keyword;
  const char *Arguments;
  const char *Node;
  const char *Reason;
};

// GoogleTest finds this overload through the namespace of its argument, so it must stay beside
// GenericCase. Without it a case would be shown as the raw bytes of its pointers.
void PrintTo(const GenericCase &Case, std::ostream *Out) {
  *Out << CaseName(std::string(Case.Keyword) + "(" + Case.Arguments + ")");
}

class GenericParsers : public FirmwareTest, public ::testing::WithParamInterface<GenericCase> {};

TEST_P(GenericParsers, BuildTheNodeOfTheirType) {
  const GenericCase &Case = GetParam();
  SCOPED_TRACE(Case.Reason);
  // The result is empty when the parser builds no node, so it has to be asserted before it is
  // dereferenced.
  const auto Node = ParseKeyword(Case.Keyword, Case.Arguments);
  ASSERT_TRUE(Node.has_value());
  EXPECT_EQ(SpacedHex(*Node), SpacedHex(HexBytes(Case.Node)));
}

// The named keywords take the subtype first, while Path takes type and subtype. Numbers are cut to
// their low byte: 300 is 0x12C and leaves 2C, 257 is 0x101 and leaves 01. The data size comes from
// the number of characters, two to a byte: "ABC" gives one byte and Length 5, and so does "0G",
// although its byte stays zero.
INSTANTIATE_TEST_SUITE_P(
    Cases, GenericParsers,
    ::testing::Values(
        GenericCase{"HardwarePath", "5,0A0b", "01 05 06 00 0A 0B", "either case of hex"},
        GenericCase{"HardwarePath", "5,ABC", "01 05 05 00 AB", "an odd last digit is not read"},
        GenericCase{"HardwarePath", "5,0G", "01 05 05 00 00",
                    "a non-digit leaves the bytes zero, the Length stays"},
        GenericCase{"HardwarePath", "5", "01 05 04 00", "no data argument"},
        GenericCase{"HardwarePath", "5,01,02", "01 05 05 00 01", "a third argument is not read"},
        GenericCase{"HardwarePath", "300", "01 2C 04 00", "subtype cut to 8 bits"},
        GenericCase{"HardwarePath", "0x1F", "01 1F 04 00", "hex subtype"},
        GenericCase{"Path", "0x7F,0xFF", "7F FF 04 00", "the end node"},
        GenericCase{"Path", "", "00 00 04 00", "empty argument text"},
        GenericCase{"Path", "257,2,FF", "01 02 05 00 FF", "type cut to 8 bits"},
        GenericCase{"AcpiPath", "9,1234", "02 09 06 00 12 34", ""},
        GenericCase{"Msg", "0x1F,00", "03 1F 05 00 00", ""},
        GenericCase{"MediaPath", "4,", "04 04 04 00", "empty data argument"},
        GenericCase{"BbsPath", "1,C0DE", "05 01 06 00 C0 DE", ""}));

TEST_F(NodeModel, GenericParsersRefuseDataTheLengthCannotHold) {
  // 65,531 data bytes fit after the header; one more does not.
  const std::string Largest(2 * (MaxNodeLength - NodeHeaderSize), 'A');
  // 65,531 bytes are written as 131,062 digits, and with the header they make a node of exactly
  // 65,535 bytes.
  const auto Node = ParseKeyword("Msg", "1," + Largest);
  ASSERT_TRUE(Node.has_value());
  EXPECT_EQ(Node->size(), MaxNodeLength);
  // The last byte is checked by value, because a node of the right size could still end in the
  // zeros it was created with.
  EXPECT_EQ((*Node)[MaxNodeLength - 1], 0xAA);
  // Two more digits are one more byte, 65,536 in all. The parser must refuse the text rather than
  // shorten the data or let the Length wrap to 0.
  EXPECT_FALSE(ParseKeyword("Msg", "1," + Largest + "AA").has_value());
  // Path reads one argument more before its data, so the limit is checked for it separately.
  EXPECT_FALSE(ParseKeyword("Path", "1,1," + Largest + "AA").has_value());
}

TEST_F(NodeModel, EndInstanceConverterWritesACommaWhateverTheFlags) {
  // Runs through all four combinations of the two flags.
  for (bool DisplayOnly : {false, true}) {
    for (bool AllowShortcuts : {false, true}) {
      EXPECT_EQ(ConverterText(EndInstanceNodeToText, HexBytes("7F 01 04 00"), DisplayOnly,
                              AllowShortcuts),
                ",");
    }
  }
}

TEST_F(NodeModel, AnEndOfInstanceNodeWithDataIsWrittenWhole) {
  // A bare "," would drop the bytes; the generic form reads back into them.
  const Bytes Node = HexBytes("7F 01 06 00 AA BB");
  EXPECT_EQ(ConverterText(EndInstanceNodeToText, Node), "Path(0x7F,0x1,AABB)");
  // An empty result never equals a Bytes value, so this also fails when the parser refuses the
  // text.
  EXPECT_EQ(ParseKeyword("Path", "0x7F,0x1,AABB"), Node);
}

TEST_F(NodeModel, EndInstanceConverterAppendsToTheTextBeforeIt) {
  // A zeroed PoolText is an empty text that the first append can start from.
  PoolText Text = {};
  AppendFormatted(&Text, u"Pci(0x0,0x0)");
  const Bytes Node = HexBytes("7F 01 04 00");
  // The converter is called directly on a text that already has content. It must add its comma at
  // the end and neither replace nor restart what is there.
  EndInstanceNodeToText(&Text, reinterpret_cast<const DevicePathNode *>(Node.data()), FALSE, FALSE);
  EXPECT_EQ(TakeText(Text), "Pci(0x0,0x0),");
}

// Node is the binary form as hex and Text the exact generic form. Each case is checked in both
// directions.
struct GenericTextCase {
  const char *Node;
  const char *Text;
  const char *Reason;
};

void PrintTo(const GenericTextCase &Case, std::ostream *Out) {
  *Out << CaseName(Case.Text);
}

class GenericText : public FirmwareTest, public ::testing::WithParamInterface<GenericTextCase> {};

TEST_P(GenericText, NamesTheTypeAndReadsBackIntoTheSameBytes) {
  const GenericTextCase &Case = GetParam();
  SCOPED_TRACE(Case.Reason);
  const Bytes Node = HexBytes(Case.Node);
  // Types 1 to 5 have a name of their own and write only the subtype. Other types, such as 0, 0x7F
  // and 0xE0, are written as Path with type and subtype. When there is no data, the comma before
  // it is left out too.
  EXPECT_EQ(NodeText(Node), Case.Text);
  DevicePathNode *Parsed = nullptr;
  UINTN Position = 0;
  // Parsing starts at position 0. The assertion stops the test before Parsed is used if no node
  // came back.
  ASSERT_EQ(TextToNode(sim::WideFromUtf8(Case.Text).c_str(), &Parsed, &Position), EFI_SUCCESS);
  EXPECT_EQ(SpacedHex(TakeNode(Parsed)), SpacedHex(Node));
}

// A node of a known kind also lands here when its content does not fit that kind: 41 00 42 00 is
// "AB" without the closing zero a file path needs, and its bytes are kept as hex.
INSTANTIATE_TEST_SUITE_P(
    Cases, GenericText,
    ::testing::Values(
        GenericTextCase{"03 0B 0A 00 00 11 22 33 44 55", "Msg(0xB,001122334455)",
                        "a messaging kind without a converter yet"},
        GenericTextCase{"04 04 08 00 41 00 42 00", "MediaPath(0x4,41004200)",
                        "a file path node without its terminator"},
        GenericTextCase{"05 07 04 00", "BbsPath(0x7)", "no data, no data argument"},
        GenericTextCase{"01 80 04 00", "HardwarePath(0x80)", "an unknown subtype"},
        GenericTextCase{"00 00 04 00", "Path(0x0,0x0)", "type 0 has no generic name"},
        GenericTextCase{"7F 02 05 00 EE", "Path(0x7F,0x2,EE)", "an end type without a row"},
        GenericTextCase{"E0 01 04 00", "Path(0xE0,0x1)", "a type above the known ones"}));

TEST_F(NodeModel, GenericTextOfALongNodeCarriesEveryByte) {
  // The Length bytes are left at zero here and filled in once the data is complete.
  Bytes Node = HexBytes("03 0B 00 00");
  // The values wrap every 256 bytes, so a lost or repeated stretch would shift the digits at the
  // end.
  for (UINTN Index = 0; Index < 1000; ++Index) {
    Node.push_back(static_cast<UINT8>(Index));
  }
  // 4 + 1000 = 1004 bytes, 0x3EC, stored as EC 03. Unlike the shorter nodes, this one needs the
  // high byte as well.
  Node[2] = static_cast<UINT8>(Node.size());
  Node[3] = static_cast<UINT8>(Node.size() >> 8);
  const std::string Text = NodeText(Node);
  // Two digits for each of the 1000 bytes, plus the fixed characters around them. A text cut off
  // at some buffer size would fail here.
  EXPECT_EQ(Text.size(), std::string("Msg(0xB,)").size() + 2000);
  EXPECT_EQ(Text.substr(0, 14), "Msg(0xB,000102");
  // The last two bytes are 998 and 999, less 768: 230 and 231, or E6 and E7.
  EXPECT_EQ(Text.substr(Text.size() - 5), "E6E7)") << "the last byte, 999 mod 256";
}

// What this test expects of the keywords it knows: the node kind the parser makes from the
// arguments, and the text the converter of that kind begins with. The rows to check come from
// TextToNodeTable; a keyword this table does not know is held to the properties that need no
// answer of their own.
struct RouteCase {
  const char *Keyword;
  const char *Arguments;
  UINT8 Type;
  UINT8 SubType;
  // A prefix of the text, which need not be the keyword itself. VenPcAnsi builds a vendor node
  // that is written as VenMsg, so the start of its GUID is included to tell it from the other
  // vendor keywords.
  const char *TextBegins;
};

// Several keywords may lead to the same type and subtype, as the Usb class keywords do with 3 and
// 0x0F. The generic keywords use subtype 0x80, which has no text form of its own, so their text
// stays generic. A keyword without a row here is parsed with empty arguments, so one that builds
// no node from them, such as Dns, needs a row.
const RouteCase Routes[] = {
    {"Path", "1,0x80", 0x01, 0x80, "HardwarePath("},
    {"HardwarePath", "0x80", 0x01, 0x80, "HardwarePath("},
    {"Pci", "1,2", 0x01, 0x01, "Pci("},
    {"PcCard", "1", 0x01, 0x02, "PcCard("},
    {"MemoryMapped", "1,2,3", 0x01, 0x03, "MemoryMapped("},
    {"VenHw", "", 0x01, 0x04, "VenHw("},
    {"Ctrl", "1", 0x01, 0x05, "Ctrl("},
    {"BMC", "1,2", 0x01, 0x06, "BMC("},
    {"AcpiPath", "0x80", 0x02, 0x80, "AcpiPath("},
    {"Acpi", "PNP0C0A,1", 0x02, 0x01, "Acpi("},
    {"PciRoot", "1", 0x02, 0x01, "PciRoot("},
    {"PcieRoot", "1", 0x02, 0x01, "PcieRoot("},
    {"Floppy", "1", 0x02, 0x01, "Floppy("},
    {"Keyboard", "1", 0x02, 0x01, "Keyboard("},
    {"Serial", "1", 0x02, 0x01, "Serial("},
    {"ParallelPort", "1", 0x02, 0x01, "ParallelPort("},
    {"AcpiEx", "PNP0501,PNP0C0A,1,a,b,c", 0x02, 0x02, "AcpiEx("},
    {"AcpiExp", "PNP0501,0,COM1", 0x02, 0x02, "AcpiExp("},
    {"AcpiAdr", "1", 0x02, 0x03, "AcpiAdr("},
    {"Msg", "0x80", 0x03, 0x80, "Msg("},
    {"Infiniband", "1", 0x03, 0x09, "Infiniband("},
    {"MAC", "001122334455,1", 0x03, 0x0B, "MAC("},
    {"IPv4", "10.0.0.1", 0x03, 0x0C, "IPv4("},
    {"IPv6", "::1", 0x03, 0x0D, "IPv6("},
    {"iSCSI", "iqn.x", 0x03, 0x13, "iSCSI("},
    {"Vlan", "1", 0x03, 0x14, "Vlan("},
    {"Dns", "10.0.0.1", 0x03, 0x1F, "Dns("},
    {"Uri", "urn:x", 0x03, 0x18, "Uri("},
    {"Bluetooth", "001122334455", 0x03, 0x1B, "Bluetooth("},
    {"Wi-Fi", "home", 0x03, 0x1C, "Wi-Fi("},
    {"BluetoothLE", "001122334455,1", 0x03, 0x1E, "BluetoothLE("},
    {"USB", "1,2", 0x03, 0x05, "USB("},
    {"VenMsg", "", 0x03, 0x0A, "VenMsg("},
    {"VenPcAnsi", "", 0x03, 0x0A, "VenMsg(E0C14753-"},
    {"VenVt100", "", 0x03, 0x0A, "VenMsg(DFA66065-"},
    {"VenVt100Plus", "", 0x03, 0x0A, "VenMsg(7BAEC70B-"},
    {"VenUtf8", "", 0x03, 0x0A, "VenMsg(AD15A0D6-"},
    {"UartFlowCtrl", "Hardware", 0x03, 0x0A, "VenMsg(37499A9D-"},
    {"SAS", "1,2,3,SAS", 0x03, 0x0A, "VenMsg(D487DDB4-"},
    {"DebugPort", "", 0x03, 0x0A, "VenMsg(EBA4E8D2-"},
    {"Uart", "115200,8,N,1", 0x03, 0x0E, "Uart("},
    {"UsbClass", "1,2,0x05,4,5", 0x03, 0x0F, "UsbClass("},
    {"UsbAudio", "1,2,3,4", 0x03, 0x0F, "UsbAudio("},
    {"UsbCDCControl", "1,2,3,4", 0x03, 0x0F, "UsbCDCControl("},
    {"UsbHID", "1,2,3,4", 0x03, 0x0F, "UsbHID("},
    {"UsbImage", "1,2,3,4", 0x03, 0x0F, "UsbImage("},
    {"UsbPrinter", "1,2,3,4", 0x03, 0x0F, "UsbPrinter("},
    {"UsbMassStorage", "1,2,3,4", 0x03, 0x0F, "UsbMassStorage("},
    {"UsbHub", "1,2,3,4", 0x03, 0x0F, "UsbHub("},
    {"UsbCDCData", "1,2,3,4", 0x03, 0x0F, "UsbCDCData("},
    {"UsbSmartCard", "1,2,3,4", 0x03, 0x0F, "UsbSmartCard("},
    {"UsbVideo", "1,2,3,4", 0x03, 0x0F, "UsbVideo("},
    {"UsbDiagnostic", "1,2,3,4", 0x03, 0x0F, "UsbDiagnostic("},
    {"UsbWireless", "1,2,3,4", 0x03, 0x0F, "UsbWireless("},
    {"UsbDeviceFirmwareUpdate", "", 0x03, 0x0F, "UsbDeviceFirmware"},
    {"UsbIrdaBridge", "1,2,3", 0x03, 0x0F, "UsbIrdaBridge("},
    {"UsbTestAndMeasurement", "", 0x03, 0x0F, "UsbTestAndMeasurement("},
    {"UsbWwid", "1,2,3,AB", 0x03, 0x10, "UsbWwid("},
    {"MediaPath", "0x80", 0x04, 0x80, "MediaPath("},
    {"VenMedia", "", 0x04, 0x03, "VenMedia("},
    {"BbsPath", "0x80", 0x05, 0x80, "BbsPath("},
    {"Ata", "1,1,1", 0x03, 0x01, "Ata("},
    {"Scsi", "1,1", 0x03, 0x02, "Scsi("},
    {"Fibre", "1,1", 0x03, 0x03, "Fibre("},
    {"FibreEx", "1,1", 0x03, 0x15, "FibreEx("},
    {"I1394", "1", 0x03, 0x04, "I1394("},
    {"I2O", "1", 0x03, 0x06, "I2O("},
    {"SasEx", "1,1,1,SAS", 0x03, 0x16, "SasEx("},
    {"NVMe", "1,1", 0x03, 0x17, "NVMe("},
    {"UFS", "1,1", 0x03, 0x19, "UFS("},
    {"SD", "1", 0x03, 0x1A, "SD("},
    {"eMMC", "1", 0x03, 0x1D, "eMMC("},
    {"Unit", "1", 0x03, 0x11, "Unit("},
    {"Sata", "1", 0x03, 0x12, "Sata("},
    {"HD", "1,MBR,1,2,3", 0x04, 0x01, "HD("},
    {"CDROM", "1,2,3", 0x04, 0x02, "CDROM("},
    {"Media", "", 0x04, 0x05, "Media("},
    {"Fv", "", 0x04, 0x07, "Fv("},
    {"FvFile", "", 0x04, 0x06, "FvFile("},
    {"Offset", "1,2", 0x04, 0x08, "Offset("},
    {"RamDisk", "1,2,3", 0x04, 0x09, "RamDisk("},
    {"VirtualDisk", "1,2,3", 0x04, 0x09, "VirtualDisk("},
    {"VirtualCD", "1,2,3", 0x04, 0x09, "VirtualCD("},
    {"PersistentVirtualDisk", "1", 0x04, 0x09, "PersistentVirtualDisk"},
    {"PersistentVirtualCD", "1", 0x04, 0x09, "PersistentVirtualCD("},
    {"BBS", "HD,a,1", 0x05, 0x01, "BBS("},
};

// Compares contents and is case-sensitive. The pointer leads into Routes and stays valid; null
// means the keyword has no expectations of its own.
const RouteCase *FindRoute(const std::string &Keyword) {
  for (const RouteCase &Route : Routes) {
    if (Keyword == Route.Keyword) {
      return &Route;
    }
  }
  return nullptr;
}

// A row of TextToNodeTable, named in test output by its keyword.
struct KeywordRowCase {
  // An index into TextToNodeTable, always below the closing row with the null Keyword.
  UINTN Row;
};

void PrintTo(const KeywordRowCase &Case, std::ostream *Out) {
  *Out << CaseName(sim::Utf8FromWide(TextToNodeTable[Case.Row].Keyword));
}

// The closing row is left out, so each index returned has a keyword that can be read.
std::vector<KeywordRowCase> EveryKeywordRow() {
  std::vector<KeywordRowCase> Rows;
  for (UINTN Row = 0; TextToNodeTable[Row].Keyword != nullptr; ++Row) {
    Rows.push_back({Row});
  }
  return Rows;
}

class TableRouting : public FirmwareTest, public ::testing::WithParamInterface<KeywordRowCase> {};

TEST_P(TableRouting, LeadsEachKeywordToItsNodeKindAndBack) {
  const TextToNodeRow &Row = TextToNodeTable[GetParam().Row];
  const std::string Keyword = sim::Utf8FromWide(Row.Keyword);
  SCOPED_TRACE(Keyword);
  // Looking the keyword up must lead to this very row's parser. A second row with the same keyword
  // and another parser would fail for one of the two.
  EXPECT_EQ(FindNodeParser(Row.Keyword), Row.Parser);
  const RouteCase *Route = FindRoute(Keyword);
  const auto Node = ParseKeyword(Keyword, Route != nullptr ? Route->Arguments : "");
  // Holds for keywords without a route too: each must build a node from empty arguments.
  ASSERT_TRUE(Node.has_value());
  const std::string Text = NodeText(*Node);
  if (Route != nullptr) {
    EXPECT_EQ((*Node)[0], Route->Type);
    EXPECT_EQ((*Node)[1], Route->SubType);
    // rfind with position 0 can only match at the very start, so a result of 0 means that the text
    // begins with the expected prefix.
    EXPECT_EQ(Text.rfind(Route->TextBegins, 0), 0u) << Text;
  }
  // The text leads back to a node of the same kind, whatever keyword it is written with.
  DevicePathNode *Again = nullptr;
  UINTN Position = 0;
  // The text is parsed as it was written, so its keyword may differ from the one under test:
  // VenVt100 is written as VenMsg and read back through that keyword.
  ASSERT_EQ(TextToNode(sim::WideFromUtf8(Text).c_str(), &Again, &Position), EFI_SUCCESS) << Text;
  const Bytes ReadBack = TakeNode(Again);
  // Only type and subtype are compared here, not the data. Byte-for-byte round trips are checked
  // for the generic forms above.
  EXPECT_EQ(ReadBack[0], (*Node)[0]) << Text;
  EXPECT_EQ(ReadBack[1], (*Node)[1]) << Text;
}

// Makes one test for each table row, so a keyword added to the table is tested without a change
// here.
INSTANTIATE_TEST_SUITE_P(Rows, TableRouting, ::testing::ValuesIn(EveryKeywordRow()));

// The check in the other direction. TableRouting starts from the table and would never look up a
// misspelt or outdated entry of Routes, which would then go unnoticed.
TEST(TableRouting, KnowsOnlyKeywordsOfTheTable) {
  for (const RouteCase &Route : Routes) {
    EXPECT_NE(FindNodeParser(sim::WideFromUtf8(Route.Keyword).c_str()), nullptr) << Route.Keyword;
  }
}

TEST(Tables, MatchKeywordsExactly) {
  for (const TextToNodeRow *Row = TextToNodeTable; Row->Keyword != nullptr; ++Row) {
    EXPECT_EQ(FindNodeParser(Row->Keyword), Row->Parser);
  }
  EXPECT_EQ(FindNodeParser(u"pci"), nullptr) << "case-sensitive";
  EXPECT_EQ(FindNodeParser(u"Pc"), nullptr) << "a prefix is no keyword";
  EXPECT_EQ(FindNodeParser(u"PciRootX"), nullptr) << "nor is a longer word";
  // Pci is the beginning of PciRoot, so a lookup that stopped at the shorter word would return the
  // same parser for both.
  EXPECT_NE(FindNodeParser(u"PciRoot"), FindNodeParser(u"Pci"));
  // The node that ends the whole path has no converter, while the one that ends an instance has
  // its own, which writes the comma.
  EXPECT_EQ(FindNodeConverter(EndType, EndEntireSubType), nullptr);
  EXPECT_EQ(FindNodeConverter(EndType, EndInstanceSubType), EndInstanceNodeToText);
  // The string object on the right makes this a comparison of contents; two bare pointers would be
  // compared by address.
  EXPECT_EQ(GenericTypeName(0x03), std::u16string(u"Msg"));
  // Type 0 and the end type have no generic name, which is why their nodes are written as Path
  // with the type spelled out.
  EXPECT_EQ(GenericTypeName(0x00), nullptr);
  EXPECT_EQ(GenericTypeName(EndType), nullptr);
}

} // namespace
