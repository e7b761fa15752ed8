// The simulated pool's bookkeeping: live and freed blocks, the guard after each block (poisoned
// as well under AddressSanitizer), and the planned allocation failure.
#include "sim/Pool.h"

#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace sim {
namespace {

constexpr std::uint8_t FreshPoolFill = 0xAF;
constexpr std::uint8_t FreedPoolFill = 0xDF;

std::string Pointer(const void *Address) {
  if (Address == nullptr) {
    return "null";
  }
  char Text[24];
  std::snprintf(Text, sizeof(Text), "0x%llX",
                static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(Address)));
  return Text;
}

UINT8 *GuardOf(const PoolBlock &Block) {
  return static_cast<UINT8 *>(Block.Address) + Block.Size;
}

bool GuardIntact(const PoolBlock &Block) {
  const UINT8 *Guard = GuardOf(Block);
  ASAN_UNPOISON_MEMORY_REGION(Guard, Pool::GuardSize);
  const bool Intact = std::all_of(Guard, Guard + Pool::GuardSize,
                                  [](UINT8 Byte) { return Byte == Pool::GuardFill; });
  ASAN_POISON_MEMORY_REGION(Guard, Pool::GuardSize);
  return Intact;
}

std::string OverrunText(const PoolBlock &Block, const char *When) {
  return "pool block " + std::to_string(Block.Serial) + " (" + std::to_string(Block.Size) +
         " bytes) was written past its end" + When;
}

void Release(const PoolBlock &Block) {
  ASAN_UNPOISON_MEMORY_REGION(GuardOf(Block), Pool::GuardSize);
  std::free(Block.Address);
}

} // namespace

Pool::~Pool() {
  for (auto &[Address, Block] : Live) {
    Release(Block);
  }
}

std::vector<std::string> Pool::Violations() const {
  std::vector<std::string> All = Problems;
  for (const PoolBlock &Block : LiveBlocks()) {
    if (!GuardIntact(Block)) {
      All.push_back(OverrunText(Block, " (still live)"));
    }
  }
  return All;
}

void Pool::FailAllocation(std::uint64_t Number) {
  FailAt = Number == 0 ? 0 : Allocations + Number;
}

std::vector<PoolBlock> Pool::LiveBlocks() const {
  std::vector<PoolBlock> Blocks;
  for (const auto &[Address, Block] : Live) {
    Blocks.push_back(Block);
  }
  std::sort(Blocks.begin(), Blocks.end(), [](const PoolBlock &Left, const PoolBlock &Right) {
    return Left.Serial < Right.Serial;
  });
  return Blocks;
}

const PoolBlock *Pool::FindBlock(const void *Address) const {
  // Blocks do not overlap: the only one Address may fall in is the last that starts at or below it.
  auto After = Live.upper_bound(Address);
  if (After == Live.begin()) {
    return nullptr;
  }
  const PoolBlock &Block = std::prev(After)->second;
  const auto *Begin = static_cast<const std::uint8_t *>(Block.Address);
  const auto *Probe = static_cast<const std::uint8_t *>(Address);
  return Probe < Begin + std::max<std::size_t>(Block.Size, 1) ? &Block : nullptr;
}

EFI_STATUS Pool::Allocate(EFI_MEMORY_TYPE Type, UINTN Size, VOID **Buffer) {
  ++Allocations;
  if (Buffer == nullptr) {
    Problems.push_back("AllocatePool with a null result slot");
    return EFI_INVALID_PARAMETER;
  }
  if (Type != EfiBootServicesData) {
    Problems.push_back("AllocatePool of memory type " + std::to_string(Type) +
                       " (the driver uses boot-services data only)");
  }
  if (FailAt != 0 && Allocations == FailAt) {
    FailAt = 0;
    return EFI_OUT_OF_RESOURCES;
  }
  // Anything a firmware pool could never satisfy.
  if (Size > (std::size_t{1} << 32)) {
    return EFI_OUT_OF_RESOURCES;
  }
  void *Block = std::malloc(Size + GuardSize);
  if (Block == nullptr) {
    return EFI_OUT_OF_RESOURCES;
  }
  std::memset(Block, FreshPoolFill, Size);
  std::memset(static_cast<UINT8 *>(Block) + Size, GuardFill, GuardSize);
  ASAN_POISON_MEMORY_REGION(static_cast<UINT8 *>(Block) + Size, GuardSize);
  Live[Block] = PoolBlock{Block, Size, Allocations};
  Freed.erase(Block);
  *Buffer = Block;
  return EFI_SUCCESS;
}

EFI_STATUS Pool::Free(VOID *Buffer) {
  const auto Found = Live.find(Buffer);
  if (Found == Live.end()) {
    Problems.push_back(std::string(Freed.count(Buffer) != 0 ? "double FreePool of "
                                                            : "FreePool of a block never "
                                                              "handed out: ") +
                       Pointer(Buffer));
    return EFI_INVALID_PARAMETER;
  }
  if (!GuardIntact(Found->second)) {
    Problems.push_back(OverrunText(Found->second, ", found when it was freed"));
  }
  std::memset(Buffer, FreedPoolFill, Found->second.Size);
  Release(Found->second);
  Live.erase(Found);
  Freed.insert(Buffer);
  return EFI_SUCCESS;
}

} // namespace sim
