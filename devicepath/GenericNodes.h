// Generic nodes: any subtype of a type with raw data bytes, read from a subtype and hex data; and
// the end-of-instance node, whose text is a lone ",". Their text form is GenericNodeToText
// (NodeModel.h).
//
//   HardwarePath(0x5,0A0B)   01 05 06 00 0A 0B
//   Path(0x7F,0x2)           7F 02 04 00 (a type without a generic name: "Path" and the type)
#pragma once

#include "devicepath/NodeDescriptionChecks.h"

// ---- Layouts and descriptions ------------------------------------------------------------------

struct HeaderOnlyNode {
  DevicePathNode Header;
};

inline constexpr NodeField GenericFields[] = {
    NODE_TAIL("Data", NodeHeaderSize, 0, BytesRest, Custom, 0),
};

// What a generic keyword of a type reads: its subtype, then the data bytes.
constexpr NodeDescription GenericDescription(const CHAR16 *Keyword, UINT8 Type) {
  return DescribeNode(Keyword, Type, 0, NodeHeaderSize, KindSubTypeFromText, GenericFields, nullptr,
                      "SubType,Data");
}

// "Path" reads its type first.
inline constexpr NodeDescription PathDescription =
    DescribeNode(u"Path", 0, 0, NodeHeaderSize, KindTypeFromText | KindSubTypeFromText,
                 GenericFields, nullptr, "Type,SubType,Data");
inline constexpr NodeDescription HardwarePathDescription =
    GenericDescription(u"HardwarePath", HardwareType);
inline constexpr NodeDescription AcpiPathDescription = GenericDescription(u"AcpiPath", AcpiType);
inline constexpr NodeDescription MsgDescription = GenericDescription(u"Msg", MessagingType);
inline constexpr NodeDescription MediaPathDescription = GenericDescription(u"MediaPath", MediaType);
inline constexpr NodeDescription BbsPathDescription = GenericDescription(u"BbsPath", BbsType);
// The end of one instance: its header alone, written as a lone ",".
inline constexpr NodeDescription EndInstanceDescription =
    DescribeNode(u",", EndType, EndInstanceSubType, NodeHeaderSize, KindExactLength, "");

CHECK_NODE_DESCRIPTION(PathDescription, HeaderOnlyNode);
CHECK_NODE_DESCRIPTION(HardwarePathDescription, HeaderOnlyNode);
CHECK_NODE_DESCRIPTION(AcpiPathDescription, HeaderOnlyNode);
CHECK_NODE_DESCRIPTION(MsgDescription, HeaderOnlyNode);
CHECK_NODE_DESCRIPTION(MediaPathDescription, HeaderOnlyNode);
CHECK_NODE_DESCRIPTION(BbsPathDescription, HeaderOnlyNode);
CHECK_NODE_DESCRIPTION(EndInstanceDescription, HeaderOnlyNode);

// ---- Parsers and converter ---------------------------------------------------------------------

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
