// Reading a format: the cursor over CHAR8 or CHAR16 format text, the argument list, and the
// state of one directive (flags, width, precision) parsed from the characters after "%".
#pragma once

#include "efi/Types.h"
#include "print/FormatOutput.h"

struct FormatCursor {
  const UINT8 *Position;
  UINTN CharSize;   // 1 for a CHAR8 format, 2 for CHAR16
  const UINT8 *End; // the format's terminator
};

inline UINTN PeekChar(const FormatCursor &Format) {
  return ReadChar(Format.Position, Format.CharSize);
}
inline void SkipChar(FormatCursor &Format) {
  Format.Position += Format.CharSize;
}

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

// Reads the flags, width and precision that follow "%", fetching "*" values from Arguments.
// Leaves the cursor on the conversion character and returns it (0 at the end of the format).
[[nodiscard]] UINTN ParseDirective(FormatCursor &Format, ArgumentList &Arguments, Directive &Spec);
