// The engine's entry points: the set-up checks, the main loop over the format, and the
// dispatch of each directive to its conversion.
//
// The main loop reads the format at its own character size. Built for speed, there is one copy
// of it for each size, with that size known to the compiler; built for size (-Os), one copy
// serves both, reading the size at run time (see SPEED_INLINE). The results are the same.
#include "print/Format.h"

#include "base/StringLength.h"
#include "print/FormatItems.h"
#include "print/TextWords.h"

namespace {

// The characters that end a run of literal ones, as bits; all of them lie at or below "%".
constexpr UINT64 SpecialCharacters =
    (UINT64{1} << 0) | (UINT64{1} << '\n') | (UINT64{1} << '\r') | (UINT64{1} << '%');

inline bool IsSpecial(UINTN Character) {
  if (__builtin_expect(Character > '%', 1)) {
    return false;
  }
  return ((SpecialCharacters >> Character) & 1) != 0;
}

// A format character of Size bytes (1 or 2), at any alignment.
inline UINTN LoadChar(const UINT8 *From, UINTN Size) {
  if (Size == 1) {
    return From[0];
  }
  UINT16 Character;
  __builtin_memcpy(&Character, From, sizeof(Character));
  return Character;
}

inline void StoreChar(UINT8 *To, UINTN Character, UINTN Size) {
  To[0] = static_cast<UINT8>(Character);
  if (Size == 2) {
    To[1] = static_cast<UINT8>(Character >> 8);
  }
}

// Lanes of a word of format characters that lie below "&": the special characters and a few
// others. Only the lowest set lane is sure to be one of them.
inline UINT64 LowLanes(UINT64 Word, UINTN Size) {
  const UINT64 Ones = Size == 1 ? 0x0101010101010101 : 0x0001000100010001;
  const UINT64 High = Ones << (8 * Size - 1);
  return (Word - Ones * '&') & ~Word & High;
}

// The first Bytes bytes (fewer than eight) of Word, in memory order.
inline void StoreBytes(UINT8 *To, UINT64 Word, UINTN Bytes) {
  if ((Bytes & 4) != 0) {
    const auto Four = static_cast<UINT32>(Word);
    __builtin_memcpy(To, &Four, 4);
    To += 4;
    Word >>= 32;
  }
  if ((Bytes & 2) != 0) {
    const auto Two = static_cast<UINT16>(Word);
    __builtin_memcpy(To, &Two, 2);
    To += 2;
    Word >>= 16;
  }
  if ((Bytes & 1) != 0) {
    To[0] = static_cast<UINT8>(Word);
  }
}

// Ordinary format characters from From into To while To is before End, until a special one;
// returns where To got to and leaves From there too. Whole words go at once while they lie
// before the format's terminator (FormatEnd) and fit before End, up to the first character
// below "&".
inline UINT8 *CopyLiterals(UINT8 *To, UINT8 *End, const UINT8 *&From, const UINT8 *FormatEnd,
                           UINTN Size) {
  for (;;) {
    while (FormatEnd - From >= 8 && End - To >= 8) {
      UINT64 Word;
      __builtin_memcpy(&Word, From, 8);
      const UINT64 Low = LowLanes(Word, Size);
      if (Low != 0) {
        const UINTN Ordinary = (static_cast<UINTN>(__builtin_ctzll(Low)) >> 3) & ~(Size - 1);
        StoreBytes(To, Word, Ordinary);
        From += Ordinary;
        To += Ordinary;
        break;
      }
      __builtin_memcpy(To, &Word, 8);
      From += 8;
      To += 8;
    }
    // Then one character: the end of the run, or an ordinary one such as a blank.
    const UINTN Character = LoadChar(From, Size);
    if (IsSpecial(Character) || To >= End) {
      return To;
    }
    StoreChar(To, Character, Size);
    To += Size;
    From += Size;
  }
}

// A run of ordinary format characters, the cursor on its first one. Into output of the format's
// own size it is copied as it is read while the buffer has room; the rest is measured, then
// emitted as one text.
inline void EmitLiteralRun(OutputSink &Out, FormatCursor &Format, UINTN Size) {
  const UINT8 *From = Format.Position;
  if (Out.CharSize == Size && Out.Count < Out.Capacity) {
    UINT8 *const First = Out.Buffer + Out.Count * Size;
    UINT8 *To = First;
    // The first character alone: for many runs (",", ")", "|") it is the whole run.
    StoreChar(To, LoadChar(From, Size), Size);
    To += Size;
    From += Size;
    if (!IsSpecial(LoadChar(From, Size))) {
      To = CopyLiterals(To, Out.Buffer + Out.Capacity * Size, From, Format.End, Size);
    }
    Out.Count += static_cast<UINTN>(To - First) / Size;
    if (IsSpecial(LoadChar(From, Size))) {
      Format.Position = From;
      return;
    }
  }
  const UINT8 *const First = From;
  while (!IsSpecial(LoadChar(From, Size))) {
    From += Size;
  }
  EmitText(Out, First, static_cast<UINTN>(From - First) / Size, Size);
  Format.Position = From;
}

// A letter other than "l" or "L"; right after "%", or after a lone "l", it is the conversion
// and there is nothing to parse.
inline bool IsPlainConversion(UINTN Character) {
  const UINTN Lower = Character | 0x20;
  return Lower - 'a' < 26 && Lower != 'l';
}

// The conversion of one directive: fetches its argument, if any, and emits its item. One copy
// serves both format character sizes.
void EmitConversion(OutputSink &Out, const Directive &Spec, UINTN Conversion, UINTN FormatSize,
                    ArgumentList &Arguments) {
  switch (Conversion) {
  case 'd':
    EmitNumber(Out, Spec, NumberSigned | NumberDecimal, Arguments);
    break;
  case 'u':
    EmitNumber(Out, Spec, NumberDecimal | NumberNoPlus, Arguments);
    break;
  case 'x':
    EmitNumber(Out, Spec, 0, Arguments);
    break;
  case 'X':
    EmitNumber(Out, Spec, NumberZeroFilled, Arguments);
    break;
  case 'p':
    EmitNumber(Out, Spec, NumberZeroFilled | NumberAlways64 | NumberNoSign, Arguments);
    break;
  case 'a':
    EmitTextArgument(Out, Spec, 1, Arguments);
    break;
  case 's':
  case 'S':
    EmitTextArgument(Out, Spec, 2, Arguments);
    break;
  case 'c':
    EmitCharacter(Out, Spec, Arguments);
    break;
  case 'g':
    EmitGuid(Out, Spec, Arguments);
    break;
  case 't':
    EmitTime(Out, Spec, Arguments);
    break;
  case 'r':
    EmitStatus(Out, Spec, Arguments);
    break;
  default:
    EmitLiteral(Out, Spec, Conversion, FormatSize);
    break;
  }
}

// One directive, the cursor just past its "%". Leaves the cursor after the directive, or on
// the terminator when the format ends inside it.
inline void EmitDirective(OutputSink &Out, FormatCursor &Format, ArgumentList &Arguments,
                          UINTN Size) {
  // Set field by field: the parser's narrower stores after a whole-struct copy would make the
  // conversions' reads of it wait.
  Directive Spec;
  Spec.Requests = EmptyDirective.Requests;
  Spec.Width = EmptyDirective.Width;
  Spec.Precision = EmptyDirective.Precision;
  UINTN Conversion = LoadChar(Format.Position, Size);
  if (!IsPlainConversion(Conversion)) {
    // "l" is no terminator, so the character after it is still inside the format.
    if ((Conversion | 0x20) == 'l' && IsPlainConversion(LoadChar(Format.Position + Size, Size))) {
      Spec.Requests = Wide64;
      Format.Position += Size;
      Conversion = LoadChar(Format.Position, Size);
    } else {
      Conversion = ParseDirective(Format, Arguments, Spec, Size);
    }
    if (Conversion == 0) {
      // The format ends inside the directive: only its width fill shows.
      EmitWidthFill(Out, Spec, 0);
      return;
    }
    if (Conversion == '\n' || Conversion == '\r') {
      EmitLineEnd(Out, Spec, Format);
      return;
    }
  }
  EmitConversion(Out, Spec, Conversion, Size, Arguments);
  Format.Position += Size;
}

// The format's length for the refusal of one above MaxTextLength.
inline UINTN FormatLength(const UINT8 *Format, UINTN Size) {
#if defined(__OPTIMIZE_SIZE__)
  return TextLength(Format, Size, TextScanBound);
#else
  return Size == 1 ? TextLengthOf<1>(Format, TextScanBound)
                   : TextLengthOf<2>(Format, TextScanBound);
#endif
}

// What the engine returns: FormatCore's characters written (the whole count in count-only
// mode), or the pool text's whole count however little of it fit.
enum class Result { Written, Measured };

// The engine after the null format's refusal, for a format of Size bytes a character. Returns 0
// for the other refusals, which write nothing, not even a terminator. The main loop stops at a
// full buffer, where nothing more could be written, except for the pool text's measuring pass.
// In writing mode the text is terminated after the characters that fit.
SPEED_INLINE UINTN Run(VOID *Buffer, UINTN BufferSize, UINTN Flags, const UINT8 *Format,
                       ArgumentList &Arguments, Result Wanted, UINTN Size) {
  // Count-only mode measures the whole text whatever buffer it is given.
  const bool Writing = (Flags & FlagCountOnly) == 0;
  if (BufferSize > MaxTextLength || (Writing && (BufferSize == 0 || Buffer == nullptr))) {
    return 0;
  }
  const UINTN Length = FormatLength(Format, Size);
  if (Length > MaxTextLength) {
    return 0;
  }
  const UINTN CharSize = (Flags & FlagWideOutput) != 0 ? 2 : 1;
  OutputSink Out = {Writing ? static_cast<UINT8 *>(Buffer) : nullptr, Writing ? BufferSize - 1 : 0,
                    CharSize, 0, !Writing || Wanted == Result::Measured};
  FormatCursor Cursor = {Format, Size, Format + Length * Size};
  // Where the main loop stops: at a full buffer, except when measuring.
  const UINTN Stop = Writing && Wanted == Result::Written ? Out.Capacity : MAX_UINTN;
  while (Out.Count < Stop) {
    const UINTN Character = LoadChar(Cursor.Position, Size);
    if (!IsSpecial(Character)) {
      EmitLiteralRun(Out, Cursor, Size);
    } else if (Character == '%') {
      Cursor.Position += Size;
      EmitDirective(Out, Cursor, Arguments, Size);
    } else if (Character == 0) {
      break;
    } else {
      EmitLineEnd(Out, EmptyDirective, Cursor);
    }
  }
  if (!Writing) {
    return Out.Count;
  }
  const UINTN Written = Out.Count < Out.Capacity ? Out.Count : Out.Capacity;
  UINT8 *Terminator = Out.Buffer + Written * CharSize;
  Terminator[0] = 0;
  if (CharSize == 2) {
    Terminator[1] = 0;
  }
  return Wanted == Result::Written ? Written : Out.Count;
}

// The entry points' common start: a null format is refused, then the engine runs.
UINTN Start(VOID *Buffer, UINTN BufferSize, UINTN Flags, const VOID *Format,
            ArgumentList &Arguments, Result Wanted) {
  if (Format == nullptr) {
    return 0;
  }
  const auto *Characters = static_cast<const UINT8 *>(Format);
  const UINTN Size = (Flags & FlagWideFormat) != 0 ? 2 : 1;
#if defined(__OPTIMIZE_SIZE__)
  return Run(Buffer, BufferSize, Flags, Characters, Arguments, Wanted, Size);
#else
  return Size == 2 ? Run(Buffer, BufferSize, Flags, Characters, Arguments, Wanted, 2)
                   : Run(Buffer, BufferSize, Flags, Characters, Arguments, Wanted, 1);
#endif
}
// The same on a copy of the caller's argument list, which the caller goes on owning.
UINTN StartWithCopy(VOID *Buffer, UINTN BufferSize, UINTN Flags, const VOID *Format,
                    __builtin_va_list Args, Result Wanted) {
  ArgumentList Arguments;
  __builtin_va_copy(Arguments.List, Args);
  const UINTN Length = Start(Buffer, BufferSize, Flags, Format, Arguments, Wanted);
  __builtin_va_end(Arguments.List);
  return Length;
}

} // namespace

UINTN FormatCore(VOID *Buffer, UINTN BufferSize, UINTN Flags, const VOID *Format,
                 __builtin_va_list Args) {
  return StartWithCopy(Buffer, BufferSize, Flags, Format, Args, Result::Written);
}

UINTN FormatMeasured(VOID *Buffer, UINTN BufferSize, UINTN Flags, const VOID *Format,
                     __builtin_va_list Args) {
  return StartWithCopy(Buffer, BufferSize, Flags, Format, Args, Result::Measured);
}

UINTN FormatFlagged(VOID *Buffer, UINTN BufferSize, UINTN Flags, const VOID *Format, ...) {
  // The engine walks this list itself: no copy is needed.
  ArgumentList Arguments;
  __builtin_va_start(Arguments.List, Format);
  const UINTN Length = Start(Buffer, BufferSize, Flags, Format, Arguments, Result::Written);
  __builtin_va_end(Arguments.List);
  return Length;
}
