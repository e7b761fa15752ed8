// The described parser and converter, shared by every kind that is a fixed layout of numbers,
// GUIDs and bytes with one format.
#include "devicepath/DescribedRecords.h"

#include "base/StringLength.h"
#include "devicepath/Scanners.h"

namespace {

[[nodiscard]] UINT64 ReadNumber(FieldSource Source, const CHAR16 *Text) {
  switch (Source) {
  case FieldSource::Hex:
    return HexTextValue(Text);
  case FieldSource::Number64: {
    UINT64 Value = 0;
    TextToNumber64(Text, &Value);
    return Value;
  }
  default:
    return TextToNumber(Text);
  }
}

// A record's fields follow its header; its format stands at its offset from the record's start.
[[nodiscard]] const NodeField *FieldsOf(const DescribedKind &Kind) {
  return reinterpret_cast<const NodeField *>(reinterpret_cast<const UINT8 *>(&Kind) +
                                             sizeof(DescribedKind));
}
[[nodiscard]] const CHAR8 *FormatOf(const DescribedKind &Kind) {
  return reinterpret_cast<const CHAR8 *>(&Kind) + Kind.FormatOffset;
}

} // namespace

DevicePathNode *ParseDescribedKind(CHAR16 *Arguments, const DescribedKind &Kind) {
  CHAR16 *Parameters[MaxDescribedArguments];
  TakeParameters(Arguments, Parameters, MaxDescribedArguments);
  DevicePathNode *Node = CreateNode(Kind.Type, Kind.SubType, Kind.Length);
  if (Node == nullptr) {
    return nullptr;
  }
  const NodeField *Fields = FieldsOf(Kind);
  UINTN Next = 0;
  for (UINTN Index = 0; Index < Kind.FieldCount; ++Index) {
    const NodeField &Field = Fields[Index];
    if (Field.Source == FieldSource::Fixed) {
      StoreField(Node, Field, Field.Value);
      continue;
    }
    if (Field.Source == FieldSource::None || Field.Source == FieldSource::Derived) {
      continue;
    }
    const CHAR16 *Argument = Parameters[Next++];
    if (Field.Source == FieldSource::Guid) {
      // A refused GUID text leaves the field zero.
      static_cast<VOID>(ParseGuidText(
          Argument, reinterpret_cast<EFI_GUID *>(reinterpret_cast<UINT8 *>(Node) + Field.Offset)));
    } else if (Field.Source == FieldSource::HexBytes) {
      // A text that is not that many hex digits leaves the bytes zero.
      static_cast<VOID>(HexTextToBytes(
          Argument, 2 * Field.Width, reinterpret_cast<UINT8 *>(Node) + Field.Offset, Field.Width));
    } else if ((Field.Flags & FieldEmptyValue) != 0 && Argument[0] == 0) {
      StoreField(Node, Field, Field.Value);
    } else {
      StoreField(Node, Field, ReadNumber(Field.Source, Argument));
    }
  }
  return Node;
}

VOID DescribedKindToText(PoolText *Text, const DevicePathNode *Node, const DescribedKind &Kind) {
  if (!LengthFitsKind(Node->Length, Kind.Flags, Kind.Length)) {
    GenericNodeToText(Text, Node);
    return;
  }
  // Room for the numbers before a pointer and as many after it as the second part may read.
  UINT64 Values[2 * MaxPrintedFields] = {};
  const VOID *Pointer = nullptr;
  const NodeField *Bytes = nullptr;
  UINTN Numbers = 0, BeforePointer = 0;
  const NodeField *Fields = FieldsOf(Kind);
  for (UINTN Index = 0; Index < Kind.FieldCount; ++Index) {
    const NodeField &Field = Fields[Index];
    if ((Field.Flags & FieldPrinted) == 0) {
      continue;
    }
    if (node_description_checks::PrintedAsPointer(Field.Kind)) {
      // "%g" reads the GUID byte by byte, so it may stand at any offset. No directive prints
      // bytes: their digits go in just before the second part, whose "%a" then prints nothing.
      Pointer = Field.Kind == FieldKind::Guid
                    ? static_cast<const VOID *>(NodeBytes(Node) + Field.Offset)
                    : "";
      Bytes = Field.Kind == FieldKind::Bytes ? &Field : nullptr;
      BeforePointer = Numbers;
    } else {
      Values[Numbers++] = LoadField(Node, Field);
    }
  }
  // Values past a format's directives are not read.
  const CHAR8 *Format = FormatOf(Kind);
  const UINT64 *V = Values;
  AppendNarrowFormatted(Text, Format, V[0], V[1], V[2], V[3], V[4]);
  if (Pointer != nullptr) {
    if (Bytes != nullptr) {
      AppendHexBytes(Text, NodeBytes(Node) + Bytes->Offset, Bytes->Width);
    }
    V += BeforePointer;
    AppendNarrowFormatted(Text, Format + NarrowLength(Format) + 1, Pointer, V[0], V[1], V[2], V[3]);
  }
}
