// USB and UART nodes: each keyword's text to bytes and back; the class keywords' presets and the
// form each class prints in; the WWID serial number's quotes, bounds and limit; the UART words.
#include "devicepath/UsbNodes.h"
#include "devicepath/PathText.h"

#include "DevicePathSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace devicepath_test;

// Checks how USB and UART device path nodes convert between text and bytes. Four tables of rows,
// each with a keyword, its arguments, the expected node bytes and the expected printed text, feed
// one parameterized test that hands the row to a shared round-trip check. The rows marked false
// are those whose printed text parses to different bytes. A second group of tests covers the WWID
// node alone: it prints hand-made nodes whose Length cuts the serial number at awkward places,
// then parses serial numbers at and just past the longest that a 16-bit Length can describe.
class UsbNodes : public FirmwareTest, public ::testing::WithParamInterface<RoundTripCase> {};

// Runs once per row of the four tables below. The prefixes Usb, UsbClass, UsbWwid and Uart become
// part of the test names and must stay distinct within this suite; a new case needs a new row, not
// a new test.
TEST_P(UsbNodes, ConvertBothWays) {
  CheckRoundTrip(GetParam());
}

// The node is 6 bytes: a 4-byte header and one byte for each number. 0x102 therefore keeps its low
// byte and prints as 0x2. A missing number is 0 here, unlike in the class nodes below, where it is
// all ones.
INSTANTIATE_TEST_SUITE_P(
    Usb, UsbNodes,
    ::testing::Values(RoundTripCase{"USB", "2,0", "03 05 06 00 02 00", "USB(0x2,0x0)", nullptr,
                                    true, ""},
                      RoundTripCase{"USB", "0x102,0x1F", "03 05 06 00 02 1F", "USB(0x2,0x1F)",
                                    nullptr, true, "each number cut to 8 bits"},
                      RoundTripCase{"USB", "", "03 05 06 00 00 00", "USB(0x0,0x0)", nullptr, true,
                                    "no arguments"}));

// Length 0x0B is the 4-byte header, two 16-bit IDs, low byte first (0x781 is 81 07), and one byte
// each for class, subclass and protocol. Printing picks its form from the class bytes, not from
// the keyword that was parsed: UsbClass with 1,2,3,4,5 has class 3 and comes back as
// UsbHID(0x1,0x2,0x4,0x5), the class left out because the keyword implies it. Class 0xFE with
// subclass 1, 2 or 3 has a keyword for the pair, so three values remain. Classes without a keyword
// keep all five.
INSTANTIATE_TEST_SUITE_P(
    UsbClass, UsbNodes,
    ::testing::Values(
        RoundTripCase{"UsbAudio", "", "03 0F 0B 00 FF FF FF FF 01 FF FF",
                      "UsbAudio(0xFFFF,0xFFFF,0xFF,0xFF)", nullptr, true,
                      "empty arguments give all ones"},
        RoundTripCase{"UsbClass", "0,0,0,0,0", "03 0F 0B 00 00 00 00 00 00 00 00",
                      "UsbClass(0x0,0x0,0x0,0x0,0x0)", nullptr, true,
                      "only an empty argument gives all ones"},
        RoundTripCase{"UsbClass", ",,,,", "03 0F 0B 00 FF FF FF FF FF FF FF",
                      "UsbClass(0xFFFF,0xFFFF,0xFF,0xFF,0xFF)", nullptr, true, "class 0xFF"},
        RoundTripCase{"UsbClass", "0x781,0x5581,0xFE,1,0x50", "03 0F 0B 00 81 07 81 55 FE 01 50",
                      "UsbDeviceFirmwareUpdate(0x781,0x5581,0x50)", nullptr, true,
                      "a class and subclass with a keyword print with it"},
        RoundTripCase{"UsbDeviceFirmwareUpdate", "0x781,0x5581,0x50",
                      "03 0F 0B 00 81 07 81 55 FE 01 50",
                      "UsbDeviceFirmwareUpdate(0x781,0x5581,0x50)", nullptr, true, ""},
        RoundTripCase{"UsbIrdaBridge", "1,2,3", "03 0F 0B 00 01 00 02 00 FE 02 03",
                      "UsbIrdaBridge(0x1,0x2,0x3)", nullptr, true, ""},
        RoundTripCase{"UsbTestAndMeasurement", "1,2,", "03 0F 0B 00 01 00 02 00 FE 03 FF",
                      "UsbTestAndMeasurement(0x1,0x2,0xFF)", nullptr, true, ""},
        RoundTripCase{"UsbClass", "1,2,0xFE,4,5", "03 0F 0B 00 01 00 02 00 FE 04 05",
                      "UsbClass(0x1,0x2,0xFE,0x4,0x5)", nullptr, true,
                      "class 0xFE with another subclass: five values"},
        RoundTripCase{"UsbClass", "1,2,5,6,7", "03 0F 0B 00 01 00 02 00 05 06 07",
                      "UsbClass(0x1,0x2,0x5,0x6,0x7)", nullptr, true, "a class without a name"},
        RoundTripCase{"UsbClass", "1,2,3,4,5", "03 0F 0B 00 01 00 02 00 03 04 05",
                      "UsbHID(0x1,0x2,0x4,0x5)", nullptr, true, "a named class"},
        RoundTripCase{"UsbCDCControl", "0x10000,0x1FFFF,0x102,3",
                      "03 0F 0B 00 00 00 FF FF 02 02 03", "UsbCDCControl(0x0,0xFFFF,0x2,0x3)",
                      nullptr, true, "IDs keep 16 bits, codes 8"},
        RoundTripCase{"UsbImage", "1,2,3,4", "03 0F 0B 00 01 00 02 00 06 03 04",
                      "UsbImage(0x1,0x2,0x3,0x4)", nullptr, true, ""},
        RoundTripCase{"UsbPrinter", "1,2,3,4", "03 0F 0B 00 01 00 02 00 07 03 04",
                      "UsbPrinter(0x1,0x2,0x3,0x4)", nullptr, true, ""},
        RoundTripCase{"UsbMassStorage", "0x781,0x5581,6,0x50", "03 0F 0B 00 81 07 81 55 08 06 50",
                      "UsbMassStorage(0x781,0x5581,0x6,0x50)", nullptr, true, ""},
        RoundTripCase{"UsbHub", "1,2,3,4", "03 0F 0B 00 01 00 02 00 09 03 04",
                      "UsbHub(0x1,0x2,0x3,0x4)", nullptr, true, ""},
        RoundTripCase{"UsbCDCData", "1,2,3,4", "03 0F 0B 00 01 00 02 00 0A 03 04",
                      "UsbCDCData(0x1,0x2,0x3,0x4)", nullptr, true, ""},
        RoundTripCase{"UsbSmartCard", "1,2,3,4", "03 0F 0B 00 01 00 02 00 0B 03 04",
                      "UsbSmartCard(0x1,0x2,0x3,0x4)", nullptr, true, ""},
        RoundTripCase{"UsbVideo", "1,2,3,4", "03 0F 0B 00 01 00 02 00 0E 03 04",
                      "UsbVideo(0x1,0x2,0x3,0x4)", nullptr, true, ""},
        RoundTripCase{"UsbDiagnostic", "1,2,3,4", "03 0F 0B 00 01 00 02 00 DC 03 04",
                      "UsbDiagnostic(0x1,0x2,0x3,0x4)", nullptr, true, ""},
        RoundTripCase{"UsbWireless", "1,2,3,4,9", "03 0F 0B 00 01 00 02 00 E0 03 04",
                      "UsbWireless(0x1,0x2,0x3,0x4)", nullptr, true,
                      "a fifth argument is not read"},
        RoundTripCase{"UsbHID", "1,2", "03 0F 0B 00 01 00 02 00 03 FF FF",
                      "UsbHID(0x1,0x2,0xFF,0xFF)", nullptr, true, "missing codes are all ones"}));

// Length is 10 bytes of fixed fields plus 2 for each serial character, so "AB" gives 0x0E. The
// third argument is stored first: 1,2,3 becomes 03 00 01 00 02 00. Printing puts a pair of quotes
// around the serial number and parsing drops one pair, which is why serial numbers that contain
// quotes survive: a lone quote prints as three, and losing the outer two leaves the one. A single
// quote character cannot be a pair by itself and must be kept.
INSTANTIATE_TEST_SUITE_P(
    UsbWwid, UsbNodes,
    ::testing::Values(
        RoundTripCase{"UsbWwid", "0x781,0x5581,0,\"AB\"",
                      "03 10 0E 00 00 00 81 07 81 55 41 00 42 00",
                      "UsbWwid(0x781,0x5581,0x0,\"AB\")", nullptr, true,
                      "quotes are not part of the serial number"},
        RoundTripCase{"UsbWwid", "0x781,0x5581,0,AB", "03 10 0E 00 00 00 81 07 81 55 41 00 42 00",
                      "UsbWwid(0x781,0x5581,0x0,\"AB\")", nullptr, true, "nor needed"},
        RoundTripCase{"UsbWwid", "1,2,3,\"", "03 10 0C 00 03 00 01 00 02 00 22 00",
                      "UsbWwid(0x1,0x2,0x3,\"\"\")", nullptr, true, "a lone quote is the serial"},
        RoundTripCase{"UsbWwid", "1,2,3,\"\"x\"\"",
                      "03 10 10 00 03 00 01 00 02 00 22 00 78 00 22 00",
                      "UsbWwid(0x1,0x2,0x3,\"\"x\"\")", nullptr, true, "one pair is dropped"},
        RoundTripCase{"UsbWwid", "1,2,3,\"ab", "03 10 10 00 03 00 01 00 02 00 22 00 61 00 62 00",
                      "UsbWwid(0x1,0x2,0x3,\"\"ab\")", nullptr, true,
                      "a quote at one end only stays"},
        RoundTripCase{"UsbWwid", "1,2,3,", "03 10 0A 00 03 00 01 00 02 00",
                      "UsbWwid(0x1,0x2,0x3,\"\")", nullptr, true, "an empty serial number"},
        RoundTripCase{"UsbWwid", "1,2,3,\xC4\x80x", "03 10 0E 00 03 00 01 00 02 00 00 01 78 00",
                      "UsbWwid(0x1,0x2,0x3,\"\xC4\x80x\")", nullptr, true,
                      "U+0100 has a zero low byte and is no terminator"},
        RoundTripCase{"UsbWwid", "1,2,3,a,b", "03 10 0C 00 03 00 01 00 02 00 61 00",
                      "UsbWwid(0x1,0x2,0x3,\"a\")", nullptr, true,
                      "a comma ends the serial number"},
        RoundTripCase{"UsbWwid", "0x10001,65536,0x12345,x", "03 10 0C 00 45 23 01 00 00 00 78 00",
                      "UsbWwid(0x1,0x0,0x2345,\"x\")", nullptr, true, "numbers cut to 16 bits"}));

// Length 0x13 is the header, four zero bytes, an 8-byte baud rate, and one byte each for data
// bits, parity and stop bits. 115200 is 0x1C200, stored as 00 C2 01; 300 data bits keep only the
// low byte, 0x2C, and print as 44. Parity D, N, E, O, M, S is 0 to 5. Stop bits D, 1, 1.5, 2 are 0
// to 3, so the word 2 is stored as 3, while 0x2 is no such word, is taken as the number 2 and
// prints as 1.5.
INSTANTIATE_TEST_SUITE_P(
    Uart, UsbNodes,
    ::testing::Values(
        RoundTripCase{"Uart", "115200,8,N,1",
                      "03 0E 13 00 00 00 00 00 00 C2 01 00 00 00 00 00 08 01 01",
                      "Uart(115200,8,N,1)", nullptr, true, ""},
        RoundTripCase{"Uart", "DEFAULT,DEFAULT,D,D",
                      "03 0E 13 00 00 00 00 00 00 C2 01 00 00 00 00 00 08 00 00",
                      "Uart(115200,8,D,D)", nullptr, true, "DEFAULT gives 115200 and 8"},
        RoundTripCase{"Uart", "0,0,N,1", "03 0E 13 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01 01",
                      "Uart(DEFAULT,DEFAULT,N,1)", nullptr, false,
                      "zero prints as the word, which reads as 115200 and 8"},
        RoundTripCase{"Uart", "9600,7,Even,1.5",
                      "03 0E 13 00 00 00 00 00 80 25 00 00 00 00 00 00 07 02 02",
                      "Uart(9600,7,E,1.5)", nullptr, true, "parity by its first letter"},
        RoundTripCase{"Uart", "300,5,Odd,2",
                      "03 0E 13 00 00 00 00 00 2C 01 00 00 00 00 00 00 05 03 03", "Uart(300,5,O,2)",
                      nullptr, true, "two stop bits are 3"},
        RoundTripCase{"Uart", "1,6,Mark,1.50",
                      "03 0E 13 00 00 00 00 00 01 00 00 00 00 00 00 00 06 04 01", "Uart(1,6,M,1)",
                      nullptr, true, "1.50 is the number 1"},
        RoundTripCase{"Uart", "2,300,Space,DEFAULT",
                      "03 0E 13 00 00 00 00 00 02 00 00 00 00 00 00 00 2C 05 00", "Uart(2,44,S,D)",
                      nullptr, true, "DEFAULT stop bits read as 0"},
        RoundTripCase{"Uart", "2,8,e,0x2",
                      "03 0E 13 00 00 00 00 00 02 00 00 00 00 00 00 00 08 00 02", "Uart(2,8,D,1.5)",
                      nullptr, true,
                      "a lower-case letter is read as a number; stop bits as a number"},
        RoundTripCase{"Uart", "2,8,7,4", "03 0E 13 00 00 00 00 00 02 00 00 00 00 00 00 00 08 07 04",
                      "Uart(2,8,x,x)", nullptr, false, "values without a letter or word print x"},
        RoundTripCase{"Uart", "18446744073709551615,8,N,1",
                      "03 0E 13 00 00 00 00 00 FF FF FF FF FF FF FF FF 08 01 01",
                      "Uart(18446744073709551615,8,N,1)", nullptr, true,
                      "the baud rate is unsigned, so the text reads back"},
        RoundTripCase{"Uart", "", "03 0E 13 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
                      "Uart(DEFAULT,DEFAULT,D,D)", nullptr, false, "no arguments"}));

// ---- The WWID serial number --------------------------------------------------------------------

class UsbWwidSerial : public FirmwareTest {};

// The serial number has no required terminator, so printing must stop at the first zero character
// or at the Length, whichever comes first. Length 0x10 leaves 6 bytes, three characters. Length
// 0x0F leaves 5, and the odd byte 43 is dropped instead of being paired with a byte beyond the
// node. Length 0x0B leaves one byte and thus an empty serial number.
TEST_F(UsbWwidSerial, PrintsWholeCharactersUpToTheFirstZeroInsideTheNode) {
  // Each node is held in a block of exactly its Length; the characters run to its last byte.
  const std::pair<const char *, const char *> Cases[] = {
      {"03 10 10 00 00 00 01 00 02 00 41 00 42 00 43 00", "UsbWwid(0x1,0x2,0x0,\"ABC\")"},
      {"03 10 10 00 00 00 01 00 02 00 41 00 00 00 43 00", "UsbWwid(0x1,0x2,0x0,\"A\")"},
      {"03 10 10 00 00 00 01 00 02 00 41 00 42 00 00 00", "UsbWwid(0x1,0x2,0x0,\"AB\")"},
      {"03 10 0F 00 00 00 01 00 02 00 41 00 42 00 43", "UsbWwid(0x1,0x2,0x0,\"AB\")"},
      {"03 10 0B 00 00 00 01 00 02 00 41", "UsbWwid(0x1,0x2,0x0,\"\")"},
  };
  for (const auto &[Node, Text] : Cases) {
    // Names the node's bytes in a failure, since the rows share one expectation.
    SCOPED_TRACE(Node);
    EXPECT_EQ(NodeText(HexBytes(Node)), Text);
  }
}

// Nine bytes is one short of the ten fixed ones, so the last 16-bit field is cut in half. The
// printer falls back to the subtype and the five bytes after the header in hex, without reading
// that field.
TEST_F(UsbWwidSerial, ALengthBelowTheFixedFieldsPrintsGeneric) {
  EXPECT_EQ(NodeText(HexBytes("03 10 09 00 00 00 01 00 02")), "Msg(0x10,0000010002)");
}

TEST_F(UsbWwidSerial, StopsAtWhatTheLengthHolds) {
  // 10 + 2 x 32,762 = 65,534 bytes; one character more would need 65,536.
  const auto Largest = ParseKeyword("UsbWwid", "1,2,3," + std::string(32762, 'S'));
  // The optional is dereferenced from here on, so a refusal has to end the test at once.
  ASSERT_TRUE(Largest.has_value());
  // Ten plus an even number of bytes is even, so 65,534 is the largest size a WWID node can reach.
  EXPECT_EQ(Largest->size(), 65534u);
  // Too long a serial number is refused outright; it is not shortened, and the Length does not
  // wrap to 0.
  EXPECT_FALSE(ParseKeyword("UsbWwid", "1,2,3," + std::string(32763, 'S')).has_value());
  // With its quotes this argument has 32,764 characters. It fits only if the pair is dropped
  // before the limit is applied.
  const auto Quoted = ParseKeyword("UsbWwid", "1,2,3,\"" + std::string(32762, 'S') + "\"");
  ASSERT_TRUE(Quoted.has_value()) << "the quotes are not counted";
  EXPECT_EQ(*Quoted, *Largest);
  // Prints a node with no zero character in it, so the Length alone ends the serial number.
  const std::string Text = NodeText(*Largest);
  EXPECT_EQ(Text, "UsbWwid(0x1,0x2,0x3,\"" + std::string(32762, 'S') + "\")");
}

} // namespace
