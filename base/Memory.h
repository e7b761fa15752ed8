// Filling and copying memory. Both move eight bytes at a time and finish the tail byte by byte;
// only a copy onto an overlapping higher destination runs backwards, a byte at a time.
#pragma once

#include "efi/Types.h"

VOID *ZeroBuffer(VOID *Buffer, UINTN Length);
VOID *CopyBuffer(VOID *Destination, const VOID *Source, UINTN Length);

// The position among Count GUIDs of the one the 16 bytes at Bytes hold, read at any alignment;
// Count when they hold none of them.
[[nodiscard]] UINTN FindGuid(const VOID *Bytes, const EFI_GUID *Guids, UINTN Count);
[[nodiscard]] inline bool HoldsGuid(const VOID *Bytes, const EFI_GUID &Guid) {
  return FindGuid(Bytes, &Guid, 1) == 0;
}
