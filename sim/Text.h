// Conversions the simulation and its tools need between firmware data and readable text:
// CHAR16 names and texts as UTF-8, GUIDs in registry form, bytes as hex, status names, and
// messages made safe to print on one line.
#pragma once

#include "efi/Types.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

using Bytes = std::vector<std::uint8_t>;

// Strict UTF-8 to UTF-16: null for an invalid sequence (a stray or missing continuation byte, an
// overlong form, an encoded surrogate, a value past U+10FFFF), with *InvalidAt set to the offset
// of its first byte.
std::optional<std::u16string> DecodeUtf8(std::string_view Text, std::size_t *InvalidAt = nullptr);
// For text already known to be valid, such as a JSON string: an invalid sequence becomes U+FFFD.
std::u16string WideFromUtf8(std::string_view Text);
// UTF-16 to UTF-8. A lone surrogate has no UTF-8 form, so it is written as the escape \uD800
// (four upper-case hex digits): the output is always valid UTF-8.
std::string Utf8FromWide(std::u16string_view Text);
// UTF-16 to UTF-8, a lone surrogate written as the three bytes UTF-8 would give it were it a
// character (ED A0 80 for U+D800). Meant only for DumpJson, which writes it as the JSON escape
// \ud800, so a JSON text carries any CHAR16 text exactly.
std::string Wtf8FromWide(std::u16string_view Text);
// The characters of a terminated CHAR16 string, or an empty string for null.
std::u16string WideFromPointer(const CHAR16 *Text);

// Text for a one-line message: control characters (C0, DEL, C1) and bytes that are not valid
// UTF-8 are written as \n, \r, \t, \xHH or \u0085, so that nothing a user gave can split the line
// or drive the terminal. Valid printable characters stay as they are.
std::string EscapeForMessage(std::string_view Text);

// A character that may reach a terminal as it is: no C0 or C1 control, no DEL, no lone
// surrogate. A text prints as it is when all of its characters do.
bool IsPrintableText(std::u16string_view Text);
// The first character of Text that is not printable, as an index, or npos.
std::size_t FirstUnprintable(std::u16string_view Text);
// "U+001B": a character as its code point.
std::string CodePointName(char32_t Code);

// A text between double quotes, with \\, \", \n, \r, \t, \xHH (other C0 controls and DEL),
// \u0085 (C1 controls) and \uD800 (a lone surrogate) for what would be ambiguous or unsafe:
// every text has one quoted form and every quoted form one text.
std::string QuotedText(std::u16string_view Text);
// As it is when printable and free of " and \; quoted otherwise. A name shown this way cannot be
// mistaken for another.
std::string ShownName(std::u16string_view Text);

// Compact JSON, as nlohmann's dump gives it, except that a string's lone surrogate (held as
// Wtf8FromWide writes it) becomes its \uXXXX escape; any other invalid UTF-8 becomes U+FFFD.
std::string DumpJson(const nlohmann::ordered_json &Value);

// "1 byte", "2 bytes".
std::string ByteCount(std::size_t Count);

// "8BE4DF61-93CA-11D2-AA0D-00E098032B8C": upper case out, either case in.
std::string FormatGuid(const EFI_GUID &Guid);
std::optional<EFI_GUID> ParseGuid(std::string_view Text);

// Lowercase hex, two digits a byte; parsing accepts either case and refuses odd or stray digits.
std::string FormatHex(const Bytes &Data);
std::optional<Bytes> ParseHex(std::string_view Text);

// A status as its symbolic name where it has one ("EFI_NOT_FOUND"), else as hex.
std::string StatusName(EFI_STATUS Status);
// The symbolic names StatusName knows, in the order of their values.
const std::vector<std::string> &StatusNames();
// A symbolic name ("EFI_NOT_FOUND") or a hex number ("0x800000000000000E"); null otherwise.
std::optional<EFI_STATUS> ParseStatus(std::string_view Text);

} // namespace sim
