// The engine's writer: text copies within and between the two character sizes, fills, and the
// word-at-a-time text measure and copy. Nothing here writes at or past the terminator slot.
#include "print/FormatOutput.h"

#include "print/TextWords.h"

namespace {

UINTN Minimum(UINTN First, UINTN Second) {
  return First < Second ? First : Second;
}

} // namespace

void EmitText(OutputSink &Out, const UINT8 *Text, UINTN Length, UINTN TextCharSize) {
  const UINTN Count = Out.Count;
  Out.Count = Count + Length;
  if (Count >= Out.Capacity) {
    return;
  }
  const UINTN Written = Minimum(Length, Out.Capacity - Count);
  UINT8 *To = Out.Buffer + Count * Out.CharSize;
  if (TextCharSize == Out.CharSize) {
    MoveBytes(To, Text, Written * TextCharSize);
  } else {
    ConvertChars(To, Out.CharSize, Text, TextCharSize, Written);
  }
}

void EmitFill(OutputSink &Out, INTN Count, UINTN Character) {
  if (Count <= 0) {
    return;
  }
  const UINTN First = Out.Count;
  Out.Count = First + static_cast<UINTN>(Count);
  if (First < Out.Capacity) {
    FillSlots(Out.Buffer + First * Out.CharSize,
              Minimum(static_cast<UINTN>(Count), Out.Capacity - First), Character, Out.CharSize);
  }
}

UINT8 *FillChars(UINT8 *Position, UINT8 *End, INTN Count, UINTN Character, UINTN CharSize) {
  if (Count <= 0 || Position >= End) {
    return Position;
  }
  const UINTN Length =
      Minimum(static_cast<UINTN>(Count), static_cast<UINTN>(End - Position) / CharSize);
  FillSlots(Position, Length, Character, CharSize);
  return Position + Length * CharSize;
}

void EmitWholeText(OutputSink &Out, const UINT8 *Text, UINTN TextCharSize, UINTN Limit) {
  if (TextCharSize != Out.CharSize || Out.Count >= Out.Capacity) {
    EmitText(Out, Text, TextLength(Text, TextCharSize, Limit), TextCharSize);
    return;
  }
  const UINTN Bound = Minimum(Out.Capacity - Out.Count, Limit);
  UINT8 *To = Out.Buffer + Out.Count * TextCharSize;
  UINTN Length =
      TextCharSize == 1 ? CopyTextOf<1>(To, Text, Bound) : CopyTextOf<2>(To, Text, Bound);
  if (Length == Bound) {
    Length += TextLength(Text + Length * TextCharSize, TextCharSize, Limit - Length);
  }
  Out.Count += Length;
}

UINTN TextLength(const UINT8 *Text, UINTN TextCharSize, UINTN Limit) {
  return TextCharSize == 1 ? TextLengthOf<1>(Text, Limit) : TextLengthOf<2>(Text, Limit);
}
