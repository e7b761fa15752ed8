// The engine's writer: texts within and between the two character sizes, fills, padded texts
// and whole texts measured no further than they can show. Nothing here writes at or past the
// terminator slot.
#include "print/FormatOutput.h"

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

// A text of the output's own size is measured up to the room there is and moved, so that it is
// read once; past a full buffer nothing more can show, so unless every character counts, the
// text is read no further.
void EmitWholeText(OutputSink &Out, const UINT8 *Text, UINTN TextCharSize, UINTN Limit) {
  const UINTN Room = RoomOf(Out, Out.CharSize);
  if (TextCharSize == Out.CharSize && Room != 0) {
    const UINTN Bound = Minimum(Room, Limit);
    const UINTN Length = TextLength(Text, TextCharSize, Bound);
    __builtin_memcpy(Out.To, Text, Length * TextCharSize);
    Out.To += Length * TextCharSize;
    if (Length == Bound && Bound < Limit && Out.WholeCount) {
      Out.Over += TextLength(Text + Length * TextCharSize, TextCharSize, Limit - Length);
    }
    return;
  }
  const UINTN Needed = Out.WholeCount ? Limit : Minimum(Limit, Room);
  EmitText(Out, Text, TextLength(Text, TextCharSize, Needed), TextCharSize);
}

// Each character size has its own copy of the measure, with its lane constants folded in.
UINTN TextLength(const UINT8 *Text, UINTN TextCharSize, UINTN Limit) {
  return TextCharSize == 1 ? TextLengthOf(Text, Limit, 1) : TextLengthOf(Text, Limit, 2);
}

void EmitPadded(OutputSink &Out, UINTN Leading, const UINT8 *Text, UINTN Length, UINTN TextCharSize,
                UINTN Trailing) {
  EmitFill(Out, static_cast<INTN>(Leading), ' ');
  EmitText(Out, Text, Length, TextCharSize);
  EmitFill(Out, static_cast<INTN>(Trailing), ' ');
}
