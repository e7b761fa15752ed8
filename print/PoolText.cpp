// The wide-text entry points: appending a formatted piece to a growing pool text, and
// formatting into a caller's buffer. Every append, from a CHAR16 or a CHAR8 format or of bare
// characters, grows the text by the one rule below.
#include "print/PoolText.h"

#include "base/Memory.h"
#include "base/Pool.h"
#include "base/ServiceTables.h"
#include "base/StringLength.h"
#include "print/Format.h"

namespace {

// The longest piece taken: growing leaves room for twice the piece and two more characters,
// and the engine refuses a buffer above MaxTextLength characters.
constexpr UINTN MaxPieceLength = (MaxTextLength - 2) / 2;

// Makes room for Length more characters and a terminator. A failed growth leaves the text as
// it was, its block still its own.
[[nodiscard]] bool MakeRoom(PoolText &Text, UINTN Length) {
  if ((Text.Count + Length) * 2 + 2 <= Text.Capacity) {
    return true;
  }
  const UINTN Capacity = (Text.Count + 2 * Length + 2) * 2;
  auto *Grown = static_cast<CHAR16 *>(ReallocateBuffer(Text.Count * 2, Capacity, Text.Str));
  if (Grown == nullptr) {
    return false;
  }
  Text.Str = Grown;
  Text.Capacity = Capacity;
  return true;
}

// Room for a piece of Length characters; false, with the refusal on record, for a piece too long
// to take or a growth that failed.
[[nodiscard]] bool TakesPiece(PoolText &Text, UINTN Length) {
  if (Length > MaxPieceLength || !MakeRoom(Text, Length)) {
    Text.Incomplete = TRUE;
    return false;
  }
  return true;
}

// The character slots left before the last, which holds the terminator, as the engine takes a
// buffer size: never above what it accepts.
[[nodiscard]] UINTN EngineRoom(const PoolText &Text) {
  const UINTN Room = Text.Capacity / 2 - Text.Count;
  return Room < MaxTextLength ? Room : MaxTextLength;
}

// The piece is written first into the room the text has: most pieces fit, and then one pass
// is all. Format is CHAR8 or CHAR16 as Flags say; the output is always CHAR16. First and Second
// are the same arguments, each started by the caller, one for each pass the piece may take (two
// starts cost less than a copy of one list).
CHAR16 *AppendPiece(PoolText *Text, UINTN Flags, const VOID *Format, __builtin_va_list First,
                    __builtin_va_list Second) {
  Flags |= FlagWideOutput;
  UINTN Length;
  if (Text->Str != nullptr) {
    const UINTN Size = EngineRoom(*Text);
    CHAR16 *const End = Text->Str + Text->Count;
    Length = FormatMeasured(End, Size, Flags, Format, First);
    if (Length < Size && Length <= MaxPieceLength) {
      Text->Count += Length;
      return Text->Str;
    }
    // It did not fit: what was written goes back to the zeros that were there.
    ZeroBuffer(End, (Length < Size ? Length : Size - 1) * sizeof(CHAR16));
  } else {
    Length = FormatCore(nullptr, 0, FlagCountOnly | Flags, Format, First);
  }
  // A piece too long for the engine to write is refused whole.
  if (!TakesPiece(*Text, Length)) {
    return Text->Str;
  }
  const UINTN Written =
      FormatCore(Text->Str + Text->Count, EngineRoom(*Text), Flags, Format, Second);
  // What was written, which is the whole piece: Count never runs ahead of the text.
  Text->Count += Written;
  return Text->Str;
}

} // namespace

CHAR16 *AppendFormatted(PoolText *Text, const CHAR16 *Format, ...) {
  __builtin_va_list First, Second;
  __builtin_va_start(First, Format);
  __builtin_va_start(Second, Format);
  CHAR16 *const Str = AppendPiece(Text, FlagWideFormat, Format, First, Second);
  __builtin_va_end(Second);
  __builtin_va_end(First);
  return Str;
}

CHAR16 *AppendNarrowFormatted(PoolText *Text, const CHAR8 *Format, ...) {
  __builtin_va_list First, Second;
  __builtin_va_start(First, Format);
  __builtin_va_start(Second, Format);
  CHAR16 *const Str = AppendPiece(Text, 0, Format, First, Second);
  __builtin_va_end(Second);
  __builtin_va_end(First);
  return Str;
}

// The bytes past the terminator are zero, so the piece's own terminator is already in place.
CHAR16 *AppendSlots(PoolText *Text, UINTN Count) {
  if (!TakesPiece(*Text, Count)) {
    return nullptr;
  }
  CHAR16 *const Slots = Text->Str + Text->Count;
  Text->Count += Count;
  return Slots;
}

CHAR16 *AppendCharacters(PoolText *Text, const CHAR16 *Characters, UINTN Count) {
  CHAR16 *const Slots = AppendSlots(Text, Count);
  if (Slots != nullptr) {
    CopyBuffer(Slots, Characters, Count * sizeof(CHAR16));
  }
  return Text->Str;
}

CHAR16 *AppendNarrowText(PoolText *Text, const CHAR8 *Characters) {
  const UINTN Count = NarrowLength(Characters);
  CHAR16 *const Slots = AppendSlots(Text, Count);
  for (UINTN Index = 0; Slots != nullptr && Index < Count; ++Index) {
    Slots[Index] = static_cast<UINT8>(Characters[Index]);
  }
  return Text->Str;
}

VOID ReleaseText(PoolText *Text) {
  if (Text->Str != nullptr) {
    BootServicesPtr->FreePool(Text->Str);
  }
  *Text = {};
}

UINTN FormatWide(CHAR16 *Buffer, UINTN BufferSize, const CHAR16 *Format, ...) {
  __builtin_va_list Args;
  __builtin_va_start(Args, Format);
  const UINTN Length =
      FormatCore(Buffer, BufferSize / 2, FlagWideFormat | FlagWideOutput, Format, Args);
  __builtin_va_end(Args);
  return Length;
}
