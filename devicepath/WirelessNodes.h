// Messaging wireless and naming nodes (type 0x03): Bluetooth, Bluetooth LE, Wi-Fi, DNS and URI.
#pragma once

#include "devicepath/NodeDescription.h"

extern const NodeDescription BluetoothDescription;
extern const NodeDescription BluetoothLeDescription;
extern const NodeDescription WiFiDescription;
extern const NodeDescription DnsDescription;
extern const NodeDescription UriDescription;

[[nodiscard]] DevicePathNode *ParseBluetoothNode(CHAR16 *Arguments);
[[nodiscard]] DevicePathNode *ParseBluetoothLeNode(CHAR16 *Arguments);
[[nodiscard]] DevicePathNode *ParseWiFiNode(CHAR16 *Arguments);
// Null for an empty argument list and for more servers than a 16-bit Length holds (4,095).
[[nodiscard]] DevicePathNode *ParseDnsNode(CHAR16 *Arguments);
[[nodiscard]] DevicePathNode *ParseUriNode(CHAR16 *Arguments);

// None of them reads DisplayOnly or AllowShortcuts.
VOID BluetoothNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN DisplayOnly,
                         BOOLEAN AllowShortcuts);
VOID BluetoothLeNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN DisplayOnly,
                           BOOLEAN AllowShortcuts);
VOID WiFiNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN DisplayOnly,
                    BOOLEAN AllowShortcuts);
VOID DnsNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN DisplayOnly,
                   BOOLEAN AllowShortcuts);
VOID UriNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN DisplayOnly,
                   BOOLEAN AllowShortcuts);
