// The firmware tables the image runs against. The entry point stores them; every allocation and
// every firmware call of the driver and its libraries goes through them.
#pragma once

#include "efi/SystemTable.h"

extern EFI_SYSTEM_TABLE *SystemTablePtr;
extern EFI_BOOT_SERVICES *BootServicesPtr;
extern EFI_RUNTIME_SERVICES *RuntimeServicesPtr;
