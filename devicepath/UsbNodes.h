// USB and UART messaging nodes: the USB node (0x03/0x05), the USB class node (0x03/0x0F) with its
// sixteen class keywords, the USB WWID node (0x03/0x10) and the UART node (0x03/0x0E).
#pragma once

#include "devicepath/NodeDescriptionChecks.h"

// ---- Layouts -----------------------------------------------------------------------------------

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

// What a USB class keyword fixes: a class or subclass "from text" is an argument of the text,
// otherwise the preset's value.
struct UsbClassPreset {
  UINT8 ClassFromText;
  UINT8 Class;
  UINT8 SubClassFromText;
  UINT8 SubClass;
};

// The classes with a keyword of their own, in the order the converter looks for them, which is
// the order of their rows in TextToNodeTable: each fixes the class, and the subclass where it is
// not 0. Any other node is written with "UsbClass", which takes both from the text.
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

inline constexpr UsbClassPreset AnyClass = {1, 0, 1, 0};

constexpr UsbClassPreset KeywordPreset(UsbClassKeyword Keyword) {
  return {0, KeywordClasses[Keyword], KeywordSubClasses[Keyword] == 0, KeywordSubClasses[Keyword]};
}

// ---- Descriptions ------------------------------------------------------------------------------

inline constexpr NodeField UsbFields[] = {
    NODE_FIELD(UsbNode, ParentPortNumber, Unsigned, Number, FieldPrinted, 0),
    NODE_FIELD(UsbNode, InterfaceNumber, Unsigned, Number, FieldPrinted, 0),
};

// A class keyword's fields: what its preset fixes, the rest from the text, all ones when empty.
template <UsbClassPreset Preset>
inline constexpr NodeField UsbClassFields[] = {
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
  return DescribeNode(Keyword, MessagingType, 0x0F, sizeof(UsbClassNode), KindExactLength,
                      UsbClassFields<Preset>, nullptr);
}

inline constexpr NodeField UsbWwidFields[] = {
    NODE_FIELD(UsbWwidNode, VendorId, Unsigned, Number, 0, 0),
    NODE_FIELD(UsbWwidNode, ProductId, Unsigned, Number, 0, 0),
    NODE_FIELD(UsbWwidNode, InterfaceNumber, Unsigned, Number, 0, 0),
    NODE_TAIL("SerialNumber", sizeof(UsbWwidNode), 0, WideRest, Custom, 0),
};

inline constexpr NodeField UartFields[] = {
    NODE_FIELD(UartNode, Reserved, Unsigned, None, 0, 0),
    NODE_FIELD(UartNode, BaudRate, Unsigned, Custom, 0, 0),
    NODE_FIELD(UartNode, DataBits, Unsigned, Custom, 0, 0),
    NODE_FIELD(UartNode, Parity, Unsigned, Custom, 0, 0),
    NODE_FIELD(UartNode, StopBits, Unsigned, Custom, 0, 0),
};

inline constexpr NodeDescription UsbDescription = DescribeNode(
    u"USB", MessagingType, 0x05, sizeof(UsbNode), KindExactLength, UsbFields, "USB(0x%lx,0x%lx)");
// The least node has an empty serial number.
inline constexpr NodeDescription UsbWwidDescription =
    DescribeNode(u"UsbWwid", MessagingType, 0x10, sizeof(UsbWwidNode), 0, UsbWwidFields, nullptr);
inline constexpr NodeDescription UartDescription = DescribeNode(
    u"Uart", MessagingType, 0x0E, sizeof(UartNode), KindExactLength, UartFields, nullptr);
inline constexpr NodeDescription UsbClassDescription =
    UsbClassKeywordDescription<AnyClass>(u"UsbClass");
inline constexpr NodeDescription UsbAudioDescription =
    UsbClassKeywordDescription<KeywordPreset(AudioKeyword)>(u"UsbAudio");
inline constexpr NodeDescription UsbCdcControlDescription =
    UsbClassKeywordDescription<KeywordPreset(CdcControlKeyword)>(u"UsbCDCControl");
inline constexpr NodeDescription UsbHidDescription =
    UsbClassKeywordDescription<KeywordPreset(HidKeyword)>(u"UsbHID");
inline constexpr NodeDescription UsbImageDescription =
    UsbClassKeywordDescription<KeywordPreset(ImageKeyword)>(u"UsbImage");
inline constexpr NodeDescription UsbPrinterDescription =
    UsbClassKeywordDescription<KeywordPreset(PrinterKeyword)>(u"UsbPrinter");
inline constexpr NodeDescription UsbMassStorageDescription =
    UsbClassKeywordDescription<KeywordPreset(MassStorageKeyword)>(u"UsbMassStorage");
inline constexpr NodeDescription UsbHubDescription =
    UsbClassKeywordDescription<KeywordPreset(HubKeyword)>(u"UsbHub");
inline constexpr NodeDescription UsbCdcDataDescription =
    UsbClassKeywordDescription<KeywordPreset(CdcDataKeyword)>(u"UsbCDCData");
inline constexpr NodeDescription UsbSmartCardDescription =
    UsbClassKeywordDescription<KeywordPreset(SmartCardKeyword)>(u"UsbSmartCard");
inline constexpr NodeDescription UsbVideoDescription =
    UsbClassKeywordDescription<KeywordPreset(VideoKeyword)>(u"UsbVideo");
inline constexpr NodeDescription UsbDiagnosticDescription =
    UsbClassKeywordDescription<KeywordPreset(DiagnosticKeyword)>(u"UsbDiagnostic");
inline constexpr NodeDescription UsbWirelessDescription =
    UsbClassKeywordDescription<KeywordPreset(WirelessKeyword)>(u"UsbWireless");
inline constexpr NodeDescription UsbDeviceFirmwareUpdateDescription =
    UsbClassKeywordDescription<KeywordPreset(DeviceFirmwareUpdateKeyword)>(
        u"UsbDeviceFirmwareUpdate");
inline constexpr NodeDescription UsbIrdaBridgeDescription =
    UsbClassKeywordDescription<KeywordPreset(IrdaBridgeKeyword)>(u"UsbIrdaBridge");
inline constexpr NodeDescription UsbTestAndMeasurementDescription =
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

// ---- Parsers and converters --------------------------------------------------------------------

// Arguments: vendor ID, product ID, the class and the subclass when the preset takes them from
// the text, then the protocol. An empty argument gives all ones.
[[nodiscard]] DevicePathNode *ParseUsbClassNode(CHAR16 *Arguments, UsbClassPreset Preset);

[[nodiscard]] DevicePathNode *ParseUsbWwidNode(CHAR16 *Arguments);
[[nodiscard]] DevicePathNode *ParseUartNode(CHAR16 *Arguments);
// "UsbClass": ParseUsbClassNode with class and subclass from the text.
[[nodiscard]] DevicePathNode *ParseUsbClassNode(CHAR16 *Arguments);
[[nodiscard]] DevicePathNode *ParseUsbAudioNode(CHAR16 *Arguments);
[[nodiscard]] DevicePathNode *ParseUsbCdcControlNode(CHAR16 *Arguments);
[[nodiscard]] DevicePathNode *ParseUsbHidNode(CHAR16 *Arguments);
[[nodiscard]] DevicePathNode *ParseUsbImageNode(CHAR16 *Arguments);
[[nodiscard]] DevicePathNode *ParseUsbPrinterNode(CHAR16 *Arguments);
[[nodiscard]] DevicePathNode *ParseUsbMassStorageNode(CHAR16 *Arguments);
[[nodiscard]] DevicePathNode *ParseUsbHubNode(CHAR16 *Arguments);
[[nodiscard]] DevicePathNode *ParseUsbCdcDataNode(CHAR16 *Arguments);
[[nodiscard]] DevicePathNode *ParseUsbSmartCardNode(CHAR16 *Arguments);
[[nodiscard]] DevicePathNode *ParseUsbVideoNode(CHAR16 *Arguments);
[[nodiscard]] DevicePathNode *ParseUsbDiagnosticNode(CHAR16 *Arguments);
[[nodiscard]] DevicePathNode *ParseUsbWirelessNode(CHAR16 *Arguments);
[[nodiscard]] DevicePathNode *ParseUsbDeviceFirmwareUpdateNode(CHAR16 *Arguments);
[[nodiscard]] DevicePathNode *ParseUsbIrdaBridgeNode(CHAR16 *Arguments);
[[nodiscard]] DevicePathNode *ParseUsbTestAndMeasurementNode(CHAR16 *Arguments);

// None of them reads DisplayOnly or AllowShortcuts.
VOID UsbClassNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN DisplayOnly,
                        BOOLEAN AllowShortcuts);
VOID UsbWwidNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN DisplayOnly,
                       BOOLEAN AllowShortcuts);
VOID UartNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN DisplayOnly,
                    BOOLEAN AllowShortcuts);
