// Vendor-defined nodes: the hardware (0x01/0x04), messaging (0x03/0x0A) and media (0x04/0x03)
// vendor nodes, a vendor GUID and data bytes; and the seven messaging vendor GUIDs with keywords
// of their own (four terminal types, UART flow control, the SAS device, the debug port).
#pragma once

#include "devicepath/NodeDescriptionChecks.h"

// ---- Layouts -----------------------------------------------------------------------------------

#pragma pack(push, 1)
// Followed by the vendor's data bytes, up to Length.
struct VendorNode {
  DevicePathNode Header;
  EFI_GUID VendorGuid;
};
struct UartFlowControlNode {
  DevicePathNode Header;
  EFI_GUID VendorGuid;
  UINT32 FlowControlMap;
};
struct SasVendorNode {
  DevicePathNode Header;
  EFI_GUID VendorGuid;
  UINT32 Reserved;
  UINT64 SasAddress;
  UINT64 Lun;
  UINT16 DeviceTopology;
  UINT16 RelativeTargetPort;
};
#pragma pack(pop)

static_assert(sizeof(VendorNode) == 20 && __builtin_offsetof(VendorNode, VendorGuid) == 4);
static_assert(sizeof(UartFlowControlNode) == 24 &&
              __builtin_offsetof(UartFlowControlNode, VendorGuid) == 4 &&
              __builtin_offsetof(UartFlowControlNode, FlowControlMap) == 20);
static_assert(sizeof(SasVendorNode) == 44 && __builtin_offsetof(SasVendorNode, VendorGuid) == 4 &&
              __builtin_offsetof(SasVendorNode, Reserved) == 20 &&
              __builtin_offsetof(SasVendorNode, SasAddress) == 24 &&
              __builtin_offsetof(SasVendorNode, Lun) == 32 &&
              __builtin_offsetof(SasVendorNode, DeviceTopology) == 40 &&
              __builtin_offsetof(SasVendorNode, RelativeTargetPort) == 42);

// ---- Descriptions ------------------------------------------------------------------------------

inline constexpr NodeField VendorFields[] = {
    NODE_FIELD(VendorNode, VendorGuid, Guid, Guid, 0, 0),
    NODE_TAIL("VendorData", sizeof(VendorNode), 0, BytesRest, Custom, 0),
};
inline constexpr NodeField KnownVendorFields[] = {
    NODE_FIELD(VendorNode, VendorGuid, Guid, Derived, 0, 0),
};
inline constexpr NodeField UartFlowControlFields[] = {
    NODE_FIELD(UartFlowControlNode, VendorGuid, Guid, Derived, 0, 0),
    NODE_FIELD(UartFlowControlNode, FlowControlMap, Unsigned, Custom, 0, 0),
};
inline constexpr NodeField SasVendorFields[] = {
    NODE_FIELD(SasVendorNode, VendorGuid, Guid, Derived, 0, 0),
    NODE_FIELD(SasVendorNode, SasAddress, Unsigned, Number64, 0, 0),
    NODE_FIELD(SasVendorNode, Lun, Unsigned, Number64, 0, 0),
    NODE_FIELD(SasVendorNode, RelativeTargetPort, Unsigned, Number, 0, 0),
    NODE_FIELD(SasVendorNode, DeviceTopology, Unsigned, Custom, 0, 0),
    NODE_FIELD(SasVendorNode, Reserved, Unsigned, Number, 0, 0),
};

constexpr NodeDescription VendorDescription(const CHAR16 *Keyword, UINT8 Type, UINT8 SubType) {
  return DescribeNode(Keyword, Type, SubType, sizeof(VendorNode), 0, VendorFields, nullptr);
}

// The keyword fixes the GUID and reads no argument. Its short form ignores Length, so the kind
// is not one of exact length.
constexpr NodeDescription KnownVendorDescription(const CHAR16 *Keyword) {
  return DescribeNode(Keyword, MessagingType, 0x0A, sizeof(VendorNode), 0, KnownVendorFields,
                      nullptr, "");
}

inline constexpr NodeDescription VenHwDescription = VendorDescription(u"VenHw", HardwareType, 0x04);
inline constexpr NodeDescription VenMsgDescription =
    VendorDescription(u"VenMsg", MessagingType, 0x0A);
inline constexpr NodeDescription VenMediaDescription =
    VendorDescription(u"VenMedia", MediaType, 0x03);
inline constexpr NodeDescription VenPcAnsiDescription = KnownVendorDescription(u"VenPcAnsi");
inline constexpr NodeDescription VenVt100Description = KnownVendorDescription(u"VenVt100");
inline constexpr NodeDescription VenVt100PlusDescription = KnownVendorDescription(u"VenVt100Plus");
inline constexpr NodeDescription VenUtf8Description = KnownVendorDescription(u"VenUtf8");
inline constexpr NodeDescription DebugPortDescription = KnownVendorDescription(u"DebugPort");
inline constexpr NodeDescription UartFlowControlDescription =
    DescribeNode(u"UartFlowCtrl", MessagingType, 0x0A, sizeof(UartFlowControlNode), 0,
                 UartFlowControlFields, nullptr, "FlowControl");
inline constexpr NodeDescription SasVendorDescription = DescribeNode(
    u"SAS", MessagingType, 0x0A, sizeof(SasVendorNode), 0, SasVendorFields, nullptr,
    "SasAddress,Lun,RelativeTargetPort,DeviceType,Location,Connection,DriveBay,Reserved");

CHECK_NODE_DESCRIPTION(VenHwDescription, VendorNode);
CHECK_NODE_DESCRIPTION(VenMsgDescription, VendorNode);
CHECK_NODE_DESCRIPTION(VenMediaDescription, VendorNode);
CHECK_NODE_DESCRIPTION(VenPcAnsiDescription, VendorNode);
CHECK_NODE_DESCRIPTION(VenVt100Description, VendorNode);
CHECK_NODE_DESCRIPTION(VenVt100PlusDescription, VendorNode);
CHECK_NODE_DESCRIPTION(VenUtf8Description, VendorNode);
CHECK_NODE_DESCRIPTION(DebugPortDescription, VendorNode);
CHECK_NODE_DESCRIPTION(UartFlowControlDescription, UartFlowControlNode);
CHECK_NODE_DESCRIPTION(SasVendorDescription, SasVendorNode);

// ---- Parsers and converter ---------------------------------------------------------------------

[[nodiscard]] DevicePathNode *ParseVenHwNode(CHAR16 *Arguments);
[[nodiscard]] DevicePathNode *ParseVenMsgNode(CHAR16 *Arguments);
[[nodiscard]] DevicePathNode *ParseVenMediaNode(CHAR16 *Arguments);
// The keywords of a known GUID; the terminal and debug port keywords read no arguments.
[[nodiscard]] DevicePathNode *ParseVenPcAnsiNode(CHAR16 *Arguments);
[[nodiscard]] DevicePathNode *ParseVenVt100Node(CHAR16 *Arguments);
[[nodiscard]] DevicePathNode *ParseVenVt100PlusNode(CHAR16 *Arguments);
[[nodiscard]] DevicePathNode *ParseVenUtf8Node(CHAR16 *Arguments);
[[nodiscard]] DevicePathNode *ParseUartFlowControlNode(CHAR16 *Arguments);
[[nodiscard]] DevicePathNode *ParseSasVendorNode(CHAR16 *Arguments);
[[nodiscard]] DevicePathNode *ParseDebugPortNode(CHAR16 *Arguments);

// All three vendor node kinds. AllowShortcuts gives a messaging vendor node of a known GUID its
// own keyword; DisplayOnly is not read.
VOID VendorNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN DisplayOnly,
                      BOOLEAN AllowShortcuts);

// The SAS node's DeviceTopology is written with the extended SAS node's helpers
// (ParseSasTopology, AppendSasTopology in StorageNodes.h).
