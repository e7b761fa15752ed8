// ACPI nodes: each keyword's text to bytes, the bytes checked field by field, and back; the EISA
// ID packing; the address list's bounds.
#include "devicepath/AcpiNodes.h"

#include "DevicePathSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace devicepath_test;

// FirmwareTest is already a GoogleTest fixture, so the parameters come through WithParamInterface;
// TestWithParam would bring in a second Test base.
class AcpiNodes : public FirmwareTest, public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(AcpiNodes, ConvertBothWays) {
  CheckRoundTrip(GetParam());
}

// Type, sub-type and a length of 12 (0C 00, low byte first), then the HID 0x0A0341D0 that
// PackEisaIdText gives for PNP0A03, then the UID 0. Several spellings below must all give these
// bytes.
constexpr const char *PciRootZero = "02 01 0C 00 D0 41 03 0A 00 00 00 00";

// A null display text means that the display form equals the plain one. ABC packs to 0x0443 (A is
// 1, B is 2, C is 3, five bits each), so ABC1234 becomes 0x12340443. Only PNP IDs are printed as
// letters here, and the number printed instead has to read back to the same bytes.
INSTANTIATE_TEST_SUITE_P(
    Acpi, AcpiNodes,
    ::testing::Values(
        RoundTripCase{"PciRoot", "0", PciRootZero, "PciRoot(0x0)", nullptr, true, ""},
        RoundTripCase{"Acpi", "PNP0A03,0", PciRootZero, "PciRoot(0x0)", nullptr, true,
                      "a PNP ID is written with its shortcut"},
        RoundTripCase{"Acpi", "pnp0a03,0", PciRootZero, "PciRoot(0x0)", nullptr, true,
                      "letters of either case"},
        RoundTripCase{"Acpi", "PNP0C0A,1", "02 01 0C 00 D0 41 0A 0C 01 00 00 00",
                      "Acpi(PNP0C0A,0x1)", nullptr, true, "a PNP ID without a shortcut"},
        RoundTripCase{"PcieRoot", "0x1", "02 01 0C 00 D0 41 08 0A 01 00 00 00", "PcieRoot(0x1)",
                      nullptr, true, ""},
        RoundTripCase{"Floppy", "0", "02 01 0C 00 D0 41 04 06 00 00 00 00", "Floppy(0x0)", nullptr,
                      true, ""},
        RoundTripCase{"Keyboard", "0x2", "02 01 0C 00 D0 41 01 03 02 00 00 00", "Keyboard(0x2)",
                      nullptr, true, ""},
        RoundTripCase{"Serial", "1", "02 01 0C 00 D0 41 01 05 01 00 00 00", "Serial(0x1)", nullptr,
                      true, ""},
        RoundTripCase{"ParallelPort", "0", "02 01 0C 00 D0 41 01 04 00 00 00 00",
                      "ParallelPort(0x0)", nullptr, true, ""},
        RoundTripCase{"Acpi", "ABC1234,0x12345678", "02 01 0C 00 43 04 34 12 78 56 34 12",
                      "Acpi(0x12340443,0x12345678)", nullptr, true,
                      "another manufacturer: the HID printed as a number reads back as one"},
        RoundTripCase{"Acpi", "PN", "02 01 0C 00 00 00 00 00 00 00 00 00", "Acpi(0x00000000,0x0)",
                      nullptr, true, "an ID text shorter than three characters packs to 0"},
        RoundTripCase{"Acpi", "0x0000FFFF,0", "02 01 0C 00 FF FF 00 00 00 00 00 00",
                      "Acpi(0x0000FFFF,0x0)", nullptr, true, "a HID written with 0x is a number"},
        RoundTripCase{"Acpi", "0X0A03633A,0", "02 01 0C 00 3A 63 03 0A 00 00 00 00",
                      "Acpi(0x0A03633A,0x0)", nullptr, true, "upper-case X too"},
        RoundTripCase{"Acpi", "0XA0303,1", "02 01 0C 00 03 03 0A 00 01 00 00 00",
                      "Acpi(0x000A0303,0x1)", nullptr, true,
                      "a HID text that begins 0X is a number, not the letters 0, X and A"}));

INSTANTIATE_TEST_SUITE_P(
    AcpiEx, AcpiNodes,
    ::testing::Values(
        RoundTripCase{"AcpiEx", "PNP0A08,PNP0A03,0,,,",
                      "02 02 13 00 D0 41 08 0A 00 00 00 00 D0 41 03 0A 00 00 00",
                      "AcpiEx(PNP0A08,PNP0A03,0x0,,,)", "PcieRoot()", true, "three empty strings"},
        RoundTripCase{"AcpiEx", "PNP0A03,PNP0A08,5,a,b,c",
                      "02 02 16 00 D0 41 03 0A 05 00 00 00 D0 41 08 0A 61 00 63 00 62 00",
                      "AcpiEx(PNP0A03,PNP0A08,0x5,a,b,c)", "PciRoot(0x5)", true,
                      "UIDSTR stored before CIDSTR"},
        RoundTripCase{"AcpiEx", "PNP0501,PNP0C0A,0,COM,,",
                      "02 02 16 00 D0 41 01 05 00 00 00 00 D0 41 0A 0C 43 4F 4D 00 00 00",
                      "AcpiEx(PNP0501,PNP0C0A,0x0,COM,,)", "AcpiEx(PNP0501,PNP0C0A,)", true,
                      "display form: numbers where non-zero, else the strings"},
        RoundTripCase{"AcpiEx", "@@@0000,@@@0000,0,HID,CID,UID",
                      "02 02 1C 00 00 00 00 00 00 00 00 00 00 00 00 00 "
                      "48 49 44 00 55 49 44 00 43 49 44 00",
                      "AcpiEx(@@@0000,@@@0000,0x0,HID,CID,UID)", "AcpiEx(HID,CID,UID)", true,
                      "zero IDs: letters 0 show as @, the display form shows the strings"},
        RoundTripCase{"AcpiEx", "PNP0501,0,7,,,",
                      "02 02 13 00 D0 41 01 05 07 00 00 00 00 00 00 00 00 00 00",
                      "AcpiEx(PNP0501,@@@0000,0x7,,,)", "AcpiEx(PNP0501,,0x7)", true,
                      "a CID text of one character is no ID"},
        RoundTripCase{"AcpiEx", "PNP0501,PNP0C0A,3,,,X",
                      "02 02 14 00 D0 41 01 05 03 00 00 00 D0 41 0A 0C 00 58 00 00",
                      "AcpiExp(PNP0501,PNP0C0A,X)", nullptr, false,
                      "only UIDSTR: the AcpiExp form, which has no UID"},
        RoundTripCase{"AcpiEx", "PNP0A03,PNP0A08,0,,c,u",
                      "02 02 15 00 D0 41 03 0A 00 00 00 00 D0 41 08 0A 00 75 00 63 00",
                      "AcpiEx(PNP0A03,PNP0A08,0x0,,c,u)", "PciRoot(u)", true,
                      "UIDSTR and CIDSTR: not the AcpiExp form, which would drop CIDSTR"},
        RoundTripCase{"AcpiExp", "PNP0A03,0,ABC",
                      "02 02 16 00 D0 41 03 0A 00 00 00 00 00 00 00 00 00 41 42 43 00 00",
                      "AcpiExp(PNP0A03,0,ABC)", "PciRoot(ABC)", true, ""},
        RoundTripCase{"AcpiExp", "PNP0501,PNP0C0A,COM1",
                      "02 02 17 00 D0 41 01 05 00 00 00 00 D0 41 0A 0C 00 43 4F 4D 31 00 00",
                      "AcpiExp(PNP0501,PNP0C0A,COM1)", nullptr, true, ""},
        RoundTripCase{"AcpiExp", "PNP0501,0C0A,COM1",
                      "02 02 17 00 D0 41 01 05 00 00 00 00 00 00 00 00 00 43 4F 4D 31 00 00",
                      "AcpiExp(PNP0501,0,COM1)", nullptr, true, "a CID text beginning with 0"},
        RoundTripCase{"AcpiExp", "ABC0A03,XYZ0000,u",
                      "02 02 14 00 43 04 03 0A 00 00 00 00 3A 63 00 00 00 75 00 00",
                      "AcpiExp(ABC0A03,XYZ0000,u)", "PciRoot(u)", true,
                      "display form looks at product numbers only"},
        RoundTripCase{"AcpiEx", "ABC0001,XYZ0A03,2,,,",
                      "02 02 13 00 43 04 01 00 02 00 00 00 3A 63 03 0A 00 00 00",
                      "AcpiEx(ABC0001,XYZ0A03,0x2,,,)", "PciRoot(0x2)", true,
                      "a compatible PCI root bridge"},
        RoundTripCase{"AcpiEx", "PNP0A08,PNP0A03,0,,,",
                      "02 02 13 00 D0 41 08 0A 00 00 00 00 D0 41 03 0A 00 00 00",
                      "AcpiEx(PNP0A08,PNP0A03,0x0,,,)", "PcieRoot()", true,
                      "a PCI Express HID wins over a PCI CID"}));

// The length is 4 bytes of header plus 4 for each address: 8 for one, 16 (0x10) for three.
// 4294967296 is 2^32, whose low 32 bits are 0, and it still takes an entry of its own.
INSTANTIATE_TEST_SUITE_P(
    AcpiAdr, AcpiNodes,
    ::testing::Values(
        RoundTripCase{"AcpiAdr", "1,2,3", "02 03 10 00 01 00 00 00 02 00 00 00 03 00 00 00",
                      "AcpiAdr(0x1,0x2,0x3)", nullptr, true, ""},
        RoundTripCase{"AcpiAdr", "", "02 03 08 00 00 00 00 00", "AcpiAdr(0x0)", nullptr, true,
                      "no address: one entry of 0"},
        RoundTripCase{"AcpiAdr", "1,,2", "02 03 08 00 01 00 00 00", "AcpiAdr(0x1)", nullptr, true,
                      "an empty argument ends the list"},
        RoundTripCase{"AcpiAdr", "0x80010100,4294967296", "02 03 0C 00 00 01 01 80 00 00 00 00",
                      "AcpiAdr(0x80010100,0x0)", nullptr, true, "entries keep 32 bits"}));

TEST(PackEisaIdText, PacksThreeLettersAndFourHexDigits) {
  // Each letter counts from A as 1 and takes five bits: P, N, P are 16, 14, 16, or 10000 01110
  // 10000, which is 0x41D0. The product number 0x0A03 goes in the upper 16 bits.
  EXPECT_EQ(PackEisaIdText(u"PNP0A03"), 0x0A0341D0u);
  EXPECT_EQ(PackEisaIdText(u"pnp0a03"), 0x0A0341D0u);
  EXPECT_EQ(PackEisaIdText(u"PNP"), 0x41D0u) << "no product number";
  // The digits give 0x12345, of which 0x2345 is kept.
  EXPECT_EQ(PackEisaIdText(u"PNP12345"), 0x234541D0u) << "only the low 16 bits count";
  // x is no hex digit, so the number ends before it starts and counts as 0, the same as when it is
  // absent.
  EXPECT_EQ(PackEisaIdText(u"PNPx"), 0x41D0u);
}

TEST(PackEisaIdText, ReadsNothingPastAShortText) {
  // Each text is copied into a block of exactly its size, so a read past it is caught.
  for (std::u16string Text : {u"", u"0", u"PN"}) {
    // The one extra unit is for the NUL, so the empty text gets a block of a single unit.
    auto Block = std::make_unique<CHAR16[]>(Text.size() + 1);
    std::copy(Text.begin(), Text.end(), Block.get());
    Block[Text.size()] = 0;
    EXPECT_EQ(PackEisaIdText(Block.get()), 0u);
  }
  // A null pointer gives 0 like a text that is too short.
  EXPECT_EQ(PackEisaIdText(nullptr), 0u);
}

class AcpiLimits : public FirmwareTest {};

// Makes a list of Count ones, so AddressList(3) is "1,1,1". Count must be at least 1, since the
// first entry is written without being counted.
std::string AddressList(UINTN Count) {
  std::string Text = "1";
  for (UINTN Index = 1; Index < Count; ++Index) {
    Text += ",1";
  }
  return Text;
}

TEST_F(AcpiLimits, AddressListsStopAtWhatTheLengthHolds) {
  // 4 + 4 x 16,382 = 65,532 bytes; one entry more would need 65,536.
  const auto Largest = ParseKeyword("AcpiAdr", AddressList(16382));
  // The checks below look inside the optional, so the test has to stop here if it is empty.
  ASSERT_TRUE(Largest.has_value());
  EXPECT_EQ(Largest->size(), 65532u);
  // A node's length has 16 bits and 65,536 does not fit. The parser must give no node rather than
  // one with a wrapped length.
  EXPECT_FALSE(ParseKeyword("AcpiAdr", AddressList(16383)).has_value());
}

TEST_F(AcpiLimits, ExpandedStringsStopAtWhatTheLengthHolds) {
  // 19 + 65,516 = 65,535 bytes, in any split among the three strings.
  const std::string Half(65516 / 2, 'x');
  // The 19 bytes are the fixed 16 and three NULs. Each half has 32,758 characters, and the last
  // string is left empty.
  const auto Largest = ParseKeyword("AcpiEx", "PNP0A03,0,0," + Half + "," + Half + ",");
  ASSERT_TRUE(Largest.has_value());
  EXPECT_EQ(Largest->size(), 65535u);
  EXPECT_EQ(Largest->back(), 0) << "the last NUL inside the node";
  // One character in the third string brings the node to 65,536 bytes, so the limit applies to the
  // sum of the strings and not to each one.
  EXPECT_FALSE(ParseKeyword("AcpiEx", "PNP0A03,0,0," + Half + "," + Half + ",y").has_value());
  // AcpiExp takes a single string, but its node still stores the other two as empty, so the same
  // 65,516 characters fit and one more does not.
  EXPECT_TRUE(ParseKeyword("AcpiExp", "PNP0A03,0," + std::string(65516, 'u')).has_value());
  EXPECT_FALSE(ParseKeyword("AcpiExp", "PNP0A03,0," + std::string(65517, 'u')).has_value());
}

} // namespace
