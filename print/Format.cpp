// The engine's entry points: the set-up checks, the main loop over the format, and the
// dispatch of each directive to its conversion. One loop serves every pairing of format and
// output character sizes, reading the sizes at run time.
#include "print/Format.h"

#include "base/StringLength.h"
#include "print/FormatDirective.h"
#include "print/FormatItems.h"
#include "print/FormatOutput.h"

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
// others. The quick test has no misses, only alarms for lanes at or above 0x80 + "&"; the exact
// one settles those, and only its lowest set lane is sure to be below "&".
struct LowLanes {
  UINT64 Ones;
  UINT64 High;
  UINT64 Minus;

  explicit LowLanes(UINTN Size)
      : Ones(Size == 1 ? 0x0101010101010101 : 0x0001000100010001), High(Ones << (8 * Size - 1)),
        Minus(0 - Ones * '&') {
    // Hidden from the optimizer, which would otherwise fold the quick test into the exact one.
    asm("" : "+r"(Minus));
  }
  [[nodiscard]] bool Maybe(UINT64 Word) const { return ((Word + Minus) & High) != 0; }
  [[nodiscard]] UINT64 Of(UINT64 Word) const { return (Word - Ones * '&') & ~Word & High; }
};

// Ordinary format characters from From into To while To is before End, until a special one;
// returns where To got to and leaves From there too. Whole words go at once while they lie
// before the format's terminator (FormatEnd) and fit before End, up to the first character
// below "&".
inline UINT8 *CopyLiterals(UINT8 *To, UINT8 *End, const UINT8 *&From, const UINT8 *FormatEnd,
                           UINTN Size) {
  const LowLanes Lanes(Size);
  for (;;) {
    const auto FormatBytes = static_cast<UINTN>(FormatEnd - From);
    const auto OutputBytes = static_cast<UINTN>(End - To);
    for (UINTN Words = (FormatBytes < OutputBytes ? FormatBytes : OutputBytes) / 8; Words != 0;
         --Words) {
      UINT64 Word;
      __builtin_memcpy(&Word, From, 8);
      if (__builtin_expect(Lanes.Maybe(Word), 0)) {
        const UINT64 Low = Lanes.Of(Word);
        if (Low != 0) {
          const UINTN Ordinary = (static_cast<UINTN>(__builtin_ctzll(Low)) >> 3) & ~(Size - 1);
          StoreBytes(To, Word, Ordinary);
          From += Ordinary;
          To += Ordinary;
          break;
        }
      }
      __builtin_memcpy(To, &Word, 8);
      From += 8;
      To += 8;
    }
    // Then one character: the end of the run, or an ordinary one such as a blank.
    const UINTN Character = ReadChar(From, Size);
    if (IsSpecial(Character) || To >= End) {
      return To;
    }
    StoreChar(To, Character, Size);
    To += Size;
    From += Size;
  }
}

// A run of ordinary format characters at From, whose characters are FormatSize bytes, up to
// FormatEnd at most. Into output of the format's own size it is copied as it is read while the
// buffer has room; the rest is measured, then emitted as one text. Returns where the run ends.
const UINT8 *EmitLiteralRun(OutputSink &Out, const UINT8 *From, const UINT8 *FormatEnd,
                            UINTN FormatSize, UINTN OutputSize) {
  const UINTN Size = FormatSize;
  if (OutputSize == Size && Out.To != Out.End) {
    UINT8 *To = Out.To;
    // The first character alone: for many runs (",", ")", "|") it is the whole run.
    StoreChar(To, ReadChar(From, Size), Size);
    To += Size;
    From += Size;
    if (!IsSpecial(ReadChar(From, Size))) {
      To = CopyLiterals(To, Out.End, From, FormatEnd, Size);
    }
    Out.To = To;
    if (IsSpecial(ReadChar(From, Size))) {
      return From;
    }
  }
  const UINT8 *const First = From;
  while (!IsSpecial(ReadChar(From, Size))) {
    From += Size;
  }
  const UINTN Length = static_cast<UINTN>(From - First) / Size;
  EmitText(Out, First, Length, Size);
  return From;
}

// A letter other than "l" or "L": right after "%" it is the conversion, and there is nothing to
// parse.
inline bool IsPlainConversion(UINTN Character) {
  const UINTN Lower = Character | 0x20;
  return Lower - 'a' < 26 && Lower != 'l';
}

// The conversion of one directive: fetches its argument, if any, and emits its item.
void EmitConversion(OutputSink &Out, const Directive &Spec, UINTN Conversion,
                    ArgumentList &Arguments, UINTN FormatSize) {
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

// One directive at Format, just past its "%". Returns the position after the directive, or the
// terminator's when the format ends inside it.
const UINT8 *EmitDirective(OutputSink &Out, const UINT8 *Format, ArgumentList &Arguments,
                           UINTN Size) {
  // Set field by field: the parser's narrower stores after a whole-struct copy would make the
  // conversions' reads of it wait.
  Directive Spec;
  Spec.Requests = EmptyDirective.Requests;
  Spec.Width = EmptyDirective.Width;
  Spec.Precision = EmptyDirective.Precision;
  UINTN Conversion = ReadChar(Format, Size);
  if (!IsPlainConversion(Conversion)) {
    Conversion = ParseDirective(Format, Arguments, Spec, Size);
    if (Conversion == 0) {
      // The format ends inside the directive: only its width fill shows.
      EmitWidthFill(Out, Spec, 0);
      return Format;
    }
    if (Conversion == '\n' || Conversion == '\r') {
      return EmitLineEnd(Out, Spec, Format, Size);
    }
  }
  EmitConversion(Out, Spec, Conversion, Arguments, Size);
  return Format + Size;
}

// What the engine returns: FormatCore's characters written, or the whole count however little
// of it fit, as the pool text's measuring pass and count-only mode (which writes nothing) want.
enum class Result { Written, Measured };

// The engine after the null format's refusal, for a format of FormatSize bytes a character and
// output of OutputSize. Returns 0 for the other refusals, which write nothing, not even a
// terminator. The main loop stops at a full buffer, where nothing more could be written, except
// for the pool text's measuring pass. In writing mode the text is terminated after the
// characters that fit.
UINTN Run(VOID *Buffer, UINTN BufferSize, UINTN Flags, const UINT8 *Format, ArgumentList &Arguments,
          Result Wanted, UINTN FormatSize, UINTN OutputSize) {
  // Count-only mode measures the whole text whatever buffer it is given; it always comes here
  // measuring.
  const bool Writing = Wanted == Result::Written || (Flags & FlagCountOnly) == 0;
  if (BufferSize > MaxTextLength || (Writing && (BufferSize == 0 || Buffer == nullptr))) {
    return 0;
  }
  const UINTN Length = TextLength(Format, FormatSize, TextScanBound);
  if (Length > MaxTextLength) {
    return 0;
  }
  auto *const First = Writing ? static_cast<UINT8 *>(Buffer) : nullptr;
  // The terminator slot, which nothing moves: the loop reads it from here, not from the sink
  // that every routine it calls is handed.
  UINT8 *const End = Writing ? First + (BufferSize - 1) * OutputSize : nullptr;
  OutputSink Out = {First, End, 0, OutputSize, !Writing || Wanted == Result::Measured};
  const UINT8 *const FormatEnd = Format + Length * FormatSize;
  // Where the main loop stops: at a full buffer, except when measuring.
  const bool StopWhenFull = Writing && Wanted == Result::Written;
  while (!StopWhenFull || Out.To != End) {
    const UINTN Character = ReadChar(Format, FormatSize);
    if (!IsSpecial(Character)) {
      Format = EmitLiteralRun(Out, Format, FormatEnd, FormatSize, OutputSize);
    } else if (Character == '%') {
      Format = EmitDirective(Out, Format + FormatSize, Arguments, FormatSize);
    } else if (Character == 0) {
      break;
    } else {
      Format = EmitLineEnd(Out, EmptyDirective, Format, FormatSize);
    }
  }
  if (!Writing) {
    return Out.Over;
  }
  StoreChar(Out.To, 0, OutputSize);
  const UINTN Written = static_cast<UINTN>(Out.To - First) / OutputSize;
  return Wanted == Result::Written ? Written : Written + Out.Over;
}

// The entry points' common start: a null format is refused, then the engine runs.
UINTN Start(VOID *Buffer, UINTN BufferSize, UINTN Flags, const VOID *Format,
            ArgumentList &Arguments, Result Wanted) {
  if (Format == nullptr) {
    return 0;
  }
  if ((Flags & FlagCountOnly) != 0) {
    Wanted = Result::Measured;
  }
  return Run(Buffer, BufferSize, Flags, static_cast<const UINT8 *>(Format), Arguments, Wanted,
             (Flags & FlagWideFormat) != 0 ? 2 : 1, (Flags & FlagWideOutput) != 0 ? 2 : 1);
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

UINTN Minimum(UINTN First, UINTN Second) {
  return First < Second ? First : Second;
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

UINT8 *FillChars(UINT8 *Position, UINT8 *End, INTN Count, UINTN Character, UINTN CharSize) {
  if (Count <= 0 || Position >= End) {
    return Position;
  }
  const UINTN Length =
      Minimum(static_cast<UINTN>(Count), static_cast<UINTN>(End - Position) / CharSize);
  return PutFill(Position, Length, Character, CharSize);
}
