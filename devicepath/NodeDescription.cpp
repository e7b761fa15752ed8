// Reading and writing a described field's number.
#include "devicepath/NodeDescription.h"

UINT64 LoadField(const DevicePathNode *Node, const NodeField &Field) {
  const UINT8 *Bytes = NodeBytes(Node) + Field.Offset;
  UINT64 Value = LoadNumber(Bytes, Field.Width, Field.Kind == FieldKind::BigEndian);
  if ((Field.Flags & FieldSigned) != 0) {
    Value = static_cast<UINT64>(static_cast<INT64>(static_cast<INT32>(Value)));
  }
  return Value;
}

VOID StoreField(DevicePathNode *Node, const NodeField &Field, UINT64 Value) {
  UINT8 *Bytes = reinterpret_cast<UINT8 *>(Node) + Field.Offset;
  for (UINTN Index = 0; Index < Field.Width && Index < sizeof(Value); ++Index) {
    const UINTN Shift = Field.Kind == FieldKind::BigEndian ? Field.Width - 1 - Index : Index;
    Bytes[Index] = static_cast<UINT8>(Value >> (8 * Shift));
  }
}
