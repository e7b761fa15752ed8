// The host build of the driver as a boot's entry point: each boot starts it with its globals as
// a freshly loaded image has them.
#pragma once

#include "sim/Boot.h"

namespace testsupport {

EFI_STATUS EFIAPI FreshDriverEntry(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable);

inline sim::BootReport BootHostDriver(sim::VariableStore &Store, const sim::BootOptions &Options) {
  return sim::RunBoot(Store, Options, FreshDriverEntry);
}

} // namespace testsupport
