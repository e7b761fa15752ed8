// Node kinds described as data: the model. A description lists a kind's fields (offset, width,
// how the field is stored, how a parser reads it from its text argument) and the format its
// converter writes. One parser and one converter serve every kind that is a fixed layout of
// numbers, GUIDs and bytes with one format (DescribedRecords.h); kinds whose text needs an
// algorithm of their own keep their own code and still describe their fields, so that a
// byte-by-byte dump of any node and the list of a keyword's arguments come from the same place as
// the conversions. NodeDescriptionChecks.h holds each description against its packed layout and
// its format at compile time.
//
//   Pci(0x1F,0x7)   01 01 06 00 07 1F
//     Device    offset 5, 1 byte, TextToNumber of argument 0, printed first
//     Function  offset 4, 1 byte, TextToNumber of argument 1, printed second
//
// The described converter hands every printed number to an append as a UINT64, so its format uses
// 64-bit directives: "Pci(0x%lx,0x%lx)" prints what "Pci(0x%x,0x%x)" prints for the same fields.
// A GUID goes in as "%g" and a run of bytes as "%a", their hex digits: "Bluetooth(%a)".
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
constexpr UINT8 FieldSigned = 0x04;     // a signed 32-bit number: widened with its sign, "%ld"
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
  // The described converter's format, CHAR8 as every converter's; null when the kind's converter
  // is its own code.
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

// Whether a node of Length bytes is of the kind by its Length: exactly the kind's Length for a
// kind of exact length, at least it for any other.
[[nodiscard]] constexpr bool LengthFitsKind(UINTN Length, UINT8 KindFlags, UINTN KindLength) {
  return (KindFlags & KindExactLength) != 0 ? Length == KindLength : Length >= KindLength;
}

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

// The most arguments the described parser takes, values the described converter prints, and
// bytes it prints as hex digits.
constexpr UINTN MaxDescribedArguments = 8;
constexpr UINTN MaxPrintedFields = 5;
constexpr UINTN MaxPrintedBytes = 16;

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

// Width bytes as a number, little-endian or most significant byte first; no byte past the
// eighth is read.
[[nodiscard]] inline UINT64 LoadNumber(const UINT8 *Bytes, UINTN Width, bool BigEndian) {
  UINT64 Value = 0;
  for (UINTN Index = 0; Index < Width && Index < sizeof(Value); ++Index) {
    const UINTN Shift = BigEndian ? Width - 1 - Index : Index;
    Value |= static_cast<UINT64>(Bytes[Index]) << (8 * Shift);
  }
  return Value;
}

// A field's number: zero-extended, or sign-extended from 32 bits for a signed field; big-endian
// fields are read and written most significant byte first.
[[nodiscard]] UINT64 LoadField(const DevicePathNode *Node, const NodeField &Field);
VOID StoreField(DevicePathNode *Node, const NodeField &Field, UINT64 Value);
