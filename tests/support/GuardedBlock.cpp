// Guarded blocks: whole pages mapped for the block, then one more with no access, the block
// placed against it. A block whose size is a multiple of 2 (or 8) starts on a multiple of 2
// (or 8), since the guard page is page-aligned.
#include "support/GuardedBlock.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace testsupport {

GuardedBlock::GuardedBlock(std::size_t Size, std::uint8_t Fill) : Length(Size) {
  const auto Page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const std::size_t DataPages = (Size + Page - 1) / Page;
  MappingSize = (DataPages + 1) * Page;
  void *Mapped =
      mmap(nullptr, MappingSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (Mapped == MAP_FAILED) {
    std::perror("guarded block: mmap");
    std::abort();
  }
  Mapping = static_cast<std::uint8_t *>(Mapped);
  std::uint8_t *Guard = Mapping + DataPages * Page;
  if (mprotect(Guard, Page, PROT_NONE) != 0) {
    std::perror("guarded block: mprotect");
    std::abort();
  }
  Start = Guard - Size;
  std::memset(Start, Fill, Size);
}

GuardedBlock::GuardedBlock(std::span<const std::uint8_t> Bytes) : GuardedBlock(Bytes.size()) {
  if (!Bytes.empty()) {
    std::memcpy(Start, Bytes.data(), Bytes.size());
  }
}

GuardedBlock::~GuardedBlock() {
  munmap(Mapping, MappingSize);
}

} // namespace testsupport
