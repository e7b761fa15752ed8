// The engine's writer: text copies within and between the two character sizes, fills, items
// with their field width, and the word-at-a-time text measure and copy. Nothing here writes at or
// past the terminator slot.
#include "print/FormatOutput.h"

#include "print/FormatItems.h"
#include "print/TextWords.h"

namespace {

UINTN Minimum(UINTN First, UINTN Second) {
  return First < Second ? First : Second;
}

} // namespace

void EmitText(OutputSink &Out, const UINT8 *Text, UINTN Length, UINTN TextCharSize) {
  const UINTN Written = Minimum(Length, RoomOf(Out, Out.CharSize));
  Out.Over += Length - Written;
  Out.To = PutText(Out.To, Out.CharSize, Text, Written, TextCharSize);
}

void EmitFill(OutputSink &Out, INTN Count, UINTN Character) {
  if (Count <= 0) {
    return;
  }
  const UINTN Written = Minimum(static_cast<UINTN>(Count), RoomOf(Out, Out.CharSize));
  Out.Over += static_cast<UINTN>(Count) - Written;
  Out.To = PutFill(Out.To, Written, Character, Out.CharSize);
}

UINT8 *FillChars(UINT8 *Position, UINT8 *End, INTN Count, UINTN Character, UINTN CharSize) {
  if (Count <= 0 || Position >= End) {
    return Position;
  }
  const UINTN Length =
      Minimum(static_cast<UINTN>(Count), static_cast<UINTN>(End - Position) / CharSize);
  return PutFill(Position, Length, Character, CharSize);
}

void EmitWholeText(OutputSink &Out, const UINT8 *Text, UINTN TextCharSize, UINTN Limit) {
  // Past a full buffer nothing more can show: unless every character counts, the text is read
  // no further.
  const UINTN Room = RoomOf(Out, Out.CharSize);
  if (TextCharSize == Out.CharSize && Room != 0) {
    const UINTN Bound = Minimum(Room, Limit);
    UINTN Length = CopyText(Out.To, Text, Bound, TextCharSize);
    Out.To += Length * TextCharSize;
    if (Length == Bound && Bound < Limit && Out.WholeCount) {
      Out.Over += TextLength(Text + Length * TextCharSize, TextCharSize, Limit - Length);
    }
    return;
  }
  const UINTN Needed = Out.WholeCount ? Limit : Minimum(Limit, Room);
  EmitText(Out, Text, TextLength(Text, TextCharSize, Needed), TextCharSize);
}

// A text is measured, then moved: the measure reads words with no stores among them to wait
// behind, and the move goes in the widest pieces there are.
UINTN CopyText(UINT8 *To, const UINT8 *Text, UINTN Limit, UINTN CharSize) {
#if defined(__OPTIMIZE_SIZE__)
  const UINTN Length = TextLength(Text, CharSize, Limit);
#else
  const UINTN Length = CharSize == 1 ? TextLengthOf(Text, Limit, 1) : TextLengthOf(Text, Limit, 2);
#endif
  MoveBytes(To, Text, Length * CharSize);
  return Length;
}

UINTN TextLength(const UINT8 *Text, UINTN TextCharSize, UINTN Limit) {
#if defined(__OPTIMIZE_SIZE__)
  return TextLengthOf(Text, Limit, TextCharSize);
#else
  return TextCharSize == 1 ? TextLengthOf(Text, Limit, 1) : TextLengthOf(Text, Limit, 2);
#endif
}

void EmitPadded(OutputSink &Out, UINTN Leading, const UINT8 *Text, UINTN Length, UINTN TextCharSize,
                UINTN Trailing) {
#if !defined(__OPTIMIZE_SIZE__)
  const UINTN Size = Out.CharSize;
  if (Leading + Length + Trailing <= RoomOf(Out, Size)) {
    // The whole item fits: written in one go.
    UINT8 *To = PutFill(Out.To, Leading, ' ', Size);
    To = PutText(To, Size, Text, Length, TextCharSize);
    Out.To = PutFill(To, Trailing, ' ', Size);
    return;
  }
#endif
  EmitFill(Out, static_cast<INTN>(Leading), ' ');
  EmitText(Out, Text, Length, TextCharSize);
  EmitFill(Out, static_cast<INTN>(Trailing), ' ');
}

// The body's blanks and the field's blanks before it are one run.
void EmitTextBody(OutputSink &Out, const Directive &Spec, const UINT8 *Text, UINTN Length,
                  UINTN TextCharSize, UINTN Body) {
  if (Body < Length) {
    Body = Length;
  }
  const UINTN Fill = WidthFill(Spec, Body);
  const UINTN Trailing = Spec.Has(LeftAlign) ? Fill : 0;
  EmitPadded(Out, Fill - Trailing + Body - Length, Text, Length, TextCharSize, Trailing);
}
