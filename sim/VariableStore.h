// The platform's variable store: what survives from one simulated boot to the next. The
// firmware of one boot reads and writes it through GetVariable and SetVariable; locks belong to
// a boot, not to the store.
#pragma once

#include "efi/Types.h"
#include "sim/Text.h"

#include <string>
#include <vector>

namespace sim {

// As much as a platform's variable flash could hold: each variable's data at most 64 KiB, all
// variables' data together at most 1 MiB.
constexpr std::size_t MaxVariableSize = 64 * 1024;
constexpr std::size_t MaxStoreSize = 1024 * 1024;

struct Variable {
  std::u16string Name;
  EFI_GUID Guid;
  UINT32 Attributes;
  Bytes Data;
};

class VariableStore {
public:
  [[nodiscard]] const Variable *Find(std::u16string_view Name, const EFI_GUID &Guid) const;
  // Adds the variable, or replaces the one with the same name and GUID in place.
  void Put(Variable Entry);
  bool Erase(std::u16string_view Name, const EFI_GUID &Guid);
  // What a reset keeps: volatile variables are gone after it.
  void DropVolatile();
  // The bytes of data all variables hold together.
  [[nodiscard]] std::size_t DataSize() const;
  // Whether Size bytes of data under the name and GUID, in place of what the variable holds now,
  // keep the store within MaxVariableSize and MaxStoreSize.
  [[nodiscard]] bool Fits(std::u16string_view Name, const EFI_GUID &Guid, std::size_t Size) const;

  [[nodiscard]] const std::vector<Variable> &Variables() const { return Entries; }

private:
  std::vector<Variable> Entries;
};

} // namespace sim
