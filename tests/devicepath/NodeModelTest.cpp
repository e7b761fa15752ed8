// The node model: node creation, the generic parsers and their text form, the end-of-instance
// converter, and the routing of the three tables.
#include "devicepath/GenericNodes.h"
#include "devicepath/PathText.h"
#include "devicepath/Tables.h"

#include "DevicePathSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace devicepath_test;

class NodeModel : public FirmwareTest {};

// The header alone takes four bytes, so a shorter node could not hold its own length. The count of
// zero shows that the length is tested before the pool is asked, and so nothing has to be freed on
// refusal.
TEST_F(NodeModel, CreateNodeRefusesLengthsBelowTheHeaderWithoutAllocating) {
  for (UINT16 Length : {0, 1, 2, 3}) {
    EXPECT_EQ(CreateNode(0x01, 0x01, Length), nullptr) << Length;
  }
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
  // The largest value the 16-bit length field can hold is accepted in full.
  EXPECT_EQ(TakeNode(CreateNode(0x04, 0x01, 0xFFFF)).size(), 0xFFFFu);
}

// The size arrives in a wider type than the length field and must be checked before it is
// narrowed. MAX_UINTN cut to 16 bits would be 0xFFFF, a valid length, and would yield a node far
// smaller than the caller asked for.
TEST_F(NodeModel, CreateSizedNodeRefusesSizesTheLengthCannotHold) {
  EXPECT_EQ(CreateSizedNode(0x01, 0x01, 0x10000), nullptr);
  EXPECT_EQ(CreateSizedNode(0x01, 0x01, MAX_UINTN), nullptr);
  EXPECT_EQ(Firmware.Pool().AllocationCount(), 0u);
  EXPECT_EQ(TakeNode(CreateSizedNode(0x01, 0x01, 0xFFFF)).size(), 0xFFFFu);
}

struct GenericCase {
  const char *Keyword;
  const char *Arguments;
  const char *Node;
  const char *Reason;
};

// The case is named after the call it makes, because some rows have an empty Reason.
void PrintTo(const GenericCase &Case, std::ostream *Out) {
  *Out << CaseName(std::string(Case.Keyword) + "(" + Case.Arguments + ")");
}

// Covers keywords that spell out a node by number: a subtype and hexadecimal data, with Path
// taking the type as an argument before them.
class GenericParsers : public FirmwareTest, public ::testing::WithParamInterface<GenericCase> {};

TEST_P(GenericParsers, BuildTheNodeOfTheirType) {
  const GenericCase &Case = GetParam();
  SCOPED_TRACE(Case.Reason);
  const auto Node = ParseKeyword(Case.Keyword, Case.Arguments);
  // A refused argument text ends the test here, before the empty optional is read.
  ASSERT_TRUE(Node.has_value());
  EXPECT_EQ(SpacedHex(*Node), SpacedHex(HexBytes(Case.Node)));
}

// Numbers are decimal unless they start with 0x, while the data argument is hexadecimal without a
// prefix. Numbers that are too large are cut, not refused: 300 is 0x12C and becomes 2C. The node's
// length comes from the count of data digits, two to a byte: ABC gives one byte, so 4 + 1 = 05. It
// is settled apart from decoding, which is why 0G still makes a five-byte node whose data byte
// stays zero.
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
  const auto Node = ParseKeyword("Msg", "1," + Largest);
  ASSERT_TRUE(Node.has_value());
  EXPECT_EQ(Node->size(), MaxNodeLength);
  // The last byte would be zero if decoding had stopped early, as it does at a bad digit.
  EXPECT_EQ((*Node)[MaxNodeLength - 1], 0xAA);
  EXPECT_FALSE(ParseKeyword("Msg", "1," + Largest + "AA").has_value());
  // Path reads one argument more than Msg before its data, and the same limit has to hold for it.
  EXPECT_FALSE(ParseKeyword("Path", "1,1," + Largest + "AA").has_value());
}

// The flags change how other nodes are written, but the comma is part of the path's syntax and
// separates instances in each of the four combinations.
TEST_F(NodeModel, EndInstanceConverterWritesACommaWhateverTheFlags) {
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
  // The right side is a plain byte string: a refused text gives an empty optional, which is
  // unequal to it, so no separate check for success is needed.
  EXPECT_EQ(ParseKeyword("Path", "0x7F,0x1,AABB"), Node);
}

// Converters share one growing text while a path is written, so they may only add to its end. One
// that started the text afresh would lose the nodes before it.
TEST_F(NodeModel, EndInstanceConverterAppendsToTheTextBeforeIt) {
  PoolText Text = {};
  AppendFormatted(&Text, u"Pci(0x0,0x0)");
  const Bytes Node = HexBytes("7F 01 04 00");
  // The node is passed as a view of the vector's bytes, so Node has to stay alive and unchanged
  // during the call.
  EndInstanceNodeToText(&Text, reinterpret_cast<const DevicePathNode *>(Node.data()), FALSE, FALSE);
  EXPECT_EQ(TakeText(Text), "Pci(0x0,0x0),");
}

struct GenericTextCase {
  const char *Node;
  const char *Text;
  const char *Reason;
};

void PrintTo(const GenericTextCase &Case, std::ostream *Out) {
  *Out << CaseName(Case.Text);
}

class GenericText : public FirmwareTest, public ::testing::WithParamInterface<GenericTextCase> {};

// The generic form must lose nothing: type, subtype and data bytes are all in the text, and
// parsing it has to restore the node exactly, length included.
TEST_P(GenericText, NamesTheTypeAndReadsBackIntoTheSameBytes) {
  const GenericTextCase &Case = GetParam();
  SCOPED_TRACE(Case.Reason);
  const Bytes Node = HexBytes(Case.Node);
  EXPECT_EQ(NodeText(Node), Case.Text);
  DevicePathNode *Parsed = nullptr;
  UINTN Position = 0;
  // Parsed stays null on a refusal and there would be no node to take, so a failure ends the test
  // here.
  ASSERT_EQ(TextToNode(sim::WideFromUtf8(Case.Text).c_str(), &Parsed, &Position), EFI_SUCCESS);
  EXPECT_EQ(SpacedHex(TakeNode(Parsed)), SpacedHex(Node));
}

// Types 1 to 5 have a keyword of their own, and other types go through Path with the type as a
// first argument. Numbers are written in hexadecimal without leading zeros, but data keeps two
// digits per byte. A subtype that has its own keyword can still appear here when the node's length
// does not fit that kind, as with the ten-byte 0x0B node.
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
  // The two length bytes are placeholders and are filled in once the data is appended. The final
  // size is 1004, or 0x3EC, so they become EC 03.
  Bytes Node = HexBytes("03 0B 00 00");
  for (UINTN Index = 0; Index < 1000; ++Index) {
    Node.push_back(static_cast<UINT8>(Index));
  }
  Node[2] = static_cast<UINT8>(Node.size());
  Node[3] = static_cast<UINT8>(Node.size() >> 8);
  const std::string Text = NodeText(Node);
  // The fixed part "Msg(0xB,)" has 9 characters and the 1000 data bytes take two digits each, 2009
  // in all.
  EXPECT_EQ(Text.size(), std::string("Msg(0xB,)").size() + 2000);
  EXPECT_EQ(Text.substr(0, 14), "Msg(0xB,000102");
  EXPECT_EQ(Text.substr(Text.size() - 5), "E6E7)") << "the last byte, 999 mod 256";
}

// Every keyword of the built families: the node kind its parser makes, and the text the
// converter of that kind begins with.
struct RouteCase {
  const char *Keyword;
  // Just enough to be accepted by the keyword's parser; it is empty where the parser can do
  // without arguments.
  const char *Arguments;
  UINT8 Type;
  UINT8 SubType;
  // Only the start of the text is compared, mostly up to the parenthesis, which keeps "Pci(" from
  // matching "PciRoot(". It need not be the keyword that was parsed.
  const char *TextBegins;
};

void PrintTo(const RouteCase &Case, std::ostream *Out) {
  *Out << CaseName(Case.Keyword);
}

class TableRouting : public FirmwareTest, public ::testing::WithParamInterface<RouteCase> {};

// The way back starts from the bytes alone, so the converter is found by type and subtype and does
// not know which keyword built the node. Where several keywords share a kind, the node's contents
// decide the name that is printed.
TEST_P(TableRouting, LeadsEachKeywordToItsNodeKindAndBack) {
  const RouteCase &Case = GetParam();
  SCOPED_TRACE(Case.Keyword);
  const auto Node = ParseKeyword(Case.Keyword, Case.Arguments);
  ASSERT_TRUE(Node.has_value());
  EXPECT_EQ((*Node)[0], Case.Type);
  EXPECT_EQ((*Node)[1], Case.SubType);
  // Searching backwards from position 0 can only match at the start, so this tests for a prefix
  // without scanning the rest of the text.
  EXPECT_EQ(NodeText(*Node).rfind(Case.TextBegins, 0), 0u) << NodeText(*Node);
}

// Subtype 0x80 has no converter of its own in these types and so leads to the generic names;
// "Path" with type 1 therefore prints as HardwarePath. The vendor keywords of type 3 and subtype
// 0x0A differ only in their GUID, and so their rows compare the first GUID group too: VenVt100 has
// to print "VenMsg(DFA66065-". The USB class keywords likewise share subtype 0x0F but keep their
// own names in the text.
INSTANTIATE_TEST_SUITE_P(
    Rows, TableRouting,
    ::testing::Values(RouteCase{"Path", "1,0x80", 0x01, 0x80, "HardwarePath("},
                      RouteCase{"HardwarePath", "0x80", 0x01, 0x80, "HardwarePath("},
                      RouteCase{"Pci", "1,2", 0x01, 0x01, "Pci("},
                      RouteCase{"PcCard", "1", 0x01, 0x02, "PcCard("},
                      RouteCase{"MemoryMapped", "1,2,3", 0x01, 0x03, "MemoryMapped("},
                      RouteCase{"VenHw", "", 0x01, 0x04, "VenHw("},
                      RouteCase{"Ctrl", "1", 0x01, 0x05, "Ctrl("},
                      RouteCase{"BMC", "1,2", 0x01, 0x06, "BMC("},
                      RouteCase{"AcpiPath", "0x80", 0x02, 0x80, "AcpiPath("},
                      RouteCase{"Acpi", "PNP0C0A,1", 0x02, 0x01, "Acpi("},
                      RouteCase{"PciRoot", "1", 0x02, 0x01, "PciRoot("},
                      RouteCase{"PcieRoot", "1", 0x02, 0x01, "PcieRoot("},
                      RouteCase{"Floppy", "1", 0x02, 0x01, "Floppy("},
                      RouteCase{"Keyboard", "1", 0x02, 0x01, "Keyboard("},
                      RouteCase{"Serial", "1", 0x02, 0x01, "Serial("},
                      RouteCase{"ParallelPort", "1", 0x02, 0x01, "ParallelPort("},
                      RouteCase{"AcpiEx", "PNP0501,PNP0C0A,1,a,b,c", 0x02, 0x02, "AcpiEx("},
                      RouteCase{"AcpiExp", "PNP0501,0,COM1", 0x02, 0x02, "AcpiExp("},
                      RouteCase{"AcpiAdr", "1", 0x02, 0x03, "AcpiAdr("},
                      RouteCase{"Msg", "0x80", 0x03, 0x80, "Msg("},
                      RouteCase{"Infiniband", "1", 0x03, 0x09, "Infiniband("},
                      RouteCase{"MAC", "001122334455,1", 0x03, 0x0B, "MAC("},
                      RouteCase{"IPv4", "10.0.0.1", 0x03, 0x0C, "IPv4("},
                      RouteCase{"IPv6", "::1", 0x03, 0x0D, "IPv6("},
                      RouteCase{"iSCSI", "iqn.x", 0x03, 0x13, "iSCSI("},
                      RouteCase{"Vlan", "1", 0x03, 0x14, "Vlan("},
                      RouteCase{"Dns", "10.0.0.1", 0x03, 0x1F, "Dns("},
                      RouteCase{"Uri", "urn:x", 0x03, 0x18, "Uri("},
                      RouteCase{"Bluetooth", "001122334455", 0x03, 0x1B, "Bluetooth("},
                      RouteCase{"Wi-Fi", "home", 0x03, 0x1C, "Wi-Fi("},
                      RouteCase{"BluetoothLE", "001122334455,1", 0x03, 0x1E, "BluetoothLE("},
                      RouteCase{"USB", "1,2", 0x03, 0x05, "USB("},
                      RouteCase{"VenMsg", "", 0x03, 0x0A, "VenMsg("},
                      RouteCase{"VenPcAnsi", "", 0x03, 0x0A, "VenMsg(E0C14753-"},
                      RouteCase{"VenVt100", "", 0x03, 0x0A, "VenMsg(DFA66065-"},
                      RouteCase{"VenVt100Plus", "", 0x03, 0x0A, "VenMsg(7BAEC70B-"},
                      RouteCase{"VenUtf8", "", 0x03, 0x0A, "VenMsg(AD15A0D6-"},
                      RouteCase{"UartFlowCtrl", "Hardware", 0x03, 0x0A, "VenMsg(37499A9D-"},
                      RouteCase{"SAS", "1,2,3,SAS", 0x03, 0x0A, "VenMsg(D487DDB4-"},
                      RouteCase{"DebugPort", "", 0x03, 0x0A, "VenMsg(EBA4E8D2-"},
                      RouteCase{"Uart", "115200,8,N,1", 0x03, 0x0E, "Uart("},
                      RouteCase{"UsbClass", "1,2,0x05,4,5", 0x03, 0x0F, "UsbClass("},
                      RouteCase{"UsbAudio", "1,2,3,4", 0x03, 0x0F, "UsbAudio("},
                      RouteCase{"UsbCDCControl", "1,2,3,4", 0x03, 0x0F, "UsbCDCControl("},
                      RouteCase{"UsbHID", "1,2,3,4", 0x03, 0x0F, "UsbHID("},
                      RouteCase{"UsbImage", "1,2,3,4", 0x03, 0x0F, "UsbImage("},
                      RouteCase{"UsbPrinter", "1,2,3,4", 0x03, 0x0F, "UsbPrinter("},
                      RouteCase{"UsbMassStorage", "1,2,3,4", 0x03, 0x0F, "UsbMassStorage("},
                      RouteCase{"UsbHub", "1,2,3,4", 0x03, 0x0F, "UsbHub("},
                      RouteCase{"UsbCDCData", "1,2,3,4", 0x03, 0x0F, "UsbCDCData("},
                      RouteCase{"UsbSmartCard", "1,2,3,4", 0x03, 0x0F, "UsbSmartCard("},
                      RouteCase{"UsbVideo", "1,2,3,4", 0x03, 0x0F, "UsbVideo("},
                      RouteCase{"UsbDiagnostic", "1,2,3,4", 0x03, 0x0F, "UsbDiagnostic("},
                      RouteCase{"UsbWireless", "1,2,3,4", 0x03, 0x0F, "UsbWireless("},
                      RouteCase{"UsbDeviceFirmwareUpdate", "", 0x03, 0x0F, "UsbDeviceFirmware"},
                      RouteCase{"UsbIrdaBridge", "1,2,3", 0x03, 0x0F, "UsbIrdaBridge("},
                      RouteCase{"UsbTestAndMeasurement", "", 0x03, 0x0F, "UsbTestAndMeasurement("},
                      RouteCase{"UsbWwid", "1,2,3,AB", 0x03, 0x10, "UsbWwid("},
                      RouteCase{"MediaPath", "0x80", 0x04, 0x80, "MediaPath("},
                      RouteCase{"VenMedia", "", 0x04, 0x03, "VenMedia("},
                      RouteCase{"BbsPath", "0x80", 0x05, 0x80, "BbsPath("}));

// Further rows for the same test. The prefix must differ from that of the other instantiations of
// TableRouting, since GoogleTest builds the test names from it.
INSTANTIATE_TEST_SUITE_P(StorageRows, TableRouting,
                         ::testing::Values(RouteCase{"Ata", "1,1,1", 0x03, 0x01, "Ata("},
                                           RouteCase{"Scsi", "1,1", 0x03, 0x02, "Scsi("},
                                           RouteCase{"Fibre", "1,1", 0x03, 0x03, "Fibre("},
                                           RouteCase{"FibreEx", "1,1", 0x03, 0x15, "FibreEx("},
                                           RouteCase{"I1394", "1", 0x03, 0x04, "I1394("},
                                           RouteCase{"I2O", "1", 0x03, 0x06, "I2O("},
                                           RouteCase{"SasEx", "1,1,1,SAS", 0x03, 0x16, "SasEx("},
                                           RouteCase{"NVMe", "1,1", 0x03, 0x17, "NVMe("},
                                           RouteCase{"UFS", "1,1", 0x03, 0x19, "UFS("},
                                           RouteCase{"SD", "1", 0x03, 0x1A, "SD("},
                                           RouteCase{"eMMC", "1", 0x03, 0x1D, "eMMC("},
                                           RouteCase{"Unit", "1", 0x03, 0x11, "Unit("},
                                           RouteCase{"Sata", "1", 0x03, 0x12, "Sata("}));

// The five disk keywords from RamDisk to PersistentVirtualCD all build subtype 0x09, so the name
// printed has to come from the node's contents.
INSTANTIATE_TEST_SUITE_P(
    MediaRows, TableRouting,
    ::testing::Values(RouteCase{"HD", "1,MBR,1,2,3", 0x04, 0x01, "HD("},
                      RouteCase{"CDROM", "1,2,3", 0x04, 0x02, "CDROM("},
                      RouteCase{"Media", "", 0x04, 0x05, "Media("},
                      RouteCase{"Fv", "", 0x04, 0x07, "Fv("},
                      RouteCase{"FvFile", "", 0x04, 0x06, "FvFile("},
                      RouteCase{"Offset", "1,2", 0x04, 0x08, "Offset("},
                      RouteCase{"RamDisk", "1,2,3", 0x04, 0x09, "RamDisk("},
                      RouteCase{"VirtualDisk", "1,2,3", 0x04, 0x09, "VirtualDisk("},
                      RouteCase{"VirtualCD", "1,2,3", 0x04, 0x09, "VirtualCD("},
                      RouteCase{"PersistentVirtualDisk", "1", 0x04, 0x09, "PersistentVirtualDisk"},
                      RouteCase{"PersistentVirtualCD", "1", 0x04, 0x09, "PersistentVirtualCD("},
                      RouteCase{"BBS", "HD,a,1", 0x05, 0x01, "BBS("}));

// Reads only the constant tables and needs no firmware, hence no fixture.
TEST(Tables, HoldEveryBuiltRowAndMatchKeywordsExactly) {
  UINTN Rows = 0;
  for (const TextToNodeRow *Row = TextToNodeTable; Row->Keyword != nullptr; ++Row) {
    // Looking up each row's own keyword also catches duplicates: if two rows shared a keyword but
    // not a parser, the lookup could agree with only one of them.
    EXPECT_EQ(FindNodeParser(Row->Keyword), Row->Parser);
    ++Rows;
  }
  // The count is kept by hand and is the sum of the three lists, 61 + 13 + 12. A new keyword needs
  // a routing case there as well as a new number here; raising the number alone would leave the
  // row untested.
  EXPECT_EQ(Rows, 86u) << "the routing cases above list every row";
  EXPECT_EQ(FindNodeParser(u"pci"), nullptr) << "case-sensitive";
  // The lookup has to compare whole words. "Pc" begins several keywords, and Pci is itself the
  // beginning of PciRoot, so a match by prefix would pick a parser by the order of the rows.
  EXPECT_EQ(FindNodeParser(u"Pc"), nullptr) << "a prefix is no keyword";
  EXPECT_EQ(FindNodeParser(u"PciRootX"), nullptr) << "nor is a longer word";
  EXPECT_NE(FindNodeParser(u"PciRoot"), FindNodeParser(u"Pci"));
  // The node that ends the whole path has no text of its own, whereas the one that ends an
  // instance is written as a comma.
  EXPECT_EQ(FindNodeConverter(EndType, EndEntireSubType), nullptr);
  EXPECT_EQ(FindNodeConverter(EndType, EndInstanceSubType), EndInstanceNodeToText);
  // The expected name is a string object, so the characters are compared; two bare pointers would
  // be compared by address.
  EXPECT_EQ(GenericTypeName(0x03), std::u16string(u"Msg"));
  EXPECT_EQ(GenericTypeName(0x00), nullptr);
  // With no name of their own, type 0 and the end type are written with Path and an explicit type
  // number, as in "Path(0x7F,0x2,EE)" above.
  EXPECT_EQ(GenericTypeName(EndType), nullptr);
}

} // namespace
