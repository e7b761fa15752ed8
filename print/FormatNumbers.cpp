// Numbers: "d", "u", "x", "X" and "p". Digits are built in a fixed scratch area, then emitted
// with their prefix and zero or blank fill.
#include "print/FormatItems.h"

namespace {

// The longest number is the grouped 64-bit maximum: 18,446,744,073,709,551,615.
constexpr UINTN NumberScratchSize = 26;

// Eight hexadecimal digits of Value, most significant first, as a word's bytes in memory order.
// Each nibble is spread to a byte of its own, then turned into "0" to "9" or "A" to "F" with
// no carry between the bytes.
UINT64 HexadecimalWord(UINT32 Value) {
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

// Writes the digits of Value so that they end just before Last; returns the first digit. Small
// values go a digit at a time, larger ones eight at a time.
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

// The same in radix 10, with a "," before every group of three digits but never in front.
inline UINT8 *DecimalDigits(UINT64 Value, UINT8 *Last, bool Grouping) {
  UINTN InGroup = 0;
  do {
    if (Grouping && InGroup == 3) {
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
inline UINT64 FetchNumber(UINT32 Requests, UINT32 Kind, ArgumentList &Arguments) {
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

// A number with flags, a width or a precision. The sign prefix: "-" for a negative "d", else
// "+" (which wins) or a blank when requested and the conversion keeps the request.
[[gnu::noinline]] void EmitFilledNumber(OutputSink &Out, const Directive &Spec, UINT32 Kind,
                                        UINT64 Value) {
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

} // namespace

void EmitNumber(OutputSink &Out, const Directive &Spec, UINT32 Kind, ArgumentList &Arguments) {
  UINT64 Value = FetchNumber(Spec.Requests, Kind, Arguments);
  if ((Spec.Requests & ~Wide64) != 0) {
    EmitFilledNumber(Out, Spec, Kind, Value);
    return;
  }
  // No flags, width or precision: the digits and a "-" are the whole item.
  const bool Negative = IsNegative(Kind, Value);
  if (Negative) {
    Value = 0 - Value;
  }
  UINT8 Scratch[NumberScratchSize];
  UINT8 *const Last = Scratch + NumberScratchSize;
  UINT8 *First = (Kind & NumberDecimal) != 0 ? DecimalDigits(Value, Last, false)
                                             : HexadecimalDigits(Value, Last);
  if (Negative) {
    *--First = '-';
  }
  const auto Length = static_cast<UINTN>(Last - First);
  const UINTN Count = Out.Count;
  if (Length > Out.Capacity || Count > Out.Capacity - Length) {
    // Cut off at the end of the buffer, or only counted.
    EmitText(Out, First, Length, 1);
    return;
  }
  // The whole number fits: copied here rather than through the general text copy.
  // Most numbers are a few digits: a plain loop for those, the word moves for longer ones.
  UINT8 *To = Out.Buffer + Count * Out.CharSize;
  if (Length > 4) {
    PutText(To, Out.CharSize, First, Length, 1);
  } else if (Out.CharSize == 1) {
#pragma clang loop vectorize(disable) unroll(disable)
    for (UINTN Index = 0; Index < Length; ++Index) {
      To[Index] = First[Index];
    }
  } else {
#pragma clang loop vectorize(disable) unroll(disable)
    for (UINTN Index = 0; Index < Length; ++Index) {
      To[2 * Index] = First[Index];
      To[2 * Index + 1] = 0;
    }
  }
  Out.Count = Count + Length;
}
