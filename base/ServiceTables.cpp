// Zero until the entry point stores the tables it was given.
#include "base/ServiceTables.h"

EFI_SYSTEM_TABLE *SystemTablePtr = nullptr;
EFI_BOOT_SERVICES *BootServicesPtr = nullptr;
EFI_RUNTIME_SERVICES *RuntimeServicesPtr = nullptr;
