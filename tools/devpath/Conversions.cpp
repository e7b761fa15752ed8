// One line's conversion, on a pool straight on the C library (sim/MallocPool.h). The line is
// trimmed, decoded as strict UTF-8 and refused at its first NUL before the library sees it;
// positions in messages count from the start of the line as given.
#include "Conversions.h"

#include "ArgumentCheck.h"

#include "base/ServiceTables.h"
#include "base/StringLength.h"
#include "devicepath/PathText.h"
#include "devicepath/Tables.h"
#include "sim/MallocPool.h"
#include "sim/Text.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <variant>

namespace pathtool {
namespace {

using sim::Bytes;

// A decoded line: its characters, and how many characters the trimming took off its front.
struct Line {
  std::u16string Text;
  std::size_t Offset = 0;
};

Failure At(std::string Message, PositionKind Kind, std::size_t Where) {
  static const char *const Units[] = {"", " at column ", " at byte column ", " at byte "};
  return Failure{Message + Units[static_cast<int>(Kind)] + std::to_string(Where), Kind, Where};
}

// Columns are counted in characters from 1, a surrogate pair being one character.
std::size_t ColumnOf(const std::u16string &Text, std::size_t Index) {
  std::size_t Column = 1;
  for (std::size_t At = 0; At < Index && At < Text.size(); ++At) {
    if (Text[At] < 0xDC00 || Text[At] > 0xDFFF) {
      ++Column;
    }
  }
  return Column;
}

bool IsBlank(char Character) {
  return Character == ' ' || Character == '\t' || Character == '\r' || Character == '\n';
}

// Where the line starts and ends once trimmed.
std::pair<std::size_t, std::size_t> TrimBounds(const std::string &Given) {
  std::size_t Start = 0;
  while (Start < Given.size() && IsBlank(Given[Start])) {
    ++Start;
  }
  std::size_t End = Given.size();
  while (End > Start && IsBlank(Given[End - 1])) {
    --End;
  }
  return {Start, End};
}

// Trims the line, refuses bytes that are not UTF-8 and NUL characters, and decodes the rest.
std::variant<Line, Failure> DecodeLine(const std::string &Given, std::string &Trimmed) {
  const auto [Start, End] = TrimBounds(Given);
  Trimmed = Given.substr(Start, End - Start);
  // Most lines are ASCII, which is its own UTF-16.
  if (std::all_of(Trimmed.begin(), Trimmed.end(), [](char Byte) { return Byte > 0; })) {
    return Line{std::u16string(Trimmed.begin(), Trimmed.end()), Start};
  }
  std::size_t Invalid = 0;
  const auto Decoded = sim::DecodeUtf8(Trimmed, &Invalid);
  if (!Decoded) {
    Failure Fault = At("invalid UTF-8", PositionKind::ByteColumn, Start + Invalid + 1);
    char Byte[16];
    std::snprintf(Byte, sizeof(Byte), " (byte 0x%02X)",
                  static_cast<unsigned char>(Trimmed[Invalid]));
    Fault.Message += Byte;
    return Fault;
  }
  const std::size_t Nul = Decoded->find(u'\0');
  if (Nul != std::u16string::npos) {
    return At("a NUL character", PositionKind::Column, Start + ColumnOf(*Decoded, Nul));
  }
  return Line{*Decoded, Start};
}

bool IsKeywordCharacter(char16_t Character) {
  return (Character >= u'A' && Character <= u'Z') || (Character >= u'a' && Character <= u'z') ||
         (Character >= u'0' && Character <= u'9') || Character == u'-';
}

// What a text fault at Index is, from the status and the character there.
Failure TextFault(const Line &Given, EFI_STATUS Status, std::size_t Index, bool Node) {
  const std::u16string &Text = Given.Text;
  const char16_t Here = Index < Text.size() ? Text[Index] : u'\0';
  std::string Message;
  if (Status == EFI_NOT_FOUND) {
    std::size_t End = Index;
    while (End < Text.size() && IsKeywordCharacter(Text[End])) {
      ++End;
    }
    Failure Fault =
        At("unknown keyword \"" + sim::Utf8FromWide(Text.substr(Index, End - Index)) + "\"",
           PositionKind::Column, Given.Offset + ColumnOf(Text, Index));
    Fault.Message += " (devpath keywords lists them)";
    return Fault;
  } else if (Status == EFI_OUT_OF_RESOURCES) {
    // A parser gives no node for a text its kind refuses (Dns() lists no server) and for data
    // past what the 16-bit Length holds.
    Message = "node cannot be built (its kind refuses the text, or its data exceeds the 16-bit "
              "Length)";
  } else if (Status == EFI_UNSUPPORTED) {
    Message = "the end of a whole path inside the path (it would end the path there)";
  } else if (Index >= MaxTextLength) {
    return Failure{"text longer than " + std::to_string(MaxTextLength) + " characters"};
  } else if (Here == u'(') {
    Message = "\"(\" without its \")\"";
  } else if (Node && (Here == u'/' || Here == u',')) {
    Message = "a second node after the first";
  } else if (Here == u'\0' || Here == u'/' || Here == u',') {
    Message = "empty node";
  } else {
    Message = "unexpected text after \")\"";
  }
  return At(Message, PositionKind::Column, Given.Offset + ColumnOf(Text, Index));
}

bool IsHexDigit(char16_t Character) {
  return (Character >= u'0' && Character <= u'9') || (Character >= u'a' && Character <= u'f') ||
         (Character >= u'A' && Character <= u'F');
}

int DigitValue(char16_t Character) {
  return Character <= u'9' ? Character - u'0' : (Character | 0x20) - u'a' + 10;
}

// Hex digits with blanks between or inside bytes.
std::variant<Bytes, Failure> ParseHexLine(const Line &Given) {
  Bytes Data;
  Data.reserve(Given.Text.size() / 2);
  int High = -1;
  std::size_t Digits = 0;
  for (std::size_t Index = 0; Index < Given.Text.size(); ++Index) {
    const char16_t Character = Given.Text[Index];
    if (Character == u' ' || Character == u'\t') {
      continue;
    }
    if (!IsHexDigit(Character)) {
      // A surrogate pair is one character, shown whole.
      const std::size_t Length =
          Character >= 0xD800 && Character < 0xDC00 && Index + 1 < Given.Text.size() ? 2 : 1;
      return At("malformed hex: \"" + sim::Utf8FromWide(Given.Text.substr(Index, Length)) + "\"",
                PositionKind::Column, Given.Offset + ColumnOf(Given.Text, Index));
    }
    ++Digits;
    if (High < 0) {
      High = DigitValue(Character);
    } else {
      Data.push_back(static_cast<std::uint8_t>(High << 4 | DigitValue(Character)));
      High = -1;
    }
  }
  if (High >= 0) {
    return Failure{"malformed hex: an odd number of digits (" + std::to_string(Digits) + ")"};
  }
  return Data;
}

std::size_t NodeLength(const Bytes &Data, std::size_t Offset) {
  return Data[Offset + 2] | Data[Offset + 3] << 8;
}

// What a byte fault at Offset is.
Failure ByteFault(const Bytes &Data, EFI_STATUS Status, std::size_t Offset) {
  const std::size_t Left = Data.size() - Offset;
  if (Status == EFI_NOT_FOUND) {
    return At("missing end node (7f ff 04 00): the input ends", PositionKind::Byte, Offset);
  }
  if (Left < 4) {
    Failure Fault = At("node header runs past the input", PositionKind::Byte, Offset);
    Fault.Message += " (" + sim::ByteCount(Left) + " left)";
    return Fault;
  }
  // The header lies inside the input: its Length can be read.
  const std::string Length = std::to_string(NodeLength(Data, Offset));
  if (Status == EFI_BAD_BUFFER_SIZE) {
    return At("node Length " + Length + " is below 4", PositionKind::Byte, Offset);
  }
  if (Status == EFI_OUT_OF_RESOURCES) {
    return At("the text could not grow: the pool is exhausted", PositionKind::Byte, Offset);
  }
  Failure Fault = At("node runs past the input", PositionKind::Byte, Offset);
  Fault.Message += " (Length " + Length + ", " + sim::ByteCount(Left) + " left)";
  return Fault;
}

std::u16string TakeText(PoolText &Text) {
  std::u16string Result = sim::WideFromPointer(Text.Str);
  if (Text.Str != nullptr) {
    BootServicesPtr->FreePool(Text.Str);
  }
  return Result;
}

// The library's text to bytes, against a firmware the caller has attached.
std::variant<Bytes, Failure> BuildBytes(const Line &Given, bool Node) {
  DevicePathNode *Built = nullptr;
  UINTN Position = 0;
  const EFI_STATUS Status = Node ? TextToNode(Given.Text.c_str(), &Built, &Position)
                                 : TextToPath(Given.Text.c_str(), &Built, &Position);
  if (Status != EFI_SUCCESS) {
    return TextFault(Given, Status, Position, Node);
  }
  // On success the position is the size of what was built.
  const auto *Start = reinterpret_cast<const std::uint8_t *>(Built);
  Bytes Data(Start, Start + Position);
  BootServicesPtr->FreePool(Built);
  return Data;
}

// A path's or node's text as printed, and the library's own when they differ.
struct Rendered {
  std::u16string Text;
  std::u16string Library;
  // The first node written in the generic form: its number and its byte in the input.
  std::optional<std::pair<std::size_t, std::size_t>> Replaced;
};

std::u16string ConvertNode(const DevicePathNode *Node, const TextOptions &Options, bool Generic) {
  PoolText Text = {};
  if (Generic) {
    GenericNodeToText(&Text, Node);
  } else {
    NodeToText(&Text, Node, Options.DisplayOnly, Options.AllowShortcuts);
  }
  return TakeText(Text);
}

// The nodes of a path the library has walked, written one by one as the walker joins them, each
// whose text cannot be printed as it is in the generic form of its type.
Rendered RenderNodeByNode(const Bytes &Data, std::u16string Library, const TextOptions &Options) {
  Rendered Result{{}, std::move(Library), std::nullopt};
  bool AfterNode = false;
  for (std::size_t Offset = 0, Index = 0; Offset + 4 <= Data.size(); ++Index) {
    const auto *Node = reinterpret_cast<const DevicePathNode *>(Data.data() + Offset);
    const std::size_t Length = NodeLength(Data, Offset);
    if (Data[Offset] == EndType && Data[Offset + 1] == EndEntireSubType) {
      break;
    }
    std::u16string Text = ConvertNode(Node, Options, false);
    const bool Instance = Data[Offset] == EndType && Data[Offset + 1] == EndInstanceSubType;
    if (!sim::IsPrintableText(Text)) {
      Text = ConvertNode(Node, Options, true);
      if (!Result.Replaced) {
        Result.Replaced = std::pair{Index, Offset};
      }
    }
    Result.Text += (AfterNode && !Instance ? u"/" : u"") + Text;
    AfterNode = !Instance;
    Offset += Length;
  }
  return Result;
}

std::variant<Rendered, Failure> PathText(const Bytes &Data, const TextOptions &Options) {
  PoolText Text = {};
  UINTN Position = 0;
  const EFI_STATUS Status = PathToText(Data.data(), Data.size(), Options.DisplayOnly,
                                       Options.AllowShortcuts, &Text, &Position);
  std::u16string Written = TakeText(Text);
  if (Status != EFI_SUCCESS) {
    return ByteFault(Data, Status, Position);
  }
  if (Position != Data.size()) {
    const std::size_t Extra = Data.size() - Position;
    return Failure{std::to_string(Extra) + (Extra == 1 ? " byte" : " bytes") +
                       " after the end node, from byte " + std::to_string(Position),
                   PositionKind::Byte, Position};
  }
  if (sim::IsPrintableText(Written)) {
    return Rendered{Written, Written, std::nullopt};
  }
  return RenderNodeByNode(Data, std::move(Written), Options);
}

std::variant<Rendered, Failure> NodeText(const Bytes &Data, const TextOptions &Options) {
  if (Data.size() < 4) {
    Failure Fault = At("node header runs past the input", PositionKind::Byte, 0);
    Fault.Message += " (" + std::to_string(Data.size()) + (Data.size() == 1 ? " byte)" : " bytes)");
    return Fault;
  }
  const std::size_t Length = NodeLength(Data, 0);
  if (Length < 4) {
    return At("node Length " + std::to_string(Length) + " is below 4", PositionKind::Byte, 0);
  }
  if (Length != Data.size()) {
    Failure Fault = At("node Length " + std::to_string(Length), PositionKind::Byte, 0);
    Fault.Message += ", but " + sim::ByteCount(Data.size()) + " given";
    return Fault;
  }
  const auto *Node = reinterpret_cast<const DevicePathNode *>(Data.data());
  const std::u16string Written = ConvertNode(Node, Options, false);
  if (sim::IsPrintableText(Written)) {
    return Rendered{Written, Written, std::nullopt};
  }
  return Rendered{ConvertNode(Node, Options, true), Written, std::pair<std::size_t, std::size_t>{}};
}

// The text as printed, never longer than from-text reads.
std::variant<Rendered, Failure> BuildText(const Bytes &Data, const TextOptions &Options) {
  auto Built = Options.Node ? NodeText(Data, Options) : PathText(Data, Options);
  if (const auto *Text = std::get_if<Rendered>(&Built); Text && Text->Text.size() > MaxTextLength) {
    return Failure{"the text would be " + std::to_string(Text->Text.size()) +
                   " characters, more than from-text reads (" + std::to_string(MaxTextLength) +
                   ")"};
  }
  return Built;
}

// The first index where two sequences differ (the shorter one's size when one is a prefix).
template <typename Sequence> std::size_t FirstDifference(const Sequence &A, const Sequence &B) {
  std::size_t Index = 0;
  while (Index < A.size() && Index < B.size() && A[Index] == B[Index]) {
    ++Index;
  }
  return Index;
}

// The text as printed must build the bytes it came from.
std::optional<Mismatch> CheckBytesReadBack(const Bytes &Data, const std::u16string &Text,
                                           const TextOptions &Options, const std::string &Lead) {
  const auto Built = BuildBytes(Line{Text, 0}, Options.Node);
  const Bytes *Again = std::get_if<Bytes>(&Built);
  if (Again != nullptr && *Again == Data) {
    return std::nullopt;
  }
  Mismatch Found;
  if (Again == nullptr) {
    Found.Message = Lead + "\"" + sim::Utf8FromWide(Text) +
                    "\" does not read back as bytes: " + std::get<Failure>(Built).Message;
    return Found;
  }
  Found.ReadBack = sim::FormatHex(*Again);
  Found.Kind = PositionKind::Byte;
  Found.At = FirstDifference(*Again, Data);
  Found.Message = Lead + "\"" + sim::Utf8FromWide(Text) + "\"" + (Lead.empty() ? "" : ",") +
                  (Lead.empty() ? " reads back as " : " which reads back as ") + Found.ReadBack +
                  " (they differ from byte " + std::to_string(Found.At) + ")";
  return Found;
}

// A node whose text could not be printed as it is: its bytes are shown otherwise than the
// library writes them.
Mismatch Unprintable(const Rendered &Text) {
  const std::size_t At = sim::FirstUnprintable(Text.Library);
  const char32_t Code = Text.Library[At];
  Mismatch Found;
  Found.Kind = PositionKind::Byte;
  Found.At = Text.Replaced->second;
  Found.Message = "node " + std::to_string(Text.Replaced->first) + " at byte " +
                  std::to_string(Found.At) + ": its text holds " + sim::CodePointName(Code) +
                  ", which cannot be printed as it is; it is written in the generic form";
  return Found;
}

// The bytes, printed as to-text prints them, must read back the same.
std::optional<Mismatch> CheckTextReadsBack(const Bytes &Data, const TextOptions &Options) {
  TextOptions Plain;
  Plain.Node = Options.Node;
  const auto Text = BuildText(Data, Plain);
  if (const auto *Fault = std::get_if<Failure>(&Text)) {
    Mismatch Found;
    Found.Message = "the bytes do not read back as text: " + Fault->Message;
    return Found;
  }
  return CheckBytesReadBack(Data, std::get<Rendered>(Text).Text, Plain, "the bytes print as ");
}

} // namespace

std::string TrimLine(const std::string &Given) {
  const auto [Start, End] = TrimBounds(Given);
  return Given.substr(Start, End - Start);
}

LineResult FromText(const std::string &Given, const TextOptions &Options) {
  LineResult Result;
  const auto Decoded = DecodeLine(Given, Result.Input);
  if (const auto *Fault = std::get_if<Failure>(&Decoded)) {
    Result.Error = *Fault;
    return Result;
  }
  const Line &Text = std::get<Line>(Decoded);
  sim::MallocPool Pool;
  const auto Built = BuildBytes(Text, Options.Node);
  if (const auto *Fault = std::get_if<Failure>(&Built)) {
    Result.Error = *Fault;
    return Result;
  }
  if (Options.CheckArguments || Options.Strict) {
    if (const auto Fault = CheckArguments(Text.Text)) {
      const std::size_t Column = Text.Offset + ColumnOf(Text.Text, Fault->Index);
      Result.Error =
          Failure{Fault->Argument + " at column " + std::to_string(Column) + " " + Fault->Problem,
                  PositionKind::Column, Column};
      return Result;
    }
  }
  const Bytes &Data = std::get<Bytes>(Built);
  Result.Output = sim::FormatHex(Data);
  if (Options.Strict) {
    Result.Strict = CheckTextReadsBack(Data, Options);
  }
  return Result;
}

LineResult BytesToText(const Bytes &Data, std::string Input, const TextOptions &Options) {
  LineResult Result;
  Result.Input = std::move(Input);
  sim::MallocPool Pool;
  const auto Text = BuildText(Data, Options);
  if (const auto *Fault = std::get_if<Failure>(&Text)) {
    Result.Error = *Fault;
    return Result;
  }
  const Rendered &Written = std::get<Rendered>(Text);
  Result.Output = sim::Utf8FromWide(Written.Text);
  if (Written.Replaced) {
    Result.LibraryText = sim::Wtf8FromWide(Written.Library);
  }
  if (Options.Strict) {
    Result.Strict = Written.Replaced ? std::optional(Unprintable(Written))
                                     : CheckBytesReadBack(Data, Written.Text, Options, "");
  }
  return Result;
}

LineResult ToText(const std::string &Given, const TextOptions &Options) {
  std::string Input;
  const auto Decoded = DecodeLine(Given, Input);
  if (const auto *Fault = std::get_if<Failure>(&Decoded)) {
    LineResult Result;
    Result.Input = Input;
    Result.Error = *Fault;
    return Result;
  }
  const auto Parsed = ParseHexLine(std::get<Line>(Decoded));
  if (const auto *Fault = std::get_if<Failure>(&Parsed)) {
    LineResult Result;
    Result.Input = Input;
    Result.Error = *Fault;
    return Result;
  }
  return BytesToText(std::get<Bytes>(Parsed), Input, Options);
}

std::variant<std::u16string, Failure> PrintablePathText(const Bytes &Data, bool AllowShortcuts) {
  TextOptions Options;
  Options.AllowShortcuts = AllowShortcuts;
  auto Text = BuildText(Data, Options);
  if (auto *Fault = std::get_if<Failure>(&Text)) {
    return std::move(*Fault);
  }
  return std::move(std::get<Rendered>(Text).Text);
}

std::variant<std::vector<std::uint8_t>, Failure> HexLineBytes(const std::string &Given,
                                                              std::string &Trimmed) {
  const auto Decoded = DecodeLine(Given, Trimmed);
  if (const auto *Fault = std::get_if<Failure>(&Decoded)) {
    return *Fault;
  }
  return ParseHexLine(std::get<Line>(Decoded));
}

std::vector<KeywordInfo> Keywords() {
  std::vector<KeywordInfo> All;
  for (const TextToNodeRow *Row = TextToNodeTable; Row->Keyword != nullptr; ++Row) {
    const NodeDescription &Kind = *Row->Description;
    KeywordInfo Info;
    Info.Keyword = sim::Utf8FromWide(Row->Keyword);
    if ((Kind.Flags & KindTypeFromText) == 0) {
      Info.Type = Kind.Type;
    }
    if ((Kind.Flags & KindSubTypeFromText) == 0) {
      Info.SubType = Kind.SubType;
    }
    if (Kind.Arguments != nullptr) {
      std::istringstream Names(Kind.Arguments);
      for (std::string Name; std::getline(Names, Name, ',');) {
        Info.Arguments.push_back(Name);
      }
    } else {
      for (std::size_t Index = 0; Index < Kind.FieldCount; ++Index) {
        const NodeField &Field = Kind.Fields[Index];
        if (node_description_checks::ReadsArgument(Field.Source)) {
          Info.Arguments.emplace_back(Field.Name);
        }
      }
    }
    All.push_back(std::move(Info));
  }
  return All;
}

} // namespace pathtool
