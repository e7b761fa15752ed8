// The image links no C library, yet the compiler lowers struct copies and clears to calls of
// memset and memcpy. They are provided here from the base helpers; the host build takes the C
// library's instead, so this file is part of the image only.
#include "base/Memory.h"

extern "C" {

void *memcpy(void *Destination, const void *Source, UINTN Length) {
  return CopyBuffer(Destination, Source, Length);
}

void *memmove(void *Destination, const void *Source, UINTN Length) {
  return CopyBuffer(Destination, Source, Length);
}

void *memset(void *Buffer, int Value, UINTN Length) {
  if (Value == 0) {
    return ZeroBuffer(Buffer, Length);
  }
  auto *Bytes = static_cast<volatile UINT8 *>(Buffer);
  for (UINTN Index = 0; Index < Length; ++Index) {
    Bytes[Index] = static_cast<UINT8>(Value);
  }
  return Buffer;
}
}
