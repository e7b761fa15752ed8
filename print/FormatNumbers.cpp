// Numbers: "d", "u", "x", "X" and "p" with flags, a width or a precision (built for size, all
// of them). Digits are built in a fixed scratch area, then emitted with their prefix and zero or
// blank fill.
#include "print/FormatItems.h"

namespace {

// Digits at the end, and in front of them the zeros of most bodies and the prefix.
constexpr UINTN FilledScratchSize = 64;
static_assert(FilledScratchSize > NumberScratchSize);

#if !defined(__OPTIMIZE_SIZE__)
// Eight copies of a CHAR8 character, stored as one word.
void FillWord(UINT8 *To, UINT64 Pattern) {
  __builtin_memcpy(To, &Pattern, 8);
}
#endif

} // namespace

#if !defined(__OPTIMIZE_SIZE__)
template <UINTN OutputSize>
void EmitWidthNumber(OutputSink &Out, UINT32 Requests, UINTN Width, UINT32 Kind, UINT64 Value) {
  // The field is built whole as CHAR8 text around the digits, which end at Last: it is at most
  // WidthNumberLimit characters, so four words of fill before the digits and four after them
  // cover any field, and the scratch area holds them beside the longest digits.
  static_assert(WidthNumberLimit == 32);
  UINT8 Scratch[NumberScratchSize + 2 * WidthNumberLimit];
  UINT8 *const Last = Scratch + NumberScratchSize + WidthNumberLimit;
  const bool Negative = IsNegative(Kind, Value);
  UINT8 *First = (Kind & NumberDecimal) != 0 ? DecimalDigits(Negative ? 0 - Value : Value, Last)
                                             : HexadecimalDigits(Value, Last);
  const UINTN Shown = static_cast<UINTN>(Last - First) + (Negative ? 1 : 0);
  const UINTN Field = Width > Shown ? Width : Shown;
  UINT8 *Start;
  if (((Requests & ZeroFill) != 0 || (Kind & NumberZeroFilled) != 0) &&
      (Requests & LeftAlign) == 0) {
    // Zeros between the sign and the digits take the whole width.
    constexpr UINT64 Zeros = 0x3030303030303030;
    FillWord(First - 8, Zeros);
    FillWord(First - 16, Zeros);
    FillWord(First - 24, Zeros);
    FillWord(First - 32, Zeros);
    Start = Last - Field;
    if (Negative) {
      *Start = '-';
    }
  } else {
    // Blanks before the sign, or after the digits when left-aligned.
    constexpr UINT64 Blanks = 0x2020202020202020;
    FillWord(First - 8, Blanks);
    FillWord(First - 16, Blanks);
    FillWord(First - 24, Blanks);
    FillWord(First - 32, Blanks);
    FillWord(Last, Blanks);
    FillWord(Last + 8, Blanks);
    FillWord(Last + 16, Blanks);
    FillWord(Last + 24, Blanks);
    if (Negative) {
      *--First = '-';
    }
    Start = (Requests & LeftAlign) != 0 ? First : Last - Field;
  }
  if (Field > RoomOf(Out, OutputSize)) {
    // Cut off at the end of the buffer, or only counted.
    EmitText(Out, Start, Field, 1);
    return;
  }
  Out.To = PutText(Out.To, OutputSize, Start, Field, 1);
}

template void EmitWidthNumber<1>(OutputSink &, UINT32, UINTN, UINT32, UINT64);
template void EmitWidthNumber<2>(OutputSink &, UINT32, UINTN, UINT32, UINT64);
#endif

// A number with flags, a width or a precision. The sign prefix: "-" for a negative "d", else
// "+" (which wins) or a blank when requested and the conversion keeps the request.
void EmitFilledNumber(OutputSink &Out, const Directive &Spec, UINT32 Kind, UINT64 Value) {
  UINT32 Requests = Spec.Requests;
#if defined(__OPTIMIZE_SIZE__)
  // Built for size, every number comes here; one with no request but "l" is its digits and a
  // "-", with no fill to work out.
  if ((Requests & ~Wide64) == 0) {
    const bool Negative = IsNegative(Kind, Value);
    UINT8 Digits[NumberScratchSize];
    UINT8 *First = (Kind & NumberDecimal) != 0
                       ? DecimalDigits(Negative ? 0 - Value : Value, Digits + NumberScratchSize)
                       : HexadecimalDigits(Value, Digits + NumberScratchSize);
    if (Negative) {
      *--First = '-';
    }
    EmitText(Out, First, static_cast<UINTN>(Digits + NumberScratchSize - First), 1);
    return;
  }
#endif
  UINTN Prefix = 0;
  if (IsNegative(Kind, Value)) {
    Value = 0 - Value;
    Prefix = '-';
  } else if ((Requests & PlusSign) != 0 && (Kind & (NumberNoSign | NumberNoPlus)) == 0) {
    Prefix = '+';
  } else if ((Requests & BlankSign) != 0 && (Kind & NumberNoSign) == 0) {
    Prefix = ' ';
  }
  // Grouping belongs to "d" and "u"; there it turns zero fill off and drops the precision.
  if ((Kind & NumberDecimal) != 0 && (Requests & Grouping) != 0) {
    Requests &= ~(ZeroFill | PrecisionGiven);
  } else {
    Requests &= ~Grouping;
  }
  if ((Kind & NumberZeroFilled) != 0) {
    Requests |= ZeroFill;
  }
  UINT8 Scratch[FilledScratchSize];
  UINT8 *const Last = Scratch + FilledScratchSize;
  UINT8 *First = Last;
  // "%.0d" of 0 prints no digits at all; "%+.0d" still prints its "+".
  if (Value != 0 || (Requests & PrecisionGiven) == 0 || Spec.Precision != 0) {
    if ((Kind & NumberDecimal) == 0) {
      First = HexadecimalDigits(Value, Last);
    } else if ((Requests & Grouping) != 0) {
      First = GroupedDigits(Value, Last);
    } else {
      First = DecimalDigits(Value, Last);
    }
  }
  const auto Length = static_cast<UINTN>(Last - First);
  const UINTN Shown = Length + (Prefix != 0 ? 1 : 0);
  // The body: the precision's digits, or the whole width with zero fill; never less than shown.
  UINTN Body = ((Requests & PrecisionGiven) != 0 ? Spec.Precision : 1) + Shown - Length;
  if ((Requests & (ZeroFill | WidthGiven | PrecisionGiven | LeftAlign)) ==
      (ZeroFill | WidthGiven)) {
    Body = Spec.Width;
  }
  if (Body < Shown) {
    Body = Shown;
  }
  const UINTN Zeros = Body - Shown;
  const UINTN Fill = WidthFill(Spec, Body);
  const UINTN Trailing = (Requests & LeftAlign) != 0 ? Fill : 0;
  if (Zeros < static_cast<UINTN>(First - Scratch)) {
    // The zeros and the prefix go in front of the digits, and the number is one text.
    First -= Zeros;
    PutFill(First, Zeros, '0', 1);
    if (Prefix != 0) {
      *--First = static_cast<UINT8>(Prefix);
    }
    EmitPadded(Out, Fill - Trailing, First, static_cast<UINTN>(Last - First), 1, Trailing);
    return;
  }
  // A body too wide for the scratch area goes in pieces.
  EmitFill(Out, static_cast<INTN>(Fill - Trailing), ' ');
  if (Prefix != 0) {
    const auto Sign = static_cast<UINT8>(Prefix);
    EmitText(Out, &Sign, 1, 1);
  }
  EmitFill(Out, static_cast<INTN>(Zeros), '0');
  EmitText(Out, First, Length, 1);
  EmitFill(Out, static_cast<INTN>(Trailing), ' ');
}
