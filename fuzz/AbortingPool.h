// The fuzz targets' pool, which aborts the run on any misuse: boot services with AllocatePool
// and FreePool and nothing else. The traced simulation costs more than the code under test; this
// keeps what the targets need from it:
//   - every block is handed out at exactly its size, so the sanitizer sees a read or write past
//     it;
//   - a FreePool of a block that is not live (never handed out, or freed already) aborts;
//   - a block still live when the input is done is a leak, and aborts;
//   - a pool type other than boot-services data aborts.
// Fresh blocks are filled with a pattern, as the simulation fills them, so that a read of bytes
// never written is the same on every run. Header only: each file of fuzz/ is a target of its own.
//
// Under AddressSanitizer the blocks of one input come from an arena rather than from malloc,
// which records a stack for every block and costs more than the parsers that ask for them. The
// arena is poisoned but for the live blocks, each unpoisoned at exactly its size, with a poisoned
// gap after it; a freed block is poisoned again and not handed out again before the input is
// done, so a read past a block or of a freed one is reported as malloc's would be (as a
// use-after-poison, without the block's allocation stack). A block that does not fit in what is
// left of the arena comes from malloc.
#pragma once

#include "base/ServiceTables.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ABORTING_POOL_ARENA 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ABORTING_POOL_ARENA 1
#endif

#if defined(ABORTING_POOL_ARENA)
#include <sanitizer/asan_interface.h>
#endif

namespace fuzz_support {

class AbortingPool {
public:
  // Attaches the firmware globals to the bare tables for the life of this object.
  AbortingPool() {
    Current = this;
    Services.AllocatePool = AllocatePoolService;
    Services.FreePool = FreePoolService;
    System.BootServices = &Services;
    SystemTablePtr = &System;
    BootServicesPtr = &Services;
    RuntimeServicesPtr = nullptr;
  }
  AbortingPool(const AbortingPool &) = delete;
  AbortingPool &operator=(const AbortingPool &) = delete;

  // The input is done: every block must have been freed. The arena's blocks are all poisoned
  // again by then, so the next input starts on a clean arena.
  ~AbortingPool() {
    if (!Live.empty()) {
      Fail("leak", Live.front().Block);
    }
    ArenaUsed = 0;
    SystemTablePtr = nullptr;
    BootServicesPtr = nullptr;
    Current = nullptr;
  }

  [[nodiscard]] std::size_t LiveBlockCount() const { return Live.size(); }

private:
  static constexpr unsigned char FreshFill = 0xAF;

  [[noreturn]] static void Fail(const char *What, const void *Block) {
    std::fprintf(stderr, "aborting pool: %s of block %p\n", What, Block);
    std::abort();
  }

#if defined(ABORTING_POOL_ARENA)
  // Enough for the blocks of any input of a few KiB; what does not fit goes to malloc.
  static constexpr std::size_t ArenaSize = std::size_t{64} << 20;
  // Blocks start on 16 bytes, as malloc's do, with at least this gap of poison after each.
  static constexpr std::size_t Alignment = 16;
  static constexpr std::size_t Gap = 32;

  static unsigned char *Arena() {
    static unsigned char *const Base = [] {
      auto *Block = static_cast<unsigned char *>(std::aligned_alloc(Alignment, ArenaSize));
      if (Block == nullptr) {
        Fail("arena allocation", nullptr);
      }
      ASAN_POISON_MEMORY_REGION(Block, ArenaSize);
      return Block;
    }();
    return Base;
  }

  [[nodiscard]] static bool InArena(const void *Block) {
    const auto *Byte = static_cast<const unsigned char *>(Block);
    return Byte >= Arena() && Byte < Arena() + ArenaSize;
  }

  // A block of Size bytes from the arena, or null when it does not fit.
  [[nodiscard]] static void *ArenaBlock(std::size_t Size) {
    const std::size_t Start = (ArenaUsed + Alignment - 1) / Alignment * Alignment;
    if (Size > ArenaSize - Gap || Start > ArenaSize - Gap - Size) {
      return nullptr;
    }
    ArenaUsed = Start + Size + Gap;
    unsigned char *Block = Arena() + Start;
    ASAN_UNPOISON_MEMORY_REGION(Block, Size);
    return Block;
  }
#endif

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
    void *Block = nullptr;
#if defined(ABORTING_POOL_ARENA)
    Block = ArenaBlock(Size);
#endif
    if (Block == nullptr) {
      Block = std::malloc(Size);
    }
    if (Block == nullptr) {
      return EFI_OUT_OF_RESOURCES;
    }
    std::memset(Block, FreshFill, Size);
    Current->Live.push_back({Block, Size});
    *Buffer = Block;
    return EFI_SUCCESS;
  }

  static EFI_STATUS EFIAPI FreePoolService(VOID *Buffer) {
    std::vector<LiveBlock> &Live = Current->Live;
    const auto Found = std::find_if(Live.rbegin(), Live.rend(), [Buffer](const LiveBlock &Entry) {
      return Entry.Block == Buffer;
    });
    if (Found == Live.rend()) {
      Fail("FreePool of a block that is not live (never handed out, or freed before)", Buffer);
    }
    [[maybe_unused]] const std::size_t Size = Found->Size;
    *Found = Live.back();
    Live.pop_back();
#if defined(ABORTING_POOL_ARENA)
    if (InArena(Buffer)) {
      ASAN_POISON_MEMORY_REGION(Buffer, Size);
      return EFI_SUCCESS;
    }
#endif
    std::free(Buffer);
    return EFI_SUCCESS;
  }

  static inline AbortingPool *Current = nullptr;
  static inline std::size_t ArenaUsed = 0;
  // Each live block and the size it was handed out at.
  struct LiveBlock {
    void *Block;
    std::size_t Size;
  };
  std::vector<LiveBlock> Live;
  EFI_BOOT_SERVICES Services{};
  EFI_SYSTEM_TABLE System{};
};

} // namespace fuzz_support
