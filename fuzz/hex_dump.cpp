// Arbitrary text read as a hex dump, as the tools read it (CHAR8) and as the page reads it
// (CHAR16, each byte widened): the two must give the same bytes, or the same fault at the same
// line with the same message, and a dump read whole never holds more than a dump may. The text lies
// in a block of exactly its size, so any read past it is caught.
#include "base/ServiceTables.h"
#include "devicepath/HexInput.h"
#include "fuzz/AbortingPool.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

void Release(DumpReading &Read) {
  if (Read.Bytes != nullptr) {
    BootServicesPtr->FreePool(Read.Bytes);
  }
  if (Read.Fault.Str != nullptr) {
    BootServicesPtr->FreePool(Read.Fault.Str);
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  auto Narrow = std::make_unique<CHAR8[]>(Size);
  auto Wide = std::make_unique<CHAR16[]>(Size);
  for (size_t Index = 0; Index < Size; ++Index) {
    Narrow[Index] = static_cast<CHAR8>(Data[Index]);
    Wide[Index] = Data[Index];
  }
  const fuzz_support::AbortingPool Pool;
  DumpReading FromBytes = {}, FromText = {};
  const EFI_STATUS Status = ReadHexDump(Narrow.get(), Size, &FromBytes);
  const EFI_STATUS Again = ReadHexDump(Wide.get(), Size, &FromText);
  const bool SameBytes =
      FromBytes.Size == FromText.Size &&
      (FromBytes.Size == 0 || std::memcmp(FromBytes.Bytes, FromText.Bytes, FromBytes.Size) == 0);
  const bool SameFault =
      FromBytes.FaultLine == FromText.FaultLine && FromBytes.Fault.Count == FromText.Fault.Count &&
      (FromBytes.Fault.Count == 0 ||
       std::memcmp(FromBytes.Fault.Str, FromText.Fault.Str, 2 * FromBytes.Fault.Count) == 0);
  const bool Read = Status == EFI_SUCCESS;
  if (Status != Again || !SameBytes || !SameFault || (Read && FromBytes.Size > MaxDumpBytes) ||
      Read != (FromBytes.FaultLine == 0)) {
    std::abort();
  }
  Release(FromBytes);
  Release(FromText);
  return 0;
}
