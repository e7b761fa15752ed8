// The bytes of a hex dump in the forms people have at hand, read as one input:
//
//   xxd -p         0201 0c00... in lines of 60 digits (any hex digits, blanks and line ends)
//   xxd            00000000: 0201 0c00 d041 030a 0000 0000 0101 0600  .....A..........
//   hexdump -C     00000000  02 01 0c 00 d0 41 03 0a  00 00 00 00 01 01 06 00  |.....A..........|
//                  *                                  (lines like the one before, up to the next
//                  00000030                           offset; the last offset is the size)
//   od -An -tx1     02 01 0c 00 d0 41 03 0a 00 00 00 00 01 01 06 00
//
// Offsets are checked against the bytes before them, so a line lost or repeated in a copy is an
// error rather than a shifted path. The reader is the library's (devicepath/HexInput.h), which the
// explainer page reads its box with; this is its form for the tools, on standard strings.
#pragma once

#include "devicepath/HexInput.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace hexdump {

// Plain, Xxd, HexdumpCanonical or OdBytes: the library's own.
using Form = DumpForm;

struct Dump {
  Form Shape;
  std::vector<std::uint8_t> Bytes;
};

struct Fault {
  std::size_t Line; // from 1
  std::string Message;
};

// The form of a dump judged from its first line (without its line end), as a reader of a stream
// must decide before the rest arrives; Plain when it is none of the annotated forms.
[[nodiscard]] Form FormOfFirstLine(std::string_view Line);

// The bytes of the whole dump Text, in the form its first non-empty line shows.
[[nodiscard]] std::variant<Dump, Fault> ReadHexDump(std::string_view Text);

// "xxd -p", "xxd", "hexdump -C", "od -An -tx1".
[[nodiscard]] const char *FormName(Form Shape);

} // namespace hexdump
