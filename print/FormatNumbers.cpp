// Numbers: "d", "u", "x", "X" and "p" with their flags, width and precision. Digits are built
// at the end of a fixed scratch area, then emitted with their prefix and zero or blank fill.
#include "base/HexDigits.h"
#include "print/FormatItems.h"

namespace {

// The longest number is the grouped 64-bit maximum: 18,446,744,073,709,551,615.
constexpr UINTN LongestNumber = 26;

// Digits at the end, and in front of them the zeros of most bodies and the prefix.
constexpr UINTN ScratchSize = 64;
static_assert(ScratchSize > LongestNumber);

} // namespace

UINT8 *HexadecimalDigits(UINT64 Value, UINT8 *Last) {
  do {
    *--Last = static_cast<UINT8>(HexDigits[Value & 0xF]);
    Value >>= 4;
  } while (Value != 0);
  return Last;
}

UINT8 *DecimalDigits(UINT64 Value, UINT8 *Last) {
  do {
    *--Last = static_cast<UINT8>('0' + Value % 10);
    Value /= 10;
  } while (Value != 0);
  return Last;
}

namespace {

// Radix 10 with a "," before every group of three digits, but never in front.
UINT8 *GroupedDigits(UINT64 Value, UINT8 *Last) {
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

} // namespace

void EmitNumber(OutputSink &Out, const Directive &Spec, UINT32 Kind, ArgumentList &Arguments) {
  EmitNumberValue(Out, Spec, Kind, FetchNumber(Spec.Requests, Kind, Arguments));
}

// The sign prefix: "-" for a negative "d", else "+" (which wins) or a blank when requested and
// the conversion keeps the request.
void EmitNumberValue(OutputSink &Out, const Directive &Spec, UINT32 Kind, UINT64 Value) {
  UINT32 Requests = Spec.Requests;
  UINTN Prefix = 0;
  if ((Kind & NumberSigned) != 0 && static_cast<INT64>(Value) < 0) {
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
  UINT8 Scratch[ScratchSize];
  UINT8 *const Last = Scratch + ScratchSize;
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
