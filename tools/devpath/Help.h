// The help texts of devpath and its subcommands, after their lists of options.
#pragma once

namespace pathtool::help {

inline constexpr const char *Tool = R"TEXT(
from-text and to-text take TEXT or HEX as one argument, or, without it or with "-", one a line
on standard input. Each line is trimmed of surrounding blanks (spaces, tabs) and its line end
(CR, LF) before it is converted, must be valid UTF-8 and must not hold a NUL. Each input line
gives exactly one output line; a line that cannot be converted gives an empty line (or, with
--json, an object whose "status" is "error"), and its error goes to standard error as
"devpath: line N: ...", naming the column (a character, from 1), the byte column (for bytes
that are not UTF-8) or the byte of the path (from 0) at fault. Keywords match exactly and
case-sensitively; `devpath keywords` lists them.

A hex dump is one input, on standard input or as one argument: xxd -p (lines of 60 digits),
xxd, hexdump -C and od -An -tx1, as in `xxd -p f | devpath to-text` or
`devpath to-text "$(xxd -p f)"`; --binary FILE reads the bytes themselves.

The library reads a malformed argument as its scanner gives it (MAC(54:e1:ad:8f:3c:21,0x1) is a
zero address). from-text --strict and make-load-option refuse an argument that is not read
whole, naming its column and what was expected; an argument written otherwise but meaning the
same (2048 for 0x800, a lower-case GUID, a blank after a comma) passes.

--strict checks the data: from-text also prints the bytes as text again and reads that text
back; to-text reads its text back. Bytes that do not come back the same print
"devpath: warning: ..." and the exit status is 1. Without --strict nothing is checked.

Output is one line an input, UTF-8, with no control character: a node whose text holds one (or
a lone surrogate) is written in the generic form of its type (MediaPath(0x4,...)), which reads
back into the same bytes; with --strict that is reported. A text is at most 1,000,000
characters, the most from-text reads; to-text refuses a path whose text would be longer.

--json prints one object a line: "line" (for standard input), "input", "hex" (from-text) or
"text" (to-text), "status" ("ok", "error" or "mismatch"), "error" (null, or "message" with
"column", "byte_column" or "byte"), with --strict "strict" (null, or "message", "read_back" and
"column" or "byte"), and for to-text "library_text" where the generic form was printed: the
library's own text exactly, a lone surrogate as its \uD800 escape.

Boot entries: load-option prints a Boot#### variable field by field; boot-entries lists a
machine's boot configuration from an efivarfs directory; variable decodes any global variable
by its name; make-load-option writes the bytes of a load option built from text; explain shows
every node and field of a path; boot changes a machine's boot configuration (order, next boot,
timeout, entries created from a disk, edited, switched on or off, deleted, and restored from the
backup each change keeps). Each has its own help: devpath SUBCOMMAND --help.

Examples:
  devpath from-text 'PciRoot(0x0)/Pci(0x1F,0x2)'
  devpath to-text '02010c00 d041030a 00000000 01010600 021f 7fff0400'
  devpath from-text --node 'Pci(0x1F,0x2)'
  xxd -p boot-path.bin | devpath to-text
  devpath to-text --json - < paths.hex
  devpath keywords
  devpath load-option /sys/firmware/efi/efivars/Boot0001-8be4df61-93ca-11d2-aa0d-00e098032b8c
  devpath variable /sys/firmware/efi/efivars/ConOut-8be4df61-93ca-11d2-aa0d-00e098032b8c
  devpath boot-entries --json
  devpath make-load-option --description 'Shell' --path 'PciRoot(0x0)/Pci(0x1F,0x2)' -o boot.var
  devpath explain 'PciRoot(0x0)/Pci(0x1F,0x2)'
  devpath boot order --first 0003

Exit status: 0 every conversion succeeded; 1 an input line failed, a --strict check found a
difference, a load option or boot entry was refused, a file could not be read or written, or
standard input or output failed; 2 the command line is wrong.
)TEXT";

// Two attribute words are easily confused here: the variable's, which efivarfs puts before the
// data, and the load option's own, which opens the data. A file starting 07 00 00 00 01 00 00 00
// has "variable_attributes" 7 and "attributes" 1; with --data the first word is absent, hence the
// null. For the same reason a fault has two positions: byte 6 of the load option is byte 10 of the
// file.
inline constexpr const char *LoadOption = R"TEXT(
Each FILE (or - for standard input) is an efivarfs file: a 4-byte little-endian attribute
word, then the variable's data. With --data it is the data alone, as a shell dump or an event
log gives it; with --hex it is a hex dump of those bytes (xxd -p, xxd, hexdump -C or
od -An -tx1). The output shows the attributes and their flags, the description, each path's
text (path 0 is the one that boots; paths are written with shortcuts allowed), the optional
data in hex and, when it is printable ASCII or UTF-16, as text, and the variable's attributes.
A description that holds a control character is shown quoted, with escapes. Several files are
shown one after the other, each headed by its name.

--json prints one object a file: "attributes" (a number), "description", "paths" (one text a
path), "optional_data_hex" (lower case, empty for none) and "variable_attributes" (null with
--data); with several files, one a line, each with "file" first.

A refused option prints one line naming what is wrong and its byte in the load option (and in
the file), and exits with 1.
)TEXT";

// The null of "in_boot_order" is a third state beside true and false: with a damaged BootOrder,
// false would claim that an entry lies outside a list that could not be read. An example of the
// order: if BootOrder lists 3 then 1, and variables exist for 1, 2 and 3, the listing runs 0003,
// 0001, 0002; without a variable for 1, 0001 keeps its place and is shown as missing.
inline constexpr const char *BootEntries = R"TEXT(
DIR defaults to /sys/firmware/efi/efivars; its files are named <Name>-<GUID>, the GUID in lower
case, and hold a 4-byte attribute word, then the data. The global variables
(8be4df61-93ca-11d2-aa0d-00e098032b8c) BootCurrent, BootNext, Timeout and BootOrder are shown,
then every Boot#### entry: those in BootOrder first, in its order, then the rest by number, with
the current one marked. An entry BootOrder lists without a variable is shown as missing. A
damaged variable is reported on its own line, and on standard error, and the listing goes on;
the exit status is then 1. When BootOrder itself is damaged, no entry is marked as outside it.

--json prints one object: "boot_current", "boot_next", "timeout" (numbers or null),
"boot_order" (an array or null), "entries" (each with "number", "name", "current",
"in_boot_order" (null when BootOrder is damaged), "status" ok, missing or damaged, "error",
and "option" as load-option --json prints it) and "problems" (damaged global variables).
)TEXT";

// The name has to decide the decoding because the data carry no type: the two bytes 03 00 are
// entry Boot0003 in BootNext but three seconds in Timeout. A copy saved under another name
// therefore loses its meaning. The GUID is broken after "aa0d-" only to fit the line; in a file
// name it is one unbroken run.
inline constexpr const char *Variable = R"TEXT(
Each FILE is an efivarfs file of the global variables, named <Name>-8be4df61-93ca-11d2-aa0d-
00e098032b8c, decoded by its name: Boot####, Driver####, SysPrep#### and PlatformRecovery####
as load options; ConIn, ConOut, ErrOut, ConInDev, ConOutDev and ErrOutDev as device paths, one
line an instance; BootOrder, DriverOrder and SysPrepOrder as lists of entries; BootNext and
BootCurrent as an entry; Timeout in seconds; Key#### as a hot key (its boot option, modifiers
and keys). For any other name, one line says what its data are.

--json prints one object a file: "file", "name", "kind", "attributes" and "value".
)TEXT";

// With the defaults the output file starts 07 00 00 00 01 00 00 00: the variable's attribute word
// (1, 2 and 4 added together), then the option's Attributes, which --attributes changes. With
// --data the first four bytes are left out, so such a file cannot be copied into efivarfs as the
// recipe does. Optional data text "hi" becomes 68 00 69 00, with no zero character after it. The
// literal is raw, so the backslashes of the example path stand as typed.
inline constexpr const char *MakeLoadOption = R"TEXT(
Each --path is one whole path in the text from-text reads; together they are the FilePathList,
the first being the path that boots. An argument the library does not read whole is refused,
with its column and what was expected (MAC(54:e1:...) is refused: write the MAC as 12 hex
digits, 54E1AD8F3C21), so no typo becomes zeros in what a machine boots. --strict also checks
that each path's bytes read back the same through their text. --attributes is the load option's
Attributes (default 0x1, ACTIVE), decimal or 0x hex. --optional-data-text is written as UTF-16
little-endian characters without a terminator.

The output is an efivarfs file (the attribute word 0x7: non-volatile, boot-service and runtime
access, then the data), or with --data the data alone. -o replaces FILE atomically through a
temporary file beside it; FILE must be a regular file (or a link to one) that may be written,
or not exist yet, so a device or pipe is never replaced. Without -o, or with -o -, the bytes go
to standard output, which must not be a terminal.

To add the entry on a machine (as root), write the file into efivarfs in one write:
  devpath make-load-option --description 'Linux' --path 'HD(...)/\EFI\Linux\grubx64.efi' -o x
  cat x > /sys/firmware/efi/efivars/Boot0007-8be4df61-93ca-11d2-aa0d-00e098032b8c
then put 0007 into BootOrder.
)TEXT";

// The hex rule means that "BEEF" is read as the bytes be ef; "\BEEF" is read as a file path. The
// fields are named in the order RenderRows prints them, and the JSON keys are those ExplainNode
// and RowsJson write, so a change there belongs here too. The "offset" of a node counts from the
// start of the input, that of a field from its node: a field at +4 of a node at byte 12 is byte 16
// of the path.
inline constexpr const char *Explain = R"TEXT(
The input is HEX when it holds only hex digits and blanks, else TEXT (a path, or with --node
one node, as from-text reads it; a file path made of hex digits alone can be written with a
leading backslash). A hex dump (xxd -p, xxd, hexdump -C, od -An -tx1) on standard input or as
the argument is one input, and --binary FILE reads the bytes themselves. For each node: its
offset, Type, SubType, kind and Length, then every field of its kind (byte offset in the path,
offset in the node, width, name, raw bytes, value; a partition signature and a MAC address also
as a GUID and an address), then its text. A kind without a description shows its data bytes.
Nothing past a node's Length or past the input is read: a short node shows what is there and
names what is missing. A fault (a Length below 4, a node past the input, no end node, bytes
after it) ends the dump with a "fault:" line, is reported once on standard error with its
byte, and the exit status is 1. Without HEX or TEXT, or with -, each line of standard input is
explained in turn.

--json prints one object an input: "input", "bytes" (hex), "nodes" (each with "offset",
"type", "subtype", "length", "kind", "notes", "fields" of "offset", "width", "name", "hex" and
"value", and "text") and "fault" (null, or "message" and "byte").
)TEXT";

} // namespace pathtool::help
