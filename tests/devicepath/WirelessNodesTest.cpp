// Wireless and naming nodes: each keyword's text to bytes and back, nodes that no parser makes
// (short lists, partial slots, bytes past a NUL), and the limits of the DNS list and the URI.
#include "devicepath/WirelessNodes.h"
#include "devicepath/PathText.h"

#include "DevicePathSupport.h"
#include "support/GuardedBlock.h"

#include <gtest/gtest.h>

namespace {

using namespace devicepath_test;

// Two tables and a set of single tests drive the keyword parsers and the node-to-text converters
// through the shared helpers. Rows of the first table go to CheckRoundTrip, which starts from a
// keyword and its arguments; rows of the second go to CheckNodeText, which starts from raw bytes.
// The WirelessLimits tests call ParseKeyword, TextToPath or a converter directly and also watch
// the fixture's memory pool: how many allocations a call makes, whether blocks stay live, and what
// happens when an allocation fails. Those pool checks compare the counter before and after a call,
// so set-up has to come before the first reading.
class WirelessNodes : public FirmwareTest, public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(WirelessNodes, ConvertBothWays) {
  CheckRoundTrip(GetParam());
}

// A row gives the keyword, its arguments, the node's bytes and the text printed from them, which
// may differ from the arguments: "12345" prints as twelve zeros. The third and fourth bytes are
// the length, low byte first, and must agree with the data. For two DNS servers, 25 00 is 37: 4
// bytes of header, 1 for the address family and 2 x 16 for the slots. A Wi-Fi node stays at 0x24,
// or 4 + 32, however short the SSID.
INSTANTIATE_TEST_SUITE_P(
    Cases, WirelessNodes,
    ::testing::Values(
        RoundTripCase{"Bluetooth", "001122334455", "03 1B 0A 00  001122334455",
                      "Bluetooth(001122334455)", nullptr, true, "address bytes in text order"},
        RoundTripCase{"Bluetooth", "aabbccddeeff00", "03 1B 0A 00  AABBCCDDEEFF",
                      "Bluetooth(AABBCCDDEEFF)", nullptr, true,
                      "digits past the twelfth are not read"},
        RoundTripCase{"Bluetooth", "00:11:22:33:44:55", "03 1B 0A 00  000000000000",
                      "Bluetooth(000000000000)", nullptr, true,
                      "separators are no hex digits: the address stays zero"},
        RoundTripCase{"Bluetooth", "12345", "03 1B 0A 00  000000000000", "Bluetooth(000000000000)",
                      nullptr, true, "too few digits"},
        RoundTripCase{"BluetoothLE", "001122334455,1", "03 1E 0B 00  001122334455  01",
                      "BluetoothLE(001122334455,0x01)", nullptr, true,
                      "the address type in two digits"},
        RoundTripCase{"BluetoothLE", "001122334455,0x1AB", "03 1E 0B 00  001122334455  AB",
                      "BluetoothLE(001122334455,0xAB)", nullptr, true,
                      "the address type keeps 8 bits"},
        RoundTripCase{"BluetoothLE", ",", "03 1E 0B 00  000000000000  00",
                      "BluetoothLE(000000000000,0x00)", nullptr, true, "empty arguments"},
        RoundTripCase{
            "Wi-Fi", "home",
            "03 1C 24 00  686F6D6500000000000000000000000000000000000000000000000000000000",
            "Wi-Fi(home)", nullptr, true, "28 zero bytes after the SSID"},
        RoundTripCase{
            "Wi-Fi", "0123456789abcdefghijklmnopqrstuvwxyzABCD",
            "03 1C 24 00  303132333435363738396162636465666768696A6B6C6D6E6F70717273747576",
            "Wi-Fi(0123456789abcdefghijklmnopqrstuv)", nullptr, true,
            "cut to its first 32 characters, no terminator"},
        RoundTripCase{
            "Wi-Fi", "",
            "03 1C 24 00  0000000000000000000000000000000000000000000000000000000000000000",
            "Wi-Fi()", nullptr, true, "an empty SSID"},
        RoundTripCase{
            "Wi-Fi", "my net,x",
            "03 1C 24 00  6D79206E65740000000000000000000000000000000000000000000000000000",
            "Wi-Fi(my net)", nullptr, true, "a comma ends the SSID"},
        RoundTripCase{
            "Wi-Fi",
            "caf\xC3\xA9"
            "\xC5\x81"
            "",
            "03 1C 24 00  636166E941000000000000000000000000000000000000000000000000000000",
            "Wi-Fi(caf\xC3\xA9"
            "A)",
            nullptr, true, "each character keeps its low 8 bits"},
        RoundTripCase{
            "Dns", "192.168.0.1,192.168.0.2",
            "03 1F 25 00  00  C0A80001000000000000000000000000  C0A80002000000000000000000000000",
            "Dns(192.168.0.1,192.168.0.2)", nullptr, true, "two IPv4 servers in slots of 16 bytes"},
        RoundTripCase{"Dns", "2001:1234:0:0:0:0:0:1",
                      "03 1F 15 00  01  20011234000000000000000000000001",
                      "Dns(2001:1234:0000:0000:0000:0000:0000:0001)", nullptr, true,
                      "an IPv6 server fills its slot"},
        RoundTripCase{"Dns", "192.168.0.1,,192.168.0.2",
                      "03 1F 35 00  00  C0A80001000000000000000000000000  "
                      "00000000000000000000000000000000  C0A80002000000000000000000000000",
                      "Dns(192.168.0.1,0.0.0.0,192.168.0.2)", nullptr, true,
                      "an empty server in the middle counts"},
        RoundTripCase{"Dns", "192.168.0.1,", "03 1F 15 00  00  C0A80001000000000000000000000000",
                      "Dns(192.168.0.1)", nullptr, true, "a trailing comma adds no server"},
        RoundTripCase{"Dns", "10.0.0.1/32", "03 1F 15 00  00  0A000001000000000000000000000000",
                      "Dns(10.0.0.1)", nullptr, true,
                      "the largest prefix length keeps the address"},
        RoundTripCase{
            "Dns", ",,",
            "03 1F 25 00  00  00000000000000000000000000000000  00000000000000000000000000000000",
            "Dns(0.0.0.0,0.0.0.0)", nullptr, true, "two empty servers"},
        RoundTripCase{
            "Dns", "10.0.0.1,2001:1234:0:0:0:0:0:1",
            "03 1F 25 00  00  0A000001000000000000000000000000  00000000000000000000000000000000",
            "Dns(10.0.0.1,0.0.0.0)", nullptr, true,
            "the first separator is a dot: both IPv4, the second refused"},
        RoundTripCase{
            "Dns", "::1,10.0.0.1",
            "03 1F 25 00  01  00000000000000000000000000000001  00000000000000000000000000000000",
            "Dns(0000:0000:0000:0000:0000:0000:0000:0001,0000:0000:0000:0000:0000:0000:0000:0000)",
            nullptr, true, "the first separator is a colon: both IPv6"},
        RoundTripCase{
            "Dns", "fe80::1/64,fe80::2",
            "03 1F 25 00  01  FE800000000000000000000000000001  FE800000000000000000000000000002",
            "Dns(FE80:0000:0000:0000:0000:0000:0000:0001,FE80:0000:0000:0000:0000:0000:0000:0002)",
            nullptr, true, "a prefix length is read and dropped"},
        RoundTripCase{"Dns", "name", "03 1F 15 00  00  00000000000000000000000000000000",
                      "Dns(0.0.0.0)", nullptr, true, "neither separator: IPv4, refused"},
        RoundTripCase{"Uri", "urn:x", "03 18 09 00  75726E3A78", "Uri(urn:x)", nullptr, true,
                      "no terminator"},
        RoundTripCase{"Uri", "", "03 18 04 00", "Uri()", nullptr, true,
                      "an empty URI is the header alone"},
        RoundTripCase{"Uri", "a,b", "03 18 05 00  61", "Uri(a)", nullptr, true,
                      "a comma ends the URI"},
        RoundTripCase{"Uri", "http://host/a/b?q=(1)",
                      "03 18 19 00  687474703A2F2F686F73742F612F623F713D283129",
                      "Uri(http://host/a/b?q=(1))", nullptr, true,
                      "slashes and balanced parentheses"},
        RoundTripCase{"Uri",
                      "http://h\xC3\xA9"
                      "/",
                      "03 18 0E 00  687474703A2F2F68E92F",
                      "Uri(http://h\xC3\xA9"
                      "/)",
                      nullptr, true, "a character above 0x7F keeps its 8 bits"}));

// Cases that begin with bytes, so a length can disagree with what a keyword's parser would write.
class WirelessNodeTexts : public FirmwareTest,
                          public ::testing::WithParamInterface<NodeTextCase> {};

TEST_P(WirelessNodeTexts, ShowWhatTheirLengthHolds) {
  CheckNodeText(GetParam());
}

// The DNS rows stand on both sides of the smallest length with a whole slot, 4 + 1 + 16 = 21. At
// 0x14, or 20 bytes, the text falls back to Msg, which still shows the data; at 0x16, or 22 bytes,
// (22 - 5) / 16 gives one server and the last byte, EE, goes unprinted.
INSTANTIATE_TEST_SUITE_P(
    Cases, WirelessNodeTexts,
    ::testing::Values(
        NodeTextCase{"03 1F 04 00", "Msg(0x1F)", nullptr,
                     "Dns of 4 bytes holds no server: generic"},
        NodeTextCase{"03 1F 05 00  00", "Msg(0x1F,00)", nullptr,
                     "Dns of 5 bytes holds no server: generic"},
        NodeTextCase{"03 1F 14 00  00  010203040000000000000000000000",
                     "Msg(0x1F,00010203040000000000000000000000)", nullptr,
                     "Dns of 20 bytes holds no server: generic"},
        NodeTextCase{"03 1F 16 00  00  01020304000000000000000000000000  EE", "Dns(1.2.3.4)",
                     nullptr, "whole slots only: a remainder is not read"},
        NodeTextCase{"03 1F 15 00  07  FE800000000000000000000000000001",
                     "Dns(FE80:0000:0000:0000:0000:0000:0000:0001)", nullptr,
                     "any non-zero IsIpv6 prints IPv6 servers"},
        NodeTextCase{"03 1F 15 00  00  0A0000014142434445464748494A4B4C", "Dns(10.0.0.1)", nullptr,
                     "an IPv4 slot shows its first four bytes"},
        NodeTextCase{"03 18 07 00  610062", "Uri(a)", nullptr,
                     "a zero byte ends the URI, with no blanks before it"},
        NodeTextCase{"03 18 06 00  E978",
                     "Uri(\xC3\xA9"
                     "x)",
                     nullptr, "a byte above 0x7F prints as that character"},
        NodeTextCase{
            "03 1C 24 00  303132333435363738396162636465666768696A6B6C6D6E6F70717273747576",
            "Wi-Fi(0123456789abcdefghijklmnopqrstuv)", nullptr,
            "32 characters and no terminator, nothing read past them"},
        NodeTextCase{
            "03 1C 24 00  6162006364000000000000000000000000000000000000000000000000000000",
            "Wi-Fi(ab)", nullptr, "the SSID ends at its first zero byte"}));

// Sizes and allocations at the edges, where a row of a table would be too long or could not see
// the pool.
class WirelessLimits : public FirmwareTest {};

// Count servers joined by ",".
std::string Servers(size_t Count) {
  std::string List;
  for (size_t Index = 0; Index < Count; ++Index) {
    // The first server differs from the rest, so a check of the last slot cannot pass on a copy of
    // the first.
    List += Index == 0 ? "10.0.0.1" : ",10.0.0.2";
  }
  return List;
}

TEST_F(WirelessLimits, ADnsListOfMoreServersThanTheLengthHoldsGivesNoNode) {
  // 5 + 16 x 4,095 = 65,525 bytes. 4,096 servers would need 65,541, which a 16-bit sum wraps to
  // 5: a node of no slot with every server written past it.
  const auto Longest = ParseKeyword("Dns", Servers(4095));
  // The checks below dereference the result, so a missing node has to end the test here.
  ASSERT_TRUE(Longest.has_value());
  ASSERT_EQ(Longest->size(), 65525u);
  // The length is stored low byte first: 65,525 is 0xFFF5, so the bytes are F5 FF.
  EXPECT_EQ((*Longest)[2] | (*Longest)[3] << 8, 65525);
  // The last 16 bytes hold the final server, which shows that the loop fills the node right to its
  // end and stops there.
  EXPECT_EQ(SpacedHex(Bytes(Longest->end() - 16, Longest->end())),
            "0A 00 00 02 00 00 00 00 00 00 00 00 00 00 00 00");
  EXPECT_EQ(NodeText(*Longest), "Dns(" + Servers(4095) + ")");
  // Each count would wrap to a different plausible length in 16 bits: 4,096 to 5, 4,097 to 21 (one
  // slot), 8,191 to 65,525 (the longest legal node) and 100,000 to 27,141. A check of the wrapped
  // sum alone would let the last three through, so the count has to be checked before the sum is
  // narrowed.
  for (size_t Count : {4096, 4097, 8191, 100000}) {
    SCOPED_TRACE(Count);
    // The counter runs on over the whole test, so only its growth across one call says anything.
    const UINT64 Before = Firmware.Pool().AllocationCount();
    EXPECT_FALSE(ParseKeyword("Dns", Servers(Count)).has_value());
    EXPECT_EQ(Firmware.Pool().AllocationCount() - Before, 1u) << "the counting copy, no node";
    // The counting copy must be given back on the refusal path too.
    EXPECT_EQ(Firmware.Pool().LiveBlockCount(), 0u);
  }
}

// An empty list differs from an empty URI or SSID, which do give a node: with no server there is
// no slot, and a DNS node without one would print as Msg and not as Dns.
TEST_F(WirelessLimits, AnEmptyDnsListGivesNoNodeAndLeavesNothingAllocated) {
  const UINT64 Before = Firmware.Pool().AllocationCount();
  EXPECT_FALSE(ParseKeyword("Dns", "").has_value());
  EXPECT_EQ(Firmware.Pool().AllocationCount() - Before, 1u) << "the counting copy alone";
  EXPECT_EQ(Firmware.Pool().LiveBlockCount(), 0u);
  DevicePathNode *Path = nullptr;
  // It starts at 0, so the 13 below can only come from the call.
  UINTN Position = 0;
  // A parser that gives no node ends the whole path with this status, and the Pci node already
  // read is not handed out. "Pci(0x0,0x0)" takes characters 0 to 11 and the slash is 12, so the
  // Dns node begins at 13.
  EXPECT_EQ(TextToPath(u"Pci(0x0,0x0)/Dns()", &Path, &Position), EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(Path, nullptr);
  EXPECT_EQ(Position, 13u) << "the position of the Dns node";
}

// A URI too long for the length field is shortened, where a DNS list too long for it is refused.
TEST_F(WirelessLimits, AUriIsCutWhereTheLengthEnds) {
  // 4 + 65,531 = 65,535 bytes; characters past them are dropped.
  const std::string Longest(MaxNodeLength - NodeHeaderSize, 'u');
  // The second text is two characters longer and must give the same node. Without the cut its
  // length would be 65,537, which wraps to 1 in 16 bits.
  for (const std::string &Uri : {Longest, Longest + "vw"}) {
    const auto Node = ParseKeyword("Uri", Uri);
    ASSERT_TRUE(Node.has_value());
    ASSERT_EQ(Node->size(), MaxNodeLength);
    EXPECT_EQ((*Node)[2], 0xFF);
    EXPECT_EQ((*Node)[3], 0xFF);
    // The last byte is the last one that fits; a "v" or "w" here would mean that the wrong end was
    // cut.
    EXPECT_EQ(Node->back(), 'u');
    EXPECT_EQ(NodeText(*Node), "Uri(" + Longest + ")");
  }
}

TEST_F(WirelessLimits, AUriPrintsWithoutACopyOfItsNode) {
  // With room in the text already, the converter allocates nothing at all: no buffer to fail.
  PoolText Text = {};
  AppendFormatted(&Text, u"%s", std::u16string(200, u'x').c_str());
  const Bytes Node = HexBytes("03 18 0E 00 687474703A2F2F682F61");
  const testsupport::GuardedBlock Block(Node);
  // Read after the text has grown, so that growth is not charged to the converter.
  const UINT64 Before = Firmware.Pool().AllocationCount();
  // Called directly, not through NodeText, so that the test owns the text and its existing room.
  UriNodeToText(&Text, Block.As<const DevicePathNode>(), FALSE, FALSE);
  EXPECT_EQ(Firmware.Pool().AllocationCount(), Before);
  EXPECT_FALSE(Text.Incomplete);
  EXPECT_EQ(TakeText(Text), std::string(200, 'x') + "Uri(http://h/a)");
}

TEST_F(WirelessLimits, AUriThatCannotGrowItsTextMarksItIncomplete) {
  // The text's own growth is the only allocation: when it fails, the text says it lacks the URI.
  const Bytes Node = HexBytes("03 18 0E 00 687474703A2F2F682F61");
  const testsupport::GuardedBlock Block(Node);
  PoolText Text = {};
  // The text is still empty and has no room, so the converter's first request for memory is the
  // one that fails.
  Firmware.Pool().FailAllocation(1);
  UriNodeToText(&Text, Block.As<const DevicePathNode>(), FALSE, FALSE);
  // Failing is switched off again before the text is taken.
  Firmware.Pool().FailAllocation(0);
  EXPECT_TRUE(Text.Incomplete);
  // Nothing of the node is left in the text, not even the opening "Uri(".
  EXPECT_EQ(TakeText(Text), "");
}

TEST_F(WirelessLimits, DnsCountsItsServersOnACopyItFrees) {
  // The copy, then the node: either failing gives no node and leaves nothing behind.
  EXPECT_EQ(SweepParser(Firmware, "Dns", "10.0.0.1,,10.0.0.2"), 2u);
}

// These four parsers need no counting copy: the Bluetooth and Wi-Fi nodes have a fixed size, and a
// URI's size follows from the length of its argument. A result of 2 would mean that a temporary
// block had crept in.
TEST_F(WirelessLimits, OtherParsersCreateOnlyTheirNode) {
  for (const auto &[Keyword, Arguments] :
       std::initializer_list<std::pair<const char *, const char *>>{
           {"Bluetooth", "001122334455"},
           {"BluetoothLE", "001122334455,1"},
           {"Wi-Fi", "home"},
           {"Uri", "http://h/a"}}) {
    EXPECT_EQ(SweepParser(Firmware, Keyword, Arguments), 1u);
  }
}

} // namespace
