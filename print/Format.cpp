// The engine's entry points: the set-up checks, the main loop over the format, and the
// dispatch of each directive to its conversion.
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

// Lanes of a word of format characters that lie below "&": the special characters and a few
// others. Only the lowest set lane is sure to be one of them.
template <UINTN Size> inline UINT64 LowLanes(UINT64 Word) {
  constexpr UINT64 Ones = Size == 1 ? 0x0101010101010101 : 0x0001000100010001;
  constexpr UINT64 High = Ones << (8 * Size - 1);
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

// A run of ordinary format characters, the cursor on its first one. Into output of the format's
// own size it is copied as it is read while the buffer has room, a word at a time where the
// word lies before the format's terminator; the rest is measured, then emitted as one text.
// Ordinary format characters from From into To while To is before End, until a special one;
// returns where To got to and leaves From there too. Whole words go at once while they lie
// before the format's terminator (FormatEnd) and fit before End, up to the first character
// below "&".
template <UINTN Size>
UINT8 *CopyLiterals(UINT8 *To, UINT8 *End, const UINT8 *&From, const UINT8 *FormatEnd) {
  for (;;) {
    while (FormatEnd - From >= 8 && End - To >= 8) {
      UINT64 Word;
      __builtin_memcpy(&Word, From, 8);
      const UINT64 Low = LowLanes<Size>(Word);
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
    const UINTN Character = LoadChar<Size>(From);
    if (IsSpecial(Character) || To >= End) {
      return To;
    }
    StoreChar<Size>(To, Character);
    To += Size;
    From += Size;
  }
}

template <UINTN Size> void EmitLiteralRun(OutputSink &Out, FormatCursor &Format) {
  const UINT8 *From = Format.Position;
  if (Out.CharSize == Size && Out.Count < Out.Capacity) {
    UINT8 *const First = Out.Buffer + Out.Count * Size;
    UINT8 *To = First;
    // The first character alone: for many runs (",", ")", "|") it is the whole run.
    StoreChar<Size>(To, LoadChar<Size>(From));
    To += Size;
    From += Size;
    if (!IsSpecial(LoadChar<Size>(From))) {
      To = CopyLiterals<Size>(To, Out.Buffer + Out.Capacity * Size, From, Format.End);
    }
    Out.Count += static_cast<UINTN>(To - First) / Size;
    if (IsSpecial(LoadChar<Size>(From))) {
      Format.Position = From;
      return;
    }
  }
  const UINT8 *const First = From;
  while (!IsSpecial(LoadChar<Size>(From))) {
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
template <UINTN Size>
inline void EmitDirective(OutputSink &Out, FormatCursor &Format, ArgumentList &Arguments) {
  // Set field by field: the parser's narrower stores after a whole-struct copy would make the
  // conversions' reads of it wait.
  Directive Spec;
  Spec.Requests = EmptyDirective.Requests;
  Spec.Width = EmptyDirective.Width;
  Spec.Precision = EmptyDirective.Precision;
  UINTN Conversion = LoadChar<Size>(Format.Position);
  if (!IsPlainConversion(Conversion)) {
    // "l" is no terminator, so the character after it is still inside the format.
    if ((Conversion | 0x20) == 'l' && IsPlainConversion(LoadChar<Size>(Format.Position + Size))) {
      Spec.Requests = Wide64;
      Format.Position += Size;
      Conversion = LoadChar<Size>(Format.Position);
    } else {
      Conversion = ParseDirective(Format, Arguments, Spec);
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

// What the engine returns: FormatCore's characters written (the whole count in count-only
// mode), or the pool text's whole count however little of it fit.
enum class Result { Written, Measured };

// The engine for one format character size, after the null format's refusal. Returns 0 for
// the other refusals, which write nothing, not even a terminator. The main loop stops at a full
// buffer, where nothing more could be written, except for the pool text's measuring pass. In
// writing mode the text is terminated after the characters that fit.
template <UINTN Size>
UINTN Run(VOID *Buffer, UINTN BufferSize, UINTN Flags, const UINT8 *Format, ArgumentList &Arguments,
          Result Wanted) {
  // Count-only mode measures the whole text whatever buffer it is given.
  const bool Writing = (Flags & FlagCountOnly) == 0;
  if (BufferSize > MaxTextLength || (Writing && (BufferSize == 0 || Buffer == nullptr))) {
    return 0;
  }
  const UINTN FormatLength = TextLengthOf<Size>(Format, TextScanBound);
  if (FormatLength > MaxTextLength) {
    return 0;
  }
  const UINTN CharSize = (Flags & FlagWideOutput) != 0 ? 2 : 1;
  OutputSink Out = {Writing ? static_cast<UINT8 *>(Buffer) : nullptr, Writing ? BufferSize - 1 : 0,
                    CharSize, 0};
  FormatCursor Cursor = {Format, Size, Format + FormatLength * Size};
  // Where the main loop stops: at a full buffer, except when measuring.
  const UINTN Stop = Writing && Wanted == Result::Written ? Out.Capacity : MAX_UINTN;
  while (Out.Count < Stop) {
    const UINTN Character = LoadChar<Size>(Cursor.Position);
    if (!IsSpecial(Character)) {
      EmitLiteralRun<Size>(Out, Cursor);
    } else if (Character == '%') {
      Cursor.Position += Size;
      EmitDirective<Size>(Out, Cursor, Arguments);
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

// The entry points' common start: a null format is refused, then the engine of the format's
// character size runs.
UINTN Start(VOID *Buffer, UINTN BufferSize, UINTN Flags, const VOID *Format,
            ArgumentList &Arguments, Result Wanted) {
  if (Format == nullptr) {
    return 0;
  }
  const auto *Characters = static_cast<const UINT8 *>(Format);
  return (Flags & FlagWideFormat) != 0
             ? Run<2>(Buffer, BufferSize, Flags, Characters, Arguments, Wanted)
             : Run<1>(Buffer, BufferSize, Flags, Characters, Arguments, Wanted);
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
