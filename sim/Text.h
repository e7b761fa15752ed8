// Conversions the simulation and its tools need between firmware data and readable text:
// CHAR16 names, GUIDs in registry form and bytes as hex.
#pragma once

#include "efi/Types.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

using Bytes = std::vector<std::uint8_t>;

std::u16string WideFromUtf8(std::string_view Text);
std::string Utf8FromWide(std::u16string_view Text);
// The characters of a terminated CHAR16 string, or an empty string for null.
std::u16string WideFromPointer(const CHAR16 *Text);

// "8BE4DF61-93CA-11D2-AA0D-00E098032B8C": upper case out, either case in.
std::string FormatGuid(const EFI_GUID &Guid);
std::optional<EFI_GUID> ParseGuid(std::string_view Text);

// Lowercase hex, two digits a byte; parsing accepts either case and refuses odd or stray digits.
std::string FormatHex(const Bytes &Data);
std::optional<Bytes> ParseHex(std::string_view Text);

// A status as its symbolic name where it has one ("EFI_NOT_FOUND"), else as hex.
std::string StatusName(EFI_STATUS Status);

} // namespace sim
