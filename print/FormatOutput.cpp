// The engine's writer: fills, text copies between the two character sizes, and bounded text
// measuring. Nothing here writes at or past the terminator slot.
#include "print/FormatOutput.h"

#include "print/Format.h"

namespace {

// True when none of the next eight characters is a terminator. They are read one by one, so
// none past a terminator is read.
template <UINTN Size> inline bool NoTerminatorInEight(const UINT8 *From) {
#pragma clang loop unroll(full)
  for (UINTN Step = 0; Step < 8; ++Step) {
    if (LoadChar<Size>(From + Step * Size) == 0) {
      return false;
    }
  }
  return true;
}

// Copies until the terminator or Length characters, whichever comes first; returns the count.
// Nothing past the terminator is read. Whole groups of eight go unrolled: between equal sizes
// they are checked first and then moved as one block.
template <UINTN FromSize, UINTN ToSize>
UINTN CopyUntilTerminator(UINT8 *To, const UINT8 *From, UINTN Length) {
  UINTN Index = 0;
  for (; Index + 8 <= Length; Index += 8) {
    if constexpr (FromSize == ToSize) {
      if (!NoTerminatorInEight<FromSize>(From + Index * FromSize)) {
        break;
      }
      __builtin_memcpy(To + Index * ToSize, From + Index * FromSize, 8 * ToSize);
    } else {
#pragma clang loop unroll(full)
      for (UINTN Step = 0; Step < 8; ++Step) {
        const UINTN Character = LoadChar<FromSize>(From + (Index + Step) * FromSize);
        if (Character == 0) {
          return Index + Step;
        }
        StoreChar<ToSize>(To + (Index + Step) * ToSize, Character);
      }
    }
  }
  for (; Index < Length; ++Index) {
    const UINTN Character = LoadChar<FromSize>(From + Index * FromSize);
    if (Character == 0) {
      break;
    }
    StoreChar<ToSize>(To + Index * ToSize, Character);
  }
  return Index;
}

} // namespace

UINT8 *FillChars(UINT8 *Position, UINT8 *End, INTN Count, UINTN Character, UINTN CharSize) {
  if (Count <= 0 || Position >= End) {
    return Position;
  }
  const UINTN Slots = static_cast<UINTN>(End - Position) >> (CharSize == 2 ? 1 : 0);
  const UINTN Length = static_cast<UINTN>(Count) < Slots ? static_cast<UINTN>(Count) : Slots;
  const auto Low = static_cast<UINT8>(Character);
  if (CharSize == 1) {
    for (UINTN Index = 0; Index < Length; ++Index) {
      Position[Index] = Low;
    }
    return Position + Length;
  }
  const auto High = static_cast<UINT8>(Character >> 8);
  for (UINTN Index = 0; Index < Length; ++Index) {
    Position[2 * Index] = Low;
    Position[2 * Index + 1] = High;
  }
  return Position + 2 * Length;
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
