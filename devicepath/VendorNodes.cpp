// Vendor-defined nodes both ways.
//
//   VenHw(8BE4DF61-93CA-11D2-AA0D-00E098032B8C,0A1B)
//                      01 04 16 00  61 DF E4 8B CA 93 D2 11 AA 0D 00 E0 98 03 2B 8C  0A 1B
//   VenPcAnsi()        03 0A 14 00  53 47 C1 E0 BE F9 D2 11 9A 0C 00 90 27 3F C1 4D
//   UartFlowCtrl(XonXoff)          the flow-control GUID, then 02 00 00 00
//   SAS(0x10,0x1,0x2,SATA,External,Expanded,0,0x0)
//                      the SAS GUID, Reserved, SasAddress, Lun, DeviceTopology 0x71, port 2
//
// A vendor node prints as Ven<Hw|Msg|Media>(GUID[,data]), every data byte shown, so the text
// reads back into the same bytes. With AllowShortcuts a messaging vendor node of a known GUID
// prints its own keyword instead; those forms show only their own fields.
#include "devicepath/VendorNodes.h"

#include "base/Memory.h"
#include "base/StringLength.h"
#include "devicepath/CheckedFormat.h"
#include "devicepath/Scanners.h"
#include "devicepath/StorageNodes.h"
#include "devicepath/Tables.h"

// ---- Known GUIDs -------------------------------------------------------------------------------

namespace {

constexpr UINTN VendorGuidOffset = __builtin_offsetof(VendorNode, VendorGuid);

// The messaging vendor GUIDs with a keyword of their own, in the order the converter compares
// them.
enum KnownVendor : UINTN {
  PcAnsiTerminal,
  Vt100Terminal,
  Vt100PlusTerminal,
  VtUtf8Terminal,
  UartFlowControl,
  SasDevice,
  DebugPort,
  KnownVendorCount,
};

constexpr EFI_GUID KnownVendorGuids[] = {
    {0xE0C14753, 0xF9BE, 0x11D2, {0x9A, 0x0C, 0x00, 0x90, 0x27, 0x3F, 0xC1, 0x4D}},
    {0xDFA66065, 0xB419, 0x11D3, {0x9A, 0x2D, 0x00, 0x90, 0x27, 0x3F, 0xC1, 0x4D}},
    {0x7BAEC70B, 0x57E0, 0x4C76, {0x8E, 0x87, 0x2F, 0x9E, 0x28, 0x08, 0x83, 0x43}},
    {0xAD15A0D6, 0x8BEC, 0x4ACF, {0xA0, 0x73, 0xD0, 0x1D, 0xE7, 0x7E, 0x2D, 0x88}},
    {0x37499A9D, 0x542F, 0x4C89, {0xA0, 0x26, 0x35, 0xDA, 0x14, 0x20, 0x94, 0xE4}},
    {0xD487DDB4, 0x008B, 0x11D9, {0xAF, 0xDC, 0x00, 0x10, 0x83, 0xFF, 0xCA, 0x4D}},
    {0xEBA4E8D2, 0x3858, 0x41EC, {0xA2, 0x81, 0x26, 0x47, 0xBA, 0x96, 0x60, 0xD0}},
};
// Each GUID's keyword, by its row of TextToNodeTable.
constexpr UINT8 KnownVendorRows[] = {
    KeywordRowOf(VenPcAnsiDescription),       KeywordRowOf(VenVt100Description),
    KeywordRowOf(VenVt100PlusDescription),    KeywordRowOf(VenUtf8Description),
    KeywordRowOf(UartFlowControlDescription), KeywordRowOf(SasVendorDescription),
    KeywordRowOf(DebugPortDescription)};
static_assert(sizeof(KnownVendorGuids) / sizeof(KnownVendorGuids[0]) == KnownVendorCount &&
              sizeof(KnownVendorRows) == KnownVendorCount);

// FlowControlMap values 0 to 2; bits 0-1 equal to 3 have no word.
constexpr CHAR16 FlowControlWords[] = u"None\0Hardware\0XonXoff";
constexpr UINTN FlowControlWordCount = 3;
constexpr UINT32 FlowControlMask = 0x3;

} // namespace

// ---- Parsers -----------------------------------------------------------------------------------

namespace {

// A vendor node of this type and subtype from a GUID and data bytes in hex.
[[nodiscard]] DevicePathNode *ParseVendorNode(CHAR16 *Arguments, UINT8 Type, UINT8 SubType) {
  CHAR16 *Parameter[2];
  TakeParameters(Arguments, Parameter, 2);
  const CHAR16 *GuidText = Parameter[0], *DataText = Parameter[1];
  const UINTN Digits = WideLength(DataText, TextScanBound);
  // An odd last digit still gets its byte, as a byte of malformed data does: the bytes of an
  // odd text are left zero, as they are for a text with a character that is not a hex digit.
  const UINTN DataSize = (Digits + 1) / 2;
  DevicePathNode *Node = CreateSizedNode(Type, SubType, sizeof(VendorNode) + DataSize);
  if (Node == nullptr) {
    return nullptr;
  }
  UINT8 *Bytes = reinterpret_cast<UINT8 *>(Node);
  // A refused GUID leaves it zero, refused data leaves the bytes zero.
  static_cast<VOID>(
      ParseGuidText(GuidText, reinterpret_cast<EFI_GUID *>(Bytes + VendorGuidOffset)));
  if (Digits % 2 == 0) {
    static_cast<VOID>(HexTextToBytes(DataText, Digits, Bytes + sizeof(VendorNode), DataSize));
  }
  return Node;
}

} // namespace

DevicePathNode *ParseVenHwNode(CHAR16 *Arguments) {
  return ParseVendorNode(Arguments, VenHwDescription.Type, VenHwDescription.SubType);
}

DevicePathNode *ParseVenMsgNode(CHAR16 *Arguments) {
  return ParseVendorNode(Arguments, VenMsgDescription.Type, VenMsgDescription.SubType);
}

DevicePathNode *ParseVenMediaNode(CHAR16 *Arguments) {
  return ParseVendorNode(Arguments, VenMediaDescription.Type, VenMediaDescription.SubType);
}

namespace {

// A messaging vendor node of Length bytes with a known GUID, the rest zero.
[[nodiscard]] DevicePathNode *CreateKnownVendorNode(KnownVendor Vendor, UINT16 Length) {
  DevicePathNode *Node = CreateNode(VenMsgDescription.Type, VenMsgDescription.SubType, Length);
  if (Node != nullptr) {
    CopyBuffer(reinterpret_cast<UINT8 *>(Node) + VendorGuidOffset, &KnownVendorGuids[Vendor],
               sizeof(EFI_GUID));
  }
  return Node;
}

} // namespace

DevicePathNode *ParseVenPcAnsiNode(CHAR16 *) {
  return CreateKnownVendorNode(PcAnsiTerminal, sizeof(VendorNode));
}

DevicePathNode *ParseVenVt100Node(CHAR16 *) {
  return CreateKnownVendorNode(Vt100Terminal, sizeof(VendorNode));
}

DevicePathNode *ParseVenVt100PlusNode(CHAR16 *) {
  return CreateKnownVendorNode(Vt100PlusTerminal, sizeof(VendorNode));
}

DevicePathNode *ParseVenUtf8Node(CHAR16 *) {
  return CreateKnownVendorNode(VtUtf8Terminal, sizeof(VendorNode));
}

DevicePathNode *ParseDebugPortNode(CHAR16 *) {
  return CreateKnownVendorNode(DebugPort, sizeof(VendorNode));
}

DevicePathNode *ParseUartFlowControlNode(CHAR16 *Arguments) {
  CHAR16 *Parameter[1];
  TakeParameters(Arguments, Parameter, 1);
  auto *Node = reinterpret_cast<UartFlowControlNode *>(
      CreateKnownVendorNode(UartFlowControl, sizeof(UartFlowControlNode)));
  if (Node == nullptr) {
    return nullptr;
  }
  // Words only: "None", any other text and a number alike give 0.
  const UINTN Map = FindWord(Parameter[0], FlowControlWords, FlowControlWordCount);
  Node->FlowControlMap = Map < FlowControlWordCount ? static_cast<UINT32>(Map) : 0;
  return &Node->Header;
}

DevicePathNode *ParseSasVendorNode(CHAR16 *Arguments) {
  CHAR16 *Parameter[8];
  TakeParameters(Arguments, Parameter, 8);
  auto *Node =
      reinterpret_cast<SasVendorNode *>(CreateKnownVendorNode(SasDevice, sizeof(SasVendorNode)));
  if (Node == nullptr) {
    return nullptr;
  }
  // TextToNumber reads the same 64-bit value as TextToNumber64.
  Node->SasAddress = TextToNumber(Parameter[0]);
  Node->Lun = TextToNumber(Parameter[1]);
  Node->RelativeTargetPort = static_cast<UINT16>(TextToNumber(Parameter[2]));
  Node->DeviceTopology = ParseSasTopology(Parameter[3], Parameter[4], Parameter[5], Parameter[6]);
  Node->Reserved = static_cast<UINT32>(TextToNumber(Parameter[7]));
  return &Node->Header;
}

// ---- Converter ---------------------------------------------------------------------------------

namespace {

// "UartFlowCtrl(word)"; false, with nothing written, when the node is too short for its map or
// the map has no word, so that it takes the vendor form, which shows every byte.
bool FlowControlToText(PoolText *Text, const DevicePathNode *Node) {
  if (Node->Length < sizeof(UartFlowControlNode)) {
    return false;
  }
  const UINT32 Map =
      reinterpret_cast<const UartFlowControlNode *>(Node)->FlowControlMap & FlowControlMask;
  if (Map == FlowControlMask) {
    return false;
  }
  AppendChecked(Text, "UartFlowCtrl(%s)", WordAt(FlowControlWords, Map));
  return true;
}

// The SAS form; false, with nothing written, when the node is too short for it.
bool SasToText(PoolText *Text, const DevicePathNode *Node) {
  if (Node->Length < sizeof(SasVendorNode)) {
    return false;
  }
  const auto *Sas = reinterpret_cast<const SasVendorNode *>(Node);
  AppendChecked(Text, "SAS(0x%lx,0x%lx,0x%x,", Sas->SasAddress, Sas->Lun,
                static_cast<UINT32>(Sas->RelativeTargetPort));
  AppendSasTopology(Text, Sas->DeviceTopology);
  AppendChecked(Text, ",0x%x)", Sas->Reserved);
  return true;
}

// The short form of a messaging vendor node of a known GUID; false when it has none.
bool KnownVendorToText(PoolText *Text, const DevicePathNode *Node) {
  const UINTN Vendor = FindGuid(reinterpret_cast<const UINT8 *>(Node) + VendorGuidOffset,
                                KnownVendorGuids, KnownVendorCount);
  switch (Vendor) {
  case KnownVendorCount:
    return false;
  case UartFlowControl:
    return FlowControlToText(Text, Node);
  case SasDevice:
    return SasToText(Text, Node);
  default:
    AppendChecked(Text, "%s()", RowKeyword(KnownVendorRows[Vendor]));
    return true;
  }
}

} // namespace

VOID VendorNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN, BOOLEAN AllowShortcuts) {
  if (NodeLayoutOrGeneric<VendorNode>(Text, Node) == nullptr) {
    return;
  }
  if (Node->Type == MessagingType && AllowShortcuts && KnownVendorToText(Text, Node)) {
    return;
  }
  // By type: hardware, messaging, media; no other type has a vendor row.
  static constexpr CHAR8 Prefixes[][6] = {"?", "Hw", "?", "Msg", "Media"};
  const CHAR8 *Prefix =
      Prefixes[Node->Type < sizeof(Prefixes) / sizeof(Prefixes[0]) ? Node->Type : 0];
  const auto *Bytes = reinterpret_cast<const UINT8 *>(Node);
  AppendChecked(Text, "Ven%a(%g", Prefix, Bytes + VendorGuidOffset);
  const UINTN DataSize = Node->Length - sizeof(VendorNode);
  if (DataSize != 0) {
    AppendNarrowText(Text, ",");
    AppendHexBytes(Text, Bytes + sizeof(VendorNode), DataSize);
  }
  AppendNarrowText(Text, ")");
}
