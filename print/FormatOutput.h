// The one writer of the format engine. Every character of the output passes through these
// routines: each is counted, and each is written only while its slot lies before the terminator
// slot. Count-only mode is the same writer with no slots at all, so the two modes cannot
// disagree.
#pragma once

#include "efi/Types.h"
#include "print/Format.h"

// Inlined when built for speed; when built for size (-Os, -Oz), left to the compiler, which
// keeps one copy. The main loop and what it reads the format with are inlined this way into one
// copy of the loop for each pairing of format and output character sizes, both known to the
// compiler; built for size, one copy reads the sizes at run time.
#if defined(__OPTIMIZE_SIZE__)
#define SPEED_INLINE inline
#else
#define SPEED_INLINE __attribute__((always_inline)) inline
#endif

// The characters emitted are those written (To less the buffer's start) and Over. Over grows
// only once no slot is left, so a sink with Over non-zero is full.
struct OutputSink {
  UINT8 *To;       // the next character slot; null in count-only mode
  UINT8 *End;      // the terminator slot, which no character takes; null in count-only mode
  UINTN Over;      // characters emitted that found no slot
  UINTN CharSize;  // 1 for CHAR8 output, 2 for CHAR16
  bool WholeCount; // every character counts, also past a full buffer (count-only mode and the
                   // pool text's measuring pass); otherwise a text is read no further
};

// Slots left before the terminator slot; none in count-only mode.
inline UINTN RoomOf(const OutputSink &Out, UINTN CharSize) {
  return static_cast<UINTN>(Out.End - Out.To) >> (CharSize - 1);
}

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

// Length characters of Text put at To in the size ToSize, widened with a zero high byte or cut
// to the low byte; the caller has made sure they fit. No byte of Text past its Length
// characters is read. Returns the slot after them.
UINT8 *PutText(UINT8 *To, UINTN ToSize, const UINT8 *Text, UINTN Length, UINTN TextCharSize);

// Count copies of Character at To in the size CharSize; the caller has made sure they fit.
// Returns the slot after them.
UINT8 *PutFill(UINT8 *To, UINTN Count, UINTN Character, UINTN CharSize);

// Length characters of Text, cut off at the terminator slot.
void EmitText(OutputSink &Out, const UINT8 *Text, UINTN Length, UINTN TextCharSize);

// Count copies of Character; a Count of zero or less emits nothing.
void EmitFill(OutputSink &Out, INTN Count, UINTN Character);

// The characters of Text before its terminator, at most Limit. No character past Limit is read,
// and no byte past the aligned eight-byte word that holds the terminator, so no read crosses
// into another page.
[[nodiscard]] UINTN TextLength(const UINT8 *Text, UINTN TextCharSize, UINTN Limit);
// A text up to its terminator, at most Limit characters, with nothing before or after it. In
// the output's own character size it is copied as it is measured; what does not fit is
// measured only, and only when every character counts. The same reading rules hold.
void EmitWholeText(OutputSink &Out, const UINT8 *Text, UINTN TextCharSize, UINTN Limit);
