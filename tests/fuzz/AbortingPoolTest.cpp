// The fuzz targets' aborting pool: what it refuses, and what the sanitizer sees of its blocks.
#include "fuzz/AbortingPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

#if defined(ABORTING_POOL_ARENA)
// Decides only whether the test of reads outside a block runs. Without the arena nothing is sure
// to stop such a read, so the deaths that test expects might not come.
constexpr bool Sanitized = true;
#else
constexpr bool Sanitized = false;
#endif

// Asks through the boot services table rather than the pool object, so the caller must have an
// AbortingPool in scope first. The type stays EfiBootServicesData because the pool aborts on
// another one.
VOID *Allocate(UINTN Size) {
  VOID *Block = nullptr;
  EXPECT_EQ(BootServicesPtr->AllocatePool(EfiBootServicesData, Size, &Block), EFI_SUCCESS);
  return Block;
}

// Reads one byte where the optimiser cannot drop the read.
UINT8 Read(const VOID *Block, UINTN Offset) {
  return static_cast<const volatile UINT8 *>(Block)[Offset];
}

TEST(AbortingPool, HandsOutFilledBlocksThatDoNotOverlapAndTakesThemBack) {
  const fuzz_support::AbortingPool Pool;
  struct Handed {
    UINT8 *Block;
    UINTN Size;
  };
  std::vector<Handed> Blocks;
  for (const UINTN Size : {1u, 5u, 16u, 17u, 4096u}) {
    auto *Block = static_cast<UINT8 *>(Allocate(Size));
    EXPECT_TRUE(std::all_of(Block, Block + Size, [](UINT8 Byte) { return Byte == 0xAF; }));
    // Written whole, so that a later block laid over this one would show.
    std::fill(Block, Block + Size, static_cast<UINT8>(Size));
    Blocks.push_back({Block, Size});
  }
  EXPECT_EQ(Pool.LiveBlockCount(), 5u);
  // Checked only once all five blocks are written, so an overlap shows whichever of the two blocks
  // came first.
  for (const Handed &Entry : Blocks) {
    // The size cut to a byte gives 1, 5, 16, 17 and, for 4096, 0. These differ from each other and
    // from the 0xAF fill; a new size must keep that so, as 257 would repeat the 1.
    const auto Fill = static_cast<UINT8>(Entry.Size);
    EXPECT_TRUE(std::all_of(Entry.Block, Entry.Block + Entry.Size,
                            [Fill](UINT8 Byte) { return Byte == Fill; }));
    EXPECT_EQ(BootServicesPtr->FreePool(Entry.Block), EFI_SUCCESS);
  }
  EXPECT_EQ(Pool.LiveBlockCount(), 0u);
}

TEST(AbortingPool, AnInputOfMoreThanTheArenaHoldsStillGetsItsBlocks) {
  // 80 blocks of 1 MiB each, all live at once: the last ones come from malloc.
  const fuzz_support::AbortingPool Pool;
  std::vector<VOID *> Blocks;
  for (int Index = 0; Index < 80; ++Index) {
    Blocks.push_back(Allocate(UINTN{1} << 20));
    ASSERT_NE(Blocks.back(), nullptr);
  }
  for (VOID *Block : Blocks) {
    EXPECT_EQ(BootServicesPtr->FreePool(Block), EFI_SUCCESS);
  }
}

TEST(AbortingPool, NextInputStartsOnAClearedPool) {
  for (int Input = 0; Input < 3; ++Input) {
    const fuzz_support::AbortingPool Pool;
    auto *Block = static_cast<UINT8 *>(Allocate(8));
    EXPECT_EQ(Block[7], 0xAF);
    // Leaves a byte that is not 0xAF behind, so a later pass given the same memory without a fresh
    // fill would fail the check above.
    Block[7] = 0;
    EXPECT_EQ(BootServicesPtr->FreePool(Block), EFI_SUCCESS);
  }
}

using AbortingPoolDeathTest = ::testing::Test;

TEST_F(AbortingPoolDeathTest, RefusesWhatNoFirmwarePoolWouldTake) {
  // EXPECT_DEATH runs its statement in a child process, so the abort and the child's pool state
  // never reach this one. Here the block is still live when Pool goes out of scope, and that ends
  // the child.
  EXPECT_DEATH(
      {
        const fuzz_support::AbortingPool Pool;
        Allocate(8);
      },
      "aborting pool: leak");
  EXPECT_DEATH(
      {
        const fuzz_support::AbortingPool Pool;
        VOID *Block = Allocate(8);
        BootServicesPtr->FreePool(Block);
        BootServicesPtr->FreePool(Block);
      },
      "aborting pool: FreePool of a block that is not live");
  EXPECT_DEATH(
      {
        const fuzz_support::AbortingPool Pool;
        UINT8 Foreign[8] = {};
        BootServicesPtr->FreePool(Foreign);
      },
      "aborting pool: FreePool of a block that is not live");
  EXPECT_DEATH(
      {
        const fuzz_support::AbortingPool Pool;
        VOID *Block = nullptr;
        BootServicesPtr->AllocatePool(EfiLoaderData, 8, &Block);
      },
      "aborting pool: AllocatePool of another memory type");
}

TEST_F(AbortingPoolDeathTest, TheSanitizerSeesAReadPastABlockOrOfAFreedOne) {
  if (!Sanitized) {
    GTEST_SKIP() << "only the sanitizer build checks the bytes around a block";
  }
  // Sizes that end inside a shadow granule and on its edge.
  for (const UINTN Size : {5u, 8u, 13u, 16u}) {
    SCOPED_TRACE(Size);
    EXPECT_DEATH(
        {
          const fuzz_support::AbortingPool Pool;
          VOID *Block = Allocate(Size);
          Read(Block, Size);
        },
        "AddressSanitizer");
    EXPECT_DEATH(
        {
          const fuzz_support::AbortingPool Pool;
          VOID *Block = Allocate(Size);
          BootServicesPtr->FreePool(Block);
          Read(Block, 0);
        },
        "AddressSanitizer");
  }
  // The last byte of a block is its own.
  const fuzz_support::AbortingPool Pool;
  VOID *Block = Allocate(13);
  EXPECT_EQ(Read(Block, 12), 0xAF);
  // This pool lives in the test process itself, where a leak would abort the whole run.
  BootServicesPtr->FreePool(Block);
}

} // namespace
