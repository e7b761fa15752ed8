// The engine's writer: text copies within and between the two character sizes, fills, items
// with their field width, and the word-at-a-time text measure and copy. Nothing here writes at or
// past the terminator slot.
#include "print/FormatOutput.h"

#include "print/FormatItems.h"
#include "print/TextWords.h"

namespace {

// Bytes between buffers that do not overlap, reading none of From past Bytes. Pieces of up to
// 16 bytes (digits, most literal runs) take two overlapping moves each way instead of a call.
void MoveBytes(UINT8 *To, const UINT8 *From, UINTN Bytes) {
  if (Bytes < 4) {
#pragma clang loop vectorize(disable) unroll(disable)
    for (UINTN Index = 0; Index < Bytes; ++Index) {
      To[Index] = From[Index];
    }
  } else if (Bytes < 8) {
    UINT32 First;
    UINT32 Last;
    __builtin_memcpy(&First, From, 4);
    __builtin_memcpy(&Last, From + Bytes - 4, 4);
    __builtin_memcpy(To, &First, 4);
    __builtin_memcpy(To + Bytes - 4, &Last, 4);
  } else if (Bytes <= 16) {
    UINT64 First;
    UINT64 Last;
    __builtin_memcpy(&First, From, 8);
    __builtin_memcpy(&Last, From + Bytes - 8, 8);
    __builtin_memcpy(To, &First, 8);
    __builtin_memcpy(To + Bytes - 8, &Last, 8);
  } else {
    __builtin_memcpy(To, From, Bytes);
  }
}

// Characters of one size into the other: CHAR8 ones widened with a zero high byte (four at a
// time, each byte spread to a lane of its own), CHAR16 ones cut to their low byte.
void ConvertChars(UINT8 *To, UINTN ToSize, const UINT8 *From, UINTN Length) {
  if (ToSize == 1) {
#pragma clang loop vectorize(disable) unroll(disable)
    for (UINTN Index = 0; Index < Length; ++Index) {
      To[Index] = From[2 * Index];
    }
    return;
  }
  for (; Length >= 4; Length -= 4, From += 4, To += 8) {
    UINT32 Four;
    __builtin_memcpy(&Four, From, 4);
    UINT64 Wide = Four;
    Wide = (Wide | (Wide << 16)) & 0x0000FFFF0000FFFF;
    Wide = (Wide | (Wide << 8)) & 0x00FF00FF00FF00FF;
    __builtin_memcpy(To, &Wide, 8);
  }
#pragma clang loop vectorize(disable) unroll(disable)
  for (UINTN Index = 0; Index < Length; ++Index) {
    To[2 * Index] = From[Index];
    To[2 * Index + 1] = 0;
  }
}

UINTN Minimum(UINTN First, UINTN Second) {
  return First < Second ? First : Second;
}

} // namespace

UINT8 *PutText(UINT8 *To, UINTN ToSize, const UINT8 *Text, UINTN Length, UINTN TextCharSize) {
  if (TextCharSize == ToSize) {
    MoveBytes(To, Text, Length * ToSize);
  } else {
    ConvertChars(To, ToSize, Text, Length);
  }
  return To + Length * ToSize;
}

UINT8 *PutFill(UINT8 *To, UINTN Count, UINTN Character, UINTN CharSize) {
  const auto Low = static_cast<UINT8>(Character);
  if (CharSize == 1) {
#pragma clang loop vectorize(disable) unroll(disable)
    for (UINTN Index = 0; Index < Count; ++Index) {
      To[Index] = Low;
    }
    return To + Count;
  }
  const auto High = static_cast<UINT8>(Character >> 8);
#pragma clang loop vectorize(disable) unroll(disable)
  for (UINTN Index = 0; Index < Count; ++Index) {
    To[2 * Index] = Low;
    To[2 * Index + 1] = High;
  }
  return To + 2 * Count;
}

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
    UINTN Length =
        TextCharSize == 1 ? CopyTextOf<1>(Out.To, Text, Bound) : CopyTextOf<2>(Out.To, Text, Bound);
    Out.To += Length * TextCharSize;
    if (Length == Bound && Bound < Limit && Out.WholeCount) {
      Out.Over += TextLength(Text + Length * TextCharSize, TextCharSize, Limit - Length);
    }
    return;
  }
  const UINTN Needed = Out.WholeCount ? Limit : Minimum(Limit, Room);
  EmitText(Out, Text, TextLength(Text, TextCharSize, Needed), TextCharSize);
}

UINTN TextLength(const UINT8 *Text, UINTN TextCharSize, UINTN Limit) {
  return TextCharSize == 1 ? TextLengthOf<1>(Text, Limit) : TextLengthOf<2>(Text, Limit);
}

// The fill rules shared by every item: field width, alignment, prefix and body fill.
void EmitItem(OutputSink &Out, const Directive &Spec, const FormatItem &Item) {
  const UINTN Length = Item.Length + (Item.Prefix != 0 ? 1 : 0);
  const UINTN Body = Item.Body > Length ? Item.Body : Length;
  const auto Blanks = static_cast<INTN>(Spec.Width - Body);
  const UINTN Fill = Spec.Has(WidthGiven) && Blanks > 0 ? static_cast<UINTN>(Blanks) : 0;
  const UINTN Before = Spec.Has(LeftAlign) ? 0 : Fill;
#if !defined(__OPTIMIZE_SIZE__)
  const UINTN Size = Out.CharSize;
  if (Body + Fill <= RoomOf(Out, Size)) {
    // The whole item fits: written in one go.
    UINT8 *To = PutFill(Out.To, Before, ' ', Size);
    if (Item.Prefix != 0) {
      StoreChar(To, Item.Prefix, Size);
      To += Size;
    }
    To = PutFill(To, Body - Length, Item.BodyFill, Size);
    To = PutText(To, Size, Item.Text, Item.Length, Item.TextCharSize);
    Out.To = PutFill(To, Fill - Before, ' ', Size);
    return;
  }
#endif
  // Cut off at the end of the buffer, or only counted.
  EmitFill(Out, static_cast<INTN>(Before), ' ');
  if (Item.Prefix != 0) {
    const UINT8 Prefix = static_cast<UINT8>(Item.Prefix);
    EmitText(Out, &Prefix, 1, 1);
  }
  EmitFill(Out, static_cast<INTN>(Body - Length), Item.BodyFill);
  EmitText(Out, Item.Text, Item.Length, Item.TextCharSize);
  EmitFill(Out, static_cast<INTN>(Fill - Before), ' ');
}
