// ACPI nodes (type 0x02): the ACPI node with its six shortcut keywords, the expanded ACPI node
// ("AcpiEx", "AcpiExp") and the ACPI address node; and the compressed EISA ID they carry.
#pragma once

#include "devicepath/NodeDescription.h"

extern const NodeDescription AcpiDescription;
extern const NodeDescription AcpiShortcutDescription;
extern const NodeDescription AcpiExDescription;
extern const NodeDescription AcpiExpDescription;
extern const NodeDescription AcpiAdrDescription;

// "PNP0A03" to 0x0A0341D0: three letters of five bits each, then four hex digits of product
// number. A text shorter than three characters packs to 0.
[[nodiscard]] UINT32 PackEisaIdText(const CHAR16 *Text);

// An ACPI node for the PNP ID with this product number; the one argument is the UID.
[[nodiscard]] DevicePathNode *ParseAcpiShortcut(CHAR16 *Arguments, UINT16 ProductNumber);

[[nodiscard]] DevicePathNode *ParseAcpiNode(CHAR16 *Arguments);
[[nodiscard]] DevicePathNode *ParsePciRootNode(CHAR16 *Arguments);
[[nodiscard]] DevicePathNode *ParsePcieRootNode(CHAR16 *Arguments);
[[nodiscard]] DevicePathNode *ParseFloppyNode(CHAR16 *Arguments);
[[nodiscard]] DevicePathNode *ParseKeyboardNode(CHAR16 *Arguments);
[[nodiscard]] DevicePathNode *ParseSerialNode(CHAR16 *Arguments);
[[nodiscard]] DevicePathNode *ParseParallelPortNode(CHAR16 *Arguments);
[[nodiscard]] DevicePathNode *ParseAcpiExNode(CHAR16 *Arguments);
[[nodiscard]] DevicePathNode *ParseAcpiExpNode(CHAR16 *Arguments);
[[nodiscard]] DevicePathNode *ParseAcpiAdrNode(CHAR16 *Arguments);

// Only the expanded node's converter reads a flag: DisplayOnly.
VOID AcpiNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN DisplayOnly,
                    BOOLEAN AllowShortcuts);
VOID AcpiExNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN DisplayOnly,
                      BOOLEAN AllowShortcuts);
VOID AcpiAdrNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN DisplayOnly,
                       BOOLEAN AllowShortcuts);
