// Messaging network nodes both ways. InfiniBand and VLAN are a fixed layout of numbers with one
// format, so their descriptions in the header serve them; the others keep their own code for their
// words, their address texts, the DisplayOnly forms and the iSCSI target name.
//
//   MAC(001122334455,0x1)   03 0B 25 00 001122334455, 26 zero bytes, 01 (6 bytes shown for
//                           interface types 0 and 1, all 32 for any other)
//   IPv4(10.0.0.1,UDP,DHCP,10.0.0.2,0.0.0.0,0.0.0.0)
//                           03 0C 1B 00 0A000002 0A000001 0000 0000 1100 00 00000000 00000000
//                           (the local address is stored first but written fourth)
//   iSCSI(iqn.x,0x1,0x0000000000000001,CRC32C,None,CHAP_UNI,TCP)
//                           03 13 18 00 0000 0210 0000000000000001 0100 69716E2E7800
//   Vlan(16)                03 14 06 00 10 00 (decimal)
#include "devicepath/NetworkNodes.h"

#include "base/StringLength.h"
#include "devicepath/CheckedFormat.h"
#include "devicepath/Scanners.h"
#include "print/Format.h"

// ---- Constants ---------------------------------------------------------------------------------

namespace {

// Interface types 0 and 1 carry a 6-byte address; every other the whole field.
constexpr UINTN ShortMacAddressSize = 6;

constexpr UINT16 TcpProtocol = 6;
constexpr UINT16 UdpProtocol = 17;

// AddressOrigin values in order; any value past the last prints as the last.
constexpr CHAR16 Ipv6OriginWords[] = u"Static\0StatelessAutoConfigure\0StatefulAutoConfigure";
constexpr UINTN Ipv6OriginCount = 3;

constexpr UINT16 HeaderDigestCrc32c = 0x0002;
constexpr UINT16 DataDigestCrc32c = 0x0008;
constexpr UINT16 NoAuthentication = 0x0800;
constexpr UINT16 OneWayChap = 0x1000;

} // namespace

// ---- Shared helpers ----------------------------------------------------------------------------

UINTN ParseProtocolWord(const CHAR16 *Text) {
  if (IsWord(Text, u"UDP")) {
    return UdpProtocol;
  }
  if (IsWord(Text, u"TCP")) {
    return TcpProtocol;
  }
  return TextToNumber(Text);
}

VOID AppendIpv6Address(PoolText *Text, const UINT8 *Address) {
  // One piece, as one format: "%02x%02x" of a group's two bytes is "%04x" of the group.
  UINT32 Groups[8];
  for (UINTN Group = 0; Group < 8; ++Group) {
    Groups[Group] = static_cast<UINT32>(Address[2 * Group] << 8 | Address[2 * Group + 1]);
  }
  AppendChecked(Text, "%04x:%04x:%04x:%04x:%04x:%04x:%04x:%04x", Groups[0], Groups[1], Groups[2],
                Groups[3], Groups[4], Groups[5], Groups[6], Groups[7]);
}

VOID AppendIpv4Address(PoolText *Text, const UINT8 *Address) {
  AppendChecked(Text, "%d.%d.%d.%d", Address[0], Address[1], Address[2], Address[3]);
}

namespace {

// "0x" and the four hex digits of a 16-bit number, and a NUL.
constexpr UINTN ProtocolTextSize = 7;

// "TCP", "UDP", or the number in hex, written into Scratch.
[[nodiscard]] const CHAR8 *ProtocolText(UINT16 Protocol, CHAR8 (&Scratch)[ProtocolTextSize]) {
  if (Protocol == TcpProtocol) {
    return "TCP";
  }
  if (Protocol == UdpProtocol) {
    return "UDP";
  }
  FormatFlagged(Scratch, sizeof(Scratch), 0, "0x%x", static_cast<UINT32>(Protocol));
  return Scratch;
}

// A refused address text leaves the field as CreateNode made it: zero.
VOID ReadIpv4(const CHAR16 *Text, EFI_IPv4_ADDRESS *Address) {
  static_cast<VOID>(ParseIpv4Text(Text, Address));
}
VOID ReadIpv6(const CHAR16 *Text, EFI_IPv6_ADDRESS *Address) {
  static_cast<VOID>(ParseIpv6Text(Text, Address));
}

} // namespace

// ---- Parsers -----------------------------------------------------------------------------------

DevicePathNode *ParseMacNode(CHAR16 *Arguments) {
  CHAR16 *Parameter[2];
  auto *Node = CreateKindNode<MacNode>(Arguments, Parameter, MacDescription);
  if (Node == nullptr) {
    return nullptr;
  }
  // The interface type decides how many digits the address takes; too few leave it zero.
  Node->IfType = static_cast<UINT8>(TextToNumber(Parameter[1]));
  const UINTN Size = Node->IfType <= 1 ? ShortMacAddressSize : sizeof(Node->MacAddress);
  static_cast<VOID>(HexTextToBytes(Parameter[0], 2 * Size, Node->MacAddress, Size));
  return &Node->Header;
}

DevicePathNode *ParseIpv4Node(CHAR16 *Arguments) {
  CHAR16 *Parameter[6];
  auto *Node = CreateKindNode<Ipv4Node>(Arguments, Parameter, Ipv4Description);
  if (Node == nullptr) {
    return nullptr;
  }
  ReadIpv4(Parameter[0], &Node->RemoteIp);
  Node->Protocol = static_cast<UINT16>(ParseProtocolWord(Parameter[1]));
  Node->StaticIp = IsWord(Parameter[2], u"Static") ? 1 : 0;
  ReadIpv4(Parameter[3], &Node->LocalIp);
  // A gateway without its mask, or a mask without its gateway, gives neither.
  if (Parameter[4][0] != 0 && Parameter[5][0] != 0) {
    ReadIpv4(Parameter[4], &Node->GatewayIp);
    ReadIpv4(Parameter[5], &Node->SubnetMask);
  }
  return &Node->Header;
}

DevicePathNode *ParseIpv6Node(CHAR16 *Arguments) {
  CHAR16 *Parameter[6];
  auto *Node = CreateKindNode<Ipv6Node>(Arguments, Parameter, Ipv6Description);
  if (Node == nullptr) {
    return nullptr;
  }
  ReadIpv6(Parameter[0], &Node->RemoteIp);
  Node->Protocol = static_cast<UINT16>(ParseProtocolWord(Parameter[1]));
  // Any word but the first two, the empty text included, is the last origin.
  const auto Origin =
      static_cast<UINT8>(FindWord(Parameter[2], Ipv6OriginWords, Ipv6OriginCount - 1));
  Node->AddressOrigin = Origin;
  ReadIpv6(Parameter[3], &Node->LocalIp);
  // A prefix length without its gateway, or a gateway without its prefix length, gives neither.
  if (Parameter[4][0] != 0 && Parameter[5][0] != 0) {
    Node->PrefixLength = static_cast<UINT8>(TextToNumber(Parameter[4]));
    ReadIpv6(Parameter[5], &Node->GatewayIp);
  }
  return &Node->Header;
}

DevicePathNode *ParseIscsiNode(CHAR16 *Arguments) {
  CHAR16 *Parameter[7];
  TakeParameters(Arguments, Parameter, 7);
  const CHAR16 *Name = Parameter[0];
  const UINTN NameLength = WideLength(Name, TextScanBound);
  // A name too long for the 16-bit Length gives no node.
  auto *Node = reinterpret_cast<IscsiNode *>(CreateSizedNode(
      IscsiDescription.Type, IscsiDescription.SubType, sizeof(IscsiNode) + NameLength + 1));
  if (Node == nullptr) {
    return nullptr;
  }
  // The zero-filled node supplies the name's NUL.
  StoreNarrowText(reinterpret_cast<UINT8 *>(Node) + sizeof(IscsiNode), Name, NameLength);
  Node->TargetPortalGroupTag = static_cast<UINT16>(TextToNumber(Parameter[1]));
  UINT64 Lun = 0;
  TextToNumber64(Parameter[2], &Lun);
  StoreField(&Node->Header, IscsiLunField, Lun);
  UINT16 Login = 0;
  Login |= IsWord(Parameter[3], u"CRC32C") ? HeaderDigestCrc32c : 0;
  Login |= IsWord(Parameter[4], u"CRC32C") ? DataDigestCrc32c : 0;
  Login |= IsWord(Parameter[5], u"None") ? NoAuthentication : 0;
  Login |= IsWord(Parameter[5], u"CHAP_UNI") ? OneWayChap : 0;
  Node->LoginOption = Login;
  // Not a number: "0" is another protocol than TCP.
  Node->NetworkProtocol = Parameter[6][0] == 0 || IsWord(Parameter[6], u"TCP") ? 0 : 1;
  return &Node->Header;
}

// ---- Converters --------------------------------------------------------------------------------

VOID MacNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN, BOOLEAN) {
  const auto *Mac = FixedNodeOrGeneric<MacNode>(Text, Node);
  if (Mac == nullptr) {
    return;
  }
  AppendNarrowText(Text, "MAC(");
  AppendHexBytes(Text, Mac->MacAddress,
                 Mac->IfType <= 1 ? ShortMacAddressSize : sizeof(Mac->MacAddress));
  AppendChecked(Text, ",0x%x)", static_cast<UINT32>(Mac->IfType));
}

VOID Ipv4NodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN DisplayOnly, BOOLEAN) {
  if (!NodeHoldsOrGeneric(Text, Node, Ipv4Description.Length)) {
    return;
  }
  const auto *Ip = reinterpret_cast<const Ipv4Node *>(Node);
  // The addresses in text order: the remote one; unless DisplayOnly, the local one after the
  // protocol and the origin; and the gateway and the mask of a node of the whole layout only,
  // which a node of any other Length is written without (and they are not read).
  const UINT8 *const Addresses[] = {Ip->RemoteIp.Addr, Ip->LocalIp.Addr, Ip->GatewayIp.Addr,
                                    Ip->SubnetMask.Addr};
  const UINTN Count = DisplayOnly ? 1 : Node->Length == sizeof(Ipv4Node) ? 4 : 2;
  using AddressFormat = CheckedFormat<UINT8, UINT8, UINT8, UINT8>;
  AppendNarrowText(Text, "IPv4(");
  for (UINTN Index = 0; Index < Count; ++Index) {
    if (Index == 1) {
      CHAR8 Protocol[ProtocolTextSize];
      AppendChecked(Text, ",%a,%s", ProtocolText(Ip->Protocol, Protocol),
                    Ip->StaticIp != 0 ? u"Static" : u"DHCP");
    }
    const UINT8 *Address = Addresses[Index];
    AppendChecked(Text, Index == 0 ? AddressFormat("%d.%d.%d.%d") : AddressFormat(",%d.%d.%d.%d"),
                  Address[0], Address[1], Address[2], Address[3]);
  }
  AppendNarrowText(Text, ")");
}

VOID Ipv6NodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN DisplayOnly, BOOLEAN) {
  if (!NodeHoldsOrGeneric(Text, Node, Ipv6Description.Length)) {
    return;
  }
  const auto *Ip = reinterpret_cast<const Ipv6Node *>(Node);
  AppendNarrowText(Text, "IPv6(");
  AppendIpv6Address(Text, Ip->RemoteIp.Addr);
  if (!DisplayOnly) {
    const UINTN Origin =
        Ip->AddressOrigin < Ipv6OriginCount ? Ip->AddressOrigin : Ipv6OriginCount - 1;
    CHAR8 Protocol[ProtocolTextSize];
    AppendChecked(Text, ",%a,%s,", ProtocolText(Ip->Protocol, Protocol),
                  WordAt(Ipv6OriginWords, Origin));
    AppendIpv6Address(Text, Ip->LocalIp.Addr);
    // A node of any other Length is written without its prefix length and gateway.
    if (Node->Length == sizeof(Ipv6Node)) {
      AppendChecked(Text, ",0x%x,", static_cast<UINT32>(Ip->PrefixLength));
      AppendIpv6Address(Text, Ip->GatewayIp.Addr);
    }
  }
  AppendNarrowText(Text, ")");
}

VOID IscsiNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN, BOOLEAN) {
  const auto *Iscsi = NodeLayoutOrGeneric<IscsiNode>(Text, Node);
  const CHAR8 *Name = nullptr;
  if (Iscsi == nullptr || !NarrowStringsOrGeneric(Text, Node, sizeof(IscsiNode), &Name, 1)) {
    return;
  }
  const UINT16 Login = Iscsi->LoginOption;
  const CHAR16 *Authentication = (Login & NoAuthentication) != 0 ? u"None"
                                 : (Login & OneWayChap) != 0     ? u"CHAP_UNI"
                                                                 : u"CHAP_BI";
  // The LUN's bytes most significant first are its sixteen digits.
  AppendChecked(Text, "iSCSI(%a,0x%x,0x%016lx,%s,%s,%s,%a)", Name,
                static_cast<UINT32>(Iscsi->TargetPortalGroupTag), LoadField(Node, IscsiLunField),
                (Login & HeaderDigestCrc32c) != 0 ? u"CRC32C" : u"None",
                (Login & DataDigestCrc32c) != 0 ? u"CRC32C" : u"None", Authentication,
                Iscsi->NetworkProtocol == 0 ? "TCP" : "reserved");
}
