// Texts as the tools print them and the page shows them: a node whose text would hold a character
// that cannot be shown as it is (a control character, a lone surrogate: a file name with a line
// feed or an ESC in it) is written in the generic form of its type, which reads back into the
// same bytes.
//
//   04 04 08 00 5C 00 00 D8 ...   its own text "\" and U+D800    printed MediaPath(0x4,5C0000D8...)
//
// Part of the library the host's tools and the page are built with (DEVICEPATH_FIELD_NAMES);
// the image leaves it out.
#pragma once

#include "devicepath/NodeModel.h"

#if DEVICEPATH_FIELD_NAMES

// The two halves of a UTF-16 surrogate pair: a high one, then a low one.
[[nodiscard]] constexpr bool IsHighSurrogate(UINT32 Unit) {
  return Unit >= 0xD800 && Unit < 0xDC00;
}
[[nodiscard]] constexpr bool IsLowSurrogate(UINT32 Unit) {
  return Unit >= 0xDC00 && Unit < 0xE000;
}

// A C0 or C1 control, or DEL.
[[nodiscard]] constexpr bool IsControlCharacter(UINT32 Code) {
  return Code < 0x20 || Code == 0x7F || (Code >= 0x80 && Code < 0xA0);
}

// The index of the first character of the Count at Text that cannot be shown as it is (a C0 or
// C1 control, DEL, a lone surrogate), or Count when every one can.
[[nodiscard]] UINTN FirstUnprintable(const CHAR16 *Text, UINTN Count);

// A node's text as printed: its own, or the generic form of its type when its own cannot be shown
// as it is; *Generic (when not null) says which was written.
VOID AppendPrintableNodeText(PoolText *Text, const DevicePathNode *Node, BOOLEAN DisplayOnly,
                             BOOLEAN AllowShortcuts, BOOLEAN *Generic);

// The first node of a path written in its generic form because its own text cannot be shown.
struct GenericNode {
  BOOLEAN Found;
  UINTN Index;  // among the nodes
  UINTN Offset; // its byte in the path
};

// The text of the path in the first Size bytes of Path as printed: PathToText's, or, when the
// text of some node cannot be shown as it is, the nodes before the end or the fault written one
// by one and joined as the walker joins them, each that cannot in the generic form of its type.
// Statuses and *Position as PathToText's (on a fault, Text holds the nodes before it);
// EFI_OUT_OF_RESOURCES too when Text could not take the whole text. When a node was written
// otherwise, Own (when not null) receives PathToText's text as it is, and First (when not null)
// the first node written in its generic form; Own is left empty otherwise.
[[nodiscard]] EFI_STATUS AppendPrintablePath(PoolText *Text, const UINT8 *Path, UINTN Size,
                                             BOOLEAN DisplayOnly, BOOLEAN AllowShortcuts,
                                             UINTN *Position, PoolText *Own, GenericNode *First);

// The text of one instance of a path that walks whole (MeasurePath), as printed: the nodes from
// *Offset up to the next node of the end type, as a whole path of their own. *Offset moves past
// that end node. Statuses as AppendPrintablePath's.
[[nodiscard]] EFI_STATUS AppendInstanceText(PoolText *Text, const UINT8 *Path, UINTN *Offset,
                                            BOOLEAN DisplayOnly, BOOLEAN AllowShortcuts);

#endif
