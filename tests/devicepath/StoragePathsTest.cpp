// Whole paths through storage nodes, text to bytes to text, with and without DisplayOnly; and the
// walkers under allocation failures on those paths.
#include "devicepath/PathText.h"

#include "DevicePathSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace devicepath_test;

// Whole device paths, several nodes long, are parsed to bytes, printed with and without
// DisplayOnly, and parsed again from the printed text. Two further tests make the pool fail its
// first allocation, then its second and so on, until a run ends before the chosen one is reached.
// In both directions a failure must give no result at all and leave no block allocated, which the
// tests read from the pool's counters.
struct StoragePathCase {
  const char *Text;
  const char *Bytes;       // end node included
  const char *Back;        // the text the bytes give; null when the same as Text
  const char *DisplayText; // with DisplayOnly; null when the same as Back
  const char *Reason;
};

// The path text names the case here; Reason goes into the trace of the test body.
void PrintTo(const StoragePathCase &Case, std::ostream *Out) {
  *Out << CaseName(Case.Text);
}

class StoragePaths : public FirmwareTest, public ::testing::WithParamInterface<StoragePathCase> {};

TEST_P(StoragePaths, ConvertBothWays) {
  const StoragePathCase &Case = GetParam();
  SCOPED_TRACE(Case.Reason);
  const auto Path = ParsePath(Case.Text);
  ASSERT_TRUE(Path.has_value());
  // Compared as spaced hexadecimal text, so that a failure shows the two byte strings and where
  // they part.
  EXPECT_EQ(SpacedHex(*Path), SpacedHex(HexBytes(Case.Bytes)));
  // The null columns fall back in a chain: Back to Text, and DisplayText to Back rather than to
  // Text. For Sata(2,,1) both walks are thus expected to print Sata(0x2,0xFFFF,0x1).
  const std::string Back = Case.Back != nullptr ? Case.Back : Case.Text;
  EXPECT_EQ(WalkPath(*Path, false), Back);
  EXPECT_EQ(WalkPath(*Path, true), Case.DisplayText != nullptr ? Case.DisplayText : Back);
  // Only the full text is read back. The display text may have lost data: Ata(0x0) no longer says
  // that the channel was Secondary.
  const auto Again = ParsePath(Back);
  ASSERT_TRUE(Again.has_value());
  EXPECT_EQ(SpacedHex(*Again), SpacedHex(*Path)) << "read back from " << Back;
}

// A comma outside parentheses ends an instance, stored as 7F 01 04 00, while the path itself ends
// in 7F FF 04 00. PCI nodes store the function before the device, so Pci(0x1F,0x1) is 01 1F. The
// SAS target's topology 62 01 is 2 + 0x20 + 0x40 with bay 2 stored as 1. In the last row the
// generic text keeps its five data bytes and so a Length of 9, which is why it does not turn into
// Sata when printed.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoragePaths,
    ::testing::Values(
        StoragePathCase{"PciRoot(0x0)/Pci(0x17,0x0)/Sata(0x0,0xFFFF,0x0)",
                        "02 01 0C 00 D0 41 03 0A 00 00 00 00  01 01 06 00 00 17"
                        "  03 12 0A 00 00 00 FF FF 00 00  7F FF 04 00",
                        nullptr, nullptr, "a disk straight on a SATA port"},
        StoragePathCase{"PciRoot(0x0)/Pci(0x1D,0x0)/NVMe(0x1,00-00-00-00-00-00-00-00)",
                        "02 01 0C 00 D0 41 03 0A 00 00 00 00  01 01 06 00 00 1D"
                        "  03 17 10 00 01 00 00 00 00 00 00 00 00 00 00 00  7F FF 04 00",
                        nullptr, nullptr, "an NVMe namespace"},
        StoragePathCase{"PciRoot(0)/Pci(0x17,0)/Sata(2,,1)",
                        "02 01 0C 00 D0 41 03 0A 00 00 00 00  01 01 06 00 00 17"
                        "  03 12 0A 00 02 00 FF FF 01 00  7F FF 04 00",
                        "PciRoot(0x0)/Pci(0x17,0x0)/Sata(0x2,0xFFFF,0x1)", nullptr,
                        "written loosely, printed in full"},
        StoragePathCase{"PciRoot(0x0)/Pci(0x1F,0x1)/Ata(Secondary,Master,0x0)",
                        "02 01 0C 00 D0 41 03 0A 00 00 00 00  01 01 06 00 01 1F"
                        "  03 01 08 00 01 00 00 00  7F FF 04 00",
                        nullptr, "PciRoot(0x0)/Pci(0x1F,0x1)/Ata(0x0)",
                        "DisplayOnly shortens the ATA node alone"},
        StoragePathCase{
            "PciRoot(0x0)/Pci(0x3,0x0)/SasEx(0x500605B000000001,0x0000000000000000,0x0,SAS,"
            "External,Expanded,0x2)/Unit(0x1)",
            "02 01 0C 00 D0 41 03 0A 00 00 00 00  01 01 06 00 00 03"
            "  03 16 18 00 50 06 05 B0 00 00 00 01 00 00 00 00 00 00 00 00 62 01 00 00"
            "  03 11 05 00 01  7F FF 04 00",
            nullptr, nullptr, "an extended SAS target, then a logical unit"},
        StoragePathCase{
            "PciRoot(0x0)/Pci(0x2,0x0)/Scsi(0x1,0x0),PciRoot(0x0)/Pci(0x2,0x1)/"
            "Fibre(0x2100000000000001,0x0)/FibreEx(0x2100000000000002,0x0000000000000003)",
            "02 01 0C 00 D0 41 03 0A 00 00 00 00  01 01 06 00 00 02"
            "  03 02 08 00 01 00 00 00  7F 01 04 00"
            "  02 01 0C 00 D0 41 03 0A 00 00 00 00  01 01 06 00 01 02"
            "  03 03 18 00 00 00 00 00 01 00 00 00 00 00 00 21 00 00 00 00 00 00 00 00"
            "  03 15 18 00 00 00 00 00 21 00 00 00 00 00 00 02 00 00 00 00 00 00 00 03"
            "  7F FF 04 00",
            nullptr, nullptr, "two instances"},
        StoragePathCase{"PciRoot(0x0)/Pci(0x1A,0x0)/eMMC(0x0)/Ctrl(0x0)/UFS(0x0,0x1)",
                        "02 01 0C 00 D0 41 03 0A 00 00 00 00  01 01 06 00 00 1A"
                        "  03 1D 05 00 00  01 05 08 00 00 00 00 00  03 19 06 00 00 01  7F FF 04 00",
                        nullptr, nullptr, "one-byte and two-byte nodes"},
        StoragePathCase{"PciRoot(0x0)/Pci(0x1C,0x0)/I1394(0000000000ABCDEF)/I2O(0x5)/SD(0x1)",
                        "02 01 0C 00 D0 41 03 0A 00 00 00 00  01 01 06 00 00 1C"
                        "  03 04 10 00 00 00 00 00 EF CD AB 00 00 00 00 00"
                        "  03 06 08 00 05 00 00 00  03 1A 05 00 01  7F FF 04 00",
                        nullptr, nullptr, "the 1394 identifier without 0x"},
        StoragePathCase{"Msg(0x12,0100FFFF00)/Sata(1)",
                        "03 12 09 00 01 00 FF FF 00  03 12 0A 00 01 00 FF FF 00 00  7F FF 04 00",
                        "Msg(0x12,0100FFFF00)/Sata(0x1,0xFFFF,0x0)", nullptr,
                        "a SATA node one byte short stays generic"}));

class StoragePathFailures : public FirmwareTest {};

TEST_F(StoragePathFailures, TextToPathGivesNoPathAndLeaksNothing) {
  const char16_t *Text = u"PciRoot(0x0)/Pci(0x3,0x0)/SasEx(0x5000,0,1,SATA,External,Expanded,5)"
                         u"/Unit(1),PciRoot(0x0)/Pci(0x1D,0x0)/NVMe(0x1,00-11-22-33-44-55-66-77)";
  UINTN Failing = 1;
  for (;; ++Failing) {
    SCOPED_TRACE(::testing::Message() << "allocation " << Failing << " fails");
    // The count runs on from one pass to the next, so only its growth during the call says how
    // many allocations that call made.
    const UINT64 Before = Firmware.Pool().AllocationCount();
    Firmware.Pool().FailAllocation(Failing);
    DevicePathNode *Path = nullptr;
    UINTN Position = 0;
    const EFI_STATUS Status = TextToPath(Text, &Path, &Position);
    // If a full run makes 12 allocations, Failing at 13 is never reached: 12 >= 13 is false, and
    // the sweep is complete.
    const bool Reached = Firmware.Pool().AllocationCount() - Before >= Failing;
    // Disarmed before anything is checked, since a failure not yet reached would otherwise hit
    // some later allocation.
    Firmware.Pool().FailAllocation(0);
    if (!Reached) {
      ASSERT_EQ(Status, EFI_SUCCESS);
      // The node sizes in path order, with 4 for the end of the first instance and 4 for the end
      // of the path: 89 bytes.
      EXPECT_EQ(TakePath(Path).size(), 12u + 6 + 24 + 5 + 4 + 12 + 6 + 16 + 4);
      break;
    }
    EXPECT_EQ(Status, EFI_OUT_OF_RESOURCES);
    EXPECT_EQ(Path, nullptr);
    // Covers the nodes parsed before the failing allocation as well, which TextToPath has to free
    // itself because the caller gets no pointer to them.
    EXPECT_EQ(Firmware.Pool().LiveBlockCount(), 0u) << "leaked";
    ASSERT_LT(Failing, 1000u) << "no end to the sweep";
  }
  // Failing ends one past the number of allocations in a full run, so more than 8 means at least
  // eight were made, and each was failed once.
  EXPECT_GT(Failing, 8u) << "one allocation for each of the eight nodes at least";
}

TEST_F(StoragePathFailures, PathToTextNeverPassesAPartialTextAsWhole) {
  // The extended SAS node is written in several pieces: whichever growth of the text fails, the
  // walk fails, and a text with a piece missing is never passed on as the path's.
  // Four SAS nodes make the text longer than the walker's working text, so that it grows.
  const std::string SasEx = "/SasEx(0x5000,0,1,SATA,External,Expanded,5)";
  // Parsed before any failure is armed, so that the sweep fails allocations of the walk alone.
  const auto Path = ParsePath("PciRoot(0x0)/Pci(0x3,0x0)" + SasEx + SasEx + SasEx + SasEx +
                              "/NVMe(0x1,00-11-22-33-44-55-66-77)");
  ASSERT_TRUE(Path.has_value());
  // Printing pads both 64-bit numbers to sixteen digits and writes port and bay in hexadecimal, so
  // the expected text differs from the one parsed above.
  const std::string SasExText =
      "/SasEx(0x0000000000005000,0x0000000000000000,0x1,SATA,External,Expanded,0x5)";
  const std::string Whole = "PciRoot(0x0)/Pci(0x3,0x0)" + SasExText + SasExText + SasExText +
                            SasExText + "/NVMe(0x1,00-11-22-33-44-55-66-77)";
  UINTN Failing = 1;
  for (;; ++Failing) {
    SCOPED_TRACE(::testing::Message() << "allocation " << Failing << " fails");
    const UINT64 Before = Firmware.Pool().AllocationCount();
    Firmware.Pool().FailAllocation(Failing);
    const auto Written = WalkPath(*Path, false);
    const bool Reached = Firmware.Pool().AllocationCount() - Before >= Failing;
    Firmware.Pool().FailAllocation(0);
    // Checked on success too, since Written holds no pool block even when the walk succeeds.
    EXPECT_EQ(Firmware.Pool().LiveBlockCount(), 0u) << "leaked";
    if (!Reached) {
      // An empty optional never equals a string, so this also fails if the walk gave nothing.
      EXPECT_EQ(Written, Whole);
      break;
    }
    // The message is built only when the expectation fails, which is when Written has a value to
    // show.
    EXPECT_FALSE(Written.has_value()) << *Written;
    ASSERT_LT(Failing, 1000u) << "no end to the sweep";
  }
  // At least two allocations. With a shorter path the first working text could suffice, and the
  // sweep would pass without ever failing a growth.
  EXPECT_GE(Failing, 3u) << "the text grows more than once";
}

} // namespace
