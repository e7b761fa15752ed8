// Pool memory for the driver and its libraries: always boot-services data, owned by whoever
// receives the pointer and returned with the firmware's FreePool.
#pragma once

#include "efi/Types.h"

[[nodiscard]] VOID *AllocateBootPool(UINTN Size);
[[nodiscard]] VOID *AllocateCopy(UINTN Size, const VOID *Source);
// On failure returns null and leaves OldBuffer alive and still the caller's.
[[nodiscard]] VOID *ReallocateBuffer(UINTN OldSize, UINTN NewSize, VOID *OldBuffer);
