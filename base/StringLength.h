// Bounded string lengths. The terminator is never counted, and no character past the bound is
// read, so an unterminated string is measured safely.
#pragma once

#include "efi/Types.h"

// Texts and formats above this many characters are refused; scans use one more as their bound.
constexpr UINTN MaxTextLength = 1000000;
constexpr UINTN TextScanBound = MaxTextLength + 1;

// Characters before the terminator, at most MaxCount (which must be at least 1).
[[nodiscard]] UINTN WideLength(const CHAR16 *String, UINTN MaxCount);
// Characters before the terminator, at most TextScanBound.
[[nodiscard]] UINTN NarrowLength(const CHAR8 *String);
