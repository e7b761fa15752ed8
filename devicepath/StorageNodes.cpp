// Messaging storage nodes both ways. Ten kinds are a fixed layout of numbers with one format: their
// descriptions in the header are all there is of them. ATA (words, and a shorter DisplayOnly form),
// extended SAS (big-endian numbers and the topology words) and NVMe (the EUI-64 in '-' pieces) keep
// code of their own. Every kind has a fixed Length: a node of any other Length prints in the
// generic form.
//
//   Ata(Secondary,Slave,0x1)            03 01 08 00 01 01 0100
//   Sata(0x1,0xFFFF,0x0)                03 12 0A 00 0100 FFFF 0000 (an empty second argument)
//   FibreEx(0x1122334455667788,0x0000000000000001)
//                                       03 15 18 00 00000000 1122334455667788 0000000000000001
//   NVMe(0x1,00-11-22-33-44-55-66-77)   03 17 10 00 01000000 7766554433221100 (text from the end)
//   SasEx(0x0000000000005000,0x0000000000000000,0x1,SATA,External,Expanded,0x5)
//                                       03 16 18 00 0000000000005000 0000000000000000 7204 0100
#include "devicepath/StorageNodes.h"

#include "devicepath/CheckedFormat.h"
#include "devicepath/Scanners.h"

// ---- Constants ---------------------------------------------------------------------------------

namespace {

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

VOID AppendSasTopology(PoolText *Text, UINT16 Topology) {
  const UINT16 Info = Topology & TopologyInfoMask;
  if ((Topology & (TopologyInfoMask | TopologyNumberOnly)) == 0) {
    // Bits 4-6 and the bay are not shown.
    AppendNarrowText(Text, "NoTopology,0,0,0");
    return;
  }
  if (Info > TopologyWithBay || (Topology & TopologyNumberOnly) != 0) {
    AppendChecked(Text, "0x%x,0,0,0", static_cast<UINT32>(Topology));
    return;
  }
  // The drive bay last: "0" for none, or its number.
  using TopologyFormat = CheckedFormat<const CHAR16 *, const CHAR16 *, const CHAR16 *, UINT32>;
  AppendChecked(Text,
                Info == TopologyWithoutBay ? TopologyFormat("%s,%s,%s,0", LeadingArgumentsOnly{})
                                           : TopologyFormat("%s,%s,%s,0x%x"),
                (Topology & TopologySata) != 0 ? u"SATA" : u"SAS",
                (Topology & TopologyExternal) != 0 ? u"External" : u"Internal",
                (Topology & TopologyExpanded) != 0 ? u"Expanded" : u"Direct",
                static_cast<UINT32>((Topology >> TopologyBayShift) + 1));
}

// ---- Parsers -----------------------------------------------------------------------------------

DevicePathNode *ParseAtaNode(CHAR16 *Arguments) {
  CHAR16 *Parameter[3];
  auto *Node = CreateKindNode<AtaNode>(Arguments, Parameter, AtaDescription);
  if (Node == nullptr) {
    return nullptr;
  }
  Node->Channel = static_cast<UINT8>(WordOrNumber(Parameter[0], u"Secondary"));
  Node->Drive = static_cast<UINT8>(WordOrNumber(Parameter[1], u"Slave"));
  Node->Lun = static_cast<UINT16>(TextToNumber(Parameter[2]));
  return &Node->Header;
}

DevicePathNode *ParseSasExNode(CHAR16 *Arguments) {
  CHAR16 *Parameter[7];
  auto *Node = CreateKindNode<SasExNode>(Arguments, Parameter, SasExDescription);
  if (Node == nullptr) {
    return nullptr;
  }
  StoreField(&Node->Header, SasAddressField, Number64(Parameter[0]));
  StoreField(&Node->Header, SasLunField, Number64(Parameter[1]));
  Node->RelativeTargetPort = static_cast<UINT16>(TextToNumber(Parameter[2]));
  Node->DeviceTopology = ParseSasTopology(Parameter[3], Parameter[4], Parameter[5], Parameter[6]);
  return &Node->Header;
}

DevicePathNode *ParseNvmeNode(CHAR16 *Arguments) {
  CHAR16 *Parameter[2];
  auto *Node = CreateKindNode<NvmeNode>(Arguments, Parameter, NvmeDescription);
  if (Node == nullptr) {
    return nullptr;
  }
  Node->NamespaceId = static_cast<UINT32>(TextToNumber(Parameter[0]));
  // Piece k runs to the next '-' and is the byte at offset 15 - k; once the text is used up,
  // the pieces left are empty and read 0.
  UINT8 *Eui64 = reinterpret_cast<UINT8 *>(Node) + __builtin_offsetof(NvmeNode, Eui64);
  CHAR16 *Cursor = Parameter[1];
  for (UINTN Piece = 0; Piece < Eui64Pieces; ++Piece) {
    const CHAR16 *Start = Cursor;
    while (*Cursor != 0 && *Cursor != u'-') {
      ++Cursor;
    }
    if (*Cursor == u'-') {
      *Cursor++ = 0;
    }
    Eui64[Eui64Pieces - 1 - Piece] = static_cast<UINT8>(HexTextValue(Start));
  }
  return &Node->Header;
}

// ---- Converters --------------------------------------------------------------------------------

VOID AtaNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN DisplayOnly, BOOLEAN) {
  const auto *Ata = FixedNodeOrGeneric<AtaNode>(Text, Node);
  if (Ata == nullptr) {
    return;
  }
  if (DisplayOnly) {
    AppendChecked(Text, "Ata(0x%x)", static_cast<UINT32>(Ata->Lun));
    return;
  }
  // Every channel but 1 is written "Primary", every drive but 1 "Master".
  AppendChecked(Text, "Ata(%s,%s,0x%x)", Ata->Channel == 1 ? u"Secondary" : u"Primary",
                Ata->Drive == 1 ? u"Slave" : u"Master", static_cast<UINT32>(Ata->Lun));
}

VOID SasExNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN, BOOLEAN) {
  const auto *SasEx = FixedNodeOrGeneric<SasExNode>(Text, Node);
  if (SasEx == nullptr) {
    return;
  }
  AppendChecked(Text, "SasEx(0x%016lx,0x%016lx,0x%x,", LoadField(Node, SasAddressField),
                LoadField(Node, SasLunField), static_cast<UINT32>(SasEx->RelativeTargetPort));
  AppendSasTopology(Text, SasEx->DeviceTopology);
  AppendNarrowText(Text, ")");
}

VOID NvmeNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN, BOOLEAN) {
  const auto *Nvme = FixedNodeOrGeneric<NvmeNode>(Text, Node);
  if (Nvme == nullptr) {
    return;
  }
  // From the last byte to the first: the order of the text.
  const UINT8 *Eui64 = NodeBytes(Node) + __builtin_offsetof(NvmeNode, Eui64);
  AppendChecked(Text, "NVMe(0x%x,%02x-%02x-%02x-%02x-%02x-%02x-%02x-%02x)", Nvme->NamespaceId,
                Eui64[7], Eui64[6], Eui64[5], Eui64[4], Eui64[3], Eui64[2], Eui64[1], Eui64[0]);
}
