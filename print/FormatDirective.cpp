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

template <UINTN FormatSize>
UINTN ParseDirective(FormatCursor &Format, ArgumentList &Arguments, Directive &Spec) {
  const UINT8 *Position = Format.Position;
  bool DotSeen = false;
  for (;;) {
    UINTN Character = LoadChar<FormatSize>(Position);
    if (IsDigit(Character)) {
      // A leading "0" asks for zero fill and is then the first digit of the width.
      if (Character == '0' && !DotSeen) {
        Spec.Requests |= ZeroFill;
      }
      UINTN Value = 0;
      do {
        Value = Value * 10 + (Character - '0');
        // Held at MaxFieldSize once it passes it.
        Value = Value < MaxFieldSize ? Value : MaxFieldSize;
        Position += FormatSize;
        Character = LoadChar<FormatSize>(Position);
      } while (IsDigit(Character));
      if (DotSeen) {
        Spec.Precision = Value;
      } else {
        Spec.Width = Value;
        Spec.Requests |= WidthGiven;
      }
      continue;
    }
    switch (Character) {
    case '-':
      Spec.Requests |= LeftAlign;
      break;
    case '+':
      Spec.Requests |= PlusSign;
      break;
    case ' ':
      Spec.Requests |= BlankSign;
      break;
    case ',':
      Spec.Requests |= Grouping;
      break;
    case 'l':
    case 'L':
      Spec.Requests |= Wide64;
      break;
    case '.':
      DotSeen = true;
      Spec.Requests |= PrecisionGiven;
      break;
    case '*': {
      const UINTN Value = __builtin_va_arg(Arguments.List, UINTN);
      if (DotSeen) {
        Spec.Precision = PrecisionArgument(Value);
      } else {
        Spec.Width = WidthArgument(Value);
        Spec.Requests |= WidthGiven;
      }
      break;
    }
    default:
      Format.Position = Position;
      return Character;
    }
    Position += FormatSize;
  }
}

template UINTN ParseDirective<1>(FormatCursor &, ArgumentList &, Directive &);
template UINTN ParseDirective<2>(FormatCursor &, ArgumentList &, Directive &);
