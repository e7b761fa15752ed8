// ACPI nodes (type 0x02): the ACPI node with its six shortcut keywords, the expanded ACPI node
// ("AcpiEx", "AcpiExp") and the ACPI address node; and the compressed EISA ID they carry. Every
// ACPI kind keeps its own code (EISA ID texts, shortcut words, strings, a growing list); the
// descriptions say where each field lies and which argument gives it.
//
//   PciRoot(0x0)               02 01 0C 00 D0 41 03 0A 00 00 00 00 (HID PNP0A03, UID 0)
//   AcpiEx(PNP0A03,PNP0A08,0x5,a,b,c)  strings stored a, c, b: the text gives CIDSTR before UIDSTR
//   AcpiAdr(0x1,0x2,0x3)       02 03 10 00 01000000 02000000 03000000
#pragma once

#include "devicepath/NodeDescriptionChecks.h"

// ---- Layouts -----------------------------------------------------------------------------------

#pragma pack(push, 1)
struct AcpiHidNode {
  DevicePathNode Header;
  UINT32 HID;
  UINT32 UID;
};
// Followed by HIDSTR, UIDSTR and CIDSTR, each a narrow text and its NUL.
struct AcpiExtendedNode {
  DevicePathNode Header;
  UINT32 HID;
  UINT32 UID;
  UINT32 CID;
};
// Followed by further ADR entries of four bytes each.
struct AcpiAdrNode {
  DevicePathNode Header;
  UINT32 ADR;
};
#pragma pack(pop)

static_assert(sizeof(AcpiHidNode) == 12 && __builtin_offsetof(AcpiHidNode, HID) == 4 &&
              __builtin_offsetof(AcpiHidNode, UID) == 8);
static_assert(sizeof(AcpiExtendedNode) == 16 && __builtin_offsetof(AcpiExtendedNode, HID) == 4 &&
              __builtin_offsetof(AcpiExtendedNode, UID) == 8 &&
              __builtin_offsetof(AcpiExtendedNode, CID) == 12);
static_assert(sizeof(AcpiAdrNode) == 8 && __builtin_offsetof(AcpiAdrNode, ADR) == 4);

inline constexpr UINTN AdrEntrySize = sizeof(UINT32);

// ---- Descriptions ------------------------------------------------------------------------------

inline constexpr NodeField AcpiFields[] = {
    NODE_FIELD(AcpiHidNode, HID, EisaId, Custom, 0, 0),
    NODE_FIELD(AcpiHidNode, UID, Unsigned, Number, 0, 0),
};
// The six shortcut keywords fix the HID; their one argument is the UID.
inline constexpr NodeField AcpiShortcutFields[] = {
    NODE_FIELD(AcpiHidNode, HID, EisaId, Derived, 0, 0),
    NODE_FIELD(AcpiHidNode, UID, Unsigned, Number, 0, 0),
};
inline constexpr NodeField AcpiExFields[] = {
    NODE_FIELD(AcpiExtendedNode, HID, EisaId, Custom, 0, 0),
    NODE_FIELD(AcpiExtendedNode, UID, Unsigned, Custom, 0, 0),
    NODE_FIELD(AcpiExtendedNode, CID, EisaId, Custom, 0, 0),
    NODE_TAIL("HIDSTR", sizeof(AcpiExtendedNode), 0, NarrowText, Custom, 0),
    NODE_TAIL("UIDSTR", 0, 0, NarrowText, Custom, FieldFollows),
    NODE_TAIL("CIDSTR", 0, 0, NarrowText, Custom, FieldFollows),
};
inline constexpr NodeField AcpiAdrFields[] = {
    NODE_FIELD(AcpiAdrNode, ADR, Unsigned, Custom, 0, 0),
    NODE_TAIL("ADR", sizeof(AcpiAdrNode), AdrEntrySize, ListRest, Custom, 0),
};

constexpr NodeDescription AcpiShortcutDescription(const CHAR16 *Keyword) {
  return DescribeNode(Keyword, AcpiType, 0x01, sizeof(AcpiHidNode), KindExactLength,
                      AcpiShortcutFields, nullptr);
}

inline constexpr NodeDescription AcpiDescription = DescribeNode(
    u"Acpi", AcpiType, 0x01, sizeof(AcpiHidNode), KindExactLength, AcpiFields, nullptr);
inline constexpr NodeDescription PciRootDescription = AcpiShortcutDescription(u"PciRoot");
inline constexpr NodeDescription PcieRootDescription = AcpiShortcutDescription(u"PcieRoot");
inline constexpr NodeDescription FloppyDescription = AcpiShortcutDescription(u"Floppy");
inline constexpr NodeDescription KeyboardDescription = AcpiShortcutDescription(u"Keyboard");
inline constexpr NodeDescription SerialDescription = AcpiShortcutDescription(u"Serial");
inline constexpr NodeDescription ParallelPortDescription = AcpiShortcutDescription(u"ParallelPort");
// The least node has three empty strings.
inline constexpr NodeDescription AcpiExDescription =
    DescribeNode(u"AcpiEx", AcpiType, 0x02, sizeof(AcpiExtendedNode) + 3, 0, AcpiExFields, nullptr,
                 "HID,CID,UID,HIDSTR,CIDSTR,UIDSTR");
inline constexpr NodeDescription AcpiExpDescription =
    DescribeNode(u"AcpiExp", AcpiType, 0x02, sizeof(AcpiExtendedNode) + 3, 0, AcpiExFields, nullptr,
                 "HID,CID,UIDSTR");
inline constexpr NodeDescription AcpiAdrDescription = DescribeNode(
    u"AcpiAdr", AcpiType, 0x03, sizeof(AcpiAdrNode), 0, AcpiAdrFields, nullptr, "ADR...");

CHECK_NODE_DESCRIPTION(AcpiDescription, AcpiHidNode);
CHECK_NODE_DESCRIPTION(PciRootDescription, AcpiHidNode);
CHECK_NODE_DESCRIPTION(PcieRootDescription, AcpiHidNode);
CHECK_NODE_DESCRIPTION(FloppyDescription, AcpiHidNode);
CHECK_NODE_DESCRIPTION(KeyboardDescription, AcpiHidNode);
CHECK_NODE_DESCRIPTION(SerialDescription, AcpiHidNode);
CHECK_NODE_DESCRIPTION(ParallelPortDescription, AcpiHidNode);
CHECK_NODE_DESCRIPTION(AcpiExDescription, AcpiExtendedNode);
CHECK_NODE_DESCRIPTION(AcpiExpDescription, AcpiExtendedNode);
CHECK_NODE_DESCRIPTION(AcpiAdrDescription, AcpiAdrNode);

// ---- Parsers and converters --------------------------------------------------------------------

// "PNP0A03" to 0x0A0341D0: three letters of five bits each, then four hex digits of product
// number. A text shorter than three characters packs to 0.
[[nodiscard]] UINT32 PackEisaIdText(const CHAR16 *Text);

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
