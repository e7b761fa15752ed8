// USB and UART nodes both ways.
//
//   USB(0x2,0x0)                              03 05 06 00 02 00
//   UsbMassStorage(0x781,0x5581,0x6,0x50)     03 0F 0B 00 81 07 81 55 08 06 50
//   UsbWwid(0x781,0x5581,0x0,"AB")            03 10 0E 00 00 00 81 07 81 55 41 00 42 00
//   Uart(115200,8,N,1)                        03 0E 13 00 00000000 00C2010000000000 08 01 01
//
// The USB node is a description served by the described parser and converter. A USB class node
// prints with the keyword whose preset it matches, and lists exactly the values that keyword's
// parser reads, so every form reads back into the same node. The WWID serial number has no
// terminator of its own: the node's Length bounds it.
#include "devicepath/UsbNodes.h"

#include "base/Memory.h"
#include "base/StringLength.h"
#include "devicepath/NodeDescription.h"
#include "devicepath/Scanners.h"
#include "devicepath/Tables.h"

// ---- Layouts -----------------------------------------------------------------------------------

namespace {

constexpr UINT8 UsbSubType = 0x05;
constexpr UINT8 UartSubType = 0x0E;
constexpr UINT8 UsbClassSubType = 0x0F;
constexpr UINT8 UsbWwidSubType = 0x10;

#pragma pack(push, 1)
struct UsbNode {
  DevicePathNode Header;
  UINT8 ParentPortNumber;
  UINT8 InterfaceNumber;
};
struct UsbClassNode {
  DevicePathNode Header;
  UINT16 VendorId;
  UINT16 ProductId;
  UINT8 DeviceClass;
  UINT8 DeviceSubClass;
  UINT8 DeviceProtocol;
};
// Followed by the serial number's CHAR16 characters, up to Length.
struct UsbWwidNode {
  DevicePathNode Header;
  UINT16 InterfaceNumber;
  UINT16 VendorId;
  UINT16 ProductId;
};
struct UartNode {
  DevicePathNode Header;
  UINT32 Reserved;
  UINT64 BaudRate;
  UINT8 DataBits;
  UINT8 Parity;
  UINT8 StopBits;
};
#pragma pack(pop)

static_assert(sizeof(UsbNode) == 6 && __builtin_offsetof(UsbNode, ParentPortNumber) == 4 &&
              __builtin_offsetof(UsbNode, InterfaceNumber) == 5);
static_assert(sizeof(UsbClassNode) == 11 && __builtin_offsetof(UsbClassNode, VendorId) == 4 &&
              __builtin_offsetof(UsbClassNode, ProductId) == 6 &&
              __builtin_offsetof(UsbClassNode, DeviceClass) == 8 &&
              __builtin_offsetof(UsbClassNode, DeviceSubClass) == 9 &&
              __builtin_offsetof(UsbClassNode, DeviceProtocol) == 10);
static_assert(sizeof(UsbWwidNode) == 10 && __builtin_offsetof(UsbWwidNode, InterfaceNumber) == 4 &&
              __builtin_offsetof(UsbWwidNode, VendorId) == 6 &&
              __builtin_offsetof(UsbWwidNode, ProductId) == 8);
static_assert(sizeof(UartNode) == 19 && __builtin_offsetof(UartNode, Reserved) == 4 &&
              __builtin_offsetof(UartNode, BaudRate) == 8 &&
              __builtin_offsetof(UartNode, DataBits) == 16 &&
              __builtin_offsetof(UartNode, Parity) == 17 &&
              __builtin_offsetof(UartNode, StopBits) == 18);

// The classes with a keyword of their own, in the order the converter looks for them, which is
// the order of their rows in TextToNodeTable: each fixes the class, and the subclass where it is
// not 0. Any other node is written with "UsbClass",
// which takes both from the text.
enum UsbClassKeyword : UINTN {
  AudioKeyword,
  CdcControlKeyword,
  HidKeyword,
  ImageKeyword,
  PrinterKeyword,
  MassStorageKeyword,
  HubKeyword,
  CdcDataKeyword,
  SmartCardKeyword,
  VideoKeyword,
  DiagnosticKeyword,
  WirelessKeyword,
  DeviceFirmwareUpdateKeyword,
  IrdaBridgeKeyword,
  TestAndMeasurementKeyword,
  UsbClassKeywordCount,
};
constexpr UINT8 KeywordClasses[] = {0x01, 0x02, 0x03, 0x06, 0x07, 0x08, 0x09, 0x0A,
                                    0x0B, 0x0E, 0xDC, 0xE0, 0xFE, 0xFE, 0xFE};
constexpr UINT8 KeywordSubClasses[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x02, 0x03};
static_assert(sizeof(KeywordClasses) == UsbClassKeywordCount &&
              sizeof(KeywordSubClasses) == UsbClassKeywordCount);

constexpr UsbClassPreset AnyClass = {1, 0, 1, 0};

constexpr UsbClassPreset KeywordPreset(UsbClassKeyword Keyword) {
  return {0, KeywordClasses[Keyword], KeywordSubClasses[Keyword] == 0, KeywordSubClasses[Keyword]};
}

// "DEFAULT" for the baud rate and the data bits.
constexpr UINT64 DefaultBaudRate = 115200;
constexpr UINT8 DefaultDataBits = 8;

// Parity 0 to 5 by letter, stop bits 0 to 3 by word.
constexpr CHAR16 ParityLetters[] = u"DNEOMS";
constexpr UINT8 ParityCount = 6;
constexpr CHAR16 StopBitsWords[] = u"D\0001\0001.5\0002";
constexpr UINT8 StopBitsCount = 4;

} // namespace

// ---- Descriptions ------------------------------------------------------------------------------

namespace {

constexpr NodeField UsbFields[] = {
    NODE_FIELD(UsbNode, ParentPortNumber, Unsigned, Number, FieldPrinted, 0),
    NODE_FIELD(UsbNode, InterfaceNumber, Unsigned, Number, FieldPrinted, 0),
};

// A class keyword's fields: what its preset fixes, the rest from the text, all ones when empty.
template <UsbClassPreset Preset>
constexpr NodeField UsbClassFields[] = {
    NODE_FIELD(UsbClassNode, VendorId, Unsigned, Number, FieldEmptyValue, 0xFFFF),
    NODE_FIELD(UsbClassNode, ProductId, Unsigned, Number, FieldEmptyValue, 0xFFFF),
    Preset.ClassFromText != 0
        ? NODE_FIELD(UsbClassNode, DeviceClass, Unsigned, Number, FieldEmptyValue, 0xFF)
        : NODE_FIELD(UsbClassNode, DeviceClass, Unsigned, Fixed, 0, Preset.Class),
    Preset.SubClassFromText != 0
        ? NODE_FIELD(UsbClassNode, DeviceSubClass, Unsigned, Number, FieldEmptyValue, 0xFF)
        : NODE_FIELD(UsbClassNode, DeviceSubClass, Unsigned, Fixed, 0, Preset.SubClass),
    NODE_FIELD(UsbClassNode, DeviceProtocol, Unsigned, Number, FieldEmptyValue, 0xFF),
};

template <UsbClassPreset Preset>
constexpr NodeDescription UsbClassKeywordDescription(const CHAR16 *Keyword) {
  return DescribeNode(Keyword, MessagingType, UsbClassSubType, sizeof(UsbClassNode),
                      KindExactLength, UsbClassFields<Preset>, nullptr);
}

constexpr NodeField UsbWwidFields[] = {
    NODE_FIELD(UsbWwidNode, VendorId, Unsigned, Number, 0, 0),
    NODE_FIELD(UsbWwidNode, ProductId, Unsigned, Number, 0, 0),
    NODE_FIELD(UsbWwidNode, InterfaceNumber, Unsigned, Number, 0, 0),
    NODE_TAIL("SerialNumber", sizeof(UsbWwidNode), 0, WideRest, Custom, 0),
};

constexpr NodeField UartFields[] = {
    NODE_FIELD(UartNode, Reserved, Unsigned, None, 0, 0),
    NODE_FIELD(UartNode, BaudRate, Unsigned, Custom, 0, 0),
    NODE_FIELD(UartNode, DataBits, Unsigned, Custom, 0, 0),
    NODE_FIELD(UartNode, Parity, Unsigned, Custom, 0, 0),
    NODE_FIELD(UartNode, StopBits, Unsigned, Custom, 0, 0),
};

} // namespace

constexpr NodeDescription UsbDescription =
    DescribeNode(u"USB", MessagingType, UsbSubType, sizeof(UsbNode), KindExactLength, UsbFields,
                 "USB(0x%lx,0x%lx)");
// The least node has an empty serial number.
constexpr NodeDescription UsbWwidDescription = DescribeNode(
    u"UsbWwid", MessagingType, UsbWwidSubType, sizeof(UsbWwidNode), 0, UsbWwidFields, nullptr);
constexpr NodeDescription UartDescription = DescribeNode(
    u"Uart", MessagingType, UartSubType, sizeof(UartNode), KindExactLength, UartFields, nullptr);
constexpr NodeDescription UsbClassDescription = UsbClassKeywordDescription<AnyClass>(u"UsbClass");
constexpr NodeDescription UsbAudioDescription =
    UsbClassKeywordDescription<KeywordPreset(AudioKeyword)>(u"UsbAudio");
constexpr NodeDescription UsbCdcControlDescription =
    UsbClassKeywordDescription<KeywordPreset(CdcControlKeyword)>(u"UsbCDCControl");
constexpr NodeDescription UsbHidDescription =
    UsbClassKeywordDescription<KeywordPreset(HidKeyword)>(u"UsbHID");
constexpr NodeDescription UsbImageDescription =
    UsbClassKeywordDescription<KeywordPreset(ImageKeyword)>(u"UsbImage");
constexpr NodeDescription UsbPrinterDescription =
    UsbClassKeywordDescription<KeywordPreset(PrinterKeyword)>(u"UsbPrinter");
constexpr NodeDescription UsbMassStorageDescription =
    UsbClassKeywordDescription<KeywordPreset(MassStorageKeyword)>(u"UsbMassStorage");
constexpr NodeDescription UsbHubDescription =
    UsbClassKeywordDescription<KeywordPreset(HubKeyword)>(u"UsbHub");
constexpr NodeDescription UsbCdcDataDescription =
    UsbClassKeywordDescription<KeywordPreset(CdcDataKeyword)>(u"UsbCDCData");
constexpr NodeDescription UsbSmartCardDescription =
    UsbClassKeywordDescription<KeywordPreset(SmartCardKeyword)>(u"UsbSmartCard");
constexpr NodeDescription UsbVideoDescription =
    UsbClassKeywordDescription<KeywordPreset(VideoKeyword)>(u"UsbVideo");
constexpr NodeDescription UsbDiagnosticDescription =
    UsbClassKeywordDescription<KeywordPreset(DiagnosticKeyword)>(u"UsbDiagnostic");
constexpr NodeDescription UsbWirelessDescription =
    UsbClassKeywordDescription<KeywordPreset(WirelessKeyword)>(u"UsbWireless");
constexpr NodeDescription UsbDeviceFirmwareUpdateDescription =
    UsbClassKeywordDescription<KeywordPreset(DeviceFirmwareUpdateKeyword)>(
        u"UsbDeviceFirmwareUpdate");
constexpr NodeDescription UsbIrdaBridgeDescription =
    UsbClassKeywordDescription<KeywordPreset(IrdaBridgeKeyword)>(u"UsbIrdaBridge");
constexpr NodeDescription UsbTestAndMeasurementDescription =
    UsbClassKeywordDescription<KeywordPreset(TestAndMeasurementKeyword)>(u"UsbTestAndMeasurement");

CHECK_NODE_DESCRIPTION(UsbDescription, UsbNode);
CHECK_NODE_DESCRIPTION(UsbWwidDescription, UsbWwidNode);
CHECK_NODE_DESCRIPTION(UartDescription, UartNode);
CHECK_NODE_DESCRIPTION(UsbClassDescription, UsbClassNode);
CHECK_NODE_DESCRIPTION(UsbAudioDescription, UsbClassNode);
CHECK_NODE_DESCRIPTION(UsbCdcControlDescription, UsbClassNode);
CHECK_NODE_DESCRIPTION(UsbHidDescription, UsbClassNode);
CHECK_NODE_DESCRIPTION(UsbImageDescription, UsbClassNode);
CHECK_NODE_DESCRIPTION(UsbPrinterDescription, UsbClassNode);
CHECK_NODE_DESCRIPTION(UsbMassStorageDescription, UsbClassNode);
CHECK_NODE_DESCRIPTION(UsbHubDescription, UsbClassNode);
CHECK_NODE_DESCRIPTION(UsbCdcDataDescription, UsbClassNode);
CHECK_NODE_DESCRIPTION(UsbSmartCardDescription, UsbClassNode);
CHECK_NODE_DESCRIPTION(UsbVideoDescription, UsbClassNode);
CHECK_NODE_DESCRIPTION(UsbDiagnosticDescription, UsbClassNode);
CHECK_NODE_DESCRIPTION(UsbWirelessDescription, UsbClassNode);
CHECK_NODE_DESCRIPTION(UsbDeviceFirmwareUpdateDescription, UsbClassNode);
CHECK_NODE_DESCRIPTION(UsbIrdaBridgeDescription, UsbClassNode);
CHECK_NODE_DESCRIPTION(UsbTestAndMeasurementDescription, UsbClassNode);

// ---- USB ---------------------------------------------------------------------------------------

DevicePathNode *ParseUsbNode(CHAR16 *Arguments) {
  return ParseDescribedNode<UsbDescription>(Arguments);
}

VOID UsbNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN, BOOLEAN) {
  DescribedNodeToText<UsbDescription>(Text, Node);
}

// ---- USB class ---------------------------------------------------------------------------------

namespace {

// An empty argument gives all ones, cut to the field like any number; "0" gives 0.
[[nodiscard]] UINTN NumberOrAllOnes(const CHAR16 *Argument) {
  return Argument[0] == 0 ? MAX_UINTN : TextToNumber(Argument);
}

} // namespace

DevicePathNode *ParseUsbClassNode(CHAR16 *Arguments, UsbClassPreset Preset) {
  auto *Node = CreateLayoutNode<UsbClassNode>(MessagingType, UsbClassSubType);
  if (Node == nullptr) {
    return nullptr;
  }
  Node->DeviceClass = Preset.Class;
  Node->DeviceSubClass = Preset.SubClass;
  // The five codes in text order, the two IDs of two bytes each first: each one the preset does
  // not fix is the next argument.
  const UINT8 FromText[] = {1, 1, Preset.ClassFromText, Preset.SubClassFromText, 1};
  UINT8 *Code = reinterpret_cast<UINT8 *>(Node) + __builtin_offsetof(UsbClassNode, VendorId);
  CHAR16 *Cursor = Arguments;
  for (UINTN Index = 0; Index < sizeof(FromText); ++Index) {
    const UINTN Width = Index < 2 ? sizeof(UINT16) : sizeof(UINT8);
    if (FromText[Index] != 0) {
      const UINTN Value = NumberOrAllOnes(NextParameter(&Cursor));
      Code[0] = static_cast<UINT8>(Value);
      Code[Width - 1] = static_cast<UINT8>(Value >> (8 * (Width - 1)));
    }
    Code += Width;
  }
  return &Node->Header;
}

DevicePathNode *ParseUsbClassNode(CHAR16 *Arguments) {
  return ParseUsbClassNode(Arguments, AnyClass);
}
DevicePathNode *ParseUsbAudioNode(CHAR16 *Arguments) {
  return ParseUsbClassNode(Arguments, KeywordPreset(AudioKeyword));
}
DevicePathNode *ParseUsbCdcControlNode(CHAR16 *Arguments) {
  return ParseUsbClassNode(Arguments, KeywordPreset(CdcControlKeyword));
}
DevicePathNode *ParseUsbHidNode(CHAR16 *Arguments) {
  return ParseUsbClassNode(Arguments, KeywordPreset(HidKeyword));
}
DevicePathNode *ParseUsbImageNode(CHAR16 *Arguments) {
  return ParseUsbClassNode(Arguments, KeywordPreset(ImageKeyword));
}
DevicePathNode *ParseUsbPrinterNode(CHAR16 *Arguments) {
  return ParseUsbClassNode(Arguments, KeywordPreset(PrinterKeyword));
}
DevicePathNode *ParseUsbMassStorageNode(CHAR16 *Arguments) {
  return ParseUsbClassNode(Arguments, KeywordPreset(MassStorageKeyword));
}
DevicePathNode *ParseUsbHubNode(CHAR16 *Arguments) {
  return ParseUsbClassNode(Arguments, KeywordPreset(HubKeyword));
}
DevicePathNode *ParseUsbCdcDataNode(CHAR16 *Arguments) {
  return ParseUsbClassNode(Arguments, KeywordPreset(CdcDataKeyword));
}
DevicePathNode *ParseUsbSmartCardNode(CHAR16 *Arguments) {
  return ParseUsbClassNode(Arguments, KeywordPreset(SmartCardKeyword));
}
DevicePathNode *ParseUsbVideoNode(CHAR16 *Arguments) {
  return ParseUsbClassNode(Arguments, KeywordPreset(VideoKeyword));
}
DevicePathNode *ParseUsbDiagnosticNode(CHAR16 *Arguments) {
  return ParseUsbClassNode(Arguments, KeywordPreset(DiagnosticKeyword));
}
DevicePathNode *ParseUsbWirelessNode(CHAR16 *Arguments) {
  return ParseUsbClassNode(Arguments, KeywordPreset(WirelessKeyword));
}
DevicePathNode *ParseUsbDeviceFirmwareUpdateNode(CHAR16 *Arguments) {
  return ParseUsbClassNode(Arguments, KeywordPreset(DeviceFirmwareUpdateKeyword));
}
DevicePathNode *ParseUsbIrdaBridgeNode(CHAR16 *Arguments) {
  return ParseUsbClassNode(Arguments, KeywordPreset(IrdaBridgeKeyword));
}
DevicePathNode *ParseUsbTestAndMeasurementNode(CHAR16 *Arguments) {
  return ParseUsbClassNode(Arguments, KeywordPreset(TestAndMeasurementKeyword));
}

VOID UsbClassNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN, BOOLEAN) {
  const auto *Usb = FixedNodeOrGeneric<UsbClassNode>(Text, Node);
  if (Usb == nullptr) {
    return;
  }
  // The first keyword that fixes this class (and this subclass, where it fixes one); its text
  // shows the codes its parser reads, in the parser's order: all five for "UsbClass", four for a
  // keyword that fixes the class, three for one that fixes both.
  const UINT32 Class = Usb->DeviceClass, SubClass = Usb->DeviceSubClass;
  const UINT32 Protocol = Usb->DeviceProtocol;
  UINTN KeywordAt = UsbClassRow;
  UINT32 Third = Class, Fourth = SubClass;
  UINTN Shown = 5;
  for (UINTN Row = 0; Row < UsbClassKeywordCount; ++Row) {
    if (KeywordClasses[Row] == Class &&
        (KeywordSubClasses[Row] == 0 || KeywordSubClasses[Row] == SubClass)) {
      KeywordAt = UsbClassRow + 1 + Row;
      Shown = KeywordSubClasses[Row] == 0 ? 4 : 3;
      Third = Shown == 4 ? SubClass : Protocol;
      Fourth = Protocol;
      break;
    }
  }
  // The last Shown values of the five-value form; the values past them are not read.
  static constexpr CHAR8 FiveValues[] = "0x%x,0x%x,0x%x,0x%x,0x%x)";
  constexpr UINTN ValueLength = 5; // "0x%x,"
  AppendNarrowFormatted(Text, "%s(", RowKeyword(KeywordAt));
  AppendNarrowFormatted(Text, FiveValues + (5 - Shown) * ValueLength,
                        static_cast<UINT32>(Usb->VendorId), static_cast<UINT32>(Usb->ProductId),
                        Third, Fourth, Protocol);
}

// ---- USB WWID ----------------------------------------------------------------------------------

DevicePathNode *ParseUsbWwidNode(CHAR16 *Arguments) {
  CHAR16 *Parameter[4];
  TakeParameters(Arguments, Parameter, 4);
  const CHAR16 *Serial = Parameter[3];
  UINTN Count = WideLength(Serial, TextScanBound);
  // Quotes around the serial number are not part of it; a lone quote is.
  if (Count >= 2 && Serial[0] == u'"' && Serial[Count - 1] == u'"') {
    ++Serial;
    Count -= 2;
  }
  // A serial number the 16-bit Length cannot hold gives no node.
  auto *Node = reinterpret_cast<UsbWwidNode *>(
      CreateSizedNode(MessagingType, UsbWwidSubType, sizeof(UsbWwidNode) + Count * sizeof(CHAR16)));
  if (Node == nullptr) {
    return nullptr;
  }
  Node->VendorId = static_cast<UINT16>(TextToNumber(Parameter[0]));
  Node->ProductId = static_cast<UINT16>(TextToNumber(Parameter[1]));
  Node->InterfaceNumber = static_cast<UINT16>(TextToNumber(Parameter[2]));
  CopyBuffer(reinterpret_cast<UINT8 *>(Node) + sizeof(UsbWwidNode), Serial, Count * sizeof(CHAR16));
  return &Node->Header;
}

VOID UsbWwidNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN, BOOLEAN) {
  const auto *Wwid = NodeLayoutOrGeneric<UsbWwidNode>(Text, Node);
  if (Wwid == nullptr) {
    return;
  }
  // Whole characters inside the node, up to the first zero one. The count is the precision of
  // "%s", so no character past the node is read and no copy with a terminator is needed.
  const UINT8 *Serial = NodeBytes(Node) + sizeof(UsbWwidNode);
  const UINTN Count = (Node->Length - sizeof(UsbWwidNode)) / sizeof(CHAR16);
  UINTN Shown = 0;
  while (Shown < Count && (Serial[2 * Shown] | Serial[2 * Shown + 1]) != 0) {
    ++Shown;
  }
  AppendNarrowFormatted(Text, "UsbWwid(0x%x,0x%x,0x%x,\"%.*s\")",
                        static_cast<UINT32>(Wwid->VendorId), static_cast<UINT32>(Wwid->ProductId),
                        static_cast<UINT32>(Wwid->InterfaceNumber), Shown, Serial);
}

// ---- UART --------------------------------------------------------------------------------------

DevicePathNode *ParseUartNode(CHAR16 *Arguments) {
  CHAR16 *Parameter[4];
  auto *Node = CreateLayoutNode<UartNode>(Arguments, Parameter, MessagingType, UartSubType);
  if (Node == nullptr) {
    return nullptr;
  }
  const CHAR16 *BaudRate = Parameter[0], *DataBits = Parameter[1];
  const CHAR16 *Parity = Parameter[2], *StopBits = Parameter[3];
  Node->BaudRate = IsWord(BaudRate, u"DEFAULT") ? DefaultBaudRate : TextToNumber(BaudRate);
  Node->DataBits =
      IsWord(DataBits, u"DEFAULT") ? DefaultDataBits : static_cast<UINT8>(TextToNumber(DataBits));
  // Parity by its first character alone, upper case only ("Even" is E, "e" is not).
  Node->Parity = static_cast<UINT8>(TextToNumber(Parity));
  for (UINT8 Value = 0; Value < ParityCount; ++Value) {
    if (Parity[0] == ParityLetters[Value]) {
      Node->Parity = Value;
    }
  }
  // Stop bits by the whole word: "1.5" is 2 and "2" is 3, "1.50" is the number 1.
  const UINTN StopBitsWord = FindWord(StopBits, StopBitsWords, StopBitsCount);
  Node->StopBits =
      static_cast<UINT8>(StopBitsWord < StopBitsCount ? StopBitsWord : TextToNumber(StopBits));
  return &Node->Header;
}

VOID UartNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN, BOOLEAN) {
  const auto *Uart = FixedNodeOrGeneric<UartNode>(Text, Node);
  if (Uart == nullptr) {
    return;
  }
  // The baud rate is unsigned: a rate of 2^63 or more written as a negative number would read
  // back as 0. A zero field is the word, which takes no value: with a precision of 0, "%.*lu" and
  // "%.*d" print no digit for 0, and the word stands in their place.
  const UINT64 BaudRate = Uart->BaudRate;
  const UINT32 DataBits = Uart->DataBits;
  const UINT32 Parity = Uart->Parity < ParityCount ? ParityLetters[Uart->Parity] : u'x';
  const CHAR16 *StopBits =
      Uart->StopBits < StopBitsCount ? WordAt(StopBitsWords, Uart->StopBits) : u"x";
  AppendNarrowFormatted(Text, "Uart(%s%.*lu,%s%.*d,%c,%s)", BaudRate != 0 ? u"" : u"DEFAULT",
                        static_cast<UINTN>(BaudRate != 0), BaudRate,
                        DataBits != 0 ? u"" : u"DEFAULT", static_cast<UINTN>(DataBits != 0),
                        DataBits, Parity, StopBits);
}
