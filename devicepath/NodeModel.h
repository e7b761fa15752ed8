// The device path node model: the header every node begins with, the node types and end nodes,
// node creation, the parser and converter contracts, and the bounds helpers through which every
// converter reads its node.
#pragma once

#include "efi/Types.h"
#include "print/PoolText.h"

#pragma pack(push, 1)
struct DevicePathNode {
  UINT8 Type;
  UINT8 SubType;
  UINT16 Length; // the whole node, these four bytes included
};
#pragma pack(pop)
static_assert(sizeof(DevicePathNode) == 4 && __builtin_offsetof(DevicePathNode, Type) == 0 &&
              __builtin_offsetof(DevicePathNode, SubType) == 1 &&
              __builtin_offsetof(DevicePathNode, Length) == 2);

constexpr UINT8 HardwareType = 0x01;
constexpr UINT8 AcpiType = 0x02;
constexpr UINT8 MessagingType = 0x03;
constexpr UINT8 MediaType = 0x04;
constexpr UINT8 BbsType = 0x05;
constexpr UINT8 EndType = 0x7F;

constexpr UINT8 EndInstanceSubType = 0x01;
constexpr UINT8 EndEntireSubType = 0xFF;

constexpr UINTN NodeHeaderSize = sizeof(DevicePathNode);
constexpr UINTN MaxNodeLength = 0xFFFF;

// The end of a whole path: 7F FF 04 00.
extern const DevicePathNode EndOfPathNode;

// Takes the writable argument text between a keyword's parentheses, consumes it, and returns a
// new pool node that the caller frees, or null when the node cannot be created.
using NodeParser = DevicePathNode *(*)(CHAR16 *Arguments);
// Appends the node's own text, with no separator before or after it.
using NodeConverter = VOID (*)(PoolText *Text, const DevicePathNode *Node, BOOLEAN DisplayOnly,
                               BOOLEAN AllowShortcuts);

// A zero-filled node with its header set; null for a Length below 4 or when the pool is empty.
[[nodiscard]] DevicePathNode *CreateNode(UINT8 Type, UINT8 SubType, UINT16 Length);
// For nodes whose size comes from their text: a size the 16-bit Length cannot hold gives null, so
// no parser writes past the node it creates.
[[nodiscard]] DevicePathNode *CreateSizedNode(UINT8 Type, UINT8 SubType, UINTN Size);

// A node of a fixed layout, zero-filled with its header set; null when the pool is empty.
template <typename Layout> [[nodiscard]] Layout *CreateLayoutNode(UINT8 Type, UINT8 SubType) {
  static_assert(sizeof(Layout) >= sizeof(DevicePathNode) && sizeof(Layout) <= MaxNodeLength);
  return reinterpret_cast<Layout *>(CreateNode(Type, SubType, sizeof(Layout)));
}

// What CreateNode takes, in one value.
struct NodeKind {
  UINT8 Type;
  UINT8 SubType;
  UINT16 Length;
};
static_assert(sizeof(NodeKind) == 4);
// Takes the first Count arguments in text order, as TakeParameters does, then creates the node;
// null when it cannot be created.
[[nodiscard]] DevicePathNode *CreateNodeForArguments(CHAR16 *Arguments, CHAR16 **Parameters,
                                                     UINTN Count, NodeKind Kind);
// The same for a node of a fixed layout.
template <typename Layout, UINTN Count>
[[nodiscard]] Layout *CreateLayoutNode(CHAR16 *Arguments, CHAR16 *(&Parameters)[Count], UINT8 Type,
                                       UINT8 SubType) {
  static_assert(sizeof(Layout) >= sizeof(DevicePathNode) && sizeof(Layout) <= MaxNodeLength);
  return reinterpret_cast<Layout *>(
      CreateNodeForArguments(Arguments, Parameters, Count, {Type, SubType, sizeof(Layout)}));
}

// Unaligned little-endian fields past a node's fixed layout, such as the entries of a list.
[[nodiscard]] inline UINT32 LoadUint32(const UINT8 *From) {
  UINT32 Value;
  __builtin_memcpy(&Value, From, sizeof(Value));
  return Value;
}
inline VOID StoreUint32(UINT8 *To, UINT32 Value) {
  __builtin_memcpy(To, &Value, sizeof(Value));
}

// The Length of the node whose header is at Node, at any alignment.
[[nodiscard]] inline UINTN NodeLengthAt(const UINT8 *Node) {
  return reinterpret_cast<const DevicePathNode *>(Node)->Length;
}

// Count characters narrowed to their low 8 bits; no terminator is written.
VOID StoreNarrowText(UINT8 *To, const CHAR16 *From, UINTN Count);

// Bytes after the header as far as the node's Length reaches; none when Length is below 4.
[[nodiscard]] UINTN NodeDataSize(const DevicePathNode *Node);
[[nodiscard]] const UINT8 *NodeBytes(const DevicePathNode *Node);

// The generic text of any node: the type's name from GenericTypeNameTable ("Path" with the type
// for others), the subtype and the data bytes in hex; the generic parsers read it back into the
// same bytes. It is also the text of every node too short for what its converter reads.
VOID GenericNodeToText(PoolText *Text, const DevicePathNode *Node);
// Count bytes as upper-case hex digit pairs, in order, with nothing between them, as one piece.
VOID AppendHexBytes(PoolText *Text, const UINT8 *Bytes, UINTN Count);

// Bounds. A converter asks for what it reads: its fixed layout, then any strings after it. When
// the node's Length does not hold them, the node is written in its generic form instead and the
// converter writes nothing more; so no converter reads past Length, and a short node still prints
// as text that reads back into the same bytes.
template <typename Layout>
[[nodiscard]] const Layout *NodeLayoutOrGeneric(PoolText *Text, const DevicePathNode *Node) {
  if (Node->Length < sizeof(Layout)) {
    GenericNodeToText(Text, Node);
    return nullptr;
  }
  return reinterpret_cast<const Layout *>(Node);
}

// For kinds of exact length: the layout when the node has exactly its size, else the generic form
// is written and the result is null. A longer node would lose its extra bytes in a text that does
// not show them.
template <typename Layout>
[[nodiscard]] const Layout *FixedNodeOrGeneric(PoolText *Text, const DevicePathNode *Node) {
  if (Node->Length != sizeof(Layout)) {
    GenericNodeToText(Text, Node);
    return nullptr;
  }
  return reinterpret_cast<const Layout *>(Node);
}

// For a kind whose text shows less of a shorter node: false (with the generic form written) when
// the node holds fewer than the Needed bytes that its converter reads whatever the Length.
[[nodiscard]] inline bool NodeHoldsOrGeneric(PoolText *Text, const DevicePathNode *Node,
                                             UINTN Needed) {
  if (Node->Length < Needed) {
    GenericNodeToText(Text, Node);
    return false;
  }
  return true;
}

// Finds Count NUL-terminated narrow strings one after another from Offset; false (with the
// generic form written) when one of them has no terminator inside the node.
[[nodiscard]] bool NarrowStringsOrGeneric(PoolText *Text, const DevicePathNode *Node, UINTN Offset,
                                          const CHAR8 **Strings, UINTN Count);

// Finds a text of CharSize-byte characters (1 or 2) that runs from Offset to the node's end, at
// least LeastCount of them, its one zero character last, as the parsers build it. False (with
// the generic form written) when the text is shorter, its terminator is missing or stands early
// with bytes after it, or the node ends inside a character: the text alone would not read back
// into the node's bytes.
[[nodiscard]] bool TextFillsNodeOrGeneric(PoolText *Text, const DevicePathNode *Node, UINTN Offset,
                                          UINTN CharSize, UINTN LeastCount);
