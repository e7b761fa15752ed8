// The one writer of the format engine. Every character of the output passes through these
// routines: each is counted, and each is written only while the buffer has room before the
// terminator slot. Count-only mode is the same writer with no buffer (Position and End null), so
// the two modes cannot disagree.
#pragma once

#include "efi/Types.h"
#include "print/Format.h"

struct OutputSink {
  UINT8 *Position; // the next character slot; null in count-only mode
  UINT8 *End;      // the terminator slot, never written here; null in count-only mode
  UINTN CharSize;  // 1 for CHAR8 output, 2 for CHAR16
  UINTN Count;     // characters emitted, in count-only mode all of them
};

// A text's characters are CHAR8 (size 1) or CHAR16 (size 2), read byte by byte so that a text
// inside a packed node needs no alignment.
inline UINTN ReadChar(const UINT8 *Text, UINTN CharSize) {
  return CharSize == 1 ? Text[0] : static_cast<UINTN>(Text[0] | (Text[1] << 8));
}

// The same with the size known at compile time, for the engine's inner loops.
template <UINTN Size> inline UINTN LoadChar(const UINT8 *From) {
  if constexpr (Size == 1) {
    return From[0];
  } else {
    UINT16 Character;
    __builtin_memcpy(&Character, From, sizeof(Character));
    return Character;
  }
}

template <UINTN Size> inline void StoreChar(UINT8 *To, UINTN Character) {
  To[0] = static_cast<UINT8>(Character);
  if constexpr (Size == 2) {
    To[1] = static_cast<UINT8>(Character >> 8);
  }
}

inline bool HasBuffer(const OutputSink &Out) {
  return Out.Position != nullptr;
}
inline bool BufferFull(const OutputSink &Out) {
  return Out.Position != nullptr && Out.Position >= Out.End;
}

inline void EmitChar(OutputSink &Out, UINTN Character) {
  ++Out.Count;
  if (Out.Position < Out.End) {
    Out.Position[0] = static_cast<UINT8>(Character);
    if (Out.CharSize == 2) {
      Out.Position[1] = static_cast<UINT8>(Character >> 8);
    }
    Out.Position += Out.CharSize;
  }
}

// Character slots left before the terminator slot.
inline UINTN Room(const OutputSink &Out) {
  return Out.Position < Out.End ? static_cast<UINTN>(Out.End - Out.Position) >> (Out.CharSize - 1)
                                : 0;
}

// Count copies of Character; a Count of zero or less emits nothing.
[[gnu::always_inline]] inline void EmitFill(OutputSink &Out, INTN Count, UINTN Character) {
  if (Count <= 0) {
    return;
  }
  Out.Count += static_cast<UINTN>(Count);
  if (HasBuffer(Out)) {
    Out.Position = FillChars(Out.Position, Out.End, Count, Character, Out.CharSize);
  }
}

// Length characters of Text, cut off at the terminator slot. Each is written in the output
// size: a CHAR8 one widened with a zero high byte, a CHAR16 one cut to its low byte.
[[gnu::always_inline]] inline void EmitText(OutputSink &Out, const UINT8 *Text, UINTN Length,
                                            UINTN TextCharSize) {
  Out.Count += Length;
  if (!HasBuffer(Out)) {
    return;
  }
  const UINTN Slots = Room(Out);
  const UINTN Written = Length < Slots ? Length : Slots;
  UINT8 *To = Out.Position;
  // Items are short: a plain loop beats the set-up of a vector one.
  if (Out.CharSize == 1) {
#pragma clang loop vectorize(disable)
    for (UINTN Index = 0; Index < Written; ++Index) {
      To[Index] = static_cast<UINT8>(ReadChar(Text + Index * TextCharSize, TextCharSize));
    }
  } else {
#pragma clang loop vectorize(disable)
    for (UINTN Index = 0; Index < Written; ++Index) {
      const UINTN Character = ReadChar(Text + Index * TextCharSize, TextCharSize);
      To[2 * Index] = static_cast<UINT8>(Character);
      To[2 * Index + 1] = static_cast<UINT8>(Character >> 8);
    }
  }
  Out.Position = To + Written * Out.CharSize;
}

// Text up to its terminator but at most Limit characters, read in one pass. Returns the length
// emitted; in writing mode reading stops once the buffer is full, where nothing more can show.
UINTN EmitTerminatedText(OutputSink &Out, const UINT8 *Text, UINTN TextCharSize, UINTN Limit);
// The characters of Text before its terminator, at most Limit; nothing past Limit is read.
[[nodiscard]] UINTN BoundedLength(const UINT8 *Text, UINTN TextCharSize, UINTN Limit);
