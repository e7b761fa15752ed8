// Messaging storage nodes (type 0x03): ATA, SCSI, Fibre Channel and its extended form, 1394, I2O,
// logical unit, SATA, extended SAS, NVMe namespace, UFS, SD and eMMC; and the SAS device topology
// text, which the SAS vendor node shares.
#pragma once

#include "devicepath/NodeDescriptionChecks.h"

// ---- Layouts -----------------------------------------------------------------------------------

#pragma pack(push, 1)
struct AtaNode {
  DevicePathNode Header;
  UINT8 Channel; // 0 primary, 1 secondary
  UINT8 Drive;   // 0 master, 1 slave
  UINT16 Lun;
};
struct ScsiNode {
  DevicePathNode Header;
  UINT16 Pun;
  UINT16 Lun;
};
struct FibreNode {
  DevicePathNode Header;
  UINT32 Reserved;
  UINT64 Wwn;
  UINT64 Lun;
};
// Both numbers most significant byte first.
struct FibreExNode {
  DevicePathNode Header;
  UINT32 Reserved;
  UINT8 Wwn[8];
  UINT8 Lun[8];
};
struct I1394Node {
  DevicePathNode Header;
  UINT32 Reserved;
  UINT64 Guid;
};
struct I2oNode {
  DevicePathNode Header;
  UINT32 Tid;
};
struct UnitNode {
  DevicePathNode Header;
  UINT8 Lun;
};
struct SataNode {
  DevicePathNode Header;
  UINT16 HbaPort;
  UINT16 PortMultiplierPort; // 0xFFFF: straight on the HBA port
  UINT16 Lun;
};
// Both numbers most significant byte first.
struct SasExNode {
  DevicePathNode Header;
  UINT8 SasAddress[8];
  UINT8 Lun[8];
  UINT16 DeviceTopology;
  UINT16 RelativeTargetPort;
};
// The EUI-64 as a little-endian number: its first byte in text stands at offset 15.
struct NvmeNode {
  DevicePathNode Header;
  UINT32 NamespaceId;
  UINT64 Eui64;
};
struct UfsNode {
  DevicePathNode Header;
  UINT8 Pun;
  UINT8 Lun;
};
// SD and eMMC alike.
struct SlotNode {
  DevicePathNode Header;
  UINT8 SlotNumber;
};
#pragma pack(pop)

static_assert(sizeof(AtaNode) == 8 && __builtin_offsetof(AtaNode, Channel) == 4 &&
              __builtin_offsetof(AtaNode, Drive) == 5 && __builtin_offsetof(AtaNode, Lun) == 6);
static_assert(sizeof(ScsiNode) == 8 && __builtin_offsetof(ScsiNode, Pun) == 4 &&
              __builtin_offsetof(ScsiNode, Lun) == 6);
static_assert(sizeof(FibreNode) == 24 && __builtin_offsetof(FibreNode, Reserved) == 4 &&
              __builtin_offsetof(FibreNode, Wwn) == 8 && __builtin_offsetof(FibreNode, Lun) == 16);
static_assert(sizeof(FibreExNode) == 24 && __builtin_offsetof(FibreExNode, Reserved) == 4 &&
              __builtin_offsetof(FibreExNode, Wwn) == 8 &&
              __builtin_offsetof(FibreExNode, Lun) == 16);
static_assert(sizeof(I1394Node) == 16 && __builtin_offsetof(I1394Node, Reserved) == 4 &&
              __builtin_offsetof(I1394Node, Guid) == 8);
static_assert(sizeof(I2oNode) == 8 && __builtin_offsetof(I2oNode, Tid) == 4);
static_assert(sizeof(UnitNode) == 5 && __builtin_offsetof(UnitNode, Lun) == 4);
static_assert(sizeof(SataNode) == 10 && __builtin_offsetof(SataNode, HbaPort) == 4 &&
              __builtin_offsetof(SataNode, PortMultiplierPort) == 6 &&
              __builtin_offsetof(SataNode, Lun) == 8);
static_assert(sizeof(SasExNode) == 24 && __builtin_offsetof(SasExNode, SasAddress) == 4 &&
              __builtin_offsetof(SasExNode, Lun) == 12 &&
              __builtin_offsetof(SasExNode, DeviceTopology) == 20 &&
              __builtin_offsetof(SasExNode, RelativeTargetPort) == 22);
static_assert(sizeof(NvmeNode) == 16 && __builtin_offsetof(NvmeNode, NamespaceId) == 4 &&
              __builtin_offsetof(NvmeNode, Eui64) == 8);
static_assert(sizeof(UfsNode) == 6 && __builtin_offsetof(UfsNode, Pun) == 4 &&
              __builtin_offsetof(UfsNode, Lun) == 5);
static_assert(sizeof(SlotNode) == 5 && __builtin_offsetof(SlotNode, SlotNumber) == 4);

// ---- Descriptions ------------------------------------------------------------------------------

inline constexpr NodeField AtaFields[] = {
    NODE_FIELD(AtaNode, Channel, Unsigned, Custom, 0, 0),
    NODE_FIELD(AtaNode, Drive, Unsigned, Custom, 0, 0),
    NODE_FIELD(AtaNode, Lun, Unsigned, Number, 0, 0),
};
inline constexpr NodeField ScsiFields[] = {
    NODE_FIELD(ScsiNode, Pun, Unsigned, Number, FieldPrinted, 0),
    NODE_FIELD(ScsiNode, Lun, Unsigned, Number, FieldPrinted, 0),
};
inline constexpr NodeField FibreFields[] = {
    NODE_FIELD(FibreNode, Reserved, Unsigned, None, 0, 0),
    NODE_FIELD(FibreNode, Wwn, Unsigned, Number64, FieldPrinted, 0),
    NODE_FIELD(FibreNode, Lun, Unsigned, Number64, FieldPrinted, 0),
};
// Each big-endian number prints as its sixteen digits, which is its bytes in offset order.
inline constexpr NodeField FibreExFields[] = {
    NODE_FIELD(FibreExNode, Reserved, Unsigned, None, 0, 0),
    NODE_FIELD(FibreExNode, Wwn, BigEndian, Number64, FieldPrinted, 0),
    NODE_FIELD(FibreExNode, Lun, BigEndian, Number64, FieldPrinted, 0),
};
// The identifier is always hexadecimal, with or without 0x, and prints without it.
inline constexpr NodeField I1394Fields[] = {
    NODE_FIELD(I1394Node, Reserved, Unsigned, None, 0, 0),
    NODE_FIELD(I1394Node, Guid, Unsigned, Hex, FieldPrinted, 0),
};
inline constexpr NodeField I2oFields[] = {
    NODE_FIELD(I2oNode, Tid, Unsigned, Number, FieldPrinted, 0),
};
inline constexpr NodeField UnitFields[] = {
    NODE_FIELD(UnitNode, Lun, Unsigned, Number, FieldPrinted, 0),
};
// Only an empty second argument means "no port multiplier"; blanks read as the number 0.
inline constexpr NodeField SataFields[] = {
    NODE_FIELD(SataNode, HbaPort, Unsigned, Number, FieldPrinted, 0),
    NODE_FIELD(SataNode, PortMultiplierPort, Unsigned, Number, FieldPrinted | FieldEmptyValue,
               0xFFFF),
    NODE_FIELD(SataNode, Lun, Unsigned, Number, FieldPrinted, 0),
};
inline constexpr NodeField SasAddressField =
    NODE_FIELD(SasExNode, SasAddress, BigEndian, Number64, 0, 0);
inline constexpr NodeField SasLunField = NODE_FIELD(SasExNode, Lun, BigEndian, Number64, 0, 0);
// In text order: the topology comes from the last four arguments.
inline constexpr NodeField SasExFields[] = {
    SasAddressField,
    SasLunField,
    NODE_FIELD(SasExNode, RelativeTargetPort, Unsigned, Number, 0, 0),
    NODE_FIELD(SasExNode, DeviceTopology, Unsigned, Custom, 0, 0),
};
inline constexpr NodeField NvmeFields[] = {
    NODE_FIELD(NvmeNode, NamespaceId, Unsigned, Number, 0, 0),
    NODE_FIELD(NvmeNode, Eui64, Unsigned, Custom, 0, 0),
};
inline constexpr NodeField UfsFields[] = {
    NODE_FIELD(UfsNode, Pun, Unsigned, Number, FieldPrinted, 0),
    NODE_FIELD(UfsNode, Lun, Unsigned, Number, FieldPrinted, 0),
};
inline constexpr NodeField SlotFields[] = {
    NODE_FIELD(SlotNode, SlotNumber, Unsigned, Number, FieldPrinted, 0),
};

inline constexpr NodeDescription AtaDescription =
    DescribeNode(u"Ata", MessagingType, 0x01, sizeof(AtaNode), KindExactLength, AtaFields, nullptr);
inline constexpr NodeDescription ScsiDescription =
    DescribeNode(u"Scsi", MessagingType, 0x02, sizeof(ScsiNode), KindExactLength, ScsiFields,
                 "Scsi(0x%lx,0x%lx)");
inline constexpr NodeDescription FibreDescription =
    DescribeNode(u"Fibre", MessagingType, 0x03, sizeof(FibreNode), KindExactLength, FibreFields,
                 "Fibre(0x%lx,0x%lx)");
inline constexpr NodeDescription FibreExDescription =
    DescribeNode(u"FibreEx", MessagingType, 0x15, sizeof(FibreExNode), KindExactLength,
                 FibreExFields, "FibreEx(0x%016lx,0x%016lx)");
inline constexpr NodeDescription I1394Description =
    DescribeNode(u"I1394", MessagingType, 0x04, sizeof(I1394Node), KindExactLength, I1394Fields,
                 "I1394(%016lx)");
inline constexpr NodeDescription I2oDescription = DescribeNode(
    u"I2O", MessagingType, 0x06, sizeof(I2oNode), KindExactLength, I2oFields, "I2O(0x%lx)");
inline constexpr NodeDescription UnitDescription = DescribeNode(
    u"Unit", MessagingType, 0x11, sizeof(UnitNode), KindExactLength, UnitFields, "Unit(0x%lx)");
inline constexpr NodeDescription SataDescription =
    DescribeNode(u"Sata", MessagingType, 0x12, sizeof(SataNode), KindExactLength, SataFields,
                 "Sata(0x%lx,0x%lx,0x%lx)");
inline constexpr NodeDescription SasExDescription = DescribeNode(
    u"SasEx", MessagingType, 0x16, sizeof(SasExNode), KindExactLength, SasExFields, nullptr,
    "SasAddress,Lun,RelativeTargetPort,DeviceType,Location,Connection,DriveBay");
inline constexpr NodeDescription NvmeDescription = DescribeNode(
    u"NVMe", MessagingType, 0x17, sizeof(NvmeNode), KindExactLength, NvmeFields, nullptr);
inline constexpr NodeDescription UfsDescription = DescribeNode(
    u"UFS", MessagingType, 0x19, sizeof(UfsNode), KindExactLength, UfsFields, "UFS(0x%lx,0x%lx)");
inline constexpr NodeDescription SdDescription = DescribeNode(
    u"SD", MessagingType, 0x1A, sizeof(SlotNode), KindExactLength, SlotFields, "SD(0x%lx)");
inline constexpr NodeDescription EmmcDescription = DescribeNode(
    u"eMMC", MessagingType, 0x1D, sizeof(SlotNode), KindExactLength, SlotFields, "eMMC(0x%lx)");

CHECK_NODE_DESCRIPTION(AtaDescription, AtaNode);
CHECK_NODE_DESCRIPTION(ScsiDescription, ScsiNode);
CHECK_NODE_DESCRIPTION(FibreDescription, FibreNode);
CHECK_NODE_DESCRIPTION(FibreExDescription, FibreExNode);
CHECK_NODE_DESCRIPTION(I1394Description, I1394Node);
CHECK_NODE_DESCRIPTION(I2oDescription, I2oNode);
CHECK_NODE_DESCRIPTION(UnitDescription, UnitNode);
CHECK_NODE_DESCRIPTION(SataDescription, SataNode);
CHECK_NODE_DESCRIPTION(SasExDescription, SasExNode);
CHECK_NODE_DESCRIPTION(NvmeDescription, NvmeNode);
CHECK_NODE_DESCRIPTION(UfsDescription, UfsNode);
CHECK_NODE_DESCRIPTION(SdDescription, SlotNode);
CHECK_NODE_DESCRIPTION(EmmcDescription, SlotNode);

// ---- Parsers, converters and the SAS topology text ---------------------------------------------

// A SAS DeviceTopology from the four topology arguments of its text; the extended SAS node and
// the SAS vendor node share the encoding. "SAS" or "SATA" builds the
// field from the location ("External", "Internal" or a number for bit 5), the connection
// ("Expanded", "Direct" or a number for bits 6-7) and the drive bay (0 for none); any other device
// type is the field itself as a number ("NoTopology" holds none and gives 0).
[[nodiscard]] UINT16 ParseSasTopology(const CHAR16 *DeviceType, const CHAR16 *Location,
                                      const CHAR16 *Connection, const CHAR16 *DriveBay);
// Appends the same four arguments, comma-separated, with no separator before or after them:
// "NoTopology,0,0,0", "SATA,External,Expanded,0x5", or "0x13,0,0,0" for a field the words cannot
// show (bits 0-3 above 2, or bit 7 set).
VOID AppendSasTopology(PoolText *Text, UINT16 Topology);

[[nodiscard]] DevicePathNode *ParseAtaNode(CHAR16 *Arguments);
[[nodiscard]] DevicePathNode *ParseSasExNode(CHAR16 *Arguments);
[[nodiscard]] DevicePathNode *ParseNvmeNode(CHAR16 *Arguments);

// Only the ATA converter reads a flag: DisplayOnly.
VOID AtaNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN DisplayOnly,
                   BOOLEAN AllowShortcuts);
VOID SasExNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN DisplayOnly,
                     BOOLEAN AllowShortcuts);
VOID NvmeNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN DisplayOnly,
                    BOOLEAN AllowShortcuts);
