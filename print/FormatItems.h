// The items of a format: numbers, texts, characters, GUID, time and status texts, line ends
// and literal characters. Each conversion fetches its argument and emits the item with its
// fill through the engine's writer.
#pragma once

#include "base/HexDigits.h"
#include "print/FormatDirective.h"
#include "print/FormatOutput.h"
#include "print/TextWords.h"

// Field-width blanks for an item of Body characters: none when no width was given or it is not
// larger. The width is taken as a signed difference, so that a huge one fetched by "*" gives none.
inline UINTN WidthFill(const Directive &Spec, UINTN Body) {
  const auto Blanks = static_cast<INTN>(Spec.Width - Body);
  return Spec.Has(WidthGiven) && Blanks > 0 ? static_cast<UINTN>(Blanks) : 0;
}

inline void EmitWidthFill(OutputSink &Out, const Directive &Spec, UINTN Body) {
  const auto Count = static_cast<INTN>(WidthFill(Spec, Body));
  Detached(EmitFill, Out, Count, ' ');
}

// A text item within the directive's width: a body of at least Body characters, blanks before
// the text, and the field's blanks before the body, or after it when left-aligned.
void EmitTextBody(OutputSink &Out, const Directive &Spec, const UINT8 *Text, UINTN Length,
                  UINTN TextCharSize, UINTN Body);

// What sets the number conversions apart, as bits of a kind word.
enum NumberKind : UINT32 {
  NumberSigned = 0x01,     // "d": a negative value prints its "-"
  NumberDecimal = 0x02,    // "d" and "u", which alone take grouping
  NumberZeroFilled = 0x04, // "X" and "p"
  NumberAlways64 = 0x08,   // "p"
  NumberNoSign = 0x10,     // "p" drops "+" and blank requests
  NumberNoPlus = 0x20,     // "u" drops a "+" request but keeps a blank one
};

// The longest number is the grouped 64-bit maximum: 18,446,744,073,709,551,615.
constexpr UINTN NumberScratchSize = 26;

// Eight hexadecimal digits of Value, most significant first, as a word's bytes in memory order.
// Each nibble is spread to a byte of its own, then turned into "0" to "9" or "A" to "F" with
// no carry between the bytes.
inline UINT64 HexadecimalWord(UINT32 Value) {
  UINT64 Nibbles = Value;
  Nibbles = (Nibbles | (Nibbles << 16)) & 0x0000FFFF0000FFFF;
  Nibbles = (Nibbles | (Nibbles << 8)) & 0x00FF00FF00FF00FF;
  Nibbles = (Nibbles | (Nibbles << 4)) & 0x0F0F0F0F0F0F0F0F;
  // Byte i holds nibble i, least significant first: the most significant one goes first.
  Nibbles = __builtin_bswap64(Nibbles);
  // One in each byte whose nibble is 10 or more.
  const UINT64 Letters = ((Nibbles + 0x0606060606060606) >> 4) & 0x0101010101010101;
  return Nibbles + 0x3030303030303030 + Letters * ('A' - '9' - 1);
}

// Writes the hexadecimal digits of Value so that they end just before Last; returns the first
// digit. Small values go a digit at a time, larger ones eight at a time.
SPEED_INLINE UINT8 *HexadecimalDigits(UINT64 Value, UINT8 *Last) {
  if (Value <= 0xFFFF) {
    do {
      *--Last = static_cast<UINT8>(HexDigits[Value & 0xF]);
      Value >>= 4;
    } while (Value != 0);
    return Last;
  }
  const UINT64 Low = HexadecimalWord(static_cast<UINT32>(Value));
  __builtin_memcpy(Last - 8, &Low, 8);
  if ((Value >> 32) != 0) {
    const UINT64 High = HexadecimalWord(static_cast<UINT32>(Value >> 32));
    __builtin_memcpy(Last - 16, &High, 8);
  }
  const auto Bits = static_cast<UINTN>(64 - __builtin_clzll(Value));
  return Last - (Bits + 3) / 4;
}

// The same in radix 10. Built for speed, two digits at a time from a table of the hundred
// pairs; built for size, one at a time.
#if !defined(__OPTIMIZE_SIZE__)
struct DigitPairTable {
  CHAR8 Pairs[200];
};
constexpr DigitPairTable MakeDigitPairs() {
  DigitPairTable Table = {};
  for (UINTN Value = 0; Value < 100; ++Value) {
    Table.Pairs[2 * Value] = static_cast<CHAR8>('0' + Value / 10);
    Table.Pairs[2 * Value + 1] = static_cast<CHAR8>('0' + Value % 10);
  }
  return Table;
}
inline constexpr DigitPairTable DigitPairs = MakeDigitPairs();
static_assert(DigitPairs.Pairs[0] == '0' && DigitPairs.Pairs[85] == '2' &&
              DigitPairs.Pairs[199] == '9');
#endif

inline UINT8 *DecimalDigits(UINT64 Value, UINT8 *Last) {
#if defined(__OPTIMIZE_SIZE__)
  do {
    *--Last = static_cast<UINT8>('0' + Value % 10);
    Value /= 10;
  } while (Value != 0);
#else
  for (; Value >= 100; Value /= 100) {
    Last -= 2;
    __builtin_memcpy(Last, &DigitPairs.Pairs[2 * (Value % 100)], 2);
  }
  if (Value >= 10) {
    Last -= 2;
    __builtin_memcpy(Last, &DigitPairs.Pairs[2 * Value], 2);
  } else {
    *--Last = static_cast<UINT8>('0' + Value);
  }
#endif
  return Last;
}

// Radix 10 with a "," before every group of three digits, but never in front.
inline UINT8 *GroupedDigits(UINT64 Value, UINT8 *Last) {
  UINTN InGroup = 0;
  do {
    if (InGroup == 3) {
      *--Last = ',';
      InGroup = 0;
    }
    *--Last = static_cast<UINT8>('0' + Value % 10);
    Value /= 10;
    ++InGroup;
  } while (Value != 0);
  return Last;
}

// Fetches the argument at the width its conversion and the "l" request give.
__attribute__((always_inline)) inline UINT64 FetchNumber(UINT32 Requests, UINT32 Kind,
                                                         ArgumentList &Arguments) {
  if ((Requests & Wide64) != 0 || (Kind & NumberAlways64) != 0) {
    return __builtin_va_arg(Arguments.List, UINT64);
  }
  if ((Kind & NumberSigned) != 0) {
    return static_cast<UINT64>(INT64{__builtin_va_arg(Arguments.List, INT32)});
  }
  return __builtin_va_arg(Arguments.List, UINT32);
}

inline bool IsNegative(UINT32 Kind, UINT64 Value) {
  return (Kind & NumberSigned) != 0 && static_cast<INT64>(Value) < 0;
}

// A number with flags, a width or a precision.
void EmitFilledNumber(OutputSink &Out, const Directive &Spec, UINT32 Kind, UINT64 Value);

#if !defined(__OPTIMIZE_SIZE__)
// Length CHAR8 digits put at To in the size OutputSize; the caller has made sure they fit. Most
// numbers are a few digits: a plain loop for those, the word moves for longer ones.
SPEED_INLINE UINT8 *PutDigits(UINT8 *To, const UINT8 *Digits, UINTN Length, UINTN OutputSize) {
  if (Length > 4) {
    return PutText(To, OutputSize, Digits, Length, 1);
  }
#pragma clang loop vectorize(disable) unroll(disable)
  for (UINTN Index = 0; Index < Length; ++Index) {
    StoreChar(To + Index * OutputSize, Digits[Index], OutputSize);
  }
  return To + Length * OutputSize;
}

// The count of decimal digits of Value, at least one. The bit length gives the count or one
// more; the power of ten at it tells which.
inline constexpr UINT64 PowersOfTen[20] = {1,
                                           10,
                                           100,
                                           1000,
                                           10000,
                                           100000,
                                           1000000,
                                           10000000,
                                           100000000,
                                           1000000000,
                                           10000000000,
                                           100000000000,
                                           1000000000000,
                                           10000000000000,
                                           100000000000000,
                                           1000000000000000,
                                           10000000000000000,
                                           100000000000000000,
                                           1000000000000000000,
                                           10000000000000000000u};

inline UINTN DecimalCount(UINT64 Value) {
  const auto Bits = static_cast<UINTN>(64 - __builtin_clzll(Value | 1));
  const UINTN Guess = (Bits * 1233) >> 12;
  const UINTN Count = Guess + 1 - (Value < PowersOfTen[Guess] ? 1 : 0);
  return Count != 0 ? Count : 1;
}

// The decimal digits of Value written straight into CHAR16 output, pairs from the last: Count
// slots from To, which the caller has made sure are there. Returns the slot after them. A digit
// built in a scratch area and read back wider than it was stored would wait for the store.
inline UINT8 *PutWideDecimal(UINT8 *To, UINT64 Value, UINTN Count) {
  UINT8 *const End = To + 2 * Count;
  UINT8 *Last = End;
  for (; Value >= 100; Value /= 100) {
    UINT16 Pair;
    __builtin_memcpy(&Pair, &DigitPairs.Pairs[2 * (Value % 100)], 2);
    const UINT32 Wide = (Pair & 0xFFu) | (static_cast<UINT32>(Pair & 0xFF00u) << 8);
    Last -= 4;
    __builtin_memcpy(Last, &Wide, 4);
  }
  if (Value >= 10) {
    UINT16 Pair;
    __builtin_memcpy(&Pair, &DigitPairs.Pairs[2 * Value], 2);
    const UINT32 Wide = (Pair & 0xFFu) | (static_cast<UINT32>(Pair & 0xFF00u) << 8);
    __builtin_memcpy(Last - 4, &Wide, 4);
  } else {
    StoreChar(Last - 2, '0' + Value, 2);
  }
  return End;
}

// A number in a width of at most WidthNumberLimit with no request but "l", "-" and zero fill:
// zero fill (asked for, or the kind's own) takes all of the width unless left-aligned;
// otherwise blanks fill it, before the number or after it. Built for speed only.
constexpr UINTN WidthNumberLimit = 32;
// Eight copies of a CHAR8 character, stored as one word.
inline void StoreWord(UINT8 *To, UINT64 Pattern) {
  __builtin_memcpy(To, &Pattern, 8);
}
// WidthNumberLimit zeros in the scratch bytes before First, which leave room for them.
inline void PutZerosBefore(UINT8 *First) {
  static_assert(WidthNumberLimit == 32);
  constexpr UINT64 Zeros = 0x3030303030303030;
  StoreWord(First - 8, Zeros);
  StoreWord(First - 16, Zeros);
  StoreWord(First - 24, Zeros);
  StoreWord(First - 32, Zeros);
}

SPEED_INLINE void EmitWidthNumber(OutputSink &Out, UINT32 Requests, UINTN Width, UINT32 Kind,
                                  UINT64 Value, UINTN OutputSize) {
  // The field is built whole as CHAR8 text around the digits, which end at Last: it is at most
  // WidthNumberLimit characters, so four words of fill before the digits and four after them
  // cover any field, and the scratch area holds them beside the longest digits.
  static_assert(WidthNumberLimit == 32);
  const bool ZeroFilled =
      ((Requests & ZeroFill) != 0 || (Kind & NumberZeroFilled) != 0) && (Requests & LeftAlign) == 0;
  if (OutputSize == 2 && Width == 8 && ZeroFilled && (Kind & NumberDecimal) == 0 &&
      Value <= 0xFFFFFFFF && RoomOf(Out, 2) >= 8) {
    // Eight zero-filled hexadecimal digits of 32 bits ("%08x") are the digit word itself,
    // widened into CHAR16 output at once.
    const WidenedWord Wide = Widened(HexadecimalWord(static_cast<UINT32>(Value)));
    __builtin_memcpy(Out.To, &Wide, 16);
    Out.To += 16;
    return;
  }
  UINT8 Scratch[NumberScratchSize + 2 * WidthNumberLimit];
  UINT8 *const Last = Scratch + NumberScratchSize + WidthNumberLimit;
  const bool Negative = IsNegative(Kind, Value);
  UINT8 *First = (Kind & NumberDecimal) != 0 ? DecimalDigits(Negative ? 0 - Value : Value, Last)
                                             : HexadecimalDigits(Value, Last);
  const UINTN Shown = static_cast<UINTN>(Last - First) + (Negative ? 1 : 0);
  const UINTN Field = Width > Shown ? Width : Shown;
  UINT8 *Start;
  if (ZeroFilled) {
    // Zeros between the sign and the digits take the whole width.
    PutZerosBefore(First);
    Start = Last - Field;
    if (Negative) {
      *Start = '-';
    }
  } else {
    // Blanks before the sign, or after the digits when left-aligned.
    constexpr UINT64 Blanks = 0x2020202020202020;
    StoreWord(First - 8, Blanks);
    StoreWord(First - 16, Blanks);
    StoreWord(First - 24, Blanks);
    StoreWord(First - 32, Blanks);
    StoreWord(Last, Blanks);
    StoreWord(Last + 8, Blanks);
    StoreWord(Last + 16, Blanks);
    StoreWord(Last + 24, Blanks);
    if (Negative) {
      *--First = '-';
    }
    Start = (Requests & LeftAlign) != 0 ? First : Last - Field;
  }
  if (Field > RoomOf(Out, OutputSize)) {
    // Cut off at the end of the buffer, or only counted.
    Detached(EmitText, Out, Start, Field, 1);
    return;
  }
  Out.To = PutText(Out.To, OutputSize, Start, Field, 1);
}

// Decimal digits of five or more and a "-" before them, when they fit, into CHAR16 output, more
// than the plain loop of PutDigits takes, go straight to their slots. False when they do not fit.
inline bool PutLongDecimal(OutputSink &Out, bool Negative, UINT64 Magnitude) {
  const UINTN Count = DecimalCount(Magnitude);
  const UINTN Sign = Negative ? 1 : 0;
  if (Count + Sign > RoomOf(Out, 2)) {
    return false;
  }
  if (Negative) {
    StoreChar(Out.To, '-', 2);
  }
  Out.To = PutWideDecimal(Out.To + 2 * Sign, Magnitude, Count);
  return true;
}

// The digits from First to Last, after a "-" when Negative (First has a byte free before it);
// cut off at the end of the buffer, or only counted, when they do not fit.
SPEED_INLINE void PutNumberDigits(OutputSink &Out, UINT8 *First, const UINT8 *Last, bool Negative,
                                  UINTN OutputSize) {
  if (Negative) {
    *--First = '-';
  }
  const auto Length = static_cast<UINTN>(Last - First);
  if (Length > RoomOf(Out, OutputSize)) {
    // Cut off at the end of the buffer, or only counted.
    Detached(EmitText, Out, First, Length, 1);
    return;
  }
  Out.To = PutDigits(Out.To, First, Length, OutputSize);
}

// A number with a precision of at most WidthNumberLimit and no other request but "l": its "-",
// then zeros up to the precision, then its digits; none for 0 with a precision of 0. Built for
// speed only.
SPEED_INLINE void EmitPrecisionNumber(OutputSink &Out, UINTN Precision, UINT32 Kind, UINT64 Value,
                                      UINTN OutputSize) {
  static_assert(WidthNumberLimit == 32);
  const bool Negative = IsNegative(Kind, Value);
  const UINT64 Magnitude = Negative ? 0 - Value : Value;
  // Five digits or more need no zeros for a precision of five or less.
  if (OutputSize == 2 && (Kind & NumberDecimal) != 0 && Magnitude >= 10000 && Precision <= 5 &&
      PutLongDecimal(Out, Negative, Magnitude)) {
    return;
  }
  UINT8 Scratch[NumberScratchSize + WidthNumberLimit + 8];
  UINT8 *const Last = Scratch + sizeof(Scratch);
  UINT8 *First = Last;
  if (Value != 0 || Precision != 0) {
    First = (Kind & NumberDecimal) != 0 ? DecimalDigits(Magnitude, Last)
                                        : HexadecimalDigits(Value, Last);
  }
  const auto Digits = static_cast<UINTN>(Last - First);
  if (Precision > Digits) {
    PutZerosBefore(First);
    First = Last - Precision;
  }
  PutNumberDigits(Out, First, Last, Negative, OutputSize);
}

// "c" with no width and no precision: the character itself, or a blank for a zero one.
SPEED_INLINE void EmitPlainCharacter(OutputSink &Out, ArgumentList &Arguments, UINTN OutputSize) {
  UINTN Character = __builtin_va_arg(Arguments.List, UINT32) & 0xFFFF;
  if (Character == 0) {
    Character = ' ';
  }
  if (RoomOf(Out, OutputSize) == 0) {
    ++Out.Over;
    return;
  }
  StoreChar(Out.To, Character, OutputSize);
  Out.To += OutputSize;
}

#endif

// Conversions "d", "u", "x", "X" and "p", told apart by Kind, into output of OutputSize. Built
// for speed, a number with no request but "l" is written here, each kind's and size's own copy:
// the digits and a "-" are the whole item; a small width goes to EmitWidthNumber. The rest, and
// all of them when built for size, go to EmitFilledNumber.
SPEED_INLINE void EmitNumber(OutputSink &Out, const Directive &Spec, UINT32 Kind,
                             ArgumentList &Arguments, UINTN OutputSize) {
  const UINT64 Argument = FetchNumber(Spec.Requests, Kind, Arguments);
#if defined(__OPTIMIZE_SIZE__)
  static_cast<void>(OutputSize);
  EmitFilledNumber(Out, Spec, Kind, Argument);
#else
  const UINT32 Requests = Spec.Requests;
  if ((Requests & ~Wide64) != 0) {
    if ((Requests & ~(Wide64 | LeftAlign | ZeroFill)) == WidthGiven &&
        Spec.Width <= WidthNumberLimit) {
      EmitWidthNumber(Out, Requests, Spec.Width, Kind, Argument, OutputSize);
      return;
    }
    if ((Requests & ~Wide64) == PrecisionGiven && Spec.Precision <= WidthNumberLimit) {
      EmitPrecisionNumber(Out, Spec.Precision, Kind, Argument, OutputSize);
      return;
    }
    Detached(EmitFilledNumber, Out, Spec, Kind, Argument);
    return;
  }
  const bool Negative = IsNegative(Kind, Argument);
  const UINT64 Magnitude = Negative ? 0 - Argument : Argument;
  if (OutputSize == 2 && (Kind & NumberDecimal) != 0 && Magnitude >= 10000 &&
      PutLongDecimal(Out, Negative, Magnitude)) {
    return;
  }
  UINT8 Scratch[NumberScratchSize];
  UINT8 *const Last = Scratch + NumberScratchSize;
  UINT8 *First = (Kind & NumberDecimal) != 0 ? DecimalDigits(Magnitude, Last)
                                             : HexadecimalDigits(Argument, Last);
  PutNumberDigits(Out, First, Last, Negative, OutputSize);
#endif
}

// A text argument with a width or a precision, or a null one.
void EmitTextItem(OutputSink &Out, const Directive &Spec, const UINT8 *Text, UINTN TextCharSize);

// Conversions "a" (CHAR8 text) and "s"/"S" (CHAR16 text) into output of OutputSize. Built for
// speed, a text of the output's own size with room for it is copied here, each size's own copy.
SPEED_INLINE void EmitTextArgument(OutputSink &Out, const Directive &Spec, UINTN TextCharSize,
                                   ArgumentList &Arguments, UINTN OutputSize, bool Measuring) {
  const auto *Text = static_cast<const UINT8 *>(__builtin_va_arg(Arguments.List, const VOID *));
  if (Text == nullptr || (Spec.Requests & (WidthGiven | PrecisionGiven)) != 0) {
    Detached(EmitTextItem, Out, Spec, Text, TextCharSize);
    return;
  }
#if !defined(__OPTIMIZE_SIZE__)
  // Room means writing mode; unless measuring, nothing counts past a full buffer.
  const UINTN Room = RoomOf(Out, OutputSize);
  if (TextCharSize == OutputSize && Room != 0) {
    // A text of no character or of one, common among the words converters print, goes without
    // the call; its second character is read only when the buffer holds two.
    const UINTN First = ReadChar(Text, OutputSize);
    if (First == 0) {
      return;
    }
    if (Room >= 2 && ReadChar(Text + OutputSize, OutputSize) == 0) {
      StoreChar(Out.To, First, OutputSize);
      Out.To += OutputSize;
      return;
    }
    // In writing mode a text is read no further than the buffer holds; when measuring, what
    // did not fit is then measured.
    const UINTN Bound = Room < MaxFieldSize ? Room : MaxFieldSize;
    const UINTN Length = CopyText(Out.To, Text, Bound, OutputSize);
    Out.To += Length * OutputSize;
    if (Measuring && Length == Bound && Bound < MaxFieldSize) {
      Out.Over += TextLength(Text + Length * OutputSize, OutputSize, MaxFieldSize - Length);
    }
    return;
  }
#else
  static_cast<void>(OutputSize);
  static_cast<void>(Measuring);
#endif
  Detached(EmitWholeText, Out, Text, TextCharSize, MaxFieldSize);
}
void EmitCharacter(OutputSink &Out, const Directive &Spec, ArgumentList &Arguments);
void EmitGuid(OutputSink &Out, const Directive &Spec, ArgumentList &Arguments);
void EmitTime(OutputSink &Out, const Directive &Spec, ArgumentList &Arguments);
void EmitStatus(OutputSink &Out, const Directive &Spec, ArgumentList &Arguments);
// A line feed or carriage return at Format, whose characters are FormatSize bytes: "\r\n" for a
// line feed with an optional carriage return after it, or a carriage return with a line feed
// after it; "\r" for a lone carriage return. Returns the position after the characters it
// stands for.
const UINT8 *EmitLineEnd(OutputSink &Out, const Directive &Spec, const UINT8 *Format,
                         UINTN FormatSize);
// Any other character, as itself.
void EmitLiteral(OutputSink &Out, const Directive &Spec, UINTN Character, UINTN CharSize);
