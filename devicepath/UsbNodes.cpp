// USB and UART nodes both ways.
//
//   USB(0x2,0x0)                              03 05 06 00 02 00
//   UsbMassStorage(0x781,0x5581,0x6,0x50)     03 0F 0B 00 81 07 81 55 08 06 50
//   UsbWwid(0x781,0x5581,0x0,"AB")            03 10 0E 00 00 00 81 07 81 55 41 00 42 00
//   Uart(115200,8,N,1)                        03 0E 13 00 00000000 00C2010000000000 08 01 01
//
// The USB node is its description (in the header), served by the described parser and converter. A
// USB class node prints with the keyword whose preset it matches, and lists exactly the values that
// keyword's parser reads, so every form reads back into the same node. The WWID serial number has
// no terminator of its own: the node's Length bounds it.
#include "devicepath/UsbNodes.h"

#include "base/Memory.h"
#include "base/StringLength.h"
#include "devicepath/CheckedFormat.h"
#include "devicepath/Scanners.h"
#include "devicepath/Tables.h"

// ---- UART words --------------------------------------------------------------------------------

namespace {

// "DEFAULT" for the baud rate and the data bits.
constexpr UINT64 DefaultBaudRate = 115200;
constexpr UINT8 DefaultDataBits = 8;

// Parity 0 to 5 by letter, stop bits 0 to 3 by word.
constexpr CHAR16 ParityLetters[] = u"DNEOMS";
constexpr UINT8 ParityCount = 6;
constexpr CHAR16 StopBitsWords[] = u"D\0001\0001.5\0002";
constexpr UINT8 StopBitsCount = 4;

} // namespace

// ---- USB class ---------------------------------------------------------------------------------

namespace {

// The row of "UsbClass"; the class keywords' rows follow it in the order of UsbClassKeyword, in
// which the converter counts them.
constexpr UINT8 UsbClassRow = KeywordRowOf(UsbClassDescription);
constexpr const NodeDescription *ClassKeywordKinds[] = {
    &UsbAudioDescription,
    &UsbCdcControlDescription,
    &UsbHidDescription,
    &UsbImageDescription,
    &UsbPrinterDescription,
    &UsbMassStorageDescription,
    &UsbHubDescription,
    &UsbCdcDataDescription,
    &UsbSmartCardDescription,
    &UsbVideoDescription,
    &UsbDiagnosticDescription,
    &UsbWirelessDescription,
    &UsbDeviceFirmwareUpdateDescription,
    &UsbIrdaBridgeDescription,
    &UsbTestAndMeasurementDescription,
};
static_assert(sizeof(ClassKeywordKinds) / sizeof(ClassKeywordKinds[0]) == UsbClassKeywordCount);
consteval bool ClassKeywordsFollowUsbClass() {
  for (UINTN Index = 0; Index < UsbClassKeywordCount; ++Index) {
    if (KeywordRowOf(*ClassKeywordKinds[Index]) != UsbClassRow + 1 + Index) {
      return false;
    }
  }
  return true;
}
static_assert(ClassKeywordsFollowUsbClass());

// An empty argument gives all ones, cut to the field like any number; "0" gives 0.
[[nodiscard]] UINTN NumberOrAllOnes(const CHAR16 *Argument) {
  return Argument[0] == 0 ? MAX_UINTN : TextToNumber(Argument);
}

} // namespace

DevicePathNode *ParseUsbClassNode(CHAR16 *Arguments, UsbClassPreset Preset) {
  auto *Node = CreateKindNode<UsbClassNode>(UsbClassDescription);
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
  // The first Shown values; the values past them are not read. The shorter forms are the ends of
  // the five-value one.
  static constexpr CHAR8 FiveValues[] = "0x%x,0x%x,0x%x,0x%x,0x%x)";
  constexpr UINTN ValueLength = 5; // "0x%x,"
  using ValuesFormat = CheckedFormat<UINT32, UINT32, UINT32, UINT32, UINT32>;
  AppendChecked(Text, "%s(", RowKeyword(KeywordAt));
  AppendChecked(Text,
                Shown == 5   ? ValuesFormat(FiveValues)
                : Shown == 4 ? ValuesFormat(FiveValues + ValueLength, LeadingArgumentsOnly{})
                             : ValuesFormat(FiveValues + 2 * ValueLength, LeadingArgumentsOnly{}),
                static_cast<UINT32>(Usb->VendorId), static_cast<UINT32>(Usb->ProductId), Third,
                Fourth, Protocol);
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
      CreateSizedNode(UsbWwidDescription.Type, UsbWwidDescription.SubType,
                      sizeof(UsbWwidNode) + Count * sizeof(CHAR16)));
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
  AppendChecked(Text, "UsbWwid(0x%x,0x%x,0x%x,\"%.*s\")", static_cast<UINT32>(Wwid->VendorId),
                static_cast<UINT32>(Wwid->ProductId), static_cast<UINT32>(Wwid->InterfaceNumber),
                Shown, reinterpret_cast<const CHAR16 *>(Serial));
}

// ---- UART --------------------------------------------------------------------------------------

DevicePathNode *ParseUartNode(CHAR16 *Arguments) {
  CHAR16 *Parameter[4];
  auto *Node = CreateKindNode<UartNode>(Arguments, Parameter, UartDescription);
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
  const UINT8 DataBits = Uart->DataBits;
  const UINT32 Parity = Uart->Parity < ParityCount ? ParityLetters[Uart->Parity] : u'x';
  const CHAR16 *StopBits =
      Uart->StopBits < StopBitsCount ? WordAt(StopBitsWords, Uart->StopBits) : u"x";
  AppendChecked(Text, "Uart(%s%.*lu,%s%.*d,%c,%s)", BaudRate != 0 ? u"" : u"DEFAULT",
                static_cast<UINTN>(BaudRate != 0), BaudRate, DataBits != 0 ? u"" : u"DEFAULT",
                static_cast<UINTN>(DataBits != 0), DataBits, Parity, StopBits);
}
