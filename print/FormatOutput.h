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

// Routine(Out, Values...) for a routine of the writer's own. Built for speed, the main loop's sink
// stays in registers: the routine is handed a copy in memory, and the next slot and the
// characters that found none are taken back after the call. Built for size, Out itself.
// An argument handed on as it is; a directive is handed a copy built for speed (see the overload
// beside it), so that the main loop's own stays in registers too.
template <typename Value> __attribute__((always_inline)) inline Value &&Passed(Value &&Argument) {
  return static_cast<Value &&>(Argument);
}

template <typename Result, typename... Parameters, typename... Arguments>
__attribute__((always_inline)) inline Result
Detached(Result (*Routine)(OutputSink &, Parameters...), OutputSink &Out, Arguments &&...Values) {
#if defined(__OPTIMIZE_SIZE__)
  return Routine(Out, static_cast<Arguments &&>(Values)...);
#else
  // Field by field: a whole copy would move the padding too.
  OutputSink Copy = {Out.To, Out.End, Out.Over, Out.CharSize, Out.WholeCount};
  if constexpr (__is_same(Result, void)) {
    Routine(Copy, Passed(static_cast<Arguments &&>(Values))...);
    Out.To = Copy.To;
    Out.Over = Copy.Over;
  } else {
    const Result Value = Routine(Copy, Passed(static_cast<Arguments &&>(Values))...);
    Out.To = Copy.To;
    Out.Over = Copy.Over;
    return Value;
  }
#endif
}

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

// Bytes between buffers that do not overlap, reading none of From past Bytes. Pieces of up to
// 16 bytes (digits, most literal runs) take two overlapping moves each way instead of a call.
SPEED_INLINE void MoveBytes(UINT8 *To, const UINT8 *From, UINTN Bytes) {
  if (Bytes < 4) {
#pragma clang loop vectorize(disable) unroll(disable)
    for (UINTN Index = 0; Index < Bytes; ++Index) {
      To[Index] = From[Index];
    }
  } else if (Bytes < 8) {
    UINT32 First;
    UINT32 Last;
    __builtin_memcpy(&First, From, 4);
    __builtin_memcpy(&Last, From + Bytes - 4, 4);
    __builtin_memcpy(To, &First, 4);
    __builtin_memcpy(To + Bytes - 4, &Last, 4);
  } else if (Bytes <= 16) {
    UINT64 First;
    UINT64 Last;
    __builtin_memcpy(&First, From, 8);
    __builtin_memcpy(&Last, From + Bytes - 8, 8);
    __builtin_memcpy(To, &First, 8);
    __builtin_memcpy(To + Bytes - 8, &Last, 8);
#if !defined(__OPTIMIZE_SIZE__)
  } else if (Bytes <= 32) {
    // Built for speed, pieces of up to 32 bytes (most CHAR16 keywords) take two overlapping
    // moves of 16 instead of a call.
    UINT8 First[16];
    UINT8 Last[16];
    __builtin_memcpy(First, From, 16);
    __builtin_memcpy(Last, From + Bytes - 16, 16);
    __builtin_memcpy(To, First, 16);
    __builtin_memcpy(To + Bytes - 16, Last, 16);
#endif
  } else {
    __builtin_memcpy(To, From, Bytes);
  }
}

// Length characters of one size put at To in the other: CHAR8 ones widened with a zero high
// byte, four at a time, each byte spread to a lane of its own; CHAR16 ones cut to their low
// byte.
SPEED_INLINE void ConvertChars(UINT8 *To, UINTN ToSize, const UINT8 *From, UINTN Length) {
  if (ToSize == 1) {
#pragma clang loop vectorize(disable) unroll(disable)
    for (UINTN Index = 0; Index < Length; ++Index) {
      To[Index] = From[2 * Index];
    }
    return;
  }
  for (; Length >= 4; Length -= 4, From += 4, To += 8) {
    UINT32 Four;
    __builtin_memcpy(&Four, From, 4);
    UINT64 Wide = Four;
    Wide = (Wide | (Wide << 16)) & 0x0000FFFF0000FFFF;
    Wide = (Wide | (Wide << 8)) & 0x00FF00FF00FF00FF;
    __builtin_memcpy(To, &Wide, 8);
  }
#pragma clang loop vectorize(disable) unroll(disable)
  for (UINTN Index = 0; Index < Length; ++Index) {
    To[2 * Index] = From[Index];
    To[2 * Index + 1] = 0;
  }
}

#if !defined(__OPTIMIZE_SIZE__)
// Eight CHAR8 characters as eight CHAR16 ones, in two words: the first four, then the last four.
struct WidenedWord {
  UINT64 First;
  UINT64 Last;
};

inline WidenedWord Widened(UINT64 Word) {
  typedef UINT8 Bytes8 __attribute__((ext_vector_type(8)));
  typedef UINT16 Chars8 __attribute__((ext_vector_type(8)));
  Bytes8 Narrow;
  __builtin_memcpy(&Narrow, &Word, 8);
  const Chars8 Wide = __builtin_convertvector(Narrow, Chars8);
  WidenedWord Words;
  __builtin_memcpy(&Words, &Wide, 16);
  return Words;
}
#endif

// Length characters of Text put at To in the size ToSize, widened or cut to the low byte; the
// caller has made sure they fit. No byte of Text past its Length characters is read. Returns
// the slot after them.
__attribute__((always_inline)) inline UINT8 *PutText(UINT8 *To, UINTN ToSize, const UINT8 *Text,
                                                     UINTN Length, UINTN TextCharSize) {
  if (TextCharSize == ToSize) {
    MoveBytes(To, Text, Length * ToSize);
  } else {
    ConvertChars(To, ToSize, Text, Length);
  }
  return To + Length * ToSize;
}

// Count copies of Character at To in the size CharSize; the caller has made sure they fit.
// Returns the slot after them. Built for speed, a fill goes in overlapping word, half-word or
// quarter-word stores of the character repeated; built for size, a character at a time.
SPEED_INLINE UINT8 *PutFill(UINT8 *To, UINTN Count, UINTN Character, UINTN CharSize) {
  const UINTN Bytes = Count * CharSize;
#if defined(__OPTIMIZE_SIZE__)
#pragma clang loop vectorize(disable) unroll(disable)
  for (UINTN Index = 0; Index < Bytes; Index += CharSize) {
    StoreChar(To + Index, Character, CharSize);
  }
#else
  // The character in every lane; a store at any whole number of characters from To keeps the
  // lanes in step.
  const UINT64 Pattern = CharSize == 1 ? 0x0101010101010101 * (Character & 0xFF)
                                       : 0x0001000100010001 * (Character & 0xFFFF);
  if (Bytes >= 8) {
    UINT8 *const Last = To + Bytes - 8;
    for (UINT8 *At = To; At < Last; At += 8) {
      __builtin_memcpy(At, &Pattern, 8);
    }
    __builtin_memcpy(Last, &Pattern, 8);
  } else if (Bytes >= 4) {
    const auto Half = static_cast<UINT32>(Pattern);
    __builtin_memcpy(To, &Half, 4);
    __builtin_memcpy(To + Bytes - 4, &Half, 4);
  } else if (Bytes >= 2) {
    const auto Quarter = static_cast<UINT16>(Pattern);
    __builtin_memcpy(To, &Quarter, 2);
    __builtin_memcpy(To + Bytes - 2, &Quarter, 2);
  } else if (Bytes == 1) {
    To[0] = static_cast<UINT8>(Character);
  }
#endif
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
// and no byte past the aligned eight-byte word that holds the terminator, so no read crosses
// into another page.
[[nodiscard]] UINTN TextLength(const UINT8 *Text, UINTN TextCharSize, UINTN Limit);
// Copies Text of CharSize bytes a character to To up to its terminator, at most Limit
// characters; returns the characters copied. The same reading rules hold. A function of its own,
// so that its word loop keeps its registers wherever it is called.
[[nodiscard]] UINTN CopyText(UINT8 *To, const UINT8 *Text, UINTN Limit, UINTN CharSize);
// A text up to its terminator, at most Limit characters, with nothing before or after it. In
// the output's own character size it is copied as it is measured; what does not fit is
// measured only, and only when every character counts. The same reading rules hold.
void EmitWholeText(OutputSink &Out, const UINT8 *Text, UINTN TextCharSize, UINTN Limit);
