// The pool a conversion allocates from: boot services whose AllocatePool and FreePool go straight
// to the C library. A batch converts line after line, and the simulated firmware's tracing and
// bookkeeping of every call would cost more than the conversions; the library's own tests run it
// against the tracking pool. While a ToolPool lives, the firmware's boot services are its own; it
// puts back the ones it found, so it may stand inside a simulated firmware's boot.
#pragma once

#include "base/ServiceTables.h"

#include <cstdlib>

namespace pathtool {

class ToolPool {
public:
  ToolPool() : Saved(BootServicesPtr) {
    Services.AllocatePool = Allocate;
    Services.FreePool = Free;
    BootServicesPtr = &Services;
  }
  ~ToolPool() { BootServicesPtr = Saved; }
  ToolPool(const ToolPool &) = delete;
  ToolPool &operator=(const ToolPool &) = delete;

private:
  static EFI_STATUS EFIAPI Allocate(EFI_MEMORY_TYPE, UINTN Size, VOID **Buffer) {
    *Buffer = std::malloc(Size == 0 ? 1 : Size);
    return *Buffer == nullptr ? EFI_OUT_OF_RESOURCES : EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI Free(VOID *Buffer) {
    std::free(Buffer);
    return EFI_SUCCESS;
  }

  EFI_BOOT_SERVICES Services{};
  EFI_BOOT_SERVICES *Saved;
};

} // namespace pathtool
