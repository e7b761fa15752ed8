// Hardware nodes both ways. All five are of fixed length; numbers are read as decimal unless
// written with 0x, except the BMC base address, which is always hexadecimal.
//
//   Pci(0x1F,0x7)                     01 01 06 00 07 1F (device first in text, second in the node)
//   MemoryMapped(0xB,0xA000,0xAFFF)   01 03 18 00 0B000000 00A0000000000000 FFAF000000000000
#include "devicepath/HardwareNodes.h"

#include "devicepath/Scanners.h"

// ---- Layouts -----------------------------------------------------------------------------------

namespace {

// These values are the second byte of each node. 0x04 is skipped because UEFI gives it to the
// vendor-defined hardware node, which is not among the five handled here.
constexpr UINT8 PciSubType = 0x01;
constexpr UINT8 PcCardSubType = 0x02;
constexpr UINT8 MemoryMappedSubType = 0x03;
constexpr UINT8 ControllerSubType = 0x05;
constexpr UINT8 BmcSubType = 0x06;

#pragma pack(push, 1)
// Field order here is byte order in the node, not argument order: Function sits at offset 4 and
// Device at offset 5, while the text names the device first.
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
// Packing matters most here: the one-byte InterfaceType puts the 64-bit BaseAddress at offset 5.
// With natural alignment it would move to offset 8 and the node would no longer be 13 bytes.
// Access it through the struct, since a plain UINT64 pointer to it would be misaligned.
struct BmcNode {
  DevicePathNode Header;
  UINT8 InterfaceType;
  UINT64 BaseAddress;
};
#pragma pack(pop)

// The structs are laid directly over node bytes, so a moved field would silently change the binary
// form. These checks stop the build instead.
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

// Returns what TextToNumber64 stores through its pointer. Value has no starting value of its own,
// so the result depends on that store.
[[nodiscard]] UINT64 TextToUint64(const CHAR16 *Text) {
  UINT64 Value;
  TextToNumber64(Text, &Value);
  return Value;
}

} // namespace

// ---- Parsers -----------------------------------------------------------------------------------

DevicePathNode *ParsePciNode(CHAR16 *Arguments) {
  CHAR16 *Parameter[2];
  // The count must match the size of the array, and the calls below rely on both entries being
  // filled.
  TakeParameters(Arguments, Parameter, 2);
  auto *Node = CreateLayoutNode<PciNode>(HardwareType, PciSubType);
  if (Node == nullptr) {
    return nullptr;
  }
  // The cast keeps the low eight bits, so a parsed 0x120 is stored as 0x20 and no error is raised.
  Node->Device = static_cast<UINT8>(TextToNumber(Parameter[0]));
  Node->Function = static_cast<UINT8>(TextToNumber(Parameter[1]));
  // Header is the first member, so this address is also the start of the whole node.
  return &Node->Header;
}

DevicePathNode *ParsePcCardNode(CHAR16 *Arguments) {
  CHAR16 *Parameter[1];
  TakeParameters(Arguments, Parameter, 1);
  auto *Node = CreateLayoutNode<PcCardNode>(HardwareType, PcCardSubType);
  if (Node == nullptr) {
    return nullptr;
  }
  Node->FunctionNumber = static_cast<UINT8>(TextToNumber(Parameter[0]));
  return &Node->Header;
}

DevicePathNode *ParseMemoryMappedNode(CHAR16 *Arguments) {
  CHAR16 *Parameter[3];
  TakeParameters(Arguments, Parameter, 3);
  auto *Node = CreateLayoutNode<MemoryMappedNode>(HardwareType, MemoryMappedSubType);
  if (Node == nullptr) {
    return nullptr;
  }
  Node->MemoryType = static_cast<UINT32>(TextToNumber(Parameter[0]));
  // Both addresses take the 64-bit reader because their fields are eight bytes wide. They are
  // stored as given, with no check that the end is not below the start.
  Node->StartAddress = TextToUint64(Parameter[1]);
  Node->EndAddress = TextToUint64(Parameter[2]);
  return &Node->Header;
}

DevicePathNode *ParseCtrlNode(CHAR16 *Arguments) {
  CHAR16 *Parameter[1];
  TakeParameters(Arguments, Parameter, 1);
  auto *Node = CreateLayoutNode<ControllerNode>(HardwareType, ControllerSubType);
  if (Node == nullptr) {
    return nullptr;
  }
  Node->ControllerNumber = static_cast<UINT32>(TextToNumber(Parameter[0]));
  return &Node->Header;
}

DevicePathNode *ParseBmcNode(CHAR16 *Arguments) {
  CHAR16 *Parameter[2];
  TakeParameters(Arguments, Parameter, 2);
  auto *Node = CreateLayoutNode<BmcNode>(HardwareType, BmcSubType);
  if (Node == nullptr) {
    return nullptr;
  }
  Node->InterfaceType = static_cast<UINT8>(TextToNumber(Parameter[0]));
  // The two arguments follow different rules: in BMC(10,10) the interface type becomes 0x0A and
  // the base address 0x10.
  Node->BaseAddress = HexTextValue(Parameter[1]);
  return &Node->Header;
}

// ---- Converters --------------------------------------------------------------------------------

VOID PciNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN, BOOLEAN) {
  // Null means the node's Length did not fit and the generic form was written instead, so nothing
  // more may be appended. A Pci node with one extra zero byte, 01 01 07 00 07 1F 00, comes out as
  // HardwarePath(0x1,071F00).
  const auto *Pci = NodeLayoutOrGeneric<PciNode>(Text, Node);
  if (Pci != nullptr) {
    AppendFormatted(Text, u"Pci(0x%x,0x%x)", static_cast<UINT32>(Pci->Device),
                    static_cast<UINT32>(Pci->Function));
  }
}

VOID PcCardNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN, BOOLEAN) {
  const auto *PcCard = NodeLayoutOrGeneric<PcCardNode>(Text, Node);
  if (PcCard != nullptr) {
    AppendFormatted(Text, u"PcCard(0x%x)", static_cast<UINT32>(PcCard->FunctionNumber));
  }
}

VOID MemoryMappedNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN, BOOLEAN) {
  const auto *Mapped = NodeLayoutOrGeneric<MemoryMappedNode>(Text, Node);
  if (Mapped != nullptr) {
    // The 0x prefixes are needed for reading the text back, since the parser takes bare digits as
    // decimal. The addresses use %lx to print all 64 bits, while MemoryType is already a UINT32
    // and fits %x without a cast.
    AppendFormatted(Text, u"MemoryMapped(0x%x,0x%lx,0x%lx)", Mapped->MemoryType,
                    Mapped->StartAddress, Mapped->EndAddress);
  }
}

VOID CtrlNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN, BOOLEAN) {
  const auto *Controller = NodeLayoutOrGeneric<ControllerNode>(Text, Node);
  if (Controller != nullptr) {
    AppendFormatted(Text, u"Ctrl(0x%x)", Controller->ControllerNumber);
  }
}

VOID BmcNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN, BOOLEAN) {
  const auto *Bmc = NodeLayoutOrGeneric<BmcNode>(Text, Node);
  if (Bmc != nullptr) {
    // InterfaceType is widened to match %x. BaseAddress is passed by value, so its odd offset in
    // the packed node does not matter to the formatter.
    AppendFormatted(Text, u"BMC(0x%x,0x%lx)", static_cast<UINT32>(Bmc->InterfaceType),
                    Bmc->BaseAddress);
  }
}
