// The items of a format: numbers, texts, characters, GUID, time and status texts, line ends
// and literal characters. Each conversion fetches its argument and emits the item with its
// fill through the engine's writer.
#pragma once

#include "print/FormatDirective.h"
#include "print/FormatOutput.h"

// Serves radix 10 and 16 and the GUID text, so hexadecimal digits are always upper case.
inline constexpr CHAR8 HexDigits[] = "0123456789ABCDEF";

// One item as the fill rules see it: an optional sign prefix, a body of at least Body
// characters filled with BodyFill before the text, and the text itself.
struct FormatItem {
  const UINT8 *Text;
  UINTN Length;
  UINTN TextCharSize;
  UINTN Prefix; // 0 for none
  UINTN BodyFill;
  UINTN Body;
};

// Field-width blanks for an item of Body characters; none when the width is not larger.
inline void EmitWidthFill(OutputSink &Out, const Directive &Spec, UINTN Body) {
  if (Spec.Has(WidthGiven)) {
    EmitFill(Out, static_cast<INTN>(Spec.Width - Body), ' ');
  }
}

// Emits the item within the directive's width: blanks before it unless left-aligned, the
// prefix, the body fill up to Body characters, the text, then blanks after it if left-aligned.
void EmitItem(OutputSink &Out, const Directive &Spec, const FormatItem &Item);

// What sets the number conversions apart, as bits of a kind word.
enum NumberKind : UINT32 {
  NumberSigned = 0x01,     // "d": a negative value prints its "-"
  NumberDecimal = 0x02,    // "d" and "u", which alone take grouping
  NumberZeroFilled = 0x04, // "X" and "p"
  NumberAlways64 = 0x08,   // "p"
  NumberNoSign = 0x10,     // "p" drops "+" and blank requests
  NumberNoPlus = 0x20,     // "u" drops a "+" request but keeps a blank one
};

// Conversions "d", "u", "x", "X" and "p", told apart by Kind.
void EmitNumber(OutputSink &Out, const Directive &Spec, UINT32 Kind, ArgumentList &Arguments);
// A text argument with a width or a precision, or a null one.
void EmitTextItem(OutputSink &Out, const Directive &Spec, const UINT8 *Text, UINTN TextCharSize);

// Conversions "a" (CHAR8 text) and "s"/"S" (CHAR16 text).
inline void EmitTextArgument(OutputSink &Out, const Directive &Spec, UINTN TextCharSize,
                             ArgumentList &Arguments) {
  const auto *Text = static_cast<const UINT8 *>(__builtin_va_arg(Arguments.List, const VOID *));
  if (Text != nullptr && (Spec.Requests & (WidthGiven | PrecisionGiven)) == 0) {
    EmitWholeText(Out, Text, TextCharSize, MaxFieldSize);
    return;
  }
  EmitTextItem(Out, Spec, Text, TextCharSize);
}
void EmitCharacter(OutputSink &Out, const Directive &Spec, ArgumentList &Arguments);
void EmitGuid(OutputSink &Out, const Directive &Spec, ArgumentList &Arguments);
void EmitTime(OutputSink &Out, const Directive &Spec, ArgumentList &Arguments);
void EmitStatus(OutputSink &Out, const Directive &Spec, ArgumentList &Arguments);
// A line feed or carriage return at the cursor: "\r\n" for a line feed with an optional
// carriage return after it, or a carriage return with a line feed after it; "\r" for a lone
// carriage return. Consumes the characters it stands for.
void EmitLineEnd(OutputSink &Out, const Directive &Spec, FormatCursor &Format);
// Any other character, as itself.
void EmitLiteral(OutputSink &Out, const Directive &Spec, UINTN Character, UINTN CharSize);
