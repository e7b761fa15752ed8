// Builds a PI hand-off block list in memory: a hand-off information HOB first, then whatever
// the test or tool adds, then the end HOB. Raw HOBs with any header can be added to try a
// damaged list.
#pragma once

#include "efi/Hob.h"
#include "sim/Text.h"

#include <cstdint>
#include <vector>

namespace sim {

class HobList {
public:
  HobList();
  // A GUID-extension HOB carrying Data after its Name, padded to eight bytes.
  HobList &AddGuidHob(const EFI_GUID &Name, const Bytes &Data);
  // A HOB whose header says HobType and HobLength, followed by Body as given (no padding),
  // whatever HobLength claims.
  HobList &AddRaw(UINT16 HobType, UINT16 HobLength, const Bytes &Payload);
  // The reuse HOB of the results cache with its ReuseEnabled word.
  HobList &AddResultsReuse(UINT32 ReuseEnabled);

  // The finished list's bytes, end HOB included.
  [[nodiscard]] Bytes Finished() const;
  // The finished list in memory; the storage is eight-byte aligned and stays valid while this
  // builder lives and is not changed.
  [[nodiscard]] VOID *Publish();

private:
  Bytes Body;
  std::vector<std::uint64_t> Storage;
};

} // namespace sim
