// The described parser and converter, and the records they read: for every described kind a
// record with no pointers, built from its description at compile time, so that the image keeps
// neither the descriptions nor a relocation for any of their pointers.
//
// A GUID goes to the format engine as a pointer to its bytes ("%g"), and a run of bytes as a
// pointer to their hex digits ("%a"); no argument in a number's place may be a pointer, so the
// converter writes such a format in two pieces, the second beginning at that directive. The
// record builder splits the format there with a NUL: "Bluetooth(%a)" is kept as "Bluetooth(",
// NUL, "%a)". The converter appends the hex digits of the bytes itself, just before the second
// piece, whose "%a" then prints an empty text.
#pragma once

#include "devicepath/NodeDescriptionChecks.h"

// A described kind as the parser and the converter read it: its fields right after this header
// and its format at FormatOffset from the record's start (0 for none).
struct DescribedKind {
  UINT16 Length;
  UINT8 Type;
  UINT8 SubType;
  UINT8 Flags;
  UINT8 FieldCount;
  UINT16 FormatOffset;
};
static_assert(sizeof(DescribedKind) == 8);

// The described parser: takes the arguments the fields read, creates the node of Length bytes
// and fills every field. Null when the node cannot be created.
[[nodiscard]] DevicePathNode *ParseDescribedKind(CHAR16 *Arguments, const DescribedKind &Kind);

// The described converter: the format with the printed fields, or the generic form of the node
// when its Length is not the kind's (shorter, or longer for a kind of exact length).
VOID DescribedKindToText(PoolText *Text, const DevicePathNode *Node, const DescribedKind &Kind);

template <UINTN FieldCount, UINTN FormatSize> struct DescribedKindRecord {
  DescribedKind Kind;
  NodeField Fields[FieldCount];
  CHAR8 Format[FormatSize];
};

namespace node_description_records {

constexpr UINTN NoSplit = ~static_cast<UINTN>(0);

// Where the record's format is split: at the "%" of the directive that prints a GUID or a run of
// bytes; NoSplit for a format without one.
constexpr UINTN SplitAt(const NodeDescription &Kind) {
  const node_description_checks::PrintedLetters Printed =
      node_description_checks::LettersOfPrintedFields(Kind);
  const node_description_checks::Directives Found =
      node_description_checks::FormatDirectives(Kind.Format);
  for (UINTN Index = 0; Index < Printed.Count && Index < Found.Count; ++Index) {
    if (Printed.Letters[Index] == 'g' || Printed.Letters[Index] == 'a') {
      return Found.Starts[Index];
    }
  }
  return NoSplit;
}

// The format with its terminator, and one more for the NUL of a split.
constexpr UINTN FormatSize(const NodeDescription &Kind) {
  if (Kind.Format == nullptr) {
    return 0;
  }
  return node_description_checks::TextLength(Kind.Format) + 1 + (SplitAt(Kind) != NoSplit ? 1 : 0);
}

} // namespace node_description_records

// The record of a description: its numbers, a copy of its fields and of its format, split.
template <const NodeDescription &Description> constexpr auto DescribedRecord() {
  constexpr UINTN Size = node_description_records::FormatSize(Description);
  constexpr UINTN Split = Description.Format != nullptr
                              ? node_description_records::SplitAt(Description)
                              : node_description_records::NoSplit;
  DescribedKindRecord<Description.FieldCount, Size != 0 ? Size : 1> Record = {};
  static_assert(Description.FieldCount != 0 &&
                __builtin_offsetof(decltype(Record), Fields) == sizeof(DescribedKind));
  Record.Kind = {Description.Length,
                 Description.Type,
                 Description.SubType,
                 Description.Flags,
                 Description.FieldCount,
                 static_cast<UINT16>(Size != 0 ? __builtin_offsetof(decltype(Record), Format) : 0)};
  for (UINTN Index = 0; Index < Description.FieldCount; ++Index) {
    Record.Fields[Index] = Description.Fields[Index];
  }
  for (UINTN From = 0, To = 0; To < Size; ++To) {
    Record.Format[To] = To == Split ? 0 : Description.Format[From++];
  }
  return Record;
}

template <const NodeDescription &Description>
inline constexpr auto DescribedRecordOf = DescribedRecord<Description>();

// The described parser and converter of a kind, as a table row names them or a kind's own code
// calls them: each is a jump with the record's address.
template <const NodeDescription &Description>
[[nodiscard]] DevicePathNode *ParseDescribedNode(CHAR16 *Arguments) {
  return ParseDescribedKind(Arguments, DescribedRecordOf<Description>.Kind);
}

// Neither flag is read.
template <const NodeDescription &Description>
VOID DescribedNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN = FALSE,
                         BOOLEAN = FALSE) {
  static_assert(Description.Format != nullptr,
                "a kind without a format has a converter of its own");
  DescribedKindToText(Text, Node, DescribedRecordOf<Description>.Kind);
}
