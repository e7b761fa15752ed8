// Messaging storage nodes both ways. Ten kinds are a fixed layout of numbers with one format and
// are descriptions alone; ATA (words, and a shorter DisplayOnly form), extended SAS (big-endian
// numbers and the topology words) and NVMe (the EUI-64 in '-' pieces) keep code of their own.
// Every kind has a fixed Length: a node of any other Length prints in the generic form.
//
//   Ata(Secondary,Slave,0x1)            03 01 08 00 01 01 0100
//   Sata(0x1,0xFFFF,0x0)                03 12 0A 00 0100 FFFF 0000 (an empty second argument)
//   FibreEx(0x1122334455667788,0x0000000000000001)
//                                       03 15 18 00 00000000 1122334455667788 0000000000000001
//   NVMe(0x1,00-11-22-33-44-55-66-77)   03 17 10 00 01000000 7766554433221100 (text from the end)
//   SasEx(0x0000000000005000,0x0000000000000000,0x1,SATA,External,Expanded,0x5)
//                                       03 16 18 00 0000000000005000 0000000000000000 7204 0100
#include "devicepath/StorageNodes.h"

#include "devicepath/NodeDescription.h"
#include "devicepath/Scanners.h"

// ---- Layouts -----------------------------------------------------------------------------------

namespace {

// Turns the argument text of a storage node into its packed bytes and such a node back into text.
// For ten kinds both directions are one-line calls that hand a description to shared templates, so
// layout, field order and print format are changed in the description alone. ATA, extended SAS and
// NVMe fill and print their fields by hand, so parser and converter must be changed together for
// text to read back into the same bytes. Parsers return a new node, or null when none could be
// created; converters append to the caller's text. The tables are constants, so calls share no
// state.
constexpr UINT8 AtaSubType = 0x01;
constexpr UINT8 ScsiSubType = 0x02;
constexpr UINT8 FibreSubType = 0x03;
constexpr UINT8 I1394SubType = 0x04;
constexpr UINT8 I2oSubType = 0x06;
constexpr UINT8 UnitSubType = 0x11;
constexpr UINT8 SataSubType = 0x12;
constexpr UINT8 FibreExSubType = 0x15;
constexpr UINT8 SasExSubType = 0x16;
constexpr UINT8 NvmeSubType = 0x17;
constexpr UINT8 UfsSubType = 0x19;
constexpr UINT8 SdSubType = 0x1A;
constexpr UINT8 EmmcSubType = 0x1D;

#pragma pack(push, 1)
// Nodes in a path follow one another by Length, and kinds of 5, 6 or 10 bytes exist here, so the
// next node can start at an odd or otherwise unaligned address. Packing to one byte keeps the
// offsets exact and lets the fields be read at such addresses.
struct AtaNode {
  DevicePathNode Header;
  UINT8 Channel; // 0 primary, 1 secondary
  UINT8 Drive;   // 0 master, 1 slave
  UINT16 Lun;
};
struct ScsiNode {
  DevicePathNode Header;
  UINT16 Pun;
  UINT16 Lun;
};
// Same size and offsets as FibreExNode, but both numbers are plain little-endian integers:
// 0x1122334455667788 is stored as 88 77 66 55 44 33 22 11 here and as 11 22 33 44 55 66 77 88
// there.
struct FibreNode {
  DevicePathNode Header;
  UINT32 Reserved;
  UINT64 Wwn;
  UINT64 Lun;
};
// Both numbers most significant byte first.
struct FibreExNode {
  DevicePathNode Header;
  UINT32 Reserved;
  UINT8 Wwn[8];
  UINT8 Lun[8];
};
// Reserved takes no argument and is not printed; it places Guid at offset 8.
struct I1394Node {
  DevicePathNode Header;
  UINT32 Reserved;
  UINT64 Guid;
};
struct I2oNode {
  DevicePathNode Header;
  UINT32 Tid;
};
struct UnitNode {
  DevicePathNode Header;
  UINT8 Lun;
};
struct SataNode {
  DevicePathNode Header;
  UINT16 HbaPort;
  UINT16 PortMultiplierPort; // 0xFFFF: straight on the HBA port
  UINT16 Lun;
};
// Both numbers most significant byte first.
struct SasExNode {
  DevicePathNode Header;
  UINT8 SasAddress[8];
  UINT8 Lun[8];
  UINT16 DeviceTopology;
  UINT16 RelativeTargetPort;
};
// The EUI-64 as a little-endian number: its first byte in text stands at offset 15.
struct NvmeNode {
  DevicePathNode Header;
  UINT32 NamespaceId;
  UINT64 Eui64;
};
// One byte for each number, where ScsiNode has two under the same field names.
struct UfsNode {
  DevicePathNode Header;
  UINT8 Pun;
  UINT8 Lun;
};
// SD and eMMC alike.
struct SlotNode {
  DevicePathNode Header;
  UINT8 SlotNumber;
};
#pragma pack(pop)

// These layouts are the binary format itself and the sizes become node Lengths, so a moved or
// resized field must stop the build rather than change the bytes of a path.
static_assert(sizeof(AtaNode) == 8 && __builtin_offsetof(AtaNode, Channel) == 4 &&
              __builtin_offsetof(AtaNode, Drive) == 5 && __builtin_offsetof(AtaNode, Lun) == 6);
static_assert(sizeof(ScsiNode) == 8 && __builtin_offsetof(ScsiNode, Pun) == 4 &&
              __builtin_offsetof(ScsiNode, Lun) == 6);
static_assert(sizeof(FibreNode) == 24 && __builtin_offsetof(FibreNode, Reserved) == 4 &&
              __builtin_offsetof(FibreNode, Wwn) == 8 && __builtin_offsetof(FibreNode, Lun) == 16);
static_assert(sizeof(FibreExNode) == 24 && __builtin_offsetof(FibreExNode, Reserved) == 4 &&
              __builtin_offsetof(FibreExNode, Wwn) == 8 &&
              __builtin_offsetof(FibreExNode, Lun) == 16);
static_assert(sizeof(I1394Node) == 16 && __builtin_offsetof(I1394Node, Reserved) == 4 &&
              __builtin_offsetof(I1394Node, Guid) == 8);
static_assert(sizeof(I2oNode) == 8 && __builtin_offsetof(I2oNode, Tid) == 4);
static_assert(sizeof(UnitNode) == 5 && __builtin_offsetof(UnitNode, Lun) == 4);
// Three 16-bit fields after the four header bytes give 10 bytes; padding to a multiple of four
// would give 12 and a different Length.
static_assert(sizeof(SataNode) == 10 && __builtin_offsetof(SataNode, HbaPort) == 4 &&
              __builtin_offsetof(SataNode, PortMultiplierPort) == 6 &&
              __builtin_offsetof(SataNode, Lun) == 8);
// There is no reserved field after the header, so the address starts at 4: 4 + 8 + 8 + 2 + 2 = 24.
// FibreExNode is also 24 bytes long, so only the subtype tells the two apart.
static_assert(sizeof(SasExNode) == 24 && __builtin_offsetof(SasExNode, SasAddress) == 4 &&
              __builtin_offsetof(SasExNode, Lun) == 12 &&
              __builtin_offsetof(SasExNode, DeviceTopology) == 20 &&
              __builtin_offsetof(SasExNode, RelativeTargetPort) == 22);
static_assert(sizeof(NvmeNode) == 16 && __builtin_offsetof(NvmeNode, NamespaceId) == 4 &&
              __builtin_offsetof(NvmeNode, Eui64) == 8);
static_assert(sizeof(UfsNode) == 6 && __builtin_offsetof(UfsNode, Pun) == 4 &&
              __builtin_offsetof(UfsNode, Lun) == 5);
static_assert(sizeof(SlotNode) == 5 && __builtin_offsetof(SlotNode, SlotNumber) == 4);

// One piece for each byte of the 64-bit field. NvmeNodeToText spells its eight pieces out in the
// format and does not use this constant.
constexpr UINTN Eui64Pieces = 8;

// DeviceTopology: bits 0-3 say what the rest holds, bits 8-15 the drive bay less one.
constexpr UINT16 TopologyInfoMask = 0x0F;
// Values of the low four bits, not flags: 1 means that the bay byte holds nothing, 2 that it holds
// a bay. 0 is no topology, and values above 2 have no words.
constexpr UINT16 TopologyWithoutBay = 1;
constexpr UINT16 TopologyWithBay = 2;
constexpr UINT16 TopologySata = 0x10;
// Must stay equal to 1 << TopologyLocationShift, and TopologyExpanded to 1 <<
// TopologyConnectionShift: the parser sets these bits by shifting, the converter tests them by
// mask.
constexpr UINT16 TopologyExternal = 0x20;
constexpr UINT16 TopologyExpanded = 0x40;
constexpr UINT16 TopologyNumberOnly = 0x80; // of the two connection bits, the one no word sets
constexpr UINTN TopologyLocationShift = 5;
constexpr UINTN TopologyConnectionShift = 6;
// The byte from here up stores bay 1 as 0 and bay 256 as 0xFF.
constexpr UINTN TopologyBayShift = 8;

} // namespace

// ---- Descriptions ------------------------------------------------------------------------------

namespace {

// Channel and Drive are Custom because they accept a word or a number. No field has FieldPrinted,
// in step with the null format of AtaDescription: AtaNodeToText chooses between two forms itself.
constexpr NodeField AtaFields[] = {
    NODE_FIELD(AtaNode, Channel, Unsigned, Custom, 0, 0),
    NODE_FIELD(AtaNode, Drive, Unsigned, Custom, 0, 0),
    NODE_FIELD(AtaNode, Lun, Unsigned, Number, 0, 0),
};
// The printed fields stand in the order of the arguments and of the conversions in the format of
// ScsiDescription; reorder or add to them together.
constexpr NodeField ScsiFields[] = {
    NODE_FIELD(ScsiNode, Pun, Unsigned, Number, FieldPrinted, 0),
    NODE_FIELD(ScsiNode, Lun, Unsigned, Number, FieldPrinted, 0),
};
// Reserved has the reading None and no print flag, so the text has two arguments for three fields.
constexpr NodeField FibreFields[] = {
    NODE_FIELD(FibreNode, Reserved, Unsigned, None, 0, 0),
    NODE_FIELD(FibreNode, Wwn, Unsigned, Number64, FieldPrinted, 0),
    NODE_FIELD(FibreNode, Lun, Unsigned, Number64, FieldPrinted, 0),
};
// Each big-endian number prints as its sixteen digits, which is its bytes in offset order.
constexpr NodeField FibreExFields[] = {
    NODE_FIELD(FibreExNode, Reserved, Unsigned, None, 0, 0),
    NODE_FIELD(FibreExNode, Wwn, BigEndian, Number64, FieldPrinted, 0),
    NODE_FIELD(FibreExNode, Lun, BigEndian, Number64, FieldPrinted, 0),
};
// The identifier is always hexadecimal, with or without 0x, and prints without it.
constexpr NodeField I1394Fields[] = {
    NODE_FIELD(I1394Node, Reserved, Unsigned, None, 0, 0),
    NODE_FIELD(I1394Node, Guid, Unsigned, Hex, FieldPrinted, 0),
};
constexpr NodeField I2oFields[] = {
    NODE_FIELD(I2oNode, Tid, Unsigned, Number, FieldPrinted, 0),
};
constexpr NodeField UnitFields[] = {
    NODE_FIELD(UnitNode, Lun, Unsigned, Number, FieldPrinted, 0),
};
// Only an empty second argument means "no port multiplier"; blanks read as the number 0.
constexpr NodeField SataFields[] = {
    NODE_FIELD(SataNode, HbaPort, Unsigned, Number, FieldPrinted, 0),
    NODE_FIELD(SataNode, PortMultiplierPort, Unsigned, Number, FieldPrinted | FieldEmptyValue,
               0xFFFF),
    NODE_FIELD(SataNode, Lun, Unsigned, Number, FieldPrinted, 0),
};
// Kept as named constants because ParseSasExNode and SasExNodeToText pass them to StoreField and
// LoadField; the field list uses the same two, so the byte order is stated once.
constexpr NodeField SasAddressField = NODE_FIELD(SasExNode, SasAddress, BigEndian, Number64, 0, 0);
constexpr NodeField SasLunField = NODE_FIELD(SasExNode, Lun, BigEndian, Number64, 0, 0);
// In text order: the topology comes from the last four arguments.
constexpr NodeField SasExFields[] = {
    SasAddressField,
    SasLunField,
    NODE_FIELD(SasExNode, RelativeTargetPort, Unsigned, Number, 0, 0),
    NODE_FIELD(SasExNode, DeviceTopology, Unsigned, Custom, 0, 0),
};
// Eui64 is Custom because its text is eight separate pieces rather than one number.
constexpr NodeField NvmeFields[] = {
    NODE_FIELD(NvmeNode, NamespaceId, Unsigned, Number, 0, 0),
    NODE_FIELD(NvmeNode, Eui64, Unsigned, Custom, 0, 0),
};
constexpr NodeField UfsFields[] = {
    NODE_FIELD(UfsNode, Pun, Unsigned, Number, FieldPrinted, 0),
    NODE_FIELD(UfsNode, Lun, Unsigned, Number, FieldPrinted, 0),
};
// Shared by the SD and eMMC descriptions, which differ in keyword, subtype and format only.
constexpr NodeField SlotFields[] = {
    NODE_FIELD(SlotNode, SlotNumber, Unsigned, Number, FieldPrinted, 0),
};

} // namespace

constexpr NodeDescription AtaDescription = DescribeNode(
    u"Ata", MessagingType, AtaSubType, sizeof(AtaNode), KindExactLength, AtaFields, nullptr);
constexpr NodeDescription ScsiDescription =
    DescribeNode(u"Scsi", MessagingType, ScsiSubType, sizeof(ScsiNode), KindExactLength, ScsiFields,
                 "Scsi(0x%lx,0x%lx)");
constexpr NodeDescription FibreDescription =
    DescribeNode(u"Fibre", MessagingType, FibreSubType, sizeof(FibreNode), KindExactLength,
                 FibreFields, "Fibre(0x%lx,0x%lx)");
// The fixed sixteen digits keep leading zeros: 0x5000 prints as 0x0000000000005000 here, but as
// 0x5000 in the Fibre form.
constexpr NodeDescription FibreExDescription =
    DescribeNode(u"FibreEx", MessagingType, FibreExSubType, sizeof(FibreExNode), KindExactLength,
                 FibreExFields, "FibreEx(0x%016lx,0x%016lx)");
// The text has no 0x, so the field must be read as Hex: sixteen digits ending in 10 mean 16, while
// the Number reading would take them as decimal 10.
constexpr NodeDescription I1394Description =
    DescribeNode(u"I1394", MessagingType, I1394SubType, sizeof(I1394Node), KindExactLength,
                 I1394Fields, "I1394(%016lx)");
constexpr NodeDescription I2oDescription = DescribeNode(
    u"I2O", MessagingType, I2oSubType, sizeof(I2oNode), KindExactLength, I2oFields, "I2O(0x%lx)");
constexpr NodeDescription UnitDescription =
    DescribeNode(u"Unit", MessagingType, UnitSubType, sizeof(UnitNode), KindExactLength, UnitFields,
                 "Unit(0x%lx)");
// An absent port multiplier prints as its stored value, so Sata(0x1,,0x0) comes back as
// Sata(0x1,0xFFFF,0x0), which describes the same bytes.
constexpr NodeDescription SataDescription =
    DescribeNode(u"Sata", MessagingType, SataSubType, sizeof(SataNode), KindExactLength, SataFields,
                 "Sata(0x%lx,0x%lx,0x%lx)");
// The argument names are listed here because they do not match the fields one to one: the last
// four of the seven all go into DeviceTopology. Their order is that of the Parameter indexes in
// ParseSasExNode.
constexpr NodeDescription SasExDescription = DescribeNode(
    u"SasEx", MessagingType, SasExSubType, sizeof(SasExNode), KindExactLength, SasExFields, nullptr,
    "SasAddress,Lun,RelativeTargetPort,DeviceType,Location,Connection,DriveBay");
constexpr NodeDescription NvmeDescription = DescribeNode(
    u"NVMe", MessagingType, NvmeSubType, sizeof(NvmeNode), KindExactLength, NvmeFields, nullptr);
constexpr NodeDescription UfsDescription =
    DescribeNode(u"UFS", MessagingType, UfsSubType, sizeof(UfsNode), KindExactLength, UfsFields,
                 "UFS(0x%lx,0x%lx)");
constexpr NodeDescription SdDescription = DescribeNode(
    u"SD", MessagingType, SdSubType, sizeof(SlotNode), KindExactLength, SlotFields, "SD(0x%lx)");
constexpr NodeDescription EmmcDescription =
    DescribeNode(u"eMMC", MessagingType, EmmcSubType, sizeof(SlotNode), KindExactLength, SlotFields,
                 "eMMC(0x%lx)");

CHECK_NODE_DESCRIPTION(AtaDescription, AtaNode);
CHECK_NODE_DESCRIPTION(ScsiDescription, ScsiNode);
CHECK_NODE_DESCRIPTION(FibreDescription, FibreNode);
CHECK_NODE_DESCRIPTION(FibreExDescription, FibreExNode);
CHECK_NODE_DESCRIPTION(I1394Description, I1394Node);
CHECK_NODE_DESCRIPTION(I2oDescription, I2oNode);
CHECK_NODE_DESCRIPTION(UnitDescription, UnitNode);
CHECK_NODE_DESCRIPTION(SataDescription, SataNode);
CHECK_NODE_DESCRIPTION(SasExDescription, SasExNode);
CHECK_NODE_DESCRIPTION(NvmeDescription, NvmeNode);
CHECK_NODE_DESCRIPTION(UfsDescription, UfsNode);
CHECK_NODE_DESCRIPTION(SdDescription, SlotNode);
CHECK_NODE_DESCRIPTION(EmmcDescription, SlotNode);

// ---- Words -------------------------------------------------------------------------------------

namespace {

// 1 for the word, otherwise the number the text holds. Each word pair's other word ("Primary",
// "Master", "Internal", "Direct", "NoTopology") holds no digits and so reads as 0.
[[nodiscard]] UINTN WordOrNumber(const CHAR16 *Text, const CHAR16 *WordForOne) {
  // The match is exact, so "secondary" or a word with a blank before it is not WordForOne; it goes
  // to the number reader and gives 0. The result is not limited to 0 and 1: "5" gives 5, and
  // callers mask or narrow it.
  return IsWord(Text, WordForOne) ? 1 : TextToNumber(Text);
}

// Returns the value so that it can be passed straight to StoreField. Text without digits gives 0,
// and a number above 64 bits gives all ones.
[[nodiscard]] UINT64 Number64(const CHAR16 *Text) {
  UINT64 Value = 0;
  TextToNumber64(Text, &Value);
  return Value;
}

} // namespace

// Packs four arguments into the 16-bit field. Only the exact words SATA and SAS use the last
// three; any other DeviceType is read as the number of the whole field, which is how the numeric
// form of AppendSasTopology gets back in. Example: SATA,External,Expanded,0x5 gives 0x0402 for the
// bay, then 0x10, 0x20 and 0x40, together 0x0472.
UINT16 ParseSasTopology(const CHAR16 *DeviceType, const CHAR16 *Location, const CHAR16 *Connection,
                        const CHAR16 *DriveBay) {
  const bool Sata = IsWord(DeviceType, u"SATA");
  if (!Sata && !IsWord(DeviceType, u"SAS")) {
    // The field itself; "NoTopology" holds no digits and gives 0.
    return static_cast<UINT16>(TextToNumber(DeviceType));
  }
  // Narrowed before the test for 0 below, so 0x10000 counts as no bay, just like "0" or text
  // without digits.
  const auto Bay = static_cast<UINT16>(TextToNumber(DriveBay));
  // The shift binds tighter than the OR: bay 5 gives 2 | 4 << 8 = 0x0402. Bay 256 still fits as
  // 0xFF02; the mask makes 257 wrap round to bay 1 instead of spilling out of the byte.
  UINTN Topology =
      Bay == 0 ? TopologyWithoutBay : TopologyWithBay | ((Bay - 1) & 0xFF) << TopologyBayShift;
  if (Sata) {
    Topology |= TopologySata;
  }
  // One bit is kept, so a number counts by its lowest bit: 2 reads as internal, 3 as external.
  Topology |= (WordOrNumber(Location, u"External") & 1) << TopologyLocationShift;
  // Two bits are kept, here bits 6 and 7. The word Expanded sets only bit 6; the numbers 2 and 3
  // also set bit 7, and such a field later prints as a number.
  Topology |= (WordOrNumber(Connection, u"Expanded") & 3) << TopologyConnectionShift;
  return static_cast<UINT16>(Topology);
}

// Writes exactly four comma-separated arguments in each of its three forms, because ParseSasExNode
// expects the topology at positions 3 to 6. The words are used only when they can express the
// connection bits and the low four bits; otherwise the raw field is written.
VOID AppendSasTopology(PoolText *Text, UINT16 Topology) {
  const UINT16 Info = Topology & TopologyInfoMask;
  // Bit 7 is part of the test, so a field such as 0x0080 is not reduced to NoTopology but falls
  // through to the numeric form.
  if ((Topology & (TopologyInfoMask | TopologyNumberOnly)) == 0) {
    // Bits 4-6 and the bay are not shown.
    AppendNarrowText(Text, "NoTopology,0,0,0");
    return;
  }
  // After this test Info is 1 or 2 and bit 7 is clear, which is what the word form below relies
  // on.
  if (Info > TopologyWithBay || (Topology & TopologyNumberOnly) != 0) {
    // The number holds all 16 bits, bay byte included: 0x0483 prints as 0x483,0,0,0, and
    // ParseSasTopology takes the first argument back as the whole field and ignores the zeros.
    AppendNarrowFormatted(Text, "0x%x,0,0,0", static_cast<UINT32>(Topology));
    return;
  }
  // The drive bay last: "0" for none, or its number.
  AppendNarrowFormatted(Text, Info == TopologyWithoutBay ? "%s,%s,%s,0" : "%s,%s,%s,0x%x",
                        (Topology & TopologySata) != 0 ? u"SATA" : u"SAS",
                        (Topology & TopologyExternal) != 0 ? u"External" : u"Internal",
                        (Topology & TopologyExpanded) != 0 ? u"Expanded" : u"Direct",
                        static_cast<UINT32>((Topology >> TopologyBayShift) + 1));
}

// ---- Parsers -----------------------------------------------------------------------------------

DevicePathNode *ParseAtaNode(CHAR16 *Arguments) {
  CHAR16 *Parameter[3];
  auto *Node = CreateLayoutNode<AtaNode>(Arguments, Parameter, MessagingType, AtaSubType);
  // The fields below are written through Node, so a failed creation has to leave here and pass the
  // null on.
  if (Node == nullptr) {
    return nullptr;
  }
  // Keeps the low byte of a number. Channel 2 can be stored this way, although AtaNodeToText then
  // writes it as Primary; only the value 1 comes back as Secondary.
  Node->Channel = static_cast<UINT8>(WordOrNumber(Parameter[0], u"Secondary"));
  Node->Drive = static_cast<UINT8>(WordOrNumber(Parameter[1], u"Slave"));
  Node->Lun = static_cast<UINT16>(TextToNumber(Parameter[2]));
  return &Node->Header;
}

// This parser and the one-line ones after it leave argument order, field widths and defaults to
// the description given as template argument, so a new argument is added there and not here.
DevicePathNode *ParseScsiNode(CHAR16 *Arguments) {
  return ParseDescribedNode<ScsiDescription>(Arguments);
}
DevicePathNode *ParseFibreNode(CHAR16 *Arguments) {
  return ParseDescribedNode<FibreDescription>(Arguments);
}
DevicePathNode *ParseFibreExNode(CHAR16 *Arguments) {
  return ParseDescribedNode<FibreExDescription>(Arguments);
}
DevicePathNode *ParseI1394Node(CHAR16 *Arguments) {
  return ParseDescribedNode<I1394Description>(Arguments);
}
DevicePathNode *ParseI2oNode(CHAR16 *Arguments) {
  return ParseDescribedNode<I2oDescription>(Arguments);
}
DevicePathNode *ParseUnitNode(CHAR16 *Arguments) {
  return ParseDescribedNode<UnitDescription>(Arguments);
}
DevicePathNode *ParseSataNode(CHAR16 *Arguments) {
  return ParseDescribedNode<SataDescription>(Arguments);
}
DevicePathNode *ParseUfsNode(CHAR16 *Arguments) {
  return ParseDescribedNode<UfsDescription>(Arguments);
}
DevicePathNode *ParseSdNode(CHAR16 *Arguments) {
  return ParseDescribedNode<SdDescription>(Arguments);
}
DevicePathNode *ParseEmmcNode(CHAR16 *Arguments) {
  return ParseDescribedNode<EmmcDescription>(Arguments);
}

// Seven arguments fill four fields. The indexes follow the text order, which puts
// RelativeTargetPort before the topology although it is the last field of the node.
DevicePathNode *ParseSasExNode(CHAR16 *Arguments) {
  CHAR16 *Parameter[7];
  auto *Node = CreateLayoutNode<SasExNode>(Arguments, Parameter, MessagingType, SasExSubType);
  if (Node == nullptr) {
    return nullptr;
  }
  // Goes through the field description instead of a plain assignment because the bytes are stored
  // most significant first: 0x5000 becomes 00 00 00 00 00 00 50 00.
  StoreField(&Node->Header, SasAddressField, Number64(Parameter[0]));
  StoreField(&Node->Header, SasLunField, Number64(Parameter[1]));
  Node->RelativeTargetPort = static_cast<UINT16>(TextToNumber(Parameter[2]));
  Node->DeviceTopology = ParseSasTopology(Parameter[3], Parameter[4], Parameter[5], Parameter[6]);
  return &Node->Header;
}

// Reads the namespace as a number and the EUI-64 as hexadecimal pieces split at '-', which it does
// itself because the argument splitter only cuts at commas.
DevicePathNode *ParseNvmeNode(CHAR16 *Arguments) {
  CHAR16 *Parameter[2];
  auto *Node = CreateLayoutNode<NvmeNode>(Arguments, Parameter, MessagingType, NvmeSubType);
  if (Node == nullptr) {
    return nullptr;
  }
  Node->NamespaceId = static_cast<UINT32>(TextToNumber(Parameter[0]));
  // Piece k runs to the next '-' and is the byte at offset 15 - k; once the text is used up,
  // the pieces left are empty and read 0.
  UINT8 *Eui64 = reinterpret_cast<UINT8 *>(Node) + __builtin_offsetof(NvmeNode, Eui64);
  CHAR16 *Cursor = Parameter[1];
  // Runs eight times whatever the text holds, so each byte of the field is written; text after the
  // eighth piece is ignored.
  for (UINTN Piece = 0; Piece < Eui64Pieces; ++Piece) {
    const CHAR16 *Start = Cursor;
    while (*Cursor != 0 && *Cursor != u'-') {
      ++Cursor;
    }
    // The cursor moves on only past a '-'. At the terminator it stays put, so later rounds find
    // the same empty text and never read beyond it.
    if (*Cursor == u'-') {
      *Cursor++ = 0;
    }
    // Hexadecimal without a prefix: "11" is 0x11. Only the low byte is kept, so "1FF" gives 0xFF,
    // and an empty piece between two '-' gives 0. For 00-11-22-33-44-55-66-77 the first piece goes
    // to index 7 and the last, 0x77, to index 0.
    Eui64[Eui64Pieces - 1 - Piece] = static_cast<UINT8>(HexTextValue(Start));
  }
  return &Node->Header;
}

// ---- Converters --------------------------------------------------------------------------------

VOID AtaNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN DisplayOnly, BOOLEAN) {
  const auto *Ata = FixedNodeOrGeneric<AtaNode>(Text, Node);
  // Null means that the Length did not fit the layout and the generic form was used instead, so
  // nothing more may be appended.
  if (Ata == nullptr) {
    return;
  }
  // The short form is for reading by people: it holds the Lun alone, and ParseAtaNode would take
  // that single argument as the channel.
  if (DisplayOnly) {
    AppendNarrowFormatted(Text, "Ata(0x%x)", static_cast<UINT32>(Ata->Lun));
    return;
  }
  // Every channel but 1 is written "Primary", every drive but 1 "Master".
  AppendNarrowFormatted(Text, "Ata(%s,%s,0x%x)", Ata->Channel == 1 ? u"Secondary" : u"Primary",
                        Ata->Drive == 1 ? u"Slave" : u"Master", static_cast<UINT32>(Ata->Lun));
}

// The described kinds have one text form, so this converter and the one-line ones after it ignore
// both display flags.
VOID ScsiNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN, BOOLEAN) {
  DescribedNodeToText<ScsiDescription>(Text, Node);
}
VOID FibreNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN, BOOLEAN) {
  DescribedNodeToText<FibreDescription>(Text, Node);
}
VOID FibreExNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN, BOOLEAN) {
  DescribedNodeToText<FibreExDescription>(Text, Node);
}
VOID I1394NodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN, BOOLEAN) {
  DescribedNodeToText<I1394Description>(Text, Node);
}
VOID I2oNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN, BOOLEAN) {
  DescribedNodeToText<I2oDescription>(Text, Node);
}
VOID UnitNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN, BOOLEAN) {
  DescribedNodeToText<UnitDescription>(Text, Node);
}
VOID SataNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN, BOOLEAN) {
  DescribedNodeToText<SataDescription>(Text, Node);
}
VOID UfsNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN, BOOLEAN) {
  DescribedNodeToText<UfsDescription>(Text, Node);
}
VOID SdNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN, BOOLEAN) {
  DescribedNodeToText<SdDescription>(Text, Node);
}
// Same layout as SD; the description supplies the other keyword, so the text reads back into the
// eMMC subtype.
VOID EmmcNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN, BOOLEAN) {
  DescribedNodeToText<EmmcDescription>(Text, Node);
}

// Builds one text in three appends: the first ends with a comma, AppendSasTopology adds its four
// arguments without one at either end, and the last closes the parenthesis.
VOID SasExNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN, BOOLEAN) {
  const auto *SasEx = FixedNodeOrGeneric<SasExNode>(Text, Node);
  if (SasEx == nullptr) {
    return;
  }
  // LoadField undoes the big-endian storage, so the sixteen digits show the bytes in offset order,
  // zeros included.
  AppendNarrowFormatted(Text, "SasEx(0x%016lx,0x%016lx,0x%x,", LoadField(Node, SasAddressField),
                        LoadField(Node, SasLunField),
                        static_cast<UINT32>(SasEx->RelativeTargetPort));
  AppendSasTopology(Text, SasEx->DeviceTopology);
  AppendNarrowText(Text, ")");
}

VOID NvmeNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN, BOOLEAN) {
  const auto *Nvme = FixedNodeOrGeneric<NvmeNode>(Text, Node);
  // The pieces below reach up to offset 15, so a node of another Length must not get past this
  // point.
  if (Nvme == nullptr) {
    return;
  }
  // From the last byte to the first: the order of the text.
  const UINT8 *Eui64 = NodeBytes(Node) + __builtin_offsetof(NvmeNode, Eui64);
  // Two digits for each byte keep the pieces even, so a byte of 5 prints as 05. Index 7 comes
  // first, mirroring the order in which ParseNvmeNode stores the pieces; changing one side alone
  // would reverse the identifier.
  AppendNarrowFormatted(Text, "NVMe(0x%x,%02x-%02x-%02x-%02x-%02x-%02x-%02x-%02x)",
                        Nvme->NamespaceId, Eui64[7], Eui64[6], Eui64[5], Eui64[4], Eui64[3],
                        Eui64[2], Eui64[1], Eui64[0]);
}
