// Pool memory over the module's linear memory. A block's size is a power of two from 16 bytes,
// its first 8 bytes a header that names its size and marks it as handed out; the caller gets the
// bytes after the header, aligned to 8 as firmware pool is. A freed block goes on the list of its
// size and is handed out again before the memory grows; memory grows in 64 KiB pages from the end
// of the module's data and stack (__heap_base), and never shrinks.
//
//   AllocatePool(40)   a 64-byte block: 8 header bytes, 40 for the caller, 16 unused
//   FreePool(block)    back on the 64-byte list; a second FreePool of it is refused
#include "web/PagePool.h"

extern "C" unsigned char __heap_base;

namespace {

constexpr UINTN MemoryPageBytes = 65536;
constexpr UINTN SmallestClass = 4;      // 16 bytes
constexpr UINTN LargestClass = 31;      // 2 GiB: a 32-bit memory holds no larger block
constexpr UINT32 LiveMark = 0x6C6F6F50; // "Pool", in the header of a block handed out

struct BlockHeader {
  UINT32 Mark;
  UINT32 Class; // the block is 1 << Class bytes, header included
};
static_assert(sizeof(BlockHeader) == 8 && __builtin_offsetof(BlockHeader, Class) == 4);

// A freed block's list link, kept after its header so that the cleared mark stays clear.
struct FreeBlock {
  FreeBlock *Next;
};

FreeBlock *FreeLists[LargestClass + 1];
UINT8 *Top; // the first byte no block has taken; null until the first block
UINTN Live;

[[nodiscard]] UINT8 *HeapStart() {
  return __builtin_align_up(&__heap_base, 8);
}

// The smallest class whose blocks hold Size bytes after the header; 0 for none.
[[nodiscard]] UINTN ClassFor(UINTN Size) {
  if (Size > (static_cast<UINTN>(1) << LargestClass) - sizeof(BlockHeader)) {
    return 0;
  }
  UINTN Class = SmallestClass;
  while ((static_cast<UINTN>(1) << Class) - sizeof(BlockHeader) < Size) {
    ++Class;
  }
  return Class;
}

// Takes Bytes from the top of the heap, growing the memory when it lacks them; null when the
// memory cannot grow so far.
[[nodiscard]] BlockHeader *TakeFromTop(UINTN Bytes) {
  if (Top == nullptr) {
    Top = HeapStart();
  }
  const UINTN End = __builtin_wasm_memory_size(0) * MemoryPageBytes;
  const UINTN Left = End - reinterpret_cast<UINTN>(Top);
  if (Bytes > Left) {
    const UINTN Pages = (Bytes - Left + MemoryPageBytes - 1) / MemoryPageBytes;
    if (__builtin_wasm_memory_grow(0, Pages) == static_cast<__SIZE_TYPE__>(-1)) {
      return nullptr;
    }
  }
  auto *Block = reinterpret_cast<BlockHeader *>(Top);
  Top += Bytes;
  return Block;
}

EFI_STATUS EFIAPI AllocatePool(EFI_MEMORY_TYPE, UINTN Size, VOID **Buffer) {
  if (Buffer == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  *Buffer = nullptr;
  const UINTN Class = ClassFor(Size);
  if (Class == 0) {
    return EFI_OUT_OF_RESOURCES;
  }
  BlockHeader *Block;
  if (FreeLists[Class] != nullptr) {
    FreeBlock *Reused = FreeLists[Class];
    FreeLists[Class] = Reused->Next;
    Block = reinterpret_cast<BlockHeader *>(Reused) - 1;
  } else {
    Block = TakeFromTop(static_cast<UINTN>(1) << Class);
    if (Block == nullptr) {
      return EFI_OUT_OF_RESOURCES;
    }
  }
  Block->Mark = LiveMark;
  Block->Class = static_cast<UINT32>(Class);
  ++Live;
  *Buffer = Block + 1;
  return EFI_SUCCESS;
}

// Refuses what this pool did not hand out, or has taken back already.
EFI_STATUS EFIAPI FreePool(VOID *Buffer) {
  const auto Address = reinterpret_cast<UINTN>(Buffer);
  if (Address < reinterpret_cast<UINTN>(HeapStart()) + sizeof(BlockHeader) ||
      Address >= reinterpret_cast<UINTN>(Top) || Address % 8 != 0) {
    return EFI_INVALID_PARAMETER;
  }
  BlockHeader *Block = static_cast<BlockHeader *>(Buffer) - 1;
  if (Block->Mark != LiveMark || Block->Class < SmallestClass || Block->Class > LargestClass) {
    return EFI_INVALID_PARAMETER;
  }
  const UINT32 Class = Block->Class;
  Block->Mark = 0;
  auto *Freed = static_cast<FreeBlock *>(Buffer);
  Freed->Next = FreeLists[Class];
  FreeLists[Class] = Freed;
  --Live;
  return EFI_SUCCESS;
}

} // namespace

constinit EFI_BOOT_SERVICES PageBootServices = {
    .AllocatePool = AllocatePool,
    .FreePool = FreePool,
};

UINTN PoolBlocksHeld() {
  return Live;
}
