// The dispatch tables. Rows stand in their documented order; a family not yet built leaves its
// rows out, and a comment on a line of its own marks the place of each. The checks below the
// tables hold the row counts of the families present, and the rules every later row must keep.
#include "devicepath/Tables.h"

#include "devicepath/AcpiNodes.h"
#include "devicepath/GenericNodes.h"
#include "devicepath/HardwareNodes.h"
#include "devicepath/MediaNodes.h"

extern "C" constexpr TextToNodeRow TextToNodeTable[] = {
    {u"Path", ParsePathNode},
    {u"HardwarePath", ParseHardwarePathNode},
    {u"Pci", ParsePciNode},
    {u"PcCard", ParsePcCardNode},
    {u"MemoryMapped", ParseMemoryMappedNode},
    // "VenHw" (vendor)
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
    // "USB" (USB and UART)
    // "I2O" (storage)
    // "Infiniband" (network)
    // "VenMsg" (vendor)
    // "VenPcAnsi" (vendor)
    // "VenVt100" (vendor)
    // "VenVt100Plus" (vendor)
    // "VenUtf8" (vendor)
    // "UartFlowCtrl" (vendor)
    // "SAS" (vendor)
    // "SasEx" (storage)
    // "NVMe" (storage)
    // "UFS" (storage)
    // "SD" (storage)
    // "eMMC" (storage)
    // "DebugPort" (vendor)
    // "MAC" (network)
    // "IPv4" (network)
    // "IPv6" (network)
    // "Uart" (USB and UART)
    // "UsbClass" (USB and UART)
    // "UsbAudio" (USB and UART)
    // "UsbCDCControl" (USB and UART)
    // "UsbHID" (USB and UART)
    // "UsbImage" (USB and UART)
    // "UsbPrinter" (USB and UART)
    // "UsbMassStorage" (USB and UART)
    // "UsbHub" (USB and UART)
    // "UsbCDCData" (USB and UART)
    // "UsbSmartCard" (USB and UART)
    // "UsbVideo" (USB and UART)
    // "UsbDiagnostic" (USB and UART)
    // "UsbWireless" (USB and UART)
    // "UsbDeviceFirmwareUpdate" (USB and UART)
    // "UsbIrdaBridge" (USB and UART)
    // "UsbTestAndMeasurement" (USB and UART)
    // "UsbWwid" (USB and UART)
    // "Unit" (storage)
    // "iSCSI" (network)
    // "Vlan" (network)
    // "Dns" (wireless and naming)
    // "Uri" (wireless and naming)
    // "Bluetooth" (wireless and naming)
    // "Wi-Fi" (wireless and naming)
    // "BluetoothLE" (wireless and naming)
    {u"MediaPath", ParseMediaPathNode},
    {u"HD", ParseHardDriveNode},
    {u"CDROM", ParseCdromNode},
    // "VenMedia" (vendor)
    {u"Media", ParseMediaProtocolNode},
    {u"Fv", ParseFvNode},
    {u"FvFile", ParseFvFileNode},
    {u"Offset", ParseOffsetNode},
    {u"RamDisk", ParseRamDiskNode},
    {u"VirtualDisk", ParseVirtualDiskNode},
    {u"VirtualCD", ParseVirtualCdNode},
    {u"PersistentVirtualDisk", ParsePersistentVirtualDiskNode},
    {u"PersistentVirtualCD", ParsePersistentVirtualCdNode},
    {u"BbsPath", ParseBbsPathNode},
    {u"BBS", ParseBbsNode},
    // "Sata" (storage)
    {nullptr, nullptr},
};

extern "C" constexpr NodeToTextRow NodeToTextTable[] = {
    {HardwareType, 0x01, PciNodeToText},
    {HardwareType, 0x02, PcCardNodeToText},
    {HardwareType, 0x03, MemoryMappedNodeToText},
    // 0x01/0x04 "VenHw" (vendor)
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
    // 0x03/0x05 "USB" (USB and UART)
    // 0x03/0x10 "UsbWwid" (USB and UART)
    // 0x03/0x11 "Unit" (storage)
    // 0x03/0x0F "UsbClass" or a USB class keyword (USB and UART)
    // 0x03/0x12 "Sata" (storage)
    // 0x03/0x06 "I2O" (storage)
    // 0x03/0x0B "MAC" (network)
    // 0x03/0x0C "IPv4" (network)
    // 0x03/0x0D "IPv6" (network)
    // 0x03/0x09 "Infiniband" (network)
    // 0x03/0x0E "Uart" (USB and UART)
    // 0x03/0x0A "VenMsg" (vendor)
    // 0x03/0x13 "iSCSI" (network)
    // 0x03/0x14 "Vlan" (network)
    // 0x03/0x1F "Dns" (wireless and naming)
    // 0x03/0x18 "Uri" (wireless and naming)
    // 0x03/0x1B "Bluetooth" (wireless and naming)
    // 0x03/0x1C "Wi-Fi" (wireless and naming)
    // 0x03/0x1E "BluetoothLE" (wireless and naming)
    {MediaType, 0x01, HardDriveNodeToText},
    {MediaType, 0x02, CdromNodeToText},
    // 0x04/0x03 "VenMedia" (vendor)
    {MediaType, 0x05, MediaProtocolNodeToText},
    {MediaType, 0x04, FilePathNodeToText},
    {MediaType, 0x07, FvNodeToText},
    {MediaType, 0x06, FvFileNodeToText},
    {MediaType, 0x08, OffsetNodeToText},
    {MediaType, 0x09, RamDiskNodeToText},
    {BbsType, 0x01, BbsNodeToText},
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
    // "VenHw" (vendor)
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
    // "USB" (USB and UART)
    // "I2O" (storage)
    // "Infiniband" (network)
    // "VenMsg" (vendor)
    // "VenPcAnsi" (vendor)
    // "VenVt100" (vendor)
    // "VenVt100Plus" (vendor)
    // "VenUtf8" (vendor)
    // "UartFlowCtrl" (vendor)
    // "SAS" (vendor)
    // "SasEx" (storage)
    // "NVMe" (storage)
    // "UFS" (storage)
    // "SD" (storage)
    // "eMMC" (storage)
    // "DebugPort" (vendor)
    // "MAC" (network)
    // "IPv4" (network)
    // "IPv6" (network)
    // "Uart" (USB and UART)
    // "UsbClass" (USB and UART)
    // "UsbAudio" (USB and UART)
    // "UsbCDCControl" (USB and UART)
    // "UsbHID" (USB and UART)
    // "UsbImage" (USB and UART)
    // "UsbPrinter" (USB and UART)
    // "UsbMassStorage" (USB and UART)
    // "UsbHub" (USB and UART)
    // "UsbCDCData" (USB and UART)
    // "UsbSmartCard" (USB and UART)
    // "UsbVideo" (USB and UART)
    // "UsbDiagnostic" (USB and UART)
    // "UsbWireless" (USB and UART)
    // "UsbDeviceFirmwareUpdate" (USB and UART)
    // "UsbIrdaBridge" (USB and UART)
    // "UsbTestAndMeasurement" (USB and UART)
    // "UsbWwid" (USB and UART)
    // "Unit" (storage)
    // "iSCSI" (network)
    // "Vlan" (network)
    // "Dns" (wireless and naming)
    // "Uri" (wireless and naming)
    // "Bluetooth" (wireless and naming)
    // "Wi-Fi" (wireless and naming)
    // "BluetoothLE" (wireless and naming)
    {u"MediaPath", &MediaPathDescription},
    {u"HD", &HardDriveDescription},
    {u"CDROM", &CdromDescription},
    // "VenMedia" (vendor)
    {u"Media", &MediaProtocolDescription},
    {u"Fv", &FvDescription},
    {u"FvFile", &FvFileDescription},
    {u"Offset", &OffsetDescription},
    {u"RamDisk", &RamDiskDescription},
    {u"VirtualDisk", &RamDiskFormDescription},
    {u"VirtualCD", &RamDiskFormDescription},
    {u"PersistentVirtualDisk", &RamDiskFormDescription},
    {u"PersistentVirtualCD", &RamDiskFormDescription},
    {u"BbsPath", &BbsPathDescription},
    {u"BBS", &BbsDescription},
    // "Sata" (storage)
    {nullptr, nullptr},
};

extern "C" constexpr NodeDescriptionRow NodeDescriptionTable[] = {
    {HardwareType, 0x01, &PciDescription},
    {HardwareType, 0x02, &PcCardDescription},
    {HardwareType, 0x03, &MemoryMappedDescription},
    // 0x01/0x04 "VenHw" (vendor)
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
    // 0x03/0x05 "USB" (USB and UART)
    // 0x03/0x10 "UsbWwid" (USB and UART)
    // 0x03/0x11 "Unit" (storage)
    // 0x03/0x0F "UsbClass" or a USB class keyword (USB and UART)
    // 0x03/0x12 "Sata" (storage)
    // 0x03/0x06 "I2O" (storage)
    // 0x03/0x0B "MAC" (network)
    // 0x03/0x0C "IPv4" (network)
    // 0x03/0x0D "IPv6" (network)
    // 0x03/0x09 "Infiniband" (network)
    // 0x03/0x0E "Uart" (USB and UART)
    // 0x03/0x0A "VenMsg" (vendor)
    // 0x03/0x13 "iSCSI" (network)
    // 0x03/0x14 "Vlan" (network)
    // 0x03/0x1F "Dns" (wireless and naming)
    // 0x03/0x18 "Uri" (wireless and naming)
    // 0x03/0x1B "Bluetooth" (wireless and naming)
    // 0x03/0x1C "Wi-Fi" (wireless and naming)
    // 0x03/0x1E "BluetoothLE" (wireless and naming)
    {MediaType, 0x01, &HardDriveDescription},
    {MediaType, 0x02, &CdromDescription},
    // 0x04/0x03 "VenMedia" (vendor)
    {MediaType, 0x05, &MediaProtocolDescription},
    {MediaType, 0x04, &FilePathDescription},
    {MediaType, 0x07, &FvDescription},
    {MediaType, 0x06, &FvFileDescription},
    {MediaType, 0x08, &OffsetDescription},
    {MediaType, 0x09, &RamDiskDescription},
    {BbsType, 0x01, &BbsDescription},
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

// Built so far: generic 6, hardware 5, ACPI 10, media and BBS 12 keywords; the full table has 86.
static_assert(CountRows(TextToNodeTable) == 33);
// Built so far: hardware 5, ACPI 3, media and BBS 9, end of instance 1; the full table has 49.
static_assert(CountRows(NodeToTextTable) == 18);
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
