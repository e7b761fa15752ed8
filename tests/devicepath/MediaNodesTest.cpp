// Media and BBS nodes: each keyword's text to bytes and back, the word and number fall-throughs,
// the nodes whose text does not fill them, and the BBS description's Length limit.
#include "devicepath/MediaNodes.h"
#include "devicepath/PathText.h"
#include "devicepath/Tables.h"

#include "DevicePathSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace devicepath_test;

// Checks media and BBS nodes in three ways. Table rows go through the shared round trip from
// arguments to bytes to text and back. Malformed nodes start from bytes instead, must print in the
// generic form, and are parsed back through TextToNode. The BBS size limit is tried both on the
// keyword's parser alone and through TextToPath, which must also report where it stopped. The
// TEST_F cases on this fixture run without a parameter, so they must not call GetParam.
class MediaNodes : public FirmwareTest, public ::testing::WithParamInterface<RoundTripCase> {};

// Runs once for each row of every suite instantiated on MediaNodes below; a new node kind needs
// only another instantiation, not another body.
TEST_P(MediaNodes, ConvertBothWays) {
  CheckRoundTrip(GetParam());
}

// Signatures and GUIDs, little-endian where the GUID layout says so.
#define GUID_A "8BE4DF61-93CA-11D2-AA0D-00E098032B8C"
// The first three GUID fields are byte-swapped and the last eight bytes keep their text order:
// 8BE4DF61 becomes 61 DF E4 8B and 93CA becomes CA 93, but AA0D stays AA 0D. Text and bytes are
// written out separately, so an error in the library's byte order cannot cancel itself out.
#define GUID_A_BYTES "61 DF E4 8B CA 93 D2 11 AA 0D 00 E0 98 03 2B 8C"
#define GUID_B "7CB8BDC9-F8EB-4F34-AAEA-3EE4AF6516A1"
#define GUID_B_BYTES "C9 BD B8 7C EB F8 34 4F AA EA 3E E4 AF 65 16 A1"
// What a node prints after its GUID argument was refused or left out.
#define ZERO_GUID "00000000-0000-0000-0000-000000000000"
// Fills the 16-byte signature field after a four-byte MBR signature.
#define ZERO_12 "00000000 00000000 00000000"
// Stands either for an empty 16-byte signature or GUID, or for two 64-bit numbers that are both 0.
#define ZERO_16 "00000000 00000000 00000000 00000000"
// Start 0x800 and size 0x100000, as the hard drive and RAM disk nodes hold them.
#define START_SIZE "00 08 00 00 00 00 00 00  00 00 10 00 00 00 00 00"

INSTANTIATE_TEST_SUITE_P(
    HardDrive, MediaNodes,
    ::testing::Values(
        RoundTripCase{"HD", "1,GPT," GUID_A ",0x800,0x100000",
                      "04 01 2A 00  01 00 00 00  " START_SIZE "  " GUID_A_BYTES "  02  02",
                      "HD(1,GPT," GUID_A ",0x800,0x100000)", nullptr, true,
                      "GPT: the partition GUID, format and signature type 2"},
        RoundTripCase{"HD", "1,MBR,123456,0x800,0x100000",
                      "04 01 2A 00  01 00 00 00  " START_SIZE "  40 E2 01 00 " ZERO_12 "  01  01",
                      "HD(1,MBR,0x0001E240,0x800,0x100000)", nullptr, true,
                      "MBR: a decimal signature printed in eight hex digits"},
        RoundTripCase{"HD", "2,MBR,0x1234,2048,4096",
                      "04 01 2A 00  02 00 00 00  00 08 00 00 00 00 00 00  00 10 00 00 00 00 00 00"
                      "  34 12 00 00 " ZERO_12 "  01  01",
                      "HD(2,MBR,0x00001234,0x800,0x1000)", nullptr, true,
                      "the signature keeps its four leading zeros"},
        RoundTripCase{"HD", "1,MBR,0x123456789,0,0",
                      "04 01 2A 00  01 00 00 00  " ZERO_16 "  89 67 45 23 " ZERO_12 "  01  01",
                      "HD(1,MBR,0x23456789,0x0,0x0)", nullptr, true,
                      "a signature cut to 32 bits, the bytes after it zero"},
        RoundTripCase{"HD", "3,5,0x1234,0x800,0x100000",
                      "04 01 2A 00  03 00 00 00  " START_SIZE "  " ZERO_16 "  00  05",
                      "HD(3,5,0,0x800,0x100000)", nullptr, true,
                      "a number: the signature type, no format, the signature not read"},
        RoundTripCase{"HD", "1,mbr,0x1234,0x800,0x100000",
                      "04 01 2A 00  01 00 00 00  " START_SIZE "  " ZERO_16 "  00  00",
                      "HD(1,0,0,0x800,0x100000)", nullptr, true,
                      "words are case-sensitive: mbr scans as the number 0"},
        RoundTripCase{"HD", "1,2,0x1234,0x800,0x100000",
                      "04 01 2A 00  01 00 00 00  " START_SIZE "  " ZERO_16 "  00  02",
                      "HD(1,GPT," ZERO_GUID ",0x800,0x100000)", nullptr, false,
                      "signature type 2 as a number prints as GPT, which reads back with format 2"},
        RoundTripCase{"HD", "1,GPT,{" GUID_A "},0x800,0x100000",
                      "04 01 2A 00  01 00 00 00  " START_SIZE "  " ZERO_16 "  02  02",
                      "HD(1,GPT," ZERO_GUID ",0x800,0x100000)", nullptr, true,
                      "a refused GUID leaves the signature zero"},
        RoundTripCase{"HD", "4294967295,GPT," GUID_A ",0xFFFFFFFFFFFFFFFF,18446744073709551616",
                      "04 01 2A 00  FF FF FF FF  FF FF FF FF FF FF FF FF  FF FF FF FF FF FF FF FF"
                      "  " GUID_A_BYTES "  02  02",
                      "HD(4294967295,GPT," GUID_A ",0xFFFFFFFFFFFFFFFF,0xFFFFFFFFFFFFFFFF)",
                      nullptr, false, "64-bit start and size, all ones on overflow"},
        RoundTripCase{"HD", "", "04 01 2A 00  00 00 00 00  " ZERO_16 "  " ZERO_16 "  00  00",
                      "HD(0,0,0,0x0,0x0)", nullptr, true, "no arguments"}));

// The partition number is a UINT32 and prints unsigned: every value reads back, 2^31 and above
// too, which a signed "%d" would print negative and a parser read as 0.
#define MBR_REST ZERO_16 "  01 00 00 00 " ZERO_12 "  01  01"
INSTANTIATE_TEST_SUITE_P(
    PartitionNumbers, MediaNodes,
    ::testing::Values(
        RoundTripCase{"HD", "0,MBR,1,0,0", "04 01 2A 00  00 00 00 00  " MBR_REST,
                      "HD(0,MBR,0x00000001,0x0,0x0)", nullptr, true, "zero"},
        RoundTripCase{"HD", "1,MBR,1,0,0", "04 01 2A 00  01 00 00 00  " MBR_REST,
                      "HD(1,MBR,0x00000001,0x0,0x0)", nullptr, true, "one"},
        RoundTripCase{"HD", "2147483647,MBR,1,0,0", "04 01 2A 00  FF FF FF 7F  " MBR_REST,
                      "HD(2147483647,MBR,0x00000001,0x0,0x0)", nullptr, true, "2^31 - 1"},
        RoundTripCase{"HD", "2147483648,MBR,1,0,0", "04 01 2A 00  00 00 00 80  " MBR_REST,
                      "HD(2147483648,MBR,0x00000001,0x0,0x0)", nullptr, true,
                      "2^31, the first number a signed form would print negative"},
        RoundTripCase{"HD", "4294967295,MBR,1,0,0", "04 01 2A 00  FF FF FF FF  " MBR_REST,
                      "HD(4294967295,MBR,0x00000001,0x0,0x0)", nullptr, true, "2^32 - 1"},
        RoundTripCase{"HD", "4294967295,5,0,0,0",
                      "04 01 2A 00  FF FF FF FF  " ZERO_16 "  " ZERO_16 "  00  05",
                      "HD(4294967295,5,0,0x0,0x0)", nullptr, true,
                      "the form of another signature type"}));

// 0x100000002 keeps only its low 32 bits, 2. The display text CDROM(0x1) no longer holds the start
// and size, so only the full text can give the first row's node back.
INSTANTIATE_TEST_SUITE_P(
    Cdrom, MediaNodes,
    ::testing::Values(RoundTripCase{"CDROM", "1,0x800,0x100000",
                                    "04 02 18 00  01 00 00 00  " START_SIZE,
                                    "CDROM(0x1,0x800,0x100000)", "CDROM(0x1)", true,
                                    "DisplayOnly drops the start and the size"},
                      RoundTripCase{"CDROM", "0x100000002", "04 02 18 00  02 00 00 00  " ZERO_16,
                                    "CDROM(0x2,0x0,0x0)", "CDROM(0x2)", true,
                                    "the boot entry cut to 32 bits, missing numbers 0"}));

// The three keywords share one layout, 4 header bytes and a 16-byte GUID (0x14), and differ only
// in the subtype, 05 to 07. A refused GUID does not make the parser fail: it still returns a node,
// with the GUID zero.
INSTANTIATE_TEST_SUITE_P(
    GuidNodes, MediaNodes,
    ::testing::Values(RoundTripCase{"Media", GUID_A ",ignored", "04 05 14 00 " GUID_A_BYTES,
                                    "Media(" GUID_A ")", nullptr, true,
                                    "arguments after the first are not read"},
                      RoundTripCase{"FvFile", GUID_B, "04 06 14 00 " GUID_B_BYTES,
                                    "FvFile(" GUID_B ")", nullptr, true, ""},
                      RoundTripCase{"Fv", GUID_B ",1,2", "04 07 14 00 " GUID_B_BYTES,
                                    "Fv(" GUID_B ")", nullptr, true, "the firmware volume"},
                      RoundTripCase{"Fv", "7CB8BDC9F8EB4F34AAEA3EE4AF6516A1",
                                    "04 07 14 00 " ZERO_16, "Fv(" ZERO_GUID ")", nullptr, true,
                                    "a GUID without its dashes is refused"}));

// Four reserved bytes sit between the header and the two 64-bit offsets. They come from no
// argument and are not printed, so the hex is the only place where a stray value in them would
// show.
INSTANTIATE_TEST_SUITE_P(
    Offset, MediaNodes,
    ::testing::Values(RoundTripCase{"Offset", "0x1000,8191",
                                    "04 08 18 00  00 00 00 00  00 10 00 00 00 00 00 00"
                                    "  FF 1F 00 00 00 00 00 00",
                                    "Offset(0x1000,0x1FFF)", nullptr, true,
                                    "the reserved field stays zero"},
                      RoundTripCase{"Offset", "", "04 08 18 00  00 00 00 00  " ZERO_16,
                                    "Offset(0x0,0x0)", nullptr, true, "no arguments"}));

// The RAM disk types with their own keyword, in the converter's order.
#define VIRTUAL_DISK_BYTES "5A 53 AB 77 FC 45 4B 62 55 60 F7 B2 81 D1 F9 6E"
// Given as text as well because one row passes this type to the general RamDisk keyword; the other
// known types are reached through their own keywords, which supply the GUID.
#define VIRTUAL_CD "3D5ABD30-4175-87CE-6D64-D2ADE523C4BB"
#define VIRTUAL_CD_BYTES "30 BD 5A 3D 75 41 CE 87 6D 64 D2 AD E5 23 C4 BB"
#define PERSISTENT_DISK_BYTES "C9 02 EA 5C 07 4D D3 69 26 9F 44 96 FB E0 96 F9"
#define PERSISTENT_CD_BYTES "88 81 01 08 CD 42 48 BB 10 0F 53 87 D5 3D ED 3D"
// 0x1000 and 0x1FFF as two little-endian 64-bit numbers; a row that passes 8191 means the same
// 0x1FFF.
#define RAM_RANGE "00 10 00 00 00 00 00 00  FF 1F 00 00 00 00 00 00"

// The instance is the third argument but the last field, after the GUID: 4 + 8 + 8 + 16 + 2 bytes
// give the Length 0x26. Instance 65537 is 0x10001 and keeps 01 00. The two near-miss rows change
// the last and the first GUID byte, so a comparison that skipped either end would wrongly print
// VirtualDisk.
INSTANTIATE_TEST_SUITE_P(
    RamDisk, MediaNodes,
    ::testing::Values(
        RoundTripCase{"RamDisk", "0x1000,0x1FFF,3," GUID_A,
                      "04 09 26 00  " RAM_RANGE "  " GUID_A_BYTES "  03 00",
                      "RamDisk(0x1000,0x1FFF,3," GUID_A ")", nullptr, true,
                      "any other disk type: the general form with its GUID"},
        RoundTripCase{"RamDisk", "0x1000,0x1FFF,65537," VIRTUAL_CD,
                      "04 09 26 00  " RAM_RANGE "  " VIRTUAL_CD_BYTES "  01 00",
                      "VirtualCD(0x1000,0x1FFF,1)", nullptr, true,
                      "a known type prints its keyword form, which reads back to the same node; "
                      "the instance cut to 16 bits"},
        RoundTripCase{"RamDisk", "0x1000,0x1FFF,0,77AB535A-45FC-624B-5560-F7B281D1F96F",
                      "04 09 26 00  " RAM_RANGE
                      "  5A 53 AB 77 FC 45 4B 62 55 60 F7 B2 81 D1 F9 6F  00 00",
                      "RamDisk(0x1000,0x1FFF,0,77AB535A-45FC-624B-5560-F7B281D1F96F)", nullptr,
                      true, "the virtual disk GUID but its last byte: all 16 bytes count"},
        RoundTripCase{"RamDisk", "0x1000,0x1FFF,0,77AB535B-45FC-624B-5560-F7B281D1F96E",
                      "04 09 26 00  " RAM_RANGE
                      "  5B 53 AB 77 FC 45 4B 62 55 60 F7 B2 81 D1 F9 6E  00 00",
                      "RamDisk(0x1000,0x1FFF,0,77AB535B-45FC-624B-5560-F7B281D1F96E)", nullptr,
                      true, "and its first"},
        RoundTripCase{"RamDisk", "", "04 09 26 00  " ZERO_16 "  " ZERO_16 "  00 00",
                      "RamDisk(0x0,0x0,0," ZERO_GUID ")", nullptr, true, "no arguments"},
        RoundTripCase{"VirtualDisk", "0x1000,8191,2",
                      "04 09 26 00  " RAM_RANGE "  " VIRTUAL_DISK_BYTES "  02 00",
                      "VirtualDisk(0x1000,0x1FFF,2)", nullptr, true, ""},
        RoundTripCase{"VirtualCD", "0x1000,0x1FFF,2," GUID_A,
                      "04 09 26 00  " RAM_RANGE "  " VIRTUAL_CD_BYTES "  02 00",
                      "VirtualCD(0x1000,0x1FFF,2)", nullptr, true, "a fourth argument is not read"},
        RoundTripCase{"PersistentVirtualDisk", "0x1000,0x1FFF,65535",
                      "04 09 26 00  " RAM_RANGE "  " PERSISTENT_DISK_BYTES "  FF FF",
                      "PersistentVirtualDisk(0x1000,0x1FFF,65535)", nullptr, true,
                      "the largest instance"},
        RoundTripCase{"PersistentVirtualCD", "",
                      "04 09 26 00  " ZERO_16 "  " PERSISTENT_CD_BYTES "  00 00",
                      "PersistentVirtualCD(0x0,0x0,0)", nullptr, true, "no arguments"}));

// The status flag is the last argument but is stored before the description. Length is 9 plus the
// description's characters, the 9 being header, type, flag and NUL: Boot gives 13, or 0D. The
// description takes one byte per character, so U+0141 and U+0142, written here as UTF-8, are
// stored as 41 42 and print as AB.
INSTANTIATE_TEST_SUITE_P(
    Bbs, MediaNodes,
    ::testing::Values(
        RoundTripCase{"BBS", "HD,Boot,5", "05 01 0D 00  02 00  05 00  42 6F 6F 74 00",
                      "BBS(HD,Boot,0x5)", "BBS(HD,Boot)", true,
                      "the status flag only when DisplayOnly is FALSE"},
        RoundTripCase{"BBS", "7,x,0x10001", "05 01 0A 00  07 00  01 00  78 00", "BBS(0x7,x,0x1)",
                      "BBS(0x7,x)", true,
                      "a type without a word prints as a number; the flag cut to 16 bits"},
        RoundTripCase{"BBS", "hd,x,0", "05 01 0A 00  00 00  00 00  78 00", "BBS(0x0,x,0x0)",
                      "BBS(0x0,x)", true, "words are case-sensitive: hd scans as 0"},
        RoundTripCase{"BBS", "0x10006,Net 1,0", "05 01 0E 00  06 00  00 00  4E 65 74 20 31 00",
                      "BBS(Network,Net 1,0x0)", "BBS(Network,Net 1)", true,
                      "a number that is a word's type prints as the word"},
        RoundTripCase{"BBS", "HD,,1", "05 01 09 00  02 00  01 00  00", "BBS(HD,,0x1)", "BBS(HD,)",
                      true, "an empty description is its NUL alone"},
        RoundTripCase{"BBS", "HD,\xC5\x81\xC5\x82,0", "05 01 0B 00  02 00  00 00  41 42 00",
                      "BBS(HD,AB,0x0)", "BBS(HD,AB)", true,
                      "characters above 0xFF keep their low byte"},
        RoundTripCase{"BBS", "", "05 01 09 00  00 00  00 00  00", "BBS(0x0,,0x0)", "BBS(0x0,)",
                      true, "no arguments"}));

// Covers each word in both directions, which the rows above do only for some of them.
TEST_F(MediaNodes, EachBbsDeviceTypeWordGivesItsTypeAndPrintsBack) {
  const char *Words[] = {"Floppy", "HD", "CDROM", "PCMCIA", "USB", "Network"};
  // Types start at 1, so the word for a type is at index Type - 1; the order of Words is therefore
  // part of the test.
  for (UINT8 Type = 1; Type <= 6; ++Type) {
    const std::string Word = Words[Type - 1];
    SCOPED_TRACE(Word);
    // 0x8000 sets only the top bit of the 16-bit flag: it must be stored as 00 80 and print as
    // 0x8000, without being extended to more digits as a negative number would be.
    const auto Node = ParseKeyword("BBS", Word + ",d,0x8000");
    ASSERT_TRUE(Node.has_value());
    EXPECT_EQ(SpacedHex(*Node),
              SpacedHex(Bytes{0x05, 0x01, 0x0A, 0x00, Type, 0x00, 0x00, 0x80, 'd', 0x00}));
    EXPECT_EQ(NodeText(*Node), "BBS(" + Word + ",d,0x8000)");
  }
}

// Nodes whose text does not fill them, and RAM disk nodes of another Length: each prints in the
// generic form of its bytes, whatever the flags, and reads back into them.
struct UnfilledCase {
  const char *Node;
  // Expected with DisplayOnly off and on alike.
  const char *Text;
  const char *Reason;
};

// GoogleTest finds this overload through the type's namespace, so it has to stay beside
// UnfilledCase; without it a failing case would be listed as raw bytes.
void PrintTo(const UnfilledCase &Case, std::ostream *Out) {
  *Out << CaseName(Case.Reason);
}

// A fixture of its own, since MediaNodes is already bound to RoundTripCase as its parameter type.
class UnfilledMediaNodes : public FirmwareTest,
                           public ::testing::WithParamInterface<UnfilledCase> {};

// Starts from bytes rather than from a keyword, because these malformed nodes are not what the
// keywords' parsers build.
TEST_P(UnfilledMediaNodes, PrintGenericAndReadBack) {
  const UnfilledCase &Case = GetParam();
  SCOPED_TRACE(Case.Reason);
  const Bytes Node = HexBytes(Case.Node);
  for (bool DisplayOnly : {false, true}) {
    // AllowShortcuts stays on in both passes, so even a caller that accepts short forms must get
    // the generic one.
    EXPECT_EQ(NodeText(Node, DisplayOnly, true), Case.Text);
  }
  DevicePathNode *Again = nullptr;
  UINTN Position = 0;
  // Stops the case on failure, since the next step takes the bytes from the node and frees it.
  ASSERT_EQ(TextToNode(sim::WideFromUtf8(Case.Text).c_str(), &Again, &Position), EFI_SUCCESS);
  EXPECT_EQ(SpacedHex(TakeNode(Again)), SpacedHex(Node));
}

// The generic form names the type, then gives the subtype and every byte after the header in hex:
// 04 04 0A 00 followed by six bytes becomes MediaPath(0x4,5C0045004600). With no data the comma
// goes too. The RAM disk rows have Lengths 0x27 and 0x25 around the exact 0x26, so a known disk
// type alone must not select the keyword form: it would drop the extra byte or read past the short
// node.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnfilledMediaNodes,
    ::testing::Values(
        UnfilledCase{"04 04 0A 00 5C 00 45 00 46 00", "MediaPath(0x4,5C0045004600)",
                     "a file path without its terminator"},
        UnfilledCase{"04 04 0C 00 41 00 00 00 42 00 00 00", "MediaPath(0x4,4100000042000000)",
                     "a file path whose terminator has characters after it"},
        UnfilledCase{"04 04 09 00 41 00 00 00 00", "MediaPath(0x4,4100000000)",
                     "a file path that ends inside a character"},
        UnfilledCase{"04 04 06 00 00 00", "MediaPath(0x4,0000)",
                     "an empty file path would leave an empty segment"},
        UnfilledCase{"04 04 04 00", "MediaPath(0x4)", "a file path node of its header alone"},
        UnfilledCase{"05 01 0B 00 02 00 05 00 42 6F 6F", "BbsPath(0x1,02000500426F6F)",
                     "a BBS description without its NUL"},
        UnfilledCase{"05 01 0C 00 02 00 05 00 41 00 42 00", "BbsPath(0x1,0200050041004200)",
                     "a BBS description whose NUL has bytes after it"},
        UnfilledCase{"05 01 08 00 02 00 05 00", "BbsPath(0x1,02000500)",
                     "a BBS node with no room for its NUL"},
        UnfilledCase{"04 09 27 00 " RAM_RANGE " " VIRTUAL_CD_BYTES " 01 00 EE",
                     "MediaPath(0x9,0010000000000000FF1F00000000000030BD5A3D7541CE876D64D2ADE523"
                     "C4BB0100EE)",
                     "a known disk type in a RAM disk node one byte long"},
        UnfilledCase{"04 09 25 00 " RAM_RANGE " " VIRTUAL_CD_BYTES " 01",
                     "MediaPath(0x9,0010000000000000FF1F00000000000030BD5A3D7541CE876D64D2ADE523"
                     "C4BB01)",
                     "a known disk type in a RAM disk node one byte short"}));

TEST_F(MediaNodes, AFilePathPrintsAsItsCharacters) {
  EXPECT_EQ(NodeText(HexBytes("04 04 08 00 41 00 00 00")), "A");
  EXPECT_EQ(NodeText(HexBytes("04 04 0A 00 41 01 E9 00 00 00"), true, true), "\xC5\x81\xC3\xA9");
  // U+0100 has a zero low byte: it is a character like any other, not the terminator.
  EXPECT_EQ(NodeText(HexBytes("04 04 0A 00 5C 00 00 01 00 00")), "\\\xC4\x80");
}

// Tries the largest description that fits and the next one up, so a limit wrong by one in either
// direction fails.
TEST_F(MediaNodes, ABbsDescriptionTooLongForTheLengthGivesNoNode) {
  // 9 + L bytes: 65,526 characters fill a node of Length 65,535; one more would not fit in 16
  // bits, and a Length cut to 16 bits would have the parser write past its node.
  const std::string Fits(65526, 'x');
  const auto Node = ParseKeyword("BBS", "HD," + Fits + ",1");
  ASSERT_TRUE(Node.has_value());
  // Must hold before the next line takes the first nine bytes.
  ASSERT_EQ(Node->size(), 65535u);
  // Length FF FF, type 2 for HD, flag 1, then the first x of the description.
  EXPECT_EQ(SpacedHex(Bytes(Node->begin(), Node->begin() + 9)), "05 01 FF FF 02 00 01 00 78");
  // The NUL has to be the very last byte; losing it would also send the node to the generic form.
  EXPECT_EQ(Node->back(), 0);
  EXPECT_EQ(NodeText(*Node), "BBS(HD," + Fits + ",0x1)");

  // One more character makes 9 + 65,527 = 65,536, which cut to 16 bits would be a Length of 0. The
  // parser must return null instead.
  EXPECT_FALSE(ParseKeyword("BBS", "HD," + Fits + "x,1").has_value());
  DevicePathNode *Path = nullptr;
  // Starts at a value other than the expected 9, so the check below proves that the call wrote it.
  UINTN Position = 1;
  // The valid Pci node comes first so that a path is already under construction when the BBS node
  // fails.
  const std::u16string Text = u"Pci(0,0)/BBS(HD," + std::u16string(65527, u'x') + u",1)";
  EXPECT_EQ(TextToPath(Text.c_str(), &Path, &Position), EFI_OUT_OF_RESOURCES);
  // The part already built from Pci(0,0) must not be handed to the caller.
  EXPECT_EQ(Path, nullptr);
  // On failure the position is an offset in the text: Pci(0,0) and its slash are 9 characters, so
  // 9 is where the refused BBS node begins. On success it is the path's size in bytes instead.
  EXPECT_EQ(Position, 9u);
}

} // namespace
