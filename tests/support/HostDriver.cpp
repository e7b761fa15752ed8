// Resets the driver's globals before calling its entry, as loading a fresh image would.
#include "support/HostDriver.h"

#include "driver/ResultsCache.h"

namespace testsupport {

EFI_STATUS EFIAPI FreshDriverEntry(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable) {
  SystemTablePtr = nullptr;
  BootServicesPtr = nullptr;
  RuntimeServicesPtr = nullptr;
  HobListCache = nullptr;
  ResultsInterface = nullptr;
  ConfigChangeFlag = 0;
  for (EFI_EVENT &Slot : OpenNotifyEvents) {
    Slot = nullptr;
  }
  return DriverEntry(ImageHandle, SystemTable);
}

} // namespace testsupport
