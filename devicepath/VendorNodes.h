// Vendor-defined nodes: the hardware (0x01/0x04), messaging (0x03/0x0A) and media (0x04/0x03)
// vendor nodes, a vendor GUID and data bytes; and the seven messaging vendor GUIDs with keywords
// of their own (four terminal types, UART flow control, the SAS device, the debug port).
#pragma once

#include "devicepath/NodeDescription.h"

extern const NodeDescription VenHwDescription;
extern const NodeDescription VenMsgDescription;
extern const NodeDescription VenMediaDescription;
extern const NodeDescription VenPcAnsiDescription;
extern const NodeDescription VenVt100Description;
extern const NodeDescription VenVt100PlusDescription;
extern const NodeDescription VenUtf8Description;
extern const NodeDescription UartFlowCtrlDescription;
extern const NodeDescription SasVendorDescription;
extern const NodeDescription DebugPortDescription;

// A vendor node of this type and subtype from a GUID and data bytes in hex.
[[nodiscard]] DevicePathNode *ParseVendorNode(CHAR16 *Arguments, UINT8 Type, UINT8 SubType);

[[nodiscard]] DevicePathNode *ParseVenHwNode(CHAR16 *Arguments);
[[nodiscard]] DevicePathNode *ParseVenMsgNode(CHAR16 *Arguments);
[[nodiscard]] DevicePathNode *ParseVenMediaNode(CHAR16 *Arguments);
// The keywords of a known GUID; the terminal and debug port keywords read no arguments.
[[nodiscard]] DevicePathNode *ParseVenPcAnsiNode(CHAR16 *Arguments);
[[nodiscard]] DevicePathNode *ParseVenVt100Node(CHAR16 *Arguments);
[[nodiscard]] DevicePathNode *ParseVenVt100PlusNode(CHAR16 *Arguments);
[[nodiscard]] DevicePathNode *ParseVenUtf8Node(CHAR16 *Arguments);
[[nodiscard]] DevicePathNode *ParseUartFlowControlNode(CHAR16 *Arguments);
[[nodiscard]] DevicePathNode *ParseSasVendorNode(CHAR16 *Arguments);
[[nodiscard]] DevicePathNode *ParseDebugPortNode(CHAR16 *Arguments);

// All three vendor node kinds. AllowShortcuts gives a messaging vendor node of a known GUID its
// own keyword; DisplayOnly is not read.
VOID VendorNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN DisplayOnly,
                      BOOLEAN AllowShortcuts);

// The SAS node's DeviceTopology is written with the extended SAS node's helpers
// (ParseSasTopology, AppendSasTopology in StorageNodes.h).
