// Hardware nodes (type 0x01): PCI, PC Card, memory mapped, controller and BMC. The vendor-defined
// hardware node lives with the other vendor-defined nodes.
#pragma once

#include "devicepath/NodeDescription.h"

extern const NodeDescription PciDescription;
extern const NodeDescription PcCardDescription;
extern const NodeDescription MemoryMappedDescription;
extern const NodeDescription CtrlDescription;
extern const NodeDescription BmcDescription;

[[nodiscard]] DevicePathNode *ParsePciNode(CHAR16 *Arguments);
[[nodiscard]] DevicePathNode *ParsePcCardNode(CHAR16 *Arguments);
[[nodiscard]] DevicePathNode *ParseMemoryMappedNode(CHAR16 *Arguments);
[[nodiscard]] DevicePathNode *ParseCtrlNode(CHAR16 *Arguments);
[[nodiscard]] DevicePathNode *ParseBmcNode(CHAR16 *Arguments);

// None of them reads DisplayOnly or AllowShortcuts.
VOID PciNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN DisplayOnly,
                   BOOLEAN AllowShortcuts);
VOID PcCardNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN DisplayOnly,
                      BOOLEAN AllowShortcuts);
VOID MemoryMappedNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN DisplayOnly,
                            BOOLEAN AllowShortcuts);
VOID CtrlNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN DisplayOnly,
                    BOOLEAN AllowShortcuts);
VOID BmcNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN DisplayOnly,
                   BOOLEAN AllowShortcuts);
