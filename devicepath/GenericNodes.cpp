// Generic nodes both ways, and the end-of-instance converter.
//
// Text form: HardwarePath(0x5,0A0B) is the node 01 05 06 00 0A 0B; a type without a generic name
// is written with "Path" and the type first, as in Path(0x7F,0x2). A node with no data bytes has
// no data argument: AcpiPath(0x9).
#include "devicepath/GenericNodes.h"

#include "base/HexDigits.h"
#include "base/StringLength.h"
#include "devicepath/CheckedFormat.h"
#include "devicepath/Scanners.h"
#include "devicepath/Tables.h"

// ---- Parsers -----------------------------------------------------------------------------------

DevicePathNode *ParseGenericNode(UINT8 Type, CHAR16 *Arguments) {
  CHAR16 *Cursor = Arguments;
  const CHAR16 *SubTypeText = NextParameter(&Cursor);
  const CHAR16 *DataText = NextParameter(&Cursor);
  // An odd last digit is not read.
  const UINTN DataSize = WideLength(DataText, TextScanBound) / 2;
  // HardwarePath(0x5,0A0B) has four digits, so two data bytes and a node of 6. The cast keeps the
  // low eight bits of the subtype: 0x105 is stored as 0x05.
  DevicePathNode *Node = CreateSizedNode(Type, static_cast<UINT8>(TextToNumber(SubTypeText)),
                                         NodeHeaderSize + DataSize);
  if (Node == nullptr) {
    return nullptr;
  }
  // A character that is not a hex digit leaves all data bytes zero; the node keeps its Length.
  UINT8 *Data = reinterpret_cast<UINT8 *>(Node) + NodeHeaderSize;
  // Passing 2 * DataSize instead of the text length is what drops an odd digit: 0A0 gives DataSize
  // 1 and only 0A is read. The result is discarded because unreadable data does not fail the
  // parse.
  static_cast<VOID>(HexTextToBytes(DataText, 2 * DataSize, Data, DataSize));
  return Node;
}

DevicePathNode *ParsePathNode(CHAR16 *Arguments) {
  CHAR16 *Cursor = Arguments;
  // Only the type is taken here; Cursor then stands at the subtype, where ParseGenericNode has to
  // start.
  const auto Type = static_cast<UINT8>(TextToNumber(NextParameter(&Cursor)));
  return ParseGenericNode(Type, Cursor);
}

DevicePathNode *ParseHardwarePathNode(CHAR16 *Arguments) {
  return ParseGenericNode(HardwareType, Arguments);
}

DevicePathNode *ParseAcpiPathNode(CHAR16 *Arguments) {
  return ParseGenericNode(AcpiType, Arguments);
}

DevicePathNode *ParseMsgNode(CHAR16 *Arguments) {
  return ParseGenericNode(MessagingType, Arguments);
}

DevicePathNode *ParseMediaPathNode(CHAR16 *Arguments) {
  return ParseGenericNode(MediaType, Arguments);
}

DevicePathNode *ParseBbsPathNode(CHAR16 *Arguments) {
  return ParseGenericNode(BbsType, Arguments);
}

// ---- Converters --------------------------------------------------------------------------------

VOID AppendHexBytes(PoolText *Text, const UINT8 *Bytes, UINTN Count) {
  // Reserves both digits of every byte at once; on null the loop does not run and nothing is
  // written.
  CHAR16 *const Digits = AppendSlots(Text, 2 * Count);
  for (UINTN Index = 0; Digits != nullptr && Index < Count; ++Index) {
    // High half first, so 0x0A becomes 0 then A. The cast to UINT8 keeps a char from being
    // sign-extended when widened to CHAR16.
    Digits[2 * Index] = static_cast<UINT8>(HexDigits[Bytes[Index] >> 4]);
    Digits[2 * Index + 1] = static_cast<UINT8>(HexDigits[Bytes[Index] & 0xF]);
  }
}

VOID GenericNodeToText(PoolText *Text, const DevicePathNode *Node) {
  const CHAR16 *Name = GenericTypeName(Node->Type);
  if (Name != nullptr) {
    AppendChecked(Text, "%s(0x%x", Name, static_cast<UINT32>(Node->SubType));
  } else {
    AppendChecked(Text, "Path(0x%x,0x%x", static_cast<UINT32>(Node->Type),
                  static_cast<UINT32>(Node->SubType));
  }
  const UINTN DataSize = NodeDataSize(Node);
  if (DataSize != 0) {
    AppendNarrowText(Text, ",");
    AppendHexBytes(Text, NodeBytes(Node) + NodeHeaderSize, DataSize);
  }
  AppendNarrowText(Text, ")");
}

VOID EndInstanceNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN, BOOLEAN) {
  // A bare "," shows no data: a longer node is written whole, as Path(0x7F,0x1,...).
  if (Node->Length != NodeHeaderSize) {
    GenericNodeToText(Text, Node);
    return;
  }
  AppendNarrowText(Text, ",");
}
