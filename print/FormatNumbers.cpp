// Numbers: "d", "u", "x", "X" and "p". Digits are built backwards in a fixed scratch area, then
// emitted with their prefix and zero or blank fill. The item emission shared by every item
// lives here too.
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
NumberValue FetchNumber(const Directive &Spec, UINTN Conversion, ArgumentList &Arguments) {
  NumberValue Number = {0, 0};
  if (Conversion == 'd') {
    const INT64 Value = Spec.Wide64 ? __builtin_va_arg(Arguments.List, INT64)
                                    : __builtin_va_arg(Arguments.List, INT32);
    if (Value < 0) {
      Number.Magnitude = 0 - static_cast<UINT64>(Value);
      Number.Prefix = '-';
      return Number;
    }
    Number.Magnitude = static_cast<UINT64>(Value);
  } else if (Conversion == 'p' || Spec.Wide64) {
    Number.Magnitude = __builtin_va_arg(Arguments.List, UINT64);
  } else {
    Number.Magnitude = __builtin_va_arg(Arguments.List, UINT32);
  }
  if (Spec.PlusSign && Conversion != 'u' && Conversion != 'p') {
    Number.Prefix = '+';
  } else if (Spec.BlankSign && Conversion != 'p') {
    Number.Prefix = ' ';
  }
  return Number;
}

} // namespace

void EmitWidthFill(OutputSink &Out, const Directive &Spec, UINTN Body) {
  if (Spec.WidthGiven) {
    EmitFill(Out, static_cast<INTN>(Spec.Width - Body), ' ');
  }
}

void EmitItem(OutputSink &Out, const Directive &Spec, const FormatItem &Item) {
  const UINTN Length = Item.Length + (Item.Prefix != 0 ? 1 : 0);
  const UINTN Body = Item.Body > Length ? Item.Body : Length;
  if (!Spec.LeftAlign) {
    EmitWidthFill(Out, Spec, Body);
  }
  if (Item.Prefix != 0) {
    EmitChar(Out, Item.Prefix);
  }
  EmitFill(Out, static_cast<INTN>(Body - Length), Item.BodyFill);
  EmitText(Out, Item.Text, Item.Length, Item.TextCharSize);
  if (Spec.LeftAlign) {
    EmitWidthFill(Out, Spec, Body);
  }
}

void EmitNumber(OutputSink &Out, Directive Spec, UINTN Conversion, ArgumentList &Arguments) {
  // Grouping belongs to "d" and "u"; there it turns zero fill off and drops the precision.
  Spec.Grouping = Spec.Grouping && (Conversion == 'd' || Conversion == 'u');
  if (Spec.Grouping) {
    Spec.ZeroFill = false;
    Spec.PrecisionGiven = false;
  }
  if (Conversion == 'X' || Conversion == 'p') {
    Spec.ZeroFill = true;
  }
  const NumberValue Number = FetchNumber(Spec, Conversion, Arguments);

  UINT8 Scratch[NumberScratchSize];
  UINT8 *const Last = Scratch + NumberScratchSize;
  UINT8 *First = Last;
  // "%.0d" of 0 prints no digits at all; "%+.0d" still prints its "+".
  if (Number.Magnitude != 0 || !Spec.PrecisionGiven || Spec.Precision != 0) {
    First = Conversion == 'd' || Conversion == 'u'
                ? DecimalDigits(Number.Magnitude, Last, Spec.Grouping)
                : HexadecimalDigits(Number.Magnitude, Last);
  }

  const UINTN PrefixLength = Number.Prefix != 0 ? 1 : 0;
  UINTN Body = (Spec.PrecisionGiven ? Spec.Precision : 1) + PrefixLength;
  if (Spec.ZeroFill && Spec.WidthGiven && !Spec.PrecisionGiven && !Spec.LeftAlign) {
    Body = Spec.Width;
  }
  const FormatItem Item = {First, static_cast<UINTN>(Last - First), 1, Number.Prefix, '0', Body};
  EmitItem(Out, Spec, Item);
}
