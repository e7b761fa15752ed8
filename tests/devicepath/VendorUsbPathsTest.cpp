// Whole paths of vendor, USB and UART nodes through the walkers, with and without shortcuts, and
// the walkers' allocation failures on them: a text that could not grow is never a success.
#include "devicepath/PathText.h"

#include "DevicePathSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace devicepath_test;

// Takes complete device paths that mix PCI, serial, USB, UART and vendor nodes from text to bytes
// and back. Constants hold the bytes of nodes that recur, and Join strings them together into the
// expected bytes for a table of paths. Separate tests follow a UART with zero values through
// repeated conversions, and sweep both directions for allocation failures with one long path that
// has the same text with and without shortcuts.
constexpr const char *PciRootZero = "02 01 0C 00 D0 41 03 0A 00 00 00 00";
// Acpi(PNP0501,0x0) and Serial(0x0) both give these bytes, so the keyword that was written cannot
// be recovered and the path prints as Serial.
constexpr const char *SerialZero = "02 01 0C 00 D0 41 01 05 00 00 00 00";
constexpr const char *Uart115200 = "03 0E 13 00 00 00 00 00 00 C2 01 00 00 00 00 00 08 01 01";
constexpr const char *PcAnsiNode = "03 0A 14 00 53 47 C1 E0 BE F9 D2 11 9A 0C 00 90 27 3F C1 4D";
// The GUID alone. Rows put the header 03 0A 18 00 before it and a 4-byte map after it, making 24
// bytes.
constexpr const char *FlowControlGuid = "9D 9A 49 37 2F 54 89 4C A0 26 35 DA 14 20 94 E4";
// Ends the whole path. Between two instances, written with a comma in the text, stands 7F 01 04 00
// instead.
constexpr const char *End = "7F FF 04 00";

// Takes std::string elements so that a row can mix the constants with strings it puts together
// itself.
std::string Join(std::initializer_list<std::string> Nodes) {
  std::string Hex;
  for (const std::string &Node : Nodes) {
    // The space keeps the last byte of one node apart from the first byte of the next; one is left
    // over at the end.
    Hex += Node + " ";
  }
  return Hex;
}

// Back and ShortcutText are given where the printed path differs from the text that was parsed.
// The serial number 4C53/1(2) has 9 characters, so its node is 10 + 18 = 28 bytes, 0x1C, and its
// slash and parentheses must not end the node's text early. The SAS disk in bay 3 has the topology
// 0x0272, stored as 72 02: 2 in the high byte for the bay less one, and 0x72 for SATA, External
// and Expanded with a bay.
INSTANTIATE_TEST_SUITE_P(
    VendorUsb, PathCases,
    ::testing::Values(
        PathCase{
            .Text = "PciRoot(0x0)/Pci(0x1F,0x0)/Acpi(PNP0501,0x0)/Uart(115200,8,N,1)/VenPcAnsi()",
            .PathBytes = Join({PciRootZero, "01 01 06 00 00 1F", SerialZero, Uart115200, PcAnsiNode,
                               End}),
            .Back = "PciRoot(0x0)/Pci(0x1F,0x0)/Serial(0x0)/Uart(115200,8,N,1)/"
                    "VenMsg(E0C14753-F9BE-11D2-9A0C-0090273FC14D)",
            .ShortcutText = "PciRoot(0x0)/Pci(0x1F,0x0)/Serial(0x0)/Uart(115200,8,N,1)/VenPcAnsi()",
            .Reason = "a serial console: the terminal type needs shortcuts"},
        PathCase{.Text = "VenHw(99E275E7-75A0-4B37-A2E6-C5385E6C00CB,0A1B2C3D)/Ctrl(0x2)",
                 .PathBytes = Join(
                     {"01 04 18 00 E7 75 E2 99 A0 75 37 4B A2 E6 C5 38 5E 6C 00 CB 0A 1B 2C 3D",
                      "01 05 08 00 02 00 00 00", End}),
                 .Reason = "a hardware vendor node with data"},
        PathCase{
            .Text = "PciRoot(0x0)/Pci(0x14,0x0)/USB(0x2,0x0)/UsbMassStorage(0x781,0x5581,0x6,0x50)",
            .PathBytes = Join({PciRootZero, "01 01 06 00 00 14", "03 05 06 00 02 00",
                               "03 0F 0B 00 81 07 81 55 08 06 50", End}),
            .Reason = "a USB stick by port and by class"},
        PathCase{
            .Text =
                "PciRoot(0x0)/Pci(0x14,0x0)/USB(0x2,0x0)/UsbWwid(0x781,0x5581,0x0,\"4C53/1(2)\")",
            .PathBytes = Join({PciRootZero, "01 01 06 00 00 14", "03 05 06 00 02 00",
                               std::string("03 10 1C 00 00 00 81 07 81 55 ") +
                                   "34 00 43 00 35 00 33 00 2F 00 31 00 28 00 32 00 29 00",
                               End}),
            .Reason = "a serial number with a slash and parentheses inside its node"},
        PathCase{
            .Text = "Serial(0x1)/Uart(DEFAULT,DEFAULT,D,D)/UartFlowCtrl(XonXoff)/VenUtf8(),"
                    "Serial(0x2)/Uart(9600,7,E,2)/VenMsg(37499A9D-542F-4C89-A026-35DA142094E4,"
                    "03000000)/VenVt100Plus()",
            .PathBytes = Join({"02 01 0C 00 D0 41 01 05 01 00 00 00",
                               "03 0E 13 00 00 00 00 00 00 C2 01 00 00 00 00 00 08 00 00",
                               std::string("03 0A 18 00 ") + FlowControlGuid + " 02 00 00 00",
                               "03 0A 14 00 D6 A0 15 AD EC 8B CF 4A A0 73 D0 1D E7 7E 2D 88",
                               "7F 01 04 00", "02 01 0C 00 D0 41 01 05 02 00 00 00",
                               "03 0E 13 00 00 00 00 00 80 25 00 00 00 00 00 00 07 02 03",
                               std::string("03 0A 18 00 ") + FlowControlGuid + " 03 00 00 00",
                               "03 0A 14 00 0B C7 AE 7B E0 57 76 4C 8E 87 2F 9E 28 08 83 43", End}),
            .Back = "Serial(0x1)/Uart(115200,8,D,D)/"
                    "VenMsg(37499A9D-542F-4C89-A026-35DA142094E4,02000000)/"
                    "VenMsg(AD15A0D6-8BEC-4ACF-A073-D01DE77E2D88),"
                    "Serial(0x2)/Uart(9600,7,E,2)/"
                    "VenMsg(37499A9D-542F-4C89-A026-35DA142094E4,03000000)/"
                    "VenMsg(7BAEC70B-57E0-4C76-8E87-2F9E28088343)",
            .ShortcutText = "Serial(0x1)/Uart(115200,8,D,D)/UartFlowCtrl(XonXoff)/VenUtf8(),"
                            "Serial(0x2)/Uart(9600,7,E,2)/"
                            "VenMsg(37499A9D-542F-4C89-A026-35DA142094E4,03000000)/VenVt100Plus()",
            .Reason = "two consoles; a flow-control map of 3 keeps a node text of its own"},
        PathCase{.Text = "PciRoot(0x0)/Pci(0x2,0x0)/SAS(0x5000C50012345678,0x0,0x1,SATA,External,"
                         "Expanded,0x3,0x0)/VenMedia(8BE4DF61-93CA-11D2-AA0D-00E098032B8C)",
                 .PathBytes = Join(
                     {PciRootZero, "01 01 06 00 00 02",
                      std::string("03 0A 2C 00 B4 DD 87 D4 8B 00 D9 11 AF DC 00 10 83 FF CA 4D ") +
                          "00 00 00 00 78 56 34 12 00 C5 00 50 00 00 00 00 00 00 00 00 72 02 01 00",
                      "04 03 14 00 61 DF E4 8B CA 93 D2 11 AA 0D 00 E0 98 03 2B 8C", End}),
                 .Back = "PciRoot(0x0)/Pci(0x2,0x0)/VenMsg(D487DDB4-008B-11D9-AFDC-001083FFCA4D,"
                         "000000007856341200C50050000000000000000072020100)/"
                         "VenMedia(8BE4DF61-93CA-11D2-AA0D-00E098032B8C)",
                 .ShortcutText =
                     "PciRoot(0x0)/Pci(0x2,0x0)/SAS(0x5000C50012345678,0x0,0x1,SATA,External,"
                     "Expanded,0x3,0x0)/VenMedia(8BE4DF61-93CA-11D2-AA0D-00E098032B8C)",
                 .Reason = "a SAS disk"}));

class VendorUsbRounds : public FirmwareTest {};

TEST_F(VendorUsbRounds, AZeroUartRateSettlesOnTheDefaultsAfterOneRound) {
  // A text without numbers gives a rate and data bits of 0, written "DEFAULT", which reads as
  // 115200 and 8; from there the text gives the same bytes every round.
  const auto First = ParsePath("Serial(0x0)/Uart(?,,,)/Uart(0,0,D,D)");
  // Both UART nodes hold zeros by now: the question mark and the empty arguments give the same
  // values as the explicit 0,0,D,D.
  ASSERT_TRUE(First.has_value());
  const std::string Text = PathText(*First, false, false);
  EXPECT_EQ(Text, "Serial(0x0)/Uart(DEFAULT,DEFAULT,D,D)/Uart(DEFAULT,DEFAULT,D,D)");
  const auto Second = ParsePath(Text);
  ASSERT_TRUE(Second.has_value());
  // The first round is expected to change the bytes, because the word DEFAULT stands for real
  // values when it is read.
  EXPECT_NE(Second, First);
  EXPECT_EQ(PathText(*Second, false, false), "Serial(0x0)/Uart(115200,8,D,D)/Uart(115200,8,D,D)");
  // From the second path on, text and bytes no longer change.
  EXPECT_EQ(ParsePath(PathText(*Second, false, false)), Second);
}

// ---- Allocation failures -----------------------------------------------------------------------

class VendorUsbPathFaults : public FirmwareTest {};

// Long vendor data goes out in several pieces and a long serial number in one: each growth of
// the text may fail.
const std::string FaultPathText =
    "VenHw(99E275E7-75A0-4B37-A2E6-C5385E6C00CB," + std::string(200, 'A') +
    ")/USB(0x2,0x0)/UsbWwid(0x781,0x5581,0x0,\"" + std::string(300, 'S') +
    "\")/Uart(115200,8,N,1)/UsbHID(0x1,0x2,0x3,0x4)";

// First checks that the path prints in full when nothing fails, then sweeps the same conversion
// for failures, once without and once with shortcuts.
TEST_F(VendorUsbPathFaults, AWalkWhoseTextCannotGrowIsNoSuccess) {
  const auto Path = ParsePath(FaultPathText);
  ASSERT_TRUE(Path.has_value());
  for (bool AllowShortcuts : {false, true}) {
    SCOPED_TRACE(AllowShortcuts ? "with shortcuts" : "without shortcuts");
    // One expected text serves both passes: the vendor GUID has no short form here, and the other
    // nodes print the same either way. The constant is also written just as the printer writes it,
    // with upper-case digits and 0x prefixes.
    EXPECT_EQ(PathText(*Path, false, AllowShortcuts), FaultPathText);
    // A lower bound, so that a different growth step does not break the test, while a text too
    // short to grow repeatedly would.
    EXPECT_GE(SweepPathToText(Firmware, *Path, false, AllowShortcuts), 3u);
  }
}

// The opposite direction: the same text is parsed while allocations fail.
TEST_F(VendorUsbPathFaults, ATextWhoseNodesCannotBeBuiltGivesNoPath) {
  // The copy of the text and the nodes VenHw, USB, UsbWwid, Uart and UsbHID account for six; what
  // the growing path adds depends on how it grows, so the count is not fixed.
  EXPECT_GE(SweepTextToPath(Firmware, FaultPathText), 6u)
      << "the copy, five nodes and the path's growth";
}

} // namespace
