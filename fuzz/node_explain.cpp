// Arbitrary node bytes explained field by field, the node in a block of exactly the bytes the
// input holds of it, so any read past them is caught. The first input byte picks whether the
// node keeps its own Length (which may run past the block: the input cuts it short) or gets the
// block's size. Every row must lie in the bytes given, in the order of its bytes, its value
// inside the explanation's text; nothing may be left live.
#include "devicepath/NodeExplain.h"
#include "devicepath/Tables.h"
#include "fuzz/AbortingPool.h"

#include <cstdlib>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  if (Size < 1 + NodeHeaderSize || Size - 1 > MaxNodeLength) {
    return 0;
  }
  const size_t Visible = Size - 1;
  auto Block = std::make_unique<UINT8[]>(Visible);
  std::memcpy(Block.get(), Data + 1, Visible);
  if ((Data[0] & 1) == 0) {
    Block[2] = static_cast<UINT8>(Visible);
    Block[3] = static_cast<UINT8>(Visible >> 8);
  }
  const UINTN Length = Block[2] | static_cast<UINTN>(Block[3]) << 8;
  const UINTN Shown = Visible < Length ? Visible : Length;

  const fuzz_support::AbortingPool Pool;
  NodeExplanation Explained = {};
  const EFI_STATUS Status =
      ExplainNode(Block.get(), Length, Shown, FindNodeDescription(Block[0], Block[1]), &Explained);
  if (Status != EFI_SUCCESS) {
    std::abort();
  }
  const UINTN Texts = Explained.Texts.Count;
  for (UINTN Index = 0; Index < Explained.FieldCount; ++Index) {
    const ExplainedField &Field = Explained.Fields[Index];
    const bool Outside =
        Field.Held != 0 && (Field.At < NodeHeaderSize || Field.At + Field.Held > Shown);
    const bool Unsorted = Index > 0 && Explained.Fields[Index - 1].At > Field.At;
    if (Outside || Unsorted || Field.Value.Start + Field.Value.Count > Texts) {
      std::abort();
    }
  }
  FreeNodeExplanation(&Explained);
  return 0;
}
