// Messaging wireless and naming nodes (type 0x03): Bluetooth, Bluetooth LE, Wi-Fi, DNS and URI.
#pragma once

#include "devicepath/NodeDescriptionChecks.h"

// ---- Layouts -----------------------------------------------------------------------------------

#pragma pack(push, 1)
struct BluetoothNode {
  DevicePathNode Header;
  UINT8 Address[6];
};
struct BluetoothLeNode {
  DevicePathNode Header;
  UINT8 Address[6];
  UINT8 AddressType;
};
// Up to 32 narrow characters; zeros after a shorter SSID, no terminator after one of 32.
struct WiFiNode {
  DevicePathNode Header;
  UINT8 Ssid[32];
};
// Followed by the servers in slots of 16 bytes to the node's end.
struct DnsNode {
  DevicePathNode Header;
  UINT8 IsIpv6;
};
// Followed by the URI's narrow characters to the node's end, no terminator.
struct UriNode {
  DevicePathNode Header;
};
#pragma pack(pop)

static_assert(sizeof(BluetoothNode) == 10 && __builtin_offsetof(BluetoothNode, Address) == 4);
static_assert(sizeof(BluetoothLeNode) == 11 && __builtin_offsetof(BluetoothLeNode, Address) == 4 &&
              __builtin_offsetof(BluetoothLeNode, AddressType) == 10);
static_assert(sizeof(WiFiNode) == 36 && __builtin_offsetof(WiFiNode, Ssid) == 4);
static_assert(sizeof(DnsNode) == 5 && __builtin_offsetof(DnsNode, IsIpv6) == 4);
static_assert(sizeof(UriNode) == 4);

// Each DNS server fills a slot of 16 bytes.
inline constexpr UINTN DnsSlotSize = 16;

// ---- Descriptions ------------------------------------------------------------------------------

inline constexpr NodeField BluetoothFields[] = {
    NODE_FIELD(BluetoothNode, Address, Bytes, HexBytes, FieldPrinted, 0),
};
inline constexpr NodeField BluetoothLeFields[] = {
    NODE_FIELD(BluetoothLeNode, Address, Bytes, HexBytes, FieldPrinted, 0),
    NODE_FIELD(BluetoothLeNode, AddressType, Unsigned, Number, FieldPrinted, 0),
};
inline constexpr NodeField WiFiFields[] = {
    NODE_FIELD(WiFiNode, Ssid, Bytes, Custom, 0, 0),
};
// One family for all servers, taken from the text; each server fills a slot.
inline constexpr NodeField DnsFields[] = {
    NODE_FIELD(DnsNode, IsIpv6, Unsigned, Derived, 0, 0),
    NODE_TAIL("ServerAddresses", sizeof(DnsNode), DnsSlotSize, SlotsRest, Custom, 0),
};
inline constexpr NodeField UriFields[] = {
    NODE_TAIL("Uri", sizeof(UriNode), 0, NarrowRest, Custom, 0),
};

inline constexpr NodeDescription BluetoothDescription =
    DescribeNode(u"Bluetooth", MessagingType, 0x1B, sizeof(BluetoothNode), KindExactLength,
                 BluetoothFields, "Bluetooth(%a)");
inline constexpr NodeDescription BluetoothLeDescription =
    DescribeNode(u"BluetoothLE", MessagingType, 0x1E, sizeof(BluetoothLeNode), KindExactLength,
                 BluetoothLeFields, "BluetoothLE(%a,0x%02lx)");
inline constexpr NodeDescription WiFiDescription = DescribeNode(
    u"Wi-Fi", MessagingType, 0x1C, sizeof(WiFiNode), KindExactLength, WiFiFields, nullptr, "SSID");
// The least node whose own form reads back holds one server: "Dns()" builds no node.
inline constexpr NodeDescription DnsDescription =
    DescribeNode(u"Dns", MessagingType, 0x1F, sizeof(DnsNode) + DnsSlotSize, 0, DnsFields, nullptr,
                 "ServerAddresses...");
inline constexpr NodeDescription UriDescription =
    DescribeNode(u"Uri", MessagingType, 0x18, sizeof(UriNode), 0, UriFields, nullptr, "Uri");

CHECK_NODE_DESCRIPTION(BluetoothDescription, BluetoothNode);
CHECK_NODE_DESCRIPTION(BluetoothLeDescription, BluetoothLeNode);
CHECK_NODE_DESCRIPTION(WiFiDescription, WiFiNode);
CHECK_NODE_DESCRIPTION(DnsDescription, DnsNode);
CHECK_NODE_DESCRIPTION(UriDescription, UriNode);

// ---- Parsers and converters --------------------------------------------------------------------

[[nodiscard]] DevicePathNode *ParseWiFiNode(CHAR16 *Arguments);
// Null for an empty argument list and for more servers than a 16-bit Length holds (4,095).
[[nodiscard]] DevicePathNode *ParseDnsNode(CHAR16 *Arguments);
[[nodiscard]] DevicePathNode *ParseUriNode(CHAR16 *Arguments);

// None of them reads DisplayOnly or AllowShortcuts.
VOID WiFiNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN DisplayOnly,
                    BOOLEAN AllowShortcuts);
VOID DnsNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN DisplayOnly,
                   BOOLEAN AllowShortcuts);
VOID UriNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN DisplayOnly,
                   BOOLEAN AllowShortcuts);
