// Media nodes (type 0x04): hard drive, CD-ROM, file path, media protocol, firmware file and
// volume, relative offset range and RAM disk with its four keyword forms; and the BIOS boot
// specification node (type 0x05). The media vendor node lives with the other vendor-defined nodes.
#pragma once

#include "devicepath/NodeDescriptionChecks.h"

// ---- Layouts -----------------------------------------------------------------------------------

#pragma pack(push, 1)
struct HardDriveNode {
  DevicePathNode Header;
  UINT32 PartitionNumber;
  UINT64 PartitionStart;
  UINT64 PartitionSize;
  UINT8 Signature[16]; // an MBR signature in its first four bytes, or a GUID
  UINT8 PartitionFormat;
  UINT8 SignatureType;
};
struct CdromNode {
  DevicePathNode Header;
  UINT32 BootEntry;
  UINT64 PartitionStart;
  UINT64 PartitionSize;
};
// Followed by PathName: CHAR16 characters and their terminator.
struct FilePathNode {
  DevicePathNode Header;
};
struct MediaProtocolNode {
  DevicePathNode Header;
  EFI_GUID ProtocolGuid;
};
struct FvFileNode {
  DevicePathNode Header;
  EFI_GUID FvFileName;
};
struct FvNode {
  DevicePathNode Header;
  EFI_GUID FvName;
};
struct OffsetNode {
  DevicePathNode Header;
  UINT32 Reserved;
  UINT64 StartingOffset;
  UINT64 EndingOffset;
};
struct RamDiskNode {
  DevicePathNode Header;
  UINT64 StartingAddress;
  UINT64 EndingAddress;
  EFI_GUID DiskTypeGuid;
  UINT16 Instance;
};
// Followed by Description: CHAR8 characters and their NUL.
struct BbsNode {
  DevicePathNode Header;
  UINT16 DeviceType;
  UINT16 StatusFlag;
};
#pragma pack(pop)

static_assert(sizeof(HardDriveNode) == 42 &&
              __builtin_offsetof(HardDriveNode, PartitionNumber) == 4 &&
              __builtin_offsetof(HardDriveNode, PartitionStart) == 8 &&
              __builtin_offsetof(HardDriveNode, PartitionSize) == 16 &&
              __builtin_offsetof(HardDriveNode, Signature) == 24 &&
              __builtin_offsetof(HardDriveNode, PartitionFormat) == 40 &&
              __builtin_offsetof(HardDriveNode, SignatureType) == 41);
static_assert(sizeof(CdromNode) == 24 && __builtin_offsetof(CdromNode, BootEntry) == 4 &&
              __builtin_offsetof(CdromNode, PartitionStart) == 8 &&
              __builtin_offsetof(CdromNode, PartitionSize) == 16);
static_assert(sizeof(FilePathNode) == 4);
static_assert(sizeof(MediaProtocolNode) == 20 &&
              __builtin_offsetof(MediaProtocolNode, ProtocolGuid) == 4);
static_assert(sizeof(FvFileNode) == 20 && __builtin_offsetof(FvFileNode, FvFileName) == 4);
static_assert(sizeof(FvNode) == 20 && __builtin_offsetof(FvNode, FvName) == 4);
static_assert(sizeof(OffsetNode) == 24 && __builtin_offsetof(OffsetNode, Reserved) == 4 &&
              __builtin_offsetof(OffsetNode, StartingOffset) == 8 &&
              __builtin_offsetof(OffsetNode, EndingOffset) == 16);
static_assert(sizeof(RamDiskNode) == 38 && __builtin_offsetof(RamDiskNode, StartingAddress) == 4 &&
              __builtin_offsetof(RamDiskNode, EndingAddress) == 12 &&
              __builtin_offsetof(RamDiskNode, DiskTypeGuid) == 20 &&
              __builtin_offsetof(RamDiskNode, Instance) == 36);
static_assert(sizeof(BbsNode) == 8 && __builtin_offsetof(BbsNode, DeviceType) == 4 &&
              __builtin_offsetof(BbsNode, StatusFlag) == 6);

// ---- Descriptions ------------------------------------------------------------------------------

// The format argument is a word or the signature type as a number; the signature is read as the
// format says, or not at all.
inline constexpr NodeField HardDriveFields[] = {
    NODE_FIELD(HardDriveNode, PartitionNumber, Unsigned, Number, 0, 0),
    NODE_FIELD(HardDriveNode, PartitionFormat, Unsigned, Custom, 0, 0),
    NODE_FIELD(HardDriveNode, Signature, Bytes, Custom, 0, 0),
    NODE_FIELD(HardDriveNode, PartitionStart, Unsigned, Number64, 0, 0),
    NODE_FIELD(HardDriveNode, PartitionSize, Unsigned, Number64, 0, 0),
    NODE_FIELD(HardDriveNode, SignatureType, Unsigned, Derived, 0, 0),
};
inline constexpr NodeField CdromFields[] = {
    NODE_FIELD(CdromNode, BootEntry, Unsigned, Number, FieldPrinted, 0),
    NODE_FIELD(CdromNode, PartitionStart, Unsigned, Number64, FieldPrinted, 0),
    NODE_FIELD(CdromNode, PartitionSize, Unsigned, Number64, FieldPrinted, 0),
};
inline constexpr NodeField FilePathFields[] = {
    NODE_TAIL("PathName", sizeof(FilePathNode), 0, WideText, Custom, 0),
};
inline constexpr NodeField MediaProtocolFields[] = {
    NODE_FIELD(MediaProtocolNode, ProtocolGuid, Guid, Guid, FieldPrinted, 0),
};
inline constexpr NodeField FvFileFields[] = {
    NODE_FIELD(FvFileNode, FvFileName, Guid, Guid, FieldPrinted, 0),
};
inline constexpr NodeField FvFields[] = {
    NODE_FIELD(FvNode, FvName, Guid, Guid, FieldPrinted, 0),
};
inline constexpr NodeField OffsetFields[] = {
    NODE_FIELD(OffsetNode, Reserved, Unsigned, None, 0, 0),
    NODE_FIELD(OffsetNode, StartingOffset, Unsigned, Number64, FieldPrinted, 0),
    NODE_FIELD(OffsetNode, EndingOffset, Unsigned, Number64, FieldPrinted, 0),
};
// The instance, a UINT16, prints under "%d" as under "%ld".
inline constexpr NodeField RamDiskFields[] = {
    NODE_FIELD(RamDiskNode, StartingAddress, Unsigned, Number64, FieldPrinted, 0),
    NODE_FIELD(RamDiskNode, EndingAddress, Unsigned, Number64, FieldPrinted, 0),
    NODE_FIELD(RamDiskNode, Instance, Unsigned, Number, FieldPrinted, 0),
    NODE_FIELD(RamDiskNode, DiskTypeGuid, Guid, Guid, FieldPrinted, 0),
};
// The four keyword forms: the disk type is the keyword's own.
inline constexpr NodeField RamDiskFormFields[] = {
    NODE_FIELD(RamDiskNode, StartingAddress, Unsigned, Number64, FieldPrinted, 0),
    NODE_FIELD(RamDiskNode, EndingAddress, Unsigned, Number64, FieldPrinted, 0),
    NODE_FIELD(RamDiskNode, Instance, Unsigned, Number, FieldPrinted, 0),
    NODE_FIELD(RamDiskNode, DiskTypeGuid, Guid, Derived, 0, 0),
};
inline constexpr NodeField BbsFields[] = {
    NODE_FIELD(BbsNode, DeviceType, Unsigned, Custom, 0, 0),
    NODE_TAIL("Description", sizeof(BbsNode), 0, NarrowText, Custom, 0),
    NODE_FIELD(BbsNode, StatusFlag, Unsigned, Number, 0, 0),
};

inline constexpr NodeDescription HardDriveDescription = DescribeNode(
    u"HD", MediaType, 0x01, sizeof(HardDriveNode), KindExactLength, HardDriveFields, nullptr);
inline constexpr NodeDescription CdromDescription =
    DescribeNode(u"CDROM", MediaType, 0x02, sizeof(CdromNode), KindExactLength, CdromFields,
                 "CDROM(0x%lx,0x%lx,0x%lx)");
// No keyword: the text is the path itself. The least path it prints has one character, since an
// empty one would leave an empty segment in the text of a whole path.
inline constexpr NodeDescription FilePathDescription =
    DescribeNode(u"", MediaType, 0x04, sizeof(FilePathNode) + 2 * sizeof(CHAR16), 0, FilePathFields,
                 nullptr, "PathName");
inline constexpr NodeDescription MediaProtocolDescription =
    DescribeNode(u"Media", MediaType, 0x05, sizeof(MediaProtocolNode), KindExactLength,
                 MediaProtocolFields, "Media(%g)");
inline constexpr NodeDescription FvFileDescription = DescribeNode(
    u"FvFile", MediaType, 0x06, sizeof(FvFileNode), KindExactLength, FvFileFields, "FvFile(%g)");
inline constexpr NodeDescription FvDescription =
    DescribeNode(u"Fv", MediaType, 0x07, sizeof(FvNode), KindExactLength, FvFields, "Fv(%g)");
inline constexpr NodeDescription OffsetDescription =
    DescribeNode(u"Offset", MediaType, 0x08, sizeof(OffsetNode), KindExactLength, OffsetFields,
                 "Offset(0x%lx,0x%lx)");
inline constexpr NodeDescription RamDiskDescription =
    DescribeNode(u"RamDisk", MediaType, 0x09, sizeof(RamDiskNode), KindExactLength, RamDiskFields,
                 "RamDisk(0x%lx,0x%lx,%ld,%g)");
// The four keyword forms print their own keyword, so their converter is code.
constexpr NodeDescription RamDiskFormDescription(const CHAR16 *Keyword) {
  return DescribeNode(Keyword, MediaType, 0x09, sizeof(RamDiskNode), KindExactLength,
                      RamDiskFormFields, nullptr);
}
inline constexpr NodeDescription VirtualDiskDescription = RamDiskFormDescription(u"VirtualDisk");
inline constexpr NodeDescription VirtualCdDescription = RamDiskFormDescription(u"VirtualCD");
inline constexpr NodeDescription PersistentVirtualDiskDescription =
    RamDiskFormDescription(u"PersistentVirtualDisk");
inline constexpr NodeDescription PersistentVirtualCdDescription =
    RamDiskFormDescription(u"PersistentVirtualCD");
// The least node has an empty description.
inline constexpr NodeDescription BbsDescription =
    DescribeNode(u"BBS", BbsType, 0x01, sizeof(BbsNode) + 1, 0, BbsFields, nullptr);

CHECK_NODE_DESCRIPTION(HardDriveDescription, HardDriveNode);
CHECK_NODE_DESCRIPTION(CdromDescription, CdromNode);
CHECK_NODE_DESCRIPTION(FilePathDescription, FilePathNode);
CHECK_NODE_DESCRIPTION(MediaProtocolDescription, MediaProtocolNode);
CHECK_NODE_DESCRIPTION(FvFileDescription, FvFileNode);
CHECK_NODE_DESCRIPTION(FvDescription, FvNode);
CHECK_NODE_DESCRIPTION(OffsetDescription, OffsetNode);
CHECK_NODE_DESCRIPTION(RamDiskDescription, RamDiskNode);
CHECK_NODE_DESCRIPTION(VirtualDiskDescription, RamDiskNode);
CHECK_NODE_DESCRIPTION(VirtualCdDescription, RamDiskNode);
CHECK_NODE_DESCRIPTION(PersistentVirtualDiskDescription, RamDiskNode);
CHECK_NODE_DESCRIPTION(PersistentVirtualCdDescription, RamDiskNode);
CHECK_NODE_DESCRIPTION(BbsDescription, BbsNode);

// ---- Parsers and converters --------------------------------------------------------------------

[[nodiscard]] DevicePathNode *ParseHardDriveNode(CHAR16 *Arguments);
[[nodiscard]] DevicePathNode *ParseVirtualDiskNode(CHAR16 *Arguments);
[[nodiscard]] DevicePathNode *ParseVirtualCdNode(CHAR16 *Arguments);
[[nodiscard]] DevicePathNode *ParsePersistentVirtualDiskNode(CHAR16 *Arguments);
[[nodiscard]] DevicePathNode *ParsePersistentVirtualCdNode(CHAR16 *Arguments);
[[nodiscard]] DevicePathNode *ParseBbsNode(CHAR16 *Arguments);

// Only the CD-ROM and BBS converters read a flag: DisplayOnly. None reads AllowShortcuts.
VOID HardDriveNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN DisplayOnly,
                         BOOLEAN AllowShortcuts);
VOID CdromNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN DisplayOnly,
                     BOOLEAN AllowShortcuts);
VOID FilePathNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN DisplayOnly,
                        BOOLEAN AllowShortcuts);
VOID RamDiskNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN DisplayOnly,
                       BOOLEAN AllowShortcuts);
VOID BbsNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN DisplayOnly,
                   BOOLEAN AllowShortcuts);
