// Whole paths through storage nodes, text to bytes to text, with and without DisplayOnly; and the
// walkers under allocation failures on those paths.
#include "devicepath/PathText.h"

#include "DevicePathSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace devicepath_test;

// Byte order differs by node: Fibre and I1394 numbers are stored lowest byte first, so 0xABCDEF
// becomes EF CD AB, while SasEx and FibreEx numbers keep the order of their digits. The last SasEx
// argument is stored one lower, 0x2 as 01. A Sata argument left out in the middle becomes 0xFFFF,
// and one left out at the end becomes 0x0. Five data bytes under Msg(0x12) give Length 9, one less
// than the 10 of a Sata node, so that node keeps its generic text.
INSTANTIATE_TEST_SUITE_P(
    Storage, PathCases,
    ::testing::Values(
        PathCase{.Text = "PciRoot(0x0)/Pci(0x17,0x0)/Sata(0x0,0xFFFF,0x0)",
                 .PathBytes = "02 01 0C 00 D0 41 03 0A 00 00 00 00  01 01 06 00 00 17"
                              "  03 12 0A 00 00 00 FF FF 00 00  7F FF 04 00",
                 .Reason = "a disk straight on a SATA port"},
        PathCase{.Text = "PciRoot(0x0)/Pci(0x1D,0x0)/NVMe(0x1,00-00-00-00-00-00-00-00)",
                 .PathBytes = "02 01 0C 00 D0 41 03 0A 00 00 00 00  01 01 06 00 00 1D"
                              "  03 17 10 00 01 00 00 00 00 00 00 00 00 00 00 00  7F FF 04 00",
                 .Reason = "an NVMe namespace"},
        PathCase{.Text = "PciRoot(0)/Pci(0x17,0)/Sata(2,,1)",
                 .PathBytes = "02 01 0C 00 D0 41 03 0A 00 00 00 00  01 01 06 00 00 17"
                              "  03 12 0A 00 02 00 FF FF 01 00  7F FF 04 00",
                 .Back = "PciRoot(0x0)/Pci(0x17,0x0)/Sata(0x2,0xFFFF,0x1)",
                 .Reason = "written loosely, printed in full"},
        PathCase{.Text = "PciRoot(0x0)/Pci(0x1F,0x1)/Ata(Secondary,Master,0x0)",
                 .PathBytes = "02 01 0C 00 D0 41 03 0A 00 00 00 00  01 01 06 00 01 1F"
                              "  03 01 08 00 01 00 00 00  7F FF 04 00",
                 .DisplayText = "PciRoot(0x0)/Pci(0x1F,0x1)/Ata(0x0)",
                 .Reason = "DisplayOnly shortens the ATA node alone"},
        PathCase{
            .Text = "PciRoot(0x0)/Pci(0x3,0x0)/SasEx(0x500605B000000001,0x0000000000000000,0x0,SAS,"
                    "External,Expanded,0x2)/Unit(0x1)",
            .PathBytes = "02 01 0C 00 D0 41 03 0A 00 00 00 00  01 01 06 00 00 03"
                         "  03 16 18 00 50 06 05 B0 00 00 00 01 00 00 00 00 00 00 00 00 62 01 00 00"
                         "  03 11 05 00 01  7F FF 04 00",
            .Reason = "an extended SAS target, then a logical unit"},
        PathCase{
            .Text = "PciRoot(0x0)/Pci(0x2,0x0)/Scsi(0x1,0x0),PciRoot(0x0)/Pci(0x2,0x1)/"
                    "Fibre(0x2100000000000001,0x0)/FibreEx(0x2100000000000002,0x0000000000000003)",
            .PathBytes = "02 01 0C 00 D0 41 03 0A 00 00 00 00  01 01 06 00 00 02"
                         "  03 02 08 00 01 00 00 00  7F 01 04 00"
                         "  02 01 0C 00 D0 41 03 0A 00 00 00 00  01 01 06 00 01 02"
                         "  03 03 18 00 00 00 00 00 01 00 00 00 00 00 00 21 00 00 00 00 00 00 00 00"
                         "  03 15 18 00 00 00 00 00 21 00 00 00 00 00 00 02 00 00 00 00 00 00 00 03"
                         "  7F FF 04 00",
            .Reason = "two instances"},
        PathCase{.Text = "PciRoot(0x0)/Pci(0x1A,0x0)/eMMC(0x0)/Ctrl(0x0)/UFS(0x0,0x1)",
                 .PathBytes =
                     "02 01 0C 00 D0 41 03 0A 00 00 00 00  01 01 06 00 00 1A"
                     "  03 1D 05 00 00  01 05 08 00 00 00 00 00  03 19 06 00 00 01  7F FF 04 00",
                 .Reason = "one-byte and two-byte nodes"},
        PathCase{.Text = "PciRoot(0x0)/Pci(0x1C,0x0)/I1394(0000000000ABCDEF)/I2O(0x5)/SD(0x1)",
                 .PathBytes = "02 01 0C 00 D0 41 03 0A 00 00 00 00  01 01 06 00 00 1C"
                              "  03 04 10 00 00 00 00 00 EF CD AB 00 00 00 00 00"
                              "  03 06 08 00 05 00 00 00  03 1A 05 00 01  7F FF 04 00",
                 .Reason = "the 1394 identifier without 0x"},
        PathCase{
            .Text = "Msg(0x12,0100FFFF00)/Sata(1)",
            .PathBytes = "03 12 09 00 01 00 FF FF 00  03 12 0A 00 01 00 FF FF 00 00  7F FF 04 00",
            .Back = "Msg(0x12,0100FFFF00)/Sata(0x1,0xFFFF,0x0)",
            .Reason = "a SATA node one byte short stays generic"}));

class StoragePathFailures : public FirmwareTest {};

// The text mixes short and long nodes and has two instances, so an allocation can fail early, in
// the middle or after a comma, with more or less of the path already built.
TEST_F(StoragePathFailures, TextToPathGivesNoPathAndLeaksNothing) {
  const std::string Text = "PciRoot(0x0)/Pci(0x3,0x0)/SasEx(0x5000,0,1,SATA,External,Expanded,5)"
                           "/Unit(1),PciRoot(0x0)/Pci(0x1D,0x0)/NVMe(0x1,00-11-22-33-44-55-66-77)";
  // Parsed once with no failure asked for, which proves the text valid; otherwise the sweep could
  // be meeting a syntax error instead of a failed allocation.
  const auto Path = ParsePath(Text);
  ASSERT_TRUE(Path.has_value());
  // In text order: PciRoot, Pci, SasEx, Unit, the comma, PciRoot, Pci, NVMe and the end node, 89
  // bytes in all.
  EXPECT_EQ(Path->size(), 12u + 6 + 24 + 5 + 4 + 12 + 6 + 16 + 4);
  // The comma counts as a node, which makes eight without the end node. The count must be above 8,
  // so a sweep that stopped after the first few allocations would fail here.
  EXPECT_GT(SweepTextToPath(Firmware, Text), 8u)
      << "one allocation for each of the eight nodes at least";
}

TEST_F(StoragePathFailures, PathToTextNeverPassesAPartialTextAsWhole) {
  // The extended SAS node is written in several pieces: whichever growth of the text fails, the
  // walk fails, and a text with a piece missing is never passed on as the path's.
  // Four SAS nodes make the text longer than the walker's working text, so that it grows.
  const std::string SasEx = "/SasEx(0x5000,0,1,SATA,External,Expanded,5)";
  // The binary path stays small, 12 + 6 + 4 * 24 + 16 + 4 = 134 bytes; it is the printed text that
  // has to be long.
  const auto Path = ParsePath("PciRoot(0x0)/Pci(0x3,0x0)" + SasEx + SasEx + SasEx + SasEx +
                              "/NVMe(0x1,00-11-22-33-44-55-66-77)");
  ASSERT_TRUE(Path.has_value());
  // The two 64-bit numbers are printed with all 16 digits, so 0x5000 and 0 take 18 characters
  // each. That brings one SasEx node to 76 characters with its slash.
  const std::string SasExText =
      "/SasEx(0x0000000000005000,0x0000000000000000,0x1,SATA,External,Expanded,0x5)";
  // The full text is pinned down before the sweep: 25 characters for the first two nodes, 4 * 76
  // for the SAS nodes and 34 for NVMe, 363 in all. Shortening the path could keep the text from
  // growing and leave the sweep with too little to fail.
  EXPECT_EQ(PathText(*Path), "PciRoot(0x0)/Pci(0x3,0x0)" + SasExText + SasExText + SasExText +
                                 SasExText + "/NVMe(0x1,00-11-22-33-44-55-66-77)");
  // With a count below 2 the sweep would not have covered a failure that comes after some text has
  // already been stored, which is the case where a partial text could pass as whole.
  EXPECT_GE(SweepPathToText(Firmware, *Path), 2u) << "the text grows more than once";
}

} // namespace
