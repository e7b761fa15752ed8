// The variable store as a JSON file, so that a sequence of boots can span several runs of a
// tool: {"variables": [{"name", "guid", "attributes", "hex"}, ...]}. Reading is strict and
// refuses anything it would have to guess about; writing replaces the file atomically.
//
// A store is as large as a platform's variable flash could hold: each variable's data at most
// 64 KiB, all variables' data together at most 1 MiB. A larger one is refused on reading and
// never written.
#pragma once

#include "sim/VariableStore.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace sim {

// A file that holds a store within those limits, hex and names included, is far smaller.
constexpr std::size_t MaxStoreFileSize = 8 * 1024 * 1024;

struct StoreReadResult {
  std::optional<VariableStore> Store;
  std::string Error; // one line
};

// The variables array in the file's form, in store order.
[[nodiscard]] nlohmann::ordered_json VariablesToJson(const VariableStore &Store);
[[nodiscard]] nlohmann::ordered_json StoreToJson(const VariableStore &Store);

[[nodiscard]] StoreReadResult ParseStoreJson(std::string_view Text);
// A store within the limits, or the reason it is not.
[[nodiscard]] std::string CheckStoreSize(const VariableStore &Store);
// A missing file, or one of no bytes, is an empty store; any other failure to read is an error.
[[nodiscard]] StoreReadResult ReadStoreFile(const std::string &Path);
// A run's hold on a store file: an exclusive lock on "<file>.lock" beside the file the path
// finally names (the file itself is replaced by each write, so it cannot carry the lock). The
// lock file is removed when the lock is given up; a run that ends otherwise leaves it, unlocked.
class StoreLock {
public:
  // The lock, or one line saying why it cannot be had: another run holds it, or the lock file
  // cannot be opened.
  [[nodiscard]] static std::variant<StoreLock, std::string> Take(const std::string &Path);
  StoreLock(StoreLock &&Other) noexcept : File(Other.File), LockPath(std::move(Other.LockPath)) {
    Other.File = -1;
  }
  StoreLock(const StoreLock &) = delete;
  StoreLock &operator=(const StoreLock &) = delete;
  StoreLock &operator=(StoreLock &&) = delete;
  ~StoreLock();

private:
  StoreLock(int Descriptor, std::string Path) : File(Descriptor), LockPath(std::move(Path)) {}
  int File;
  std::string LockPath;
};

// Replaces the file atomically (ReplaceFile): Path, or the file a link at Path leads to, holds
// either the old store or the new one, whole. A store past the limits is not written. Returns an
// error text, or empty.
[[nodiscard]] std::string WriteStoreFile(const std::string &Path, const VariableStore &Store);

} // namespace sim
