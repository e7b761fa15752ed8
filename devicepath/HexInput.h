// Bytes typed or pasted as hex, read as the tools and the page read them: one line of hex digits
// with blanks, or a whole dump in the forms people have at hand, read as one input:
//
//   xxd -p         0201 0c00... in lines of 60 digits (any hex digits, blanks and line ends)
//   xxd            00000000: 0201 0c00 d041 030a 0000 0000 0101 0600  .....A..........
//   hexdump -C     00000000  02 01 0c 00 d0 41 03 0a  00 00 00 00 01 01 06 00  |.....A..........|
//                  *                                  (lines like the one before, up to the next
//                  00000030                           offset; the last offset is the size)
//   od -An -tx1     02 01 0c 00 d0 41 03 0a 00 00 00 00 01 01 06 00
//
// Offsets are checked against the bytes before them, so a line lost or repeated in a copy is an
// error rather than a shifted path. A dump is read from CHAR8 text (a file, standard input) or
// CHAR16 text (the page's box); a CHAR8 dump's characters stand in a message as units of their
// byte's value, so that the message narrowed back unit by unit gives the bytes that were read.
//
// Part of the library the host's tools and the page are built with (DEVICEPATH_FIELD_NAMES);
// the image leaves it out.
#pragma once

#include "devicepath/Scanners.h"
#include "print/PoolText.h"

#if DEVICEPATH_FIELD_NAMES

// The most bytes a dump may hold, as many as a binary input: a dump that holds more, or whose
// squeezed lines would expand to more, is refused at its line.
constexpr UINTN MaxDumpBytes = 1 << 24;

enum class DumpForm : UINT8 { Plain, Xxd, HexdumpCanonical, OdBytes };

// "xxd -p", "xxd", "hexdump -C", "od -An -tx1".
[[nodiscard]] const CHAR8 *DumpFormName(DumpForm Form);

// The form of a dump judged from its first line (a line end after it is ignored), as a reader of
// a stream must decide before the rest arrives; Plain when it is none of the annotated forms.
template <typename Character>
[[nodiscard]] DumpForm FormOfFirstLine(const Character *Line, UINTN Length);

struct DumpReading {
  DumpForm Form; // of the first line that is not blank
  UINT8 *Bytes;  // a pool block for the caller to free (null for no bytes)
  UINTN Size;
  UINTN FaultLine; // from 1
  PoolText Fault;  // "xxd dump: the offset 0x20 does not follow the 16 bytes before it"
};

// The bytes of the whole dump of Length characters at Text, in the form its first line that is
// not blank shows. EFI_INVALID_PARAMETER for a dump that does not read as that form (Fault and
// FaultLine say why and where), EFI_OUT_OF_RESOURCES when the pool is exhausted; the caller frees
// Bytes and Fault.Str whatever the status.
template <typename Character>
[[nodiscard]] EFI_STATUS ReadHexDump(const Character *Text, UINTN Length, DumpReading *Read);

// The bytes of a line of hex digits with blanks (spaces, tabs) anywhere, into Bytes, which has
// room for Length / 2: EFI_SUCCESS with *Size, or EFI_INVALID_PARAMETER with the fault
// ("malformed hex: "g" at column 5", *Column counted from Leading characters trimmed off the
// line's front; or "malformed hex: an odd number of digits (7)", *Column 0).
[[nodiscard]] EFI_STATUS ReadHexLine(const CHAR16 *Text, UINTN Length, UINTN Leading, UINT8 *Bytes,
                                     UINTN *Size, PoolText *Fault, UINTN *Column);

// Blanks (spaces, tabs) and line ends (CR, LF) around a line are not part of it: [*Start, *End)
// is what is left.
template <typename Character>
constexpr VOID TrimBlanks(const Character *Text, UINTN Length, UINTN *Start, UINTN *End) {
  const auto IsBlankOrLineEnd = [](Character Unit) {
    return IsBlank(Unit) || Unit == '\r' || Unit == '\n';
  };
  UINTN From = 0, To = Length;
  while (From < To && IsBlankOrLineEnd(Text[From])) {
    ++From;
  }
  while (To > From && IsBlankOrLineEnd(Text[To - 1])) {
    --To;
  }
  *Start = From;
  *End = To;
}

// A line is hex, rather than a path's text, when it holds hex digits and blanks (spaces, tabs)
// alone, at least one digit or blank: a file path of hex digits alone is written with a leading
// "\".
template <typename Character>
[[nodiscard]] constexpr bool IsHexLine(const Character *Text, UINTN Length) {
  for (UINTN Index = 0; Index < Length; ++Index) {
    if (!IsHexDigit(Text[Index]) && !IsBlank(Text[Index])) {
      return false;
    }
  }
  return Length != 0;
}

#endif
