// Reading a format: the argument list, and the state of one directive (flags, width,
// precision) parsed from the characters after "%" of a CHAR8 or CHAR16 format.
#pragma once

#include "efi/Types.h"
#include "print/TextCharacters.h"

// Arguments are fetched one directive at a time, in the order of the directives.
struct ArgumentList {
  __builtin_va_list List;
};

// Widths and precisions are kept at or below this: no buffer the engine accepts holds more
// characters, so a larger one could only make the engine loop without changing any output.
constexpr UINTN MaxFieldSize = 1000000;

// The requests of one directive, bits of Directive::Requests.
enum DirectiveRequest : UINT32 {
  LeftAlign = 0x01,
  PlusSign = 0x02,
  BlankSign = 0x04,
  Grouping = 0x08,
  Wide64 = 0x10,
  ZeroFill = 0x20,
  WidthGiven = 0x40,
  PrecisionGiven = 0x80,
};

struct Directive {
  UINT32 Requests;
  UINTN Width;
  UINTN Precision;

  [[nodiscard]] bool Has(UINT32 Request) const { return (Requests & Request) != 0; }
};

// The state before each element: nothing requested, precision 1.
constexpr Directive EmptyDirective = {0, 0, 1};

// Parsing the flags, width and precision of one directive. They may come in any order and
// repeat; a later width or precision replaces an earlier one.

inline bool IsDigit(UINTN Character) {
  return Character >= '0' && Character <= '9';
}

// A width fetched by "*" that is negative as a signed value gives no fill, for zero fill as for
// blanks, so it is taken as 0.
inline UINTN WidthArgument(UINTN Value) {
  if (static_cast<INTN>(Value) < 0) {
    return 0;
  }
  return Value < MaxFieldSize ? Value : MaxFieldSize;
}

inline UINTN PrecisionArgument(UINTN Value) {
  return Value < MaxFieldSize ? Value : MaxFieldSize;
}

// The request of each flag character from " " to "/"; 0 for the others. "." starts a precision.
inline constexpr UINT8 FlagRequests[16] = {
    BlankSign, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, PlusSign, Grouping, LeftAlign, PrecisionGiven, 0,
};
static_assert(FlagRequests[' ' - ' '] == BlankSign && FlagRequests['+' - ' '] == PlusSign &&
              FlagRequests[',' - ' '] == Grouping && FlagRequests['-' - ' '] == LeftAlign &&
              FlagRequests['.' - ' '] == PrecisionGiven);

// Reads the flags, width and precision that follow "%", fetching "*" values from Arguments.
// Leaves Format on the conversion character and returns it (0 at the end of the format).
// Size is the format's character size.
inline UINTN ParseDirective(const UINT8 *&Format, ArgumentList &Arguments, Directive &Spec,
                            UINTN Size) {
  // Worked on in registers and stored once at the end. A "." seen is PrecisionGiven.
  UINT32 Requests = Spec.Requests;
  UINTN Width = Spec.Width;
  UINTN Precision = Spec.Precision;
  const UINT8 *Position = Format;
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
      Format = Position;
      Spec.Requests = Requests;
      Spec.Width = Width;
      Spec.Precision = Precision;
      return Character;
    }
    Requests |= Request;
    Position += Size;
  }
}
