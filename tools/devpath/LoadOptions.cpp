// Load options through the library's splitter and walkers, against a fresh simulated firmware
// that supplies the pool. Every fault names the byte of the option's data where it lies.
#include "LoadOptions.h"

#include "LibraryText.h"

#include "base/ServiceTables.h"
#include "devicepath/LoadOption.h"
#include "devicepath/LoadOptionText.h"
#include "devicepath/PathText.h"
#include "sim/Firmware.h"

#include <cstdio>

namespace pathtool {
namespace {

using sim::Bytes;

constexpr std::size_t AttributeWordSize = VariableAttributeWordSize;

// Byte Index lands at bit 8 * Index, so 07 00 00 00 reads as 7. Data must hold Width bytes, and
// Width may be at most 4, since a wider shift would leave the 32-bit value.
std::uint32_t LittleEndian(const std::uint8_t *Data, std::size_t Width) {
  std::uint32_t Value = 0;
  for (std::size_t Index = 0; Index < Width; ++Index) {
    Value |= static_cast<std::uint32_t>(Data[Index]) << (8 * Index);
  }
  return Value;
}

// Appends the low Width bytes, lowest first: 0x0102 at width 2 becomes 02 01. Higher bits are
// dropped silently, so the caller must know that Value fits.
void PutLittleEndian(Bytes &Data, std::uint32_t Value, std::size_t Width) {
  for (std::size_t Index = 0; Index < Width; ++Index) {
    Data.push_back(static_cast<std::uint8_t>(Value >> (8 * Index)));
  }
}

// The offset goes into the Failure as well as the words, so InFile can later add the matching
// place in the file.
Failure AtByte(const std::string &What, std::size_t Offset) {
  return Failure{What + " at byte " + std::to_string(Offset) + " of the load option",
                 PositionKind::Byte, Offset};
}

// What a refused split means, in the library's words.
Failure SplitFault(const Bytes &Data, EFI_STATUS Status, std::size_t Position,
                   const LoadOptionFields &Fields) {
  return Failure{LibraryText([&](PoolText *Message) {
                   AppendLoadOptionFault(Message, Data.data(), Data.size(), Status, Position,
                                         &Fields, FALSE);
                 }),
                 PositionKind::Byte, Position};
}

} // namespace

std::optional<VariableData> SplitVariableFile(const std::string &Contents) {
  // Exactly four bytes pass, giving an attribute word with empty data.
  if (Contents.size() < AttributeWordSize) {
    return std::nullopt;
  }
  const auto *Start = reinterpret_cast<const std::uint8_t *>(Contents.data());
  return VariableData{LittleEndian(Start, AttributeWordSize),
                      Bytes(Start + AttributeWordSize, Start + Contents.size())};
}

Failure InFile(Failure Fault) {
  // Only a fault of Kind Byte has an offset into the data to translate; others pass unchanged. At
  // itself stays relative to the data, and only the message grows.
  if (Fault.Kind == PositionKind::Byte) {
    Fault.Message += LibraryText([&](PoolText *Message) { AppendFileByte(Message, Fault.At); });
  }
  return Fault;
}

std::variant<DecodedOption, Failure> DecodeLoadOption(const Bytes &Data) {
  LoadOptionFields Fields = {};
  UINTN Position = 0;
  const EFI_STATUS Status = ParseLoadOption(Data.data(), Data.size(), &Fields, &Position);
  if (Status != EFI_SUCCESS) {
    return SplitFault(Data, Status, Position, Fields);
  }
  DecodedOption Option;
  Option.Attributes = Fields.Attributes;
  for (UINTN Index = 0; Index < Fields.DescriptionLength; ++Index) {
    Option.Description.push_back(LoadOptionDescriptionCharacter(Data.data(), Index));
  }
  // Must stay alive and attached through the loop below, whose path conversions run against it.
  sim::Firmware Firmware;
  Firmware.AttachGlobals();
  // Offset moves only by the size measured in each round. With the description "A" the list starts
  // at 4 + 2 + 4 = 10; paths of 30 and 20 bytes are then taken at 10 and 40, and the loop ends at
  // 60, where the optional data begins.
  for (UINTN Offset = Fields.FilePathListOffset; Offset < Fields.OptionalDataOffset;) {
    // The split walked these very paths, so the walk cannot fail here.
    UINTN PathSize = 0;
    static_cast<void>(
        MeasurePath(Data.data() + Offset, Fields.OptionalDataOffset - Offset, &PathSize));
    const auto Text =
        PrintablePathText(Bytes(Data.begin() + static_cast<std::ptrdiff_t>(Offset),
                                Data.begin() + static_cast<std::ptrdiff_t>(Offset + PathSize)),
                          true);
    if (const auto *Fault = std::get_if<Failure>(&Text)) {
      // Paths already converted are in Option.Paths, so its size is the index, from 0, of the one
      // that failed. The byte named is where that path starts; a position inside the inner fault
      // is not carried over.
      return AtByte("path " + std::to_string(Option.Paths.size()) + ": " + Fault->Message, Offset);
    }
    Option.Paths.push_back(sim::Utf8FromWide(std::get<std::u16string>(Text)));
    Offset += PathSize;
  }
  Option.OptionalData.assign(Data.begin() + static_cast<std::ptrdiff_t>(Fields.OptionalDataOffset),
                             Data.end());
  return Option;
}

std::string OptionAttributeNames(std::uint32_t Attributes) {
  return LibraryText([&](PoolText *Text) { AppendLoadOptionAttributeNames(Text, Attributes); });
}

std::string VariableAttributeNames(std::uint32_t Attributes) {
  return LibraryText([&](PoolText *Text) { AppendVariableAttributeNames(Text, Attributes); });
}

std::optional<DataText> OptionalDataText(const Bytes &Data) {
  UINTN Size = 0;
  // The check also sets Size, and the text is made from that many bytes rather than from all of
  // Data.
  const DataTextEncoding Encoding = OptionalDataEncoding(Data.data(), Data.size(), &Size);
  if (Encoding == DataTextEncoding::None) {
    return std::nullopt;
  }
  return DataText{DataTextEncodingName(Encoding), LibraryWideText([&](PoolText *Text) {
                    AppendOptionalDataText(Text, Data.data(), Size, Encoding);
                  })};
}

std::string SpacedHex(const std::uint8_t *Data, std::size_t Size) {
  std::string Text;
  for (std::size_t Index = 0; Index < Size; ++Index) {
    // Two digits and the closing NUL fit. The blank goes before each byte but the first, so empty
    // data gives an empty string.
    char Byte[4];
    std::snprintf(Byte, sizeof(Byte), "%02x", Data[Index]);
    Text += (Index == 0 ? "" : " ") + std::string(Byte);
  }
  return Text;
}

std::string OptionReport(const DecodedOption &Option,
                         std::optional<std::uint32_t> VariableAttributes,
                         const std::string &Indent) {
  std::string Report;
  // Values are escaped here, so callers pass them raw; names and Indent go in as they are.
  const auto Line = [&](const std::string &Name, const std::string &Value) {
    Report += Indent + Name + ": " + sim::EscapeForMessage(Value) + "\n";
  };
  Line("attributes",
       LibraryText([&](PoolText *Text) { AppendLoadOptionAttributes(Text, Option.Attributes); }));
  // A description that cannot be printed as it is shows quoted, under a name of its own, so no
  // description can be mistaken for another.
  if (sim::IsPrintableText(Option.Description)) {
    Line("description", sim::Utf8FromWide(Option.Description));
  } else {
    // Bypasses Line, which would escape the already quoted text a second time.
    Report += Indent + "description (escaped): " + sim::QuotedText(Option.Description) + "\n";
  }
  for (std::size_t Index = 0; Index < Option.Paths.size(); ++Index) {
    Line("path " + std::to_string(Index), Option.Paths[Index]);
  }
  const Bytes &Data = Option.OptionalData;
  Line("optional data",
       Data.empty() ? std::string("none")
                    : sim::ByteCount(Data.size()) + ": " + SpacedHex(Data.data(), Data.size()));
  // An extra line beside the hex, which is shown whether or not the data reads as text.
  if (const auto Text = OptionalDataText(Data)) {
    Line(std::string("optional data as ") + Text->Encoding, sim::Utf8FromWide(Text->Text));
  }
  if (VariableAttributes) {
    Line("variable attributes",
         LibraryText([&](PoolText *Text) { AppendVariableAttributes(Text, *VariableAttributes); }));
  }
  return Report;
}

nlohmann::ordered_json OptionJson(const DecodedOption &Option,
                                  std::optional<std::uint32_t> VariableAttributes) {
  // The ordered type keeps the keys in this sequence. WTF-8 can carry a lone surrogate, which
  // UTF-8 cannot. The variable_attributes key is present even without a value, as null, where the
  // report leaves its line out.
  return {{"attributes", Option.Attributes},
          {"description", sim::Wtf8FromWide(Option.Description)},
          {"paths", Option.Paths},
          {"optional_data_hex", sim::FormatHex(Option.OptionalData)},
          {"variable_attributes", VariableAttributes ? nlohmann::ordered_json(*VariableAttributes)
                                                     : nlohmann::ordered_json(nullptr)}};
}

// Blanks are dropped wherever they stand, even inside a byte, so "6 96e" reads like "69 6e".
// Anything else, a line feed included, is left for ParseHex to judge.
std::optional<Bytes> ParseSpacedHex(std::string_view Text) {
  std::string Digits;
  for (char Character : Text) {
    if (Character != ' ' && Character != '\t') {
      Digits.push_back(Character);
    }
  }
  return sim::ParseHex(Digits);
}

std::optional<Bytes> TextAsOptionalData(const std::string &Text) {
  const auto Wide = sim::DecodeUtf8(Text);
  if (!Wide) {
    return std::nullopt;
  }
  Bytes Data;
  // Each UTF-16 unit gives two bytes: "ini" becomes 69 00 6e 00 69 00, and a character beyond
  // U+FFFF takes four bytes as its surrogate pair.
  for (char16_t Character : *Wide) {
    PutLittleEndian(Data, Character, sizeof(char16_t));
  }
  return Data;
}

std::variant<Bytes, Failure> OptionPathBytes(const std::string &Text, bool Strict) {
  if (TrimLine(Text).empty()) {
    return Failure{"an empty path (it would hold its end node alone)"};
  }
  // What a machine will boot is never built from an argument the library did not read whole.
  const LineResult Built = FromText(Text, {.Strict = Strict, .CheckArguments = true});
  // Both refusals must be ruled out before Output, which is hex text, is dereferenced and turned
  // back into bytes.
  if (Built.Error) {
    return *Built.Error;
  }
  if (Built.Strict) {
    return Failure{Built.Strict->Message, Built.Strict->Kind, Built.Strict->At};
  }
  return *sim::ParseHex(*Built.Output);
}

// Attributes 1, description "A" and the path list 7f ff 04 00 give 01 00 00 00, 04 00, 41 00 00
// 00, 7f ff 04 00: 14 bytes. Optional data has no length field of its own; it is whatever follows
// the list.
Bytes LoadOptionBytes(std::uint32_t Attributes, const std::u16string &Description,
                      const Bytes &PathList, const Bytes &OptionalData) {
  Bytes Option;
  PutLittleEndian(Option, Attributes, sizeof(std::uint32_t));
  // Keeps 16 bits only, so a list of 65536 bytes would be recorded as 0. BuildLoadOption refuses
  // such a list beforehand.
  PutLittleEndian(Option, static_cast<std::uint32_t>(PathList.size()), sizeof(std::uint16_t));
  for (char16_t Character : Description) {
    PutLittleEndian(Option, Character, sizeof(char16_t));
  }
  PutLittleEndian(Option, 0, sizeof(char16_t));
  Option.insert(Option.end(), PathList.begin(), PathList.end());
  Option.insert(Option.end(), OptionalData.begin(), OptionalData.end());
  return Option;
}

// Checks the description, then the paths in order, then their total size, and returns the first
// fault found.
std::variant<Bytes, Failure> BuildLoadOption(const OptionRequest &Request) {
  std::size_t Invalid = 0;
  const auto Description = sim::DecodeUtf8(Request.Description, &Invalid);
  if (!Description) {
    // Invalid counts from 0 and the column from 1, so a bad first byte is reported at column 1.
    return Failure{"--description: invalid UTF-8 at byte column " + std::to_string(Invalid + 1),
                   PositionKind::ByteColumn, Invalid + 1};
  }
  // The description ends at its first NUL, so one inside it would make the remaining characters
  // read as the start of the path list.
  if (Description->find(u'\0') != std::u16string::npos) {
    return Failure{"--description: a NUL character"};
  }
  Bytes List;
  for (std::size_t Index = 0; Index < Request.Paths.size(); ++Index) {
    auto Path = OptionPathBytes(Request.Paths[Index], Request.Strict);
    if (auto *Fault = std::get_if<Failure>(&Path)) {
      // Paths count from 1 here, as arguments, whereas decoded paths are numbered from 0.
      Fault->Message = "--path " + std::to_string(Index + 1) + ": " + Fault->Message;
      return std::move(*Fault);
    }
    const Bytes &Built = std::get<Bytes>(Path);
    List.insert(List.end(), Built.begin(), Built.end());
  }
  // The limit is on the sum: two paths of 40000 bytes each are refused, as 80000 would be stored
  // as 14464 and a reader would split the list in the wrong place.
  if (List.size() > 0xFFFF) {
    return Failure{"the paths take " + std::to_string(List.size()) +
                   " bytes, more than FilePathListLength holds (65535)"};
  }
  return LoadOptionBytes(Request.Attributes, *Description, List, Request.OptionalData);
}

} // namespace pathtool
