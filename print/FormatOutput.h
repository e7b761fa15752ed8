// The one writer of the format engine. Every character of the output passes through these
// routines: each is counted, and each is written only while its slot lies before the terminator
// slot. Count-only mode is the same writer with no buffer and no slots, so the two modes cannot
// disagree.
#pragma once

#include "efi/Types.h"
#include "print/Format.h"

// Inlined when built for speed; when built for size (-Os), left to the compiler, which keeps
// one copy. The main loop and what it reads the format with are inlined this way into one copy
// of the loop for each format character size, that size known to the compiler; built for size,
// one copy reads the size at run time.
#if defined(__OPTIMIZE_SIZE__)
#define SPEED_INLINE inline
#else
#define SPEED_INLINE __attribute__((always_inline)) inline
#endif

struct OutputSink {
  UINT8 *Buffer;   // the first character slot; null in count-only mode
  UINTN Capacity;  // character slots before the terminator slot; 0 in count-only mode
  UINTN CharSize;  // 1 for CHAR8 output, 2 for CHAR16
  UINTN Count;     // characters emitted; the first Capacity of them are written
  bool WholeCount; // every character counts, also past a full buffer (count-only mode and the
                   // pool text's measuring pass); otherwise a text is read no further
};

// A text's characters are CHAR8 (size 1) or CHAR16 (size 2), read byte by byte so that a text
// inside a packed node needs no alignment.
inline UINTN ReadChar(const UINT8 *Text, UINTN CharSize) {
  return CharSize == 1 ? Text[0] : static_cast<UINTN>(Text[0] | (Text[1] << 8));
}

// Length characters of Text, cut off at the terminator slot. Each is written in the output
// size: a CHAR8 one widened with a zero high byte, a CHAR16 one cut to its low byte. No byte of
// Text past its Length characters is read.
void EmitText(OutputSink &Out, const UINT8 *Text, UINTN Length, UINTN TextCharSize);

// Length characters of Text put at To in the size ToSize, widened or cut to the low byte; the
// caller has made sure they fit. Returns the slot after them.
UINT8 *PutText(UINT8 *To, UINTN ToSize, const UINT8 *Text, UINTN Length, UINTN TextCharSize);

// Count copies of Character; a Count of zero or less emits nothing.
void EmitFill(OutputSink &Out, INTN Count, UINTN Character);

inline void EmitChar(OutputSink &Out, UINTN Character) {
  const UINT8 Text[2] = {static_cast<UINT8>(Character), static_cast<UINT8>(Character >> 8)};
  EmitText(Out, Text, 1, 2);
}

// The characters of Text before its terminator, at most Limit. No character past Limit is read,
// and no byte past the aligned eight-byte word that holds the terminator, so no read crosses
// into another page.
[[nodiscard]] UINTN TextLength(const UINT8 *Text, UINTN TextCharSize, UINTN Limit);
// A text up to its terminator, at most Limit characters, with nothing before or after it. In
// the output's own character size it is copied as it is measured; what does not fit is
// measured only. The same reading rules hold.
void EmitWholeText(OutputSink &Out, const UINT8 *Text, UINTN TextCharSize, UINTN Limit);
