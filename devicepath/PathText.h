// Whole device paths and their text, built on the tables.
//
// Text form: nodes joined by "/"; an end-of-instance node is a "," with no "/" around it
// (PciRoot(0x0)/Pci(0x1,0x0),PciRoot(0x0)/Pci(0x2,0x0)); the end of the whole path has no text.
// A node is a keyword, matched exactly and case-sensitively as a whole word, with its arguments
// in parentheses (nested pairs allowed); a node text without a keyword and "(" is a file path
// node (type 4, subtype 4), its CHAR16 path and terminator. A node kind without a converter is
// written in the generic form of its type, which reads back into the same bytes.
#pragma once

#include "devicepath/NodeModel.h"

// C names, so that the image can be told to keep the walkers although the driver never calls them.
extern "C" {

// The node's text: its converter's, or the generic form when the tables have no converter for
// it. Node must be readable for its Length (at least the four header bytes).
VOID NodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN DisplayOnly,
                BOOLEAN AllowShortcuts);

// Appends the text of the path in the first Size bytes of Path, up to its end node. A node is
// read only when its Length is at least 4 and it lies inside the Size bytes. On success *Position
// is the path's size, end node included; on failure it is the offset of the fault:
//   EFI_BAD_BUFFER_SIZE    a node's Length is below 4
//   EFI_BUFFER_TOO_SMALL   a node, or its header, runs past the Size bytes
//   EFI_NOT_FOUND          the bytes end without an end node (*Position is Size)
//   EFI_OUT_OF_RESOURCES   the text could not grow: a piece of it is missing
[[nodiscard]] EFI_STATUS PathToText(const VOID *Path, UINTN Size, BOOLEAN DisplayOnly,
                                    BOOLEAN AllowShortcuts, PoolText *Text, UINTN *Position);

// Walks the path at the start of the Size bytes without converting it: *Position receives the
// path's size, end node included, on success, or the offset of the fault with the statuses of
// PathToText (EFI_BAD_BUFFER_SIZE, EFI_BUFFER_TOO_SMALL, EFI_NOT_FOUND).
[[nodiscard]] EFI_STATUS MeasurePath(const VOID *Path, UINTN Size, UINTN *Position);

// Builds the path a text describes, end node included, as one new pool block for the caller to
// free. An empty text gives the end node alone. On success *Position is the path's size, end
// node included; on failure *Path is null and *Position is the index of the character at fault:
//   EFI_NOT_FOUND          an unknown keyword (at its first character)
//   EFI_INVALID_PARAMETER  an empty node, a "(" without its ")", text after the ")", a text above
//                          the length limit
//   EFI_UNSUPPORTED        a node text that builds the end of a whole path (at its first
//                          character): it would end the path where the text goes on
//   EFI_OUT_OF_RESOURCES   a node that could not be created (too long, or the pool is empty)
[[nodiscard]] EFI_STATUS TextToPath(const CHAR16 *Text, DevicePathNode **Path, UINTN *Position);

// The same for the text of one node, with the statuses above; a lone "," is the end-of-instance
// node, and a node text may build any node, the end of a whole path too: "Path(0x7F,0xFF)" is
// 7F FF 04 00, the text NodeToText writes for it. The node is a new pool block for the caller to
// free; on success *Position is its Length.
[[nodiscard]] EFI_STATUS TextToNode(const CHAR16 *Text, DevicePathNode **Node, UINTN *Position);

} // extern "C"
