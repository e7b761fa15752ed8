// The lookups over the dispatch tables: an index of the node kinds by Type and SubType, and the
// keywords in the order of their characters.
#include "devicepath/Tables.h"

namespace {

// Lookups without a walk through the rows. Node kinds by Type and SubType: the row of
// NodeToTextTable plus one, 0 for none, in one run of slots for each type with rows, as long as
// its largest subtype with a row needs.
// Types 1 to 5 and the end type.
constexpr UINTN IndexedTypeCount = 6;

// Turns a type into a dense slot: 1 to 5 become 0 to 4 and the end type takes 5. Any other type
// gives IndexedTypeCount, which is not a valid slot, so callers must test for it before they index
// with the result.
constexpr UINTN TypeSlot(UINT8 Type) {
  if (Type >= HardwareType && Type <= BbsType) {
    return Type - HardwareType;
  }
  return Type == EndType ? IndexedTypeCount - 1 : IndexedTypeCount;
}

// The subtypes each indexed type takes, its largest one with a row and one more.
constexpr UINTN SubTypesOf(UINTN Slot) {
  UINTN Count = 0;
  for (UINTN Row = 0; Row < table_checks::CountRows(NodeToTextTable); ++Row) {
    if (TypeSlot(NodeToTextTable[Row].Type) == Slot && NodeToTextTable[Row].SubType >= Count) {
      Count = NodeToTextTable[Row].SubType + 1;
    }
  }
  return Count;
}

// The total length of all runs laid end to end, needed as a constant because it sizes the Row
// array of KindIndex.
constexpr UINTN IndexSlots() {
  UINTN Slots = 0;
  for (UINTN Slot = 0; Slot < IndexedTypeCount; ++Slot) {
    Slots += SubTypesOf(Slot);
  }
  return Slots;
}

// Two arrays replace a full grid. A kind's slot is Start of its type plus its subtype, and the
// length of a type's run is the difference between its Start and the next one.
struct KindIndex {
  UINT8 Start[IndexedTypeCount + 1]; // each type's first slot; the last entry ends the runs
  // Holds row number plus one, so that 0 can mean no row; messaging subtypes 0x07 and 0x08 are
  // such gaps.
  UINT8 Row[IndexSlots()];
};

constexpr KindIndex IndexKinds() {
  KindIndex Index = {};
  for (UINTN Slot = 0; Slot < IndexedTypeCount; ++Slot) {
    Index.Start[Slot + 1] = static_cast<UINT8>(Index.Start[Slot] + SubTypesOf(Slot));
  }
  for (UINTN Row = 0; Row < table_checks::CountRows(NodeToTextTable); ++Row) {
    const UINTN Slot = TypeSlot(NodeToTextTable[Row].Type);
    Index.Row[Index.Start[Slot] + NodeToTextTable[Row].SubType] = static_cast<UINT8>(Row + 1);
  }
  return Index;
}

constexpr bool EveryKindIndexed() {
  for (UINTN Row = 0; Row < table_checks::CountRows(NodeToTextTable); ++Row) {
    if (TypeSlot(NodeToTextTable[Row].Type) == IndexedTypeCount) {
      return false;
    }
  }
  return table_checks::CountRows(NodeToTextTable) < 255 && IndexSlots() < 256;
}
static_assert(EveryKindIndexed());

constexpr KindIndex ConverterIndex = IndexKinds();

// The row of NodeToTextTable for a Type and a SubType, as the index gives it; null for none.
constexpr const NodeToTextRow *IndexedRow(UINT8 Type, UINT8 SubType) {
  const UINTN Slot = TypeSlot(Type);
  if (Slot == IndexedTypeCount ||
      SubType >= ConverterIndex.Start[Slot + 1] - ConverterIndex.Start[Slot]) {
    return nullptr;
  }
  const UINTN Row = ConverterIndex.Row[ConverterIndex.Start[Slot] + SubType];
  return Row == 0 ? nullptr : &NodeToTextTable[Row - 1];
}

// Keywords in the order of their characters, for a binary search: rows of TextToNodeTable.
constexpr int CompareText(const CHAR16 *Left, const CHAR16 *Right) {
  for (; *Left != 0 && *Left == *Right; ++Left, ++Right) {
  }
  // Gives -1, 0 or 1 by character value, so capitals sort before small letters and "SAS" precedes
  // "Sata". A prefix sorts before the longer word because its terminating zero is the smallest
  // value.
  return *Left < *Right ? -1 : *Left > *Right ? 1 : 0;
}

struct KeywordOrder {
  UINT8 Row[table_checks::CountRows(TextToNodeTable)];
};

constexpr KeywordOrder SortKeywords() {
  KeywordOrder Order = {};
  for (UINTN Row = 0; Row < table_checks::CountRows(TextToNodeTable); ++Row) {
    UINTN At = Row;
    for (; At > 0 && CompareText(TextToNodeTable[Order.Row[At - 1]].Keyword,
                                 TextToNodeTable[Row].Keyword) > 0;
         --At) {
      Order.Row[At] = Order.Row[At - 1];
    }
    Order.Row[At] = static_cast<UINT8>(Row);
  }
  return Order;
}

constexpr KeywordOrder SortedKeywords = SortKeywords();

// The row of TextToNodeTable whose keyword is Keyword, by a binary search; null for none.
const TextToNodeRow *KeywordRow(const CHAR16 *Keyword) {
  UINTN Low = 0, High = table_checks::CountRows(TextToNodeTable);
  while (Low < High) {
    const UINTN Middle = (Low + High) / 2;
    const TextToNodeRow &Row = TextToNodeTable[SortedKeywords.Row[Middle]];
    const int Order = CompareText(Keyword, Row.Keyword);
    if (Order == 0) {
      return &Row;
    }
    if (Order < 0) {
      High = Middle;
    } else {
      Low = Middle + 1;
    }
  }
  return nullptr;
}

} // namespace

NodeParser FindNodeParser(const CHAR16 *Keyword) {
  const TextToNodeRow *Row = KeywordRow(Keyword);
  return Row == nullptr ? nullptr : Row->Parser;
}

NodeConverter FindNodeConverter(UINT8 Type, UINT8 SubType) {
  const NodeToTextRow *Row = IndexedRow(Type, SubType);
  return Row == nullptr ? nullptr : Row->Converter;
}

const CHAR16 *GenericTypeName(UINT8 Type) {
  for (const GenericTypeNameRow *Row = GenericTypeNameTable; Row->Name != nullptr; ++Row) {
    if (Row->Type == Type) {
      return Row->Name;
    }
  }
  return nullptr;
}

#if DEVICEPATH_FIELD_NAMES
const NodeDescription *FindNodeDescription(UINT8 Type, UINT8 SubType) {
  const NodeToTextRow *Row = IndexedRow(Type, SubType);
  return Row == nullptr ? nullptr : Row->Description;
}

const NodeDescription *FindKeywordDescription(const CHAR16 *Keyword) {
  const TextToNodeRow *Row = KeywordRow(Keyword);
  return Row == nullptr ? nullptr : Row->Description;
}
#endif
