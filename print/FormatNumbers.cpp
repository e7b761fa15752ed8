// Numbers: "d", "u", "x", "X" and "p". Digits are built in a fixed scratch area, then emitted
// with their prefix and zero or blank fill.
#include "print/FormatItems.h"

UINT8 *HexadecimalDigits(UINT64 Value, UINT8 *Last) {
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

// A number with flags, a width or a precision. The sign prefix: "-" for a negative "d", else
// "+" (which wins) or a blank when requested and the conversion keeps the request.
void EmitFilledNumber(OutputSink &Out, const Directive &Spec, UINT32 Kind, UINT64 Value) {
  UINT32 Requests = Spec.Requests;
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
  UINT8 Scratch[NumberScratchSize];
  UINT8 *const Last = Scratch + NumberScratchSize;
  UINT8 *First = Last;
  // "%.0d" of 0 prints no digits at all; "%+.0d" still prints its "+".
  if (Value != 0 || (Requests & PrecisionGiven) == 0 || Spec.Precision != 0) {
    First = (Kind & NumberDecimal) != 0 ? DecimalDigits(Value, Last, (Requests & Grouping) != 0)
                                        : HexadecimalDigits(Value, Last);
  }
  const auto Length = static_cast<UINTN>(Last - First);
  const UINTN PrefixLength = Prefix != 0 ? 1 : 0;
  UINTN Body = ((Requests & PrecisionGiven) != 0 ? Spec.Precision : 1) + PrefixLength;
  if ((Requests & (ZeroFill | WidthGiven | PrecisionGiven | LeftAlign)) ==
      (ZeroFill | WidthGiven)) {
    Body = Spec.Width;
  }
  const Directive Settled = {Requests, Spec.Width, Spec.Precision};
  EmitItem(Out, Settled, {First, Length, 1, Prefix, '0', Body});
}
