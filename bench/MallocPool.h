// A pool straight on the C library's malloc and free, for benchmarks of code that allocates:
// the simulation's tracing and bookkeeping would cost more than the code being measured. While a
// MallocPool lives, the firmware's boot services are its own.
#pragma once

#include "base/ServiceTables.h"

#include <cstdlib>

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
