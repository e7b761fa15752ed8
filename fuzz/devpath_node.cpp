// Arbitrary node bytes through the converter their own Type and SubType select (as NodeToText
// selects it, or the generic form of the type when the tables have none), and through the
// whole-path walker, each time in a block of exactly the node's size, so any read past it is
// caught. The fuzzer reaches every converter by changing those two bytes, one conversion an input:
// no converter is ever given a node of another kind. The first input byte picks the flags and
// whether the node keeps its own Length (cut to the block) or gets the block's size.
#include "base/ServiceTables.h"
#include "devicepath/PathText.h"
#include "fuzz/AbortingPool.h"
#include "sim/Text.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

void FreeText(PoolText &Text) {
  if (Text.Str != nullptr) {
    BootServicesPtr->FreePool(Text.Str);
  }
  Text = {};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  if (Size < 1 + NodeHeaderSize || Size - 1 > MaxNodeLength) {
    return 0;
  }
  const UINT8 Choice = Data[0];
  const size_t NodeSize = Size - 1;
  const BOOLEAN DisplayOnly = (Choice & 1) != 0, AllowShortcuts = (Choice & 2) != 0;
  UINT16 Length = static_cast<UINT16>(NodeSize);
  if ((Choice & 4) != 0) {
    Length = std::min<UINT16>(Data[3] | Data[4] << 8, Length);
  }

  // Aborts at the end of the input if a block is still live.
  const fuzz_support::AbortingPool Pool;
  auto Block = std::make_unique<UINT8[]>(NodeSize);
  auto *Node = reinterpret_cast<DevicePathNode *>(Block.get());
  // The bytes as a whole path, then as one node.
  std::memcpy(Block.get(), Data + 1, NodeSize);
  PoolText Text = {};
  UINTN Position = 0;
  static_cast<void>(
      PathToText(Block.get(), NodeSize, DisplayOnly, AllowShortcuts, &Text, &Position));
  FreeText(Text);
  Node->Length = Length;
  NodeToText(&Text, Node, DisplayOnly, AllowShortcuts);
  FreeText(Text);

  return 0;
}
