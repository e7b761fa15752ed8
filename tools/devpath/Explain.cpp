// Every field is placed and decoded from its node description alone, whatever the kind: a fixed
// field at its offset, a tail after the layout or after the field before it, each read only from
// the bytes of the node that are there. The node's text comes from the library, on a copy of the
// node in a block of exactly its Length.
#include "Explain.h"

#include "LoadOptions.h"

#include "base/ServiceTables.h"
#include "devicepath/NodeDescription.h"
#include "devicepath/PathText.h"
#include "devicepath/Tables.h"
#include "sim/Firmware.h"
#include "sim/Text.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>

namespace pathtool {
namespace {

using sim::Bytes;

constexpr unsigned FilePathSubType = 0x04;

// Raw bytes wider than this do not widen the column for the rest of the node.
constexpr std::size_t RawColumnLimit = 24;

std::string Format(const char *Pattern, auto... Values) {
  char Text[160];
  std::snprintf(Text, sizeof(Text), Pattern, Values...);
  return Text;
}

std::string Plural(std::size_t Count, const char *One, const char *Many) {
  return std::to_string(Count) + " " + (Count == 1 ? One : Many);
}

const char *TypeName(unsigned Type) {
  switch (Type) {
  case HardwareType:
    return "hardware";
  case AcpiType:
    return "ACPI";
  case MessagingType:
    return "messaging";
  case MediaType:
    return "media";
  case BbsType:
    return "BBS";
  case EndType:
    return "end";
  default:
    return "unknown type";
  }
}

// The bytes of one node that are there: at most its Length, at most what the input holds.
struct NodeView {
  const std::uint8_t *Start;
  std::size_t Offset;  // of the node in the input
  std::size_t Length;  // as its header says
  std::size_t Visible; // bytes that may be read
  [[nodiscard]] bool CutByInput() const { return Visible < Length; }
};

struct Row {
  std::size_t At; // from the node's start
  std::size_t Width;
  std::string Name;
  std::string Raw;
  std::string Value;
};

std::uint64_t LoadNumber(const std::uint8_t *Data, std::size_t Width, bool BigEndian) {
  std::uint64_t Value = 0;
  for (std::size_t Index = 0; Index < Width && Index < sizeof(Value); ++Index) {
    const std::size_t Shift = BigEndian ? Width - 1 - Index : Index;
    Value |= static_cast<std::uint64_t>(Data[Index]) << (8 * Shift);
  }
  return Value;
}

// "\"text\"" with backslashes and quotes escaped, and control characters as the message
// escapes write them, so the value stays on its line and reads unambiguously.
std::string Quote(std::string Narrow) {
  std::string Escaped;
  for (char Character : Narrow) {
    if (Character == '\\' || Character == '"') {
      Escaped.push_back('\\');
    }
    Escaped.push_back(Character);
  }
  return "\"" + sim::EscapeForMessage(Escaped) + "\"";
}

std::string QuoteWide(const std::u16string &Text) {
  std::u16string Escaped;
  for (char16_t Character : Text) {
    if (Character == u'\\' || Character == u'"') {
      Escaped.push_back(u'\\');
    }
    Escaped.push_back(Character);
  }
  return "\"" + sim::EscapeForMessage(sim::Utf8FromWide(Escaped)) + "\"";
}

std::u16string WideCharacters(const std::uint8_t *Data, std::size_t Size) {
  std::u16string Text;
  for (std::size_t Index = 0; Index + 1 < Size; Index += 2) {
    Text.push_back(static_cast<char16_t>(Data[Index] | Data[Index + 1] << 8));
  }
  return Text;
}

std::string EisaIdText(std::uint32_t Id) {
  return Format("%c%c%c%04X (0x%08X)", 0x40 + ((Id >> 10) & 0x1F), 0x40 + ((Id >> 5) & 0x1F),
                0x40 + (Id & 0x1F), Id >> 16, Id);
}

std::string NumberText(const NodeField &Field, const std::uint8_t *Data) {
  // Wider than any number a description may hold: its bytes, in node order.
  if (Field.Width > sizeof(std::uint64_t)) {
    return sim::FormatHex(Bytes(Data, Data + Field.Width));
  }
  const std::uint64_t Value = LoadNumber(Data, Field.Width, Field.Kind == FieldKind::BigEndian);
  if ((Field.Flags & FieldSigned) != 0) {
    return Format("0x%" PRIX64 " (%" PRId32 ")", Value, static_cast<std::int32_t>(Value));
  }
  return Format("0x%" PRIX64 " (%" PRIu64 ")", Value, Value);
}

// Sixteen bytes as a GUID in registry form, or as an MBR disk's 32-bit signature when the rest
// are zero; a MAC address in its usual notation, six bytes when the rest are zero; other bytes as
// hex.
std::string BytesValue(const NodeField &Field, const std::uint8_t *Data) {
  const auto ZeroFrom = [&](std::size_t From) {
    return std::all_of(Data + From, Data + Field.Width,
                       [](std::uint8_t Byte) { return Byte == 0; });
  };
  if (Field.Width == sizeof(EFI_GUID)) {
    if (ZeroFrom(4)) {
      return Format("MBR signature 0x%08X", static_cast<unsigned>(LoadNumber(Data, 4, false)));
    }
    EFI_GUID Guid;
    std::memcpy(&Guid, Data, sizeof(Guid));
    return "GUID " + sim::FormatGuid(Guid);
  }
  if (std::string_view(Field.Name) == "MacAddress") {
    const std::size_t Shown = ZeroFrom(6) ? 6 : Field.Width;
    std::string Address;
    for (std::size_t Index = 0; Index < Shown; ++Index) {
      Address += Format(Index == 0 ? "%02x" : ":%02x", Data[Index]);
    }
    return "address " + Address;
  }
  return sim::FormatHex(Bytes(Data, Data + Field.Width));
}

// The value of a field whose Width bytes are all there.
std::string FixedValue(const NodeField &Field, const std::uint8_t *Data) {
  switch (Field.Kind) {
  case FieldKind::Unsigned:
  case FieldKind::BigEndian:
    return NumberText(Field, Data);
  case FieldKind::EisaId:
    return Field.Width == 4 ? EisaIdText(static_cast<std::uint32_t>(LoadNumber(Data, 4, false)))
                            : NumberText(Field, Data);
  case FieldKind::Guid:
    if (Field.Width == sizeof(EFI_GUID)) {
      EFI_GUID Guid;
      std::memcpy(&Guid, Data, sizeof(Guid));
      return sim::FormatGuid(Guid);
    }
    break;
  case FieldKind::Bytes:
    return BytesValue(Field, Data);
  case FieldKind::Ipv4:
    if (Field.Width == 4) {
      return Format("%u.%u.%u.%u", Data[0], Data[1], Data[2], Data[3]);
    }
    break;
  case FieldKind::Ipv6:
    if (Field.Width == 16) {
      char Text[INET6_ADDRSTRLEN] = {};
      inet_ntop(AF_INET6, Data, Text, sizeof(Text));
      return Text;
    }
    break;
  default:
    break;
  }
  return sim::FormatHex(Bytes(Data, Data + Field.Width));
}

// Places the fields of a node one after another; Cursor is where a following field starts.
class FieldPlacer {
public:
  // Whole: the node's Length is one its kind allows, so a field past it is one a shorter
  // revision of the kind does not have, rather than one that is missing.
  FieldPlacer(const NodeView &View, bool Whole)
      : Node(View), LengthAllowed(Whole), Covered(View.Visible, false) {}

  void Place(const NodeField &Field) {
    if (!node_description_checks::IsTailKind(Field.Kind)) {
      PlaceFixed(Field);
      return;
    }
    if ((Field.Flags & FieldFollows) != 0 && !CursorKnown) {
      Rows.push_back(Row{Cursor, 0, Field.Name, "", "missing: the field before it does not end"});
      return;
    }
    const std::size_t Start = (Field.Flags & FieldFollows) != 0 ? Cursor : Field.Offset;
    if (Field.Kind == FieldKind::NarrowText || Field.Kind == FieldKind::WideText) {
      PlaceText(Field, Start);
    } else {
      PlaceRest(Field, Start);
    }
  }

  // Every byte no field took, in runs.
  void PlaceUncovered(const char *Name, const char *Why) {
    for (std::size_t At = NodeHeaderSize; At < Node.Visible;) {
      if (Covered[At]) {
        ++At;
        continue;
      }
      std::size_t End = At;
      while (End < Node.Visible && !Covered[End]) {
        ++End;
      }
      Add(At, End - At, Name, Plural(End - At, "byte", "bytes") + Why);
      At = End;
    }
  }

  std::vector<Row> Rows;

private:
  // Why a field from Start on is not there at all: the node ends first, or the input does.
  std::string Absent(std::size_t Start) const {
    const std::string Length = std::to_string(Node.Length);
    if (Start >= Node.Length) {
      return LengthAllowed ? "not in this node: past its Length " + Length
                           : "missing: past the node's Length " + Length;
    }
    return "missing: the input ends before it";
  }

  // A field of Width bytes of which There are present.
  std::string CutShort(std::size_t There, std::size_t Width) const {
    return "cut short: " + std::to_string(There) + " of its " + Plural(Width, "byte", "bytes") +
           (Node.CutByInput()
                ? ", the input ends inside it"
                : ", the node's Length " + std::to_string(Node.Length) + " ends inside it");
  }

  // A row for the bytes [At, At + Width), all of them there.
  void Add(std::size_t At, std::size_t Width, const char *Name, std::string Value) {
    std::fill(Covered.begin() + static_cast<std::ptrdiff_t>(At),
              Covered.begin() + static_cast<std::ptrdiff_t>(At + Width), true);
    Rows.push_back(Row{At, Width, Name, SpacedHex(Node.Start + At, Width), std::move(Value)});
  }

  void PlaceFixed(const NodeField &Field) {
    const std::size_t Start = Field.Offset, Width = Field.Width;
    Cursor = Start + Width;
    if (Start >= Node.Visible) {
      Rows.push_back(Row{Start, Width, Field.Name, "", Absent(Start)});
    } else if (Start + Width > Node.Visible) {
      const std::size_t There = Node.Visible - Start;
      Add(Start, There, Field.Name, CutShort(There, Width));
      Rows.back().Width = Width;
    } else {
      Add(Start, Width, Field.Name, FixedValue(Field, Node.Start + Start));
    }
  }

  // A text and its terminator: Width bytes, or (Width 0) as far as the terminator.
  void PlaceText(const NodeField &Field, std::size_t Start) {
    const bool Wide = Field.Kind == FieldKind::WideText;
    const std::size_t Unit = Wide ? 2 : 1;
    const std::size_t Limit =
        Field.Width != 0 ? std::min(Node.Visible, Start + Field.Width) : Node.Visible;
    if (Start + Unit > Limit) {
      CursorKnown = false;
      Rows.push_back(Row{Start, Field.Width, Field.Name, "", Absent(Start)});
      return;
    }
    std::size_t End = Start;
    while (End + Unit <= Limit && LoadNumber(Node.Start + End, Unit, false) != 0) {
      End += Unit;
    }
    const bool Terminated = End + Unit <= Limit;
    const std::string Text =
        Wide ? QuoteWide(WideCharacters(Node.Start + Start, End - Start))
             : Quote(std::string(reinterpret_cast<const char *>(Node.Start) + Start, End - Start));
    if (Field.Width != 0) {
      const bool Whole = Start + Field.Width <= Node.Visible;
      Cursor = Start + Field.Width;
      CursorKnown = Whole;
      Add(Start, Limit - Start, Field.Name, Whole ? Text : CutShort(Limit - Start, Field.Width));
      return;
    }
    if (!Terminated) {
      CursorKnown = false;
      Cursor = Limit;
      Add(Start, Limit - Start, Field.Name,
          Text + (Node.CutByInput() ? ", the input ends before its terminator"
                                    : ", with no terminator before the node's end"));
      return;
    }
    Cursor = End + Unit;
    Add(Start, Cursor - Start, Field.Name, Text);
  }

  // A field that runs to the end of the node: whole characters, entries or slots only.
  void PlaceRest(const NodeField &Field, std::size_t Start) {
    Cursor = Node.Length;
    CursorKnown = true;
    const std::size_t There = Start < Node.Visible ? Node.Visible - Start : 0;
    std::size_t Unit = 1;
    if (Field.Kind == FieldKind::WideRest) {
      Unit = 2;
    } else if (Field.Kind == FieldKind::ListRest || Field.Kind == FieldKind::SlotsRest) {
      Unit = std::max<std::size_t>(Field.Width, 1);
    }
    const std::size_t Whole = There / Unit * Unit;
    if (Whole == 0) {
      const bool Cut = Node.CutByInput() && Start < Node.Length;
      Rows.push_back(Row{Start, 0, Field.Name, "", Cut ? Absent(Start) : std::string("none")});
      return;
    }
    const std::uint8_t *Data = Node.Start + Start;
    std::string Value;
    switch (Field.Kind) {
    case FieldKind::NarrowRest:
      Value = Quote(std::string(reinterpret_cast<const char *>(Data), Whole));
      break;
    case FieldKind::WideRest:
      Value = QuoteWide(WideCharacters(Data, Whole));
      break;
    case FieldKind::ListRest:
      for (std::size_t At = 0; At < Whole; At += Unit) {
        Value += (At == 0 ? "" : ", ") + Format("0x%" PRIX64, LoadNumber(Data + At, Unit, false));
      }
      Value = Plural(Whole / Unit, "entry", "entries") + ": " + Value;
      break;
    case FieldKind::SlotsRest:
      for (std::size_t At = 0; At < Whole; At += Unit) {
        Value += (At == 0 ? "" : ", ") + sim::FormatHex(Bytes(Data + At, Data + At + Unit));
      }
      Value = Plural(Whole / Unit, "slot", "slots") + ": " + Value;
      break;
    default:
      Value = Plural(Whole, "byte", "bytes");
      break;
    }
    if (Node.CutByInput()) {
      Value += " (the input ends inside it)";
    }
    Add(Start, Whole, Field.Name, Value);
  }

  const NodeView &Node;
  bool LengthAllowed;
  std::vector<bool> Covered;
  std::size_t Cursor = NodeHeaderSize;
  bool CursorKnown = true;
};

std::string KindName(unsigned Type, unsigned SubType, const NodeDescription *Kind) {
  if (Type == EndType && SubType == EndEntireSubType) {
    return "end of the whole path";
  }
  if (Type == EndType && SubType == EndInstanceSubType) {
    return "end of this instance";
  }
  if (Kind == nullptr) {
    return "no description of this kind";
  }
  // The one kind without a keyword: its text is the path itself.
  if (Kind->Keyword[0] == 0) {
    return Type == MediaType && SubType == FilePathSubType ? "file path" : "(no keyword)";
  }
  return sim::Utf8FromWide(Kind->Keyword);
}

// What the Length says about the node against its kind's description.
std::vector<std::string> LengthNotes(const NodeView &Node, const NodeDescription *Kind) {
  std::vector<std::string> Notes;
  if (Node.Length < NodeHeaderSize) {
    return Notes;
  }
  if (Node.CutByInput()) {
    Notes.push_back("the input holds " + std::to_string(Node.Visible) + " of its " +
                    Plural(Node.Length, "byte", "bytes"));
  }
  if (Kind == nullptr) {
    return Notes;
  }
  if ((Kind->Flags & KindExactLength) != 0 && Node.Length != Kind->Length) {
    Notes.push_back("this kind is " + Plural(Kind->Length, "byte", "bytes") +
                    " long: its text is the generic form");
  } else if (Node.Length < Kind->Length) {
    Notes.push_back("this kind needs at least " + Plural(Kind->Length, "byte", "bytes") +
                    ": its text is the generic form");
  }
  return Notes;
}

std::string RenderRows(std::vector<Row> Rows, std::size_t NodeOffset) {
  std::stable_sort(Rows.begin(), Rows.end(),
                   [](const Row &Left, const Row &Right) { return Left.At < Right.At; });
  // Columns: the byte in the input, the offset in the node, the width, the name, the raw bytes.
  std::vector<std::vector<std::string>> Cells;
  for (const Row &Each : Rows) {
    Cells.push_back({"byte " + std::to_string(NodeOffset + Each.At), "+" + std::to_string(Each.At),
                     std::to_string(Each.Width), Each.Name, Each.Raw});
  }
  std::size_t Widths[5] = {};
  for (const auto &Line : Cells) {
    for (std::size_t Column = 0; Column < 5; ++Column) {
      if (Column != 4 || Line[Column].size() <= RawColumnLimit) {
        Widths[Column] = std::max(Widths[Column], Line[Column].size());
      }
    }
  }
  std::string Text;
  for (std::size_t Index = 0; Index < Rows.size(); ++Index) {
    std::string Line;
    for (std::size_t Column = 0; Column < 5; ++Column) {
      const std::string &Cell = Cells[Index][Column];
      // The width is a number: right-aligned.
      const std::size_t Pad = Cell.size() < Widths[Column] ? Widths[Column] - Cell.size() : 0;
      Line += "  " + (Column == 2 ? std::string(Pad, ' ') + Cell : Cell + std::string(Pad, ' '));
    }
    Text += Line + "  " + Rows[Index].Value + "\n";
  }
  return Text;
}

// The library's text of a whole node, from a copy in a block of exactly its Length.
std::u16string NodeTextOf(const NodeView &Node) {
  const auto Copy = std::make_unique<std::uint8_t[]>(Node.Length);
  std::memcpy(Copy.get(), Node.Start, Node.Length);
  PoolText Text = {};
  NodeToText(&Text, reinterpret_cast<const DevicePathNode *>(Copy.get()), FALSE, TRUE);
  std::u16string Written = sim::WideFromPointer(Text.Str);
  if (Text.Str != nullptr) {
    BootServicesPtr->FreePool(Text.Str);
  }
  return Written;
}

nlohmann::ordered_json RowsJson(std::vector<Row> Rows) {
  std::stable_sort(Rows.begin(), Rows.end(),
                   [](const Row &Left, const Row &Right) { return Left.At < Right.At; });
  nlohmann::ordered_json Fields = nlohmann::ordered_json::array();
  for (const Row &Each : Rows) {
    std::string Hex = Each.Raw;
    std::erase(Hex, ' ');
    Fields.push_back({{"offset", Each.At},
                      {"width", Each.Width},
                      {"name", Each.Name},
                      {"hex", Hex},
                      {"value", Each.Value}});
  }
  return Fields;
}

std::string ExplainNode(const NodeView &Node, std::size_t Index, const NodeDescription *Kind,
                        nlohmann::ordered_json *Json = nullptr) {
  const unsigned Type = Node.Start[0], SubType = Node.Start[1];
  if (Json != nullptr) {
    *Json = {{"offset", Node.Offset},
             {"type", Type},
             {"subtype", SubType},
             {"length", Node.Length},
             {"kind", KindName(Type, SubType, Kind)},
             {"notes", nlohmann::ordered_json::array()},
             {"fields", nlohmann::ordered_json::array()},
             {"text", nullptr}};
  }
  std::string Text = Format("node %zu at byte %zu: ", Index, Node.Offset) +
                     KindName(Type, SubType, Kind) +
                     Format(", Type 0x%02X (%s), SubType 0x%02X, Length %zu", Type, TypeName(Type),
                            SubType, Node.Length) +
                     "  [" + SpacedHex(Node.Start, NodeHeaderSize) + "]\n";
  if (Node.Length < NodeHeaderSize) {
    return Text;
  }
  for (const std::string &Note : LengthNotes(Node, Kind)) {
    Text += "  note: " + Note + "\n";
    if (Json != nullptr) {
      (*Json)["notes"].push_back(Note);
    }
  }
  const bool Whole =
      Kind != nullptr && ((Kind->Flags & KindExactLength) != 0 ? Node.Length == Kind->Length
                                                               : Node.Length >= Kind->Length);
  FieldPlacer Placer(Node, Whole);
  if (Kind != nullptr) {
    for (std::size_t Field = 0; Field < Kind->FieldCount; ++Field) {
      Placer.Place(Kind->Fields[Field]);
    }
    Placer.PlaceUncovered("(extra)", " no field of this kind describes");
  } else {
    Placer.PlaceUncovered("data", "");
  }
  Text += RenderRows(Placer.Rows, Node.Offset);
  if (Json != nullptr) {
    (*Json)["fields"] = RowsJson(Placer.Rows);
  }
  const bool EndOfPath = Type == EndType && SubType == EndEntireSubType;
  if (!Node.CutByInput() && !EndOfPath) {
    const std::u16string Written = NodeTextOf(Node);
    Text +=
        "  text: " +
        (sim::IsPrintableText(Written) ? sim::Utf8FromWide(Written) : sim::QuotedText(Written)) +
        "\n";
    if (Json != nullptr) {
      (*Json)["text"] = sim::Wtf8FromWide(Written);
    }
  }
  return Text;
}

Failure ByteFailure(const std::string &What, std::size_t Offset) {
  return Failure{What + " at byte " + std::to_string(Offset), PositionKind::Byte, Offset};
}

bool IsHexInput(const std::string &Trimmed) {
  return !Trimmed.empty() &&
         Trimmed.find_first_not_of("0123456789abcdefABCDEF \t") == std::string::npos;
}

} // namespace

std::string FieldValueText(const NodeField &Field, const std::uint8_t *Data) {
  return FixedValue(Field, Data);
}

std::string ExplainNodeWith(const Bytes &Node, const NodeDescription *Kind) {
  if (Node.size() < NodeHeaderSize) {
    return {};
  }
  sim::Firmware Firmware;
  Firmware.AttachGlobals();
  const std::size_t Length = Node[2] | Node[3] << 8;
  return ExplainNode(NodeView{Node.data(), 0, Length, std::min(Length, Node.size())}, 0, Kind);
}

Explanation ExplainBytes(const Bytes &Data, bool Node) {
  Explanation Result;
  sim::Firmware Firmware;
  Firmware.AttachGlobals();
  std::string &Text = Result.Report;
  Text = Plural(Data.size(), "byte", "bytes") + ": " + sim::FormatHex(Data) + "\n";
  Result.Json = {{"input", nullptr},
                 {"bytes", sim::FormatHex(Data)},
                 {"nodes", nlohmann::ordered_json::array()},
                 {"fault", nullptr}};
  std::size_t Offset = 0;
  for (std::size_t Index = 0;; ++Index) {
    const std::size_t Left = Data.size() - Offset;
    if (Left == 0) {
      Result.Error = Node ? ByteFailure("no node: the input is empty", Offset)
                          : ByteFailure("missing end node (7f ff 04 00): the input ends", Offset);
      break;
    }
    if (Left < NodeHeaderSize) {
      Text += Format("node %zu at byte %zu: header cut short  [", Index, Offset) +
              SpacedHex(Data.data() + Offset, Left) + "]\n";
      Result.Error = ByteFailure("node header runs past the input", Offset);
      Result.Error->Message += " (" + Plural(Left, "byte", "bytes") + " left)";
      break;
    }
    const std::uint8_t *Start = Data.data() + Offset;
    const std::size_t Length = Start[2] | Start[3] << 8;
    const NodeView View{Start, Offset, Length, std::min(Length, Left)};
    nlohmann::ordered_json NodeJson;
    Text += ExplainNode(View, Index, FindNodeDescription(Start[0], Start[1]), &NodeJson);
    Result.Json["nodes"].push_back(std::move(NodeJson));
    if (Length < NodeHeaderSize) {
      Result.Error = ByteFailure("node Length " + std::to_string(Length) + " is below 4", Offset);
      break;
    }
    if (Length > Left) {
      Result.Error = ByteFailure("node runs past the input", Offset);
      Result.Error->Message +=
          " (Length " + std::to_string(Length) + ", " + Plural(Left, "byte", "bytes") + " left)";
      break;
    }
    Offset += Length;
    const bool EndOfPath = Start[0] == EndType && Start[1] == EndEntireSubType;
    if (!Node && !EndOfPath) {
      continue;
    }
    if (Offset < Data.size()) {
      const std::size_t Extra = Data.size() - Offset;
      Text += "after the " + std::string(Node ? "node" : "end node") +
              Format(", at byte %zu: ", Offset) + SpacedHex(Data.data() + Offset, Extra) + "\n";
      Result.Error =
          Failure{Plural(Extra, "byte", "bytes") + " after the " + (Node ? "node" : "end node") +
                      ", from byte " + std::to_string(Offset),
                  PositionKind::Byte, Offset};
    }
    break;
  }
  if (Result.Error) {
    Text += "fault: " + Result.Error->Message + "\n";
    Result.Json["fault"] = {{"message", Result.Error->Message}, {"byte", Result.Error->At}};
  }
  return Result;
}

Explanation Explain(const std::string &Line, bool Node) {
  const std::string Trimmed = TrimLine(Line);
  Bytes Data;
  Explanation Result;
  if (IsHexInput(Trimmed)) {
    auto Parsed = HexLineBytes(Line, Result.Input);
    if (auto *Fault = std::get_if<Failure>(&Parsed)) {
      Result.Error = *Fault;
      Result.Json = {{"input", Result.Input},
                     {"bytes", nullptr},
                     {"nodes", nullptr},
                     {"fault", {{"message", Fault->Message}}}};
      return Result;
    }
    Data = std::move(std::get<Bytes>(Parsed));
  } else {
    const LineResult Built = FromText(Line, {.Node = Node});
    Result.Input = Built.Input;
    if (Built.Error) {
      Result.Error = Built.Error;
      Result.Json = {{"input", Result.Input},
                     {"bytes", nullptr},
                     {"nodes", nullptr},
                     {"fault", {{"message", Built.Error->Message}}}};
      return Result;
    }
    Data = *sim::ParseHex(*Built.Output);
  }
  Explanation Dump = ExplainBytes(Data, Node);
  Dump.Input = Result.Input;
  Dump.Json["input"] = Result.Input;
  return Dump;
}

} // namespace pathtool
