// The simulated firmware pool: every block AllocatePool hands out, tracked until FreePool takes
// it back, with guard bytes after each block, fresh blocks filled with a pattern, and a planned
// failure of the N-th allocation. The firmware's AllocatePool and FreePool services use it.
#pragma once

#include "efi/Types.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace sim {

struct PoolBlock {
  void *Address;
  std::size_t Size;
  std::uint64_t Serial; // 1 for the first AllocatePool of the boot, and so on
};

class Pool {
public:
  Pool() = default;
  Pool(const Pool &) = delete;
  Pool &operator=(const Pool &) = delete;
  ~Pool();

  // The N-th AllocatePool call from now (1 = the next one) fails with EFI_OUT_OF_RESOURCES;
  // 0 clears the plan.
  void FailAllocation(std::uint64_t Number);
  [[nodiscard]] std::uint64_t AllocationCount() const { return Allocations; }
  [[nodiscard]] std::size_t LiveBlockCount() const { return Live.size(); }
  [[nodiscard]] std::vector<PoolBlock> LiveBlocks() const;
  [[nodiscard]] const PoolBlock *FindBlock(const void *Address) const;
  // FreePool of a block never handed out, double frees, a bad pool type, and blocks written past
  // their end: found when they are freed, or while they are still live.
  [[nodiscard]] std::vector<std::string> Violations() const;

  // Every block is followed by this many guard bytes, checked when it is freed and by
  // Violations(), so that a write past a block shows without a sanitizer. Under AddressSanitizer
  // the guard is poisoned as well, and the write is reported where it happens.
  static constexpr std::size_t GuardSize = 16;
  static constexpr std::uint8_t GuardFill = 0xBD;

  EFI_STATUS Allocate(EFI_MEMORY_TYPE Type, UINTN Size, VOID **Buffer);
  EFI_STATUS Free(VOID *Buffer);

private:
  std::map<const void *, PoolBlock> Live;
  std::set<const void *> Freed;
  std::vector<std::string> Problems;
  std::uint64_t Allocations = 0;
  std::uint64_t FailAt = 0;
};

} // namespace sim
