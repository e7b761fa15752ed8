// Hardware nodes (type 0x01): PCI, PC Card, memory mapped, controller and BMC. All five are a
// fixed layout of numbers with one format, so each is a layout and a description, served by the
// described parser and converter. Numbers are read as decimal unless written with 0x, except the
// BMC base address, which is always hexadecimal. A node of another Length than its kind's prints
// in the generic form, so that no byte goes unshown. None of them reads DisplayOnly or
// AllowShortcuts. The vendor-defined hardware node lives with the other vendor-defined nodes.
//
//   Pci(0x1F,0x7)                     01 01 06 00 07 1F (device first in text, second in the node)
//   MemoryMapped(0xB,0xA000,0xAFFF)   01 03 18 00 0B000000 00A0000000000000 FFAF000000000000
#pragma once

#include "devicepath/NodeDescriptionChecks.h"

// ---- Layouts -----------------------------------------------------------------------------------

#pragma pack(push, 1)
struct PciNode {
  DevicePathNode Header;
  UINT8 Function;
  UINT8 Device;
};
struct PcCardNode {
  DevicePathNode Header;
  UINT8 FunctionNumber;
};
struct MemoryMappedNode {
  DevicePathNode Header;
  UINT32 MemoryType;
  UINT64 StartAddress;
  UINT64 EndAddress;
};
struct ControllerNode {
  DevicePathNode Header;
  UINT32 ControllerNumber;
};
struct BmcNode {
  DevicePathNode Header;
  UINT8 InterfaceType;
  UINT64 BaseAddress;
};
#pragma pack(pop)

static_assert(sizeof(PciNode) == 6 && __builtin_offsetof(PciNode, Function) == 4 &&
              __builtin_offsetof(PciNode, Device) == 5);
static_assert(sizeof(PcCardNode) == 5 && __builtin_offsetof(PcCardNode, FunctionNumber) == 4);
static_assert(sizeof(MemoryMappedNode) == 24 &&
              __builtin_offsetof(MemoryMappedNode, MemoryType) == 4 &&
              __builtin_offsetof(MemoryMappedNode, StartAddress) == 8 &&
              __builtin_offsetof(MemoryMappedNode, EndAddress) == 16);
static_assert(sizeof(ControllerNode) == 8 &&
              __builtin_offsetof(ControllerNode, ControllerNumber) == 4);
static_assert(sizeof(BmcNode) == 13 && __builtin_offsetof(BmcNode, InterfaceType) == 4 &&
              __builtin_offsetof(BmcNode, BaseAddress) == 5);

// ---- Descriptions ------------------------------------------------------------------------------

inline constexpr NodeField PciFields[] = {
    NODE_FIELD(PciNode, Device, Unsigned, Number, FieldPrinted, 0),
    NODE_FIELD(PciNode, Function, Unsigned, Number, FieldPrinted, 0),
};
inline constexpr NodeField PcCardFields[] = {
    NODE_FIELD(PcCardNode, FunctionNumber, Unsigned, Number, FieldPrinted, 0),
};
inline constexpr NodeField MemoryMappedFields[] = {
    NODE_FIELD(MemoryMappedNode, MemoryType, Unsigned, Number, FieldPrinted, 0),
    NODE_FIELD(MemoryMappedNode, StartAddress, Unsigned, Number64, FieldPrinted, 0),
    NODE_FIELD(MemoryMappedNode, EndAddress, Unsigned, Number64, FieldPrinted, 0),
};
inline constexpr NodeField ControllerFields[] = {
    NODE_FIELD(ControllerNode, ControllerNumber, Unsigned, Number, FieldPrinted, 0),
};
// The base address is always hexadecimal, with or without 0x.
inline constexpr NodeField BmcFields[] = {
    NODE_FIELD(BmcNode, InterfaceType, Unsigned, Number, FieldPrinted, 0),
    NODE_FIELD(BmcNode, BaseAddress, Unsigned, Hex, FieldPrinted, 0),
};

inline constexpr NodeDescription PciDescription = DescribeNode(
    u"Pci", HardwareType, 0x01, sizeof(PciNode), KindExactLength, PciFields, "Pci(0x%lx,0x%lx)");
inline constexpr NodeDescription PcCardDescription =
    DescribeNode(u"PcCard", HardwareType, 0x02, sizeof(PcCardNode), KindExactLength, PcCardFields,
                 "PcCard(0x%lx)");
inline constexpr NodeDescription MemoryMappedDescription =
    DescribeNode(u"MemoryMapped", HardwareType, 0x03, sizeof(MemoryMappedNode), KindExactLength,
                 MemoryMappedFields, "MemoryMapped(0x%lx,0x%lx,0x%lx)");
inline constexpr NodeDescription ControllerDescription =
    DescribeNode(u"Ctrl", HardwareType, 0x05, sizeof(ControllerNode), KindExactLength,
                 ControllerFields, "Ctrl(0x%lx)");
inline constexpr NodeDescription BmcDescription = DescribeNode(
    u"BMC", HardwareType, 0x06, sizeof(BmcNode), KindExactLength, BmcFields, "BMC(0x%lx,0x%lx)");

CHECK_NODE_DESCRIPTION(PciDescription, PciNode);
CHECK_NODE_DESCRIPTION(PcCardDescription, PcCardNode);
CHECK_NODE_DESCRIPTION(MemoryMappedDescription, MemoryMappedNode);
CHECK_NODE_DESCRIPTION(ControllerDescription, ControllerNode);
CHECK_NODE_DESCRIPTION(BmcDescription, BmcNode);
