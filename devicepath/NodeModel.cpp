// Node creation and the bounds helpers; the generic text they fall back on is in
// GenericNodes.cpp.
#include "devicepath/NodeModel.h"

#include "base/Memory.h"
#include "base/Pool.h"
#include "devicepath/Scanners.h"

// Allocates zero-filled nodes from the boot pool and checks that the strings inside a node end
// within its Length. Every creation path ends in CreateNode, so a null result covers both a bad
// size and a failed allocation. The two string checks write the generic text themselves on
// failure.
const DevicePathNode EndOfPathNode = {EndType, EndEntireSubType, NodeHeaderSize};

DevicePathNode *CreateNode(UINT8 Type, UINT8 SubType, UINT16 Length) {
  if (Length < NodeHeaderSize) {
    return nullptr;
  }
  auto *Node = static_cast<DevicePathNode *>(AllocateBootPool(Length));
  if (Node == nullptr) {
    return nullptr;
  }
  // CreateFilePathNode copies its characters without a terminator and relies on these zeros for
  // it.
  ZeroBuffer(Node, Length);
  Node->Type = Type;
  Node->SubType = SubType;
  Node->Length = Length;
  return Node;
}

DevicePathNode *CreateNodeForArguments(CHAR16 *Arguments, CHAR16 **Parameters, UINTN Count,
                                       NodeKind Kind) {
  TakeParameters(Arguments, Parameters, Count);
  return CreateNode(Kind.Type, Kind.SubType, Kind.Length);
}

DevicePathNode *CreateSizedNode(UINT8 Type, UINT8 SubType, UINTN Size) {
  // Tested before the cast, which would turn a Size of 0x10004 into a Length of 4.
  if (Size > MaxNodeLength) {
    return nullptr;
  }
  return CreateNode(Type, SubType, static_cast<UINT16>(Size));
}

UINTN NodeDataSize(const DevicePathNode *Node) {
  // Without the test, a Length of 2 would wrap to a huge unsigned count.
  return Node->Length > NodeHeaderSize ? Node->Length - NodeHeaderSize : 0;
}

const UINT8 *NodeBytes(const DevicePathNode *Node) {
  return reinterpret_cast<const UINT8 *>(Node);
}

VOID StoreNarrowText(UINT8 *To, const CHAR16 *From, UINTN Count) {
  for (UINTN Index = 0; Index < Count; ++Index) {
    To[Index] = static_cast<UINT8>(From[Index]);
  }
}

bool NarrowStringsOrGeneric(PoolText *Text, const DevicePathNode *Node, UINTN Offset,
                            const CHAR8 **Strings, UINTN Count) {
  const UINT8 *Bytes = NodeBytes(Node);
  for (UINTN Index = 0; Index < Count; ++Index) {
    UINTN End = Offset;
    while (End < Node->Length && Bytes[End] != 0) {
      ++End;
    }
    if (End >= Node->Length) {
      GenericNodeToText(Text, Node);
      return false;
    }
    Strings[Index] = reinterpret_cast<const CHAR8 *>(Bytes + Offset);
    // A string ending on the node's last byte leaves Offset at Length, so asking for another
    // fails.
    Offset = End + 1;
  }
  return true;
}

bool TextFillsNodeOrGeneric(PoolText *Text, const DevicePathNode *Node, UINTN Offset,
                            UINTN CharSize, UINTN LeastCount) {
  const UINT8 *Bytes = NodeBytes(Node);
  const UINTN Length = Node->Length;
  // The length test comes first so that Length - Offset cannot wrap.
  bool Fills = Length >= Offset + LeastCount * CharSize && (Length - Offset) % CharSize == 0;
  // Byte by byte: a wide text inside a packed node need not be aligned.
  for (UINTN At = Offset; Fills && At < Length; At += CharSize) {
    const bool Zero = Bytes[At] == 0 && Bytes[At + CharSize - 1] == 0;
    // Zero must hold at the last character and nowhere earlier: from Offset 4 with Length 8, bytes
    // 41 00 00 00 pass.
    Fills = Zero == (At + CharSize == Length);
  }
  if (!Fills) {
    GenericNodeToText(Text, Node);
  }
  return Fills;
}
