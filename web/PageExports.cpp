// The module's interface to the page: the only names it exports, plain C functions over the
// device path library and the format engine. The page passes what it took with PageAllocate (the
// box's text as CHAR16, a file's name and bytes) and the result block for the call to fill; the
// call hands back one JSON text of what the page shows (web/PageJson.h), a new block the page
// frees with PageFree.
//
// Everything in it is the library's: the input read as the tools read it (devicepath/HexInput.h),
// each node explained field by field (devicepath/NodeExplain.h), its text as the tools print it
// (devicepath/PrintableText.h), faults in the tools' words (devicepath/PathFaults.h,
// devicepath/LoadOptionText.h). What is left here is only what the page shows where:
//
//   {"read_as": "hex, 22 bytes", "bytes": "02010c00...",
//    "cards": [{"title": "node 0", "from": 0, "to": 12, "band": 0, "kind": "Acpi", ...,
//               "rows": [{"at": 4, "offset": 4, "width": 4, "held": 4, "name": "HID",
//                         "value": "PNP0A03 (0x0A0341D0)"}, ...]}, ...],
//    "lines": [["text", "PciRoot(0x0)/Pci(0x1F,0x2)"]], "fault": null}
#include "base/Pool.h"
#include "base/ServiceTables.h"
#include "devicepath/CheckedFormat.h"
#include "devicepath/HexInput.h"
#include "devicepath/LoadOption.h"
#include "devicepath/LoadOptionText.h"
#include "devicepath/NodeExplain.h"
#include "devicepath/PathFaults.h"
#include "devicepath/PathText.h"
#include "devicepath/PrintableText.h"
#include "devicepath/Tables.h"
#include "devicepath/VariableNames.h"
#include "web/PageJson.h"
#include "web/PagePool.h"

static_assert(sizeof(VOID *) == 4, "the page reads a result's pointer as a 32-bit word");

// What a call gives back, read by the page as three 32-bit words.
struct PageResult {
  UINT32 Code;  // the status's code without its error bit: 0 for success
  VOID *Data;   // a new pool block of CHAR16 text (the JSON), or null
  UINT32 Count; // characters in Data, its terminator not counted
};
static_assert(sizeof(PageResult) == 12 && __builtin_offsetof(PageResult, Data) == 4 &&
              __builtin_offsetof(PageResult, Count) == 8);

// The switches of the page, as the bits of a call's Flags.
constexpr UINT32 PageDisplayOnly = 1;
constexpr UINT32 PageAllowShortcuts = 2;

#define PAGE_EXPORT(Name) extern "C" __attribute__((export_name(#Name)))

namespace {

constexpr UINTN BandColours = 8;

// The libraries allocate through BootServicesPtr: every call points it at the module's own
// table first.
VOID Attach() {
  BootServicesPtr = &PageBootServices;
}

[[nodiscard]] UINT32 CodeOf(EFI_STATUS Status) {
  return static_cast<UINT32>(Status & ~MAX_BIT);
}

[[nodiscard]] BOOLEAN Flag(UINT32 Flags, UINT32 Bit) {
  return (Flags & Bit) != 0 ? TRUE : FALSE;
}

[[nodiscard]] UINTN LengthAt(const UINT8 *Bytes) {
  return Bytes[2] | static_cast<UINTN>(Bytes[3]) << 8;
}

// What the page shows, being written: the whole input's bytes, the switches, and the cards so
// far (each but a fault's in a band colour of its own, in turn).
struct Page {
  Json Out;
  const UINT8 *Bytes;
  UINTN Size;
  UINT32 Flags;
  UINTN Band;
  Json Lines; // the summary's label and value pairs, written after the cards
};

VOID Line(Page &Shown, const CHAR8 *Label, const CHAR16 *Value, UINTN Count) {
  BeginArray(&Shown.Lines);
  NarrowString(&Shown.Lines, Label);
  String(&Shown.Lines, Value, Count);
  End(&Shown.Lines);
}

template <typename Writer> VOID WrittenLine(Page &Shown, const CHAR8 *Label, Writer &&Write) {
  BeginArray(&Shown.Lines);
  NarrowString(&Shown.Lines, Label);
  WrittenString(&Shown.Lines, Write);
  End(&Shown.Lines);
}

// A summary line "path 0", "instance 1" with the text.
VOID NumberedLine(Page &Shown, const CHAR8 *Label, UINTN Number, const PoolText &Text) {
  BeginArray(&Shown.Lines);
  WrittenString(&Shown.Lines,
                [&](PoolText *Written) { AppendChecked(Written, "%a %lu", Label, Number); });
  String(&Shown.Lines, Text.Str, Text.Count);
  End(&Shown.Lines);
}

// The summary's fault: its message, and the byte it lies at with the bytes the input lacks there.
VOID ByteFault(Json *Fault, const PoolText &Message, UINTN At, UINTN Missing) {
  BeginObject(Fault);
  Key(Fault, "message");
  String(Fault, Message.Str, Message.Count);
  Key(Fault, "byte");
  Number(Fault, At);
  Key(Fault, "missing");
  Number(Fault, Missing);
  End(Fault);
}

// A fault with no byte: the message Write writes.
template <typename Writer> VOID MessageFault(Json *Fault, Writer &&Write) {
  BeginObject(Fault);
  Key(Fault, "message");
  WrittenString(Fault, Write);
  End(Fault);
}

// ---- Cards -------------------------------------------------------------------------------------

// A card's opening members: its title, the bytes [From, To) it describes, its band (none for a
// fault's card).
VOID BeginCard(Page &Shown, UINTN From, UINTN To, bool Fault, auto WriteTitle) {
  Json *Out = &Shown.Out;
  BeginObject(Out);
  Key(Out, "title");
  WrittenString(Out, WriteTitle);
  Key(Out, "from");
  Number(Out, From);
  Key(Out, "to");
  Number(Out, To);
  Key(Out, "band");
  if (Fault) {
    Null(Out);
  } else {
    Number(Out, Shown.Band++ % BandColours);
  }
  Key(Out, "fault");
  Boolean(Out, Fault);
}

// One row of a card: the bytes [At, At + Held) it shows of Width, at Offset in its part.
template <typename Writer>
VOID Row(Page &Shown, UINTN At, UINTN Offset, UINTN Width, UINTN Held, const CHAR8 *Name,
         Writer &&WriteValue) {
  Json *Out = &Shown.Out;
  BeginObject(Out);
  Key(Out, "at");
  Number(Out, At);
  Key(Out, "offset");
  Number(Out, Offset);
  Key(Out, "width");
  Number(Out, Width);
  Key(Out, "held");
  Number(Out, Held);
  Key(Out, "name");
  NarrowString(Out, Name);
  Key(Out, "value");
  WrittenString(Out, WriteValue);
  End(Out);
}

VOID Piece(Json *Out, const PoolText &Texts, TextPiece Text) {
  String(Out, Texts.Str + Text.Start, Text.Count);
}

// A node's members after the card's opening: its kind and header, its notes, its rows (the
// header, then every field as the library explains it), its text.
VOID NodeMembers(Page &Shown, UINTN At, const NodeExplanation &Explained) {
  Json *Out = &Shown.Out;
  const UINT8 *Node = Shown.Bytes + At;
  const UINTN Length = LengthAt(Node);
  const PoolText &Texts = Explained.Texts;
  Key(Out, "kind");
  Piece(Out, Texts, Explained.Kind);
  Key(Out, "header");
  BeginArray(Out);
  WrittenString(Out,
                [&](PoolText *Text) { AppendChecked(Text, "byte %lu, Length %lu", At, Length); });
  WrittenString(Out, [&](PoolText *Text) {
    AppendChecked(Text, "Type 0x%02X (%a), SubType 0x%02X", static_cast<UINT32>(Node[0]),
                  Explained.TypeName, static_cast<UINT32>(Node[1]));
  });
  End(Out);
  Key(Out, "notes");
  BeginArray(Out);
  for (UINTN Index = 0; Index < Explained.NoteCount; ++Index) {
    Piece(Out, Texts, Explained.Notes[Index]);
  }
  End(Out);
  Key(Out, "rows");
  BeginArray(Out);
  Row(Shown, At, 0, NodeHeaderSize, NodeHeaderSize, "header", [&](PoolText *Text) {
    AppendChecked(Text, "Type 0x%02X, SubType 0x%02X, Length %lu", static_cast<UINT32>(Node[0]),
                  static_cast<UINT32>(Node[1]), Length);
  });
  for (UINTN Index = 0; Index < Explained.FieldCount; ++Index) {
    const ExplainedField &Field = Explained.Fields[Index];
    Row(Shown, At + Field.At, Field.At, Field.Width, Field.Held, Field.Name, [&](PoolText *Text) {
      AppendCharacters(Text, Texts.Str + Field.Value.Start, Field.Value.Count);
    });
  }
  End(Out);
  Key(Out, "text");
  // A node whole in the input that is not the end of the path has a text.
  if (Explained.HasText) {
    WrittenString(Out, [&](PoolText *Text) {
      AppendPrintableNodeText(Text, reinterpret_cast<const DevicePathNode *>(Node),
                              Flag(Shown.Flags, PageDisplayOnly),
                              Flag(Shown.Flags, PageAllowShortcuts), nullptr);
    });
  } else {
    Null(Out);
  }
}

// The library's explanation of the node at At, of which Visible bytes are in the input.
[[nodiscard]] bool Explain(Page &Shown, UINTN At, UINTN Visible, NodeExplanation *Explained) {
  const UINT8 *Node = Shown.Bytes + At;
  const EFI_STATUS Status =
      ExplainNode(Node, LengthAt(Node), Visible, FindNodeDescription(Node[0], Node[1]), Explained);
  if (Status != EFI_SUCCESS) {
    FreeNodeExplanation(Explained);
    Shown.Out.Text.Incomplete = TRUE;
    return false;
  }
  return true;
}

VOID NodeCard(Page &Shown, UINTN At, UINTN Index, UINTN PathIndex, bool InList) {
  NodeExplanation Explained = {};
  const UINTN Length = LengthAt(Shown.Bytes + At);
  if (!Explain(Shown, At, Length, &Explained)) {
    return;
  }
  BeginCard(Shown, At, At + Length, false, [&](PoolText *Text) {
    if (InList) {
      AppendChecked(Text, "path %lu, node %lu", PathIndex, Index);
    } else {
      AppendChecked(Text, "node %lu", Index);
    }
  });
  NodeMembers(Shown, At, Explained);
  const UINT8 *Node = Shown.Bytes + At;
  Key(&Shown.Out, "no_text");
  if (Node[0] == EndType && Node[1] == EndEntireSubType) {
    NarrowString(&Shown.Out, "end of the path");
  } else {
    Null(&Shown.Out);
  }
  End(&Shown.Out);
  FreeNodeExplanation(&Explained);
}

// The format engine's words for a status ("Buffer Too Small").
VOID AppendStatus(PoolText *Text, const CHAR8 *Call, EFI_STATUS Status, UINTN Position) {
  AppendChecked(Text, "%a: ", Call);
  AppendFormatted(Text, u"%r", Status);
  AppendChecked(Text, ", position %lu", Position);
}

// The fault of a walk over Size bytes from Base that stopped at Base + Position: its card, which
// explains the node at fault when its header is there, and the summary's fault.
VOID PathFaultCard(Page &Shown, UINTN Base, UINTN Size, EFI_STATUS Status, UINTN Position,
                   Json *Fault) {
  const UINT8 *Path = Shown.Bytes + Base;
  const UINTN At = Base + Position;
  FaultExtent Extent = {};
  PoolText Message = {};
  AppendPathFault(&Message, Path, Size, Status, Position, FALSE, &Extent);
  BeginCard(Shown, At, At + Extent.Held, true,
            [&](PoolText *Text) { AppendChecked(Text, "fault at byte %lu", At); });
  Json *Out = &Shown.Out;
  Key(Out, "extent");
  if (Extent.Held != 0 || Extent.Missing != 0) {
    WrittenString(Out, [&](PoolText *Text) {
      AppendCounted(Text, Extent.Held, "byte", "bytes");
      AppendChecked(Text, " held, %lu missing", Extent.Missing);
    });
  } else {
    Null(Out);
  }
  Key(Out, "message");
  String(Out, Message.Str, Message.Count);
  Key(Out, "status");
  if (Status != EFI_SUCCESS) {
    WrittenString(Out, [&](PoolText *Text) { AppendStatus(Text, "PathToText", Status, Position); });
  } else {
    Null(Out);
  }
  // A node whose header is in the input: what it holds, and what it lacks.
  const bool NodeThere = EFI_ERROR(Status) && Status != EFI_NOT_FOUND &&
                         Status != EFI_OUT_OF_RESOURCES && Size - Position >= NodeHeaderSize;
  NodeExplanation Explained = {};
  if (NodeThere && Explain(Shown, At, Size - Position, &Explained)) {
    NodeMembers(Shown, At, Explained);
    FreeNodeExplanation(&Explained);
  }
  End(Out);
  ByteFault(Fault, Message, At, Extent.Missing);
  ReleaseText(&Message);
}

// A whole path (Whole: the input is the path, so bytes after its end are a fault) or a path of a
// list, from Base: a card a node, and its text. *Position is where the walk stopped.
EFI_STATUS PathCards(Page &Shown, UINTN Base, UINTN Size, bool Whole, UINTN PathIndex,
                     PoolText *Text, UINTN *Position, Json *Fault) {
  const UINT8 *Path = Shown.Bytes + Base;
  EFI_STATUS Status =
      AppendPrintablePath(Text, Path, Size, Flag(Shown.Flags, PageDisplayOnly),
                          Flag(Shown.Flags, PageAllowShortcuts), Position, nullptr, nullptr);
  // The walk held every node before *Position whole.
  for (UINTN Offset = 0, Index = 0; Offset < *Position; ++Index) {
    NodeCard(Shown, Base + Offset, Index, PathIndex, !Whole);
    Offset += LengthAt(Path + Offset);
  }
  if (EFI_ERROR(Status) || (Whole && *Position != Size)) {
    PathFaultCard(Shown, Base, Size, Status, *Position, Fault);
  }
  return Status;
}

// ---- Inputs ------------------------------------------------------------------------------------

// The Size bytes as a whole path, from Base of the input's bytes.
VOID ShowPath(Page &Shown, UINTN Base, Json *Fault) {
  PoolText Text = {};
  UINTN Position = 0;
  const EFI_STATUS Status =
      PathCards(Shown, Base, Shown.Size - Base, true, 0, &Text, &Position, Fault);
  Line(Shown, EFI_ERROR(Status) || Position != Shown.Size - Base ? "text before the fault" : "text",
       Text.Str, Text.Count);
  ReleaseText(&Text);
}

// Starts the JSON of a call: the object, and what the input was read as.
template <typename Writer> VOID BeginShown(Page &Shown, Writer &&ReadAs) {
  BeginObject(&Shown.Out);
  Key(&Shown.Out, "read_as");
  WrittenString(&Shown.Out, ReadAs);
  Key(&Shown.Out, "bytes");
  if (Shown.Bytes != nullptr) {
    HexString(&Shown.Out, Shown.Bytes, Shown.Size);
  } else {
    Null(&Shown.Out);
  }
  Key(&Shown.Out, "cards");
  BeginArray(&Shown.Out);
  BeginArray(&Shown.Lines);
}

// Ends it: the summary's lines and the fault (Fault's JSON text, or null), and hands it over.
VOID FinishShown(Page &Shown, Json *Fault, PageResult *Result) {
  End(&Shown.Out);
  End(&Shown.Lines);
  Key(&Shown.Out, "lines");
  Embed(&Shown.Out, &Shown.Lines);
  Key(&Shown.Out, "fault");
  if (Fault->Text.Count != 0) {
    Embed(&Shown.Out, Fault);
  } else {
    Null(&Shown.Out);
  }
  End(&Shown.Out);
  ReleaseText(&Shown.Lines.Text);
  ReleaseText(&Fault->Text);
  *Result = {CodeOf(Shown.Out.Text.Incomplete ? EFI_OUT_OF_RESOURCES : EFI_SUCCESS),
             Shown.Out.Text.Str, static_cast<UINT32>(Shown.Out.Text.Count)};
}

// ---- Files -------------------------------------------------------------------------------------

// The attribute word of an efivarfs file, its first four bytes.
VOID AttributeWordCard(Page &Shown) {
  const UINT32 Attributes = LoadUint32(Shown.Bytes);
  BeginCard(Shown, 0, VariableAttributeWordSize, false,
            [](PoolText *Text) { AppendNarrowText(Text, "the variable's attribute word"); });
  Key(&Shown.Out, "rows");
  BeginArray(&Shown.Out);
  Row(Shown, 0, 0, VariableAttributeWordSize, VariableAttributeWordSize, "Attributes",
      [&](PoolText *Text) { AppendVariableAttributes(Text, Attributes); });
  End(&Shown.Out);
  End(&Shown.Out);
}

VOID VariableAttributesLine(Page &Shown) {
  const UINT32 Attributes = LoadUint32(Shown.Bytes);
  WrittenLine(Shown, "variable attributes",
              [&](PoolText *Text) { AppendVariableAttributes(Text, Attributes); });
}

constexpr NodeField FilePathListLengthField = {"FilePathListLength", 4, 2, FieldKind::Unsigned,
                                               FieldSource::None,    0, 0};

// A load option's fixed fields, as far as the split found them: Attributes and
// FilePathListLength, and the description when its NUL was found.
VOID OptionFieldsCard(Page &Shown, UINTN Base, UINTN Size, const LoadOptionFields &Fields) {
  const UINT8 *Option = Shown.Bytes + Base;
  const UINTN Fixed = Fields.FilePathListOffset != 0        ? Fields.FilePathListOffset
                      : Size >= LoadOptionDescriptionOffset ? LoadOptionDescriptionOffset
                                                            : 0;
  if (Fixed == 0) {
    return;
  }
  BeginCard(Shown, Base, Base + Fixed, false,
            [](PoolText *Text) { AppendNarrowText(Text, "load option"); });
  Key(&Shown.Out, "rows");
  BeginArray(&Shown.Out);
  Row(Shown, Base, 0, 4, 4, "Attributes",
      [&](PoolText *Text) { AppendLoadOptionAttributes(Text, Fields.Attributes); });
  Row(Shown, Base + 4, 4, 2, 2, "FilePathListLength",
      [&](PoolText *Text) { AppendFieldValue(Text, FilePathListLengthField, Option + 4); });
  if (Fields.FilePathListOffset != 0) {
    const UINTN Width = Fields.FilePathListOffset - LoadOptionDescriptionOffset;
    Row(Shown, Base + LoadOptionDescriptionOffset, LoadOptionDescriptionOffset, Width, Width,
        "Description", [&](PoolText *Text) {
          AppendQuotedWideBytes(Text, Option + LoadOptionDescriptionOffset, Width - 2);
        });
  }
  End(&Shown.Out);
  End(&Shown.Out);
  WrittenLine(Shown, "attributes",
              [&](PoolText *Text) { AppendLoadOptionAttributes(Text, Fields.Attributes); });
}

// The description's line, as devpath load-option prints it: as it is, or quoted and escaped when
// it cannot be shown as it is.
VOID DescriptionLine(Page &Shown, const UINT8 *Option, const LoadOptionFields &Fields) {
  PoolText Description = {};
  for (UINTN Index = 0; Index < Fields.DescriptionLength; ++Index) {
    const CHAR16 Character = LoadOptionDescriptionCharacter(Option, Index);
    AppendCharacters(&Description, &Character, 1);
  }
  if (FirstUnprintable(Description.Str, Description.Count) == Description.Count) {
    Line(Shown, "description", Description.Str, Description.Count);
  } else {
    WrittenLine(Shown, "description (escaped)", [&](PoolText *Text) {
      AppendQuotedWide(Text, Description.Str, Description.Count);
    });
  }
  ReleaseText(&Description);
}

// What is wrong with a load option that does not split, at its byte: its card, to the end.
VOID OptionFaultCard(Page &Shown, UINTN Base, EFI_STATUS Status, UINTN Position,
                     const LoadOptionFields &Fields, bool InFile, Json *Fault) {
  const UINTN At = Base + Position;
  PoolText Message = {};
  AppendLoadOptionFault(&Message, Shown.Bytes + Base, Shown.Size - Base, Status, Position, &Fields,
                        InFile ? TRUE : FALSE);
  BeginCard(Shown, At, Shown.Size, true,
            [&](PoolText *Text) { AppendChecked(Text, "fault at byte %lu", At); });
  Key(&Shown.Out, "message");
  String(&Shown.Out, Message.Str, Message.Count);
  Key(&Shown.Out, "status");
  WrittenString(&Shown.Out,
                [&](PoolText *Text) { AppendStatus(Text, "ParseLoadOption", Status, Position); });
  End(&Shown.Out);
  ByteFault(Fault, Message, At, 0);
  ReleaseText(&Message);
}

// The optional data from At to the end: its bytes, and its text when it reads as text.
VOID OptionalDataCard(Page &Shown, UINTN At, UINTN Offset) {
  const UINT8 *Data = Shown.Bytes + At;
  const UINTN Size = Shown.Size - At;
  UINTN TextSize = 0;
  const DataTextEncoding Encoding = OptionalDataEncoding(Data, Size, &TextSize);
  const bool Ascii = Encoding == DataTextEncoding::Ascii;
  BeginCard(Shown, At, Shown.Size, false,
            [](PoolText *Text) { AppendNarrowText(Text, "optional data"); });
  Key(&Shown.Out, "rows");
  BeginArray(&Shown.Out);
  Row(Shown, At, Offset, Size, Size, "OptionalData", [&](PoolText *Text) {
    if (Size == 0) {
      AppendNarrowText(Text, "none");
    } else {
      AppendCounted(Text, Size, "byte", "bytes");
    }
  });
  const auto WriteText = [&](PoolText *Text) {
    AppendOptionalDataText(Text, Data, TextSize, Encoding);
  };
  if (Encoding != DataTextEncoding::None) {
    Row(Shown, At, Offset, TextSize, TextSize, Ascii ? "as ASCII" : "as UTF-16", WriteText);
  }
  End(&Shown.Out);
  End(&Shown.Out);
  if (Encoding != DataTextEncoding::None) {
    WrittenLine(Shown, Ascii ? "optional data as ASCII" : "optional data as UTF-16", WriteText);
  }
}

// A load option from Base of the input: its fixed fields, each path's nodes, its optional data;
// or what is wrong with it, at its byte. InFile: Base is past an efivarfs file's attribute word.
VOID ShowLoadOption(Page &Shown, UINTN Base, bool InFile, Json *Fault) {
  const UINT8 *Option = Shown.Bytes + Base;
  LoadOptionFields Fields = {};
  UINTN Position = 0;
  const EFI_STATUS Status = ParseLoadOption(Option, Shown.Size - Base, &Fields, &Position);
  OptionFieldsCard(Shown, Base, Shown.Size - Base, Fields);
  if (Fields.FilePathListOffset != 0) {
    DescriptionLine(Shown, Option, Fields);
  }
  if (EFI_ERROR(Status)) {
    OptionFaultCard(Shown, Base, Status, Position, Fields, InFile, Fault);
    return;
  }
  // The split walked every path: each is whole.
  UINTN PathIndex = 0;
  for (UINTN Offset = Fields.FilePathListOffset; Offset < Fields.OptionalDataOffset; ++PathIndex) {
    PoolText Text = {};
    UINTN PathSize = 0;
    static_cast<VOID>(PathCards(Shown, Base + Offset, Fields.OptionalDataOffset - Offset, false,
                                PathIndex, &Text, &PathSize, Fault));
    NumberedLine(Shown, "path", PathIndex, Text);
    ReleaseText(&Text);
    Offset += PathSize;
  }
  OptionalDataCard(Shown, Base + Fields.OptionalDataOffset, Fields.OptionalDataOffset);
  if (InFile) {
    VariableAttributesLine(Shown);
  }
}

// Device paths of one or more instances from Base of the input.
VOID ShowDevicePaths(Page &Shown, UINTN Base, Json *Fault) {
  ShowPath(Shown, Base, Fault);
  UINTN Size = 0;
  const UINT8 *Path = Shown.Bytes + Base;
  if (MeasurePath(Path, Shown.Size - Base, &Size) != EFI_SUCCESS || Size != Shown.Size - Base) {
    return;
  }
  for (UINTN At = 0, Index = 0; At < Size; ++Index) {
    PoolText Text = {};
    static_cast<VOID>(AppendInstanceText(&Text, Path, &At, Flag(Shown.Flags, PageDisplayOnly),
                                         Flag(Shown.Flags, PageAllowShortcuts)));
    NumberedLine(Shown, "instance", Index, Text);
    ReleaseText(&Text);
  }
}

// A path's text, turned into bytes by the library's TextToPath, or its fault at its character:
// Leading characters stood before it in the box.
VOID ShowText(Page &Shown, const CHAR16 *Given, UINTN Count, UINTN Leading, Json *Fault) {
  PoolText Message = {};
  UINTN Column = 0;
  const auto TextFault = [&](UINTN Mark, auto WriteDetail) {
    BeginShown(Shown, [](PoolText *ReadAs) { AppendNarrowText(ReadAs, "text"); });
    BeginObject(Fault);
    Key(Fault, "message");
    String(Fault, Message.Str, Message.Count);
    Key(Fault, "detail");
    WrittenString(Fault, WriteDetail);
    Key(Fault, "mark");
    Number(Fault, Mark);
    End(Fault);
  };
  if (AppendNulFault(&Message, Given, Count, Leading, &Column)) {
    UINTN Nul = 0;
    while (Given[Nul] != 0) {
      ++Nul;
    }
    TextFault(Leading + Nul, [](PoolText *) {});
    ReleaseText(&Message);
    return;
  }
  // The parser reads a terminated text.
  auto *Terminated = static_cast<CHAR16 *>(AllocateBootPool((Count + 1) * sizeof(CHAR16)));
  if (Terminated == nullptr) {
    Shown.Out.Text.Incomplete = TRUE;
    BeginShown(Shown, [](PoolText *) {});
    return;
  }
  for (UINTN Index = 0; Index < Count; ++Index) {
    Terminated[Index] = Given[Index];
  }
  Terminated[Count] = 0;
  DevicePathNode *Path = nullptr;
  UINTN Position = 0;
  const EFI_STATUS Status = TextToPath(Terminated, &Path, &Position);
  if (Status != EFI_SUCCESS) {
    AppendTextFault(&Message, Terminated, Count, Status, Position, FALSE, Leading, &Column);
    TextFault(Leading + Position,
              [&](PoolText *Detail) { AppendStatus(Detail, "TextToPath", Status, Position); });
  } else {
    Shown.Bytes = reinterpret_cast<const UINT8 *>(Path);
    Shown.Size = Position;
    BeginShown(Shown, [&](PoolText *ReadAs) {
      AppendNarrowText(ReadAs, "text, built into ");
      AppendCounted(ReadAs, Position, "byte", "bytes");
    });
    WrittenLine(Shown, "bytes",
                [&](PoolText *Text) { AppendLowerHex(Text, Shown.Bytes, Shown.Size); });
    ShowPath(Shown, 0, Fault);
    BootServicesPtr->FreePool(Path);
  }
  BootServicesPtr->FreePool(Terminated);
  ReleaseText(&Message);
}

// What reading the box as hex gave: with EFI_SUCCESS (Shown.Bytes and Shown.Size set), the form
// WriteForm writes and the count of bytes ("xxd dump, 22 bytes"), and the bytes as a whole path;
// otherwise the form alone, and the fault WriteFault writes.
template <typename FormWriter, typename FaultWriter>
VOID ShowReadBytes(Page &Shown, EFI_STATUS Status, FormWriter &&WriteForm, FaultWriter &&WriteFault,
                   Json *Fault) {
  BeginShown(Shown, [&](PoolText *ReadAs) {
    WriteForm(ReadAs);
    if (Status == EFI_SUCCESS) {
      AppendNarrowText(ReadAs, ", ");
      AppendCounted(ReadAs, Shown.Size, "byte", "bytes");
    }
  });
  if (Status == EFI_SUCCESS) {
    ShowPath(Shown, 0, Fault);
  } else {
    MessageFault(Fault, WriteFault);
  }
}

// A hex dump of Length characters at Text, read as given: the blank that begins each od line
// shows its form, and lines count from the box's first.
VOID ShowDump(Page &Shown, const CHAR16 *Text, UINTN Length, Json *Fault) {
  DumpReading Read = {};
  const EFI_STATUS Status = ReadHexDump(Text, Length, &Read);
  if (Status == EFI_SUCCESS) {
    Shown.Bytes = Read.Bytes;
    Shown.Size = Read.Size;
  }
  ShowReadBytes(
      Shown, Status,
      [&](PoolText *ReadAs) { AppendChecked(ReadAs, "%a dump", DumpFormName(Read.Form)); },
      [&](PoolText *Message) {
        AppendChecked(Message, "line %lu: ", Read.FaultLine);
        AppendCharacters(Message, Read.Fault.Str, Read.Fault.Count);
      },
      Fault);
  if (Read.Bytes != nullptr) {
    BootServicesPtr->FreePool(Read.Bytes);
  }
  ReleaseText(&Read.Fault);
}

// One line of hex digits and blanks, Leading characters into the box.
VOID ShowHexLine(Page &Shown, const CHAR16 *Given, UINTN Count, UINTN Leading, Json *Fault) {
  auto *Bytes = static_cast<UINT8 *>(AllocateBootPool(Count / 2 + 1));
  PoolText Message = {};
  UINTN Column = 0;
  const EFI_STATUS Status =
      Bytes == nullptr ? EFI_OUT_OF_RESOURCES
                       : ReadHexLine(Given, Count, Leading, Bytes, &Shown.Size, &Message, &Column);
  Shown.Bytes = Status == EFI_SUCCESS ? Bytes : nullptr;
  ShowReadBytes(
      Shown, Status, [](PoolText *ReadAs) { AppendNarrowText(ReadAs, "hex"); },
      [&](PoolText *Text) { AppendCharacters(Text, Message.Str, Message.Count); }, Fault);
  ReleaseText(&Message);
  if (Bytes != nullptr) {
    BootServicesPtr->FreePool(Bytes);
  }
}

// How a file is read, by its name as the tools read it: an efivarfs file of a load option
// (Boot####, ...) or of device paths (ConOut, ...) holds the variable's attribute word and then
// its data; a file of such a name in another form (Boot0001.bin) holds the data alone, or the
// word and the data when only that splits; any other file is a path's bytes.
struct FileReading {
  UINTN InEfivarfs; // the length of the variable's name in an efivarfs file's name, or 0
  UINTN Variable;   // the length of the variable's name: before the GUID, or before a "."
  VariableKind Kind;
  bool Known; // a load option or device paths
  bool Word;  // the file begins with the attribute word
  UINTN Base; // where the variable's data begin
};

[[nodiscard]] bool ReadFileName(const CHAR16 *FileName, UINTN NameLength, const UINT8 *Bytes,
                                UINTN Size, FileReading *Read) {
  // Variables are named in ASCII: any other character stands as one no name holds.
  auto *Name = static_cast<CHAR8 *>(AllocateBootPool(NameLength + 1));
  if (Name == nullptr) {
    return false;
  }
  for (UINTN Index = 0; Index < NameLength; ++Index) {
    Name[Index] = FileName[Index] < 0x80 ? static_cast<CHAR8>(FileName[Index]) : '\x7F';
  }
  Read->InEfivarfs = GlobalVariableNameLength(Name, NameLength);
  Read->Variable = Read->InEfivarfs;
  while (Read->InEfivarfs == 0 && Read->Variable < NameLength && Name[Read->Variable] != '.') {
    ++Read->Variable;
  }
  Read->Kind = KindOfVariable(Name, Read->Variable);
  BootServicesPtr->FreePool(Name);
  Read->Known = Read->Kind == VariableKind::LoadOption || Read->Kind == VariableKind::DevicePaths;
  const auto Splits = [&](UINTN Base) {
    LoadOptionFields Fields = {};
    UINTN Position = 0;
    if (Base > Size) {
      return false;
    }
    if (Read->Kind == VariableKind::LoadOption) {
      return ParseLoadOption(Bytes + Base, Size - Base, &Fields, &Position) == EFI_SUCCESS;
    }
    return MeasurePath(Bytes + Base, Size - Base, &Position) == EFI_SUCCESS &&
           Position == Size - Base;
  };
  Read->Word =
      Read->InEfivarfs != 0 || (Read->Known && !Splits(0) && Splits(VariableAttributeWordSize));
  Read->Base = Read->Word ? VariableAttributeWordSize : 0;
  return true;
}

// "Boot0001-8be4...: Boot0001 in an efivarfs file: the attribute word, then a load option of
// 132 bytes".
VOID AppendFileReadAs(PoolText *Text, const CHAR16 *FileName, UINTN NameLength,
                      const FileReading &Read, UINTN Size) {
  AppendCharacters(Text, FileName, NameLength);
  AppendNarrowText(Text, ": ");
  if (Read.InEfivarfs == 0 && !Read.Known) {
    AppendCounted(Text, Size, "byte", "bytes");
    AppendNarrowText(Text, " of a device path");
    return;
  }
  AppendCharacters(Text, FileName, Read.Variable);
  if (Read.Word) {
    AppendNarrowText(Text, Read.InEfivarfs != 0 ? " in an efivarfs file: the attribute word, then "
                                                : ": the attribute word, then ");
  } else {
    AppendNarrowText(Text, ", without the attribute word: ");
  }
  if (!Read.Known) {
    AppendNarrowText(Text, "its data");
    return;
  }
  AppendNarrowText(Text, Read.Kind == VariableKind::LoadOption ? "a load option of "
                                                               : "device paths of ");
  AppendCounted(Text, Size >= Read.Base ? Size - Read.Base : 0, "byte", "bytes");
}

} // namespace

// The one result the page passes to every call.
PageResult SharedResult;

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

// The box's Length characters at Text, read as the tools read an argument: a dump when it holds
// a line end, hex when it holds hex digits and blanks alone, a path's text otherwise; surrounding
// blanks and line ends are trimmed.
PAGE_EXPORT(PageExplainInput)
VOID PageExplainInput(const CHAR16 *Text, UINT32 Length, UINT32 Flags, PageResult *Result) {
  Attach();
  UINTN Start = 0, Stop = 0;
  TrimBlanks(Text, Length, &Start, &Stop);
  const CHAR16 *Given = Text + Start;
  const UINTN Count = Stop - Start;
  Page Shown = {};
  Shown.Flags = Flags;
  Json Fault = {};
  bool LineEnd = false;
  for (UINTN Index = 0; Index < Count; ++Index) {
    LineEnd = LineEnd || Given[Index] == u'\n';
  }
  if (Count == 0) {
    BeginShown(Shown, [](PoolText *ReadAs) { AppendNarrowText(ReadAs, "nothing"); });
  } else if (LineEnd) {
    ShowDump(Shown, Text, Length, &Fault);
  } else if (IsHexLine(Given, Count)) {
    ShowHexLine(Shown, Given, Count, Start, &Fault);
  } else {
    ShowText(Shown, Given, Count, Start, &Fault);
  }
  FinishShown(Shown, &Fault, Result);
}

// A file dropped on the page (or opened), by its name as the tools read it (see FileReading).
PAGE_EXPORT(PageExplainFile)
VOID PageExplainFile(const CHAR16 *FileName, UINT32 NameLength, const UINT8 *Bytes, UINT32 Size,
                     UINT32 Flags, PageResult *Result) {
  Attach();
  Page Shown = {};
  Shown.Flags = Flags;
  Shown.Bytes = Bytes;
  Shown.Size = Size;
  Json Fault = {};
  FileReading Read = {};
  if (!ReadFileName(FileName, NameLength, Bytes, Size, &Read)) {
    *Result = {CodeOf(EFI_OUT_OF_RESOURCES), nullptr, 0};
    return;
  }
  BeginShown(Shown,
             [&](PoolText *ReadAs) { AppendFileReadAs(ReadAs, FileName, NameLength, Read, Size); });
  if (Read.Word && Size < VariableAttributeWordSize) {
    MessageFault(&Fault, [&](PoolText *Message) { AppendShortVariableFile(Message, Size); });
  } else if (!Read.Known && Read.InEfivarfs == 0) {
    ShowPath(Shown, 0, &Fault);
  } else {
    if (Read.Word) {
      AttributeWordCard(Shown);
    }
    if (Read.Kind == VariableKind::LoadOption) {
      ShowLoadOption(Shown, Read.Base, Read.Word, &Fault);
    } else if (Read.Kind == VariableKind::DevicePaths) {
      ShowDevicePaths(Shown, Read.Base, &Fault);
      if (Read.Word) {
        VariableAttributesLine(Shown);
      }
    } else {
      MessageFault(&Fault, [&](PoolText *Message) {
        AppendCharacters(Message, FileName, Read.Variable);
        AppendNarrowText(Message, " is neither a load option nor device paths (devpath variable "
                                  "decodes it)");
      });
    }
  }
  FinishShown(Shown, &Fault, Result);
}
