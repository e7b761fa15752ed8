// The one writer of the format engine. Every character of the output passes through these
// routines: each is counted, and each is written only while its slot lies before the terminator
// slot. Count-only mode is the same writer with no slots at all, so the two modes cannot
// disagree. The writer knows texts, fills and slots, nothing of directives.
#pragma once

#include "efi/Types.h"
#include "print/TextCharacters.h"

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

// Length characters of one size put at To in the other: CHAR8 ones widened with a zero high
// byte, CHAR16 ones cut to their low byte.
inline void ConvertChars(UINT8 *To, UINTN ToSize, const UINT8 *From, UINTN Length) {
  if (ToSize == 1) {
#pragma clang loop vectorize(disable) unroll(disable)
    for (UINTN Index = 0; Index < Length; ++Index) {
      To[Index] = From[2 * Index];
    }
    return;
  }
#pragma clang loop vectorize(disable) unroll(disable)
  for (UINTN Index = 0; Index < Length; ++Index) {
    To[2 * Index] = From[Index];
    To[2 * Index + 1] = 0;
  }
}

// Length characters of Text put at To in the size ToSize, widened or cut to the low byte; the
// caller has made sure they fit. No byte of Text past its Length characters is read. Returns
// the slot after them.
__attribute__((always_inline)) inline UINT8 *PutText(UINT8 *To, UINTN ToSize, const UINT8 *Text,
                                                     UINTN Length, UINTN TextCharSize) {
  if (TextCharSize == ToSize) {
    __builtin_memcpy(To, Text, Length * ToSize);
  } else {
    ConvertChars(To, ToSize, Text, Length);
  }
  return To + Length * ToSize;
}

// Count copies of Character at To in the size CharSize; the caller has made sure they fit.
// Returns the slot after them.
inline UINT8 *PutFill(UINT8 *To, UINTN Count, UINTN Character, UINTN CharSize) {
  const UINTN Bytes = Count * CharSize;
#pragma clang loop vectorize(disable) unroll(disable)
  for (UINTN Index = 0; Index < Bytes; Index += CharSize) {
    StoreChar(To + Index, Character, CharSize);
  }
  return To + Bytes;
}

// Length characters of Text, cut off at the terminator slot.
void EmitText(OutputSink &Out, const UINT8 *Text, UINTN Length, UINTN TextCharSize);

// Count copies of Character; a Count of zero or less emits nothing.
void EmitFill(OutputSink &Out, INTN Count, UINTN Character);

// Leading blanks, Length characters of Text, then Trailing blanks, cut off at the terminator
// slot.
void EmitPadded(OutputSink &Out, UINTN Leading, const UINT8 *Text, UINTN Length, UINTN TextCharSize,
                UINTN Trailing);

// The characters of Text before its terminator, at most Limit. No character past Limit is read,
// and no byte past the aligned sixteen-byte block that holds the terminator, so no read crosses
// into another page.
[[nodiscard]] UINTN TextLength(const UINT8 *Text, UINTN TextCharSize, UINTN Limit);

// A text up to its terminator, at most Limit characters, with nothing before or after it. In
// the output's own character size it is measured no further than the buffer's room and then
// moved; what does not fit is measured only, and only when every character counts. The same
// reading rules hold.
void EmitWholeText(OutputSink &Out, const UINT8 *Text, UINTN TextCharSize, UINTN Limit);
