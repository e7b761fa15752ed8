// The WebAssembly module's firmware: a boot-services table of its own, whose AllocatePool and
// FreePool hand out and take back blocks of the module's memory, for the libraries and the page
// alike. No other member of the table is set: the libraries call these two alone.
#pragma once

#include "efi/SystemTable.h"

extern EFI_BOOT_SERVICES PageBootServices;

// Blocks handed out and not yet freed.
[[nodiscard]] UINTN PoolBlocksHeld();
