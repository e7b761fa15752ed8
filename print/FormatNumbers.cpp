// Numbers: "d", "u", "x", "X" and "p". Digits are built backwards in a fixed scratch area, then
// emitted with their prefix and zero or blank fill.
#include "print/FormatItems.h"

namespace {

// Serves radix 10 and 16, so hexadecimal digits are always upper case.
constexpr CHAR8 HexDigits[] = "0123456789ABCDEF";

// The longest number is the grouped 64-bit maximum: 18,446,744,073,709,551,615.
constexpr UINTN NumberScratchSize = 26;

// Writes the digits of Value backwards, ending just before Last; returns the first digit.
UINT8 *HexadecimalDigits(UINT64 Value, UINT8 *Last) {
  do {
    *--Last = static_cast<UINT8>(HexDigits[Value & 0xF]);
    Value >>= 4;
  } while (Value != 0);
  return Last;
}

// The same in radix 10, with a "," before every group of three digits but never in front.
UINT8 *DecimalDigits(UINT64 Value, UINT8 *Last, bool Grouping) {
  UINTN InGroup = 0;
  do {
    if (Grouping && InGroup == 3) {
      *--Last = ',';
      InGroup = 0;
    }
    *--Last = static_cast<UINT8>(HexDigits[Value % 10]);
    Value /= 10;
    ++InGroup;
  } while (Value != 0);
  return Last;
}

struct NumberValue {
  UINT64 Magnitude;
  UINTN Prefix;
};

// Fetches the argument at its width and settles the sign prefix: "-" for a negative "d", else
// "+" (which wins) or a blank when requested and the conversion keeps the request.
inline NumberValue FetchNumber(UINT32 Requests, UINTN Conversion, ArgumentList &Arguments) {
  NumberValue Number = {0, 0};
  const bool Wide = (Requests & Wide64) != 0;
  if (Conversion == 'd') {
    const INT64 Value =
        Wide ? __builtin_va_arg(Arguments.List, INT64) : __builtin_va_arg(Arguments.List, INT32);
    if (Value < 0) {
      Number.Magnitude = 0 - static_cast<UINT64>(Value);
      Number.Prefix = '-';
      return Number;
    }
    Number.Magnitude = static_cast<UINT64>(Value);
  } else if (Wide || Conversion == 'p') {
    Number.Magnitude = __builtin_va_arg(Arguments.List, UINT64);
  } else {
    Number.Magnitude = __builtin_va_arg(Arguments.List, UINT32);
  }
  if ((Requests & (PlusSign | BlankSign)) == 0 || Conversion == 'p') {
    return Number;
  }
  if ((Requests & PlusSign) != 0 && Conversion != 'u') {
    Number.Prefix = '+';
  } else if ((Requests & BlankSign) != 0) {
    Number.Prefix = ' ';
  }
  return Number;
}

} // namespace

void EmitNumber(OutputSink &Out, const Directive &Requested, UINTN Conversion,
                ArgumentList &Arguments) {
  // Built field by field: the directive was just written in pieces, and copying it whole would
  // wait on those stores.
  Directive Spec = {Requested.Requests, Requested.Width, Requested.Precision};
  const bool Decimal = Conversion == 'd' || Conversion == 'u';
  // Grouping belongs to "d" and "u"; there it turns zero fill off and drops the precision.
  if (Decimal && Spec.Has(Grouping)) {
    Spec.Requests &= ~(ZeroFill | PrecisionGiven);
  } else {
    Spec.Requests &= ~Grouping;
  }
  if (Conversion == 'X' || Conversion == 'p') {
    Spec.Requests |= ZeroFill;
  }
  const NumberValue Number = FetchNumber(Spec.Requests, Conversion, Arguments);

  UINT8 Scratch[NumberScratchSize];
  UINT8 *const Last = Scratch + NumberScratchSize;
  UINT8 *First = Last;
  // "%.0d" of 0 prints no digits at all; "%+.0d" still prints its "+".
  if (Number.Magnitude != 0 || !Spec.Has(PrecisionGiven) || Spec.Precision != 0) {
    First = Decimal ? DecimalDigits(Number.Magnitude, Last, Spec.Has(Grouping))
                    : HexadecimalDigits(Number.Magnitude, Last);
  }
  const auto Length = static_cast<UINTN>(Last - First);
  if ((Spec.Requests & (WidthGiven | PrecisionGiven)) == 0 && Number.Prefix == 0) {
    // Nothing to fill: the digits are the whole item.
    EmitText(Out, First, Length, 1);
    return;
  }
  const UINTN PrefixLength = Number.Prefix != 0 ? 1 : 0;
  UINTN Body = (Spec.Has(PrecisionGiven) ? Spec.Precision : 1) + PrefixLength;
  if ((Spec.Requests & (ZeroFill | WidthGiven | PrecisionGiven | LeftAlign)) ==
      (ZeroFill | WidthGiven)) {
    Body = Spec.Width;
  }
  EmitItem(Out, Spec, {First, Length, 1, Number.Prefix, '0', Body});
}
