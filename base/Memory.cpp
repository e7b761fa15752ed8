// Fill and copy with no library behind them: the image has none, and the compiler's own calls to
// memset and memcpy land here too (see CompilerSupport.cpp).
#include "base/Memory.h"

namespace {

// An eight-byte word at any address. __builtin_memcpy of a constant eight bytes is no call: it
// compiles to one unaligned 8-byte move (so the copy below never calls memcpy, which in the
// image is CopyBuffer itself), and unlike a cast to UINT64 * it carries no alignment assumption.
inline UINT64 LoadWord(const UINT8 *From) {
  UINT64 Word;
  __builtin_memcpy(&Word, From, sizeof(Word));
  return Word;
}

// The same for a store: one unaligned 8-byte move.
inline VOID StoreWord(UINT8 *To, UINT64 Word) {
  __builtin_memcpy(To, &Word, sizeof(Word));
}

} // namespace

VOID *ZeroBuffer(VOID *Buffer, UINTN Length) {
  auto *Bytes = static_cast<UINT8 *>(Buffer);
  for (UINTN Words = Length / 8; Words != 0; --Words, Bytes += 8) {
    StoreWord(Bytes, 0);
  }
  for (UINTN Tail = Length % 8; Tail != 0; --Tail) {
    *Bytes++ = 0;
  }
  return Buffer;
}

VOID *CopyBuffer(VOID *Destination, const VOID *Source, UINTN Length) {
  if (Length == 0) {
    return Destination;
  }
  auto *To = static_cast<UINT8 *>(Destination);
  const auto *From = static_cast<const UINT8 *>(Source);
  // Compared as addresses: the two blocks need not belong to one object.
  const auto ToAddress = reinterpret_cast<UINTN>(To);
  const auto FromAddress = reinterpret_cast<UINTN>(From);
  if (FromAddress < ToAddress && FromAddress + (Length - 1) >= ToAddress) {
    // The destination overlaps the source from above: copy from the last byte down.
    for (UINTN Index = Length; Index != 0; --Index) {
      To[Index - 1] = From[Index - 1];
    }
    return Destination;
  }
  for (UINTN Words = Length / 8; Words != 0; --Words, To += 8, From += 8) {
    StoreWord(To, LoadWord(From));
  }
  for (UINTN Tail = Length % 8; Tail != 0; --Tail) {
    *To++ = *From++;
  }
  return Destination;
}

UINTN FindGuid(const VOID *Bytes, const EFI_GUID *Guids, UINTN Count) {
  const auto *Held = static_cast<const UINT8 *>(Bytes);
  const UINT64 Low = LoadWord(Held), High = LoadWord(Held + 8);
  UINTN Index = 0;
  for (; Index < Count; ++Index) {
    const auto *Guid = reinterpret_cast<const UINT8 *>(&Guids[Index]);
    if (LoadWord(Guid) == Low && LoadWord(Guid + 8) == High) {
      break;
    }
  }
  return Index;
}
