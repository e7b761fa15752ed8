// The store keeps variables in the order they were first written, so that reports list them
// the same way every time.
#include "sim/VariableStore.h"

#include <algorithm>

namespace sim {

namespace {

// Keeps variables in a vector and searches it in order, with name and GUID together as the
// identity of an entry. Put holds the store to one entry for each such pair, which lets Find stop
// at the first match. Put does not test sizes itself; Fits gives that answer beforehand.
bool SameVariable(const Variable &Entry, std::u16string_view Name, const EFI_GUID &Guid) {
  return Entry.Name == Name && GuidsEqual(Entry.Guid, Guid);
}

} // namespace

const Variable *VariableStore::Find(std::u16string_view Name, const EFI_GUID &Guid) const {
  for (const Variable &Entry : Entries) {
    if (SameVariable(Entry, Name, Guid)) {
      // Points into the vector, so a later Put, Erase or DropVolatile can leave it dangling.
      return &Entry;
    }
  }
  return nullptr;
}

void VariableStore::Put(Variable Entry) {
  for (Variable &Existing : Entries) {
    if (SameVariable(Existing, Entry.Name, Entry.Guid)) {
      Existing = std::move(Entry);
      return;
    }
  }
  Entries.push_back(std::move(Entry));
}

bool VariableStore::Erase(std::u16string_view Name, const EFI_GUID &Guid) {
  const auto Before = Entries.size();
  std::erase_if(Entries, [&](const Variable &Entry) { return SameVariable(Entry, Name, Guid); });
  return Entries.size() != Before;
}

std::size_t VariableStore::DataSize() const {
  std::size_t Total = 0;
  for (const Variable &Entry : Entries) {
    Total += Entry.Data.size();
  }
  return Total;
}

bool VariableStore::Fits(std::u16string_view Name, const EFI_GUID &Guid, std::size_t Size) const {
  const Variable *Existing = Find(Name, Guid);
  // A rewrite replaces the old data, so those bytes do not count against the new size.
  const std::size_t Others = DataSize() - (Existing != nullptr ? Existing->Data.size() : 0);
  // The min keeps the unsigned subtraction from wrapping when the others already exceed the limit.
  // With 1,000,000 bytes in other variables, 48,576 remain, less than the 65,536 one variable may
  // hold.
  return Size <= MaxVariableSize && Size <= MaxStoreSize - std::min(Others, MaxStoreSize);
}

void VariableStore::DropVolatile() {
  std::erase_if(Entries, [](const Variable &Entry) {
    return (Entry.Attributes & EFI_VARIABLE_NON_VOLATILE) == 0;
  });
}

} // namespace sim
