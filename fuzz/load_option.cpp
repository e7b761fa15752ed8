// Arbitrary bytes split as a load option, held in a block of exactly their size so that any read
// past them is caught. A split that succeeds must describe the bytes exactly: the description's
// NUL where it says, whole paths that fill the list, and the optional data to the end.
#include "devicepath/LoadOption.h"
#include "devicepath/PathText.h"

#include <cstdlib>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  auto Block = std::make_unique<UINT8[]>(Size);
  if (Size != 0) {
    std::memcpy(Block.get(), Data, Size);
  }
  LoadOptionFields Fields;
  UINTN Position = 0;
  const EFI_STATUS Status = ParseLoadOption(Block.get(), Size, &Fields, &Position);
  if (Status != EFI_SUCCESS) {
    if (Position > Size) {
      std::abort();
    }
    return 0;
  }
  const UINTN Nul = LoadOptionDescriptionOffset + 2 * Fields.DescriptionLength;
  if (Position != Size || Fields.FilePathListOffset != Nul + 2 || Block[Nul] != 0 ||
      Block[Nul + 1] != 0 || Fields.PathCount == 0 ||
      Fields.OptionalDataOffset != Fields.FilePathListOffset + Fields.FilePathListLength ||
      Fields.OptionalDataOffset + Fields.OptionalDataSize != Size) {
    std::abort();
  }
  UINTN Offset = Fields.FilePathListOffset, Paths = 0;
  while (Offset < Fields.OptionalDataOffset) {
    UINTN PathSize = 0;
    if (MeasurePath(Block.get() + Offset, Fields.OptionalDataOffset - Offset, &PathSize) !=
        EFI_SUCCESS) {
      std::abort();
    }
    Offset += PathSize;
    ++Paths;
  }
  if (Offset != Fields.OptionalDataOffset || Paths != Fields.PathCount) {
    std::abort();
  }
  return 0;
}
