// The dispatch tables. Rows stand in their documented order; a family not yet built leaves its
// rows out, and a comment on a line of its own marks the place of each. The checks below the
// tables hold the row counts of the families present, and the rules every later row must keep.
#include "devicepath/Tables.h"

#include "devicepath/AcpiNodes.h"
#include "devicepath/GenericNodes.h"
#include "devicepath/HardwareNodes.h"
#include "devicepath/MediaNodes.h"
#include "devicepath/NetworkNodes.h"
#include "devicepath/StorageNodes.h"
#include "devicepath/UsbNodes.h"
#include "devicepath/VendorNodes.h"
#include "devicepath/WirelessNodes.h"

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
    {u"Ata", ParseAtaNode},
    {u"Scsi", ParseScsiNode},
    {u"Fibre", ParseFibreNode},
    {u"FibreEx", ParseFibreExNode},
    {u"I1394", ParseI1394Node},
    {u"USB", ParseUsbNode},
    {u"I2O", ParseI2oNode},
    {u"Infiniband", ParseInfinibandNode},
    {u"VenMsg", ParseVenMsgNode},
    {u"VenPcAnsi", ParseVenPcAnsiNode},
    {u"VenVt100", ParseVenVt100Node},
    {u"VenVt100Plus", ParseVenVt100PlusNode},
    {u"VenUtf8", ParseVenUtf8Node},
    {u"UartFlowCtrl", ParseUartFlowControlNode},
    {u"SAS", ParseSasVendorNode},
    {u"SasEx", ParseSasExNode},
    {u"NVMe", ParseNvmeNode},
    {u"UFS", ParseUfsNode},
    {u"SD", ParseSdNode},
    {u"eMMC", ParseEmmcNode},
    {u"DebugPort", ParseDebugPortNode},
    {u"MAC", ParseMacNode},
    {u"IPv4", ParseIpv4Node},
    {u"IPv6", ParseIpv6Node},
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
    {u"Unit", ParseUnitNode},
    {u"iSCSI", ParseIscsiNode},
    {u"Vlan", ParseVlanNode},
    {u"Dns", ParseDnsNode},
    {u"Uri", ParseUriNode},
    {u"Bluetooth", ParseBluetoothNode},
    {u"Wi-Fi", ParseWiFiNode},
    {u"BluetoothLE", ParseBluetoothLeNode},
    {u"MediaPath", ParseMediaPathNode},
    {u"HD", ParseHardDriveNode},
    {u"CDROM", ParseCdromNode},
    {u"VenMedia", ParseVenMediaNode},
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
    {u"Sata", ParseSataNode},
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
    {MessagingType, 0x01, AtaNodeToText},
    {MessagingType, 0x02, ScsiNodeToText},
    {MessagingType, 0x03, FibreNodeToText},
    {MessagingType, 0x15, FibreExNodeToText},
    {MessagingType, 0x16, SasExNodeToText},
    {MessagingType, 0x17, NvmeNodeToText},
    {MessagingType, 0x19, UfsNodeToText},
    {MessagingType, 0x1A, SdNodeToText},
    {MessagingType, 0x1D, EmmcNodeToText},
    {MessagingType, 0x04, I1394NodeToText},
    {MessagingType, 0x05, UsbNodeToText},
    {MessagingType, 0x10, UsbWwidNodeToText},
    {MessagingType, 0x11, UnitNodeToText},
    {MessagingType, 0x0F, UsbClassNodeToText},
    {MessagingType, 0x12, SataNodeToText},
    {MessagingType, 0x06, I2oNodeToText},
    {MessagingType, 0x0B, MacNodeToText},
    {MessagingType, 0x0C, Ipv4NodeToText},
    {MessagingType, 0x0D, Ipv6NodeToText},
    {MessagingType, 0x09, InfinibandNodeToText},
    {MessagingType, 0x0E, UartNodeToText},
    {MessagingType, 0x0A, VendorNodeToText},
    {MessagingType, 0x13, IscsiNodeToText},
    {MessagingType, 0x14, VlanNodeToText},
    {MessagingType, 0x1F, DnsNodeToText},
    {MessagingType, 0x18, UriNodeToText},
    {MessagingType, 0x1B, BluetoothNodeToText},
    {MessagingType, 0x1C, WiFiNodeToText},
    {MessagingType, 0x1E, BluetoothLeNodeToText},
    {MediaType, 0x01, HardDriveNodeToText},
    {MediaType, 0x02, CdromNodeToText},
    {MediaType, 0x03, VendorNodeToText},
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
    {u"Ata", &AtaDescription},
    {u"Scsi", &ScsiDescription},
    {u"Fibre", &FibreDescription},
    {u"FibreEx", &FibreExDescription},
    {u"I1394", &I1394Description},
    {u"USB", &UsbDescription},
    {u"I2O", &I2oDescription},
    {u"Infiniband", &InfinibandDescription},
    {u"VenMsg", &VenMsgDescription},
    {u"VenPcAnsi", &VenPcAnsiDescription},
    {u"VenVt100", &VenVt100Description},
    {u"VenVt100Plus", &VenVt100PlusDescription},
    {u"VenUtf8", &VenUtf8Description},
    {u"UartFlowCtrl", &UartFlowCtrlDescription},
    {u"SAS", &SasVendorDescription},
    {u"SasEx", &SasExDescription},
    {u"NVMe", &NvmeDescription},
    {u"UFS", &UfsDescription},
    {u"SD", &SdDescription},
    {u"eMMC", &EmmcDescription},
    {u"DebugPort", &DebugPortDescription},
    {u"MAC", &MacDescription},
    {u"IPv4", &Ipv4Description},
    {u"IPv6", &Ipv6Description},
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
    {u"Unit", &UnitDescription},
    {u"iSCSI", &IscsiDescription},
    {u"Vlan", &VlanDescription},
    {u"Dns", &DnsDescription},
    {u"Uri", &UriDescription},
    {u"Bluetooth", &BluetoothDescription},
    {u"Wi-Fi", &WiFiDescription},
    {u"BluetoothLE", &BluetoothLeDescription},
    {u"MediaPath", &MediaPathDescription},
    {u"HD", &HardDriveDescription},
    {u"CDROM", &CdromDescription},
    {u"VenMedia", &VenMediaDescription},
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
    {u"Sata", &SataDescription},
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
    {MessagingType, 0x01, &AtaDescription},
    {MessagingType, 0x02, &ScsiDescription},
    {MessagingType, 0x03, &FibreDescription},
    {MessagingType, 0x15, &FibreExDescription},
    {MessagingType, 0x16, &SasExDescription},
    {MessagingType, 0x17, &NvmeDescription},
    {MessagingType, 0x19, &UfsDescription},
    {MessagingType, 0x1A, &SdDescription},
    {MessagingType, 0x1D, &EmmcDescription},
    {MessagingType, 0x04, &I1394Description},
    {MessagingType, 0x05, &UsbDescription},
    {MessagingType, 0x10, &UsbWwidDescription},
    {MessagingType, 0x11, &UnitDescription},
    {MessagingType, 0x0F, &UsbClassDescription},
    {MessagingType, 0x12, &SataDescription},
    {MessagingType, 0x06, &I2oDescription},
    {MessagingType, 0x0B, &MacDescription},
    {MessagingType, 0x0C, &Ipv4Description},
    {MessagingType, 0x0D, &Ipv6Description},
    {MessagingType, 0x09, &InfinibandDescription},
    {MessagingType, 0x0E, &UartDescription},
    {MessagingType, 0x0A, &VenMsgDescription},
    {MessagingType, 0x13, &IscsiDescription},
    {MessagingType, 0x14, &VlanDescription},
    {MessagingType, 0x1F, &DnsDescription},
    {MessagingType, 0x18, &UriDescription},
    {MessagingType, 0x1B, &BluetoothDescription},
    {MessagingType, 0x1C, &WiFiDescription},
    {MessagingType, 0x1E, &BluetoothLeDescription},
    {MediaType, 0x01, &HardDriveDescription},
    {MediaType, 0x02, &CdromDescription},
    {MediaType, 0x03, &VenMediaDescription},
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

// Every row of every family: 86 keywords, 49 node kinds and 5 generic names.
static_assert(CountRows(TextToNodeTable) == 86);
static_assert(CountRows(NodeToTextTable) == 49);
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

constexpr bool RowHolds(UINTN Row, const CHAR16 *Keyword) {
  const CHAR16 *Left = TextToNodeTable[Row].Keyword;
  for (; *Left != 0 && *Left == *Keyword; ++Left, ++Keyword) {
  }
  return *Left == *Keyword;
}

} // namespace

static_assert(RowHolds(PciRootRow, u"PciRoot") && RowHolds(PcieRootRow, u"PcieRoot") &&
              RowHolds(FloppyRow, u"Floppy") && RowHolds(KeyboardRow, u"Keyboard") &&
              RowHolds(SerialRow, u"Serial") && RowHolds(ParallelPortRow, u"ParallelPort"));
static_assert(RowHolds(VenPcAnsiRow, u"VenPcAnsi") && RowHolds(VenVt100Row, u"VenVt100") &&
              RowHolds(VenVt100PlusRow, u"VenVt100Plus") && RowHolds(VenUtf8Row, u"VenUtf8") &&
              RowHolds(UartFlowCtrlRow, u"UartFlowCtrl") && RowHolds(SasRow, u"SAS") &&
              RowHolds(DebugPortRow, u"DebugPort"));
namespace {
constexpr bool UsbClassRowsHold() {
  constexpr const CHAR16 *Keywords[] = {u"UsbClass",       u"UsbAudio",
                                        u"UsbCDCControl",  u"UsbHID",
                                        u"UsbImage",       u"UsbPrinter",
                                        u"UsbMassStorage", u"UsbHub",
                                        u"UsbCDCData",     u"UsbSmartCard",
                                        u"UsbVideo",       u"UsbDiagnostic",
                                        u"UsbWireless",    u"UsbDeviceFirmwareUpdate",
                                        u"UsbIrdaBridge",  u"UsbTestAndMeasurement"};
  for (UINTN Index = 0; Index < sizeof(Keywords) / sizeof(Keywords[0]); ++Index) {
    if (!RowHolds(UsbClassRow + Index, Keywords[Index])) {
      return false;
    }
  }
  return true;
}
} // namespace
static_assert(UsbClassRowsHold());
static_assert(RowHolds(VirtualDiskRow, u"VirtualDisk") &&
              RowHolds(VirtualDiskRow + 1, u"VirtualCD") &&
              RowHolds(VirtualDiskRow + 2, u"PersistentVirtualDisk") &&
              RowHolds(VirtualDiskRow + 3, u"PersistentVirtualCD"));

namespace {

[[nodiscard]] bool SameText(const CHAR16 *Left, const CHAR16 *Right) {
  for (; *Left != 0 && *Left == *Right; ++Left, ++Right) {
  }
  return *Left == *Right;
}

} // namespace

namespace {

// Lookups without a walk through the rows. Node kinds by Type and SubType: the row of
// NodeToTextTable plus one, 0 for none, in one run of slots for each type with rows, as long as
// its largest subtype with a row needs.
// Types 1 to 5 and the end type.
constexpr UINTN IndexedTypeCount = 6;

constexpr UINTN TypeSlot(UINT8 Type) {
  if (Type >= HardwareType && Type <= BbsType) {
    return Type - HardwareType;
  }
  return Type == EndType ? IndexedTypeCount - 1 : IndexedTypeCount;
}

// The subtypes each indexed type takes, its largest one with a row and one more.
constexpr UINTN SubTypesOf(UINTN Slot) {
  UINTN Count = 0;
  for (UINTN Row = 0; Row < CountRows(NodeToTextTable); ++Row) {
    if (TypeSlot(NodeToTextTable[Row].Type) == Slot && NodeToTextTable[Row].SubType >= Count) {
      Count = NodeToTextTable[Row].SubType + 1;
    }
  }
  return Count;
}

constexpr UINTN IndexSlots() {
  UINTN Slots = 0;
  for (UINTN Slot = 0; Slot < IndexedTypeCount; ++Slot) {
    Slots += SubTypesOf(Slot);
  }
  return Slots;
}

struct KindIndex {
  UINT8 Start[IndexedTypeCount + 1]; // each type's first slot; the last entry ends the runs
  UINT8 Row[IndexSlots()];
};

constexpr KindIndex IndexKinds() {
  KindIndex Index = {};
  for (UINTN Slot = 0; Slot < IndexedTypeCount; ++Slot) {
    Index.Start[Slot + 1] = static_cast<UINT8>(Index.Start[Slot] + SubTypesOf(Slot));
  }
  for (UINTN Row = 0; Row < CountRows(NodeToTextTable); ++Row) {
    const UINTN Slot = TypeSlot(NodeToTextTable[Row].Type);
    Index.Row[Index.Start[Slot] + NodeToTextTable[Row].SubType] = static_cast<UINT8>(Row + 1);
  }
  return Index;
}

constexpr bool EveryKindIndexed() {
  for (UINTN Row = 0; Row < CountRows(NodeToTextTable); ++Row) {
    if (TypeSlot(NodeToTextTable[Row].Type) == IndexedTypeCount) {
      return false;
    }
  }
  return CountRows(NodeToTextTable) < 255 && IndexSlots() < 256;
}
static_assert(EveryKindIndexed());

constexpr KindIndex ConverterIndex = IndexKinds();

// The converter of a type's slot and a subtype, as the index gives it.
constexpr NodeConverter IndexedConverter(UINTN Slot, UINT8 SubType) {
  if (Slot == IndexedTypeCount ||
      SubType >= ConverterIndex.Start[Slot + 1] - ConverterIndex.Start[Slot]) {
    return nullptr;
  }
  const UINTN Row = ConverterIndex.Row[ConverterIndex.Start[Slot] + SubType];
  return Row == 0 ? nullptr : NodeToTextTable[Row - 1].Converter;
}

// Keywords in the order of their characters, for a binary search: rows of TextToNodeTable.
constexpr int CompareText(const CHAR16 *Left, const CHAR16 *Right) {
  for (; *Left != 0 && *Left == *Right; ++Left, ++Right) {
  }
  return *Left < *Right ? -1 : *Left > *Right ? 1 : 0;
}

struct KeywordOrder {
  UINT8 Row[CountRows(TextToNodeTable)];
};

constexpr KeywordOrder SortKeywords() {
  KeywordOrder Order = {};
  for (UINTN Row = 0; Row < CountRows(TextToNodeTable); ++Row) {
    UINTN At = Row;
    for (; At > 0 && CompareText(TextToNodeTable[Order.Row[At - 1]].Keyword,
                                 TextToNodeTable[Row].Keyword) > 0;
         --At) {
      Order.Row[At] = Order.Row[At - 1];
    }
    Order.Row[At] = static_cast<UINT8>(Row);
  }
  return Order;
}

constexpr KeywordOrder SortedKeywords = SortKeywords();
static_assert(CountRows(TextToNodeTable) < 256);

} // namespace

NodeParser FindNodeParser(const CHAR16 *Keyword) {
  UINTN Low = 0, High = CountRows(TextToNodeTable);
  while (Low < High) {
    const UINTN Middle = (Low + High) / 2;
    const TextToNodeRow &Row = TextToNodeTable[SortedKeywords.Row[Middle]];
    const int Order = CompareText(Keyword, Row.Keyword);
    if (Order == 0) {
      return Row.Parser;
    }
    if (Order < 0) {
      High = Middle;
    } else {
      Low = Middle + 1;
    }
  }
  return nullptr;
}

NodeConverter FindNodeConverter(UINT8 Type, UINT8 SubType) {
  return IndexedConverter(TypeSlot(Type), SubType);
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
