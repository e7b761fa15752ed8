// Pool helpers against the simulated firmware: blocks are boot-services data, failures give
// null and keep the old block, reallocation clears what it does not copy.
#include "base/Pool.h"

#include "base/ServiceTables.h"
#include "support/FirmwareTest.h"

#include <cstring>
#include <vector>

namespace {

// Calls the pool helpers as driver code would and checks the bytes and the pool they leave. Arming
// FailAllocation(1) makes the next allocation fail, so where it is called decides which helper
// meets the failure. Blocks a test still holds at its end go back through Free.
class PoolHelpers : public FirmwareTest {
protected:
  void Free(VOID *Block) { BootServicesPtr->FreePool(Block); }
};

TEST_F(PoolHelpers, ReallocateFromNullGivesAZeroedBlockAndFreesNothing) {
  auto *Block = static_cast<UINT8 *>(ReallocateBuffer(0, 24, nullptr));
  ASSERT_NE(Block, nullptr);
  EXPECT_EQ(std::vector<UINT8>(Block, Block + 24), std::vector<UINT8>(24, 0));
  Free(Block);
}

TEST_F(PoolHelpers, GrowingKeepsTheOldBytesAndZeroesTheRest) {
  auto *Old = static_cast<UINT8 *>(AllocateCopy(5, "abcde"));
  ASSERT_NE(Old, nullptr);
  auto *Grown = static_cast<UINT8 *>(ReallocateBuffer(5, 12, Old));
  ASSERT_NE(Grown, nullptr);
  // Five letters and seven zeros make the 12 bytes; memcmp is used because a string compare would
  // stop at the first zero.
  EXPECT_EQ(std::memcmp(Grown, "abcde\0\0\0\0\0\0\0", 12), 0);
  EXPECT_EQ(Firmware.Pool().LiveBlockCount(), 1u) << "the old block was freed";
  Free(Grown);
}

TEST_F(PoolHelpers, ShrinkingKeepsTheFirstNewSizeBytes) {
  auto *Old = static_cast<UINT8 *>(AllocateCopy(8, "12345678"));
  auto *Shrunk = static_cast<UINT8 *>(ReallocateBuffer(8, 3, Old));
  ASSERT_NE(Shrunk, nullptr);
  EXPECT_EQ(std::memcmp(Shrunk, "123", 3), 0);
  Free(Shrunk);
}

TEST_F(PoolHelpers, AFailedReallocationReturnsNullAndKeepsTheOldBlock) {
  auto *Old = static_cast<UINT8 *>(AllocateCopy(4, "keep"));
  ASSERT_NE(Old, nullptr);
  // Armed only after Old exists, or AllocateCopy would take the failure.
  Firmware.Pool().FailAllocation(1);
  EXPECT_EQ(ReallocateBuffer(4, 64, Old), nullptr);
  EXPECT_EQ(std::memcmp(Old, "keep", 4), 0);
  Free(Old);
}

TEST_F(PoolHelpers, FailedAllocationsGiveNull) {
  Firmware.Pool().FailAllocation(1);
  EXPECT_EQ(AllocateBootPool(16), nullptr);
  // The first failure was used up by AllocateBootPool, so it is armed afresh.
  Firmware.Pool().FailAllocation(1);
  EXPECT_EQ(AllocateCopy(4, "data"), nullptr);
}

TEST_F(PoolHelpers, ZeroSizeCopyReadsNoSource) {
  VOID *Block = AllocateCopy(0, nullptr);
  ASSERT_NE(Block, nullptr);
  Free(Block);
}

} // namespace
