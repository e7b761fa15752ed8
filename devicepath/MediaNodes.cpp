// Media and BBS nodes both ways. CD-ROM, the GUID nodes, the offset range and the general RAM
// disk form are their descriptions (in the header); the hard drive (format words), the file path
// (the bare path), the RAM disk types with a keyword of their own, the CD-ROM display form and the
// BBS node (device type words, a narrow description) keep their own code. Numbers read as decimal
// unless written with 0x.
//
//   HD(1,MBR,0x0001E240,0x800,0x100000)   04 01 2A 00  01000000  0008000000000000
//       0000100000000000  40E20100 and twelve 00  01 (format)  01 (signature type)
//   \EFI\A      04 04 12 00 5C 00 45 00 46 00 49 00 5C 00 41 00 00 00
//   VirtualCD(0x1000,0x1FFF,0)   04 09 26 00  0010000000000000  FF1F000000000000
//       30BD5A3D 7541 CE87 6D64D2ADE523C4BB (the type's GUID)  0000
//   BBS(HD,Boot,0x5)   05 01 0D 00  0200  0500  42 6F 6F 74 00
//
// The file path and the BBS description print as text only in the form the parsers build, their
// terminator the node's last character; any other such node prints in the generic form, which
// reads back into the same bytes.
#include "devicepath/MediaNodes.h"

#include "base/Memory.h"
#include "base/StringLength.h"
#include "devicepath/CheckedFormat.h"
#include "devicepath/DescribedRecords.h"
#include "devicepath/Scanners.h"
#include "devicepath/Tables.h"

// ---- Words and RAM disk types ------------------------------------------------------------------

namespace {

constexpr UINT8 MbrSignatureType = 1;
constexpr UINT8 GuidSignatureType = 2;

// The partition format words; each gives its format and signature type, 1 or 2.
constexpr CHAR16 PartitionFormatWords[] = u"MBR\0GPT";
// The BBS device type words, for the types 1 to 6.
constexpr CHAR16 BbsDeviceTypeWords[] = u"Floppy\0HD\0CDROM\0PCMCIA\0USB\0Network";
constexpr UINTN BbsDeviceTypeWordCount = 6;

// The RAM disk types with a keyword of their own, in the order the converter compares them, which
// is the order of their keywords' rows in TextToNodeTable from VirtualDiskRow on.
constexpr EFI_GUID RamDiskForms[] = {
    {0x77AB535A, 0x45FC, 0x624B, {0x55, 0x60, 0xF7, 0xB2, 0x81, 0xD1, 0xF9, 0x6E}},
    {0x3D5ABD30, 0x4175, 0x87CE, {0x6D, 0x64, 0xD2, 0xAD, 0xE5, 0x23, 0xC4, 0xBB}},
    {0x5CEA02C9, 0x4D07, 0x69D3, {0x26, 0x9F, 0x44, 0x96, 0xFB, 0xE0, 0x96, 0xF9}},
    {0x08018188, 0x42CD, 0xBB48, {0x10, 0x0F, 0x53, 0x87, 0xD5, 0x3D, 0xED, 0x3D}},
};
constexpr UINTN RamDiskFormCount = sizeof(RamDiskForms) / sizeof(RamDiskForms[0]);
static_assert(RamDiskFormCount == 4);
constexpr UINT8 VirtualDiskRow = KeywordRowOf(VirtualDiskDescription);
static_assert(KeywordRowOf(VirtualCdDescription) == VirtualDiskRow + 1 &&
              KeywordRowOf(PersistentVirtualDiskDescription) == VirtualDiskRow + 2 &&
              KeywordRowOf(PersistentVirtualCdDescription) == VirtualDiskRow + 3);

constexpr UINTN DiskTypeOffset = __builtin_offsetof(RamDiskNode, DiskTypeGuid);

// A keyword form's node: the three numbers from the text, the disk type from the keyword. The
// general form's parser reads the same numbers; the type it may read from a fourth argument is
// overwritten.
[[nodiscard]] DevicePathNode *ParseRamDiskForm(CHAR16 *Arguments, const EFI_GUID &DiskType) {
  DevicePathNode *Node = ParseDescribedNode<RamDiskDescription>(Arguments);
  if (Node != nullptr) {
    CopyBuffer(reinterpret_cast<UINT8 *>(Node) + DiskTypeOffset, &DiskType, sizeof(EFI_GUID));
  }
  return Node;
}

} // namespace

// ---- Parsers -----------------------------------------------------------------------------------

DevicePathNode *ParseHardDriveNode(CHAR16 *Arguments) {
  CHAR16 *Parameter[5];
  auto *Node = CreateKindNode<HardDriveNode>(Arguments, Parameter, HardDriveDescription);
  if (Node == nullptr) {
    return nullptr;
  }
  Node->PartitionNumber = static_cast<UINT32>(TextToNumber(Parameter[0]));
  const UINTN Word = FindWord(Parameter[1], PartitionFormatWords, 2);
  if (Word == 0) {
    StoreUint32(Node->Signature, static_cast<UINT32>(TextToNumber(Parameter[2])));
  } else if (Word == 1) {
    // A refused GUID text leaves the signature zero.
    static_cast<VOID>(ParseGuidText(Parameter[2], reinterpret_cast<EFI_GUID *>(Node->Signature)));
  }
  // Another text is the signature type as a number, with no format and no signature.
  Node->PartitionFormat = Word < 2 ? static_cast<UINT8>(Word + 1) : 0;
  Node->SignatureType =
      Word < 2 ? static_cast<UINT8>(Word + 1) : static_cast<UINT8>(TextToNumber(Parameter[1]));
  UINT64 Start = 0, Size = 0;
  TextToNumber64(Parameter[3], &Start);
  TextToNumber64(Parameter[4], &Size);
  Node->PartitionStart = Start;
  Node->PartitionSize = Size;
  return &Node->Header;
}

DevicePathNode *ParseVirtualDiskNode(CHAR16 *Arguments) {
  return ParseRamDiskForm(Arguments, RamDiskForms[0]);
}
DevicePathNode *ParseVirtualCdNode(CHAR16 *Arguments) {
  return ParseRamDiskForm(Arguments, RamDiskForms[1]);
}
DevicePathNode *ParsePersistentVirtualDiskNode(CHAR16 *Arguments) {
  return ParseRamDiskForm(Arguments, RamDiskForms[2]);
}
DevicePathNode *ParsePersistentVirtualCdNode(CHAR16 *Arguments) {
  return ParseRamDiskForm(Arguments, RamDiskForms[3]);
}

DevicePathNode *ParseBbsNode(CHAR16 *Arguments) {
  CHAR16 *Parameter[3];
  TakeParameters(Arguments, Parameter, 3);
  const CHAR16 *Description = Parameter[1];
  const UINTN Length = WideLength(Description, TextScanBound);
  // The description and its NUL after the fixed fields; a Length above 65,535 gives no node.
  auto *Node = reinterpret_cast<BbsNode *>(
      CreateSizedNode(BbsDescription.Type, BbsDescription.SubType, sizeof(BbsNode) + Length + 1));
  if (Node == nullptr) {
    return nullptr;
  }
  const UINTN Word = FindWord(Parameter[0], BbsDeviceTypeWords, BbsDeviceTypeWordCount);
  Node->DeviceType = Word < BbsDeviceTypeWordCount
                         ? static_cast<UINT16>(Word + 1)
                         : static_cast<UINT16>(TextToNumber(Parameter[0]));
  // Each character keeps its low byte; the NUL after them is already zero.
  UINT8 *Narrow = reinterpret_cast<UINT8 *>(Node) + sizeof(BbsNode);
  for (UINTN Index = 0; Index < Length; ++Index) {
    Narrow[Index] = static_cast<UINT8>(Description[Index]);
  }
  Node->StatusFlag = static_cast<UINT16>(TextToNumber(Parameter[2]));
  return &Node->Header;
}

// ---- Converters --------------------------------------------------------------------------------

VOID HardDriveNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN, BOOLEAN) {
  const auto *Drive = FixedNodeOrGeneric<HardDriveNode>(Text, Node);
  if (Drive == nullptr) {
    return;
  }
  // The partition format is not printed; the signature type says how to show the signature.
  // The partition number is unsigned: one of 2^31 or more written as a negative number would read
  // back as 0.
  const UINT32 Number = Drive->PartitionNumber;
  const UINT64 Start = Drive->PartitionStart, Size = Drive->PartitionSize;
  if (Drive->SignatureType == MbrSignatureType) {
    AppendChecked(Text, "HD(%u,MBR,0x%08x,0x%lx,0x%lx)", Number, LoadUint32(Drive->Signature),
                  Start, Size);
  } else if (Drive->SignatureType == GuidSignatureType) {
    AppendChecked(Text, "HD(%u,GPT,%g,0x%lx,0x%lx)", Number, Drive->Signature, Start, Size);
  } else {
    AppendChecked(Text, "HD(%u,%d,0,0x%lx,0x%lx)", Number, Drive->SignatureType, Start, Size);
  }
}

VOID CdromNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN DisplayOnly, BOOLEAN) {
  // DisplayOnly drops the start and the size.
  if (DisplayOnly && Node->Length == sizeof(CdromNode)) {
    AppendChecked(Text, "CDROM(0x%x)", reinterpret_cast<const CdromNode *>(Node)->BootEntry);
    return;
  }
  DescribedNodeToText<CdromDescription>(Text, Node);
}

VOID FilePathNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN, BOOLEAN) {
  // One character and the terminator at least: an empty path would leave an empty segment in the
  // text of a whole path.
  if (TextFillsNodeOrGeneric(Text, Node, sizeof(FilePathNode), sizeof(CHAR16), 2)) {
    // Every character but the terminator, copied as bytes: the node need not be aligned.
    const UINTN Count = (Node->Length - sizeof(FilePathNode)) / sizeof(CHAR16) - 1;
    CHAR16 *const Path = AppendSlots(Text, Count);
    if (Path != nullptr) {
      CopyBuffer(Path, NodeBytes(Node) + sizeof(FilePathNode), Count * sizeof(CHAR16));
    }
  }
}

VOID RamDiskNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN, BOOLEAN) {
  // A known disk type prints its keyword form whatever AllowShortcuts says. The type is looked
  // at only in a node of the layout's Length; any other prints generic.
  if (Node->Length == sizeof(RamDiskNode)) {
    const auto *Disk = reinterpret_cast<const RamDiskNode *>(Node);
    const UINTN Form = FindGuid(NodeBytes(Node) + DiskTypeOffset, RamDiskForms, RamDiskFormCount);
    if (Form < RamDiskFormCount) {
      AppendChecked(Text, "%s(0x%lx,0x%lx,%d)", RowKeyword(VirtualDiskRow + Form),
                    Disk->StartingAddress, Disk->EndingAddress, Disk->Instance);
      return;
    }
  }
  DescribedNodeToText<RamDiskDescription>(Text, Node);
}

VOID BbsNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN DisplayOnly, BOOLEAN) {
  if (!TextFillsNodeOrGeneric(Text, Node, sizeof(BbsNode), sizeof(CHAR8), 1)) {
    return;
  }
  const auto *Bbs = reinterpret_cast<const BbsNode *>(Node);
  const auto *Description = reinterpret_cast<const CHAR8 *>(NodeBytes(Node) + sizeof(BbsNode));
  const UINTN DeviceType = Bbs->DeviceType;
  if (DeviceType >= 1 && DeviceType <= BbsDeviceTypeWordCount) {
    AppendChecked(Text, "BBS(%s,%a", WordAt(BbsDeviceTypeWords, DeviceType - 1), Description);
  } else {
    AppendChecked(Text, "BBS(0x%x,%a", static_cast<UINT32>(DeviceType), Description);
  }
  if (DisplayOnly) {
    AppendNarrowText(Text, ")");
  } else {
    AppendChecked(Text, ",0x%x)", static_cast<UINT32>(Bbs->StatusFlag));
  }
}
