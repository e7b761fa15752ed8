// One line's conversion, against a fresh simulated firmware that supplies the pool, so that a
// long batch does not pile up the firmware's call trace.
#include "Conversions.h"

#include "base/ServiceTables.h"
#include "base/StringLength.h"
#include "devicepath/PathText.h"
#include "sim/Firmware.h"
#include "sim/Text.h"

#include <cstdint>
#include <optional>
#include <sstream>

namespace pathtool {
namespace {

using sim::Bytes;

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

bool IsKeywordCharacter(char16_t Character) {
  return (Character >= u'A' && Character <= u'Z') || (Character >= u'a' && Character <= u'z') ||
         (Character >= u'0' && Character <= u'9') || Character == u'-';
}

// What a text fault at Index is, from the status and the character there.
std::string TextFault(const std::u16string &Text, EFI_STATUS Status, std::size_t Index, bool Node) {
  std::ostringstream Message;
  const char16_t At = Index < Text.size() ? Text[Index] : u'\0';
  if (Status == EFI_NOT_FOUND) {
    std::size_t End = Index;
    while (End < Text.size() && IsKeywordCharacter(Text[End])) {
      ++End;
    }
    Message << "unknown keyword \"" << sim::Utf8FromWide(Text.substr(Index, End - Index)) << "\"";
  } else if (Status == EFI_OUT_OF_RESOURCES) {
    Message << "node cannot be built (its data exceeds the 16-bit Length)";
  } else if (Index >= MaxTextLength) {
    return "text longer than " + std::to_string(MaxTextLength) + " characters";
  } else if (At == u'(') {
    Message << "\"(\" without its \")\"";
  } else if (Node && (At == u'/' || At == u',')) {
    Message << "a second node after the first";
  } else if (At == u'\0' || At == u'/' || At == u',') {
    Message << "empty node";
  } else {
    Message << "unexpected text after \")\"";
  }
  Message << " at column " << ColumnOf(Text, Index);
  return Message.str();
}

// Hex digits with blanks between or inside bytes.
std::variant<Bytes, Failure> ParseHex(const std::string &Hex) {
  std::string Digits;
  for (std::size_t Index = 0; Index < Hex.size(); ++Index) {
    const char Character = Hex[Index];
    if (Character == ' ' || Character == '\t') {
      continue;
    }
    if (!std::isxdigit(static_cast<unsigned char>(Character))) {
      return Failure{"malformed hex: \"" + std::string(1, Character) + "\" at column " +
                     std::to_string(Index + 1)};
    }
    Digits.push_back(Character);
  }
  if (Digits.size() % 2 != 0) {
    return Failure{"malformed hex: an odd number of digits (" + std::to_string(Digits.size()) +
                   ")"};
  }
  return *sim::ParseHex(Digits);
}

std::size_t NodeLength(const Bytes &Data, std::size_t Offset) {
  return Data[Offset + 2] | Data[Offset + 3] << 8;
}

// What a byte fault at Offset is.
std::string ByteFault(const Bytes &Data, EFI_STATUS Status, std::size_t Offset) {
  const std::string At = " at byte " + std::to_string(Offset);
  const std::size_t Left = Data.size() - Offset;
  if (Status == EFI_NOT_FOUND) {
    return "missing end node (7f ff 04 00): the input ends" + At;
  }
  if (Left < 4) {
    return "node header runs past the input" + At + " (" + std::to_string(Left) + " bytes left)";
  }
  if (Status == EFI_BAD_BUFFER_SIZE) {
    return "node Length " + std::to_string(NodeLength(Data, Offset)) + " is below 4" + At;
  }
  return "node runs past the input" + At + " (Length " + std::to_string(NodeLength(Data, Offset)) +
         ", " + std::to_string(Left) + " bytes left)";
}

std::string TakeText(PoolText &Text) {
  std::string Result = sim::Utf8FromWide(sim::WideFromPointer(Text.Str));
  if (Text.Str != nullptr) {
    BootServicesPtr->FreePool(Text.Str);
  }
  return Result;
}

Result PathText(const Bytes &Data, const TextOptions &Options) {
  PoolText Text = {};
  UINTN Position = 0;
  const EFI_STATUS Status = PathToText(Data.data(), Data.size(), Options.DisplayOnly,
                                       Options.AllowShortcuts, &Text, &Position);
  std::string Written = TakeText(Text);
  if (Status != EFI_SUCCESS) {
    return Failure{ByteFault(Data, Status, Position)};
  }
  if (Position != Data.size()) {
    const std::size_t Extra = Data.size() - Position;
    return Failure{std::to_string(Extra) + (Extra == 1 ? " byte" : " bytes") +
                   " after the end node, from byte " + std::to_string(Position)};
  }
  return Written;
}

Result NodeText(const Bytes &Data, const TextOptions &Options) {
  if (Data.size() < 4) {
    return Failure{"node header runs past the input at byte 0 (" + std::to_string(Data.size()) +
                   " bytes)"};
  }
  const std::size_t Length = NodeLength(Data, 0);
  if (Length < 4) {
    return Failure{"node Length " + std::to_string(Length) + " is below 4 at byte 0"};
  }
  if (Length != Data.size()) {
    return Failure{"node Length " + std::to_string(Length) + " at byte 0, but " +
                   std::to_string(Data.size()) + " bytes given"};
  }
  PoolText Text = {};
  NodeToText(&Text, reinterpret_cast<const DevicePathNode *>(Data.data()), Options.DisplayOnly,
             Options.AllowShortcuts);
  return TakeText(Text);
}

} // namespace

Result TextToHex(const std::string &Text, bool Node) {
  sim::Firmware Firmware;
  Firmware.AttachGlobals();
  const std::u16string Wide = sim::WideFromUtf8(Text);
  DevicePathNode *Built = nullptr;
  UINTN Position = 0;
  const EFI_STATUS Status = Node ? TextToNode(Wide.c_str(), &Built, &Position)
                                 : TextToPath(Wide.c_str(), &Built, &Position);
  if (Status != EFI_SUCCESS) {
    return Failure{TextFault(Wide, Status, Position, Node)};
  }
  const auto *Start = reinterpret_cast<const std::uint8_t *>(Built);
  // On success the position is the size of what was built.
  const std::string Hex = sim::FormatHex(Bytes(Start, Start + Position));
  BootServicesPtr->FreePool(Built);
  return Hex;
}

Result HexToText(const std::string &Hex, const TextOptions &Options) {
  auto Parsed = ParseHex(Hex);
  if (auto *Fault = std::get_if<Failure>(&Parsed)) {
    return *Fault;
  }
  sim::Firmware Firmware;
  Firmware.AttachGlobals();
  const Bytes &Data = std::get<Bytes>(Parsed);
  return Options.Node ? NodeText(Data, Options) : PathText(Data, Options);
}

} // namespace pathtool
