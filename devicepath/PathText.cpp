// The whole-path walkers: bytes to text node by node, and text to bytes segment by segment.
#include "devicepath/PathText.h"

#include "base/Memory.h"
#include "base/Pool.h"
#include "base/ServiceTables.h"
#include "base/StringLength.h"
#include "devicepath/Tables.h"

namespace {

[[nodiscard]] bool IsEndOfPath(const DevicePathNode *Node) {
  return Node->Type == EndType && Node->SubType == EndEntireSubType;
}

// The end of an instance written as a bare ","; one with data bytes is written whole, as a node.
[[nodiscard]] bool IsEndOfInstance(const DevicePathNode *Node) {
  return Node->Type == EndType && Node->SubType == EndInstanceSubType &&
         Node->Length == NodeHeaderSize;
}

VOID FreeBlock(VOID *Block) {
  if (Block != nullptr) {
    BootServicesPtr->FreePool(Block);
  }
}

} // namespace

VOID NodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN DisplayOnly,
                BOOLEAN AllowShortcuts) {
  const NodeConverter Converter = FindNodeConverter(Node->Type, Node->SubType);
  if (Converter == nullptr) {
    GenericNodeToText(Text, Node);
    return;
  }
  Converter(Text, Node, DisplayOnly, AllowShortcuts);
}

namespace {

// The node at Offset, when its header and its whole Length lie inside the Size bytes.
[[nodiscard]] EFI_STATUS NodeAt(const UINT8 *Bytes, UINTN Size, UINTN Offset,
                                const DevicePathNode **Node) {
  if (Offset == Size) {
    return EFI_NOT_FOUND;
  }
  if (Size - Offset < NodeHeaderSize) {
    return EFI_BUFFER_TOO_SMALL;
  }
  *Node = reinterpret_cast<const DevicePathNode *>(Bytes + Offset);
  if ((*Node)->Length < NodeHeaderSize) {
    return EFI_BAD_BUFFER_SIZE;
  }
  return (*Node)->Length > Size - Offset ? EFI_BUFFER_TOO_SMALL : EFI_SUCCESS;
}

// Converters write a path's nodes into a working text of this many characters, which holds the
// text of most paths; a longer one doubles it.
constexpr UINTN WorkingCharacters = 256;
constexpr CHAR16 NodeSeparator = u'/';

// The "/" between two nodes, written into the room KeepRoom made for the node after it; the
// text stays terminated.
VOID AppendSeparator(PoolText &Working) {
  Working.Str[Working.Count++] = NodeSeparator;
  Working.Str[Working.Count] = 0;
}

// Room for the next node's text before its converter writes it, so that its pieces, however
// many, need no block of their own: each piece alone would grow the text by twice the piece,
// and copy all of it again, every piece or two, which a long path or one node of thousands of
// addresses or entries would pay for with the square of its length. No node's text takes more
// than three characters a byte (an ACPI address entry of four bytes takes at most eleven)
// beyond its keyword and fixed fields. The block doubles, or grows to that room if more. False,
// with the refusal on record, when the growth failed.
[[nodiscard]] bool KeepRoom(PoolText &Working, UINTN NodeLength) {
  constexpr UINTN CharactersPerByte = 3;
  constexpr UINTN FixedCharacters = 64;
  const UINTN Room =
      (Working.Count + CharactersPerByte * NodeLength + FixedCharacters + 1) * sizeof(CHAR16);
  if (Room <= Working.Capacity) {
    return true;
  }
  const UINTN Capacity = Working.Capacity * 2 > Room ? Working.Capacity * 2 : Room;
  auto *Grown = static_cast<CHAR16 *>(
      ReallocateBuffer(Working.Count * sizeof(CHAR16), Capacity, Working.Str));
  if (Grown == nullptr) {
    Working.Incomplete = TRUE;
    return false;
  }
  Working.Str = Grown;
  Working.Capacity = Capacity;
  return true;
}

} // namespace

EFI_STATUS MeasurePath(const VOID *Path, UINTN Size, UINTN *Position) {
  for (UINTN Offset = 0;;) {
    *Position = Offset;
    const DevicePathNode *Node = nullptr;
    const EFI_STATUS Status = NodeAt(static_cast<const UINT8 *>(Path), Size, Offset, &Node);
    if (EFI_ERROR(Status)) {
      return Status;
    }
    Offset += Node->Length;
    if (IsEndOfPath(Node)) {
      *Position = Offset;
      return EFI_SUCCESS;
    }
  }
}

EFI_STATUS PathToText(const VOID *Path, UINTN Size, BOOLEAN DisplayOnly, BOOLEAN AllowShortcuts,
                      PoolText *Text, UINTN *Position) {
  constexpr UINTN Capacity = WorkingCharacters * sizeof(CHAR16);
  PoolText Working = {};
  Working.Str = static_cast<CHAR16 *>(ReallocateBuffer(0, Capacity, nullptr));
  Working.Capacity = Working.Str != nullptr ? Capacity : 0;
  Working.Incomplete = Working.Str == nullptr;
  const auto *Bytes = static_cast<const UINT8 *>(Path);
  bool AfterNode = false;
  EFI_STATUS Status;
  // Each node is whole before it is written, so a fault ends the text after the last whole node.
  for (UINTN Offset = 0;;) {
    const DevicePathNode *Node = nullptr;
    Status = NodeAt(Bytes, Size, Offset, &Node);
    if (EFI_ERROR(Status) || IsEndOfPath(Node)) {
      *Position = EFI_ERROR(Status) ? Offset : Offset + Node->Length;
      break;
    }
    if (Working.Str == nullptr || !KeepRoom(Working, Node->Length)) {
      // Nothing more can be written: the rest is walked only for the path's end or its fault.
      Status = MeasurePath(Path, Size, Position);
      break;
    }
    // Nodes are joined by "/", but the "," of an end-of-instance node stands alone.
    const bool Instance = IsEndOfInstance(Node);
    if (AfterNode && !Instance) {
      AppendSeparator(Working);
    }
    NodeToText(&Working, Node, DisplayOnly, AllowShortcuts);
    AfterNode = !Instance;
    Offset += Node->Length;
  }
  // The path's text, or what was written before its fault, joins the caller's text as one piece:
  // the text exists, terminated, even for a path of the end node alone. An empty text takes the
  // working block itself, which holds the same characters and zeros past them.
  if (Text->Str == nullptr && Text->Count == 0 && Working.Str != nullptr) {
    Working.Incomplete = Working.Incomplete || Text->Incomplete;
    *Text = Working;
  } else {
    AppendCharacters(Text, Working.Str, Working.Count);
    FreeBlock(Working.Str);
    if (Working.Incomplete) {
      Text->Incomplete = TRUE;
    }
  }
  // A piece the text could not take leaves it incomplete: that is no success.
  if (!EFI_ERROR(Status) && (Text->Str == nullptr || Text->Incomplete)) {
    return EFI_OUT_OF_RESOURCES;
  }
  return Status;
}

namespace {

// The path being built: nodes appended one after another into a block that doubles as it fills.
struct PathBuilder {
  UINT8 *Bytes;
  UINTN Size;
  UINTN Capacity;
};

[[nodiscard]] bool AppendNode(PathBuilder &Path, const DevicePathNode *Node) {
  const UINTN Length = Node->Length;
  if (Path.Capacity - Path.Size < Length) {
    UINTN Capacity = Path.Capacity == 0 ? 64 : Path.Capacity;
    while (Capacity - Path.Size < Length) {
      Capacity *= 2;
    }
    auto *Grown = static_cast<UINT8 *>(ReallocateBuffer(Path.Size, Capacity, Path.Bytes));
    if (Grown == nullptr) {
      return false;
    }
    Path.Bytes = Grown;
    Path.Capacity = Capacity;
  }
  CopyBuffer(Path.Bytes + Path.Size, Node, Length);
  Path.Size += Length;
  return true;
}

// Letters, digits and the "-" of "Wi-Fi".
[[nodiscard]] bool IsKeywordCharacter(CHAR16 Character) {
  return (Character >= u'A' && Character <= u'Z') || (Character >= u'a' && Character <= u'z') ||
         (Character >= u'0' && Character <= u'9') || Character == u'-';
}

// Where one node's text lies in the whole text: [Start, End); for a keyword node, the "(" stands
// at Open, and End is just past the matching ")".
struct NodeSpan {
  UINTN Start;
  UINTN Open;
  UINTN End;
  bool HasKeyword;
};

// Finds the node text that starts at Start. Returns a status and, on a fault, its position.
[[nodiscard]] EFI_STATUS FindNodeSpan(const CHAR16 *Text, UINTN Start, NodeSpan &Span,
                                      UINTN *Position) {
  UINTN Index = Start;
  while (IsKeywordCharacter(Text[Index])) {
    ++Index;
  }
  Span = {Start, Index, Index, Index > Start && Text[Index] == u'('};
  if (!Span.HasKeyword) {
    while (Text[Span.End] != 0 && Text[Span.End] != u'/' && Text[Span.End] != u',') {
      ++Span.End;
    }
    *Position = Start;
    return Span.End == Start ? EFI_INVALID_PARAMETER : EFI_SUCCESS;
  }
  UINTN Depth = 0;
  do {
    Depth += Text[Span.End] == u'(' ? 1 : 0;
    Depth -= Text[Span.End] == u')' ? 1 : 0;
    ++Span.End;
  } while (Depth != 0 && Text[Span.End] != 0);
  if (Depth != 0) {
    *Position = Span.Open;
    return EFI_INVALID_PARAMETER;
  }
  const CHAR16 After = Text[Span.End];
  *Position = Span.End;
  return After == 0 || After == u'/' || After == u',' ? EFI_SUCCESS : EFI_INVALID_PARAMETER;
}

// A file path node holding Count characters of Path and a terminator.
[[nodiscard]] DevicePathNode *CreateFilePathNode(const CHAR16 *Path, UINTN Count) {
  DevicePathNode *Node = CreateSizedNode(FilePathDescription.Type, FilePathDescription.SubType,
                                         NodeHeaderSize + (Count + 1) * sizeof(CHAR16));
  if (Node != nullptr) {
    CopyBuffer(reinterpret_cast<UINT8 *>(Node) + NodeHeaderSize, Path, Count * sizeof(CHAR16));
  }
  return Node;
}

// Builds the node of a span found by FindNodeSpan. The keyword's "(" and ")" are overwritten with
// terminators, so the parser receives the bare argument text.
[[nodiscard]] EFI_STATUS BuildNode(CHAR16 *Text, const NodeSpan &Span, DevicePathNode **Node,
                                   UINTN *Position) {
  *Position = Span.Start;
  if (!Span.HasKeyword) {
    *Node = CreateFilePathNode(Text + Span.Start, Span.End - Span.Start);
  } else {
    Text[Span.Open] = 0;
    Text[Span.End - 1] = 0;
    const NodeParser Parser = FindNodeParser(Text + Span.Start);
    if (Parser == nullptr) {
      return EFI_NOT_FOUND;
    }
    *Node = Parser(Text + Span.Open + 1);
  }
  return *Node == nullptr ? EFI_OUT_OF_RESOURCES : EFI_SUCCESS;
}

// The node at Start, appended to the path; *Next receives where the text goes on.
[[nodiscard]] EFI_STATUS AppendNodeText(PathBuilder &Path, CHAR16 *Text, UINTN Start, UINTN *Next,
                                        UINTN *Position) {
  NodeSpan Span;
  EFI_STATUS Status = FindNodeSpan(Text, Start, Span, Position);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  // Read before the parser consumes the text.
  *Next = Span.End;
  DevicePathNode *Node = nullptr;
  Status = BuildNode(Text, Span, &Node, Position);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  // The end of a whole path built from a node text ("Path(0x7F,0xFF)") would end the path where
  // the text goes on; the path's own end node closes it.
  if (IsEndOfPath(Node)) {
    FreeBlock(Node);
    return EFI_UNSUPPORTED;
  }
  const bool Appended = AppendNode(Path, Node);
  FreeBlock(Node);
  return Appended ? EFI_SUCCESS : EFI_OUT_OF_RESOURCES;
}

constexpr DevicePathNode EndOfInstanceNode = {EndType, EndInstanceSubType, NodeHeaderSize};

// Walks the writable text: "," is an end-of-instance node wherever a node may stand, "/" joins two
// nodes, and the end of the text closes the path.
[[nodiscard]] EFI_STATUS AppendPathText(PathBuilder &Path, CHAR16 *Text, UINTN *Position) {
  UINTN Index = 0;
  bool AfterSlash = false;
  for (;;) {
    *Position = Index;
    // After a "/" a node must follow; an empty one is refused by the node scan.
    if (!AfterSlash && Text[Index] == 0) {
      return EFI_SUCCESS;
    }
    if (!AfterSlash && Text[Index] == u',') {
      if (!AppendNode(Path, &EndOfInstanceNode)) {
        return EFI_OUT_OF_RESOURCES;
      }
      ++Index;
      continue;
    }
    const EFI_STATUS Status = AppendNodeText(Path, Text, Index, &Index, Position);
    if (EFI_ERROR(Status)) {
      return Status;
    }
    AfterSlash = Text[Index] == u'/';
    Index += AfterSlash ? 1 : 0;
  }
}

// A writable copy of the text for the parsers to consume; null when it is over the length limit
// or the pool is empty (*Status tells which).
[[nodiscard]] CHAR16 *WritableCopy(const CHAR16 *Text, EFI_STATUS *Status, UINTN *Position) {
  const UINTN Length = WideLength(Text, TextScanBound);
  // Over the limit, the fault is the first character past it.
  *Position = Length > MaxTextLength ? MaxTextLength : 0;
  if (Text == nullptr || Length > MaxTextLength) {
    *Status = EFI_INVALID_PARAMETER;
    return nullptr;
  }
  auto *Copy = static_cast<CHAR16 *>(AllocateCopy((Length + 1) * sizeof(CHAR16), Text));
  *Status = Copy == nullptr ? EFI_OUT_OF_RESOURCES : EFI_SUCCESS;
  return Copy;
}

} // namespace

EFI_STATUS TextToPath(const CHAR16 *Text, DevicePathNode **Path, UINTN *Position) {
  *Path = nullptr;
  EFI_STATUS Status;
  CHAR16 *Copy = WritableCopy(Text, &Status, Position);
  if (Copy == nullptr) {
    return Status;
  }
  PathBuilder Builder = {};
  Status = AppendPathText(Builder, Copy, Position);
  if (!EFI_ERROR(Status) && !AppendNode(Builder, &EndOfPathNode)) {
    Status = EFI_OUT_OF_RESOURCES;
  }
  FreeBlock(Copy);
  if (EFI_ERROR(Status)) {
    FreeBlock(Builder.Bytes);
    return Status;
  }
  *Path = reinterpret_cast<DevicePathNode *>(Builder.Bytes);
  *Position = Builder.Size;
  return EFI_SUCCESS;
}

EFI_STATUS TextToNode(const CHAR16 *Text, DevicePathNode **Node, UINTN *Position) {
  *Node = nullptr;
  EFI_STATUS Status;
  CHAR16 *Copy = WritableCopy(Text, &Status, Position);
  if (Copy == nullptr) {
    return Status;
  }
  if (Copy[0] == u',' && Copy[1] == 0) {
    *Node = static_cast<DevicePathNode *>(AllocateCopy(NodeHeaderSize, &EndOfInstanceNode));
    Status = *Node == nullptr ? EFI_OUT_OF_RESOURCES : EFI_SUCCESS;
  } else {
    NodeSpan Span;
    Status = FindNodeSpan(Copy, 0, Span, Position);
    if (!EFI_ERROR(Status) && Copy[Span.End] != 0) {
      // One node only: a "/" or "," after it begins another.
      *Position = Span.End;
      Status = EFI_INVALID_PARAMETER;
    }
    if (!EFI_ERROR(Status)) {
      Status = BuildNode(Copy, Span, Node, Position);
    }
  }
  FreeBlock(Copy);
  if (!EFI_ERROR(Status)) {
    *Position = (*Node)->Length;
  }
  return Status;
}
