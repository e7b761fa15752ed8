// Texts read a word at a time: the measure of a text up to its terminator. Built for speed, it
// is inlined where its character size is known to the compiler; built for size, one copy reads
// the size at run time. Shared by the writer and the main loop.
#pragma once

#include "efi/Types.h"
#include "print/FormatOutput.h"

// One bit a character in the high bit of each lane of a word: set where the lane is zero. Lanes
// above the first zero one may be set by its borrow, so only the lowest set bit tells where.
// The quick test has no misses, only alarms for lanes above 0x80; the exact one settles those.
struct ZeroLanes {
  UINT64 Low;
  UINT64 High;
  UINT64 LowNegated;

  explicit ZeroLanes(UINTN Size)
      : Low(Size == 1 ? 0x0101010101010101 : 0x0001000100010001), High(Low << (8 * Size - 1)),
        LowNegated(0 - Low) {
    // Hidden from the optimizer, which would otherwise fold the quick test into the exact one
    // and pay three more operations on every word.
    asm("" : "+r"(LowNegated));
  }
  [[nodiscard]] bool Maybe(UINT64 Word) const { return ((Word + LowNegated) & High) != 0; }
  [[nodiscard]] UINT64 Of(UINT64 Word) const { return (Word - Low) & ~Word & High; }
};

// Texts are read in whole words only where the words lie inside the Limit characters, and each
// word only after the one before it held no terminator; so the last word read is the one that
// holds the terminator (or the last whole one before Limit), and every word read is one aligned
// eight bytes of memory, which never straddles a page. That word's bytes after the terminator,
// and the first word's bytes before the text, may lie outside the text's own block, which
// AddressSanitizer would report; they are on the same page and nothing is done with them, so
// the check is off for the word read alone. The tests against a protected page keep the claim
// honest.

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

// One word of a text, for the measure below, with its exemption. In the sanitizer build the
// measure is inlined into checked callers, whose checks would then cover this read too, so there
// it stays a call of its own.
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

// The characters of Text before its terminator, at most Limit.
__attribute__((no_sanitize("address"))) SPEED_INLINE UINTN TextLengthOf(const UINT8 *Text,
                                                                        UINTN Limit, UINTN Size) {
  const UINT8 *const End = Text + Limit * Size;
  const auto Address = reinterpret_cast<UINTN>(Text);
  const UINTN Before = Address & 7;
  const UINT8 *Word = Text - Before;
  // A CHAR16 text at an odd address has characters across word boundaries, and a first word
  // that reaches past End must not be read whole: one character at a time.
  if ((Address & (Size - 1)) != 0 || Limit * Size + Before < 8) {
    return static_cast<UINTN>(ScanChars(Text, End, Size) - Text) >> (Size - 1);
  }
  const ZeroLanes Zeros(Size);
  // The bytes before Text in its first word count as characters that are not zero.
  UINT64 Value = LoadWord(Word) | ((UINT64{1} << (8 * Before)) - 1);
#if defined(__OPTIMIZE_SIZE__)
  // Built for size, a word a round, with the exact test alone.
  const UINT8 *const LastWord = End - 8;
  while (Zeros.Of(Value) == 0) {
    Word += 8;
    if (Word > LastWord) {
      return static_cast<UINTN>(ScanChars(Word, End, Size) - Text) >> (Size - 1);
    }
    Value = LoadWord(Word);
  }
#else
  // Built for speed, a first word that holds the terminator returns at once; then eight words
  // a round while eight are left.
  if (Zeros.Maybe(Value) && Zeros.Of(Value) != 0) {
    return ((static_cast<UINTN>(__builtin_ctzll(Zeros.Of(Value))) >> 3) - (Size - 1) - Before) >>
           (Size - 1);
  }
  // The whole words after the first that lie before End.
  UINTN Words = (static_cast<UINTN>(End - Word) >> 3) - 1;
  bool Found = false;
#define MEASURE_WORD()                                                                             \
  Word += 8;                                                                                       \
  Value = LoadWord(Word);                                                                          \
  if (__builtin_expect(Zeros.Maybe(Value), 0) && Zeros.Of(Value) != 0) {                           \
    Found = true;                                                                                  \
    break;                                                                                         \
  }
  for (; !Found && Words >= 8; Words -= 8) {
    MEASURE_WORD();
    MEASURE_WORD();
    MEASURE_WORD();
    MEASURE_WORD();
    MEASURE_WORD();
    MEASURE_WORD();
    MEASURE_WORD();
    MEASURE_WORD();
  }
#undef MEASURE_WORD
  for (; !Found && Words != 0; --Words) {
    Word += 8;
    Value = LoadWord(Word);
    Found = __builtin_expect(Zeros.Maybe(Value), 0) && Zeros.Of(Value) != 0;
  }
  if (!Found) {
    // The characters after the last whole word, up to End.
    return static_cast<UINTN>(ScanChars(Word + 8, End, Size) - Text) >> (Size - 1);
  }
#endif
  const UINT8 *Terminator = Word + (__builtin_ctzll(Zeros.Of(Value)) >> 3) - (Size - 1);
  return static_cast<UINTN>(Terminator - Text) >> (Size - 1);
}
