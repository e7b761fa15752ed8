// The platform's variable store: what survives from one simulated boot to the next. The
// firmware of one boot reads and writes it through GetVariable and SetVariable; locks belong to
// a boot, not to the store.
#pragma once

#include "efi/Types.h"
#include "sim/Text.h"

#include <string>
#include <vector>

namespace sim {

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

  [[nodiscard]] const std::vector<Variable> &Variables() const { return Entries; }

private:
  std::vector<Variable> Entries;
};

} // namespace sim
