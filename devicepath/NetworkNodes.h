// Messaging nodes of wired networks (type 0x03): MAC address, IPv4, IPv6, InfiniBand, iSCSI and
// VLAN; and the protocol word and address texts that they and the DNS node share.
#pragma once

#include "devicepath/NodeDescription.h"

extern const NodeDescription MacDescription;
extern const NodeDescription Ipv4Description;
extern const NodeDescription Ipv6Description;
extern const NodeDescription InfinibandDescription;
extern const NodeDescription IscsiDescription;
extern const NodeDescription VlanDescription;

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
[[nodiscard]] DevicePathNode *ParseInfinibandNode(CHAR16 *Arguments);
[[nodiscard]] DevicePathNode *ParseIscsiNode(CHAR16 *Arguments);
[[nodiscard]] DevicePathNode *ParseVlanNode(CHAR16 *Arguments);

// Only the IPv4 and IPv6 converters read a flag: DisplayOnly.
VOID MacNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN DisplayOnly,
                   BOOLEAN AllowShortcuts);
VOID Ipv4NodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN DisplayOnly,
                    BOOLEAN AllowShortcuts);
VOID Ipv6NodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN DisplayOnly,
                    BOOLEAN AllowShortcuts);
VOID InfinibandNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN DisplayOnly,
                          BOOLEAN AllowShortcuts);
VOID IscsiNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN DisplayOnly,
                     BOOLEAN AllowShortcuts);
VOID VlanNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN DisplayOnly,
                    BOOLEAN AllowShortcuts);
