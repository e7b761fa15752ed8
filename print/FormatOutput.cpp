// The engine's writer: fills, text copies between the two character sizes, and bounded text
// measuring. Nothing here writes at or past the terminator slot.
#include "print/FormatOutput.h"

#include "print/Format.h"

namespace {

// Character slots left before the terminator slot.
inline UINTN Room(const OutputSink &Out) {
  return Out.Position < Out.End ? static_cast<UINTN>(Out.End - Out.Position) >> (Out.CharSize - 1)
                                : 0;
}

// Copies Length characters, widening CHAR8 with a zero high byte or keeping the low byte of a
// CHAR16 when the sizes differ.
void CopyConverted(UINT8 *To, UINTN ToSize, const UINT8 *From, UINTN FromSize, UINTN Length) {
  if (ToSize == FromSize) {
    for (UINTN Index = 0; Index < Length * ToSize; ++Index) {
      To[Index] = From[Index];
    }
  } else if (ToSize == 2) {
    for (UINTN Index = 0; Index < Length; ++Index) {
      To[2 * Index] = From[Index];
      To[2 * Index + 1] = 0;
    }
  } else {
    for (UINTN Index = 0; Index < Length; ++Index) {
      To[Index] = From[2 * Index];
    }
  }
}

// Copies until the terminator or Length characters, whichever comes first; returns the count.
template <UINTN FromSize, UINTN ToSize>
UINTN CopyUntilTerminator(UINT8 *To, const UINT8 *From, UINTN Length) {
  UINTN Index = 0;
  for (; Index < Length; ++Index) {
    const UINTN Character = ReadChar(From + Index * FromSize, FromSize);
    if (Character == 0) {
      break;
    }
    To[Index * ToSize] = static_cast<UINT8>(Character);
    if (ToSize == 2) {
      To[Index * ToSize + 1] = static_cast<UINT8>(Character >> 8);
    }
  }
  return Index;
}

} // namespace

UINT8 *FillChars(UINT8 *Position, UINT8 *End, INTN Count, UINTN Character, UINTN CharSize) {
  if (Count <= 0 || Position >= End) {
    return Position;
  }
  const UINTN Slots = static_cast<UINTN>(End - Position) / CharSize;
  const UINTN Length = static_cast<UINTN>(Count) < Slots ? static_cast<UINTN>(Count) : Slots;
  const auto Low = static_cast<UINT8>(Character);
  const auto High = static_cast<UINT8>(Character >> 8);
  for (UINTN Index = 0; Index < Length; ++Index) {
    if (CharSize == 1) {
      Position[Index] = Low;
    } else {
      Position[2 * Index] = Low;
      Position[2 * Index + 1] = High;
    }
  }
  return Position + Length * CharSize;
}

void EmitFill(OutputSink &Out, INTN Count, UINTN Character) {
  if (Count <= 0) {
    return;
  }
  Out.Count += static_cast<UINTN>(Count);
  if (HasBuffer(Out)) {
    Out.Position = FillChars(Out.Position, Out.End, Count, Character, Out.CharSize);
  }
}

void EmitText(OutputSink &Out, const UINT8 *Text, UINTN Length, UINTN TextCharSize) {
  Out.Count += Length;
  if (!HasBuffer(Out)) {
    return;
  }
  const UINTN Slots = Room(Out);
  const UINTN Written = Length < Slots ? Length : Slots;
  CopyConverted(Out.Position, Out.CharSize, Text, TextCharSize, Written);
  Out.Position += Written * Out.CharSize;
}

UINTN EmitTerminatedText(OutputSink &Out, const UINT8 *Text, UINTN TextCharSize, UINTN Limit) {
  if (!HasBuffer(Out)) {
    const UINTN Length = BoundedLength(Text, TextCharSize, Limit);
    Out.Count += Length;
    return Length;
  }
  const UINTN Slots = Room(Out);
  const UINTN Bound = Limit < Slots ? Limit : Slots;
  UINTN Length;
  if (TextCharSize == 1) {
    Length = Out.CharSize == 1 ? CopyUntilTerminator<1, 1>(Out.Position, Text, Bound)
                               : CopyUntilTerminator<1, 2>(Out.Position, Text, Bound);
  } else {
    Length = Out.CharSize == 1 ? CopyUntilTerminator<2, 1>(Out.Position, Text, Bound)
                               : CopyUntilTerminator<2, 2>(Out.Position, Text, Bound);
  }
  Out.Count += Length;
  Out.Position += Length * Out.CharSize;
  return Length;
}

UINTN BoundedLength(const UINT8 *Text, UINTN TextCharSize, UINTN Limit) {
  UINTN Length = 0;
  while (Length < Limit && ReadChar(Text + Length * TextCharSize, TextCharSize) != 0) {
    ++Length;
  }
  return Length;
}
