// Messaging nodes of wired networks (type 0x03): MAC address, IPv4, IPv6, InfiniBand, iSCSI and
// VLAN; and the protocol word and address texts that they and the DNS node share.
#pragma once

#include "devicepath/NodeDescriptionChecks.h"
#include "devicepath/Scanners.h"

// ---- Layouts -----------------------------------------------------------------------------------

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

// ---- Descriptions ------------------------------------------------------------------------------

inline constexpr NodeField MacFields[] = {
    NODE_FIELD(MacNode, MacAddress, Bytes, Custom, 0, 0),
    NODE_FIELD(MacNode, IfType, Unsigned, Number, 0, 0),
};
// The text shows the gateway and the mask of a 27-byte node only.
inline constexpr NodeField Ipv4Fields[] = {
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
inline constexpr NodeField Ipv6Fields[] = {
    NODE_FIELD(Ipv6Node, RemoteIp, Ipv6, Custom, 0, 0),
    NODE_FIELD(Ipv6Node, Protocol, Unsigned, Custom, 0, 0),
    NODE_FIELD(Ipv6Node, AddressOrigin, Unsigned, Custom, 0, 0),
    NODE_FIELD(Ipv6Node, LocalIp, Ipv6, Custom, 0, 0),
    NODE_FIELD(Ipv6Node, PrefixLength, Unsigned, Custom, FieldWholeLayoutOnly, 0),
    NODE_FIELD(Ipv6Node, GatewayIp, Ipv6, Custom, FieldWholeLayoutOnly, 0),
    NODE_FIELD(Ipv6Node, LocalPort, Unsigned, None, 0, 0),
    NODE_FIELD(Ipv6Node, RemotePort, Unsigned, None, 0, 0),
};
inline constexpr NodeField InfinibandFields[] = {
    NODE_FIELD(InfinibandNode, ResourceFlags, Unsigned, Number, FieldPrinted, 0),
    NODE_FIELD(InfinibandNode, PortGid, Guid, Guid, FieldPrinted, 0),
    NODE_FIELD(InfinibandNode, ServiceId, Unsigned, Number64, FieldPrinted, 0),
    NODE_FIELD(InfinibandNode, TargetPortId, Unsigned, Number64, FieldPrinted, 0),
    NODE_FIELD(InfinibandNode, DeviceId, Unsigned, Number64, FieldPrinted, 0),
};
// Three word arguments set the login bits; the protocol argument is a word too.
inline constexpr NodeField IscsiFields[] = {
    NODE_TAIL("TargetName", sizeof(IscsiNode), 0, NarrowText, Custom, 0),
    NODE_FIELD(IscsiNode, TargetPortalGroupTag, Unsigned, Number, 0, 0),
    NODE_FIELD(IscsiNode, Lun, BigEndian, Number64, 0, 0),
    NODE_FIELD(IscsiNode, LoginOption, Unsigned, Derived, 0, 0),
    NODE_FIELD(IscsiNode, NetworkProtocol, Unsigned, Custom, 0, 0),
};
inline constexpr const NodeField &IscsiLunField = IscsiFields[2];
inline constexpr NodeField VlanFields[] = {
    NODE_FIELD(VlanNode, VlanId, Unsigned, Number, FieldPrinted, 0),
};

inline constexpr NodeDescription MacDescription =
    DescribeNode(u"MAC", MessagingType, 0x0B, sizeof(MacNode), KindExactLength, MacFields, nullptr);
// Every IPv4 node shows its fields up to StaticIp; so does every IPv6 node up to AddressOrigin.
inline constexpr NodeDescription Ipv4Description = DescribeNode(
    u"IPv4", MessagingType, 0x0C, __builtin_offsetof(Ipv4Node, GatewayIp), 0, Ipv4Fields, nullptr);
inline constexpr NodeDescription Ipv6Description =
    DescribeNode(u"IPv6", MessagingType, 0x0D, __builtin_offsetof(Ipv6Node, PrefixLength), 0,
                 Ipv6Fields, nullptr);
inline constexpr NodeDescription InfinibandDescription =
    DescribeNode(u"Infiniband", MessagingType, 0x09, sizeof(InfinibandNode), KindExactLength,
                 InfinibandFields, "Infiniband(0x%lx,%g,0x%lx,0x%lx,0x%lx)");
// The least node has an empty name and its NUL.
inline constexpr NodeDescription IscsiDescription =
    DescribeNode(u"iSCSI", MessagingType, 0x13, sizeof(IscsiNode) + 1, 0, IscsiFields, nullptr,
                 "TargetName,TargetPortalGroupTag,Lun,HeaderDigest,DataDigest,Authentication,"
                 "Protocol");
inline constexpr NodeDescription VlanDescription = DescribeNode(
    u"Vlan", MessagingType, 0x14, sizeof(VlanNode), KindExactLength, VlanFields, "Vlan(%ld)");

CHECK_NODE_DESCRIPTION(MacDescription, MacNode);
CHECK_NODE_DESCRIPTION(Ipv4Description, Ipv4Node);
CHECK_NODE_DESCRIPTION(Ipv6Description, Ipv6Node);
CHECK_NODE_DESCRIPTION(InfinibandDescription, InfinibandNode);
CHECK_NODE_DESCRIPTION(IscsiDescription, IscsiNode);
CHECK_NODE_DESCRIPTION(VlanDescription, VlanNode);

// ---- Parsers, converters and the address texts -------------------------------------------------

// An IP protocol argument: "UDP" 17, "TCP" 6, any other text read as a number.
[[nodiscard]] UINTN ParseProtocolWord(const CHAR16 *Text);

// The 16 bytes of an IPv6 address in full: eight groups of four hex digits joined by ":", no
// group left out and no run of zero groups shortened.
VOID AppendIpv6Address(PoolText *Text, const UINT8 *Address);
// The 4 bytes of an IPv4 address as a dotted quad of decimal numbers.
VOID AppendIpv4Address(PoolText *Text, const UINT8 *Address);

[[nodiscard]] DevicePathNode *ParseMacNode(CHAR16 *Arguments);
[[nodiscard]] DevicePathNode *ParseIpv4Node(CHAR16 *Arguments);
[[nodiscard]] DevicePathNode *ParseIpv6Node(CHAR16 *Arguments);
[[nodiscard]] DevicePathNode *ParseIscsiNode(CHAR16 *Arguments);

// Only the IPv4 and IPv6 converters read a flag: DisplayOnly.
VOID MacNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN DisplayOnly,
                   BOOLEAN AllowShortcuts);
VOID Ipv4NodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN DisplayOnly,
                    BOOLEAN AllowShortcuts);
VOID Ipv6NodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN DisplayOnly,
                    BOOLEAN AllowShortcuts);
VOID IscsiNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN DisplayOnly,
                     BOOLEAN AllowShortcuts);
