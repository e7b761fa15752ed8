// Messaging network nodes both ways. InfiniBand and VLAN are a fixed layout of numbers with one
// format, so descriptions serve them; the others keep their own code for their words, their
// address texts, the DisplayOnly forms and the iSCSI target name.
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
#include "devicepath/Scanners.h"
#include "print/Format.h"

// ---- Layouts -----------------------------------------------------------------------------------

namespace {

constexpr UINT8 InfinibandSubType = 0x09;
constexpr UINT8 MacSubType = 0x0B;
constexpr UINT8 Ipv4SubType = 0x0C;
constexpr UINT8 Ipv6SubType = 0x0D;
constexpr UINT8 IscsiSubType = 0x13;
constexpr UINT8 VlanSubType = 0x14;

#pragma pack(push, 1)
struct MacNode {
  DevicePathNode Header;
  UINT8 MacAddress[32];
  UINT8 IfType;
};
struct Ipv4Node {
  DevicePathNode Header;
  EFI_IPv4_ADDRESS LocalIp;
  EFI_IPv4_ADDRESS RemoteIp;
  UINT16 LocalPort;
  UINT16 RemotePort;
  UINT16 Protocol;
  UINT8 StaticIp;
  EFI_IPv4_ADDRESS GatewayIp;
  EFI_IPv4_ADDRESS SubnetMask;
};
struct Ipv6Node {
  DevicePathNode Header;
  EFI_IPv6_ADDRESS LocalIp;
  EFI_IPv6_ADDRESS RemoteIp;
  UINT16 LocalPort;
  UINT16 RemotePort;
  UINT16 Protocol;
  UINT8 AddressOrigin;
  UINT8 PrefixLength;
  EFI_IPv6_ADDRESS GatewayIp;
};
struct InfinibandNode {
  DevicePathNode Header;
  UINT32 ResourceFlags;
  EFI_GUID PortGid;
  UINT64 ServiceId;
  UINT64 TargetPortId;
  UINT64 DeviceId;
};
// Followed by the target name, narrow characters and a NUL, to the node's end.
struct IscsiNode {
  DevicePathNode Header;
  UINT16 NetworkProtocol;
  UINT16 LoginOption;
  UINT64 Lun; // big-endian
  UINT16 TargetPortalGroupTag;
};
struct VlanNode {
  DevicePathNode Header;
  UINT16 VlanId;
};
#pragma pack(pop)

static_assert(sizeof(MacNode) == 37 && __builtin_offsetof(MacNode, MacAddress) == 4 &&
              __builtin_offsetof(MacNode, IfType) == 36);
static_assert(sizeof(Ipv4Node) == 27 && __builtin_offsetof(Ipv4Node, LocalIp) == 4 &&
              __builtin_offsetof(Ipv4Node, RemoteIp) == 8 &&
              __builtin_offsetof(Ipv4Node, LocalPort) == 12 &&
              __builtin_offsetof(Ipv4Node, RemotePort) == 14 &&
              __builtin_offsetof(Ipv4Node, Protocol) == 16 &&
              __builtin_offsetof(Ipv4Node, StaticIp) == 18 &&
              __builtin_offsetof(Ipv4Node, GatewayIp) == 19 &&
              __builtin_offsetof(Ipv4Node, SubnetMask) == 23);
static_assert(sizeof(Ipv6Node) == 60 && __builtin_offsetof(Ipv6Node, LocalIp) == 4 &&
              __builtin_offsetof(Ipv6Node, RemoteIp) == 20 &&
              __builtin_offsetof(Ipv6Node, LocalPort) == 36 &&
              __builtin_offsetof(Ipv6Node, RemotePort) == 38 &&
              __builtin_offsetof(Ipv6Node, Protocol) == 40 &&
              __builtin_offsetof(Ipv6Node, AddressOrigin) == 42 &&
              __builtin_offsetof(Ipv6Node, PrefixLength) == 43 &&
              __builtin_offsetof(Ipv6Node, GatewayIp) == 44);
static_assert(sizeof(InfinibandNode) == 48 &&
              __builtin_offsetof(InfinibandNode, ResourceFlags) == 4 &&
              __builtin_offsetof(InfinibandNode, PortGid) == 8 &&
              __builtin_offsetof(InfinibandNode, ServiceId) == 24 &&
              __builtin_offsetof(InfinibandNode, TargetPortId) == 32 &&
              __builtin_offsetof(InfinibandNode, DeviceId) == 40);
static_assert(sizeof(IscsiNode) == 18 && __builtin_offsetof(IscsiNode, NetworkProtocol) == 4 &&
              __builtin_offsetof(IscsiNode, LoginOption) == 6 &&
              __builtin_offsetof(IscsiNode, Lun) == 8 &&
              __builtin_offsetof(IscsiNode, TargetPortalGroupTag) == 16);
static_assert(sizeof(VlanNode) == 6 && __builtin_offsetof(VlanNode, VlanId) == 4);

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

// ---- Descriptions ------------------------------------------------------------------------------

namespace {

constexpr NodeField MacFields[] = {
    NODE_FIELD(MacNode, MacAddress, Bytes, Custom, 0, 0),
    NODE_FIELD(MacNode, IfType, Unsigned, Number, 0, 0),
};
// The text shows the gateway and the mask of a 27-byte node only.
constexpr NodeField Ipv4Fields[] = {
    NODE_FIELD(Ipv4Node, RemoteIp, Ipv4, Custom, 0, 0),
    NODE_FIELD(Ipv4Node, Protocol, Unsigned, Custom, 0, 0),
    NODE_FIELD(Ipv4Node, StaticIp, Unsigned, Custom, 0, 0),
    NODE_FIELD(Ipv4Node, LocalIp, Ipv4, Custom, 0, 0),
    NODE_FIELD(Ipv4Node, GatewayIp, Ipv4, Custom, FieldWholeLayoutOnly, 0),
    NODE_FIELD(Ipv4Node, SubnetMask, Ipv4, Custom, FieldWholeLayoutOnly, 0),
    NODE_FIELD(Ipv4Node, LocalPort, Unsigned, None, 0, 0),
    NODE_FIELD(Ipv4Node, RemotePort, Unsigned, None, 0, 0),
};
// The text shows the prefix length and the gateway of a 60-byte node only.
constexpr NodeField Ipv6Fields[] = {
    NODE_FIELD(Ipv6Node, RemoteIp, Ipv6, Custom, 0, 0),
    NODE_FIELD(Ipv6Node, Protocol, Unsigned, Custom, 0, 0),
    NODE_FIELD(Ipv6Node, AddressOrigin, Unsigned, Custom, 0, 0),
    NODE_FIELD(Ipv6Node, LocalIp, Ipv6, Custom, 0, 0),
    NODE_FIELD(Ipv6Node, PrefixLength, Unsigned, Custom, FieldWholeLayoutOnly, 0),
    NODE_FIELD(Ipv6Node, GatewayIp, Ipv6, Custom, FieldWholeLayoutOnly, 0),
    NODE_FIELD(Ipv6Node, LocalPort, Unsigned, None, 0, 0),
    NODE_FIELD(Ipv6Node, RemotePort, Unsigned, None, 0, 0),
};
constexpr NodeField InfinibandFields[] = {
    NODE_FIELD(InfinibandNode, ResourceFlags, Unsigned, Number, FieldPrinted, 0),
    NODE_FIELD(InfinibandNode, PortGid, Guid, Guid, FieldPrinted, 0),
    NODE_FIELD(InfinibandNode, ServiceId, Unsigned, Number64, FieldPrinted, 0),
    NODE_FIELD(InfinibandNode, TargetPortId, Unsigned, Number64, FieldPrinted, 0),
    NODE_FIELD(InfinibandNode, DeviceId, Unsigned, Number64, FieldPrinted, 0),
};
// Three word arguments set the login bits; the protocol argument is a word too.
constexpr NodeField IscsiFields[] = {
    NODE_TAIL("TargetName", sizeof(IscsiNode), 0, NarrowText, Custom, 0),
    NODE_FIELD(IscsiNode, TargetPortalGroupTag, Unsigned, Number, 0, 0),
    NODE_FIELD(IscsiNode, Lun, BigEndian, Number64, 0, 0),
    NODE_FIELD(IscsiNode, LoginOption, Unsigned, Derived, 0, 0),
    NODE_FIELD(IscsiNode, NetworkProtocol, Unsigned, Custom, 0, 0),
};
constexpr const NodeField &IscsiLunField = IscsiFields[2];
constexpr NodeField VlanFields[] = {
    NODE_FIELD(VlanNode, VlanId, Unsigned, Number, FieldPrinted, 0),
};

} // namespace

constexpr NodeDescription MacDescription = DescribeNode(
    u"MAC", MessagingType, MacSubType, sizeof(MacNode), KindExactLength, MacFields, nullptr);
// Every IPv4 node shows its fields up to StaticIp; so does every IPv6 node up to AddressOrigin.
constexpr NodeDescription Ipv4Description =
    DescribeNode(u"IPv4", MessagingType, Ipv4SubType, __builtin_offsetof(Ipv4Node, GatewayIp), 0,
                 Ipv4Fields, nullptr);
constexpr NodeDescription Ipv6Description =
    DescribeNode(u"IPv6", MessagingType, Ipv6SubType, __builtin_offsetof(Ipv6Node, PrefixLength), 0,
                 Ipv6Fields, nullptr);
constexpr NodeDescription InfinibandDescription =
    DescribeNode(u"Infiniband", MessagingType, InfinibandSubType, sizeof(InfinibandNode),
                 KindExactLength, InfinibandFields, "Infiniband(0x%lx,\0%g,0x%lx,0x%lx,0x%lx)");
// The least node has an empty name and its NUL.
constexpr NodeDescription IscsiDescription = DescribeNode(
    u"iSCSI", MessagingType, IscsiSubType, sizeof(IscsiNode) + 1, 0, IscsiFields, nullptr,
    "TargetName,TargetPortalGroupTag,Lun,HeaderDigest,DataDigest,Authentication,"
    "Protocol");
constexpr NodeDescription VlanDescription =
    DescribeNode(u"Vlan", MessagingType, VlanSubType, sizeof(VlanNode), KindExactLength, VlanFields,
                 "Vlan(%ld)");

CHECK_NODE_DESCRIPTION(MacDescription, MacNode);
CHECK_NODE_DESCRIPTION(Ipv4Description, Ipv4Node);
CHECK_NODE_DESCRIPTION(Ipv6Description, Ipv6Node);
CHECK_NODE_DESCRIPTION(InfinibandDescription, InfinibandNode);
CHECK_NODE_DESCRIPTION(IscsiDescription, IscsiNode);
CHECK_NODE_DESCRIPTION(VlanDescription, VlanNode);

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
  AppendNarrowFormatted(Text, "%04x:%04x:%04x:%04x:%04x:%04x:%04x:%04x", Groups[0], Groups[1],
                        Groups[2], Groups[3], Groups[4], Groups[5], Groups[6], Groups[7]);
}

VOID AppendIpv4Address(PoolText *Text, const UINT8 *Address) {
  AppendNarrowFormatted(Text, "%d.%d.%d.%d", Address[0], Address[1], Address[2], Address[3]);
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
  auto *Node = CreateLayoutNode<MacNode>(Arguments, Parameter, MessagingType, MacSubType);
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
  auto *Node = CreateLayoutNode<Ipv4Node>(Arguments, Parameter, MessagingType, Ipv4SubType);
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
  auto *Node = CreateLayoutNode<Ipv6Node>(Arguments, Parameter, MessagingType, Ipv6SubType);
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

DevicePathNode *ParseInfinibandNode(CHAR16 *Arguments) {
  return ParseDescribedNode<InfinibandDescription>(Arguments);
}

DevicePathNode *ParseIscsiNode(CHAR16 *Arguments) {
  CHAR16 *Parameter[7];
  TakeParameters(Arguments, Parameter, 7);
  const CHAR16 *Name = Parameter[0];
  const UINTN NameLength = WideLength(Name, TextScanBound);
  // A name too long for the 16-bit Length gives no node.
  auto *Node = reinterpret_cast<IscsiNode *>(
      CreateSizedNode(MessagingType, IscsiSubType, sizeof(IscsiNode) + NameLength + 1));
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

DevicePathNode *ParseVlanNode(CHAR16 *Arguments) {
  return ParseDescribedNode<VlanDescription>(Arguments);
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
  AppendNarrowFormatted(Text, ",0x%x)", static_cast<UINT32>(Mac->IfType));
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
  AppendNarrowText(Text, "IPv4(");
  for (UINTN Index = 0; Index < Count; ++Index) {
    if (Index == 1) {
      CHAR8 Protocol[ProtocolTextSize];
      AppendNarrowFormatted(Text, ",%a,%s", ProtocolText(Ip->Protocol, Protocol),
                            Ip->StaticIp != 0 ? u"Static" : u"DHCP");
    }
    const UINT8 *Address = Addresses[Index];
    AppendNarrowFormatted(Text, Index == 0 ? "%d.%d.%d.%d" : ",%d.%d.%d.%d", Address[0], Address[1],
                          Address[2], Address[3]);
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
    AppendNarrowFormatted(Text, ",%a,%s,", ProtocolText(Ip->Protocol, Protocol),
                          WordAt(Ipv6OriginWords, Origin));
    AppendIpv6Address(Text, Ip->LocalIp.Addr);
    // A node of any other Length is written without its prefix length and gateway.
    if (Node->Length == sizeof(Ipv6Node)) {
      AppendNarrowFormatted(Text, ",0x%x,", static_cast<UINT32>(Ip->PrefixLength));
      AppendIpv6Address(Text, Ip->GatewayIp.Addr);
    }
  }
  AppendNarrowText(Text, ")");
}

VOID InfinibandNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN, BOOLEAN) {
  DescribedNodeToText<InfinibandDescription>(Text, Node);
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
  AppendNarrowFormatted(Text, "iSCSI(%a,0x%x,0x%016lx,%s,%s,%s,%a)", Name,
                        static_cast<UINT32>(Iscsi->TargetPortalGroupTag),
                        LoadField(Node, IscsiLunField),
                        (Login & HeaderDigestCrc32c) != 0 ? u"CRC32C" : u"None",
                        (Login & DataDigestCrc32c) != 0 ? u"CRC32C" : u"None", Authentication,
                        Iscsi->NetworkProtocol == 0 ? "TCP" : "reserved");
}

VOID VlanNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN, BOOLEAN) {
  DescribedNodeToText<VlanDescription>(Text, Node);
}
