// Parsing the flags, width and precision of one directive. They may come in any order and
// repeat; a later width or precision replaces an earlier one.
#include "print/FormatDirective.h"

namespace {

inline bool IsDigit(UINTN Character) {
  return Character >= '0' && Character <= '9';
}

// A width fetched by "*" that is negative as a signed value gives no fill, for zero fill as for
// blanks, so it is taken as 0.
UINTN WidthArgument(UINTN Value) {
  if (static_cast<INTN>(Value) < 0) {
    return 0;
  }
  return Value < MaxFieldSize ? Value : MaxFieldSize;
}

UINTN PrecisionArgument(UINTN Value) {
  return Value < MaxFieldSize ? Value : MaxFieldSize;
}

} // namespace

UINTN ParseDirective(FormatCursor &Format, ArgumentList &Arguments, Directive &Spec) {
  // Worked on in registers and stored once at the end.
  UINT32 Requests = Spec.Requests;
  UINTN Width = Spec.Width;
  UINTN Precision = Spec.Precision;
  const UINT8 *Position = Format.Position;
  const UINTN FormatSize = Format.CharSize;
  bool DotSeen = false;
  UINTN Character;
  for (;; Position += FormatSize) {
    Character = ReadChar(Position, FormatSize);
    if (IsDigit(Character)) {
      // A leading "0" asks for zero fill and is then the first digit of the width.
      if (Character == '0' && !DotSeen) {
        Requests |= ZeroFill;
      }
      UINTN Value = 0;
      do {
        Value = Value * 10 + (Character - '0');
        // Held at MaxFieldSize once it passes it.
        Value = Value < MaxFieldSize ? Value : MaxFieldSize;
        Position += FormatSize;
        Character = ReadChar(Position, FormatSize);
      } while (IsDigit(Character));
      if (DotSeen) {
        Precision = Value;
      } else {
        Width = Value;
        Requests |= WidthGiven;
      }
      Position -= FormatSize;
      continue;
    }
    if (Character == '-') {
      Requests |= LeftAlign;
    } else if (Character == '+') {
      Requests |= PlusSign;
    } else if (Character == ' ') {
      Requests |= BlankSign;
    } else if (Character == ',') {
      Requests |= Grouping;
    } else if (Character == 'l' || Character == 'L') {
      Requests |= Wide64;
    } else if (Character == '.') {
      DotSeen = true;
      Requests |= PrecisionGiven;
    } else if (Character == '*') {
      const UINTN Value = __builtin_va_arg(Arguments.List, UINTN);
      if (DotSeen) {
        Precision = PrecisionArgument(Value);
      } else {
        Width = WidthArgument(Value);
        Requests |= WidthGiven;
      }
    } else {
      break;
    }
  }
  Format.Position = Position;
  Spec.Requests = Requests;
  Spec.Width = Width;
  Spec.Precision = Precision;
  return Character;
}
