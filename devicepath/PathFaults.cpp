// The faults' words. A position in bytes is the offset in the input, from 0; a column counts
// characters from 1.
#include "devicepath/PathFaults.h"

#if DEVICEPATH_FIELD_NAMES

#include "base/StringLength.h"
#include "devicepath/CheckedFormat.h"
#include "devicepath/NodeExplain.h"
#include "devicepath/NodeModel.h"
#include "devicepath/PrintableText.h"

namespace {

// Letters, digits and "-": what a keyword is made of.
[[nodiscard]] bool IsKeywordCharacter(CHAR16 Character) {
  return (Character >= u'A' && Character <= u'Z') || (Character >= u'a' && Character <= u'z') ||
         (Character >= u'0' && Character <= u'9') || Character == u'-';
}

// Lets callers that need only the message pass a null Extent, so no branch has to test for it.
VOID Covers(FaultExtent *Extent, UINTN Held, UINTN Missing) {
  if (Extent != nullptr) {
    *Extent = {Held, Missing};
  }
}

} // namespace

// The status picks the wording, but the header bytes are read only after the remaining size is
// known to hold them. Position must not exceed Size: the subtraction is unsigned and would wrap to
// a huge count.
VOID AppendPathFault(PoolText *Message, const UINT8 *Data, UINTN Size, EFI_STATUS Status,
                     UINTN Position, BOOLEAN OneNode, FaultExtent *Extent) {
  const UINTN Left = Size - Position;
  // Cleared first, so the branches that set no extent, such as an empty input with OneNode or an
  // exhausted pool, still report 0 held and 0 missing.
  Covers(Extent, 0, 0);
  if (Status == EFI_SUCCESS) {
    AppendCounted(Message, Left, "byte", "bytes");
    AppendChecked(Message,
                  OneNode ? CheckedFormat<UINTN>(" after the node, from byte %lu")
                          : CheckedFormat<UINTN>(" after the end node, from byte %lu"),
                  Position);
    // With Size 12 and Position 10, the 2 trailing bytes are held and nothing is missing.
    Covers(Extent, Left, 0);
  } else if (Status == EFI_NOT_FOUND) {
    if (OneNode) {
      AppendChecked(Message, "no node: the input is empty at byte %lu", Position);
    } else {
      AppendChecked(Message, "missing end node (7f ff 04 00): the input ends at byte %lu",
                    Position);
      Covers(Extent, 0, NodeHeaderSize);
    }
  } else if (Left < NodeHeaderSize) {
    AppendChecked(Message, "node header runs past the input at byte %lu (", Position);
    AppendCounted(Message, Left, "byte", "bytes");
    AppendNarrowText(Message, " left)");
    // With 2 bytes left, 2 are held and 2 missing. This branch must stay ahead of the one below,
    // which loads Length from bytes 2 and 3 of the header.
    Covers(Extent, Left, NodeHeaderSize - Left);
  } else {
    // The header lies inside the input: its Length can be read.
    const UINTN Length = NodeLengthAt(Data + Position);
    if (Status == EFI_BAD_BUFFER_SIZE) {
      AppendChecked(Message, "node Length %lu is below 4 at byte %lu", Length, Position);
      // A Length below 4 gives no usable end for the node, so the extent is just its header.
      Covers(Extent, NodeHeaderSize, 0);
    } else if (Status == EFI_OUT_OF_RESOURCES) {
      AppendChecked(Message, "the text could not grow: the pool is exhausted at byte %lu",
                    Position);
    } else {
      AppendChecked(Message, "node runs past the input at byte %lu (Length %lu, ", Position,
                    Length);
      AppendCounted(Message, Left, "byte", "bytes");
      AppendNarrowText(Message, " left)");
      // Relies on Length being greater than Left, as the message says; otherwise the missing count
      // would wrap. Length 12 with 6 bytes left gives 6 held and 6 missing.
      Covers(Extent, Left, Length - Left);
    }
  }
}

VOID AppendTextTooLong(PoolText *Message, UINTN Count) {
  AppendChecked(Message, "the text would be %lu characters, more than from-text reads (%lu)", Count,
                MaxTextLength);
}

// Counts every unit before Index except low surrogates, so a pair adds one through its high half.
// For "a", a surrogate pair and "b", the "b" at index 3 is in column 3. The unit at Index itself
// is not read, so Index may equal the text's length.
UINTN ColumnOfIndex(const CHAR16 *Text, UINTN Index) {
  UINTN Column = 1;
  for (UINTN At = 0; At < Index; ++At) {
    if (!IsLowSurrogate(Text[At])) {
      ++Column;
    }
  }
  return Column;
}

VOID AppendTextFault(PoolText *Message, const CHAR16 *Text, UINTN Length, EFI_STATUS Status,
                     UINTN Index, BOOLEAN OneNode, UINTN Leading, UINTN *Column) {
  // An Index at or past Length is taken as the end of the text, and Here becomes NUL without
  // reading beyond the characters given.
  const UINTN At = Index < Length ? Index : Length;
  const CHAR16 Here = Index < Length ? Text[Index] : u'\0';
  *Column = Leading + ColumnOfIndex(Text, At);
  if (Status == EFI_NOT_FOUND) {
    // The status carries no keyword length, so the word is measured again here. In
    // PciRoot(0x0)/Foo(1) the scan goes from 13 to the "(" at 16 and quotes Foo.
    UINTN End = At;
    while (End < Length && IsKeywordCharacter(Text[End])) {
      ++End;
    }
    AppendNarrowText(Message, "unknown keyword \"");
    AppendCharacters(Message, Text + At, End - At);
    AppendNarrowText(Message, "\"");
  } else if (Status == EFI_OUT_OF_RESOURCES) {
    // A parser gives no node for a text its kind refuses (Dns() lists no server) and for data
    // past what the 16-bit Length holds.
    AppendNarrowText(Message, "node cannot be built (its kind refuses the text, or its data "
                              "exceeds the 16-bit Length)");
  } else if (Status == EFI_UNSUPPORTED) {
    AppendNarrowText(Message,
                     "the end of a whole path inside the path (it would end the path there)");
  } else if (Index >= MaxTextLength) {
    // Tested on Index as passed, before the character is looked at, because the limit and not that
    // character is the fault. The early return skips the column suffix that the other messages
    // share.
    AppendChecked(Message, "text longer than %lu characters", MaxTextLength);
    *Column = 0;
    return;
  } else if (Here == u'(') {
    AppendNarrowText(Message, "\"(\" without its \")\"");
  } else if (OneNode && (Here == u'/' || Here == u',')) {
    // Must precede the next test: for a single node a separator means more text follows, while in
    // a whole path the same character means a node is empty.
    AppendNarrowText(Message, "a second node after the first");
  } else if (Here == u'\0' || Here == u'/' || Here == u',') {
    AppendNarrowText(Message, "empty node");
  } else {
    AppendNarrowText(Message, "unexpected text after \")\"");
  }
  AppendChecked(Message, " at column %lu", *Column);
}

// Stops at the first NUL and leaves *Column untouched when there is none. With Leading 2 and a NUL
// at index 3 after plain characters, the column is 2 + 4 = 6.
BOOLEAN AppendNulFault(PoolText *Message, const CHAR16 *Text, UINTN Length, UINTN Leading,
                       UINTN *Column) {
  for (UINTN Index = 0; Index < Length; ++Index) {
    if (Text[Index] == 0) {
      *Column = Leading + ColumnOfIndex(Text, Index);
      AppendChecked(Message, "a NUL character at column %lu", *Column);
      return TRUE;
    }
  }
  return FALSE;
}

#endif
