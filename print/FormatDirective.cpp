// Parsing the flags, width and precision of one directive. They may come in any order and
// repeat; a later width or precision replaces an earlier one.
#include "print/FormatDirective.h"

namespace {

inline bool IsDigit(UINTN Character) {
  return Character >= '0' && Character <= '9';
}

// A decimal number in the format, held at MaxFieldSize once it passes it.
UINTN ReadFieldNumber(FormatCursor &Format) {
  UINTN Value = 0;
  for (UINTN Character = PeekChar(Format); IsDigit(Character); Character = PeekChar(Format)) {
    Value = Value * 10 + (Character - '0');
    if (Value > MaxFieldSize) {
      Value = MaxFieldSize;
    }
    SkipChar(Format);
  }
  return Value;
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
  bool DotSeen = false;
  for (;;) {
    const UINTN Character = PeekChar(Format);
    switch (Character) {
    case '-':
      Spec.LeftAlign = true;
      break;
    case '+':
      Spec.PlusSign = true;
      break;
    case ' ':
      Spec.BlankSign = true;
      break;
    case ',':
      Spec.Grouping = true;
      break;
    case 'l':
    case 'L':
      Spec.Wide64 = true;
      break;
    case '.':
      DotSeen = true;
      Spec.PrecisionGiven = true;
      break;
    case '*': {
      const UINTN Value = __builtin_va_arg(Arguments.List, UINTN);
      if (DotSeen) {
        Spec.Precision = PrecisionArgument(Value);
      } else {
        Spec.Width = WidthArgument(Value);
        Spec.WidthGiven = true;
      }
      break;
    }
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9':
      // A leading "0" asks for zero fill and is then the first digit of the width.
      if (Character == '0' && !DotSeen) {
        Spec.ZeroFill = true;
      }
      if (DotSeen) {
        Spec.Precision = ReadFieldNumber(Format);
      } else {
        Spec.Width = ReadFieldNumber(Format);
        Spec.WidthGiven = true;
      }
      continue;
    default:
      return Character;
    }
    SkipChar(Format);
  }
}
