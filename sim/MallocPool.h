// A pool straight on the C library's malloc and free, for host code that allocates through the
// firmware's boot services but needs none of the simulation's tracing and bookkeeping: the
// devpath tool's batches and the benchmarks, where that bookkeeping would cost more than the code
// it serves. The library's own tests run against the tracking pool (sim/Pool.h). While a
// MallocPool lives, the firmware's boot services are its own; it puts back the ones it found, so
// it may stand inside a simulated firmware's boot.
#pragma once

#include "base/ServiceTables.h"

#include <cstdlib>

namespace sim {

class MallocPool {
public:
  MallocPool() : Saved(BootServicesPtr) {
    Services.AllocatePool = Allocate;
    Services.FreePool = Free;
    BootServicesPtr = &Services;
  }
  ~MallocPool() { BootServicesPtr = Saved; }
  MallocPool(const MallocPool &) = delete;
  MallocPool &operator=(const MallocPool &) = delete;

  void Release(VOID *Buffer) { Services.FreePool(Buffer); }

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

} // namespace sim
