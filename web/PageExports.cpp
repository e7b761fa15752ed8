// The module's interface to the page: the only names it exports, plain C functions over the
// device path library and the format engine. The page passes what it took with PageAllocate (a
// path's bytes, a CHAR16 text with its terminator) and a PageResult for the call to fill; every
// block a result names is new, and the page frees it with PageFree.
//
// Faults are worded from the library's status and position as the devpath tool words them, so
// that the page and the tool say the same of the same input:
//
//   02 01 0c 00 ... 03 17 10 00 01 00 00 00 21 4f b0 91 5b 38 25   (the last byte missing)
//   PathToText: EFI_BUFFER_TOO_SMALL, position 24
//   "node runs past the input at byte 24 (Length 16, 15 bytes left)", 15 bytes held, 1 missing
#include "base/Pool.h"
#include "base/ServiceTables.h"
#include "base/StringLength.h"
#include "devicepath/NodeModel.h"
#include "devicepath/PathText.h"
#include "print/PoolText.h"
#include "web/PagePool.h"

static_assert(sizeof(VOID *) == 4, "the page reads a result's pointers as 32-bit words");

// What a call gives back, read by the page as six 32-bit words.
struct PageResult {
  UINT32 Code;     // the status's code without its error bit: 0 for success
  UINT32 Position; // the library's position (a byte, a character, a size), or a fault's column
  VOID *Data;      // a new pool block (bytes, or CHAR16 text), or null
  UINT32 Count;    // bytes or characters in Data, a text's terminator not counted
  UINT32 Span;     // a fault's bytes from Position that the input holds
  UINT32 Missing;  // the bytes a short node or header lacks, or the end node's 4 when it is missing
};
static_assert(sizeof(PageResult) == 24 && __builtin_offsetof(PageResult, Position) == 4 &&
              __builtin_offsetof(PageResult, Data) == 8 &&
              __builtin_offsetof(PageResult, Count) == 12 &&
              __builtin_offsetof(PageResult, Span) == 16 &&
              __builtin_offsetof(PageResult, Missing) == 20);

// The switches of the page, as the bits of a call's Flags.
constexpr UINT32 PageDisplayOnly = 1;
constexpr UINT32 PageAllowShortcuts = 2;

#define PAGE_EXPORT(Name) extern "C" __attribute__((export_name(#Name)))

namespace {

// The libraries allocate through BootServicesPtr: every call points it at the module's own
// table first.
VOID Attach() {
  BootServicesPtr = &PageBootServices;
}

[[nodiscard]] UINT32 CodeOf(EFI_STATUS Status) {
  return static_cast<UINT32>(Status & ~MAX_BIT);
}

[[nodiscard]] EFI_STATUS StatusOf(UINT32 Code) {
  return Code == 0 ? EFI_SUCCESS : EncodeError(Code);
}

// A result of Code and Position, with no block.
VOID Clear(PageResult *Result, UINT32 Code, UINTN Position) {
  *Result = {Code, static_cast<UINT32>(Position), nullptr, 0, 0, 0};
}

// Hands the text's block to the result; a text that could not grow is out of resources.
VOID GiveText(PageResult *Result, PoolText &Text) {
  Result->Data = Text.Str;
  Result->Count = Text.Str == nullptr ? 0 : static_cast<UINT32>(Text.Count);
  if (Text.Incomplete && Result->Code == 0) {
    Result->Code = CodeOf(EFI_OUT_OF_RESOURCES);
  }
}

[[nodiscard]] BOOLEAN Flag(UINT32 Flags, UINT32 Bit) {
  return (Flags & Bit) != 0 ? TRUE : FALSE;
}

// Letters, digits and "-": what a keyword is made of.
[[nodiscard]] bool IsKeywordCharacter(CHAR16 Character) {
  return (Character >= u'A' && Character <= u'Z') || (Character >= u'a' && Character <= u'z') ||
         (Character >= u'0' && Character <= u'9') || Character == u'-';
}

// The column, from 1, of the character at Index, a surrogate pair being one character.
[[nodiscard]] UINTN ColumnOf(const CHAR16 *Text, UINTN Index) {
  UINTN Column = 1;
  for (UINTN At = 0; At < Index; ++At) {
    if (Text[At] < 0xDC00 || Text[At] > 0xDFFF) {
      ++Column;
    }
  }
  return Column;
}

// Whether a text can be shown as it is: no control character and no lone surrogate. A node whose
// text cannot is shown in the generic form of its type, which reads back into the same bytes, as
// the devpath tool prints it.
[[nodiscard]] bool IsControl(UINT32 Code) {
  return Code < 0x20 || Code == 0x7F || (Code >= 0x80 && Code < 0xA0);
}

[[nodiscard]] bool IsPrintable(const PoolText &Text) {
  for (UINTN Index = 0; Index < Text.Count; ++Index) {
    const CHAR16 Unit = Text.Str[Index];
    if (Unit >= 0xD800 && Unit <= 0xDBFF && Index + 1 < Text.Count &&
        Text.Str[Index + 1] >= 0xDC00 && Text.Str[Index + 1] <= 0xDFFF) {
      ++Index;
    } else if ((Unit >= 0xD800 && Unit <= 0xDFFF) || IsControl(Unit)) {
      return false;
    }
  }
  return true;
}

// A node's text as the page shows it: its kind's, or the generic form when that cannot be shown.
VOID AppendShownNode(PoolText *Text, const DevicePathNode *Node, UINT32 Flags) {
  PoolText Own = {};
  NodeToText(&Own, Node, Flag(Flags, PageDisplayOnly), Flag(Flags, PageAllowShortcuts));
  if (IsPrintable(Own)) {
    AppendCharacters(Text, Own.Str, Own.Count);
  } else {
    GenericNodeToText(Text, Node);
  }
  if (Own.Str != nullptr) {
    BootServicesPtr->FreePool(Own.Str);
  }
}

PageResult SharedResult;

} // namespace

// The one result the page passes to every call.
PAGE_EXPORT(PageResultBlock) PageResult *PageResultBlock() {
  return &SharedResult;
}

PAGE_EXPORT(PageAllocate) VOID *PageAllocate(UINT32 Size) {
  Attach();
  return AllocateBootPool(Size);
}

PAGE_EXPORT(PageFree) VOID PageFree(VOID *Block) {
  if (Block != nullptr) {
    PageBootServices.FreePool(Block);
  }
}

PAGE_EXPORT(PageLiveBlocks) UINT32 PageLiveBlocks() {
  return static_cast<UINT32>(PoolBlocksHeld());
}

// TextToPath: Data is the path's bytes, end node included, and Position their size; on a fault
// Position is the index of the character at fault.
PAGE_EXPORT(PageTextToPath) VOID PageTextToPath(const CHAR16 *Text, PageResult *Result) {
  Attach();
  DevicePathNode *Path = nullptr;
  UINTN Position = 0;
  const EFI_STATUS Status = TextToPath(Text, &Path, &Position);
  Clear(Result, CodeOf(Status), Position);
  if (Path != nullptr) {
    Result->Data = Path;
    Result->Count = static_cast<UINT32>(Position);
  }
}

// PathToText over the Size bytes: Data is the text (of the nodes before the fault, on a fault),
// Position the path's size or the fault's byte.
PAGE_EXPORT(PagePathToText)
VOID PagePathToText(const UINT8 *Path, UINT32 Size, UINT32 Flags, PageResult *Result) {
  Attach();
  PoolText Text = {};
  UINTN Position = 0;
  const EFI_STATUS Status = PathToText(Path, Size, Flag(Flags, PageDisplayOnly),
                                       Flag(Flags, PageAllowShortcuts), &Text, &Position);
  Clear(Result, CodeOf(Status), Position);
  if (!Text.Incomplete && !IsPrintable(Text)) {
    // Written again node by node, each that cannot be shown in its generic form, joined as the
    // walker joins them: "/" between nodes, none before or after an end of instance.
    BootServicesPtr->FreePool(Text.Str);
    Text = {};
    bool AfterNode = false;
    for (UINTN Offset = 0; Offset + 4 <= Position;) {
      const auto *Node = reinterpret_cast<const DevicePathNode *>(Path + Offset);
      const UINTN Length = Path[Offset + 2] | (static_cast<UINTN>(Path[Offset + 3]) << 8);
      if (Length < 4 || (Node->Type == 0x7F && Node->SubType == 0xFF)) {
        break;
      }
      const bool Instance = Node->Type == 0x7F && Node->SubType == 0x01;
      if (AfterNode && !Instance) {
        AppendNarrowText(&Text, "/");
      }
      AppendShownNode(&Text, Node, Flags);
      AfterNode = !Instance;
      Offset += Length;
    }
  }
  GiveText(Result, Text);
}

// NodeToText of one node, which the page has from a walk that held it whole; a node whose text
// cannot be shown as it is gives the generic form of its type.
PAGE_EXPORT(PageNodeToText)
VOID PageNodeToText(const UINT8 *Node, UINT32 Flags, PageResult *Result) {
  Attach();
  PoolText Text = {};
  AppendShownNode(&Text, reinterpret_cast<const DevicePathNode *>(Node), Flags);
  Clear(Result, 0, 0);
  GiveText(Result, Text);
}

// The format engine's words for a status ("Buffer Too Small").
PAGE_EXPORT(PageStatusText) VOID PageStatusText(UINT32 Code, PageResult *Result) {
  Attach();
  PoolText Text = {};
  AppendFormatted(&Text, u"%r", StatusOf(Code));
  Clear(Result, 0, 0);
  GiveText(Result, Text);
}

// What is wrong with the Size bytes at Path, given PagePathToText's Code and Position: a fault,
// or (Code 0, Position short of Size) bytes after the end node. Data is the sentence; Span and
// Missing say which bytes from Position the fault covers and how many its node lacks.
PAGE_EXPORT(PageDescribePathFault)
VOID PageDescribePathFault(const UINT8 *Path, UINT32 Size, UINT32 Code, UINT32 Position,
                           PageResult *Result) {
  Attach();
  Clear(Result, Code, Position);
  const EFI_STATUS Status = StatusOf(Code);
  const UINTN Left = Size - Position;
  PoolText Text = {};
  if (Status == EFI_SUCCESS) {
    AppendNarrowFormatted(&Text, "%lu %a after the end node, from byte %lu", Left,
                          Left == 1 ? "byte" : "bytes", static_cast<UINTN>(Position));
    Result->Span = static_cast<UINT32>(Left);
  } else if (Status == EFI_NOT_FOUND) {
    AppendNarrowFormatted(&Text, "missing end node (7f ff 04 00): the input ends at byte %lu",
                          static_cast<UINTN>(Position));
    Result->Missing = NodeHeaderSize;
  } else if (Left < NodeHeaderSize) {
    AppendNarrowFormatted(&Text, "node header runs past the input at byte %lu (%lu bytes left)",
                          static_cast<UINTN>(Position), Left);
    Result->Span = static_cast<UINT32>(Left);
    Result->Missing = static_cast<UINT32>(NodeHeaderSize - Left);
  } else {
    // The header lies inside the input: its Length can be read.
    const UINTN Length = Path[Position + 2] | static_cast<UINTN>(Path[Position + 3]) << 8;
    if (Status == EFI_BAD_BUFFER_SIZE) {
      AppendNarrowFormatted(&Text, "node Length %lu is below 4 at byte %lu", Length,
                            static_cast<UINTN>(Position));
      Result->Span = NodeHeaderSize;
    } else if (Status == EFI_OUT_OF_RESOURCES) {
      AppendNarrowFormatted(&Text, "the text could not grow: the pool is exhausted at byte %lu",
                            static_cast<UINTN>(Position));
    } else {
      AppendNarrowFormatted(&Text,
                            "node runs past the input at byte %lu (Length %lu, %lu bytes left)",
                            static_cast<UINTN>(Position), Length, Left);
      Result->Span = static_cast<UINT32>(Left);
      Result->Missing = static_cast<UINT32>(Length - Left);
    }
  }
  GiveText(Result, Text);
}

// What is wrong with a text, given PageTextToPath's Code and Position. Leading is the number of
// blanks the page trimmed off the text's front, so that the column counts from the text as typed;
// Position becomes that column (0 for a text over the length limit, which has none).
PAGE_EXPORT(PageDescribeTextFault)
VOID PageDescribeTextFault(const CHAR16 *Text, UINT32 Leading, UINT32 Code, UINT32 Position,
                           PageResult *Result) {
  Attach();
  const EFI_STATUS Status = StatusOf(Code);
  const UINTN Length = WideLength(Text, TextScanBound);
  const CHAR16 Here = Position < Length ? Text[Position] : u'\0';
  const UINTN Column = Leading + ColumnOf(Text, Position < Length ? Position : Length);
  Clear(Result, Code, Column);
  PoolText Message = {};
  if (Status == EFI_NOT_FOUND) {
    UINTN End = Position;
    while (End < Length && IsKeywordCharacter(Text[End])) {
      ++End;
    }
    AppendNarrowText(&Message, "unknown keyword \"");
    AppendCharacters(&Message, Text + Position, End - Position);
    AppendNarrowText(&Message, "\"");
  } else if (Status == EFI_OUT_OF_RESOURCES) {
    // A parser gives no node for a text its kind refuses (Dns() lists no server) and for data
    // past what the 16-bit Length holds.
    AppendNarrowText(&Message, "node cannot be built (its kind refuses the text, or its data "
                               "exceeds the 16-bit Length)");
  } else if (Status == EFI_UNSUPPORTED) {
    AppendNarrowText(&Message, "the end of a whole path inside the path (it would end the path "
                               "there)");
  } else if (Position >= MaxTextLength) {
    AppendNarrowFormatted(&Message, "text longer than %lu characters", MaxTextLength);
    Result->Position = 0;
  } else if (Here == u'(') {
    AppendNarrowText(&Message, "\"(\" without its \")\"");
  } else if (Here == u'\0' || Here == u'/' || Here == u',') {
    AppendNarrowText(&Message, "empty node");
  } else {
    AppendNarrowText(&Message, "unexpected text after \")\"");
  }
  if (Result->Position != 0) {
    AppendNarrowFormatted(&Message, " at column %lu", Column);
  }
  GiveText(Result, Message);
}
