// Filling and copying memory. Both move eight bytes at a time and finish the tail byte by byte;
// only a copy onto an overlapping higher destination runs backwards, a byte at a time.
#pragma once

#include "efi/Types.h"

VOID *ZeroBuffer(VOID *Buffer, UINTN Length);
VOID *CopyBuffer(VOID *Destination, const VOID *Source, UINTN Length);
