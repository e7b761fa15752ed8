// The wide-text entry points: appending a formatted piece to a growing pool text, and
// formatting into a caller's buffer. Both use CHAR16 format and output.
#include "print/PoolText.h"

#include "base/Memory.h"
#include "base/Pool.h"
#include "base/StringLength.h"
#include "print/Format.h"

namespace {

constexpr UINTN WideFlags = FlagWideFormat | FlagWideOutput;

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

} // namespace

CHAR16 *AppendFormatted(PoolText *Text, const CHAR16 *Format, ...) {
  __builtin_va_list Args;
  UINTN Length;
  if (Text->Str != nullptr) {
    // Written first into the room the text has: most pieces fit, and then one pass is all.
    const UINTN Room = Text->Capacity / 2 - Text->Count;
    const UINTN Size = Room < MaxTextLength ? Room : MaxTextLength;
    CHAR16 *const End = Text->Str + Text->Count;
    __builtin_va_start(Args, Format);
    Length = FormatMeasured(End, Size, WideFlags, Format, Args);
    __builtin_va_end(Args);
    if (Length < Size && Length <= MaxPieceLength) {
      Text->Count += Length;
      return Text->Str;
    }
    // It did not fit: what was written goes back to the zeros that were there.
    ZeroBuffer(End, (Length < Size ? Length : Size - 1) * sizeof(CHAR16));
  } else {
    __builtin_va_start(Args, Format);
    Length = FormatCore(nullptr, 0, FlagCountOnly | WideFlags, Format, Args);
    __builtin_va_end(Args);
  }
  // A piece too long for the engine to write is refused whole.
  if (Length > MaxPieceLength || !MakeRoom(*Text, Length)) {
    Text->Incomplete = TRUE;
    return Text->Str;
  }
  const UINTN Room = Text->Capacity / 2 - Text->Count;
  __builtin_va_start(Args, Format);
  const UINTN Written =
      FormatCore(Text->Str + Text->Count, Room < MaxTextLength ? Room : MaxTextLength, WideFlags,
                 Format, Args);
  __builtin_va_end(Args);
  // What was written, which is the whole piece: Count never runs ahead of the text.
  Text->Count += Written;
  return Text->Str;
}

UINTN FormatWide(CHAR16 *Buffer, UINTN BufferSize, const CHAR16 *Format, ...) {
  __builtin_va_list Args;
  __builtin_va_start(Args, Format);
  const UINTN Length = FormatCore(Buffer, BufferSize / 2, WideFlags, Format, Args);
  __builtin_va_end(Args);
  return Length;
}
