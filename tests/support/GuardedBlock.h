// Exact-size blocks for the library to read, ending where the process may read no more: the
// block's last byte is the last byte before a page mapped with no access, so a read or write one
// byte past the block stops the test at once, in the plain build as under the sanitizers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace testsupport {

class GuardedBlock {
public:
  // Size bytes, filled with Fill. A block of 0 bytes starts on the guard page itself.
  explicit GuardedBlock(std::size_t Size, std::uint8_t Fill = 0);
  // A copy of Bytes.
  explicit GuardedBlock(std::span<const std::uint8_t> Bytes);
  ~GuardedBlock();
  GuardedBlock(const GuardedBlock &) = delete;
  GuardedBlock &operator=(const GuardedBlock &) = delete;

  [[nodiscard]] std::uint8_t *Data() const { return Start; }
  [[nodiscard]] std::size_t Size() const { return Length; }
  // The block seen as an array of T; its size must be a whole number of them.
  template <typename T> [[nodiscard]] T *As() const { return reinterpret_cast<T *>(Start); }

private:
  std::uint8_t *Mapping = nullptr;
  std::size_t MappingSize = 0;
  std::uint8_t *Start = nullptr;
  std::size_t Length = 0;
};

} // namespace testsupport
