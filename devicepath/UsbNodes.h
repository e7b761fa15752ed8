// USB and UART messaging nodes: the USB node (0x03/0x05), the USB class node (0x03/0x0F) with its
// sixteen class keywords, the USB WWID node (0x03/0x10) and the UART node (0x03/0x0E).
#pragma once

#include "devicepath/NodeDescription.h"

extern const NodeDescription UsbDescription;
extern const NodeDescription UsbWwidDescription;
extern const NodeDescription UartDescription;
// The node kind, and what the "UsbClass" keyword reads: every value from the text.
extern const NodeDescription UsbClassDescription;
extern const NodeDescription UsbAudioDescription;
extern const NodeDescription UsbCdcControlDescription;
extern const NodeDescription UsbHidDescription;
extern const NodeDescription UsbImageDescription;
extern const NodeDescription UsbPrinterDescription;
extern const NodeDescription UsbMassStorageDescription;
extern const NodeDescription UsbHubDescription;
extern const NodeDescription UsbCdcDataDescription;
extern const NodeDescription UsbSmartCardDescription;
extern const NodeDescription UsbVideoDescription;
extern const NodeDescription UsbDiagnosticDescription;
extern const NodeDescription UsbWirelessDescription;
extern const NodeDescription UsbDeviceFirmwareUpdateDescription;
extern const NodeDescription UsbIrdaBridgeDescription;
extern const NodeDescription UsbTestAndMeasurementDescription;

// What a USB class keyword fixes: a class or subclass "from text" is an argument of the text,
// otherwise the preset's value.
struct UsbClassPreset {
  UINT8 ClassFromText;
  UINT8 Class;
  UINT8 SubClassFromText;
  UINT8 SubClass;
};

// Arguments: vendor ID, product ID, the class and the subclass when the preset takes them from
// the text, then the protocol. An empty argument gives all ones.
[[nodiscard]] DevicePathNode *ParseUsbClassNode(CHAR16 *Arguments, UsbClassPreset Preset);

[[nodiscard]] DevicePathNode *ParseUsbNode(CHAR16 *Arguments);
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
VOID UsbNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN DisplayOnly,
                   BOOLEAN AllowShortcuts);
VOID UsbClassNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN DisplayOnly,
                        BOOLEAN AllowShortcuts);
VOID UsbWwidNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN DisplayOnly,
                       BOOLEAN AllowShortcuts);
VOID UartNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN DisplayOnly,
                    BOOLEAN AllowShortcuts);
