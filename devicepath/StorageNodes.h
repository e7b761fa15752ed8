// Messaging storage nodes (type 0x03): ATA, SCSI, Fibre Channel and its extended form, 1394, I2O,
// logical unit, SATA, extended SAS, NVMe namespace, UFS, SD and eMMC; and the SAS device topology
// text, which the SAS vendor node shares.
#pragma once

#include "devicepath/NodeDescription.h"

extern const NodeDescription AtaDescription;
extern const NodeDescription ScsiDescription;
extern const NodeDescription FibreDescription;
extern const NodeDescription FibreExDescription;
extern const NodeDescription I1394Description;
extern const NodeDescription I2oDescription;
extern const NodeDescription UnitDescription;
extern const NodeDescription SataDescription;
extern const NodeDescription SasExDescription;
extern const NodeDescription NvmeDescription;
extern const NodeDescription UfsDescription;
extern const NodeDescription SdDescription;
extern const NodeDescription EmmcDescription;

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
[[nodiscard]] DevicePathNode *ParseScsiNode(CHAR16 *Arguments);
[[nodiscard]] DevicePathNode *ParseFibreNode(CHAR16 *Arguments);
[[nodiscard]] DevicePathNode *ParseFibreExNode(CHAR16 *Arguments);
[[nodiscard]] DevicePathNode *ParseI1394Node(CHAR16 *Arguments);
[[nodiscard]] DevicePathNode *ParseI2oNode(CHAR16 *Arguments);
[[nodiscard]] DevicePathNode *ParseUnitNode(CHAR16 *Arguments);
[[nodiscard]] DevicePathNode *ParseSataNode(CHAR16 *Arguments);
[[nodiscard]] DevicePathNode *ParseSasExNode(CHAR16 *Arguments);
[[nodiscard]] DevicePathNode *ParseNvmeNode(CHAR16 *Arguments);
[[nodiscard]] DevicePathNode *ParseUfsNode(CHAR16 *Arguments);
[[nodiscard]] DevicePathNode *ParseSdNode(CHAR16 *Arguments);
[[nodiscard]] DevicePathNode *ParseEmmcNode(CHAR16 *Arguments);

// Only the ATA converter reads a flag: DisplayOnly.
VOID AtaNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN DisplayOnly,
                   BOOLEAN AllowShortcuts);
VOID ScsiNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN DisplayOnly,
                    BOOLEAN AllowShortcuts);
VOID FibreNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN DisplayOnly,
                     BOOLEAN AllowShortcuts);
VOID FibreExNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN DisplayOnly,
                       BOOLEAN AllowShortcuts);
VOID I1394NodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN DisplayOnly,
                     BOOLEAN AllowShortcuts);
VOID I2oNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN DisplayOnly,
                   BOOLEAN AllowShortcuts);
VOID UnitNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN DisplayOnly,
                    BOOLEAN AllowShortcuts);
VOID SataNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN DisplayOnly,
                    BOOLEAN AllowShortcuts);
VOID SasExNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN DisplayOnly,
                     BOOLEAN AllowShortcuts);
VOID NvmeNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN DisplayOnly,
                    BOOLEAN AllowShortcuts);
VOID UfsNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN DisplayOnly,
                   BOOLEAN AllowShortcuts);
VOID SdNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN DisplayOnly,
                  BOOLEAN AllowShortcuts);
VOID EmmcNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN DisplayOnly,
                    BOOLEAN AllowShortcuts);
