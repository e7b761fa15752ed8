// The format engine: printf-style text into a caller's CHAR8 or CHAR16 buffer, or measured only.
#pragma once

#include "efi/Types.h"

// Caller flags; FormatCore looks at these bits only.
constexpr UINTN FlagWideOutput = 0x40;
constexpr UINTN FlagWideFormat = 0x100;
constexpr UINTN FlagCountOnly = 0x2000;

// Buffer and BufferSize are in characters of the output type; BufferSize includes the room for
// the terminator. Format is CHAR8 or CHAR16 according to FlagWideFormat. Returns the characters
// written (or, in count-only mode, the characters the whole text has), terminator excluded.
UINTN FormatCore(VOID *Buffer, UINTN BufferSize, UINTN Flags, const VOID *Format,
                 __builtin_va_list Args);
// The same, but the text is measured to its end however little of it fits: returns the
// characters the whole text has, as count-only mode would, and writes what fits, terminated.
// Refusals return 0 and write nothing, as above.
UINTN FormatMeasured(VOID *Buffer, UINTN BufferSize, UINTN Flags, const VOID *Format,
                     __builtin_va_list Args);
UINTN FormatFlagged(VOID *Buffer, UINTN BufferSize, UINTN Flags, const VOID *Format, ...);

// Writes Character Count times, each as CharSize bytes, stopping before End. Returns the new
// position.
UINT8 *FillChars(UINT8 *Position, UINT8 *End, INTN Count, UINTN Character, UINTN CharSize);
