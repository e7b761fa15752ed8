// Whole paths with media and BBS nodes: boot entries of a partition and its loader file, firmware
// volume files, BBS entries and RAM disks, text to bytes to text and back; file path nodes after
// an odd-length node, and media nodes whose text does not fill them inside a whole path.
#include "devicepath/PathText.h"

#include "DevicePathSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace devicepath_test;

class MediaPaths : public FirmwareTest {};

#define GUID_A "8BE4DF61-93CA-11D2-AA0D-00E098032B8C"
#define GUID_A_BYTES "61 DF E4 8B CA 93 D2 11 AA 0D 00 E0 98 03 2B 8C"
#define GUID_B "7CB8BDC9-F8EB-4F34-AAEA-3EE4AF6516A1"
#define PCI_ROOT_0 "02 01 0C 00 D0 41 03 0A 00 00 00 00"
#define START_SIZE "00 08 00 00 00 00 00 00  00 00 10 00 00 00 00 00"
#define END "7F FF 04 00"

INSTANTIATE_TEST_SUITE_P(
    Media, PathCases,
    ::testing::Values(
        PathCase{.Text = "PciRoot(0x0)/Pci(0x1D,0x0)/HD(1,GPT," GUID_A
                         ",0x800,0x100000)/\\EFI\\BOOT\\BOOTX64.EFI",
                 .PathBytes = PCI_ROOT_0
                 "  01 01 06 00 00 1D  04 01 2A 00 01 00 00 00 " START_SIZE " " GUID_A_BYTES
                 " 02 02  04 04 30 00 5C 00 45 00 46 00 49 00 5C 00"
                 " 42 00 4F 00 4F 00 54 00 5C 00 42 00 4F 00 4F 00 54 00 58 00 36 00"
                 " 34 00 2E 00 45 00 46 00 49 00 00 00  " END,
                 .Reason = "a GPT partition and its loader file"},
        PathCase{.Text = "PciRoot(0x0)/Pci(0x14,0x0)/HD(1,MBR,0x0001E240,0x800,0x100000)",
                 .PathBytes = PCI_ROOT_0
                 "  01 01 06 00 00 14  04 01 2A 00 01 00 00 00 " START_SIZE
                 " 40 E2 01 00 00 00 00 00 00 00 00 00 00 00 00 00 01 01  " END,
                 .Reason = "an MBR partition"},
        PathCase{.Text = "Fv(" GUID_B ")/FvFile(" GUID_A ")",
                 .PathBytes = "04 07 14 00 C9 BD B8 7C EB F8 34 4F AA EA 3E E4 AF 65 16 A1"
                              "  04 06 14 00 " GUID_A_BYTES "  " END,
                 .Reason = "a file in a firmware volume"},
        PathCase{
            .Text = "BBS(HD,SATA0: ST1000,0x400)",
            .PathBytes = "05 01 16 00 02 00 00 04 53 41 54 41 30 3A 20 53 54 31 30 30 30 00  " END,
            .DisplayText = "BBS(HD,SATA0: ST1000)",
            .Reason = "a BBS boot entry"},
        PathCase{.Text = "PcCard(1)/\\A,\\B",
                 .PathBytes = "01 02 05 00 01  04 04 0A 00 5C 00 41 00 00 00  7F 01 04 00"
                              "  04 04 0A 00 5C 00 42 00 00 00  " END,
                 .Back = "PcCard(0x1)/\\A,\\B",
                 .Reason = "file paths at an odd offset, and a file path alone in an instance"},
        PathCase{.Text = "RamDisk(0x1000,0x1FFF,0,3D5ABD30-4175-87CE-6D64-D2ADE523C4BB)",
                 .PathBytes = "04 09 26 00 00 10 00 00 00 00 00 00 FF 1F 00 00 00 00 00 00"
                              " 30 BD 5A 3D 75 41 CE 87 6D 64 D2 AD E5 23 C4 BB 00 00  " END,
                 .Back = "VirtualCD(0x1000,0x1FFF,0)",
                 .Reason = "a RAM disk of a known type"},
        PathCase{
            .Text = "Offset(0,0xFFF)/Media(" GUID_A ")",
            .PathBytes = "04 08 18 00 00 00 00 00 00 00 00 00 00 00 00 00 FF 0F 00 00 00 00 00 00"
                         "  04 05 14 00 " GUID_A_BYTES "  " END,
            .Back = "Offset(0x0,0xFFF)/Media(" GUID_A ")",
            .Reason = "an offset range and a medium"},
        PathCase{.Text = "\\\xC4\x80",
                 .PathBytes = "04 04 0A 00 5C 00 00 01 00 00  " END,
                 .Reason = "a file path character whose low byte is zero (U+0100)"}));

TEST_F(MediaPaths, DisplayOnlyShortensTheCdromAndBbsForms) {
  const auto Parsed =
      ParsePath("PciRoot(0x0)/Pci(0x1F,0x2)/CDROM(0x1,0x800,0x100000)/\\EFI,BBS(CDROM,DVD,0x1)");
  ASSERT_TRUE(Parsed.has_value());
  // Start and size of the CDROM node and the flag word of the BBS node are left out here, so this
  // form cannot give the bytes back.
  EXPECT_EQ(PathText(*Parsed, true), "PciRoot(0x0)/Pci(0x1F,0x2)/CDROM(0x1)/\\EFI,BBS(CDROM,DVD)");
  EXPECT_EQ(PathText(*Parsed, false),
            "PciRoot(0x0)/Pci(0x1F,0x2)/CDROM(0x1,0x800,0x100000)/\\EFI,BBS(CDROM,DVD,0x1)");
}

TEST_F(MediaPaths, NodesWhoseTextDoesNotFillThemReadBackInTheGenericForm) {
  // An unterminated file path after an odd-length node, a BBS description whose NUL has a byte
  // after it, then a file path whose terminator has one; each would lose bytes as text.
  const Bytes Path = HexBytes("01 02 05 00 01  04 04 08 00 41 00 42 00"
                              "  05 01 0B 00 02 00 00 00 41 00 42"
                              "  04 04 0A 00 43 00 00 00 44 00  " END);
  const std::string Text = PathText(Path);
  // Written as plain text, the first node would come back with a NUL added, 10 bytes for 8; the
  // BBS node without its last byte, 10 for 11; the last one as C alone, 8 for 10.
  EXPECT_EQ(Text, "PcCard(0x1)/MediaPath(0x4,41004200)/BbsPath(0x1,02000000410042)"
                  "/MediaPath(0x4,430000004400)");
  EXPECT_EQ(ParsePath(Text), Path);
}

TEST_F(MediaPaths, AFilePathAsLongAsTheLengthAllowsReadsBack) {
  // 4 + 2 x (32,764 + 1) = 65,534 bytes; one character more would pass 65,535.
  const std::string Name = "\\" + std::string(32763, 'f');
  const auto Parsed = ParsePath("Pci(0x0,0x0)/" + Name);
  ASSERT_TRUE(Parsed.has_value());
  EXPECT_EQ(Parsed->size(), 6u + 65534u + 4u);
  EXPECT_EQ(PathText(*Parsed), "Pci(0x0,0x0)/" + Name);
  // Each character takes two bytes, so 65,534 is the largest Length a file path reaches. The next
  // step, 65,536, does not fit 16 bits, and the whole path is refused, not shortened.
  EXPECT_FALSE(ParsePath("Pci(0x0,0x0)/" + Name + "f").has_value());
}

TEST_F(MediaPaths, AMediaPathsTextThatCannotGrowIsNoSuccess) {
  const auto Parsed = ParsePath("HD(1,GPT," GUID_A ",0x800,0x100000)/\\EFI\\BOOT\\BOOTX64.EFI,"
                                "BBS(HD,Boot,0x0)");
  ASSERT_TRUE(Parsed.has_value());
  EXPECT_EQ(PathText(*Parsed), "HD(1,GPT," GUID_A ",0x800,0x100000)/\\EFI\\BOOT\\BOOTX64.EFI,"
                               "BBS(HD,Boot,0x0)");
  EXPECT_GE(SweepPathToText(Firmware, *Parsed), 1u);
}

} // namespace
