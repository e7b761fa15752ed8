// A bare pool straight on the C library, for benchmarks of code that allocates: the simulation's
// tracing and bookkeeping would cost more than the code being measured. While a BarePool lives,
// the firmware's boot services are its own.
#pragma once

#include "base/ServiceTables.h"

#include <cstdlib>

class BarePool {
public:
  BarePool() : Saved(BootServicesPtr) {
    Services.AllocatePool = Allocate;
    Services.FreePool = Free;
    BootServicesPtr = &Services;
  }
  ~BarePool() { BootServicesPtr = Saved; }
  BarePool(const BarePool &) = delete;
  BarePool &operator=(const BarePool &) = delete;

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
