// Numbers: "d", "u", "x", "X" and "p" with flags, a width or a precision (built for size, all
// of them). Digits are built in a fixed scratch area, then emitted with their prefix and zero or
// blank fill.
#include "print/FormatItems.h"

namespace {

// Digits at the end, and in front of them the zeros of most bodies and the prefix.
constexpr UINTN FilledScratchSize = 64;
static_assert(FilledScratchSize > NumberScratchSize);

} // namespace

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
