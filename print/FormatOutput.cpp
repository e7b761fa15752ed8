// The engine's writer: text copies within and between the two character sizes, fills, items
// with their field width, and the word-at-a-time text measure and copy. Nothing here writes at
// or past the terminator slot.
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

// Length copies of Character, each CharSize bytes, low byte first. Fills are short: a plain
// loop beats the set-up of a wider one.
void FillSlots(UINT8 *To, UINTN Length, UINTN Character, UINTN CharSize) {
  const auto Low = static_cast<UINT8>(Character);
  if (CharSize == 1) {
#pragma clang loop vectorize(disable) unroll(disable)
    for (UINTN Index = 0; Index < Length; ++Index) {
      To[Index] = Low;
    }
    return;
  }
  const auto High = static_cast<UINT8>(Character >> 8);
#pragma clang loop vectorize(disable) unroll(disable)
  for (UINTN Index = 0; Index < Length; ++Index) {
    To[2 * Index] = Low;
    To[2 * Index + 1] = High;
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
    ConvertChars(To, Out.CharSize, Text, Written);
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
  // Past a full buffer nothing more can show: unless every character counts, the text is read
  // no further.
  const UINTN Count = Out.Count;
  if (TextCharSize == Out.CharSize && Count < Out.Capacity) {
    const UINTN Bound = Minimum(Out.Capacity - Count, Limit);
    UINT8 *To = Out.Buffer + Count * TextCharSize;
    UINTN Length =
        TextCharSize == 1 ? CopyTextOf<1>(To, Text, Bound) : CopyTextOf<2>(To, Text, Bound);
    if (Length == Bound && Bound < Limit && Out.WholeCount) {
      Length += TextLength(Text + Length * TextCharSize, TextCharSize, Limit - Length);
    }
    Out.Count = Count + Length;
    return;
  }
  const UINTN Room = Count < Out.Capacity ? Out.Capacity - Count : 0;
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
  if (Fill == 0 && Body == Length && Item.Prefix == 0) {
    EmitText(Out, Item.Text, Item.Length, Item.TextCharSize);
    return;
  }
  const UINTN Total = Body + Fill;
  const UINTN Count = Out.Count;
  if (Total <= Out.Capacity && Count <= Out.Capacity - Total) {
    // The whole item fits: written in one go.
    const UINTN Size = Out.CharSize;
    UINT8 *To = Out.Buffer + Count * Size;
    const UINTN Before = Spec.Has(LeftAlign) ? 0 : Fill;
    FillSlots(To, Before, ' ', Size);
    To += Before * Size;
    if (Item.Prefix != 0) {
      FillSlots(To, 1, Item.Prefix, Size);
      To += Size;
    }
    FillSlots(To, Body - Length, Item.BodyFill, Size);
    To += (Body - Length) * Size;
    if (Item.TextCharSize == Size) {
      MoveBytes(To, Item.Text, Item.Length * Size);
    } else {
      ConvertChars(To, Size, Item.Text, Item.Length);
    }
    To += Item.Length * Size;
    FillSlots(To, Fill - Before, ' ', Size);
    Out.Count = Count + Total;
    return;
  }
  // Cut off at the end of the buffer, or only counted.
  if (!Spec.Has(LeftAlign)) {
    EmitWidthFill(Out, Spec, Body);
  }
  if (Item.Prefix != 0) {
    EmitChar(Out, Item.Prefix);
  }
  EmitFill(Out, static_cast<INTN>(Body - Length), Item.BodyFill);
  EmitText(Out, Item.Text, Item.Length, Item.TextCharSize);
  if (Spec.Has(LeftAlign)) {
    EmitWidthFill(Out, Spec, Body);
  }
}
