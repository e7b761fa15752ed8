// The dump of each node is what the library's explanation (devicepath/NodeExplain.h) says of it,
// laid out in columns; the node's text comes from the library, on a copy of the node in a block
// of exactly its Length.
#include "Explain.h"

#include "LibraryText.h"
#include "LoadOptions.h"

#include "devicepath/HexInput.h"
#include "devicepath/NodeExplain.h"
#include "devicepath/PathText.h"
#include "devicepath/Tables.h"
#include "sim/Firmware.h"
#include "sim/Text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace pathtool {
namespace {

using sim::Bytes;

// Raw bytes wider than this do not widen the column for the rest of the node.
constexpr std::size_t RawColumnLimit = 24;

// Output is cut at 159 characters, so text of unknown length is better joined outside. The values
// pass through C varargs: strings go in as c_str(), and a std::size_t needs %zu.
std::string Format(const char *Pattern, auto... Values) {
  char Text[160];
  std::snprintf(Text, sizeof(Text), Pattern, Values...);
  return Text;
}

// The bytes of one node that are there: at most its Length, at most what the input holds.
struct NodeView {
  // Borrowed from the caller's bytes, which must outlive the view.
  const std::uint8_t *Start;
  std::size_t Offset;  // of the node in the input
  std::size_t Length;  // as its header says
  std::size_t Visible; // bytes that may be read
  [[nodiscard]] bool CutByInput() const { return Visible < Length; }
};

// Raw can hold fewer bytes than Width says, or be empty, when the node ends inside or before the
// field.
struct Row {
  std::size_t At; // from the node's start
  std::size_t Width;
  std::string Name;
  std::string Raw;
  std::string Value;
};

// What the library says of the node: its kind's name, its notes and its fields in the order of
// their bytes.
struct Explained {
  std::string Kind;
  std::string TypeName;
  std::vector<std::string> Notes;
  std::vector<Row> Rows;
  bool HasText = false;
};

// Copies what the library found into strings of its own, because the explanation is freed before
// returning. Names, notes and values are start and count pairs into one shared text, which
// PieceText cuts out.
Explained ExplainView(const NodeView &Node, const NodeDescription *Kind) {
  NodeExplanation Library = {};
  const EFI_STATUS Status = ExplainNode(Node.Start, Node.Length, Node.Visible, Kind, &Library);
  Explained Result;
  if (Status == EFI_SUCCESS) {
    const PoolText &Texts = Library.Texts;
    Result.Kind = PieceText(Texts, Library.Kind.Start, Library.Kind.Count);
    Result.TypeName = Library.TypeName;
    for (UINTN Index = 0; Index < Library.NoteCount; ++Index) {
      Result.Notes.push_back(
          PieceText(Texts, Library.Notes[Index].Start, Library.Notes[Index].Count));
    }
    for (UINTN Index = 0; Index < Library.FieldCount; ++Index) {
      const ExplainedField &Field = Library.Fields[Index];
      Result.Rows.push_back(Row{Field.At, Field.Width, Field.Name,
                                Field.Held != 0 ? SpacedHex(Node.Start + Field.At, Field.Held) : "",
                                PieceText(Texts, Field.Value.Start, Field.Value.Count)});
    }
    Result.HasText = Library.HasText != FALSE;
  }
  // Freed on success and failure alike, and before the throw, which would otherwise skip it.
  // Whatever the failing status, the caller sees std::bad_alloc.
  FreeNodeExplanation(&Library);
  if (Status != EFI_SUCCESS) {
    throw std::bad_alloc();
  }
  return Result;
}

// Works in two passes, since no cell can be padded before the widest one of its column is known:
// the first builds the cells and measures them, the second pads and joins them. The value comes
// last and is not padded.
std::string RenderRows(const std::vector<Row> &Rows, std::size_t NodeOffset) {
  // Columns: the byte in the input, the offset in the node, the width, the name, the raw bytes.
  std::vector<std::vector<std::string>> Cells;
  Cells.reserve(Rows.size());
  for (const Row &Each : Rows) {
    Cells.push_back({"byte " + std::to_string(NodeOffset + Each.At), "+" + std::to_string(Each.At),
                     std::to_string(Each.Width), Each.Name, Each.Raw});
  }
  std::size_t Widths[5] = {};
  for (const auto &Line : Cells) {
    for (std::size_t Column = 0; Column < 5; ++Column) {
      // Column 4 holds the raw bytes. Eight bytes with blanks between them take 23 characters and
      // widen it; nine take 26, over the limit of 24, and leave the width to the shorter rows.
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
      // A raw cell over the limit can be wider than its column; its Pad is 0, where the unsigned
      // subtraction would wrap, and its value merely starts further right.
      Line += "  " + (Column == 2 ? std::string(Pad, ' ') + Cell : Cell + std::string(Pad, ' '));
    }
    Text += Line + "  " + Rows[Index].Value + "\n";
  }
  return Text;
}

// The library's text of a whole node, from a copy in a block of exactly its Length.
std::u16string NodeTextOf(const NodeView &Node) {
  // Length bytes are copied, not Visible, so the node has to be whole; the caller asks for the
  // text only when the library reports HasText.
  const auto Copy = std::make_unique<std::uint8_t[]>(Node.Length);
  std::memcpy(Copy.get(), Node.Start, Node.Length);
  PoolText Text = {};
  NodeToText(&Text, reinterpret_cast<const DevicePathNode *>(Copy.get()), FALSE, TRUE);
  return TakeText(Text);
}

// "offset" counts from the node's start, unlike the node's own "offset", which counts from the
// start of the input. The blanks are dropped from a copy, so "02 1f" becomes "021f" here while
// RenderRows keeps its spaced form.
nlohmann::ordered_json RowsJson(const std::vector<Row> &Rows) {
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

// Reads the four header bytes without a check, so a caller must make sure they are there, even for
// a node whose Length says less than 4. Json, when given, is replaced as a whole.
std::string ExplainNode(const NodeView &Node, std::size_t Index, const NodeDescription *Kind,
                        nlohmann::ordered_json *Json = nullptr) {
  const unsigned Type = Node.Start[0], SubType = Node.Start[1];
  const Explained Library = ExplainView(Node, Kind);
  if (Json != nullptr) {
    *Json = {{"offset", Node.Offset},
             {"type", Type},
             {"subtype", SubType},
             {"length", Node.Length},
             {"kind", Library.Kind},
             {"notes", Library.Notes},
             {"fields", RowsJson(Library.Rows)},
             {"text", nullptr}};
  }
  std::string Text = Format("node %zu at byte %zu: ", Index, Node.Offset) + Library.Kind +
                     Format(", Type 0x%02X (%s), SubType 0x%02X, Length %zu", Type,
                            Library.TypeName.c_str(), SubType, Node.Length) +
                     "  [" + SpacedHex(Node.Start, NodeHeaderSize) + "]\n";
  // A Length below the header's own size leaves no room for fields, so the dump ends with the
  // header line. The JSON object is already complete by now, its "text" null.
  if (Node.Length < NodeHeaderSize) {
    return Text;
  }
  for (const std::string &Note : Library.Notes) {
    Text += "  note: " + Note + "\n";
  }
  Text += RenderRows(Library.Rows, Node.Offset);
  if (Library.HasText) {
    const std::u16string Written = NodeTextOf(Node);
    Text +=
        "  text: " +
        (sim::IsPrintableText(Written) ? sim::Utf8FromWide(Written) : sim::QuotedText(Written)) +
        "\n";
    // The JSON keeps the text exactly as the library gave it, lone surrogates included, while the
    // report quotes a text that is not printable.
    if (Json != nullptr) {
      (*Json)["text"] = sim::Wtf8FromWide(Written);
    }
  }
  return Text;
}

} // namespace

// No size is passed along, so Data must hold all the bytes the field covers.
std::string FieldValueText(const NodeField &Field, const std::uint8_t *Data) {
  return LibraryText([&](PoolText *Text) { AppendFieldValue(Text, Field, Data); });
}

std::string ExplainNodeWith(const Bytes &Node, const NodeDescription *Kind) {
  // Without a full header there is no Length to read; the result is an empty string, not an error.
  if (Node.size() < NodeHeaderSize) {
    return {};
  }
  sim::Firmware Firmware;
  Firmware.AttachGlobals();
  // The Length is little-endian: bytes 2a 00 give 42, and 00 01 give 256. Taking the smaller of it
  // and the bytes given keeps a node that claims 42 bytes but has 20 from being read beyond 20.
  const std::size_t Length = Node[2] | Node[3] << 8;
  return ExplainNode(NodeView{Node.data(), 0, Length, std::min(Length, Node.size())}, 0, Kind);
}

Explanation ExplainBytes(const Bytes &Data, bool Node) {
  Explanation Result;
  sim::Firmware Firmware;
  Firmware.AttachGlobals();
  std::string &Text = Result.Report;
  Text = sim::ByteCount(Data.size()) + ": " + sim::FormatHex(Data) + "\n";
  Result.Json = {{"input", nullptr},
                 {"bytes", sim::FormatHex(Data)},
                 {"nodes", nlohmann::ordered_json::array()},
                 {"fault", nullptr}};
  std::size_t Offset = 0;
  for (std::size_t Index = 0;; ++Index) {
    // Cannot wrap: a node longer than what is left ends the loop before Offset moves, so Offset
    // never passes the size.
    const std::size_t Left = Data.size() - Offset;
    // Reached for empty input, or when a path runs out of nodes before its end node. With Node
    // set, one node ends the loop, so only empty input comes here.
    if (Left == 0) {
      Result.Error = PathFault(Data, EFI_NOT_FOUND, Offset, Node);
      break;
    }
    if (Left < NodeHeaderSize) {
      Text += Format("node %zu at byte %zu: header cut short  [", Index, Offset) +
              SpacedHex(Data.data() + Offset, Left) + "]\n";
      Result.Error = PathFault(Data, EFI_BUFFER_TOO_SMALL, Offset, Node);
      break;
    }
    const std::uint8_t *Start = Data.data() + Offset;
    const std::size_t Length = Start[2] | Start[3] << 8;
    const NodeView View{Start, Offset, Length, std::min(Length, Left)};
    nlohmann::ordered_json NodeJson;
    Text += ExplainNode(View, Index, FindNodeDescription(Start[0], Start[1]), &NodeJson);
    Result.Json["nodes"].push_back(std::move(NodeJson));
    // Checked after the node is dumped, so the faulty node still appears in the report. Stopping
    // is essential: a Length of 0 would leave Offset where it is and repeat the same node forever.
    if (Length < NodeHeaderSize || Length > Left) {
      Result.Error = PathFault(
          Data, Length < NodeHeaderSize ? EFI_BAD_BUFFER_SIZE : EFI_BUFFER_TOO_SMALL, Offset, Node);
      break;
    }
    Offset += Length;
    // Only the end of the entire path counts; an end node with another SubType, as between two
    // instances, is dumped like the rest and the walk goes on.
    const bool EndOfPath = Start[0] == EndType && Start[1] == EndEntireSubType;
    if (!Node && !EndOfPath) {
      continue;
    }
    if (Offset < Data.size()) {
      const std::size_t Extra = Data.size() - Offset;
      Text += "after the " + std::string(Node ? "node" : "end node") +
              Format(", at byte %zu: ", Offset) + SpacedHex(Data.data() + Offset, Extra) + "\n";
      // EFI_SUCCESS says that the nodes themselves were sound and that the fault is what follows
      // them. A 22-byte path with 2 more bytes behind it gives Offset 22 and Extra 2.
      Result.Error = PathFault(Data, EFI_SUCCESS, Offset, Node);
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
  Explanation Result;
  std::variant<Bytes, Failure> Read;
  // Hex wins when both readings are possible: "abcd" is two bytes, not a file name. Text is first
  // built into hex by FromText, then parsed back, so both routes end in the same bytes and share
  // one dump.
  if (IsHexLine(Trimmed.data(), Trimmed.size())) {
    Read = HexLineBytes(Line, Result.Input);
  } else {
    const LineResult Built = FromText(Line, {.Node = Node});
    Result.Input = Built.Input;
    if (Built.Error) {
      Read = *Built.Error;
    } else {
      Read = *sim::ParseHex(*Built.Output);
    }
  }
  // Nothing was decoded, so Report stays empty, "bytes" and "nodes" are null rather than empty,
  // and "fault" has no "byte".
  if (const auto *Fault = std::get_if<Failure>(&Read)) {
    Result.Error = *Fault;
    Result.Json = {{"input", Result.Input},
                   {"bytes", nullptr},
                   {"nodes", nullptr},
                   {"fault", {{"message", Fault->Message}}}};
    return Result;
  }
  Explanation Dump = ExplainBytes(std::get<Bytes>(Read), Node);
  Dump.Input = Result.Input;
  // Replaces the null that ExplainBytes put there; as the key already exists, "input" stays first
  // in the ordered object.
  Dump.Json["input"] = Result.Input;
  return Dump;
}

} // namespace pathtool
