// Network nodes: each keyword's text to bytes and back, nodes that no parser makes (other words'
// values, other Lengths, a name without its NUL), and the iSCSI name's Length limit.
#include "devicepath/NetworkNodes.h"
#include "devicepath/PathText.h"

#include "DevicePathSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace devicepath_test;

// Rows here start from text. Nodes that no parser writes have their own fixture and row type
// below, since a fixture takes one parameter type.
class NetworkNodes : public FirmwareTest, public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(NetworkNodes, ConvertBothWays) {
  CheckRoundTrip(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NetworkNodes,
    ::testing::Values(
        RoundTripCase{
            "MAC", "001122334455,0x1",
            "03 0B 25 00  0011223344550000000000000000000000000000000000000000000000000000  01",
            "MAC(001122334455,0x1)", nullptr, true,
            "six address bytes for interface type 1, the other 26 zero"},
        RoundTripCase{
            "MAC", "aabbccddeeff,0",
            "03 0B 25 00  AABBCCDDEEFF0000000000000000000000000000000000000000000000000000  00",
            "MAC(AABBCCDDEEFF,0x0)", nullptr, true, "lower-case digits read, upper case printed"},
        RoundTripCase{
            "MAC", "00112233445566,0x101",
            "03 0B 25 00  0011223344550000000000000000000000000000000000000000000000000000  01",
            "MAC(001122334455,0x1)", nullptr, true,
            "digits past the twelfth not read; the type keeps 8 bits"},
        RoundTripCase{
            "MAC", "00-11-22-33-44-55,1",
            "03 0B 25 00  0000000000000000000000000000000000000000000000000000000000000000  01",
            "MAC(000000000000,0x1)", nullptr, true,
            "separators are no hex digits: the address stays zero"},
        RoundTripCase{
            "MAC", "001122334455,6",
            "03 0B 25 00  0000000000000000000000000000000000000000000000000000000000000000  06",
            "MAC(0000000000000000000000000000000000000000000000000000000000000000,0x6)", nullptr,
            true, "interface type 6 takes 64 digits; 12 are too few"},
        RoundTripCase{
            "MAC", "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f,6",
            "03 0B 25 00  000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F  06",
            "MAC(000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F,0x6)", nullptr,
            true, "all 32 bytes for any type but 0 and 1"},
        RoundTripCase{"IPv4", "192.168.0.2,TCP,Static,192.168.0.1,192.168.0.254,255.255.255.0",
                      "03 0C 1B 00  C0A80001  C0A80002  0000  0000  0600  01  C0A800FE  FFFFFF00",
                      "IPv4(192.168.0.2,TCP,Static,192.168.0.1,192.168.0.254,255.255.255.0)",
                      "IPv4(192.168.0.2)", true,
                      "remote first in the text, local first in the node"},
        RoundTripCase{"IPv4", "10.0.0.1,UDP,DHCP,10.0.0.2",
                      "03 0C 1B 00  0A000002  0A000001  0000  0000  1100  00  00000000  00000000",
                      "IPv4(10.0.0.1,UDP,DHCP,10.0.0.2,0.0.0.0,0.0.0.0)", "IPv4(10.0.0.1)", true,
                      "no gateway and mask: both zero in a node of 27 bytes"},
        RoundTripCase{"IPv4", "10.0.0.1/32",
                      "03 0C 1B 00  00000000  0A000001  0000  0000  0000  00  00000000  00000000",
                      "IPv4(10.0.0.1,0x0,DHCP,0.0.0.0,0.0.0.0,0.0.0.0)", "IPv4(10.0.0.1)", true,
                      "the largest prefix length keeps the address"},
        RoundTripCase{"IPv4", "10.0.0.1/33",
                      "03 0C 1B 00  00000000  00000000  0000  0000  0000  00  00000000  00000000",
                      "IPv4(0.0.0.0,0x0,DHCP,0.0.0.0,0.0.0.0,0.0.0.0)", "IPv4(0.0.0.0)", true,
                      "one more is refused, and the address stays zero"},
        RoundTripCase{"IPv4", "10.0.0.1,17,DHCP,10.0.0.2,10.0.0.254,",
                      "03 0C 1B 00  0A000002  0A000001  0000  0000  1100  00  00000000  00000000",
                      "IPv4(10.0.0.1,UDP,DHCP,10.0.0.2,0.0.0.0,0.0.0.0)", "IPv4(10.0.0.1)", true,
                      "an empty mask: the gateway is not read either"},
        RoundTripCase{"IPv4", ",,,,1.2.3.4,255.0.0.0",
                      "03 0C 1B 00  00000000  00000000  0000  0000  0000  00  01020304  FF000000",
                      "IPv4(0.0.0.0,0x0,DHCP,0.0.0.0,1.2.3.4,255.0.0.0)", "IPv4(0.0.0.0)", true,
                      "gateway and mask without the other arguments"},
        RoundTripCase{"IPv4", "10.0.0.1,udp,static,10.0.0.256",
                      "03 0C 1B 00  00000000  0A000001  0000  0000  0000  00  00000000  00000000",
                      "IPv4(10.0.0.1,0x0,DHCP,0.0.0.0,0.0.0.0,0.0.0.0)", "IPv4(10.0.0.1)", true,
                      "words are case-sensitive: udp reads as 0, static as DHCP; a refused address "
                      "stays zero"},
        RoundTripCase{"IPv4", "10.0.0.1,0x29,Static,10.0.0.2,10.0.0.254,255.255.255.0",
                      "03 0C 1B 00  0A000002  0A000001  0000  0000  2900  01  0A0000FE  FFFFFF00",
                      "IPv4(10.0.0.1,0x29,Static,10.0.0.2,10.0.0.254,255.255.255.0)",
                      "IPv4(10.0.0.1)", true, "another protocol number prints in hex"},
        RoundTripCase{"IPv4", "10.0.0.1,65542,DHCP,10.0.0.2/24",
                      "03 0C 1B 00  0A000002  0A000001  0000  0000  0600  00  00000000  00000000",
                      "IPv4(10.0.0.1,TCP,DHCP,10.0.0.2,0.0.0.0,0.0.0.0)", "IPv4(10.0.0.1)", true,
                      "the protocol keeps 16 bits; a prefix length is read and dropped"},
        RoundTripCase{
            "IPv6", "2001:1234:0:0:0:0:0:1,TCP,StatelessAutoConfigure,2001:1234:0:0:0:0:0:2,64,",
            "03 0D 3C 00  20011234000000000000000000000002  20011234000000000000000000000001  0000 "
            " 0000  0600  01  00  00000000000000000000000000000000",
            "IPv6(2001:1234:0000:0000:0000:0000:0000:0001,TCP,StatelessAutoConfigure,2001:1234:"
            "0000:0000:0000:0000:0000:0002,0x0,0000:0000:0000:0000:0000:0000:0000:0000)",
            "IPv6(2001:1234:0000:0000:0000:0000:0000:0001)", true,
            "an empty gateway: the prefix length is not read either"},
        RoundTripCase{
            "IPv6", "fe80::1,UDP,Static,fe80::2,64,fe80::fe",
            "03 0D 3C 00  FE800000000000000000000000000002  FE800000000000000000000000000001  0000 "
            " 0000  1100  00  40  FE8000000000000000000000000000FE",
            "IPv6(FE80:0000:0000:0000:0000:0000:0000:0001,UDP,Static,FE80:0000:0000:0000:0000:0000:"
            "0000:0002,0x40,FE80:0000:0000:0000:0000:0000:0000:00FE)",
            "IPv6(FE80:0000:0000:0000:0000:0000:0000:0001)", true,
            "the prefix length before the gateway, as the parser reads them"},
        RoundTripCase{
            "IPv6", "::1,0x11,,::2,0x80,::3",
            "03 0D 3C 00  00000000000000000000000000000002  00000000000000000000000000000001  0000 "
            " 0000  1100  02  80  00000000000000000000000000000003",
            "IPv6(0000:0000:0000:0000:0000:0000:0000:0001,UDP,StatefulAutoConfigure,0000:0000:0000:"
            "0000:0000:0000:0000:0002,0x80,0000:0000:0000:0000:0000:0000:0000:0003)",
            "IPv6(0000:0000:0000:0000:0000:0000:0000:0001)", true, "an empty origin is stateful"},
        RoundTripCase{
            "IPv6", "::1,6,static,1::2::3,300,::3",
            "03 0D 3C 00  00000000000000000000000000000000  00000000000000000000000000000001  0000 "
            " 0000  0600  02  2C  00000000000000000000000000000003",
            "IPv6(0000:0000:0000:0000:0000:0000:0000:0001,TCP,StatefulAutoConfigure,0000:0000:0000:"
            "0000:0000:0000:0000:0000,0x2C,0000:0000:0000:0000:0000:0000:0000:0003)",
            "IPv6(0000:0000:0000:0000:0000:0000:0000:0001)", true,
            "any other origin word is stateful; a refused address stays zero; the prefix length "
            "keeps 8 bits"},
        RoundTripCase{"Infiniband", "1,8BE4DF61-93CA-11D2-AA0D-00E098032B8C,2,3,4",
                      "03 09 30 00  01000000  61DFE48BCA93D211AA0D00E098032B8C  0200000000000000  "
                      "0300000000000000  0400000000000000",
                      "Infiniband(0x1,8BE4DF61-93CA-11D2-AA0D-00E098032B8C,0x2,0x3,0x4)", nullptr,
                      true, ""},
        RoundTripCase{"Infiniband",
                      "0x100000001,{8BE4DF61-93CA-11D2-AA0D-00E098032B8C},0xFFFFFFFFFFFFFFFF,"
                      "18446744073709551616,16",
                      "03 09 30 00  01000000  00000000000000000000000000000000  FFFFFFFFFFFFFFFF  "
                      "FFFFFFFFFFFFFFFF  1000000000000000",
                      "Infiniband(0x1,00000000-0000-0000-0000-000000000000,0xFFFFFFFFFFFFFFFF,"
                      "0xFFFFFFFFFFFFFFFF,0x10)",
                      nullptr, true,
                      "flags keep 32 bits; a GUID in braces is refused; 64-bit identifiers, "
                      "overflow all ones"},
        RoundTripCase{"iSCSI", "iqn.x,1,0x1,CRC32C,None,CHAP_UNI,TCP",
                      "03 13 18 00  0000  0210  0000000000000001  0100  69716E2E7800",
                      "iSCSI(iqn.x,0x1,0x0000000000000001,CRC32C,None,CHAP_UNI,TCP)", nullptr, true,
                      "Length 19 and the name"},
        RoundTripCase{"iSCSI", "t,0,0,,,,", "03 13 14 00  0000  0000  0000000000000000  0000  7400",
                      "iSCSI(t,0x0,0x0000000000000000,None,None,CHAP_BI,TCP)", nullptr, true,
                      "empty words: no digests, two-way CHAP, TCP"},
        RoundTripCase{
            "iSCSI", "iqn.2024-01.com.example:disk,0x10,0x0102030405060708,None,CRC32C,None,UDP",
            "03 13 2F 00  0100  0808  0102030405060708  1000  "
            "69716E2E323032342D30312E636F6D2E6578616D706C653A6469736B00",
            "iSCSI(iqn.2024-01.com.example:disk,0x10,0x0102030405060708,None,CRC32C,None,reserved)",
            nullptr, true, "the LUN most significant byte first; any protocol but TCP is reserved"},
        RoundTripCase{"iSCSI", "t,70000,18446744073709551615,crc32c,CRC32C,CHAP_BI,0",
                      "03 13 14 00  0100  0800  FFFFFFFFFFFFFFFF  7011  7400",
                      "iSCSI(t,0x1170,0xFFFFFFFFFFFFFFFF,None,CRC32C,CHAP_BI,reserved)", nullptr,
                      true,
                      "words are case-sensitive; the protocol 0 is no number but another protocol"},
        RoundTripCase{"iSCSI", "", "03 13 13 00  0000  0000  0000000000000000  0000  00",
                      "iSCSI(,0x0,0x0000000000000000,None,None,CHAP_BI,TCP)", nullptr, true,
                      "an empty name is its NUL alone"},
        RoundTripCase{"iSCSI",
                      "\xC3\xA9"
                      "t\xC5\x81"
                      ",1",
                      "03 13 16 00  0000  0000  0000000000000000  0100  E9744100",
                      "iSCSI(\xC3\xA9"
                      "tA,0x1,0x0000000000000000,None,None,CHAP_BI,TCP)",
                      nullptr, true, "each character keeps its low 8 bits"},
        RoundTripCase{"Vlan", "0x10", "03 14 06 00  1000", "Vlan(16)", nullptr, true,
                      "printed in decimal"},
        RoundTripCase{"Vlan", "65535", "03 14 06 00  FFFF", "Vlan(65535)", nullptr, true, ""},
        RoundTripCase{"Vlan", "65537", "03 14 06 00  0100", "Vlan(1)", nullptr, true,
                      "cut to 16 bits"}));

class NetworkNodeTexts : public FirmwareTest, public ::testing::WithParamInterface<NodeTextCase> {};

TEST_P(NetworkNodeTexts, ShowWhatTheirLengthHolds) {
  CheckNodeText(GetParam());
}

// The thresholds follow from the layouts. IPv4 is complete up to its static byte at 19 bytes (12 +
// 2 + 2 + 2 + 1), IPv6 up to its origin byte at 43 (36 + 2 + 2 + 2 + 1), so the rows with 18 and
// 42 bytes fall to the Msg form. The iSCSI login word is stored low byte first: 00 18 is 0x1800,
// where bit 0x800 gives None although 0x1000 is set too; FF F7 is 0xF7FF, where 0x800 is clear and
// 0x1000 gives CHAP_UNI.
INSTANTIATE_TEST_SUITE_P(
    Cases, NetworkNodeTexts,
    ::testing::Values(
        NodeTextCase{
            "03 0D 3C 00  00000000000000000000000000000002  00000000000000000000000000000001  0000 "
            " 0000  0600  05  00  00000000000000000000000000000000",
            "IPv6(0000:0000:0000:0000:0000:0000:0000:0001,TCP,StatefulAutoConfigure,0000:0000:0000:"
            "0000:0000:0000:0000:0002,0x0,0000:0000:0000:0000:0000:0000:0000:0000)",
            "IPv6(0000:0000:0000:0000:0000:0000:0000:0001)",
            "an origin past the words prints as stateful"},
        NodeTextCase{"03 0C 1B 00  0A000002  0A000001  0000  0000  0600  02  00000000  00000000",
                     "IPv4(10.0.0.1,TCP,Static,10.0.0.2,0.0.0.0,0.0.0.0)", "IPv4(10.0.0.1)",
                     "any non-zero StaticIp is static"},
        NodeTextCase{"03 0C 13 00  0A000002  0A000001  0000  0000  0600  01",
                     "IPv4(10.0.0.1,TCP,Static,10.0.0.2)", "IPv4(10.0.0.1)",
                     "19 bytes hold all but the gateway and mask"},
        NodeTextCase{"03 0C 1A 00  0A000002  0A000001  0000  0000  0600  01  0A0000FE  FFFFFF",
                     "IPv4(10.0.0.1,TCP,Static,10.0.0.2)", "IPv4(10.0.0.1)",
                     "a node of 26 bytes is written without its gateway and mask"},
        NodeTextCase{
            "03 0C 1C 00  0A000002  0A000001  0000  0000  0600  01  0A0000FE  FFFFFF00  EE",
            "IPv4(10.0.0.1,TCP,Static,10.0.0.2)", "IPv4(10.0.0.1)",
            "nor is one of 28: only a node of 27 bytes shows them"},
        NodeTextCase{"03 0C 12 00  0A000002  0A000001  0000  0000  0600",
                     "Msg(0xC,0A0000020A000001000000000600)", nullptr,
                     "IPv4 below 19 bytes is generic"},
        NodeTextCase{"03 0D 2B 00  FE800000000000000000000000000002  "
                     "FE800000000000000000000000000001  0000  0000  1100  00",
                     "IPv6(FE80:0000:0000:0000:0000:0000:0000:0001,UDP,Static,FE80:0000:0000:0000:"
                     "0000:0000:0000:0002)",
                     "IPv6(FE80:0000:0000:0000:0000:0000:0000:0001)",
                     "43 bytes hold all but the prefix length and gateway"},
        NodeTextCase{
            "03 0D 3B 00  FE800000000000000000000000000002  FE800000000000000000000000000001  0000 "
            " 0000  1100  00  40  FE8000000000000000000000000000",
            "IPv6(FE80:0000:0000:0000:0000:0000:0000:0001,UDP,Static,FE80:0000:0000:0000:0000:0000:"
            "0000:0002)",
            "IPv6(FE80:0000:0000:0000:0000:0000:0000:0001)",
            "a node of 59 bytes is written without them"},
        NodeTextCase{
            "03 0D 2A 00  FE800000000000000000000000000002  FE800000000000000000000000000001  0000 "
            " 0000  1100",
            "Msg(0xD,FE800000000000000000000000000002FE800000000000000000000000000001000000001100)",
            nullptr, "IPv6 below 43 bytes is generic"},
        NodeTextCase{"03 13 14 00  0000  0210  4142434445464748  0100  6162",
                     "Msg(0x13,00000210414243444546474801006162)", nullptr,
                     "an iSCSI name without its NUL inside the node is generic"},
        NodeTextCase{"03 13 15 00  0000  0000  0000000000000000  0100  610062",
                     "iSCSI(a,0x1,0x0000000000000000,None,None,CHAP_BI,TCP)", nullptr,
                     "the name ends at its NUL"},
        NodeTextCase{"03 13 13 00  0200  0018  0000000000000000  0000  00",
                     "iSCSI(,0x0,0x0000000000000000,None,None,None,reserved)", nullptr,
                     "no authentication wins over one-way CHAP; any protocol but 0 is reserved"},
        NodeTextCase{"03 13 13 00  0000  FFF7  0000000000000000  0000  00",
                     "iSCSI(,0x0,0x0000000000000000,CRC32C,CRC32C,CHAP_UNI,TCP)", nullptr,
                     "other login bits are not shown"},
        NodeTextCase{
            "03 0B 25 00  0011223344550102030405060708090A0B0C0D0E0F101112131415161718191A  00",
            "MAC(001122334455,0x0)", nullptr,
            "interface type 0 shows six bytes whatever follows"}));

// These tests loop or build very long arguments, which a table row could not state well, so the
// fixture has no parameter.
class NetworkLimits : public FirmwareTest {};

TEST_F(NetworkLimits, AnIscsiNameFillsTheLengthAndOneCharacterMoreGivesNoNode) {
  // 19 + 65,516 = 65,535 bytes: the longest name; its text shows it whole.
  const std::string Longest(MaxNodeLength - 19, 'n');
  // The name and 1 are the only arguments given; the text checked below shows what the absent ones
  // become: a zero LUN, no digests, two-way CHAP and TCP.
  const auto Node = ParseKeyword("iSCSI", Longest + ",1");
  ASSERT_TRUE(Node.has_value());
  ASSERT_EQ(Node->size(), MaxNodeLength);
  EXPECT_EQ((*Node)[2], 0xFF);
  EXPECT_EQ((*Node)[3], 0xFF);
  // The name starts after 4 header bytes, 2 for the protocol, 2 for the login options, 8 for the
  // LUN and 2 for the portal group: 4 + 2 + 2 + 8 + 2 = 18.
  EXPECT_EQ((*Node)[18], 'n');
  // The last byte, at 65,534, belongs to the NUL, so the last character of the name is at 65,533.
  EXPECT_EQ((*Node)[MaxNodeLength - 2], 'n');
  EXPECT_EQ(Node->back(), 0);
  EXPECT_EQ(NodeText(*Node), "iSCSI(" + Longest + ",0x1,0x0000000000000000,None,None,CHAP_BI,TCP)");
  // One more character would need a Length of 65,536: no node, and nothing left allocated.
  EXPECT_FALSE(ParseKeyword("iSCSI", Longest + "n,1").has_value());
  // A size that is cut before it is checked could pass as valid: 19 + 200,000 = 200,019 keeps
  // 3,411 in 16 bits. The case above would wrap to 0, this one to a plausible Length, so the two
  // differ in what they catch.
  EXPECT_FALSE(ParseKeyword("iSCSI", std::string(200000, 'n')).has_value());
  // Covers the accepted node as well as the refused ones: the helper has to give each node back to
  // the pool.
  EXPECT_EQ(Firmware.Pool().LiveBlockCount(), 0u);
}

TEST_F(NetworkLimits, ParsersCreateOnlyTheirNode) {
  // Each parser allocates its node once; when that fails it gives null and leaves nothing.
  for (const auto &[Keyword, Arguments] :
       std::initializer_list<std::pair<const char *, const char *>>{
           {"MAC", "001122334455,1"},
           {"IPv4", "10.0.0.1,TCP,Static,10.0.0.2,10.0.0.254,255.255.255.0"},
           {"IPv6", "::1,TCP,Static,::2,64,::3"},
           {"Infiniband", "1"},
           {"iSCSI", "iqn.x,1,1,CRC32C,CRC32C,None,TCP"},
           {"Vlan", "1"}}) {
    EXPECT_EQ(SweepParser(Firmware, Keyword, Arguments), 1u);
  }
}

// ---- The field flag for what a kind shows only at its whole layout -----------------------------

#pragma pack(push, 1)
struct ShowsLessNode {
  DevicePathNode Header;
  UINT8 Always;
  UINT8 WholeOnly;
};
#pragma pack(pop)
static_assert(sizeof(ShowsLessNode) == 6);

// The sound pair: the field that a node of Length 5 lacks carries FieldWholeLayoutOnly, the one it
// holds does not.
constexpr NodeField FlaggedFields[] = {
    NODE_FIELD(ShowsLessNode, Always, Unsigned, Custom, 0, 0),
    NODE_FIELD(ShowsLessNode, WholeOnly, Unsigned, Custom, FieldWholeLayoutOnly, 0),
};
// Differs from FlaggedFields in the missing flag alone, so a changed verdict can come only from
// that.
constexpr NodeField UnflaggedFields[] = {
    NODE_FIELD(ShowsLessNode, Always, Unsigned, Custom, 0, 0),
    NODE_FIELD(ShowsLessNode, WholeOnly, Unsigned, Custom, 0, 0),
};
// Both fields are marked as printed by a format string here instead of by custom code, which is
// what the last check needs.
constexpr NodeField PrintedFlaggedFields[] = {
    NODE_FIELD(ShowsLessNode, Always, Unsigned, Number, FieldPrinted, 0),
    NODE_FIELD(ShowsLessNode, WholeOnly, Unsigned, Number, FieldPrinted | FieldWholeLayoutOnly, 0),
};

// The fields come as a reference to an array of two, which keeps their number in the type; a
// pointer would lose it. Length is the least Length a node of this kind may have. Format stays
// null for the Custom fields, and the lambda is constexpr so that static_assert can call it.
constexpr auto ShowsLess = [](const NodeField (&Fields)[2], UINT16 Length, UINT8 Flags,
                              const CHAR8 *Format = nullptr) {
  // Name, type 3 and subtype 0x70 are the same in each description, so the checks differ only in
  // fields, least Length, flags and format.
  return DescribeNode(u"Less", 3, 0x70, Length, Flags, Fields, Format);
};
using node_description_checks::Consistent;
// The one accepted description, without which the refusals below would prove little. Least Length
// 5 takes in byte 4, Always, and stops before byte 5, WholeOnly, which is flagged. These checks
// run at compile time, so a wrong answer stops the build.
static_assert(Consistent(ShowsLess(FlaggedFields, 5, 0), sizeof(ShowsLessNode)));
// With least Length 5 a node may end before byte 5, yet nothing in these fields tells that
// WholeOnly can be absent.
static_assert(!Consistent(ShowsLess(UnflaggedFields, 5, 0), sizeof(ShowsLessNode)),
              "a field past the least Length that is not flagged");
// Length 4 is the bare header, so Always at byte 4 could be missing though it has no flag.
static_assert(!Consistent(ShowsLess(FlaggedFields, 4, 0), sizeof(ShowsLessNode)),
              "a least Length that leaves out a field shown in every node");
// At 6 the least Length is the whole layout: no node of this kind lacks WholeOnly, and the flag
// contradicts that.
static_assert(!Consistent(ShowsLess(FlaggedFields, 6, 0), sizeof(ShowsLessNode)),
              "a flagged field inside the least Length");
// Same fields and Length as the check before, now with KindExactLength, which must not make the
// pair acceptable.
static_assert(!Consistent(ShowsLess(FlaggedFields, 6, KindExactLength), sizeof(ShowsLessNode)),
              "a kind of exact length shows all or nothing");
// The format has a place for both values, and at Length 5 the second value has no byte in the
// node. Custom code can leave it out; one fixed format cannot.
static_assert(!Consistent(ShowsLess(PrintedFlaggedFields, 5, 0, "L(0x%lx,0x%lx)"),
                          sizeof(ShowsLessNode)),
              "the described converter prints every printed field");

} // namespace
