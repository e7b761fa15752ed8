// Whole paths through network, wireless and naming nodes, both ways: the boot paths these kinds
// make, the "/" that splits a path only outside a node's parentheses (a URI carries slashes), the
// display forms inside a path, and a text that cannot grow while a path is written.
#include "devicepath/PathText.h"

#include "DevicePathSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace devicepath_test;

// A row drives both directions: Text is parsed and compared with Bytes, then those bytes are
// printed and compared with Back, or with Text when Back is null. Back is set only where the text
// is not the form the converter writes, as with "fe80::1", which comes back as eight full groups.
struct PathCase {
  const char *Text;
  // Blanks only group the digits by node and field, since the test compares the decoded bytes. A
  // node begins with its type, its subtype and a little-endian 16-bit length that counts those
  // four bytes too.
  const char *Bytes; // end node included
  const char *Back;  // the text the bytes give; null when the same as Text
  const char *Reason;
};

// GoogleTest finds this overload by argument-dependent lookup and shows its output for the
// parameter instead of a raw dump of the four pointers.
void PrintTo(const PathCase &Case, std::ostream *Out) {
  *Out << CaseName(Case.Reason);
}

// The same fixture serves the TEST_P and the TEST_F tests below. The latter run without a
// parameter, so they must not call GetParam(), which GoogleTest stops with a fatal error there.
class NetworkPaths : public FirmwareTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(NetworkPaths, ConvertBothWays) {
  const PathCase &Case = GetParam();
  SCOPED_TRACE(Case.Reason);
  const auto Path = ParsePath(Case.Text);
  // Path is dereferenced from here on, so a refused text has to end the test rather than merely
  // record a failure.
  ASSERT_TRUE(Path.has_value());
  EXPECT_EQ(SpacedHex(*Path), SpacedHex(HexBytes(Case.Bytes)));
  const std::string Back = PathText(*Path);
  EXPECT_EQ(Back, Case.Back != nullptr ? Case.Back : Case.Text);
  // Both sides are optionals: a refusal of the printed text gives an empty one, which differs from
  // the filled Path and fails the check as a wrong byte would.
  EXPECT_EQ(ParsePath(Back), Path) << "the text read back";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NetworkPaths,
    ::testing::Values(
        PathCase{
            "PciRoot(0x0)/Pci(0x1C,0x0)/MAC(001122334455,0x1)/"
            "IPv4(0.0.0.0,0x0,DHCP,0.0.0.0,0.0.0.0,0.0.0.0)",
            "02 01 0C 00 D0 41 03 0A 00 00 00 00 "
            "01 01 06 00 00 1C "
            "03 0B 25 00  0011223344550000000000000000000000000000000000000000000000000000  01 "
            "03 0C 1B 00  00000000  00000000  0000  0000  0000  00  00000000  00000000 "
            "7F FF 04 00",
            nullptr, "network boot over IPv4 by DHCP"},
        PathCase{
            "PciRoot(0x0)/Pci(0x1C,0x0)/MAC(001122334455,0x1)/"
            "IPv6(::,TCP,StatefulAutoConfigure,::,64,fe80::1)",
            "02 01 0C 00 D0 41 03 0A 00 00 00 00 "
            "01 01 06 00 00 1C "
            "03 0B 25 00  0011223344550000000000000000000000000000000000000000000000000000  01 "
            "03 0D 3C 00  00000000000000000000000000000000  00000000000000000000000000000000  0000 "
            " 0000  0600  02  40  FE800000000000000000000000000001 "
            "7F FF 04 00",
            "PciRoot(0x0)/Pci(0x1C,0x0)/MAC(001122334455,0x1)/"
            "IPv6(0000:0000:0000:0000:0000:0000:0000:0000,TCP,StatefulAutoConfigure,0000:0000:0000:"
            "0000:0000:0000:0000:0000,0x40,FE80:0000:0000:0000:0000:0000:0000:0001)",
            "network boot over IPv6, addresses written in full"},
        PathCase{
            "PciRoot(0x0)/Pci(0x1C,0x0)/MAC(001122334455,0x1)/"
            "IPv4(0.0.0.0,TCP,DHCP,0.0.0.0,0.0.0.0,0.0.0.0)/Dns(192.168.0.1,192.168.0.2)/Uri(http:/"
            "/boot.example/efi/boot/bootx64.efi)",
            "02 01 0C 00 D0 41 03 0A 00 00 00 00 "
            "01 01 06 00 00 1C "
            "03 0B 25 00  0011223344550000000000000000000000000000000000000000000000000000  01 "
            "03 0C 1B 00  00000000  00000000  0000  0000  0600  00  00000000  00000000 "
            "03 1F 25 00  00  C0A80001000000000000000000000000  C0A80002000000000000000000000000 "
            "03 18 2C 00  "
            "687474703A2F2F626F6F742E6578616D706C652F6566692F626F6F742F626F6F747836342E656669 "
            "7F FF 04 00",
            nullptr, "HTTP boot: name servers and a URI with slashes"},
        PathCase{
            "PciRoot(0x0)/Pci(0x1C,0x0)/MAC(001122334455,0x1)/"
            "IPv6(0000:0000:0000:0000:0000:0000:0000:0000,TCP,StatelessAutoConfigure,0000:0000:"
            "0000:0000:0000:0000:0000:0000,0x40,FE80:0000:0000:0000:0000:0000:0000:0001)/"
            "Dns(FE80:0000:0000:0000:0000:0000:0000:0053)/Uri(http://[FE80::1]/boot.efi)",
            "02 01 0C 00 D0 41 03 0A 00 00 00 00 "
            "01 01 06 00 00 1C "
            "03 0B 25 00  0011223344550000000000000000000000000000000000000000000000000000  01 "
            "03 0D 3C 00  00000000000000000000000000000000  00000000000000000000000000000000  0000 "
            " 0000  0600  01  40  FE800000000000000000000000000001 "
            "03 1F 15 00  01  FE800000000000000000000000000053 "
            "03 18 1D 00  687474703A2F2F5B464538303A3A315D2F626F6F742E656669 "
            "7F FF 04 00",
            nullptr, "HTTP boot over IPv6"},
        PathCase{
            "PciRoot(0x0)/Pci(0x1C,0x0)/MAC(001122334455,0x1)/"
            "IPv4(192.168.0.10,TCP,Static,192.168.0.2,192.168.0.1,255.255.255.0)/"
            "iSCSI(iqn.2024-01.com.example:target,0x1,0x0000000000000000,None,None,CHAP_BI,TCP)",
            "02 01 0C 00 D0 41 03 0A 00 00 00 00 "
            "01 01 06 00 00 1C "
            "03 0B 25 00  0011223344550000000000000000000000000000000000000000000000000000  01 "
            "03 0C 1B 00  C0A80002  C0A8000A  0000  0000  0600  01  C0A80001  FFFFFF00 "
            "03 13 31 00  0000  0000  0000000000000000  0100  "
            "69716E2E323032342D30312E636F6D2E6578616D706C653A74617267657400 "
            "7F FF 04 00",
            nullptr, "an iSCSI target behind a static address"},
        PathCase{
            "PciRoot(0x0)/Pci(0x1C,0x0)/MAC(001122334455,0x1)/Vlan(100)/"
            "IPv4(10.0.0.1,UDP,DHCP,0.0.0.0,0.0.0.0,0.0.0.0)",
            "02 01 0C 00 D0 41 03 0A 00 00 00 00 "
            "01 01 06 00 00 1C "
            "03 0B 25 00  0011223344550000000000000000000000000000000000000000000000000000  01 "
            "03 14 06 00  6400 "
            "03 0C 1B 00  00000000  0A000001  0000  0000  1100  00  00000000  00000000 "
            "7F FF 04 00",
            nullptr, "a VLAN between MAC and IPv4"},
        PathCase{"PciRoot(0x0)/Pci(0x14,0x3)/Wi-Fi(home "
                 "net)/IPv4(0.0.0.0,0x0,DHCP,0.0.0.0,0.0.0.0,0.0.0.0)",
                 "02 01 0C 00 D0 41 03 0A 00 00 00 00 "
                 "01 01 06 00 03 14 "
                 "03 1C 24 00  686F6D65206E6574000000000000000000000000000000000000000000000000 "
                 "03 0C 1B 00  00000000  00000000  0000  0000  0000  00  00000000  00000000 "
                 "7F FF 04 00",
                 nullptr, "an SSID with a blank"},
        PathCase{"PciRoot(0x0)/Pci(0x14,0x0)/Bluetooth(001122334455),PciRoot(0x0)/Pci(0x14,0x0)/"
                 "BluetoothLE(AABBCCDDEEFF,0x01)",
                 "02 01 0C 00 D0 41 03 0A 00 00 00 00 "
                 "01 01 06 00 00 14 "
                 "03 1B 0A 00  001122334455 "
                 "7F 01 04 00 "
                 "02 01 0C 00 D0 41 03 0A 00 00 00 00 "
                 "01 01 06 00 00 14 "
                 "03 1E 0B 00  AABBCCDDEEFF  01 "
                 "7F FF 04 00",
                 nullptr, "two instances"},
        PathCase{"Uri(http://host/a/b)",
                 "03 18 13 00  687474703A2F2F686F73742F612F62 "
                 "7F FF 04 00",
                 nullptr, "a slash inside the parentheses does not split"},
        PathCase{"Uri(http://host/a/b)/Uri(c/d)",
                 "03 18 13 00  687474703A2F2F686F73742F612F62 "
                 "03 18 07 00  632F64 "
                 "7F FF 04 00",
                 nullptr, "one outside does"},
        PathCase{"Uri(http://h/(x)/y)",
                 "03 18 12 00  687474703A2F2F682F2878292F79 "
                 "7F FF 04 00",
                 nullptr, "nested parentheses"},
        PathCase{"Uri(a,b)/Vlan(1)",
                 "03 18 05 00  61 "
                 "03 14 06 00  0100 "
                 "7F FF 04 00",
                 "Uri(a)/Vlan(1)",
                 "a comma inside the parentheses ends an argument, not an instance"},
        PathCase{
            "Dns(10.0.0.1,10.0.0.2)/Uri(x),Vlan(2)",
            "03 1F 25 00  00  0A000001000000000000000000000000  0A000002000000000000000000000000 "
            "03 18 05 00  78 "
            "7F 01 04 00 "
            "03 14 06 00  0200 "
            "7F FF 04 00",
            nullptr, "commas of a list, then one that ends the instance"}));

struct PathFault {
  const char *Text;
  // Zero-based index of the character at fault, counted from the start of the whole path and not
  // of the node. In "MAC(001122334455,0x1)/Uri(a))" the MAC node fills 0 to 20, the slash is 21,
  // and the surplus parenthesis is 28.
  UINTN Position;
  const char *Reason;
};

TEST_F(NetworkPaths, RefuseAUriWhoseParenthesesDoNotClose) {
  for (const PathFault &Fault : {
           PathFault{"Uri(http://host/a/b", 3, "no ) at all: the ( is at fault"},
           PathFault{"Uri(http://h/(a/b)", 3, "a ( inside is still open"},
           PathFault{"Uri(a)b/c", 6, "text after the )"},
           PathFault{"MAC(001122334455,0x1)/Uri(a))", 28, "a ) too many"},
       }) {
    SCOPED_TRACE(Fault.Reason);
    DevicePathNode *Path = nullptr;
    UINTN Position = 0;
    // The widened text is a temporary that lives until the end of this statement, long enough for
    // the call. Position is an index and stays usable afterwards, which a pointer into the text
    // would not.
    EXPECT_EQ(TextToPath(sim::WideFromUtf8(Fault.Text).c_str(), &Path, &Position),
              EFI_INVALID_PARAMETER);
    // The last case has a good MAC node before the fault, so this also shows that the nodes
    // already parsed are not handed out as a partial path.
    EXPECT_EQ(Path, nullptr);
    EXPECT_EQ(Position, Fault.Position);
  }
}

// In the display form both address nodes shrink to their first argument, the address at the far
// end of the connection, while the other nodes here print as usual. The empty arguments at the end
// of the IPv6 node are accepted by the parser. The shortened text lacks the protocol and the other
// addresses, so it is not read back here.
TEST_F(NetworkPaths, WriteTheDisplayFormsOfTheAddressNodes) {
  const auto Path =
      ParsePath("PciRoot(0x0)/Pci(0x1C,0x0)/MAC(001122334455,0x1)/"
                "IPv4(192.168.0.2,TCP,Static,192.168.0.1,192.168.0.254,255.255.255.0)/"
                "Uri(http://boot/x),MAC(001122334455,0x1)/IPv6(fe80::1,UDP,Static,::,,)");
  ASSERT_TRUE(Path.has_value());
  EXPECT_EQ(PathText(*Path, true), "PciRoot(0x0)/Pci(0x1C,0x0)/MAC(001122334455,0x1)/"
                                   "IPv4(192.168.0.2)/Uri(http://boot/x),MAC(001122334455,0x1)/"
                                   "IPv6(FE80:0000:0000:0000:0000:0000:0000:0001)");
}

TEST_F(NetworkPaths, AnHttpBootPathThatCannotGrowItsTextIsNoSuccess) {
  // The 300 added letters bring the text to 459 characters, which makes it outgrow its buffer more
  // than once. Shortening it could break the lower bound on Failing at the end of the loop.
  const std::string Whole = "PciRoot(0x0)/Pci(0x1C,0x0)/MAC(001122334455,0x1)/"
                            "IPv4(0.0.0.0,TCP,DHCP,0.0.0.0,0.0.0.0,0.0.0.0)/"
                            "Dns(192.168.0.1,192.168.0.2)/Uri(http://boot.example/" +
                            std::string(300, 'a') + "/boot.efi)";
  const auto Path = ParsePath(Whole);
  ASSERT_TRUE(Path.has_value());
  // One block of exactly the path's size is reused by the runs, so that they differ only in which
  // allocation fails.
  auto Block = std::make_unique<UINT8[]>(Path->size());
  std::copy(Path->begin(), Path->end(), Block.get());
  // Each growth of the text in turn fails, until one run needs no failing growth.
  for (UINTN Failing = 1;; ++Failing) {
    SCOPED_TRACE(::testing::Message() << "allocation " << Failing << " fails");
    // The pool's count keeps running over the whole test, parsing included, so a run's own
    // allocations are the difference from this value.
    const UINT64 Before = Firmware.Pool().AllocationCount();
    Firmware.Pool().FailAllocation(Failing);
    PoolText Text = {};
    UINTN Position = 0;
    const EFI_STATUS Status = PathToText(Block.get(), Path->size(), FALSE, FALSE, &Text, &Position);
    // True when the run asked for at least Failing blocks and therefore met the failure. If a full
    // conversion takes N allocations, runs 1 to N are reached and run N + 1 is not, which ends the
    // loop.
    const bool Reached = Firmware.Pool().AllocationCount() - Before >= Failing;
    // The last run never uses up the failure it set, so it has to be cleared here, before other
    // code asks the pool for memory.
    Firmware.Pool().FailAllocation(0);
    // Read before TakeText is given the text, so that the check does not depend on what that call
    // leaves in the structure.
    const bool Incomplete = Text.Incomplete;
    const std::string Written = TakeText(Text);
    // Only the run that escaped the failure can be compared with the whole text. It also proves
    // that the earlier failures left nothing behind that disturbs a later conversion.
    if (!Reached) {
      EXPECT_EQ(Status, EFI_SUCCESS);
      EXPECT_EQ(Written, Whole);
      // Longer than the walker's working text: it grows, and each growth may fail.
      EXPECT_GE(Failing, 3u) << "the text grows more than once";
      break;
    }
    // Losing memory while the text grows must show in two places, the returned status and the mark
    // in the text, because a caller that looks at only one of them could take a cut text for the
    // whole path.
    EXPECT_EQ(Status, EFI_OUT_OF_RESOURCES);
    EXPECT_TRUE(Incomplete);
    // How much text survives depends on which growth failed, so only its size is bounded and an
    // empty text is accepted.
    EXPECT_LE(Written.size(), Whole.size());
    // Stops the loop should a run never get by without reaching its failure; otherwise it would
    // not end.
    ASSERT_LT(Failing, 100u);
  }
}

} // namespace
