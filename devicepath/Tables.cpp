// The dispatch tables. Rows stand in their documented order; a family not yet built leaves its
// rows out, and a comment on a line of its own marks the place of each. The checks below the
// tables hold the row counts of the families present, and the rules every later row must keep.
#include "devicepath/Tables.h"

#include "devicepath/AcpiNodes.h"
#include "devicepath/GenericNodes.h"
#include "devicepath/HardwareNodes.h"
#include "devicepath/UsbNodes.h"
#include "devicepath/VendorNodes.h"

extern "C" constexpr TextToNodeRow TextToNodeTable[] = {
    {u"Path", ParsePathNode},
    {u"HardwarePath", ParseHardwarePathNode},
    {u"Pci", ParsePciNode},
    {u"PcCard", ParsePcCardNode},
    {u"MemoryMapped", ParseMemoryMappedNode},
    {u"VenHw", ParseVenHwNode},
    {u"Ctrl", ParseCtrlNode},
    {u"BMC", ParseBmcNode},
    {u"AcpiPath", ParseAcpiPathNode},
    {u"Acpi", ParseAcpiNode},
    {u"PciRoot", ParsePciRootNode},
    {u"PcieRoot", ParsePcieRootNode},
    {u"Floppy", ParseFloppyNode},
    {u"Keyboard", ParseKeyboardNode},
    {u"Serial", ParseSerialNode},
    {u"ParallelPort", ParseParallelPortNode},
    {u"AcpiEx", ParseAcpiExNode},
    {u"AcpiExp", ParseAcpiExpNode},
    {u"AcpiAdr", ParseAcpiAdrNode},
    {u"Msg", ParseMsgNode},
    // "Ata" (storage)
    // "Scsi" (storage)
    // "Fibre" (storage)
    // "FibreEx" (storage)
    // "I1394" (storage)
    {u"USB", ParseUsbNode},
    // "I2O" (storage)
    // "Infiniband" (network)
    {u"VenMsg", ParseVenMsgNode},
    {u"VenPcAnsi", ParseVenPcAnsiNode},
    {u"VenVt100", ParseVenVt100Node},
    {u"VenVt100Plus", ParseVenVt100PlusNode},
    {u"VenUtf8", ParseVenUtf8Node},
    {u"UartFlowCtrl", ParseUartFlowControlNode},
    {u"SAS", ParseSasVendorNode},
    // "SasEx" (storage)
    // "NVMe" (storage)
    // "UFS" (storage)
    // "SD" (storage)
    // "eMMC" (storage)
    {u"DebugPort", ParseDebugPortNode},
    // "MAC" (network)
    // "IPv4" (network)
    // "IPv6" (network)
    {u"Uart", ParseUartNode},
    {u"UsbClass", ParseUsbClassNode},
    {u"UsbAudio", ParseUsbAudioNode},
    {u"UsbCDCControl", ParseUsbCdcControlNode},
    {u"UsbHID", ParseUsbHidNode},
    {u"UsbImage", ParseUsbImageNode},
    {u"UsbPrinter", ParseUsbPrinterNode},
    {u"UsbMassStorage", ParseUsbMassStorageNode},
    {u"UsbHub", ParseUsbHubNode},
    {u"UsbCDCData", ParseUsbCdcDataNode},
    {u"UsbSmartCard", ParseUsbSmartCardNode},
    {u"UsbVideo", ParseUsbVideoNode},
    {u"UsbDiagnostic", ParseUsbDiagnosticNode},
    {u"UsbWireless", ParseUsbWirelessNode},
    {u"UsbDeviceFirmwareUpdate", ParseUsbDeviceFirmwareUpdateNode},
    {u"UsbIrdaBridge", ParseUsbIrdaBridgeNode},
    {u"UsbTestAndMeasurement", ParseUsbTestAndMeasurementNode},
    {u"UsbWwid", ParseUsbWwidNode},
    // "Unit" (storage)
    // "iSCSI" (network)
    // "Vlan" (network)
    // "Dns" (wireless and naming)
    // "Uri" (wireless and naming)
    // "Bluetooth" (wireless and naming)
    // "Wi-Fi" (wireless and naming)
    // "BluetoothLE" (wireless and naming)
    {u"MediaPath", ParseMediaPathNode},
    // "HD" (media and BBS)
    // "CDROM" (media and BBS)
    {u"VenMedia", ParseVenMediaNode},
    // "Media" (media and BBS)
    // "Fv" (media and BBS)
    // "FvFile" (media and BBS)
    // "Offset" (media and BBS)
    // "RamDisk" (media and BBS)
    // "VirtualDisk" (media and BBS)
    // "VirtualCD" (media and BBS)
    // "PersistentVirtualDisk" (media and BBS)
    // "PersistentVirtualCD" (media and BBS)
    {u"BbsPath", ParseBbsPathNode},
    // "BBS" (media and BBS)
    // "Sata" (storage)
    {nullptr, nullptr},
};

extern "C" constexpr NodeToTextRow NodeToTextTable[] = {
    {HardwareType, 0x01, PciNodeToText},
    {HardwareType, 0x02, PcCardNodeToText},
    {HardwareType, 0x03, MemoryMappedNodeToText},
    {HardwareType, 0x04, VendorNodeToText},
    {HardwareType, 0x05, CtrlNodeToText},
    {HardwareType, 0x06, BmcNodeToText},
    {AcpiType, 0x01, AcpiNodeToText},
    {AcpiType, 0x02, AcpiExNodeToText},
    {AcpiType, 0x03, AcpiAdrNodeToText},
    // 0x03/0x01 "Ata" (storage)
    // 0x03/0x02 "Scsi" (storage)
    // 0x03/0x03 "Fibre" (storage)
    // 0x03/0x15 "FibreEx" (storage)
    // 0x03/0x16 "SasEx" (storage)
    // 0x03/0x17 "NVMe" (storage)
    // 0x03/0x19 "UFS" (storage)
    // 0x03/0x1A "SD" (storage)
    // 0x03/0x1D "eMMC" (storage)
    // 0x03/0x04 "I1394" (storage)
    {MessagingType, 0x05, UsbNodeToText},
    {MessagingType, 0x10, UsbWwidNodeToText},
    // 0x03/0x11 "Unit" (storage)
    {MessagingType, 0x0F, UsbClassNodeToText},
    // 0x03/0x12 "Sata" (storage)
    // 0x03/0x06 "I2O" (storage)
    // 0x03/0x0B "MAC" (network)
    // 0x03/0x0C "IPv4" (network)
    // 0x03/0x0D "IPv6" (network)
    // 0x03/0x09 "Infiniband" (network)
    {MessagingType, 0x0E, UartNodeToText},
    {MessagingType, 0x0A, VendorNodeToText},
    // 0x03/0x13 "iSCSI" (network)
    // 0x03/0x14 "Vlan" (network)
    // 0x03/0x1F "Dns" (wireless and naming)
    // 0x03/0x18 "Uri" (wireless and naming)
    // 0x03/0x1B "Bluetooth" (wireless and naming)
    // 0x03/0x1C "Wi-Fi" (wireless and naming)
    // 0x03/0x1E "BluetoothLE" (wireless and naming)
    // 0x04/0x01 "HD" (media and BBS)
    // 0x04/0x02 "CDROM" (media and BBS)
    {MediaType, 0x03, VendorNodeToText},
    // 0x04/0x05 "Media" (media and BBS)
    // 0x04/0x04 the file path text itself (media and BBS)
    // 0x04/0x07 "Fv" (media and BBS)
    // 0x04/0x06 "FvFile" (media and BBS)
    // 0x04/0x08 "Offset" (media and BBS)
    // 0x04/0x09 "RamDisk" (media and BBS)
    // 0x05/0x01 "BBS" (media and BBS)
    {EndType, EndInstanceSubType, EndInstanceNodeToText},
    {0, 0, nullptr},
};

extern "C" constexpr GenericTypeNameRow GenericTypeNameTable[] = {
    {HardwareType, u"HardwarePath"}, {AcpiType, u"AcpiPath"}, {MessagingType, u"Msg"},
    {MediaType, u"MediaPath"},       {BbsType, u"BbsPath"},   {0, nullptr},
};

// What each keyword reads and builds, row for row beside TextToNodeTable; and the layout of each
// node kind, row for row beside NodeToTextTable. The driver never looks at them: they serve the
// host's keyword list and node dump, so the image drops them.
extern "C" constexpr KeywordDescriptionRow KeywordDescriptionTable[] = {
    {u"Path", &PathDescription},
    {u"HardwarePath", &HardwarePathDescription},
    {u"Pci", &PciDescription},
    {u"PcCard", &PcCardDescription},
    {u"MemoryMapped", &MemoryMappedDescription},
    {u"VenHw", &VenHwDescription},
    {u"Ctrl", &CtrlDescription},
    {u"BMC", &BmcDescription},
    {u"AcpiPath", &AcpiPathDescription},
    {u"Acpi", &AcpiDescription},
    {u"PciRoot", &AcpiShortcutDescription},
    {u"PcieRoot", &AcpiShortcutDescription},
    {u"Floppy", &AcpiShortcutDescription},
    {u"Keyboard", &AcpiShortcutDescription},
    {u"Serial", &AcpiShortcutDescription},
    {u"ParallelPort", &AcpiShortcutDescription},
    {u"AcpiEx", &AcpiExDescription},
    {u"AcpiExp", &AcpiExpDescription},
    {u"AcpiAdr", &AcpiAdrDescription},
    {u"Msg", &MsgDescription},
    // "Ata" (storage)
    // "Scsi" (storage)
    // "Fibre" (storage)
    // "FibreEx" (storage)
    // "I1394" (storage)
    {u"USB", &UsbDescription},
    // "I2O" (storage)
    // "Infiniband" (network)
    {u"VenMsg", &VenMsgDescription},
    {u"VenPcAnsi", &VenPcAnsiDescription},
    {u"VenVt100", &VenVt100Description},
    {u"VenVt100Plus", &VenVt100PlusDescription},
    {u"VenUtf8", &VenUtf8Description},
    {u"UartFlowCtrl", &UartFlowCtrlDescription},
    {u"SAS", &SasVendorDescription},
    // "SasEx" (storage)
    // "NVMe" (storage)
    // "UFS" (storage)
    // "SD" (storage)
    // "eMMC" (storage)
    {u"DebugPort", &DebugPortDescription},
    // "MAC" (network)
    // "IPv4" (network)
    // "IPv6" (network)
    {u"Uart", &UartDescription},
    {u"UsbClass", &UsbClassDescription},
    {u"UsbAudio", &UsbAudioDescription},
    {u"UsbCDCControl", &UsbCdcControlDescription},
    {u"UsbHID", &UsbHidDescription},
    {u"UsbImage", &UsbImageDescription},
    {u"UsbPrinter", &UsbPrinterDescription},
    {u"UsbMassStorage", &UsbMassStorageDescription},
    {u"UsbHub", &UsbHubDescription},
    {u"UsbCDCData", &UsbCdcDataDescription},
    {u"UsbSmartCard", &UsbSmartCardDescription},
    {u"UsbVideo", &UsbVideoDescription},
    {u"UsbDiagnostic", &UsbDiagnosticDescription},
    {u"UsbWireless", &UsbWirelessDescription},
    {u"UsbDeviceFirmwareUpdate", &UsbDeviceFirmwareUpdateDescription},
    {u"UsbIrdaBridge", &UsbIrdaBridgeDescription},
    {u"UsbTestAndMeasurement", &UsbTestAndMeasurementDescription},
    {u"UsbWwid", &UsbWwidDescription},
    // "Unit" (storage)
    // "iSCSI" (network)
    // "Vlan" (network)
    // "Dns" (wireless and naming)
    // "Uri" (wireless and naming)
    // "Bluetooth" (wireless and naming)
    // "Wi-Fi" (wireless and naming)
    // "BluetoothLE" (wireless and naming)
    {u"MediaPath", &MediaPathDescription},
    // "HD" (media and BBS)
    // "CDROM" (media and BBS)
    {u"VenMedia", &VenMediaDescription},
    // "Media" (media and BBS)
    // "Fv" (media and BBS)
    // "FvFile" (media and BBS)
    // "Offset" (media and BBS)
    // "RamDisk" (media and BBS)
    // "VirtualDisk" (media and BBS)
    // "VirtualCD" (media and BBS)
    // "PersistentVirtualDisk" (media and BBS)
    // "PersistentVirtualCD" (media and BBS)
    {u"BbsPath", &BbsPathDescription},
    // "BBS" (media and BBS)
    // "Sata" (storage)
    {nullptr, nullptr},
};

extern "C" constexpr NodeDescriptionRow NodeDescriptionTable[] = {
    {HardwareType, 0x01, &PciDescription},
    {HardwareType, 0x02, &PcCardDescription},
    {HardwareType, 0x03, &MemoryMappedDescription},
    {HardwareType, 0x04, &VenHwDescription},
    {HardwareType, 0x05, &CtrlDescription},
    {HardwareType, 0x06, &BmcDescription},
    {AcpiType, 0x01, &AcpiDescription},
    {AcpiType, 0x02, &AcpiExDescription},
    {AcpiType, 0x03, &AcpiAdrDescription},
    // 0x03/0x01 "Ata" (storage)
    // 0x03/0x02 "Scsi" (storage)
    // 0x03/0x03 "Fibre" (storage)
    // 0x03/0x15 "FibreEx" (storage)
    // 0x03/0x16 "SasEx" (storage)
    // 0x03/0x17 "NVMe" (storage)
    // 0x03/0x19 "UFS" (storage)
    // 0x03/0x1A "SD" (storage)
    // 0x03/0x1D "eMMC" (storage)
    // 0x03/0x04 "I1394" (storage)
    {MessagingType, 0x05, &UsbDescription},
    {MessagingType, 0x10, &UsbWwidDescription},
    // 0x03/0x11 "Unit" (storage)
    {MessagingType, 0x0F, &UsbClassDescription},
    // 0x03/0x12 "Sata" (storage)
    // 0x03/0x06 "I2O" (storage)
    // 0x03/0x0B "MAC" (network)
    // 0x03/0x0C "IPv4" (network)
    // 0x03/0x0D "IPv6" (network)
    // 0x03/0x09 "Infiniband" (network)
    {MessagingType, 0x0E, &UartDescription},
    {MessagingType, 0x0A, &VenMsgDescription},
    // 0x03/0x13 "iSCSI" (network)
    // 0x03/0x14 "Vlan" (network)
    // 0x03/0x1F "Dns" (wireless and naming)
    // 0x03/0x18 "Uri" (wireless and naming)
    // 0x03/0x1B "Bluetooth" (wireless and naming)
    // 0x03/0x1C "Wi-Fi" (wireless and naming)
    // 0x03/0x1E "BluetoothLE" (wireless and naming)
    // 0x04/0x01 "HD" (media and BBS)
    // 0x04/0x02 "CDROM" (media and BBS)
    {MediaType, 0x03, &VenMediaDescription},
    // 0x04/0x05 "Media" (media and BBS)
    // 0x04/0x04 the file path text itself (media and BBS)
    // 0x04/0x07 "Fv" (media and BBS)
    // 0x04/0x06 "FvFile" (media and BBS)
    // 0x04/0x08 "Offset" (media and BBS)
    // 0x04/0x09 "RamDisk" (media and BBS)
    // 0x05/0x01 "BBS" (media and BBS)
    {EndType, EndInstanceSubType, &EndInstanceDescription},
    {0, 0, nullptr},
};

namespace {

// Rows before the terminating one.
template <typename Row, UINTN Size> constexpr UINTN CountRows(const Row (&)[Size]) {
  return Size - 1;
}

constexpr CHAR16 UpperCase(CHAR16 Character) {
  return Character >= u'a' && Character <= u'z' ? Character - (u'a' - u'A') : Character;
}

constexpr bool SameIgnoringCase(const CHAR16 *Left, const CHAR16 *Right) {
  for (; *Left != 0 && UpperCase(*Left) == UpperCase(*Right); ++Left, ++Right) {
  }
  return UpperCase(*Left) == UpperCase(*Right);
}

constexpr bool ParserRowsComplete() {
  for (UINTN Row = 0; Row < CountRows(TextToNodeTable); ++Row) {
    if (TextToNodeTable[Row].Keyword == nullptr || TextToNodeTable[Row].Parser == nullptr) {
      return false;
    }
  }
  return true;
}

constexpr bool KeywordsUniqueIgnoringCase() {
  for (UINTN Row = 0; Row < CountRows(TextToNodeTable); ++Row) {
    for (UINTN Other = Row + 1; Other < CountRows(TextToNodeTable); ++Other) {
      if (SameIgnoringCase(TextToNodeTable[Row].Keyword, TextToNodeTable[Other].Keyword)) {
        return false;
      }
    }
  }
  return true;
}

constexpr bool ConverterRowsComplete() {
  for (UINTN Row = 0; Row < CountRows(NodeToTextTable); ++Row) {
    if (NodeToTextTable[Row].Converter == nullptr) {
      return false;
    }
  }
  return true;
}

constexpr bool NodeKindsUnique() {
  for (UINTN Row = 0; Row < CountRows(NodeToTextTable); ++Row) {
    for (UINTN Other = Row + 1; Other < CountRows(NodeToTextTable); ++Other) {
      if (NodeToTextTable[Row].Type == NodeToTextTable[Other].Type &&
          NodeToTextTable[Row].SubType == NodeToTextTable[Other].SubType) {
        return false;
      }
    }
  }
  return true;
}

// The end of a whole path is never converted: a walker stops at it.
constexpr bool NoRowForEndOfPath() {
  for (UINTN Row = 0; Row < CountRows(NodeToTextTable); ++Row) {
    if (NodeToTextTable[Row].Type == EndType && NodeToTextTable[Row].SubType == EndEntireSubType) {
      return false;
    }
  }
  return true;
}

constexpr bool GenericNamesRouteToTheirParsers() {
  for (UINTN Row = 0; Row < CountRows(GenericTypeNameTable); ++Row) {
    bool Found = false;
    for (UINTN Keyword = 0; Keyword < CountRows(TextToNodeTable); ++Keyword) {
      Found = Found ||
              SameIgnoringCase(TextToNodeTable[Keyword].Keyword, GenericTypeNameTable[Row].Name);
    }
    if (!Found || GenericTypeNameTable[Row].Type != Row + 1) {
      return false;
    }
  }
  return true;
}

// The description tables stand row for row beside the tables they describe.
constexpr bool KeywordDescriptionsInStep() {
  if (CountRows(KeywordDescriptionTable) != CountRows(TextToNodeTable)) {
    return false;
  }
  for (UINTN Row = 0; Row < CountRows(TextToNodeTable); ++Row) {
    const CHAR16 *Left = TextToNodeTable[Row].Keyword,
                 *Right = KeywordDescriptionTable[Row].Keyword;
    for (; *Left != 0 && *Left == *Right; ++Left, ++Right) {
    }
    if (*Left != *Right || KeywordDescriptionTable[Row].Description == nullptr) {
      return false;
    }
  }
  return true;
}

constexpr bool NodeDescriptionsInStep() {
  if (CountRows(NodeDescriptionTable) != CountRows(NodeToTextTable)) {
    return false;
  }
  for (UINTN Row = 0; Row < CountRows(NodeToTextTable); ++Row) {
    if (NodeDescriptionTable[Row].Type != NodeToTextTable[Row].Type ||
        NodeDescriptionTable[Row].SubType != NodeToTextTable[Row].SubType ||
        NodeDescriptionTable[Row].Description == nullptr) {
      return false;
    }
  }
  return true;
}

} // namespace

// Built so far: generic 6, hardware 5, ACPI 10, vendor 10, USB and UART 19 keywords; the full
// table has 86.
static_assert(CountRows(TextToNodeTable) == 50);
// Built so far: hardware 5, ACPI 3, vendor 3, USB and UART 4, end of instance 1; the full table
// has 49.
static_assert(CountRows(NodeToTextTable) == 16);
static_assert(CountRows(GenericTypeNameTable) == 5);
static_assert(TextToNodeTable[CountRows(TextToNodeTable)].Keyword == nullptr &&
              TextToNodeTable[CountRows(TextToNodeTable)].Parser == nullptr);
static_assert(NodeToTextTable[CountRows(NodeToTextTable)].Type == 0 &&
              NodeToTextTable[CountRows(NodeToTextTable)].SubType == 0 &&
              NodeToTextTable[CountRows(NodeToTextTable)].Converter == nullptr);
static_assert(GenericTypeNameTable[CountRows(GenericTypeNameTable)].Type == 0 &&
              GenericTypeNameTable[CountRows(GenericTypeNameTable)].Name == nullptr);
static_assert(ParserRowsComplete() && KeywordsUniqueIgnoringCase());
static_assert(ConverterRowsComplete() && NodeKindsUnique() && NoRowForEndOfPath());
static_assert(GenericNamesRouteToTheirParsers());
static_assert(KeywordDescriptionsInStep() && NodeDescriptionsInStep());

namespace {

[[nodiscard]] bool SameText(const CHAR16 *Left, const CHAR16 *Right) {
  for (; *Left != 0 && *Left == *Right; ++Left, ++Right) {
  }
  return *Left == *Right;
}

} // namespace

NodeParser FindNodeParser(const CHAR16 *Keyword) {
  for (const TextToNodeRow *Row = TextToNodeTable; Row->Keyword != nullptr; ++Row) {
    if (SameText(Row->Keyword, Keyword)) {
      return Row->Parser;
    }
  }
  return nullptr;
}

NodeConverter FindNodeConverter(UINT8 Type, UINT8 SubType) {
  for (const NodeToTextRow *Row = NodeToTextTable; Row->Converter != nullptr; ++Row) {
    if (Row->Type == Type && Row->SubType == SubType) {
      return Row->Converter;
    }
  }
  return nullptr;
}

const CHAR16 *GenericTypeName(UINT8 Type) {
  for (const GenericTypeNameRow *Row = GenericTypeNameTable; Row->Name != nullptr; ++Row) {
    if (Row->Type == Type) {
      return Row->Name;
    }
  }
  return nullptr;
}

const NodeDescription *FindKeywordDescription(const CHAR16 *Keyword) {
  for (const KeywordDescriptionRow *Row = KeywordDescriptionTable; Row->Keyword != nullptr; ++Row) {
    if (SameText(Row->Keyword, Keyword)) {
      return Row->Description;
    }
  }
  return nullptr;
}

const NodeDescription *FindNodeDescription(UINT8 Type, UINT8 SubType) {
  for (const NodeDescriptionRow *Row = NodeDescriptionTable; Row->Description != nullptr; ++Row) {
    if (Row->Type == Type && Row->SubType == SubType) {
      return Row->Description;
    }
  }
  return nullptr;
}
