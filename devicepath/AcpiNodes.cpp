// ACPI nodes both ways.
#include "devicepath/AcpiNodes.h"

#include "base/HexDigits.h"
#include "base/Pool.h"
#include "base/ServiceTables.h"
#include "base/StringLength.h"
#include "devicepath/CheckedFormat.h"
#include "devicepath/Scanners.h"
#include "devicepath/Tables.h"

// ---- Product numbers and shortcut rows ---------------------------------------------------------

namespace {

// The low 16 bits of every PNP ID: the letters "PNP".
constexpr UINT32 PnpLetters = 0x41D0;

constexpr UINT16 KeyboardProduct = 0x0301;
constexpr UINT16 ParallelPortProduct = 0x0401;
constexpr UINT16 SerialProduct = 0x0501;
constexpr UINT16 FloppyProduct = 0x0604;
constexpr UINT16 PciRootProduct = 0x0A03;
constexpr UINT16 PcieRootProduct = 0x0A08;

// The keywords an ACPI node of a PNP ID is written with, by their rows of TextToNodeTable.
struct AcpiShortcutRow {
  UINT16 ProductNumber;
  UINT8 Row;
};
constexpr AcpiShortcutRow AcpiShortcutTable[] = {
    {KeyboardProduct, KeywordRowOf(KeyboardDescription)},
    {ParallelPortProduct, KeywordRowOf(ParallelPortDescription)},
    {SerialProduct, KeywordRowOf(SerialDescription)},
    {FloppyProduct, KeywordRowOf(FloppyDescription)},
    {PciRootProduct, KeywordRowOf(PciRootDescription)},
    {PcieRootProduct, KeywordRowOf(PcieRootDescription)},
};
constexpr UINT8 PciRootRow = KeywordRowOf(PciRootDescription);
constexpr UINT8 PcieRootRow = KeywordRowOf(PcieRootDescription);
static_assert(sizeof(AcpiShortcutTable) / sizeof(AcpiShortcutTable[0]) == 6);

[[nodiscard]] constexpr UINT32 PnpId(UINT16 ProductNumber) {
  return static_cast<UINT32>(ProductNumber) << 16 | PnpLetters;
}

[[nodiscard]] constexpr UINT16 ProductNumberOf(UINT32 EisaId) {
  return static_cast<UINT16>(EisaId >> 16);
}

// The ID text of a compressed EISA ID: three letters (a letter code 0 gives "@") and the product
// number in four upper-case hex digits, as "%c%c%c%04X" writes them, and a NUL.
struct EisaIdText {
  CHAR8 Text[8];
};

[[nodiscard]] EisaIdText FormatEisaId(UINT32 EisaId) {
  EisaIdText Id;
  // From the last character back: the product number's digits, then the letters of five bits
  // each, one shift at a time.
  UINT32 Bits = EisaId >> 16;
  for (UINTN Index = 7; Index-- > 3; Bits >>= 4) {
    Id.Text[Index] = HexDigits[Bits & 0xF];
  }
  Bits = EisaId;
  for (UINTN Index = 3; Index-- > 0; Bits >>= 5) {
    Id.Text[Index] = static_cast<CHAR8>(0x40 + (Bits & 0x1F));
  }
  Id.Text[7] = 0;
  return Id;
}

[[nodiscard]] UINT8 *StringsOf(AcpiExtendedNode *Node) {
  return reinterpret_cast<UINT8 *>(Node) + sizeof(AcpiExtendedNode);
}

// One entry more, in a new block; null (with the old node freed) when the pool is empty or the
// Length would overflow, so a list that cannot be held whole is no node at all.
[[nodiscard]] DevicePathNode *GrowAdrNode(DevicePathNode *Node) {
  const UINTN Length = Node->Length;
  DevicePathNode *Grown = nullptr;
  if (Length + AdrEntrySize <= MaxNodeLength) {
    Grown = static_cast<DevicePathNode *>(ReallocateBuffer(Length, Length + AdrEntrySize, Node));
  }
  if (Grown == nullptr) {
    BootServicesPtr->FreePool(Node);
    return nullptr;
  }
  Grown->Length = static_cast<UINT16>(Length + AdrEntrySize);
  return Grown;
}

} // namespace

UINT32 PackEisaIdText(const CHAR16 *Text) {
  if (WideLength(Text, 3) < 3) {
    return 0;
  }
  UINTN ProductNumber = 0;
  static_cast<VOID>(ScanHex(Text + 3, nullptr, &ProductNumber));
  // Five bits of each letter, the first letter highest.
  UINT32 Letters = 0;
  for (UINTN Index = 0; Index < 3; ++Index) {
    Letters = Letters << 5 | (Text[Index] & 0x1F);
  }
  return static_cast<UINT32>((ProductNumber & 0xFFFF) << 16) | Letters;
}

// ---- Parsers -----------------------------------------------------------------------------------

namespace {

// An ACPI node for the PNP ID with this product number; the one argument is the UID.
[[nodiscard]] DevicePathNode *ParseAcpiShortcut(CHAR16 *Arguments, UINT16 ProductNumber) {
  CHAR16 *Parameter[1];
  auto *Node = CreateKindNode<AcpiHidNode>(Arguments, Parameter, AcpiDescription);
  if (Node == nullptr) {
    return nullptr;
  }
  Node->HID = PnpId(ProductNumber);
  Node->UID = static_cast<UINT32>(TextToNumber(Parameter[0]));
  return &Node->Header;
}

} // namespace

DevicePathNode *ParseAcpiNode(CHAR16 *Arguments) {
  CHAR16 *Parameter[2];
  auto *Node = CreateKindNode<AcpiHidNode>(Arguments, Parameter, AcpiDescription);
  if (Node == nullptr) {
    return nullptr;
  }
  // A HID the converter printed as a number, "Acpi(0x0000FFFF,0x0)", reads back as that number;
  // every ID text keeps its packing.
  const CHAR16 *Hid = Parameter[0];
  const bool HidIsNumber = Hid[0] == u'0' && (Hid[1] == u'x' || Hid[1] == u'X');
  Node->HID = HidIsNumber ? static_cast<UINT32>(TextToNumber(Hid)) : PackEisaIdText(Hid);
  Node->UID = static_cast<UINT32>(TextToNumber(Parameter[1]));
  return &Node->Header;
}

DevicePathNode *ParsePciRootNode(CHAR16 *Arguments) {
  return ParseAcpiShortcut(Arguments, PciRootProduct);
}

DevicePathNode *ParsePcieRootNode(CHAR16 *Arguments) {
  return ParseAcpiShortcut(Arguments, PcieRootProduct);
}

DevicePathNode *ParseFloppyNode(CHAR16 *Arguments) {
  return ParseAcpiShortcut(Arguments, FloppyProduct);
}

DevicePathNode *ParseKeyboardNode(CHAR16 *Arguments) {
  return ParseAcpiShortcut(Arguments, KeyboardProduct);
}

DevicePathNode *ParseSerialNode(CHAR16 *Arguments) {
  return ParseAcpiShortcut(Arguments, SerialProduct);
}

DevicePathNode *ParseParallelPortNode(CHAR16 *Arguments) {
  return ParseAcpiShortcut(Arguments, ParallelPortProduct);
}

namespace {

// An expanded node of the three IDs and the strings HIDSTR, UIDSTR and CIDSTR, stored in that
// order, each narrowed and with its NUL; null when the node cannot be created.
[[nodiscard]] DevicePathNode *CreateAcpiExNode(UINT32 Hid, UINT32 Cid, UINT32 Uid,
                                               const CHAR16 *const (&Strings)[3]) {
  UINTN Lengths[3];
  // 16 fixed bytes and three terminators.
  UINTN Size = sizeof(AcpiExtendedNode) + 3;
  for (UINTN Index = 0; Index < 3; ++Index) {
    Lengths[Index] = WideLength(Strings[Index], TextScanBound);
    Size += Lengths[Index];
  }
  auto *Node = reinterpret_cast<AcpiExtendedNode *>(
      CreateSizedNode(AcpiExDescription.Type, AcpiExDescription.SubType, Size));
  if (Node == nullptr) {
    return nullptr;
  }
  Node->HID = Hid;
  Node->CID = Cid;
  Node->UID = Uid;
  // The zero-filled node supplies each NUL.
  UINT8 *To = StringsOf(Node);
  for (UINTN Index = 0; Index < 3; ++Index) {
    StoreNarrowText(To, Strings[Index], Lengths[Index]);
    To += Lengths[Index] + 1;
  }
  return &Node->Header;
}

} // namespace

DevicePathNode *ParseAcpiExNode(CHAR16 *Arguments) {
  CHAR16 *Parameter[6];
  TakeParameters(Arguments, Parameter, 6);
  // HID, CID, UID, then HIDSTR, CIDSTR, UIDSTR: the node holds UIDSTR before CIDSTR.
  const CHAR16 *const Strings[3] = {Parameter[3], Parameter[5], Parameter[4]};
  return CreateAcpiExNode(PackEisaIdText(Parameter[0]), PackEisaIdText(Parameter[1]),
                          static_cast<UINT32>(TextToNumber(Parameter[2])), Strings);
}

DevicePathNode *ParseAcpiExpNode(CHAR16 *Arguments) {
  CHAR16 *Parameter[3];
  TakeParameters(Arguments, Parameter, 3);
  // An empty CID text, or one that begins with "0", means no compatible ID. The UID is 0, and the
  // UIDSTR argument stands between an empty HIDSTR and an empty CIDSTR.
  const CHAR16 *CidText = Parameter[1];
  const UINT32 Cid = CidText[0] == 0 || CidText[0] == u'0' ? 0 : PackEisaIdText(CidText);
  const CHAR16 *const Strings[3] = {u"", Parameter[2], u""};
  return CreateAcpiExNode(PackEisaIdText(Parameter[0]), Cid, 0, Strings);
}

DevicePathNode *ParseAcpiAdrNode(CHAR16 *Arguments) {
  DevicePathNode *Node =
      CreateNode(AcpiAdrDescription.Type, AcpiAdrDescription.SubType, sizeof(AcpiAdrNode));
  CHAR16 *Cursor = Arguments;
  // The list ends at the first empty argument: the end of the text, or ",,".
  for (UINTN Entry = 0; Node != nullptr; ++Entry) {
    const CHAR16 *Address = NextParameter(&Cursor);
    if (Address[0] == 0) {
      break;
    }
    if (Entry != 0) {
      Node = GrowAdrNode(Node);
      if (Node == nullptr) {
        break;
      }
    }
    UINT8 *Bytes = reinterpret_cast<UINT8 *>(Node);
    StoreUint32(Bytes + __builtin_offsetof(AcpiAdrNode, ADR) + Entry * AdrEntrySize,
                static_cast<UINT32>(TextToNumber(Address)));
  }
  return Node;
}

// ---- Converters --------------------------------------------------------------------------------

VOID AcpiNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN, BOOLEAN) {
  const auto *Acpi = FixedNodeOrGeneric<AcpiHidNode>(Text, Node);
  if (Acpi == nullptr) {
    return;
  }
  if ((Acpi->HID & 0xFFFF) != PnpLetters) {
    AppendChecked(Text, "Acpi(0x%08x,0x%x)", Acpi->HID, Acpi->UID);
    return;
  }
  // The shortcut forms are written whatever AllowShortcuts says.
  const UINT16 ProductNumber = ProductNumberOf(Acpi->HID);
  for (const AcpiShortcutRow &Shortcut : AcpiShortcutTable) {
    if (Shortcut.ProductNumber == ProductNumber) {
      AppendChecked(Text, "%s(0x%x)", RowKeyword(Shortcut.Row), Acpi->UID);
      return;
    }
  }
  AppendChecked(Text, "Acpi(PNP%04x,0x%x)", static_cast<UINT32>(ProductNumber), Acpi->UID);
}

namespace {

// The expanded node's fields and its three strings, located inside the node.
struct AcpiExtendedView {
  UINT32 HID;
  UINT32 UID;
  UINT32 CID;
  const CHAR8 *HidString;
  const CHAR8 *UidString;
  const CHAR8 *CidString;
};

// DisplayOnly: a PCI or PCI Express root bridge by product number alone, whatever the letters.
// Returns false when the node is neither.
bool RootBridgeToText(PoolText *Text, const AcpiExtendedView &Node) {
  const UINT16 Hid = ProductNumberOf(Node.HID), Cid = ProductNumberOf(Node.CID);
  const CHAR16 *Keyword = nullptr;
  if (Hid == PciRootProduct || (Cid == PciRootProduct && Hid != PcieRootProduct)) {
    Keyword = RowKeyword(PciRootRow);
  } else if (Hid == PcieRootProduct || Cid == PcieRootProduct) {
    Keyword = RowKeyword(PcieRootRow);
  } else {
    return false;
  }
  if (Node.UID != 0) {
    AppendChecked(Text, "%s(0x%x)", Keyword, Node.UID);
  } else {
    AppendChecked(Text, "%s(%a)", Keyword, Node.UidString);
  }
  return true;
}

// DisplayOnly, general case: each ID as its number, or as its string when the number is 0.
VOID AcpiExDisplayText(PoolText *Text, const AcpiExtendedView &Node, const EisaIdText &Hid,
                       const EisaIdText &Cid) {
  const CHAR8 *HidText = Node.HID != 0 ? Hid.Text : Node.HidString;
  const CHAR8 *CidText = Node.CID != 0 ? Cid.Text : Node.CidString;
  if (Node.UID != 0) {
    AppendChecked(Text, "AcpiEx(%a,%a,0x%x)", HidText, CidText, Node.UID);
  } else {
    AppendChecked(Text, "AcpiEx(%a,%a,%a)", HidText, CidText, Node.UidString);
  }
}

} // namespace

VOID AcpiExNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN DisplayOnly, BOOLEAN) {
  const auto *Extended = NodeLayoutOrGeneric<AcpiExtendedNode>(Text, Node);
  const CHAR8 *Strings[3];
  if (Extended == nullptr ||
      !NarrowStringsOrGeneric(Text, Node, sizeof(AcpiExtendedNode), Strings, 3)) {
    return;
  }
  const AcpiExtendedView View = {Extended->HID, Extended->UID, Extended->CID,
                                 Strings[0],    Strings[1],    Strings[2]};
  if (DisplayOnly && RootBridgeToText(Text, View)) {
    return;
  }
  const EisaIdText Hid = FormatEisaId(View.HID), Cid = FormatEisaId(View.CID);
  if (View.HidString[0] == 0 && View.CidString[0] == 0 && View.UidString[0] != 0) {
    // A CID of 0 is written "0", which reads back as no compatible ID.
    AppendChecked(Text, "AcpiExp(%a,%a,%a)", Hid.Text, View.CID == 0 ? "0" : Cid.Text,
                  View.UidString);
  } else if (DisplayOnly) {
    AcpiExDisplayText(Text, View, Hid, Cid);
  } else {
    // The strings in text order: CIDSTR before UIDSTR.
    AppendChecked(Text, "AcpiEx(%a,%a,0x%x,%a,%a,%a)", Hid.Text, Cid.Text, View.UID, View.HidString,
                  View.CidString, View.UidString);
  }
}

VOID AcpiAdrNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN, BOOLEAN) {
  const auto *Adr = NodeLayoutOrGeneric<AcpiAdrNode>(Text, Node);
  if (Adr == nullptr) {
    return;
  }
  AppendChecked(Text, "AcpiAdr(0x%x", Adr->ADR);
  // Whole entries only: a remainder of fewer than four bytes is not read.
  const UINTN Further = (Node->Length - sizeof(AcpiAdrNode)) / AdrEntrySize;
  const UINT8 *Entries = NodeBytes(Node) + sizeof(AcpiAdrNode);
  for (UINTN Entry = 0; Entry < Further; ++Entry) {
    AppendChecked(Text, ",0x%x", LoadUint32(Entries + Entry * AdrEntrySize));
  }
  AppendNarrowText(Text, ")");
}
