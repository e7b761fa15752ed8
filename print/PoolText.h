// A growing CHAR16 text in pool memory, and the two wide-text entry points of the format engine.
#pragma once

#include "efi/Types.h"

// All-zero is a valid empty text. Str holds Count characters and a terminator; Capacity is in
// bytes. The block is the owner's, released with the firmware's FreePool. Incomplete is set,
// and stays set, once a piece was refused (its growth failed, or it was too long to write): the
// text then lacks that piece, and whoever hands the text on can tell.
struct PoolText {
  CHAR16 *Str;
  UINTN Count;
  UINTN Capacity;
  BOOLEAN Incomplete;
};

// Formats a piece onto the end of Text; returns Str, which may have moved.
CHAR16 *AppendFormatted(PoolText *Text, const CHAR16 *Format, ...);
// Formats into a caller's buffer of BufferSize bytes; returns the characters written.
UINTN FormatWide(CHAR16 *Buffer, UINTN BufferSize, const CHAR16 *Format, ...);
