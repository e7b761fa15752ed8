// The conversions of a format: numbers, texts, characters, GUID, time and status texts, line
// ends and literal characters. Each conversion fetches its argument, if any, and emits its item
// with its fill through the engine's writer. The main loop calls these; they call the writer.
#pragma once

#include "efi/Types.h"
#include "print/FormatDirective.h"
#include "print/FormatOutput.h"

// Field-width blanks for an item of Body characters: none when no width was given or it is not
// larger. The width is taken as a signed difference, so that a huge one fetched by "*" gives none.
inline UINTN WidthFill(const Directive &Spec, UINTN Body) {
  const auto Blanks = static_cast<INTN>(Spec.Width - Body);
  return Spec.Has(WidthGiven) && Blanks > 0 ? static_cast<UINTN>(Blanks) : 0;
}

inline void EmitWidthFill(OutputSink &Out, const Directive &Spec, UINTN Body) {
  EmitFill(Out, static_cast<INTN>(WidthFill(Spec, Body)), ' ');
}

// What sets the number conversions apart, as bits of a kind word.
enum NumberKind : UINT32 {
  NumberSigned = 0x01,     // "d": a negative value prints its "-"
  NumberDecimal = 0x02,    // "d" and "u", which alone take grouping
  NumberZeroFilled = 0x04, // "X" and "p"
  NumberAlways64 = 0x08,   // "p"
  NumberNoSign = 0x10,     // "p" drops "+" and blank requests
  NumberNoPlus = 0x20,     // "u" drops a "+" request but keeps a blank one
};

// The digits of Value in radix 16 or 10, most significant first, written so that they end just
// before Last; returns the first. The number conversions build their digits with these, and so
// do the texts the other conversions build from numbers.
[[nodiscard]] UINT8 *HexadecimalDigits(UINT64 Value, UINT8 *Last);
[[nodiscard]] UINT8 *DecimalDigits(UINT64 Value, UINT8 *Last);

// Conversions "d", "u", "x", "X" and "p", told apart by Kind: the sign prefix, zeros or blanks
// to the precision or width, the digits.
void EmitNumber(OutputSink &Out, const Directive &Spec, UINT32 Kind, ArgumentList &Arguments);
// The same for a value at hand, as the conversion of Kind would have fetched it.
void EmitNumberValue(OutputSink &Out, const Directive &Spec, UINT32 Kind, UINT64 Value);

// Conversions "a" (CHAR8 text, TextCharSize 1) and "s"/"S" (CHAR16 text, TextCharSize 2).
void EmitTextArgument(OutputSink &Out, const Directive &Spec, UINTN TextCharSize,
                      ArgumentList &Arguments);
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
