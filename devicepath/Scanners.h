// Argument scanning for the node parsers: splitting an argument list in place, and reading an
// argument as a number, a byte string, a GUID or an IPv4 or IPv6 address. All of them work on
// NUL-terminated CHAR16 text and none allocates. Statuses: EFI_INVALID_PARAMETER for a missing
// text or output, a text over the length limit or a bad count; EFI_UNSUPPORTED for text that does
// not fit the grammar and for overflow; EFI_BUFFER_TOO_SMALL when the output cannot hold the
// result. Outputs are written only on success (the two Scan functions also on overflow).
#pragma once

#include "efi/Types.h"

struct EFI_IPv4_ADDRESS {
  UINT8 Addr[4];
};
struct EFI_IPv6_ADDRESS {
  UINT8 Addr[16];
};
static_assert(sizeof(EFI_IPv4_ADDRESS) == 4 && sizeof(EFI_IPv6_ADDRESS) == 16);

[[nodiscard]] constexpr bool IsBlank(CHAR16 Character) {
  return Character == u' ' || Character == u'\t';
}
[[nodiscard]] constexpr bool IsDecimalDigit(CHAR16 Character) {
  return Character >= u'0' && Character <= u'9';
}
[[nodiscard]] constexpr bool IsHexDigit(CHAR16 Character) {
  return IsDecimalDigit(Character) || (Character >= u'A' && Character <= u'F') ||
         (Character >= u'a' && Character <= u'f');
}

// Returns the argument at *Cursor and moves the cursor past it, overwriting the "," that ends it
// with a terminator. Past the last argument it returns the same empty text again and again.
[[nodiscard]] CHAR16 *NextParameter(CHAR16 **Cursor);

// Takes the first Count arguments in text order; missing ones are empty texts.
VOID TakeParameters(CHAR16 *Arguments, CHAR16 **Parameters, UINTN Count);

// A word argument: the whole text is the word, compared exactly and case-sensitively, untrimmed.
[[nodiscard]] bool IsWord(const CHAR16 *Text, const CHAR16 *Word);

// Word lists: the words one after another, each ending in its terminator, as u"MBR\0GPT". The
// position of Text among the first Count words of the list, as IsWord compares them, or Count;
// and the word at a position.
[[nodiscard]] UINTN FindWord(const CHAR16 *Text, const CHAR16 *Words, UINTN Count);
[[nodiscard]] const CHAR16 *WordAt(const CHAR16 *Words, UINTN Index);

// The value 0 to 15 of a hex digit; 0 for any other character.
[[nodiscard]] UINTN HexDigitValue(CHAR16 Character);

// Unsigned decimal or hexadecimal (optional 0x) after blanks and leading zeros. End, when given,
// receives the first character not read; all ones on overflow.
[[nodiscard]] EFI_STATUS ScanDecimal(const CHAR16 *Text, const CHAR16 **End, UINTN *Value);
[[nodiscard]] EFI_STATUS ScanHex(const CHAR16 *Text, const CHAR16 **End, UINTN *Value);

// Status-free readers: hexadecimal always; or decimal unless a 0x prefix follows the leading
// spaces and zeros. A missing text or one over the length limit gives 0.
[[nodiscard]] UINTN HexTextValue(const CHAR16 *Text);
[[nodiscard]] UINTN TextToNumber(const CHAR16 *Text);
VOID TextToNumber64(const CHAR16 *Text, UINT64 *Value);

// Count hex digits (an even count) into Count / 2 bytes, the first digit the high half of the
// first byte. Nothing is written unless all Count characters are hex digits.
[[nodiscard]] EFI_STATUS HexTextToBytes(const CHAR16 *Text, UINTN Count, UINT8 *Buffer,
                                        UINTN BufferSize);

// 8-4-4-4-12 hex digits; characters after the 36th are not read.
[[nodiscard]] EFI_STATUS ParseGuidText(const CHAR16 *Text, EFI_GUID *Guid);
// Dotted quad with optional "/prefix" parts, which are checked and dropped.
[[nodiscard]] EFI_STATUS ParseIpv4Text(const CHAR16 *Text, EFI_IPv4_ADDRESS *Address);
// Colon-separated groups with at most one "::" and an optional "/prefix", checked and dropped.
[[nodiscard]] EFI_STATUS ParseIpv6Text(const CHAR16 *Text, EFI_IPv6_ADDRESS *Address);
