// One line's conversion, on a pool straight on the C library (sim/MallocPool.h). The line is
// trimmed, decoded as strict UTF-8 and refused at its first NUL before the library sees it;
// positions in messages count from the start of the line as given.
#include "Conversions.h"

#include "ArgumentCheck.h"
#include "LibraryText.h"

#include "base/ServiceTables.h"
#include "base/StringLength.h"
#include "devicepath/HexInput.h"
#include "devicepath/NodeModel.h"
#include "devicepath/PathFaults.h"
#include "devicepath/PathText.h"
#include "devicepath/PrintableText.h"
#include "devicepath/Tables.h"
#include "sim/MallocPool.h"
#include "sim/Text.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <variant>

namespace pathtool {
namespace {

using sim::Bytes;

// A decoded line: its characters, and how many characters the trimming took off its front.
struct Line {
  std::u16string Text;
  // The blanks taken off the front are one byte and one character each, so this number serves both
  // byte columns and character columns. Added to a column found in Text, it gives the column in
  // the line as given.
  std::size_t Offset = 0;
};

Failure At(const std::string &Message, PositionKind Kind, std::size_t Where) {
  static const char *const Units[] = {"", " at column ", " at byte column ", " at byte "};
  return Failure{Message + Units[static_cast<int>(Kind)] + std::to_string(Where), Kind, Where};
}

// Columns are counted in characters from 1, a surrogate pair being one character.
std::size_t ColumnOf(const std::u16string &Text, std::size_t Index) {
  return ColumnOfIndex(Text.data(), std::min(Index, Text.size()));
}

// Where the line starts and ends once trimmed.
std::pair<std::size_t, std::size_t> TrimBounds(const std::string &Given) {
  UINTN Start = 0, End = 0;
  TrimBlanks(Given.data(), Given.size(), &Start, &End);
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
  UINTN Column = 0;
  bool Found = false;
  const std::size_t Leading = Start;
  const std::string Message = LibraryText([&](PoolText *Fault) {
    Found = AppendNulFault(Fault, Decoded->data(), Decoded->size(), Leading, &Column) != FALSE;
  });
  if (Found) {
    return Failure{Message, PositionKind::Column, Column};
  }
  return Line{*Decoded, Start};
}

// What a text fault at Index is, in the library's words; an unknown keyword's message points to
// the list of them.
Failure TextFault(const Line &Given, EFI_STATUS Status, std::size_t Index, bool Node) {
  UINTN Column = 0;
  std::string Message = LibraryText([&](PoolText *Fault) {
    AppendTextFault(Fault, Given.Text.data(), Given.Text.size(), Status, Index, Node ? TRUE : FALSE,
                    Given.Offset, &Column);
  });
  if (Column == 0) {
    return Failure{Message};
  }
  if (Status == EFI_NOT_FOUND) {
    Message += " (devpath keywords lists them)";
  }
  return Failure{Message, PositionKind::Column, Column};
}

// Hex digits with blanks between or inside bytes.
std::variant<Bytes, Failure> ParseHexLine(const Line &Given) {
  Bytes Data(Given.Text.size() / 2);
  UINTN Size = 0, Column = 0;
  EFI_STATUS Status = EFI_SUCCESS;
  const std::string Message = LibraryText([&](PoolText *Fault) {
    Status = ReadHexLine(Given.Text.data(), Given.Text.size(), Given.Offset, Data.data(), &Size,
                         Fault, &Column);
  });
  if (Status != EFI_SUCCESS) {
    return Column != 0 ? Failure{Message, PositionKind::Column, Column} : Failure{Message};
  }
  Data.resize(Size);
  return Data;
}

// The library's text to bytes, against a firmware the caller has attached.
std::variant<Bytes, Failure> BuildBytes(const Line &Given, bool Node) {
  DevicePathNode *Built = nullptr;
  UINTN Position = 0;
  const EFI_STATUS Status = Node ? TextToNode(Given.Text.c_str(), &Built, &Position)
                                 : TextToPath(Given.Text.c_str(), &Built, &Position);
  // Position has two meanings. On failure it is the index of the fault in the text, which
  // TextFault turns into a column.
  if (Status != EFI_SUCCESS) {
    return TextFault(Given, Status, Position, Node);
  }
  // On success the position is the size of what was built.
  const auto *Start = reinterpret_cast<const std::uint8_t *>(Built);
  // The bytes are copied before Built is freed, so callers own plain data and hold no pool memory.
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

std::variant<Rendered, Failure> PathText(const Bytes &Data, const TextOptions &Options) {
  PoolText Printed = {}, Own = {};
  UINTN Position = 0;
  GenericNode First = {};
  const EFI_STATUS Status =
      AppendPrintablePath(&Printed, Data.data(), Data.size(), Options.DisplayOnly,
                          Options.AllowShortcuts, &Position, &Own, &First);
  Rendered Result{TakeText(Printed), TakeText(Own), std::nullopt};
  if (Status != EFI_SUCCESS || Position != Data.size()) {
    return PathFault(Data, Status, Position, false);
  }
  if (First.Found) {
    Result.Replaced = std::pair<std::size_t, std::size_t>{First.Index, First.Offset};
  } else {
    Result.Library = Result.Text;
  }
  return Result;
}

std::variant<Rendered, Failure> NodeText(const Bytes &Data, const TextOptions &Options) {
  if (Data.size() < 4) {
    Failure Fault = At("node header runs past the input", PositionKind::Byte, 0);
    Fault.Message += " (" + sim::ByteCount(Data.size()) + ")";
    return Fault;
  }
  const std::size_t Length = NodeLengthAt(Data.data());
  if (Length < 4) {
    return At("node Length " + std::to_string(Length) + " is below 4", PositionKind::Byte, 0);
  }
  if (Length != Data.size()) {
    Failure Fault = At("node Length " + std::to_string(Length), PositionKind::Byte, 0);
    Fault.Message += ", but " + sim::ByteCount(Data.size()) + " given";
    return Fault;
  }
  const auto *Node = reinterpret_cast<const DevicePathNode *>(Data.data());
  PoolText Printed = {};
  BOOLEAN Generic = FALSE;
  AppendPrintableNodeText(&Printed, Node, Options.DisplayOnly, Options.AllowShortcuts, &Generic);
  Rendered Result{TakeText(Printed), {}, std::nullopt};
  if (!Generic) {
    Result.Library = Result.Text;
    return Result;
  }
  PoolText Own = {};
  NodeToText(&Own, Node, Options.DisplayOnly, Options.AllowShortcuts);
  Result.Library = TakeText(Own);
  Result.Replaced = std::pair<std::size_t, std::size_t>{};
  return Result;
}

// The text as printed, never longer than from-text reads.
std::variant<Rendered, Failure> BuildText(const Bytes &Data, const TextOptions &Options) {
  auto Built = Options.Node ? NodeText(Data, Options) : PathText(Data, Options);
  if (const auto *Text = std::get_if<Rendered>(&Built); Text && Text->Text.size() > MaxTextLength) {
    return Failure{
        LibraryText([&](PoolText *Message) { AppendTextTooLong(Message, Text->Text.size()); })};
  }
  return Built;
}

// The first index where two sequences differ (the shorter one's size when one is a prefix).
template <typename Sequence> std::size_t FirstDifference(const Sequence &A, const Sequence &B) {
  std::size_t Index = 0;
  // For {1, 2, 3} and {1, 2} the loop stops at 2, the size of the shorter one. Equal sequences
  // give their common size.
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

Failure PathFault(const Bytes &Data, EFI_STATUS Status, std::size_t Offset, bool Node) {
  return Failure{LibraryText([&](PoolText *Message) {
                   AppendPathFault(Message, Data.data(), Data.size(), Status, Offset,
                                   Node ? TRUE : FALSE, nullptr);
                 }),
                 PositionKind::Byte, Offset};
}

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

// Needs no firmware, as neither decoding nor hex parsing calls the library. Trimmed is filled even
// when a failure is returned.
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
    Info.Arguments = ArgumentNames(Kind);
    All.push_back(std::move(Info));
  }
  return All;
}

} // namespace pathtool
