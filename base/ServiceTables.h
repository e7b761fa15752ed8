// The firmware tables the image runs against. The entry point stores them; every allocation and
// every firmware call of the driver and its libraries goes through them.
//
// A program that links the format engine or the device path library instead (the installed
// libresults-cache-print.a and libresults-cache-devicepath.a, for the host or the UEFI target)
// sets BootServicesPtr itself, before its first call that allocates: the libraries define these
// pointers, null until set, and call through BootServicesPtr alone, its AllocatePool and FreePool
// (base/Pool.h says what they must do).
//
//   a driver or application:  BootServicesPtr = SystemTable->BootServices;
//   a host program:           BootServicesPtr = &Services; where Services is a zeroed
//                             EFI_BOOT_SERVICES whose AllocatePool and FreePool are EFIAPI
//                             functions over the heap (malloc, free)
//
// SystemTablePtr and RuntimeServicesPtr are the driver's: no library call reads them.
#pragma once

#include "efi/SystemTable.h"

extern EFI_SYSTEM_TABLE *SystemTablePtr;
extern EFI_BOOT_SERVICES *BootServicesPtr;
extern EFI_RUNTIME_SERVICES *RuntimeServicesPtr;
