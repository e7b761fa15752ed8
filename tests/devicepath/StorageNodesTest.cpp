// Messaging storage nodes: each keyword's text to bytes and back, the words and their numeric
// fall-throughs, the big-endian and reversed fields, the SAS topology helpers over every value,
// and nodes of another Length than their kind's.
#include "devicepath/StorageNodes.h"

#include "DevicePathSupport.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using namespace devicepath_test;

// Tables of argument text, node bytes and printed text drive the storage keywords through
// CheckRoundTrip, so a new case there is a new row and no new code. The SAS topology field is then
// tested apart from its node: ParseSasTopology and AppendSasTopology are held to fixed rows, and
// afterwards to each other over all 65536 values, with ReadTopology splitting the printed text in
// between. Last come nodes whose Length does not fit their kind, which must print in the generic
// Msg form whether or not DisplayOnly is set.
class StorageNodes : public FirmwareTest, public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(StorageNodes, ConvertBothWays) {
  CheckRoundTrip(GetParam());
}

// The data bytes are channel, drive and a 16-bit LUN with its low byte first, so 258 (0x102) is
// stored as 02 01. The short second text leaves out channel and drive. The row for 2,3,0 carries
// false because its text cannot give its bytes back: 02 03 prints as Primary,Master, and those
// words read as 00 00.
INSTANTIATE_TEST_SUITE_P(
    Ata, StorageNodes,
    ::testing::Values(
        RoundTripCase{"Ata", "Secondary,Slave,0x1", "03 01 08 00 01 01 01 00",
                      "Ata(Secondary,Slave,0x1)", "Ata(0x1)", true, "the words for 1"},
        RoundTripCase{"Ata", "Primary,Master,258", "03 01 08 00 00 00 02 01",
                      "Ata(Primary,Master,0x102)", "Ata(0x102)", true, "the words for 0"},
        RoundTripCase{"Ata", "1,1,0x10003", "03 01 08 00 01 01 03 00", "Ata(Secondary,Slave,0x3)",
                      "Ata(0x3)", true, "numbers in place of words; the LUN cut to 16 bits"},
        RoundTripCase{"Ata", "2,3,0", "03 01 08 00 02 03 00 00", "Ata(Primary,Master,0x0)",
                      "Ata(0x0)", false, "any channel or drive but 1 prints as the word for 0"},
        RoundTripCase{"Ata", "secondary,Slave ,0", "03 01 08 00 00 00 00 00",
                      "Ata(Primary,Master,0x0)", "Ata(0x0)", true,
                      "words match exactly: another case or a trailing blank reads as 0"},
        RoundTripCase{"Ata", "", "03 01 08 00 00 00 00 00", "Ata(Primary,Master,0x0)", "Ata(0x0)",
                      true, "no arguments"}));

// Two overflow rules meet here. A decimal number past 64 bits becomes all ones, as
// 18446744073709551616 (2^64) shows, while a number that fits in 64 bits but not in its field
// loses its high bits: 4294967297 is 2^32 + 1 and leaves 1 in the I2O node. Fibre and FibreEx take
// the same first number and store its bytes in opposite orders, both from offset 8 after four zero
// bytes. I1394 reads 10 as 0x10, so a decimal reading would show up as 0A.
INSTANTIATE_TEST_SUITE_P(
    Numbers, StorageNodes,
    ::testing::Values(
        RoundTripCase{"Scsi", "1,0x10", "03 02 08 00 01 00 10 00", "Scsi(0x1,0x10)", nullptr, true,
                      ""},
        RoundTripCase{"Scsi", "0x10000,65535", "03 02 08 00 00 00 FF FF", "Scsi(0x0,0xFFFF)",
                      nullptr, true, "each cut to 16 bits"},
        RoundTripCase{"Fibre", "0x1122334455667788,1",
                      "03 03 18 00  00 00 00 00  88 77 66 55 44 33 22 11  01 00 00 00 00 00 00 00",
                      "Fibre(0x1122334455667788,0x1)", nullptr, true, "little-endian numbers"},
        RoundTripCase{"Fibre", "18446744073709551616,12",
                      "03 03 18 00  00 00 00 00  FF FF FF FF FF FF FF FF  0C 00 00 00 00 00 00 00",
                      "Fibre(0xFFFFFFFFFFFFFFFF,0xC)", nullptr, true, "overflow is all ones"},
        RoundTripCase{"FibreEx", "0x1122334455667788,1",
                      "03 15 18 00  00 00 00 00  11 22 33 44 55 66 77 88  00 00 00 00 00 00 00 01",
                      "FibreEx(0x1122334455667788,0x0000000000000001)", nullptr, true,
                      "big-endian numbers in sixteen digits"},
        RoundTripCase{"FibreEx", "255,0xFF00000000000000",
                      "03 15 18 00  00 00 00 00  00 00 00 00 00 00 00 FF  FF 00 00 00 00 00 00 00",
                      "FibreEx(0x00000000000000FF,0xFF00000000000000)", nullptr, true,
                      "the low byte last, the high byte first"},
        RoundTripCase{"I1394", "10", "03 04 10 00  00 00 00 00  10 00 00 00 00 00 00 00",
                      "I1394(0000000000000010)", nullptr, true, "always hexadecimal"},
        RoundTripCase{"I1394", "0xABCDEF0123456789",
                      "03 04 10 00  00 00 00 00  89 67 45 23 01 EF CD AB",
                      "I1394(ABCDEF0123456789)", nullptr, true, "with the prefix"},
        RoundTripCase{"I1394", "abcdef", "03 04 10 00  00 00 00 00  EF CD AB 00 00 00 00 00",
                      "I1394(0000000000ABCDEF)", nullptr, true, "lower-case digits"},
        RoundTripCase{"I2O", "0x12345678", "03 06 08 00 78 56 34 12", "I2O(0x12345678)", nullptr,
                      true, ""},
        RoundTripCase{"I2O", "4294967297", "03 06 08 00 01 00 00 00", "I2O(0x1)", nullptr, true,
                      "cut to 32 bits"},
        RoundTripCase{"Unit", "5", "03 11 05 00 05", "Unit(0x5)", nullptr, true, ""},
        RoundTripCase{"Unit", "0x100", "03 11 05 00 00", "Unit(0x0)", nullptr, true,
                      "cut to 8 bits"},
        RoundTripCase{"UFS", "1,2", "03 19 06 00 01 02", "UFS(0x1,0x2)", nullptr, true, ""},
        RoundTripCase{"UFS", "0x100,0x1FF", "03 19 06 00 00 FF", "UFS(0x0,0xFF)", nullptr, true,
                      "each cut to 8 bits"},
        RoundTripCase{"SD", "3", "03 1A 05 00 03", "SD(0x3)", nullptr, true, ""},
        RoundTripCase{"eMMC", "0x1", "03 1D 05 00 01", "eMMC(0x1)", nullptr, true, ""}));

// Three 16-bit fields follow the header, low byte first, and only the middle one has a default
// other than 0. That default depends on the argument being absent or empty, which has to be told
// apart from an argument that merely reads as 0: in "1, ,2" the blank gives port 0, not 0xFFFF.
// 65537 is 0x10001 and keeps 1; 65534 fits and stays 0xFFFE, one below the default.
INSTANTIATE_TEST_SUITE_P(
    Sata, StorageNodes,
    ::testing::Values(RoundTripCase{"Sata", "1", "03 12 0A 00 01 00 FF FF 00 00",
                                    "Sata(0x1,0xFFFF,0x0)", nullptr, true,
                                    "a missing port multiplier port is 0xFFFF"},
                      RoundTripCase{"Sata", "0x1,,0x0", "03 12 0A 00 01 00 FF FF 00 00",
                                    "Sata(0x1,0xFFFF,0x0)", nullptr, true, "so is an empty one"},
                      RoundTripCase{"Sata", "1,0,0", "03 12 0A 00 01 00 00 00 00 00",
                                    "Sata(0x1,0x0,0x0)", nullptr, true, "0 given"},
                      RoundTripCase{"Sata", "1, ,2", "03 12 0A 00 01 00 00 00 02 00",
                                    "Sata(0x1,0x0,0x2)", nullptr, true,
                                    "a blank is not empty: it reads as 0"},
                      RoundTripCase{"Sata", "", "03 12 0A 00 00 00 FF FF 00 00",
                                    "Sata(0x0,0xFFFF,0x0)", nullptr, true, "no arguments"},
                      RoundTripCase{"Sata", "65537,65534,3", "03 12 0A 00 01 00 FE FF 03 00",
                                    "Sata(0x1,0xFFFE,0x3)", nullptr, true, "cut to 16 bits"}));

// The namespace number is little-endian at offset 4, and the eight dash-separated pieces fill
// offsets 15 down to 8. So 1-2 puts 01 at offset 15 and 02 at 14 and leaves the other six at 0.
// Pieces are hexadecimal: in the third row 123 is 0x123 and keeps 23, zz and the empty piece give
// 00, and 10 is the ninth piece, for which no byte is left.
INSTANTIATE_TEST_SUITE_P(
    Nvme, StorageNodes,
    ::testing::Values(
        RoundTripCase{"NVMe", "0x1,00-11-22-33-44-55-66-77",
                      "03 17 10 00  01 00 00 00  77 66 55 44 33 22 11 00",
                      "NVMe(0x1,00-11-22-33-44-55-66-77)", nullptr, true,
                      "the first piece at offset 15"},
        RoundTripCase{"NVMe", "1,1-2", "03 17 10 00  01 00 00 00  00 00 00 00 00 00 02 01",
                      "NVMe(0x1,01-02-00-00-00-00-00-00)", nullptr, true,
                      "pieces past the text are 0"},
        RoundTripCase{"NVMe", "0xFFFFFFFF,0x1A-ab-123-zz--7-8-9-10",
                      "03 17 10 00  FF FF FF FF  09 08 07 00 00 23 AB 1A",
                      "NVMe(0xFFFFFFFF,1A-AB-23-00-00-07-08-09)", nullptr, true,
                      "prefix, low 8 bits, no digit, empty piece, a ninth piece not read"},
        RoundTripCase{"NVMe", "", "03 17 10 00  00 00 00 00  00 00 00 00 00 00 00 00",
                      "NVMe(0x0,00-00-00-00-00-00-00-00)", nullptr, true, "no arguments"}));

// The text names the port third and the topology after it, but the node stores the topology at
// offset 20 and the port at 22. SATA,External,Expanded,5 builds the topology as 2 (a bay is given)
// + 0x10 (SATA) + 0x20 (External) + 0x40 (Expanded) = 0x72, with 5 - 1 = 4 in the high byte: 72
// 04. In SAS,1,2,0 connection 2 lands one bit higher than Expanded, giving 0x01 + 0x20 + 0x80 =
// 0xA1. The last row is false because 0x501 prints without its high byte and would read back as
// 0x0001.
INSTANTIATE_TEST_SUITE_P(
    SasEx, StorageNodes,
    ::testing::Values(
        RoundTripCase{"SasEx", "0x5000,0,1,SAS,Internal,Direct,0",
                      "03 16 18 00  00 00 00 00 00 00 50 00  00 00 00 00 00 00 00 00  01 00  01 00",
                      "SasEx(0x0000000000005000,0x0000000000000000,0x1,SAS,Internal,Direct,0)",
                      nullptr, true, "topology without a drive bay"},
        RoundTripCase{"SasEx", "0x5000,0,1,SATA,External,Expanded,5",
                      "03 16 18 00  00 00 00 00 00 00 50 00  00 00 00 00 00 00 00 00  72 04  01 00",
                      "SasEx(0x0000000000005000,0x0000000000000000,0x1,SATA,External,Expanded,0x5)",
                      nullptr, true, "drive bay 5 stored as 4"},
        RoundTripCase{"SasEx", "0x5000,0,1,NoTopology,External,Expanded,5",
                      "03 16 18 00  00 00 00 00 00 00 50 00  00 00 00 00 00 00 00 00  00 00  01 00",
                      "SasEx(0x0000000000005000,0x0000000000000000,0x1,NoTopology,0,0,0)", nullptr,
                      true, "no topology: the rest is not read"},
        RoundTripCase{"SasEx", "0x5000,0,1,0x13",
                      "03 16 18 00  00 00 00 00 00 00 50 00  00 00 00 00 00 00 00 00  13 00  01 00",
                      "SasEx(0x0000000000005000,0x0000000000000000,0x1,0x13,0,0,0)", nullptr, true,
                      "bits 0-3 above 2: the number itself"},
        RoundTripCase{"SasEx", "0x0102030405060708,0x1112131415161718,0x12345,SAS,1,2,0",
                      "03 16 18 00  01 02 03 04 05 06 07 08  11 12 13 14 15 16 17 18  A1 00  45 23",
                      "SasEx(0x0102030405060708,0x1112131415161718,0x2345,0xA1,0,0,0)", nullptr,
                      true, "big-endian numbers; numbers for location and connection set bit 7"},
        RoundTripCase{"SasEx", "0,0,0,0x501",
                      "03 16 18 00  00 00 00 00 00 00 00 00  00 00 00 00 00 00 00 00  01 05  00 00",
                      "SasEx(0x0000000000000000,0x0000000000000000,0x0,SAS,Internal,Direct,0)",
                      nullptr, false, "a number the words cannot show whole"}));

// ---- The SAS topology helpers, which the SAS vendor node shares
// ----------------------------------

struct TopologyCase {
  // An argument left out is written as an empty string here, never as a null pointer.
  std::array<const char16_t *, 4> Arguments; // device type, location, connection, drive bay
  // Both the value expected from parsing and the value given to the printer. Text therefore shows
  // this number and need not repeat Arguments: SAS,0,2,1 parses to 0x0082, which prints as
  // 0x82,0,0,0.
  UINT16 Topology;
  const char *Text;
  const char *Reason;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type. Without it a failing case would be shown as the raw bytes of the struct, which are mostly
// pointers.
void PrintTo(const TopologyCase &Case, std::ostream *Out) {
  *Out << CaseName(Case.Reason);
}

std::string TopologyText(UINT16 Topology) {
  // Zeroed for each call, so the result holds the topology's four arguments and nothing in front
  // of them.
  PoolText Text = {};
  AppendSasTopology(&Text, Topology);
  return TakeText(Text);
}

// The four arguments of a topology text, read back through the parser's helper.
UINT16 ReadTopology(const std::string &Text) {
  // A writable copy, because the commas are overwritten with terminators below. Pieces point into
  // it, so it must live until ParseSasTopology has returned.
  std::u16string Writable = sim::WideFromUtf8(Text);
  std::array<char16_t *, 4> Pieces = {};
  char16_t *Cursor = Writable.data();
  // Each pass takes the text up to the next comma and ends it there. When the text runs out early
  // the cursor stays on the terminator, so the remaining pieces become empty strings rather than
  // null pointers.
  for (char16_t *&Piece : Pieces) {
    Piece = Cursor;
    while (*Cursor != 0 && *Cursor != u',') {
      ++Cursor;
    }
    if (*Cursor == u',') {
      *Cursor++ = 0;
    }
  }
  // A fifth argument would leave the cursor on its first character; without this check it would be
  // dropped and the round trip could still seem to succeed.
  EXPECT_EQ(*Cursor, 0) << "more than four arguments in " << Text;
  return ParseSasTopology(Pieces[0], Pieces[1], Pieces[2], Pieces[3]);
}

class SasTopology : public FirmwareTest, public ::testing::WithParamInterface<TopologyCase> {};

TEST_P(SasTopology, ReadsAndPrintsTheFourArguments) {
  const TopologyCase &Case = GetParam();
  const auto &[DeviceType, Location, Connection, DriveBay] = Case.Arguments;
  // Parser and printer are each held to the table's number instead of being chained, so an error
  // made the same way in both cannot cancel out.
  EXPECT_EQ(ParseSasTopology(DeviceType, Location, Connection, DriveBay), Case.Topology);
  EXPECT_EQ(TopologyText(Case.Topology), Case.Text);
}

// The drive bay rows fix the order of the steps. The number is first cut to 16 bits, so 65536
// becomes 0 and means no bay; only then is it tested for 0, lowered by one and cut to 8 bits.
// 0x100 gives 0xFF, the highest bay, while 257 gives 256, which is cut to 0 and prints as bay 1.
// Numeric location and connection are cut to one and two bits: 3 leaves 1 (0x20), and with
// connection 1 (0x40) and SAS (1) that makes 0x61. A numeric device type supplies the whole field,
// so the arguments after it are not used.
INSTANTIATE_TEST_SUITE_P(
    Cases, SasTopology,
    ::testing::Values(
        TopologyCase{{u"SAS", u"Internal", u"Direct", u"0"},
                     0x0001,
                     "SAS,Internal,Direct,0",
                     "SAS without a drive bay"},
        TopologyCase{{u"SATA", u"External", u"Expanded", u"5"},
                     0x0472,
                     "SATA,External,Expanded,0x5",
                     "SATA external expanded in bay 5"},
        TopologyCase{{u"SAS", u"External", u"Direct", u"0x100"},
                     0xFF22,
                     "SAS,External,Direct,0x100",
                     "the highest drive bay"},
        TopologyCase{{u"SAS", u"Internal", u"Direct", u"257"},
                     0x0002,
                     "SAS,Internal,Direct,0x1",
                     "a drive bay above 256 keeps 8 bits of its number less one"},
        TopologyCase{{u"SATA", u"Internal", u"Direct", u"65536"},
                     0x0011,
                     "SATA,Internal,Direct,0",
                     "a drive bay cut to 16 bits is 0: no bay"},
        TopologyCase{{u"SAS", u"3", u"1", u""},
                     0x0061,
                     "SAS,External,Expanded,0",
                     "location and connection as numbers, cut to their bits"},
        TopologyCase{{u"SAS", u"0", u"2", u"1"},
                     0x0082,
                     "0x82,0,0,0",
                     "connection 2 sets bit 7: the whole field prints as a number"},
        TopologyCase{{u"SAS", u"external", u"expanded", u""},
                     0x0001,
                     "SAS,Internal,Direct,0",
                     "words in another case read as 0"},
        TopologyCase{
            {u"NoTopology", u"External", u"Expanded", u"5"}, 0, "NoTopology,0,0,0", "no topology"},
        TopologyCase{{u"", u"External", u"Expanded", u"5"},
                     0,
                     "NoTopology,0,0,0",
                     "an empty device type is the number 0"},
        TopologyCase{{u"sata", u"External", u"Expanded", u"5"},
                     0,
                     "NoTopology,0,0,0",
                     "a device type in another case is the number 0"},
        TopologyCase{
            {u"0x13", u"External", u"Expanded", u"5"}, 0x0013, "0x13,0,0,0", "bits 0-3 above 2"},
        TopologyCase{{u"0x1FFFF", u"", u"", u""},
                     0xFFFF,
                     "0xFFFF,0,0,0",
                     "a device type number cut to 16 bits"},
        TopologyCase{{u"0x10", u"", u"", u""},
                     0x0010,
                     "NoTopology,0,0,0",
                     "bits 0-3 and 7 clear: the other bits are not shown"},
        TopologyCase{{u"0x501", u"", u"", u""},
                     0x0501,
                     "SAS,Internal,Direct,0",
                     "without a bay by bits 0-3: the bay bits are not shown"}));

// No expected texts are listed here; the printer and the parser check each other, with the Shown
// condition below as an independent statement of which values survive the trip.
TEST_F(SasTopology, EveryValuePrintsFourArgumentsThatReadBack) {
  // A value reads back whole unless it holds bits its words do not show: any of bits 4-6 and
  // 8-15 when bits 0-3 and 7 are clear, or a bay when bits 0-3 say there is none. Even then the
  // value read back prints the same text again.
  UINTN Hidden = 0;
  // Value has to be wider than UINT16: a 16-bit counter would wrap from 0xFFFF to 0 and the loop
  // would never end.
  for (UINTN Value = 0; Value <= 0xFFFF; ++Value) {
    const auto Topology = static_cast<UINT16>(Value);
    SCOPED_TRACE(::testing::Message() << "DeviceTopology 0x" << std::hex << Value);
    const std::string Text = TopologyText(Topology);
    const UINT16 Again = ReadTopology(Text);
    const UINTN Info = Value & 0x0F;
    // In this form the whole field is printed as one number, so no bit is lost whatever the others
    // hold: 0x82 has bit 7 set and 0x13 has 3 in its low bits.
    const bool NumberForm = Info > 2 || (Value & 0x80) != 0;
    // 0 needs its own term because it shares the text NoTopology,0,0,0 with values such as 0x0010,
    // and that text reads back as 0. With Info at 2 every high byte is shown, as bay 1 to 256.
    // With Info at 1 the text has no place for a high byte, so it must be 0.
    const bool Shown = Value == 0 || NumberForm || Info == 2 || (Info == 1 && (Value >> 8) == 0);
    if (Shown) {
      // ASSERT rather than EXPECT, so that one broken rule stops the sweep at its first value
      // instead of reporting thousands.
      ASSERT_EQ(Again, Topology) << Text;
    } else {
      // Counted so that the condition is tested too: 2047 + 2040 = 4087 values must end up here,
      // and a Shown that excuses too many would change the total.
      ++Hidden;
      // The value may change but its text may not: 0x0501 prints SAS,Internal,Direct,0, which
      // reads back as 0x0001 and prints the same again.
      ASSERT_EQ(TopologyText(Again), Text);
    }
  }
  // Bits 0-3 and 7 clear: 2^11 - 1 values with some of the eleven other bits set. Bits 0-3 at 1
  // and bit 7 clear: 2^3 values of bits 4-6 with each of 255 bays.
  EXPECT_EQ(Hidden, 2047u + 8u * 255u);
}

// ---- Nodes of another Length -------------------------------------------------------------------

struct OtherLengthCase {
  // Bytes 2 and 3 hold the Length, low byte first, and agree with the number of bytes given, so it
  // is the kind's layout that does not fit and not the buffer. Keep them in step when adding a
  // row.
  const char *Node;
  // The generic form: the subtype in hexadecimal, then the bytes after the header as they are
  // stored.
  const char *Text;
  const char *Reason;
};

void PrintTo(const OtherLengthCase &Case, std::ostream *Out) {
  *Out << CaseName(Case.Reason);
}

class StorageNodeLengths : public FirmwareTest,
                           public ::testing::WithParamInterface<OtherLengthCase> {};

TEST_P(StorageNodeLengths, PrintGenericWithAndWithoutDisplayOnly) {
  // The bytes around each layout's end would print as a plausible node if read past or dropped.
  const OtherLengthCase &Case = GetParam();
  // DisplayOnly gives a whole ATA node a different text, so both settings are tried; a Length
  // check made on only one of the two ways would fail here.
  for (bool DisplayOnly : {false, true}) {
    EXPECT_EQ(NodeText(HexBytes(Case.Node), DisplayOnly), Case.Text);
  }
}

// The layouts take 8 bytes for ATA, 10 for SATA, 24 for the extended SAS node and 16 for NVMe and
// 1394, and the rows lie one byte to either side. A node of its header alone has no data to show,
// so its text ends after the subtype, without a comma.
INSTANTIATE_TEST_SUITE_P(
    Cases, StorageNodeLengths,
    ::testing::Values(
        OtherLengthCase{"03 01 07 00 01 01 05", "Msg(0x1,010105)", "an ATA node one byte short"},
        OtherLengthCase{"03 01 09 00 01 01 05 00 07", "Msg(0x1,0101050007)",
                        "an ATA node one byte long"},
        OtherLengthCase{"03 12 09 00 01 00 FF FF 02", "Msg(0x12,0100FFFF02)",
                        "a SATA node without the LUN's high byte"},
        OtherLengthCase{"03 16 17 00 00 00 00 00 00 00 50 00 00 00 00 00 00 00 00 00 72 04 01",
                        "Msg(0x16,00000000000050000000000000000000720401)",
                        "an extended SAS node without the port's high byte"},
        OtherLengthCase{"03 17 11 00 01 00 00 00 77 66 55 44 33 22 11 00 AA",
                        "Msg(0x17,010000007766554433221100AA)",
                        "an NVMe node with a byte past its EUI-64"},
        OtherLengthCase{"03 04 0F 00 00 00 00 00 10 00 00 00 00 00 00",
                        "Msg(0x4,0000000010000000000000)", "a 1394 node one byte short"},
        OtherLengthCase{"03 1D 04 00", "Msg(0x1D)", "an eMMC node of its header alone"}));

} // namespace
