// The three constant tables that route keywords to parsers and node kinds to converters, and the
// lookups over them. A row is its kind's description and what serves it: the keyword, Type and
// SubType are read from the description, and a described kind's row names the described parser or
// converter itself. Rows stand in their documented order, and the checks after the tables hold
// the counts and the rules every row must keep.
//
// The tables carry C names so that the image can be told to keep them, and with them every parser
// and converter they reach. They are defined here rather than in a source file of their own, so
// that a converter that writes the keyword of another row (an ACPI shortcut, a USB class) finds
// that row's number at compile time.
#pragma once

#include "devicepath/AcpiNodes.h"
#include "devicepath/DescribedRecords.h"
#include "devicepath/GenericNodes.h"
#include "devicepath/HardwareNodes.h"
#include "devicepath/MediaNodes.h"
#include "devicepath/NetworkNodes.h"
#include "devicepath/StorageNodes.h"
#include "devicepath/UsbNodes.h"
#include "devicepath/VendorNodes.h"
#include "devicepath/WirelessNodes.h"

// On the host each row also leads to its description, for the keyword list and the node dump;
// the image leaves the descriptions out.
struct TextToNodeRow {
  const CHAR16 *Keyword;
  NodeParser Parser;
#if DEVICEPATH_FIELD_NAMES
  const NodeDescription *Description;
#endif
};

struct NodeToTextRow {
  UINT8 Type;
  UINT8 SubType;
  NodeConverter Converter;
#if DEVICEPATH_FIELD_NAMES
  const NodeDescription *Description;
#endif
};

struct GenericTypeNameRow {
  UINT8 Type;
  const CHAR16 *Name;
};

// A keyword's row: the keyword of its description, and its parser; the described parser unless
// another is given.
template <const NodeDescription &Kind>
constexpr TextToNodeRow KeywordRow(NodeParser Parser = ParseDescribedNode<Kind>) {
  return {Kind.Keyword, Parser, DEVICEPATH_NAME(&Kind)};
}

// A node kind's row: the Type and SubType of its description, and its converter; the described
// converter unless another is given.
template <const NodeDescription &Kind>
constexpr NodeToTextRow NodeKindRow(NodeConverter Converter = DescribedNodeToText<Kind>) {
  static_assert((Kind.Flags & (KindTypeFromText | KindSubTypeFromText)) == 0,
                "a node kind has its own Type and SubType");
  return {Kind.Type, Kind.SubType, Converter, DEVICEPATH_NAME(&Kind)};
}

// A generic keyword's type and the keyword itself.
template <const NodeDescription &Kind> constexpr GenericTypeNameRow GenericNameRow() {
  static_assert((Kind.Flags & KindSubTypeFromText) != 0, "a generic keyword reads its subtype");
  return {Kind.Type, Kind.Keyword};
}

// Each ends in a row of nulls or zeros.
extern "C" inline constexpr TextToNodeRow TextToNodeTable[] = {
    KeywordRow<PathDescription>(ParsePathNode),
    KeywordRow<HardwarePathDescription>(ParseHardwarePathNode),
    KeywordRow<PciDescription>(),
    KeywordRow<PcCardDescription>(),
    KeywordRow<MemoryMappedDescription>(),
    KeywordRow<VenHwDescription>(ParseVenHwNode),
    KeywordRow<ControllerDescription>(),
    KeywordRow<BmcDescription>(),
    KeywordRow<AcpiPathDescription>(ParseAcpiPathNode),
    KeywordRow<AcpiDescription>(ParseAcpiNode),
    KeywordRow<PciRootDescription>(ParsePciRootNode),
    KeywordRow<PcieRootDescription>(ParsePcieRootNode),
    KeywordRow<FloppyDescription>(ParseFloppyNode),
    KeywordRow<KeyboardDescription>(ParseKeyboardNode),
    KeywordRow<SerialDescription>(ParseSerialNode),
    KeywordRow<ParallelPortDescription>(ParseParallelPortNode),
    KeywordRow<AcpiExDescription>(ParseAcpiExNode),
    KeywordRow<AcpiExpDescription>(ParseAcpiExpNode),
    KeywordRow<AcpiAdrDescription>(ParseAcpiAdrNode),
    KeywordRow<MsgDescription>(ParseMsgNode),
    KeywordRow<AtaDescription>(ParseAtaNode),
    KeywordRow<ScsiDescription>(),
    KeywordRow<FibreDescription>(),
    KeywordRow<FibreExDescription>(),
    KeywordRow<I1394Description>(),
    KeywordRow<UsbDescription>(),
    KeywordRow<I2oDescription>(),
    KeywordRow<InfinibandDescription>(),
    KeywordRow<VenMsgDescription>(ParseVenMsgNode),
    KeywordRow<VenPcAnsiDescription>(ParseVenPcAnsiNode),
    KeywordRow<VenVt100Description>(ParseVenVt100Node),
    KeywordRow<VenVt100PlusDescription>(ParseVenVt100PlusNode),
    KeywordRow<VenUtf8Description>(ParseVenUtf8Node),
    KeywordRow<UartFlowControlDescription>(ParseUartFlowControlNode),
    KeywordRow<SasVendorDescription>(ParseSasVendorNode),
    KeywordRow<SasExDescription>(ParseSasExNode),
    KeywordRow<NvmeDescription>(ParseNvmeNode),
    KeywordRow<UfsDescription>(),
    KeywordRow<SdDescription>(),
    KeywordRow<EmmcDescription>(),
    KeywordRow<DebugPortDescription>(ParseDebugPortNode),
    KeywordRow<MacDescription>(ParseMacNode),
    KeywordRow<Ipv4Description>(ParseIpv4Node),
    KeywordRow<Ipv6Description>(ParseIpv6Node),
    KeywordRow<UartDescription>(ParseUartNode),
    KeywordRow<UsbClassDescription>(ParseUsbClassNode),
    KeywordRow<UsbAudioDescription>(ParseUsbAudioNode),
    KeywordRow<UsbCdcControlDescription>(ParseUsbCdcControlNode),
    KeywordRow<UsbHidDescription>(ParseUsbHidNode),
    KeywordRow<UsbImageDescription>(ParseUsbImageNode),
    KeywordRow<UsbPrinterDescription>(ParseUsbPrinterNode),
    KeywordRow<UsbMassStorageDescription>(ParseUsbMassStorageNode),
    KeywordRow<UsbHubDescription>(ParseUsbHubNode),
    KeywordRow<UsbCdcDataDescription>(ParseUsbCdcDataNode),
    KeywordRow<UsbSmartCardDescription>(ParseUsbSmartCardNode),
    KeywordRow<UsbVideoDescription>(ParseUsbVideoNode),
    KeywordRow<UsbDiagnosticDescription>(ParseUsbDiagnosticNode),
    KeywordRow<UsbWirelessDescription>(ParseUsbWirelessNode),
    KeywordRow<UsbDeviceFirmwareUpdateDescription>(ParseUsbDeviceFirmwareUpdateNode),
    KeywordRow<UsbIrdaBridgeDescription>(ParseUsbIrdaBridgeNode),
    KeywordRow<UsbTestAndMeasurementDescription>(ParseUsbTestAndMeasurementNode),
    KeywordRow<UsbWwidDescription>(ParseUsbWwidNode),
    KeywordRow<UnitDescription>(),
    KeywordRow<IscsiDescription>(ParseIscsiNode),
    KeywordRow<VlanDescription>(),
    KeywordRow<DnsDescription>(ParseDnsNode),
    KeywordRow<UriDescription>(ParseUriNode),
    KeywordRow<BluetoothDescription>(),
    KeywordRow<WiFiDescription>(ParseWiFiNode),
    KeywordRow<BluetoothLeDescription>(),
    KeywordRow<MediaPathDescription>(ParseMediaPathNode),
    KeywordRow<HardDriveDescription>(ParseHardDriveNode),
    KeywordRow<CdromDescription>(),
    KeywordRow<VenMediaDescription>(ParseVenMediaNode),
    KeywordRow<MediaProtocolDescription>(),
    KeywordRow<FvDescription>(),
    KeywordRow<FvFileDescription>(),
    KeywordRow<OffsetDescription>(),
    KeywordRow<RamDiskDescription>(),
    KeywordRow<VirtualDiskDescription>(ParseVirtualDiskNode),
    KeywordRow<VirtualCdDescription>(ParseVirtualCdNode),
    KeywordRow<PersistentVirtualDiskDescription>(ParsePersistentVirtualDiskNode),
    KeywordRow<PersistentVirtualCdDescription>(ParsePersistentVirtualCdNode),
    KeywordRow<BbsPathDescription>(ParseBbsPathNode),
    KeywordRow<BbsDescription>(ParseBbsNode),
    KeywordRow<SataDescription>(),
    {},
};

extern "C" inline constexpr NodeToTextRow NodeToTextTable[] = {
    NodeKindRow<PciDescription>(),
    NodeKindRow<PcCardDescription>(),
    NodeKindRow<MemoryMappedDescription>(),
    NodeKindRow<VenHwDescription>(VendorNodeToText),
    NodeKindRow<ControllerDescription>(),
    NodeKindRow<BmcDescription>(),
    NodeKindRow<AcpiDescription>(AcpiNodeToText),
    NodeKindRow<AcpiExDescription>(AcpiExNodeToText),
    NodeKindRow<AcpiAdrDescription>(AcpiAdrNodeToText),
    NodeKindRow<AtaDescription>(AtaNodeToText),
    NodeKindRow<ScsiDescription>(),
    NodeKindRow<FibreDescription>(),
    NodeKindRow<FibreExDescription>(),
    NodeKindRow<SasExDescription>(SasExNodeToText),
    NodeKindRow<NvmeDescription>(NvmeNodeToText),
    NodeKindRow<UfsDescription>(),
    NodeKindRow<SdDescription>(),
    NodeKindRow<EmmcDescription>(),
    NodeKindRow<I1394Description>(),
    NodeKindRow<UsbDescription>(),
    NodeKindRow<UsbWwidDescription>(UsbWwidNodeToText),
    NodeKindRow<UnitDescription>(),
    NodeKindRow<UsbClassDescription>(UsbClassNodeToText),
    NodeKindRow<SataDescription>(),
    NodeKindRow<I2oDescription>(),
    NodeKindRow<MacDescription>(MacNodeToText),
    NodeKindRow<Ipv4Description>(Ipv4NodeToText),
    NodeKindRow<Ipv6Description>(Ipv6NodeToText),
    NodeKindRow<InfinibandDescription>(),
    NodeKindRow<UartDescription>(UartNodeToText),
    NodeKindRow<VenMsgDescription>(VendorNodeToText),
    NodeKindRow<IscsiDescription>(IscsiNodeToText),
    NodeKindRow<VlanDescription>(),
    NodeKindRow<DnsDescription>(DnsNodeToText),
    NodeKindRow<UriDescription>(UriNodeToText),
    NodeKindRow<BluetoothDescription>(),
    NodeKindRow<WiFiDescription>(WiFiNodeToText),
    NodeKindRow<BluetoothLeDescription>(),
    NodeKindRow<HardDriveDescription>(HardDriveNodeToText),
    NodeKindRow<CdromDescription>(CdromNodeToText),
    NodeKindRow<VenMediaDescription>(VendorNodeToText),
    NodeKindRow<MediaProtocolDescription>(),
    NodeKindRow<FilePathDescription>(FilePathNodeToText),
    NodeKindRow<FvDescription>(),
    NodeKindRow<FvFileDescription>(),
    NodeKindRow<OffsetDescription>(),
    NodeKindRow<RamDiskDescription>(RamDiskNodeToText),
    NodeKindRow<BbsDescription>(BbsNodeToText),
    NodeKindRow<EndInstanceDescription>(EndInstanceNodeToText),
    {},
};

extern "C" inline constexpr GenericTypeNameRow GenericTypeNameTable[] = {
    GenericNameRow<HardwarePathDescription>(), GenericNameRow<AcpiPathDescription>(),
    GenericNameRow<MsgDescription>(),          GenericNameRow<MediaPathDescription>(),
    GenericNameRow<BbsPathDescription>(),      {},
};

// ---- Checks ------------------------------------------------------------------------------------

namespace table_checks {

// Rows before the terminating one.
template <typename Row, UINTN Size> constexpr UINTN CountRows(const Row (&)[Size]) {
  return Size - 1;
}

constexpr CHAR16 UpperCase(CHAR16 Character) {
  return Character >= u'a' && Character <= u'z' ? Character - (u'a' - u'A') : Character;
}

constexpr bool SameText(const CHAR16 *Left, const CHAR16 *Right) {
  for (; *Left != 0 && *Left == *Right; ++Left, ++Right) {
  }
  return *Left == *Right;
}

constexpr bool SameIgnoringCase(const CHAR16 *Left, const CHAR16 *Right) {
  for (; *Left != 0 && UpperCase(*Left) == UpperCase(*Right); ++Left, ++Right) {
  }
  return UpperCase(*Left) == UpperCase(*Right);
}

constexpr bool ParserRowsComplete() {
  for (UINTN Row = 0; Row < CountRows(TextToNodeTable); ++Row) {
    if (TextToNodeTable[Row].Keyword == nullptr || TextToNodeTable[Row].Keyword[0] == 0 ||
        TextToNodeTable[Row].Parser == nullptr) {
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

// Each generic name is a keyword of the table, and the types stand in order from 1.
constexpr bool GenericNamesRouteToTheirParsers() {
  for (UINTN Row = 0; Row < CountRows(GenericTypeNameTable); ++Row) {
    bool Found = false;
    for (UINTN Keyword = 0; Keyword < CountRows(TextToNodeTable); ++Keyword) {
      Found = Found || SameText(TextToNodeTable[Keyword].Keyword, GenericTypeNameTable[Row].Name);
    }
    if (!Found || GenericTypeNameTable[Row].Type != Row + 1) {
      return false;
    }
  }
  return true;
}

// Each table ends in a row of nulls or zeros.
constexpr bool EndsInNulls() {
  const TextToNodeRow &LastKeyword = TextToNodeTable[CountRows(TextToNodeTable)];
  const NodeToTextRow &LastKind = NodeToTextTable[CountRows(NodeToTextTable)];
  const GenericTypeNameRow &LastName = GenericTypeNameTable[CountRows(GenericTypeNameTable)];
  return LastKeyword.Keyword == nullptr && LastKeyword.Parser == nullptr && LastKind.Type == 0 &&
         LastKind.SubType == 0 && LastKind.Converter == nullptr && LastName.Type == 0 &&
         LastName.Name == nullptr;
}

} // namespace table_checks

// Every row of every family: 86 keywords, 49 node kinds and 5 generic names.
static_assert(table_checks::CountRows(TextToNodeTable) == 86);
static_assert(table_checks::CountRows(NodeToTextTable) == 49);
static_assert(table_checks::CountRows(GenericTypeNameTable) == 5);
static_assert(table_checks::EndsInNulls());
static_assert(table_checks::ParserRowsComplete() && table_checks::KeywordsUniqueIgnoringCase());
static_assert(table_checks::ConverterRowsComplete() && table_checks::NodeKindsUnique() &&
              table_checks::NoRowForEndOfPath());
static_assert(table_checks::GenericNamesRouteToTheirParsers());

#if DEVICEPATH_FIELD_NAMES
namespace table_checks {

// Every keyword that builds a kind of its own Type and SubType leads to the row that converts it;
// checked where the rows carry their descriptions.
constexpr bool KeywordsReachTheirConverters() {
  for (UINTN Row = 0; Row < CountRows(TextToNodeTable); ++Row) {
    const NodeDescription &Kind = *TextToNodeTable[Row].Description;
    bool Found = (Kind.Flags & (KindTypeFromText | KindSubTypeFromText)) != 0;
    for (UINTN Other = 0; Other < CountRows(NodeToTextTable); ++Other) {
      Found = Found || (NodeToTextTable[Other].Type == Kind.Type &&
                        NodeToTextTable[Other].SubType == Kind.SubType);
    }
    if (!Found) {
      return false;
    }
  }
  return true;
}

} // namespace table_checks

static_assert(table_checks::KeywordsReachTheirConverters());
#endif

// ---- Rows and lookups --------------------------------------------------------------------------

namespace table_checks {
// Not defined: reaching it while a row number is computed stops the build.
void KindHasNoKeywordRow();
} // namespace table_checks

// The row of TextToNodeTable whose keyword is the kind's, for the converters that write a keyword
// of a row other than their own kind's: they keep its number rather than a pointer to it. A kind
// without a row does not compile.
consteval UINT8 KeywordRowOf(const NodeDescription &Kind) {
  for (UINTN Row = 0; Row < table_checks::CountRows(TextToNodeTable); ++Row) {
    if (table_checks::SameText(TextToNodeTable[Row].Keyword, Kind.Keyword)) {
      return static_cast<UINT8>(Row);
    }
  }
  table_checks::KindHasNoKeywordRow();
  return 0;
}
static_assert(table_checks::CountRows(TextToNodeTable) < 256);

[[nodiscard]] inline const CHAR16 *RowKeyword(UINTN Row) {
  return TextToNodeTable[Row].Keyword;
}

// Exact, case-sensitive comparison of the whole keyword; null when no row has it.
[[nodiscard]] NodeParser FindNodeParser(const CHAR16 *Keyword);
// Null when no row has the pair.
[[nodiscard]] NodeConverter FindNodeConverter(UINT8 Type, UINT8 SubType);
// Null for a type without a generic keyword.
[[nodiscard]] const CHAR16 *GenericTypeName(UINT8 Type);
#if DEVICEPATH_FIELD_NAMES
// The description of a node kind's row; null when no row has the pair.
[[nodiscard]] const NodeDescription *FindNodeDescription(UINT8 Type, UINT8 SubType);
// The description a keyword's row builds its node from (exact, case-sensitive comparison of the
// whole keyword); null when no row has it.
[[nodiscard]] const NodeDescription *FindKeywordDescription(const CHAR16 *Keyword);
#endif
