// Media nodes (type 0x04): hard drive, CD-ROM, file path, media protocol, firmware file and
// volume, relative offset range and RAM disk with its four keyword forms; and the BIOS boot
// specification node (type 0x05). The media vendor node lives with the other vendor-defined nodes.
#pragma once

#include "devicepath/NodeDescription.h"

extern const NodeDescription HardDriveDescription;
extern const NodeDescription CdromDescription;
extern const NodeDescription FilePathDescription;
extern const NodeDescription MediaProtocolDescription;
extern const NodeDescription FvFileDescription;
extern const NodeDescription FvDescription;
extern const NodeDescription OffsetDescription;
extern const NodeDescription RamDiskDescription;
// "VirtualDisk", "VirtualCD", "PersistentVirtualDisk" and "PersistentVirtualCD".
extern const NodeDescription RamDiskFormDescription;
extern const NodeDescription BbsDescription;

[[nodiscard]] DevicePathNode *ParseHardDriveNode(CHAR16 *Arguments);
[[nodiscard]] DevicePathNode *ParseCdromNode(CHAR16 *Arguments);
[[nodiscard]] DevicePathNode *ParseMediaProtocolNode(CHAR16 *Arguments);
[[nodiscard]] DevicePathNode *ParseFvFileNode(CHAR16 *Arguments);
[[nodiscard]] DevicePathNode *ParseFvNode(CHAR16 *Arguments);
[[nodiscard]] DevicePathNode *ParseOffsetNode(CHAR16 *Arguments);
[[nodiscard]] DevicePathNode *ParseRamDiskNode(CHAR16 *Arguments);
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
VOID MediaProtocolNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN DisplayOnly,
                             BOOLEAN AllowShortcuts);
VOID FvFileNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN DisplayOnly,
                      BOOLEAN AllowShortcuts);
VOID FvNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN DisplayOnly,
                  BOOLEAN AllowShortcuts);
VOID OffsetNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN DisplayOnly,
                      BOOLEAN AllowShortcuts);
VOID RamDiskNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN DisplayOnly,
                       BOOLEAN AllowShortcuts);
VOID BbsNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN DisplayOnly,
                   BOOLEAN AllowShortcuts);
