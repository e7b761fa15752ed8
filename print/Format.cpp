// The engine's entry points: the set-up checks, the main loop over the format, and the
// dispatch of each directive to its conversion.
//
// The main loop reads the format at its own character size. Built for speed, there is one copy
// of it for each pairing of format and output sizes, with the sizes known to the compiler, one
// more for the pool text's measuring pass, and the variadic entry holds the two commonest
// pairings' own; built for size (-Os, -Oz), one copy serves all, reading the sizes at run time
// (see SPEED_INLINE). The results are the same.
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

#if !defined(__OPTIMIZE_SIZE__)
// Built for speed, the same for a CHAR8 format into CHAR16 output: each word of eight format
// characters is widened into two words of output while both lie before FormatEnd and End. A
// word that holds the end of the run gives only the characters before it, so no slot past the
// run is written.
inline UINT8 *WidenLiterals(UINT8 *To, UINT8 *End, const UINT8 *&From, const UINT8 *FormatEnd) {
  const LowLanes Lanes(1);
  for (;;) {
    while (FormatEnd - From >= 8 && End - To >= 16) {
      UINT64 Word;
      __builtin_memcpy(&Word, From, 8);
      const WidenedWord Wide = Widened(Word);
      if (__builtin_expect(Lanes.Maybe(Word), 0)) {
        const UINT64 Low = Lanes.Of(Word);
        if (Low != 0) {
          const auto Ordinary = static_cast<UINTN>(__builtin_ctzll(Low)) >> 3;
          if (Ordinary >= 4) {
            __builtin_memcpy(To, &Wide.First, 8);
            StoreBytes(To + 8, Wide.Last, 2 * (Ordinary - 4));
          } else {
            StoreBytes(To, Wide.First, 2 * Ordinary);
          }
          From += Ordinary;
          To += 2 * Ordinary;
          break;
        }
      }
      __builtin_memcpy(To, &Wide, 16);
      From += 8;
      To += 16;
    }
    const UINTN Character = From[0];
    if (IsSpecial(Character) || To >= End) {
      return To;
    }
    StoreChar(To, Character, 2);
    To += 2;
    From += 1;
  }
}
#endif

// A run of ordinary format characters at From, whose characters are FormatSize bytes, up to
// FormatEnd at most. Into output of the format's own size it is copied as it is read while the
// buffer has room; the rest is measured, then emitted as one text. Returns where the run ends.
SPEED_INLINE const UINT8 *EmitLiteralRun(OutputSink &Out, const UINT8 *From, const UINT8 *FormatEnd,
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
#if !defined(__OPTIMIZE_SIZE__)
  // Built for speed, a CHAR8 run into CHAR16 output is widened as it is read while there is
  // room, the same way.
  if (Size == 1 && OutputSize == 2 && Out.To != Out.End) {
    UINT8 *To = Out.To;
    StoreChar(To, From[0], 2);
    To += 2;
    From += 1;
    if (!IsSpecial(From[0])) {
      To = WidenLiterals(To, Out.End, From, FormatEnd);
    }
    Out.To = To;
    if (IsSpecial(From[0])) {
      return From;
    }
  }
#endif
  const UINT8 *const First = From;
  while (!IsSpecial(ReadChar(From, Size))) {
    From += Size;
  }
  const UINTN Length = static_cast<UINTN>(From - First) / Size;
  Detached(EmitText, Out, First, Length, Size);
  return From;
}

// A letter other than "l" or "L"; right after "%", or after a lone "l", it is the conversion
// and there is nothing to parse.
inline bool IsPlainConversion(UINTN Character) {
  const UINTN Lower = Character | 0x20;
  return Lower - 'a' < 26 && Lower != 'l';
}

// The conversion of one directive: fetches its argument, if any, and emits its item.
SPEED_INLINE void EmitConversion(OutputSink &Out, const Directive &Spec, UINTN Conversion,
                                 ArgumentList &Arguments, UINTN FormatSize, UINTN OutputSize,
                                 bool Measuring) {
  switch (Conversion) {
  case 'd':
    EmitNumber(Out, Spec, NumberSigned | NumberDecimal, Arguments, OutputSize);
    break;
  case 'u':
    EmitNumber(Out, Spec, NumberDecimal | NumberNoPlus, Arguments, OutputSize);
    break;
  case 'x':
    EmitNumber(Out, Spec, 0, Arguments, OutputSize);
    break;
  case 'X':
    EmitNumber(Out, Spec, NumberZeroFilled, Arguments, OutputSize);
    break;
  case 'p':
    EmitNumber(Out, Spec, NumberZeroFilled | NumberAlways64 | NumberNoSign, Arguments, OutputSize);
    break;
  case 'a':
    EmitTextArgument(Out, Spec, 1, Arguments, OutputSize, Measuring);
    break;
  case 's':
  case 'S':
    EmitTextArgument(Out, Spec, 2, Arguments, OutputSize, Measuring);
    break;
  case 'c':
#if !defined(__OPTIMIZE_SIZE__)
    if ((Spec.Requests & (WidthGiven | PrecisionGiven)) == 0) {
      EmitPlainCharacter(Out, Arguments, OutputSize);
      break;
    }
#endif
    Detached(EmitCharacter, Out, Spec, Arguments);
    break;
  case 'g':
    Detached(EmitGuid, Out, Spec, Arguments);
    break;
  case 't':
    Detached(EmitTime, Out, Spec, Arguments);
    break;
  case 'r':
    Detached(EmitStatus, Out, Spec, Arguments);
    break;
  default:
    Detached(EmitLiteral, Out, Spec, Conversion, FormatSize);
    break;
  }
}

// One directive at Format, just past its "%". Returns the position after the directive, or the
// terminator's when the format ends inside it.
SPEED_INLINE const UINT8 *EmitDirective(OutputSink &Out, const UINT8 *Format,
                                        ArgumentList &Arguments, UINTN Size, UINTN OutputSize,
                                        bool Measuring) {
  // Set field by field: the parser's narrower stores after a whole-struct copy would make the
  // conversions' reads of it wait.
  Directive Spec;
  Spec.Requests = EmptyDirective.Requests;
  Spec.Width = EmptyDirective.Width;
  Spec.Precision = EmptyDirective.Precision;
  UINTN Conversion = ReadChar(Format, Size);
  if (!IsPlainConversion(Conversion)) {
    // "l" is no terminator, so the character after it is still inside the format.
    if ((Conversion | 0x20) == 'l' && IsPlainConversion(ReadChar(Format + Size, Size))) {
      Spec.Requests = Wide64;
      Format += Size;
      Conversion = ReadChar(Format, Size);
    } else {
      Conversion = ParseDirective(Format, Arguments, Spec, Size);
      if (Conversion == 0) {
        // The format ends inside the directive: only its width fill shows.
        EmitWidthFill(Out, Spec, 0);
        return Format;
      }
      if (Conversion == '\n' || Conversion == '\r') {
        Format = Detached(EmitLineEnd, Out, Spec, Format, Size);
        return Format;
      }
    }
  }
  EmitConversion(Out, Spec, Conversion, Arguments, Size, OutputSize, Measuring);
  return Format + Size;
}

// The format's length for the refusal of one above MaxTextLength.
inline UINTN FormatLength(const UINT8 *Format, UINTN Size) {
#if defined(__OPTIMIZE_SIZE__)
  return TextLength(Format, Size, TextScanBound);
#else
  return TextLengthOf(Format, TextScanBound, Size);
#endif
}

// What the engine returns: FormatCore's characters written, or the whole count however little
// of it fit, as the pool text's measuring pass and count-only mode (which writes nothing) want.
enum class Result { Written, Measured };

// The engine after the null format's refusal, for a format of FormatSize bytes a character and
// output of OutputSize. Returns 0 for the other refusals, which write nothing, not even a
// terminator. The main loop stops at a full buffer, where nothing more could be written, except
// for the pool text's measuring pass. In writing mode the text is terminated after the
// characters that fit.
SPEED_INLINE UINTN Run(VOID *Buffer, UINTN BufferSize, UINTN Flags, const UINT8 *Format,
                       ArgumentList &Arguments, Result Wanted, UINTN FormatSize, UINTN OutputSize) {
  // Count-only mode measures the whole text whatever buffer it is given; it always comes here
  // measuring.
  const bool Writing = Wanted == Result::Written || (Flags & FlagCountOnly) == 0;
  if (BufferSize > MaxTextLength || (Writing && (BufferSize == 0 || Buffer == nullptr))) {
    return 0;
  }
  const UINTN Length = FormatLength(Format, FormatSize);
  if (Length > MaxTextLength) {
    return 0;
  }
  auto *const First = Writing ? static_cast<UINT8 *>(Buffer) : nullptr;
  OutputSink Out = {First, Writing ? First + (BufferSize - 1) * OutputSize : nullptr, 0, OutputSize,
                    !Writing || Wanted == Result::Measured};
  const UINT8 *const FormatEnd = Format + Length * FormatSize;
  // Where the main loop stops: at a full buffer, except when measuring.
  const bool StopWhenFull = Writing && Wanted == Result::Written;
  while (!StopWhenFull || Out.To != Out.End) {
    const UINTN Character = ReadChar(Format, FormatSize);
    if (!IsSpecial(Character)) {
      Format = EmitLiteralRun(Out, Format, FormatEnd, FormatSize, OutputSize);
    } else if (Character == '%') {
      Format = EmitDirective(Out, Format + FormatSize, Arguments, FormatSize, OutputSize,
                             Wanted == Result::Measured);
    } else if (Character == 0) {
      break;
    } else {
      Format = Detached(EmitLineEnd, Out, EmptyDirective, Format, FormatSize);
    }
  }
  if (!Writing) {
    return Out.Over;
  }
  StoreChar(Out.To, 0, OutputSize);
  const UINTN Written = static_cast<UINTN>(Out.To - First) / OutputSize;
  return Wanted == Result::Written ? Written : Written + Out.Over;
}

#if !defined(__OPTIMIZE_SIZE__)
// Built for speed, each pairing of sizes has a copy of the engine of its own, and so has the
// pool text's measuring pass.
template <UINTN FormatSize, UINTN OutputSize>
[[gnu::noinline]] UINTN RunSized(VOID *Buffer, UINTN BufferSize, UINTN Flags, const UINT8 *Format,
                                 ArgumentList &Arguments, Result Wanted) {
  if (Wanted == Result::Measured) {
    return Run(Buffer, BufferSize, Flags, Format, Arguments, Result::Measured, FormatSize,
               OutputSize);
  }
  return Run(Buffer, BufferSize, Flags, Format, Arguments, Result::Written, FormatSize, OutputSize);
}
#endif

// The entry points' common start: a null format is refused, then the engine runs.
SPEED_INLINE UINTN Start(VOID *Buffer, UINTN BufferSize, UINTN Flags, const VOID *Format,
                         ArgumentList &Arguments, Result Wanted) {
  if (Format == nullptr) {
    return 0;
  }
  const auto *Characters = static_cast<const UINT8 *>(Format);
  if ((Flags & FlagCountOnly) != 0) {
    Wanted = Result::Measured;
  }
  const bool WideFormat = (Flags & FlagWideFormat) != 0;
  const bool WideOutput = (Flags & FlagWideOutput) != 0;
#if defined(__OPTIMIZE_SIZE__)
  return Run(Buffer, BufferSize, Flags, Characters, Arguments, Wanted, WideFormat ? 2 : 1,
             WideOutput ? 2 : 1);
#else
  if (WideFormat) {
    return WideOutput ? RunSized<2, 2>(Buffer, BufferSize, Flags, Characters, Arguments, Wanted)
                      : RunSized<2, 1>(Buffer, BufferSize, Flags, Characters, Arguments, Wanted);
  }
  return WideOutput ? RunSized<1, 2>(Buffer, BufferSize, Flags, Characters, Arguments, Wanted)
                    : RunSized<1, 1>(Buffer, BufferSize, Flags, Characters, Arguments, Wanted);
#endif
}
#if !defined(__OPTIMIZE_SIZE__)
// A copy of an argument list the caller has just started, a word at a time: the caller stored
// it a word at a time, and a wider read across two of those stores would wait for both to land.
// Each word goes through a register of its own, so that the reads are not joined.
__attribute__((always_inline)) inline void CopyArguments(ArgumentList &Copy,
                                                         __builtin_va_list Args) {
  static_assert(sizeof(__builtin_va_list) % 8 == 0);
  const auto *From = reinterpret_cast<const UINT8 *>(Args);
  auto *To = reinterpret_cast<UINT8 *>(Copy.List);
  for (UINTN Offset = 0; Offset < sizeof(__builtin_va_list); Offset += 8) {
    UINT64 Word;
    __builtin_memcpy(&Word, From + Offset, 8);
    asm("" : "+r"(Word));
    __builtin_memcpy(To + Offset, &Word, 8);
  }
}

// Built for speed, the engine of one pairing on a copy of the caller's argument list that lies
// in its own frame, as in the variadic entry: fetching an argument then waits for no other.
template <UINTN FormatSize, UINTN OutputSize>
[[gnu::noinline]] UINTN RunCopied(VOID *Buffer, UINTN BufferSize, UINTN Flags, const UINT8 *Format,
                                  __builtin_va_list Args, Result Wanted) {
  ArgumentList Arguments;
  CopyArguments(Arguments, Args);
  const UINTN Length = Wanted == Result::Measured
                           ? Run(Buffer, BufferSize, Flags, Format, Arguments, Result::Measured,
                                 FormatSize, OutputSize)
                           : Run(Buffer, BufferSize, Flags, Format, Arguments, Result::Written,
                                 FormatSize, OutputSize);
  __builtin_va_end(Arguments.List);
  return Length;
}
#endif

// The same on a copy of the caller's argument list, which the caller goes on owning. Built for
// speed, inlined into each entry point, which then calls its pairing's engine itself.
SPEED_INLINE UINTN StartWithCopy(VOID *Buffer, UINTN BufferSize, UINTN Flags, const VOID *Format,
                                 __builtin_va_list Args, Result Wanted) {
#if !defined(__OPTIMIZE_SIZE__)
  // The pool text's pairings, whose output is CHAR16, each have their engine on a list of its
  // own.
  if (Format != nullptr && (Flags & FlagWideOutput) != 0) {
    const auto *Characters = static_cast<const UINT8 *>(Format);
    if ((Flags & FlagCountOnly) != 0) {
      Wanted = Result::Measured;
    }
    return (Flags & FlagWideFormat) != 0
               ? RunCopied<2, 2>(Buffer, BufferSize, Flags, Characters, Args, Wanted)
               : RunCopied<1, 2>(Buffer, BufferSize, Flags, Characters, Args, Wanted);
  }
#endif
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
  UINTN Length;
#if !defined(__OPTIMIZE_SIZE__)
  // Built for speed, the commonest pairings, CHAR8 and CHAR16 alike, have their engine here,
  // where the argument list lies in this frame; fetching an argument then waits for no other.
  const UINTN Sizes = Flags & (FlagWideFormat | FlagWideOutput);
  if (Format != nullptr && (Flags & FlagCountOnly) == 0 &&
      (Sizes == 0 || Sizes == (FlagWideFormat | FlagWideOutput))) {
    const auto *Characters = static_cast<const UINT8 *>(Format);
    Length = Sizes == 0
                 ? Run(Buffer, BufferSize, Flags, Characters, Arguments, Result::Written, 1, 1)
                 : Run(Buffer, BufferSize, Flags, Characters, Arguments, Result::Written, 2, 2);
    __builtin_va_end(Arguments.List);
    return Length;
  }
#endif
  Length = Start(Buffer, BufferSize, Flags, Format, Arguments, Result::Written);
  __builtin_va_end(Arguments.List);
  return Length;
}
