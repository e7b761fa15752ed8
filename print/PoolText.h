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

// The same append from a CHAR8 format, which takes half the bytes of its CHAR16 twin. The
// directives mean what they mean in a CHAR16 format ("%s" is CHAR16 text, "%a" CHAR8 text), and
// the text grows by the same rule.
CHAR16 *AppendNarrowFormatted(PoolText *Text, const CHAR8 *Format, ...);

// Makes room for Count more characters as one piece grown by the same rule, and counts them: the
// Count slots returned, zero until the caller fills them, are the text's from now on. Null, with
// the text unchanged and the refusal on record, when the piece cannot be taken.
CHAR16 *AppendSlots(PoolText *Text, UINTN Count);
// Count characters as they are, with no directives, as one piece; a CHAR8 text is widened.
CHAR16 *AppendCharacters(PoolText *Text, const CHAR16 *Characters, UINTN Count);
CHAR16 *AppendNarrowText(PoolText *Text, const CHAR8 *Characters);

// Frees the text's block, if it has one, and empties the text.
VOID ReleaseText(PoolText *Text);
