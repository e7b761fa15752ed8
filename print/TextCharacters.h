// The characters of a text: reading and storing one character of either size, storing the first
// bytes of a word, and the measure of a text up to its terminator, sixteen bytes at a time. The
// lowest layer of the engine: the writer, the directive parser and the main loop all read and
// store characters through these.
#pragma once

#include "efi/Types.h"

// A text's characters are CHAR8 (size 1) or CHAR16 (size 2), read byte by byte so that a text
// inside a packed node needs no alignment.
inline UINTN ReadChar(const UINT8 *Text, UINTN CharSize) {
  if (CharSize == 1) {
    return Text[0];
  }
  UINT16 Character;
  __builtin_memcpy(&Character, Text, sizeof(Character));
  return Character;
}

inline void StoreChar(UINT8 *To, UINTN Character, UINTN CharSize) {
  if (CharSize == 1) {
    To[0] = static_cast<UINT8>(Character);
    return;
  }
  const auto Wide = static_cast<UINT16>(Character);
  __builtin_memcpy(To, &Wide, sizeof(Wide));
}

// The first Bytes bytes (fewer than eight) of Word, in memory order.
inline void StoreBytes(UINT8 *To, UINT64 Word, UINTN Bytes) {
  if ((Bytes & 4) != 0) {
    const auto Four = static_cast<UINT32>(Word);
    __builtin_memcpy(To, &Four, 4);
    To += 4;
    Word >>= 32;
  }
  if ((Bytes & 2) != 0) {
    const auto Two = static_cast<UINT16>(Word);
    __builtin_memcpy(To, &Two, 2);
    To += 2;
    Word >>= 16;
  }
  if ((Bytes & 1) != 0) {
    To[0] = static_cast<UINT8>(Word);
  }
}

// A text is measured in aligned blocks of sixteen bytes, each tested for a zero character as
// two words in general registers (the image may run where no floating-point or vector state is
// set up). Blocks are read only where they lie inside the Limit characters, and each only after
// the one before it held no terminator; so the last block read is the one that holds the
// terminator (or the last whole one before Limit), and every block read is aligned sixteen bytes
// of memory, which never straddle a page. That block's bytes after the terminator, and the first
// block's bytes before the text, may lie outside the text's own memory, which AddressSanitizer
// would report; they are on the same page and nothing is done with them, so the check is off for
// the word reads alone. The tests against a protected page keep the claim honest.

// Characters one at a time from From while before Stop; returns where the terminator is, or
// Stop.
inline const UINT8 *ScanChars(const UINT8 *From, const UINT8 *Stop, UINTN Size) {
  for (; From < Stop; From += Size) {
    if (ReadChar(From, Size) == 0) {
      return From;
    }
  }
  return Stop;
}

// One word of a block, for the measure below, with its exemption. In the sanitizer build the
// measure may be inlined into checked callers, whose checks would then cover this read too, so
// there it stays a call of its own.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define WORD_READ_INLINE __attribute__((noinline)) inline
#endif
#endif
#if !defined(WORD_READ_INLINE)
#define WORD_READ_INLINE inline
#endif
__attribute__((no_sanitize("address"))) WORD_READ_INLINE UINT64 LoadWord(const UINT8 *From) {
  UINT64 Word;
  __builtin_memcpy(&Word, From, 8);
  return Word;
}

// The high bit of each character of Word (a byte, or two for CHAR16) that is zero. A lane above
// the first zero one may be set too, by that lane's borrow, so only the lowest set bit tells
// where the terminator is: 0x41 0x00 0x42 0x00 ... gives bit 15 first, byte 1.
inline UINT64 ZeroCharacters(UINT64 Word, UINTN Size) {
  const UINT64 Low = Size == 1 ? 0x0101010101010101 : 0x0001000100010001;
  const UINT64 High = Low << (8 * Size - 1);
  return (Word - Low) & ~Word & High;
}

// The bytes below Count in a word set, so that they count as characters that are not zero.
inline UINT64 BytesBelow(UINTN Count) {
  return Count >= 8 ? ~UINT64{0} : (UINT64{1} << (8 * Count)) - 1;
}

// The characters of Text before its terminator, at most Limit; Size is the character size.
// No character past Limit is read, and no byte past the aligned sixteen-byte block that holds
// the terminator.
__attribute__((always_inline)) inline UINTN TextLengthOf(const UINT8 *Text, UINTN Limit,
                                                         UINTN Size) {
  const UINT8 *const End = Text + Limit * Size;
  const auto Address = reinterpret_cast<UINTN>(Text);
  const UINTN Before = Address & 15;
  const UINT8 *Block = Text - Before;
  // A CHAR16 text at an odd address has characters across block boundaries, and a first block
  // that reaches past End must not be read whole: one character at a time.
  if ((Address & (Size - 1)) != 0 || Limit * Size + Before < 16) {
    return static_cast<UINTN>(ScanChars(Text, End, Size) - Text) >> (Size - 1);
  }
  // The bytes before Text in its first block are no characters of it.
  UINT64 Low = ZeroCharacters(LoadWord(Block) | BytesBelow(Before), Size);
  UINT64 High =
      ZeroCharacters(LoadWord(Block + 8) | BytesBelow(Before - (Before < 8 ? Before : 8)), Size);
  const UINT8 *const LastBlock = End - 16;
  while ((Low | High) == 0) {
    Block += 16;
    if (Block > LastBlock) {
      // The characters after the last whole block, up to End.
      return static_cast<UINTN>(ScanChars(Block, End, Size) - Text) >> (Size - 1);
    }
    Low = ZeroCharacters(LoadWord(Block), Size);
    High = ZeroCharacters(LoadWord(Block + 8), Size);
  }
  const UINTN Offset =
      Low != 0 ? __builtin_ctzll(Low) >> 3 : 8 + (static_cast<UINTN>(__builtin_ctzll(High)) >> 3);
  return static_cast<UINTN>(Block + Offset - (Size - 1) - Text) >> (Size - 1);
}
