// Generic nodes: any subtype of a type with raw data bytes, read from a subtype and hex data; and
// the end-of-instance node, whose text is a lone ",". Their text form is GenericNodeToText
// (NodeModel.h).
#pragma once

#include "devicepath/NodeDescription.h"

// What the generic keywords read: "Path" its type, every one its subtype and the data bytes.
extern const NodeDescription PathDescription;
extern const NodeDescription HardwarePathDescription;
extern const NodeDescription AcpiPathDescription;
extern const NodeDescription MsgDescription;
extern const NodeDescription MediaPathDescription;
extern const NodeDescription BbsPathDescription;
// The end of one instance: its header alone.
extern const NodeDescription EndInstanceDescription;

// Arguments: subtype (decimal, or hex after 0x), then the data bytes as hex digit pairs.
[[nodiscard]] DevicePathNode *ParseGenericNode(UINT8 Type, CHAR16 *Arguments);

// "Path" takes the type first; the others fix it.
[[nodiscard]] DevicePathNode *ParsePathNode(CHAR16 *Arguments);
[[nodiscard]] DevicePathNode *ParseHardwarePathNode(CHAR16 *Arguments);
[[nodiscard]] DevicePathNode *ParseAcpiPathNode(CHAR16 *Arguments);
[[nodiscard]] DevicePathNode *ParseMsgNode(CHAR16 *Arguments);
[[nodiscard]] DevicePathNode *ParseMediaPathNode(CHAR16 *Arguments);
[[nodiscard]] DevicePathNode *ParseBbsPathNode(CHAR16 *Arguments);

VOID EndInstanceNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN DisplayOnly,
                           BOOLEAN AllowShortcuts);
