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

// A text is measured in aligned blocks of sixteen bytes, each tested for a zero character at
// once (SSE2, which every x86-64 processor has, in the image as on the host). Blocks are read
// only where they lie inside the Limit characters, and each only after the one before it held no
// terminator; so the last block read is the one that holds the terminator (or the last whole one
// before Limit), and every block read is aligned sixteen bytes of memory, which never straddle a
// page. That block's bytes after the terminator, and the first block's bytes before the text,
// may lie outside the text's own memory, which AddressSanitizer would report; they are on the
// same page and nothing is done with them, so the check is off for the block read alone. The
// tests against a protected page keep the claim honest.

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

// One block of a text, for the measure below, with its exemption: a bit for each of its 16
// bytes, set where the byte belongs to a zero character (two bits for each CHAR16 one). In the
// sanitizer build the measure may be inlined into checked callers, whose checks would then cover
// this read too, so there it stays a call of its own.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BLOCK_READ_INLINE __attribute__((noinline)) inline
#endif
#endif
#if !defined(BLOCK_READ_INLINE)
#define BLOCK_READ_INLINE inline
#endif
__attribute__((no_sanitize("address"))) BLOCK_READ_INLINE UINT32 ZeroBytes(const UINT8 *Block,
                                                                           UINTN Size) {
  typedef char Bytes16 __attribute__((vector_size(16)));
  typedef UINT16 Chars8 __attribute__((vector_size(16)));
  Bytes16 Zeros;
  if (Size == 1) {
    Bytes16 Characters;
    __builtin_memcpy(&Characters, Block, 16);
    Zeros = Characters == 0;
  } else {
    Chars8 Characters;
    __builtin_memcpy(&Characters, Block, 16);
    Zeros = reinterpret_cast<Bytes16>(Characters == 0);
  }
  return static_cast<UINT32>(__builtin_ia32_pmovmskb128(Zeros));
}

// The characters of Text before its terminator, at most Limit; Size is the character size.
// No character past Limit is read, and no byte past the aligned sixteen-byte block that holds
// the terminator.
__attribute__((no_sanitize("address"))) inline UINTN TextLengthOf(const UINT8 *Text, UINTN Limit,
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
  UINT32 Zeros = ZeroBytes(Block, Size) >> Before << Before;
  const UINT8 *const LastBlock = End - 16;
  while (Zeros == 0) {
    Block += 16;
    if (Block > LastBlock) {
      // The characters after the last whole block, up to End.
      return static_cast<UINTN>(ScanChars(Block, End, Size) - Text) >> (Size - 1);
    }
    Zeros = ZeroBytes(Block, Size);
  }
  return static_cast<UINTN>(Block + __builtin_ctz(Zeros) - Text) >> (Size - 1);
}
