// The variable store as a JSON file, so that a sequence of boots can span several runs of a
// tool: {"variables": [{"name", "guid", "attributes", "hex"}, ...]}. Reading is strict and
// refuses anything it would have to guess about; writing replaces the file atomically.
#pragma once

#include "sim/VariableStore.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace sim {

struct StoreReadResult {
  std::optional<VariableStore> Store;
  std::string Error; // one line
};

// The variables array in the file's form, in store order.
[[nodiscard]] nlohmann::ordered_json VariablesToJson(const VariableStore &Store);
[[nodiscard]] nlohmann::ordered_json StoreToJson(const VariableStore &Store);

[[nodiscard]] StoreReadResult ParseStoreJson(std::string_view Text);
// A missing file is an empty store; any other failure to read is an error.
[[nodiscard]] StoreReadResult ReadStoreFile(const std::string &Path);
// Writes a temporary file beside Path, flushes it to disk and renames it over Path, so that
// Path holds either the old store or the new one, whole. Returns an error text, or empty.
[[nodiscard]] std::string WriteStoreFile(const std::string &Path, const VariableStore &Store);

} // namespace sim
