// Hardware nodes: each keyword's text to bytes, the bytes checked field by field, and back.
#include "devicepath/HardwareNodes.h"

#include "DevicePathSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace devicepath_test;

// Drives the shared round-trip check with one table row per case: the arguments go through the
// keyword's parser, the node bytes must equal the row's hex, and those bytes must print as the
// row's text and parse back to themselves. The rows concentrate on where text and node differ:
// argument order, absent numbers, values wider than their field, and numbers past 64 bits. No row
// has a separate display text, so DisplayOnly must make no difference to these nodes.
class HardwareNodes : public FirmwareTest, public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(HardwareNodes, ConvertBothWays) {
  CheckRoundTrip(GetParam());
}

// Lengths and numbers in the hex are little-endian, and each Length counts its four header bytes:
// BMC has 4 + 1 + 8 = 13, so 0D 00. Too wide and too large are different cases. 0x100000000 fits
// 64 bits, so a 32-bit field keeps its low half, 0; 99999999999999999999 does not, becomes all
// ones first, and so leaves FF FF FF FF.
INSTANTIATE_TEST_SUITE_P(
    Cases, HardwareNodes,
    ::testing::Values(
        RoundTripCase{"Pci", "0x1F,7", "01 01 06 00 07 1F", "Pci(0x1F,0x7)", nullptr, true,
                      "device first in text, second in the node"},
        RoundTripCase{"Pci", "3", "01 01 06 00 00 03", "Pci(0x3,0x0)", nullptr, true,
                      "a missing function is 0"},
        RoundTripCase{"Pci", "256,1", "01 01 06 00 01 00", "Pci(0x0,0x1)", nullptr, true,
                      "256 cut to 8 bits"},
        RoundTripCase{"Pci", "", "01 01 06 00 00 00", "Pci(0x0,0x0)", nullptr, true,
                      "no arguments"},
        RoundTripCase{"PcCard", "2", "01 02 05 00 02", "PcCard(0x2)", nullptr, true, ""},
        RoundTripCase{"MemoryMapped", "11,0xA000,0xAFFF",
                      "01 03 18 00  0B 00 00 00  00 A0 00 00 00 00 00 00  FF AF 00 00 00 00 00 00",
                      "MemoryMapped(0xB,0xA000,0xAFFF)", nullptr, true, ""},
        RoundTripCase{"MemoryMapped", "1,4096,8191",
                      "01 03 18 00  01 00 00 00  00 10 00 00 00 00 00 00  FF 1F 00 00 00 00 00 00",
                      "MemoryMapped(0x1,0x1000,0x1FFF)", nullptr, true,
                      "addresses decimal without the prefix"},
        RoundTripCase{"MemoryMapped", "0x100000000,0xFFFFFFFFFFFFFFFF,18446744073709551616",
                      "01 03 18 00  00 00 00 00  FF FF FF FF FF FF FF FF  FF FF FF FF FF FF FF FF",
                      "MemoryMapped(0x0,0xFFFFFFFFFFFFFFFF,0xFFFFFFFFFFFFFFFF)", nullptr, true,
                      "type keeps 32 bits; 64-bit addresses; overflow is all ones"},
        RoundTripCase{"Ctrl", "0x10", "01 05 08 00 10 00 00 00", "Ctrl(0x10)", nullptr, true, ""},
        RoundTripCase{"Ctrl", "99999999999999999999", "01 05 08 00 FF FF FF FF", "Ctrl(0xFFFFFFFF)",
                      nullptr, true, "above 2^64 - 1: all 32 bits set"},
        RoundTripCase{"BMC", "1,1000", "01 06 0D 00 01 00 10 00 00 00 00 00 00", "BMC(0x1,0x1000)",
                      nullptr, true, "the base address is always hex"},
        RoundTripCase{"BMC", "1,0x1000", "01 06 0D 00 01 00 10 00 00 00 00 00 00",
                      "BMC(0x1,0x1000)", nullptr, true, "with or without the prefix"},
        RoundTripCase{"BMC", "1,10", "01 06 0D 00 01 10 00 00 00 00 00 00 00", "BMC(0x1,0x10)",
                      nullptr, true, "10 is 0x10"},
        RoundTripCase{"BMC", "0x102,123456789ABCDEF0", "01 06 0D 00 02 F0 DE BC 9A 78 56 34 12",
                      "BMC(0x2,0x123456789ABCDEF0)", nullptr, true,
                      "unaligned 64-bit field at offset 5"}));

} // namespace
