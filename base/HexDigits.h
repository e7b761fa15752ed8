// The sixteen hexadecimal digits, upper case: the format engine's numbers and GUIDs, the
// generic nodes' data and the EISA ID texts all write their digits from this one table.
#pragma once

#include "efi/Types.h"

inline constexpr CHAR8 HexDigits[] = "0123456789ABCDEF";
