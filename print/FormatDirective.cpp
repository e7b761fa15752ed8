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

// The request of each flag character from " " to "/"; 0 for the others. "." starts a precision.
constexpr UINT8 FlagRequests[16] = {
    BlankSign, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, PlusSign, Grouping, LeftAlign, PrecisionGiven, 0,
};
static_assert(FlagRequests[' ' - ' '] == BlankSign && FlagRequests['+' - ' '] == PlusSign &&
              FlagRequests[',' - ' '] == Grouping && FlagRequests['-' - ' '] == LeftAlign &&
              FlagRequests['.' - ' '] == PrecisionGiven);

} // namespace

UINTN ParseDirective(FormatCursor &Format, ArgumentList &Arguments, Directive &Spec) {
  // Worked on in registers and stored once at the end. A "." seen is PrecisionGiven.
  UINT32 Requests = Spec.Requests;
  UINTN Width = Spec.Width;
  UINTN Precision = Spec.Precision;
  const UINTN Size = Format.CharSize;
  const UINT8 *Position = Format.Position;
  UINTN Character = ReadChar(Position, Size);
  for (;; Character = ReadChar(Position, Size)) {
    if (IsDigit(Character)) {
      // A leading "0" asks for zero fill and is then the first digit of the width.
      if (Character == '0' && (Requests & PrecisionGiven) == 0) {
        Requests |= ZeroFill;
      }
      UINTN Value = 0;
      do {
        // Held at MaxFieldSize once it passes it.
        Value = Value * 10 + (Character - '0');
        Value = Value < MaxFieldSize ? Value : MaxFieldSize;
        Position += Size;
        Character = ReadChar(Position, Size);
      } while (IsDigit(Character));
      if ((Requests & PrecisionGiven) != 0) {
        Precision = Value;
      } else {
        Width = Value;
        Requests |= WidthGiven;
      }
      continue;
    }
    UINT32 Request = 0;
    if (Character == '*') {
      const UINTN Value = __builtin_va_arg(Arguments.List, UINTN);
      if ((Requests & PrecisionGiven) != 0) {
        Precision = PrecisionArgument(Value);
      } else {
        Width = WidthArgument(Value);
        Request = WidthGiven;
      }
    } else if ((Character | 0x20) == 'l') {
      Request = Wide64;
    } else if (Character - ' ' < sizeof(FlagRequests) && FlagRequests[Character - ' '] != 0) {
      Request = FlagRequests[Character - ' '];
    } else {
      Format.Position = Position;
      Spec.Requests = Requests;
      Spec.Width = Width;
      Spec.Precision = Precision;
      return Character;
    }
    Requests |= Request;
    Position += Size;
  }
}
