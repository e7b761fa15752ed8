// The printable rule, and the texts written by it; the nodes are converted by the library's own
// converters, and only what cannot be shown is written again.
#include "devicepath/PrintableText.h"

#if DEVICEPATH_FIELD_NAMES

#include "base/Memory.h"
#include "base/Pool.h"
#include "base/ServiceTables.h"
#include "devicepath/PathText.h"
#include "print/PoolText.h"

UINTN FirstUnprintable(const CHAR16 *Text, UINTN Count) {
  for (UINTN Index = 0; Index < Count; ++Index) {
    const UINT32 Unit = Text[Index];
    if (IsHighSurrogate(Unit) && Index + 1 < Count && IsLowSurrogate(Text[Index + 1])) {
      ++Index;
    } else if (IsHighSurrogate(Unit) || IsLowSurrogate(Unit) || IsControlCharacter(Unit)) {
      return Index;
    }
  }
  return Count;
}

VOID AppendPrintableNodeText(PoolText *Text, const DevicePathNode *Node, BOOLEAN DisplayOnly,
                             BOOLEAN AllowShortcuts, BOOLEAN *Generic) {
  PoolText Own = {};
  NodeToText(&Own, Node, DisplayOnly, AllowShortcuts);
  const bool Shown = FirstUnprintable(Own.Str, Own.Count) == Own.Count;
  if (Shown) {
    AppendCharacters(Text, Own.Str, Own.Count);
  } else {
    GenericNodeToText(Text, Node);
  }
  if (Own.Incomplete) {
    Text->Incomplete = TRUE;
  }
  if (Generic != nullptr) {
    *Generic = Shown ? FALSE : TRUE;
  }
  ReleaseText(&Own);
}

EFI_STATUS AppendPrintablePath(PoolText *Text, const UINT8 *Path, UINTN Size, BOOLEAN DisplayOnly,
                               BOOLEAN AllowShortcuts, UINTN *Position, PoolText *Own,
                               GenericNode *First) {
  PoolText Written = {};
  EFI_STATUS Status = PathToText(Path, Size, DisplayOnly, AllowShortcuts, &Written, Position);
  if (First != nullptr) {
    *First = {};
  }
  if (Written.Incomplete || FirstUnprintable(Written.Str, Written.Count) == Written.Count) {
    // The text as it is: an empty text takes its block.
    if (Text->Str == nullptr && Text->Count == 0 && !Text->Incomplete) {
      *Text = Written;
    } else {
      AppendCharacters(Text, Written.Str, Written.Count);
      ReleaseText(&Written);
    }
    return Text->Incomplete && !EFI_ERROR(Status) ? EFI_OUT_OF_RESOURCES : Status;
  }
  // The walk held every node before *Position whole. Nodes are joined by "/", but the "," of an
  // end-of-instance node stands alone.
  bool AfterNode = false;
  for (UINTN Offset = 0, Index = 0; Offset + NodeHeaderSize <= *Position; ++Index) {
    const auto *Node = reinterpret_cast<const DevicePathNode *>(Path + Offset);
    const UINTN Length = Node->Length;
    if (Length < NodeHeaderSize || (Node->Type == EndType && Node->SubType == EndEntireSubType)) {
      break;
    }
    const bool Instance = Node->Type == EndType && Node->SubType == EndInstanceSubType;
    if (AfterNode && !Instance) {
      AppendNarrowText(Text, "/");
    }
    BOOLEAN Generic = FALSE;
    AppendPrintableNodeText(Text, Node, DisplayOnly, AllowShortcuts, &Generic);
    if (Generic && First != nullptr && !First->Found) {
      *First = {TRUE, Index, Offset};
    }
    AfterNode = !Instance;
    Offset += Length;
  }
  if (Own != nullptr) {
    *Own = Written;
  } else {
    ReleaseText(&Written);
  }
  return Text->Incomplete && !EFI_ERROR(Status) ? EFI_OUT_OF_RESOURCES : Status;
}

EFI_STATUS AppendInstanceText(PoolText *Text, const UINT8 *Path, UINTN *Offset, BOOLEAN DisplayOnly,
                              BOOLEAN AllowShortcuts) {
  const UINTN Start = *Offset;
  UINTN End = Start;
  while (Path[End] != EndType) {
    End += NodeLengthAt(Path + End);
  }
  const UINTN Size = End - Start;
  auto *Instance = static_cast<UINT8 *>(AllocateBootPool(Size + NodeHeaderSize));
  *Offset = End + NodeLengthAt(Path + End);
  if (Instance == nullptr) {
    Text->Incomplete = TRUE;
    return EFI_OUT_OF_RESOURCES;
  }
  CopyBuffer(Instance, Path + Start, Size);
  CopyBuffer(Instance + Size, &EndOfPathNode, NodeHeaderSize);
  UINTN Position = 0;
  const EFI_STATUS Status = AppendPrintablePath(Text, Instance, Size + NodeHeaderSize, DisplayOnly,
                                                AllowShortcuts, &Position, nullptr, nullptr);
  BootServicesPtr->FreePool(Instance);
  return Status;
}

#endif
