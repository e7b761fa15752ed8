// What is wrong with a path's bytes or its text, in the words the tools and the page say it, from
// the walker's or the parser's status and position:
//
//   02 01 0c 00 ... 03 17 10 00 01 00 00 00 21 4f b0 91 5b 38 25   (the last byte missing)
//   PathToText: EFI_BUFFER_TOO_SMALL at 24
//   "node runs past the input at byte 24 (Length 16, 15 bytes left)": 15 bytes held, 1 missing
//
//   PciRoot(0x0)/Foo(1)    TextToPath: EFI_NOT_FOUND at 13
//   "unknown keyword "Foo" at column 14"
//
// Part of the library the host's tools and the page are built with (DEVICEPATH_FIELD_NAMES);
// the image leaves it out.
#pragma once

#include "print/PoolText.h"

#if DEVICEPATH_FIELD_NAMES

// The bytes a fault covers from its position: those the input holds, and those a short node or
// header lacks (4 for a missing end node).
struct FaultExtent {
  UINTN Held;
  UINTN Missing;
};

// The fault of a walk over the Size bytes at Data that stopped at Position with the walker's
// Status (PathToText's, MeasurePath's), or, for EFI_SUCCESS with Position short of Size, the
// bytes after the end node. OneNode words the walk of a single node: its end is the node's, and
// an empty input has no node. Extent, when not null, receives the bytes the fault covers.
VOID AppendPathFault(PoolText *Message, const UINT8 *Data, UINTN Size, EFI_STATUS Status,
                     UINTN Position, BOOLEAN OneNode, FaultExtent *Extent);

// A path's text the Count characters long that are more than a text may hold (MaxTextLength).
VOID AppendTextTooLong(PoolText *Message, UINTN Count);

// The column, from 1, of the character at Index of Text, a surrogate pair being one character.
[[nodiscard]] UINTN ColumnOfIndex(const CHAR16 *Text, UINTN Index);

// The fault of the parser (TextToPath, or with OneNode TextToNode) over the Length characters at
// Text: its Status and the Index of the character at fault. Leading is the number of characters
// trimmed off the text's front before it was parsed, so that *Column counts from the text as
// given; 0 for a fault with no column (a text over the length limit).
VOID AppendTextFault(PoolText *Message, const CHAR16 *Text, UINTN Length, EFI_STATUS Status,
                     UINTN Index, BOOLEAN OneNode, UINTN Leading, UINTN *Column);

// A NUL among the Length characters at Text, which the parser would take for the text's end:
// TRUE, with the message and its column (counted as above), when there is one.
[[nodiscard]] BOOLEAN AppendNulFault(PoolText *Message, const CHAR16 *Text, UINTN Length,
                                     UINTN Leading, UINTN *Column);

#endif
