// A bare pool for the fuzz targets: boot services with AllocatePool and FreePool straight on the
// C library, and nothing else. The traced simulation costs more than the code under test; this
// keeps what the targets need from it:
//   - every block is allocated at exactly its size, so the sanitizer sees a read or write past it;
//   - a FreePool of a block that is not live (never handed out, or freed already) aborts;
//   - a block still live when the input is done is a leak, and aborts;
//   - a pool type other than boot-services data aborts.
// Fresh blocks are filled with a pattern, as the simulation fills them, so that a read of bytes
// never written is the same on every run. Header only: each file of fuzz/ is a target of its own.
#pragma once

#include "base/ServiceTables.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace fuzz_support {

class BarePool {
public:
  // Attaches the firmware globals to the bare tables for the life of this object.
  BarePool() {
    Current = this;
    Services.AllocatePool = AllocatePoolService;
    Services.FreePool = FreePoolService;
    System.BootServices = &Services;
    SystemTablePtr = &System;
    BootServicesPtr = &Services;
    RuntimeServicesPtr = nullptr;
  }
  BarePool(const BarePool &) = delete;
  BarePool &operator=(const BarePool &) = delete;

  // The input is done: every block must have been freed.
  ~BarePool() {
    if (!Live.empty()) {
      Fail("leak", Live.front());
    }
    SystemTablePtr = nullptr;
    BootServicesPtr = nullptr;
    Current = nullptr;
  }

  [[nodiscard]] std::size_t LiveBlockCount() const { return Live.size(); }

private:
  static constexpr unsigned char FreshFill = 0xAF;

  [[noreturn]] static void Fail(const char *What, const void *Block) {
    std::fprintf(stderr, "bare pool: %s of block %p\n", What, Block);
    std::abort();
  }

  static EFI_STATUS EFIAPI AllocatePoolService(EFI_MEMORY_TYPE Type, UINTN Size, VOID **Buffer) {
    if (Type != EfiBootServicesData) {
      Fail("AllocatePool of another memory type", nullptr);
    }
    if (Buffer == nullptr) {
      Fail("AllocatePool with a null result slot", nullptr);
    }
    // Anything a firmware pool could never satisfy.
    if (Size > (std::size_t{1} << 32)) {
      return EFI_OUT_OF_RESOURCES;
    }
    void *Block = std::malloc(Size);
    if (Block == nullptr) {
      return EFI_OUT_OF_RESOURCES;
    }
    std::memset(Block, FreshFill, Size);
    Current->Live.push_back(Block);
    *Buffer = Block;
    return EFI_SUCCESS;
  }

  static EFI_STATUS EFIAPI FreePoolService(VOID *Buffer) {
    std::vector<void *> &Live = Current->Live;
    const auto Found = std::find(Live.rbegin(), Live.rend(), Buffer);
    if (Found == Live.rend()) {
      Fail("FreePool of a block that is not live (never handed out, or freed before)", Buffer);
    }
    *Found = Live.back();
    Live.pop_back();
    std::free(Buffer);
    return EFI_SUCCESS;
  }

  static inline BarePool *Current = nullptr;
  std::vector<void *> Live;
  EFI_BOOT_SERVICES Services{};
  EFI_SYSTEM_TABLE System{};
};

} // namespace fuzz_support
