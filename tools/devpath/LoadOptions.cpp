// Load options through the library's splitter and walkers, against a fresh simulated firmware
// that supplies the pool. Every fault names the byte of the option's data where it lies.
#include "LoadOptions.h"

#include "base/ServiceTables.h"
#include "devicepath/LoadOption.h"
#include "devicepath/PathText.h"
#include "sim/Firmware.h"

#include <cstdio>

namespace pathtool {
namespace {

using sim::Bytes;

constexpr std::size_t AttributeWordSize = 4;
constexpr std::size_t ListLengthOffset = 4;

std::uint32_t LittleEndian(const std::uint8_t *Data, std::size_t Width) {
  std::uint32_t Value = 0;
  for (std::size_t Index = 0; Index < Width; ++Index) {
    Value |= static_cast<std::uint32_t>(Data[Index]) << (8 * Index);
  }
  return Value;
}

void PutLittleEndian(Bytes &Data, std::uint32_t Value, std::size_t Width) {
  for (std::size_t Index = 0; Index < Width; ++Index) {
    Data.push_back(static_cast<std::uint8_t>(Value >> (8 * Index)));
  }
}

Failure AtByte(const std::string &What, std::size_t Offset) {
  return Failure{What + " at byte " + std::to_string(Offset) + " of the load option",
                 PositionKind::Byte, Offset};
}

std::string Plural(std::size_t Count, const char *One, const char *Many) {
  return std::to_string(Count) + " " + (Count == 1 ? One : Many);
}

// What a refused split means, from its status, where it stopped and the fields found before.
Failure SplitFault(const Bytes &Data, EFI_STATUS Status, std::size_t Position,
                   const LoadOptionFields &Fields) {
  const std::size_t Size = Data.size();
  if (Size < LoadOptionDescriptionOffset) {
    return AtByte("the load option is " + Plural(Size, "byte", "bytes") +
                      ", too short for Attributes and FilePathListLength (6 bytes)",
                  Position);
  }
  // The description was found when its end, the list's start, was recorded.
  if (Fields.FilePathListOffset == 0) {
    return AtByte("the description has no NUL before the data end", Position);
  }
  const std::size_t ListStart = Fields.FilePathListOffset;
  const std::size_t ListEnd = ListStart + Fields.FilePathListLength;
  if (Status == EFI_BUFFER_TOO_SMALL && Position == ListLengthOffset) {
    return AtByte("FilePathListLength " + std::to_string(Fields.FilePathListLength) +
                      " runs past the data (" + Plural(Size - ListStart, "byte", "bytes") +
                      " after the description)",
                  Position);
  }
  if (Status == EFI_NOT_FOUND) {
    return AtByte(Fields.FilePathListLength == 0
                      ? std::string("the path list is empty (FilePathListLength 0)")
                      : std::string("the path list ends without the end node of its last path"),
                  Position);
  }
  const std::size_t Left = ListEnd - Position;
  if (Left < 4) {
    return AtByte("a node header runs past the path list (" + Plural(Left, "byte", "bytes") +
                      " left in it)",
                  Position);
  }
  const std::size_t Length = Data[Position + 2] | Data[Position + 3] << 8;
  if (Status == EFI_BAD_BUFFER_SIZE) {
    return AtByte("node Length " + std::to_string(Length) + " is below 4", Position);
  }
  return AtByte("a node runs past the path list (Length " + std::to_string(Length) + ", " +
                    Plural(Left, "byte", "bytes") + " left in it)",
                Position);
}

std::string Hex32(std::uint32_t Value) {
  char Text[16];
  std::snprintf(Text, sizeof(Text), "0x%08X", Value);
  return Text;
}

struct FlagName {
  std::uint32_t Bit;
  const char *Name;
};

// The names of the bits Flags sets, then any bits left over in hex.
std::string NameBits(std::uint32_t Value, const FlagName *Flags, std::size_t Count,
                     std::string Names = {}) {
  const auto Add = [&Names](const std::string &Name) {
    Names += (Names.empty() ? "" : ", ") + Name;
  };
  std::uint32_t Left = Value;
  for (std::size_t Index = 0; Index < Count; ++Index) {
    if ((Value & Flags[Index].Bit) != 0) {
      Add(Flags[Index].Name);
      Left &= ~Flags[Index].Bit;
    }
  }
  if (Left != 0) {
    Add("unnamed bits " + Hex32(Left));
  }
  return Names;
}

bool IsPrintableCharacter(char32_t Code) {
  return Code >= 0x20 && Code != 0x7F && !(Code >= 0x80 && Code < 0xA0) && Code != 0xFFFE &&
         Code != 0xFFFF;
}

std::optional<std::u16string> AsciiText(const Bytes &Data, std::size_t Size) {
  std::u16string Text;
  for (std::size_t Index = 0; Index < Size; ++Index) {
    if (Data[Index] < 0x20 || Data[Index] > 0x7E) {
      return std::nullopt;
    }
    Text.push_back(static_cast<char16_t>(Data[Index]));
  }
  return Text;
}

// Most binary data of an even size passes for UTF-16 of rare scripts (a GUID gives eight CJK
// characters), so only text that is at least half ASCII, as command lines and file names are,
// counts as text.
std::optional<std::u16string> Utf16Text(const Bytes &Data, std::size_t Size) {
  std::u16string Text;
  for (std::size_t Index = 0; Index + 1 < Size; Index += 2) {
    Text.push_back(static_cast<char16_t>(Data[Index] | Data[Index + 1] << 8));
  }
  std::size_t Characters = 0, Ascii = 0;
  for (std::size_t Index = 0; Index < Text.size(); ++Index, ++Characters) {
    const char32_t Code = Text[Index];
    if (Code >= 0xD800 && Code < 0xDC00 && Index + 1 < Text.size() && Text[Index + 1] >= 0xDC00 &&
        Text[Index + 1] < 0xE000) {
      ++Index;
      continue;
    }
    if ((Code >= 0xD800 && Code < 0xE000) || !IsPrintableCharacter(Code)) {
      return std::nullopt;
    }
    Ascii += Code < 0x7F ? 1 : 0;
  }
  if (2 * Ascii < Characters) {
    return std::nullopt;
  }
  return Text;
}

} // namespace

std::optional<VariableData> SplitVariableFile(const std::string &Contents) {
  if (Contents.size() < AttributeWordSize) {
    return std::nullopt;
  }
  const auto *Start = reinterpret_cast<const std::uint8_t *>(Contents.data());
  return VariableData{LittleEndian(Start, AttributeWordSize),
                      Bytes(Start + AttributeWordSize, Start + Contents.size())};
}

Failure InFile(Failure Fault) {
  if (Fault.Kind == PositionKind::Byte) {
    Fault.Message += " (byte " + std::to_string(Fault.At + AttributeWordSize) + " of the file)";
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
  sim::Firmware Firmware;
  Firmware.AttachGlobals();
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
  static constexpr FlagName Flags[] = {
      {LoadOptionActive, "ACTIVE"},
      {LoadOptionForceReconnect, "FORCE_RECONNECT"},
      {LoadOptionHidden, "HIDDEN"},
  };
  const std::uint32_t Category = Attributes & LoadOptionCategoryMask;
  std::string Names = NameBits(Attributes & ~LoadOptionCategoryMask, Flags, std::size(Flags));
  const std::string CategoryName = Category == 0 ? "CATEGORY_BOOT"
                                   : Category == LoadOptionCategoryApplication
                                       ? "CATEGORY_APP"
                                       : "CATEGORY " + Hex32(Category);
  return Names + (Names.empty() ? "" : ", ") + CategoryName;
}

std::string VariableAttributeNames(std::uint32_t Attributes) {
  static constexpr FlagName Flags[] = {
      {0x01, "NON_VOLATILE"},
      {0x02, "BOOTSERVICE_ACCESS"},
      {0x04, "RUNTIME_ACCESS"},
      {0x08, "HARDWARE_ERROR_RECORD"},
      {0x10, "AUTHENTICATED_WRITE_ACCESS"},
      {0x20, "TIME_BASED_AUTHENTICATED_WRITE_ACCESS"},
      {0x40, "APPEND_WRITE"},
      {0x80, "ENHANCED_AUTHENTICATED_ACCESS"},
  };
  const std::string Names = NameBits(Attributes, Flags, std::size(Flags));
  return Names.empty() ? "none" : Names;
}

std::optional<DataText> OptionalDataText(const Bytes &Data) {
  // Printable ASCII first: UTF-16 of Latin text has a zero byte in every character, so it is
  // never ASCII, while ASCII of an even length could pass for UTF-16 of other scripts.
  std::size_t Size = Data.size();
  if (Size > 0 && Data[Size - 1] == 0) {
    --Size;
  }
  if (Size > 0) {
    if (auto Text = AsciiText(Data, Size)) {
      return DataText{"ASCII", *Text};
    }
  }
  Size = Data.size();
  if (Size % 2 != 0) {
    return std::nullopt;
  }
  if (Size >= 2 && Data[Size - 2] == 0 && Data[Size - 1] == 0) {
    Size -= 2;
  }
  if (Size > 0) {
    if (auto Text = Utf16Text(Data, Size)) {
      return DataText{"UTF-16", *Text};
    }
  }
  return std::nullopt;
}

std::string SpacedHex(const std::uint8_t *Data, std::size_t Size) {
  std::string Text;
  for (std::size_t Index = 0; Index < Size; ++Index) {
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
  const auto Line = [&](const std::string &Name, const std::string &Value) {
    Report += Indent + Name + ": " + sim::EscapeForMessage(Value) + "\n";
  };
  Line("attributes",
       Hex32(Option.Attributes) + " (" + OptionAttributeNames(Option.Attributes) + ")");
  // A description that cannot be printed as it is shows quoted, under a name of its own, so no
  // description can be mistaken for another.
  if (sim::IsPrintableText(Option.Description)) {
    Line("description", sim::Utf8FromWide(Option.Description));
  } else {
    Report += Indent + "description (escaped): " + sim::QuotedText(Option.Description) + "\n";
  }
  for (std::size_t Index = 0; Index < Option.Paths.size(); ++Index) {
    Line("path " + std::to_string(Index), Option.Paths[Index]);
  }
  const Bytes &Data = Option.OptionalData;
  Line("optional data", Data.empty() ? std::string("none")
                                     : Plural(Data.size(), "byte", "bytes") + ": " +
                                           SpacedHex(Data.data(), Data.size()));
  if (const auto Text = OptionalDataText(Data)) {
    Line(std::string("optional data as ") + Text->Encoding, sim::Utf8FromWide(Text->Text));
  }
  if (VariableAttributes) {
    Line("variable attributes",
         Hex32(*VariableAttributes) + " (" + VariableAttributeNames(*VariableAttributes) + ")");
  }
  return Report;
}

nlohmann::ordered_json OptionJson(const DecodedOption &Option,
                                  std::optional<std::uint32_t> VariableAttributes) {
  return {{"attributes", Option.Attributes},
          {"description", sim::Wtf8FromWide(Option.Description)},
          {"paths", Option.Paths},
          {"optional_data_hex", sim::FormatHex(Option.OptionalData)},
          {"variable_attributes", VariableAttributes ? nlohmann::ordered_json(*VariableAttributes)
                                                     : nlohmann::ordered_json(nullptr)}};
}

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
  for (char16_t Character : *Wide) {
    PutLittleEndian(Data, Character, sizeof(char16_t));
  }
  return Data;
}

std::variant<Bytes, Failure> BuildLoadOption(const OptionRequest &Request) {
  std::size_t Invalid = 0;
  const auto Description = sim::DecodeUtf8(Request.Description, &Invalid);
  if (!Description) {
    return Failure{"--description: invalid UTF-8 at byte column " + std::to_string(Invalid + 1),
                   PositionKind::ByteColumn, Invalid + 1};
  }
  if (Description->find(u'\0') != std::u16string::npos) {
    return Failure{"--description: a NUL character"};
  }
  Bytes List;
  for (std::size_t Index = 0; Index < Request.Paths.size(); ++Index) {
    const std::string Which = "--path " + std::to_string(Index + 1) + ": ";
    if (TrimLine(Request.Paths[Index]).empty()) {
      return Failure{Which + "an empty path (it would hold its end node alone)"};
    }
    // What a machine will boot is never built from an argument the library did not read whole.
    const LineResult Built =
        FromText(Request.Paths[Index], {.Strict = Request.Strict, .CheckArguments = true});
    if (Built.Error) {
      Failure Fault = *Built.Error;
      Fault.Message = Which + Fault.Message;
      return Fault;
    }
    if (Built.Strict) {
      return Failure{Which + Built.Strict->Message, Built.Strict->Kind, Built.Strict->At};
    }
    const Bytes Path = *sim::ParseHex(*Built.Output);
    List.insert(List.end(), Path.begin(), Path.end());
  }
  if (List.size() > 0xFFFF) {
    return Failure{"the paths take " + std::to_string(List.size()) +
                   " bytes, more than FilePathListLength holds (65535)"};
  }
  Bytes Option;
  PutLittleEndian(Option, Request.Attributes, sizeof(std::uint32_t));
  PutLittleEndian(Option, static_cast<std::uint32_t>(List.size()), sizeof(std::uint16_t));
  for (char16_t Character : *Description) {
    PutLittleEndian(Option, Character, sizeof(char16_t));
  }
  PutLittleEndian(Option, 0, sizeof(char16_t));
  Option.insert(Option.end(), List.begin(), List.end());
  Option.insert(Option.end(), Request.OptionalData.begin(), Request.OptionalData.end());
  return Option;
}

} // namespace pathtool
