// Pool memory for the driver and its libraries: always boot-services data, owned by whoever
// receives the pointer and returned with the firmware's FreePool.
//
// What a program that links the libraries gives them:
// - BootServicesPtr (base/ServiceTables.h), whose AllocatePool(EfiBootServicesData, Size, &Block)
//   returns EFI_SUCCESS and a block of at least Size bytes aligned to 8, as firmware pool is, or
//   an error status, and whose FreePool(Block) takes back such a block. Every block a
//   library call hands out (a node, a path, the Str of a PoolText) is the caller's, to free with
//   that FreePool.
// - memcpy, memmove and memset, which the compiler may call for copies and clears inside the
//   libraries. A host program has its C library's. A UEFI image without a C library links the
//   package's libresults-cache-compiler-support.a (ResultsCache::CompilerSupportUefi), which
//   makes them of CopyBuffer and ZeroBuffer (base/Memory.h); an image with its own leaves it out.
#pragma once

#include "efi/Types.h"

[[nodiscard]] VOID *AllocateBootPool(UINTN Size);
[[nodiscard]] VOID *AllocateCopy(UINTN Size, const VOID *Source);
// On failure returns null and leaves OldBuffer alive and still the caller's.
[[nodiscard]] VOID *ReallocateBuffer(UINTN OldSize, UINTN NewSize, VOID *OldBuffer);
