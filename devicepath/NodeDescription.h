// Node kinds described as data. A description lists a kind's fields (offset, width, how the
// field is stored, how a parser reads it from its text argument) and the format its converter
// writes. One parser and one converter serve every kind that is a fixed layout of numbers and
// GUIDs with one format; kinds whose text needs an algorithm of their own keep their own code and
// still describe their fields, so that a byte-by-byte dump of any node and the list of a
// keyword's arguments come from the same place as the conversions.
//
//   Pci(0x1F,0x7)   01 01 06 00 07 1F
//     Device    offset 5, 1 byte, TextToNumber of argument 0, printed first
//     Function  offset 4, 1 byte, TextToNumber of argument 1, printed second
//
// The described converter hands every printed number to an append as a UINT64, so its format uses
// 64-bit directives: "Pci(0x%lx,0x%lx)" prints what "Pci(0x%x,0x%x)" prints for the same fields.
// A GUID goes in as a pointer to its bytes ("%g"), and a run of bytes as a pointer to their hex
// digits ("%a"), which no argument of a number's place may be; so the format of a kind that prints
// one of them is two formats, one after the other, the second beginning at that directive:
// "Infiniband(0x%lx,\0%g,0x%lx,0x%lx,0x%lx)". The checks below hold each
// description against its packed layout and its format at compile time.
#pragma once

#include "devicepath/NodeModel.h"

// Field names, and the description each table row leads to, serve the host's dump and keyword
// list; the image leaves them out.
#ifndef DEVICEPATH_FIELD_NAMES
#define DEVICEPATH_FIELD_NAMES 0
#endif
#if DEVICEPATH_FIELD_NAMES
#define DEVICEPATH_NAME(Text) Text,
#else
#define DEVICEPATH_NAME(Text)
#endif

// How a field's bytes are stored in the node.
enum class FieldKind : UINT8 {
  Unsigned,   // little-endian number of Width bytes
  EisaId,     // compressed EISA ID: a little-endian UINT32, shown as its ID text ("PNP0A03")
  BigEndian,  // number of Width bytes, most significant byte first
  Guid,       // EFI_GUID
  Bytes,      // Width raw bytes in text order (an address, an EUI-64)
  Ipv4,       // 4 bytes in network order
  Ipv6,       // 16 bytes in network order
  NarrowText, // CHAR8 characters and their NUL (Width 0: as long as the text is)
  WideText,   // CHAR16 characters and their terminator
  NarrowRest, // CHAR8 characters to the end of the node, no terminator
  WideRest,   // CHAR16 characters to the end of the node, no terminator
  BytesRest,  // raw bytes to the end of the node
  ListRest,   // Width-byte little-endian entries to the end of the node, whole entries only
  SlotsRest,  // Width-byte address slots to the end of the node, whole slots only
};

// Where a parser takes a field's value from.
enum class FieldSource : UINT8 {
  None,     // not from the text: the field stays zero (reserved)
  Fixed,    // not from the text: the field's Value (a keyword's preset)
  Number,   // TextToNumber of the next argument, cut to the width
  Number64, // TextToNumber64 of the next argument
  Hex,      // HexTextValue of the next argument: hexadecimal with or without 0x
  Guid,     // ParseGuidText of the next argument; a refused text leaves it zero
  Custom,   // the next argument, read by the kind's own parser
  Derived,  // set by the kind's own parser from other arguments, or from none
  HexBytes, // the Width bytes that twice as many hex digits of the next argument spell, first
            // digit first; any other text leaves them zero
};

// Field flags.
constexpr UINT8 FieldPrinted = 0x01;    // the described converter prints it, in field order
constexpr UINT8 FieldEmptyValue = 0x02; // an empty argument gives Value instead of a number
constexpr UINT8 FieldSigned = 0x04;     // printed as a signed 32-bit number ("%d")
constexpr UINT8 FieldFollows = 0x08;    // starts where the previous field ends (Offset unused)
// Shown only when the node's Length is the whole layout's: a kind whose text shows less for a
// shorter node (IPv4 below 27 bytes) needs less than its layout, and its Length says so.
constexpr UINT8 FieldWholeLayoutOnly = 0x10;

// Eight bytes in the image, where the names are left out.
struct NodeField {
#if DEVICEPATH_FIELD_NAMES
  const char *Name;
#endif
  UINT8 Offset;
  UINT8 Width; // bytes; 0 for a text of its own length and for the *Rest kinds
  FieldKind Kind : 4;
  FieldSource Source : 4;
  UINT8 Flags;
  UINT32 Value; // the preset of a Fixed field, or what an empty argument gives
};

// Description flags.
constexpr UINT8 KindExactLength = 0x01;     // only a node of exactly Length bytes is this kind's
constexpr UINT8 KindTypeFromText = 0x02;    // the generic "Path": Type is the first argument
constexpr UINT8 KindSubTypeFromText = 0x04; // the generic keywords: SubType is an argument

// A node kind, or what a keyword builds. The dispatch tables take the keyword, Type and SubType
// from here; the image keeps no description, only the records made from them and what the tables
// copy out of them.
struct NodeDescription {
  const CHAR16 *Keyword; // the keyword of the kind's text form
  const NodeField *Fields;
  // The described converter's format, CHAR8 as every converter's, in two parts split at "%g" for a
  // kind that prints a GUID; null when the kind's converter is its own code.
  const CHAR8 *Format;
  // The fixed length; or, for a kind whose Length varies, the least Length its own form needs.
  UINT16 Length;
  UINT8 Type;
  UINT8 SubType;
  UINT8 Flags;
  UINT8 FieldCount;
  // The text's arguments, comma-separated, where they are not simply the fields read from the
  // text (a keyword whose parser is its own code); null otherwise.
  const char *Arguments;
};

// A description with its field count taken from the array.
template <UINTN Count>
constexpr NodeDescription DescribeNode(const CHAR16 *Keyword, UINT8 Type, UINT8 SubType,
                                       UINT16 Length, UINT8 Flags, const NodeField (&Fields)[Count],
                                       const CHAR8 *Format, const char *Arguments = nullptr) {
  static_assert(Count < 256);
  return NodeDescription{
      Keyword, Fields, Format, Length, Type, SubType, Flags, static_cast<UINT8>(Count), Arguments};
}
// A kind with no fields past its header.
constexpr NodeDescription DescribeNode(const CHAR16 *Keyword, UINT8 Type, UINT8 SubType,
                                       UINT16 Length, UINT8 Flags, const char *Arguments) {
  return NodeDescription{Keyword, nullptr, nullptr, Length, Type, SubType, Flags, 0, Arguments};
}

// A node of a kind's fixed layout with its Type and SubType, zero-filled; the first form takes
// the first Count arguments first, as CreateLayoutNode does. Null when the pool is empty.
template <typename Layout, UINTN Count>
[[nodiscard, gnu::always_inline]] inline Layout *
CreateKindNode(CHAR16 *Arguments, CHAR16 *(&Parameters)[Count], const NodeDescription &Kind) {
  return CreateLayoutNode<Layout>(Arguments, Parameters, Kind.Type, Kind.SubType);
}
template <typename Layout>
[[nodiscard, gnu::always_inline]] inline Layout *CreateKindNode(const NodeDescription &Kind) {
  return CreateLayoutNode<Layout>(Kind.Type, Kind.SubType);
}

// A field of a packed layout, its offset and width taken from the layout itself.
#define NODE_FIELD(Layout, Member, Kind, Source, Flags, Value)                                     \
  NodeField {                                                                                      \
    DEVICEPATH_NAME(#Member)                                                                       \
    static_cast<UINT8>(__builtin_offsetof(Layout, Member)),                                        \
        static_cast<UINT8>(sizeof(Layout::Member)), FieldKind::Kind, FieldSource::Source, Flags,   \
        Value                                                                                      \
  }
// A field past the fixed layout: a text or a run of entries, after the previous field or at the
// layout's end.
#define NODE_TAIL(Name, Offset, Width, Kind, Source, Flags)                                        \
  NodeField {                                                                                      \
    DEVICEPATH_NAME(Name)                                                                          \
    static_cast<UINT8>(Offset), static_cast<UINT8>(Width), FieldKind::Kind, FieldSource::Source,   \
        Flags, 0                                                                                   \
  }

// The most arguments a described parser takes, values a described converter prints, and bytes it
// prints as hex digits.
constexpr UINTN MaxDescribedArguments = 8;
constexpr UINTN MaxPrintedFields = 5;
constexpr UINTN MaxPrintedBytes = 16;

// A described kind as the parser and the converter read it: a record with no pointers, its
// fields right after this header and its format at FormatOffset from the record's start (0 for
// none). Records are built from the descriptions at compile time (DescribedRecord below), so the
// image keeps neither the descriptions nor a relocation for any of their pointers.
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

[[nodiscard]] UINT64 LoadField(const DevicePathNode *Node, const NodeField &Field);
VOID StoreField(DevicePathNode *Node, const NodeField &Field, UINT64 Value);

// For kinds with their own converter: the layout when the node has exactly its size, else the
// generic form is written and the result is null. A longer node would lose its extra bytes in a
// text that does not show them.
template <typename Layout>
[[nodiscard]] const Layout *FixedNodeOrGeneric(PoolText *Text, const DevicePathNode *Node) {
  if (Node->Length != sizeof(Layout)) {
    GenericNodeToText(Text, Node);
    return nullptr;
  }
  return reinterpret_cast<const Layout *>(Node);
}

// ---- Compile-time checks -----------------------------------------------------------------------

namespace node_description_checks {

constexpr bool IsNumberKind(FieldKind Kind) {
  return Kind == FieldKind::Unsigned || Kind == FieldKind::BigEndian || Kind == FieldKind::EisaId;
}

constexpr bool ReadsArgument(FieldSource Source) {
  return Source == FieldSource::Number || Source == FieldSource::Number64 ||
         Source == FieldSource::Hex || Source == FieldSource::Guid ||
         Source == FieldSource::Custom || Source == FieldSource::HexBytes;
}

// The printed kinds that go in as a pointer: a GUID's bytes, and the hex digits of a run of bytes.
[[nodiscard]] constexpr bool PrintedAsPointer(FieldKind Kind) {
  return Kind == FieldKind::Guid || Kind == FieldKind::Bytes;
}

constexpr bool IsTailKind(FieldKind Kind) {
  return Kind == FieldKind::NarrowText || Kind == FieldKind::WideText ||
         Kind == FieldKind::NarrowRest || Kind == FieldKind::WideRest ||
         Kind == FieldKind::BytesRest || Kind == FieldKind::ListRest ||
         Kind == FieldKind::SlotsRest;
}

// The directives of a format, in order: 'n' for a 64-bit number, 'g' for a GUID, '?' for any
// other. "%%" is no directive.
struct Directives {
  char Letters[MaxPrintedFields + 2];
  UINTN Count;
};

constexpr Directives FormatDirectives(const CHAR8 *Format) {
  Directives Found = {{}, 0};
  for (UINTN Index = 0; Format[Index] != 0; ++Index) {
    if (Format[Index] != '%') {
      continue;
    }
    ++Index;
    if (Format[Index] == '%') {
      continue;
    }
    bool Long = false;
    while (Format[Index] == '-' || Format[Index] == '+' || Format[Index] == ' ' ||
           Format[Index] == '0' || Format[Index] == ',' || Format[Index] == '.' ||
           (Format[Index] >= '1' && Format[Index] <= '9') || Format[Index] == 'l' ||
           Format[Index] == 'L') {
      Long = Long || Format[Index] == 'l' || Format[Index] == 'L';
      ++Index;
    }
    const CHAR8 Letter = Format[Index];
    char Kind = '?';
    if (Letter == 'g' || Letter == 'a') {
      Kind = Letter;
    } else if (Long && (Letter == 'x' || Letter == 'X' || Letter == 'd' || Letter == 'u')) {
      Kind = 'n';
    }
    if (Found.Count < sizeof(Found.Letters)) {
      Found.Letters[Found.Count] = Kind;
    }
    ++Found.Count;
    if (Letter == 0) {
      break;
    }
  }
  return Found;
}

constexpr UINTN TextLength(const CHAR8 *Text) {
  UINTN Length = 0;
  while (Text[Length] != 0) {
    ++Length;
  }
  return Length;
}

constexpr bool DirectivesAre(const Directives &Found, const char *Wanted, UINTN Count) {
  if (Found.Count != Count) {
    return false;
  }
  for (UINTN Index = 0; Index < Count; ++Index) {
    if (Found.Letters[Index] != Wanted[Index]) {
      return false;
    }
  }
  return true;
}

// Each field of the fixed layout lies inside it and overlaps no other, together they cover it,
// text arguments and printed values within their limits, at most one GUID or run of bytes among
// them, and a described format whose directives take the printed fields one by one: a 64-bit
// number for a number, and "%g" for a GUID or "%a" for bytes at the start of its second part.
constexpr bool Consistent(const NodeDescription &Kind, UINTN LayoutSize) {
  const bool Exact = (Kind.Flags & KindExactLength) != 0;
  if ((Exact && Kind.Length != LayoutSize) || Kind.Length < NodeHeaderSize ||
      LayoutSize < NodeHeaderSize || (Kind.FieldCount == 0) != (Kind.Fields == nullptr)) {
    return false;
  }
  UINTN Arguments = 0, Printed = 0, Covered = 0, GuidAt = MaxPrintedFields;
  char Wanted[MaxPrintedFields] = {};
  for (UINTN Index = 0; Index < Kind.FieldCount; ++Index) {
    const NodeField &Field = Kind.Fields[Index];
    if (IsTailKind(Field.Kind)) {
      if ((Field.Flags & FieldPrinted) != 0) {
        return false;
      }
    } else {
      if ((Field.Flags & FieldFollows) != 0 || Field.Offset < NodeHeaderSize || Field.Width == 0 ||
          Field.Offset + Field.Width > LayoutSize) {
        return false;
      }
      // A variable kind's least Length holds its layout, but for the fields it shows only in a
      // node of the whole layout, which lie past it and which the described converter never
      // prints.
      const bool WholeLayoutOnly = (Field.Flags & FieldWholeLayoutOnly) != 0;
      if (WholeLayoutOnly ? Exact || Field.Offset < Kind.Length || (Field.Flags & FieldPrinted) != 0
                          : Field.Offset + Field.Width > Kind.Length) {
        return false;
      }
      for (UINTN Other = 0; Other < Index; ++Other) {
        const NodeField &Before = Kind.Fields[Other];
        if (!IsTailKind(Before.Kind) && Before.Offset < Field.Offset + Field.Width &&
            Field.Offset < Before.Offset + Before.Width) {
          return false;
        }
      }
      if (IsNumberKind(Field.Kind) && Field.Width != 1 && Field.Width != 2 && Field.Width != 4 &&
          Field.Width != 8) {
        return false;
      }
      if (Field.Kind == FieldKind::Guid && Field.Width != sizeof(EFI_GUID)) {
        return false;
      }
      Covered += Field.Width;
    }
    if ((Field.Flags & FieldSigned) != 0 && Field.Width != 4) {
      return false;
    }
    if (ReadsArgument(Field.Source)) {
      ++Arguments;
    }
    if ((Field.Flags & FieldPrinted) != 0) {
      const bool Pointer = PrintedAsPointer(Field.Kind);
      if (Printed == MaxPrintedFields || !(IsNumberKind(Field.Kind) || Pointer) ||
          (Pointer && GuidAt != MaxPrintedFields) ||
          (Field.Kind == FieldKind::Bytes && Field.Width > MaxPrintedBytes)) {
        return false;
      }
      if (Pointer) {
        GuidAt = Printed;
      }
      Wanted[Printed++] = Field.Kind == FieldKind::Guid ? 'g' : Pointer ? 'a' : 'n';
    }
  }
  // Every byte of the layout is some field's, so a dump of the node leaves none unexplained.
  if (Covered != LayoutSize - NodeHeaderSize || Arguments > MaxDescribedArguments) {
    return false;
  }
  if (Kind.Format == nullptr) {
    return true;
  }
  // The numbers before a GUID in the first part, the GUID and what follows it in the second.
  const UINTN First = GuidAt < Printed ? GuidAt : Printed;
  if (!DirectivesAre(FormatDirectives(Kind.Format), Wanted, First)) {
    return false;
  }
  return First == Printed ||
         DirectivesAre(FormatDirectives(Kind.Format + TextLength(Kind.Format) + 1), Wanted + First,
                       Printed - First);
}

} // namespace node_description_checks

// Checks a description against the packed layout it describes.
#define CHECK_NODE_DESCRIPTION(Description, Layout)                                                \
  static_assert(node_description_checks::Consistent(Description, sizeof(Layout)),                  \
                #Description " does not match " #Layout)

// ---- Records -----------------------------------------------------------------------------------

template <UINTN FieldCount, UINTN FormatSize> struct DescribedKindRecord {
  DescribedKind Kind;
  NodeField Fields[FieldCount];
  CHAR8 Format[FormatSize];
};

namespace node_description_records {

// Both parts of a format that prints a GUID, each with its terminator; the one part of any other.
constexpr UINTN FormatSize(const NodeDescription &Kind) {
  if (Kind.Format == nullptr) {
    return 0;
  }
  UINTN Size = node_description_checks::TextLength(Kind.Format) + 1;
  for (UINTN Index = 0; Index < Kind.FieldCount; ++Index) {
    if ((Kind.Fields[Index].Flags & FieldPrinted) != 0 &&
        node_description_checks::PrintedAsPointer(Kind.Fields[Index].Kind)) {
      Size += node_description_checks::TextLength(Kind.Format + Size) + 1;
    }
  }
  return Size;
}

} // namespace node_description_records

// The record of a description: its numbers, a copy of its fields and of its format.
template <const NodeDescription &Description> constexpr auto DescribedRecord() {
  constexpr UINTN Size = node_description_records::FormatSize(Description);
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
  for (UINTN Index = 0; Index < Size; ++Index) {
    Record.Format[Index] = Description.Format[Index];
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
