// Text conversions for the simulation and its tools.
#include "sim/Text.h"

#include <array>
#include <cstdio>

namespace sim {

std::u16string WideFromUtf8(std::string_view Text) {
  std::u16string Wide;
  for (std::size_t Index = 0; Index < Text.size();) {
    const auto Lead = static_cast<unsigned char>(Text[Index]);
    std::uint32_t Code = Lead;
    std::size_t Extra = 0;
    if (Lead >= 0xF0) {
      Code = Lead & 0x07;
      Extra = 3;
    } else if (Lead >= 0xE0) {
      Code = Lead & 0x0F;
      Extra = 2;
    } else if (Lead >= 0xC0) {
      Code = Lead & 0x1F;
      Extra = 1;
    }
    ++Index;
    for (; Extra != 0 && Index < Text.size(); --Extra, ++Index) {
      Code = (Code << 6) | (static_cast<unsigned char>(Text[Index]) & 0x3F);
    }
    if (Code >= 0x10000) {
      Code -= 0x10000;
      Wide.push_back(static_cast<char16_t>(0xD800 + (Code >> 10)));
      Wide.push_back(static_cast<char16_t>(0xDC00 + (Code & 0x3FF)));
    } else {
      Wide.push_back(static_cast<char16_t>(Code));
    }
  }
  return Wide;
}

std::string Utf8FromWide(std::u16string_view Text) {
  std::string Narrow;
  for (std::size_t Index = 0; Index < Text.size(); ++Index) {
    std::uint32_t Code = Text[Index];
    if (Code >= 0xD800 && Code < 0xDC00 && Index + 1 < Text.size() && Text[Index + 1] >= 0xDC00 &&
        Text[Index + 1] < 0xE000) {
      Code = 0x10000 + ((Code - 0xD800) << 10) + (Text[Index + 1] - 0xDC00);
      ++Index;
    }
    if (Code < 0x80) {
      Narrow.push_back(static_cast<char>(Code));
    } else if (Code < 0x800) {
      Narrow.push_back(static_cast<char>(0xC0 | (Code >> 6)));
      Narrow.push_back(static_cast<char>(0x80 | (Code & 0x3F)));
    } else if (Code < 0x10000) {
      Narrow.push_back(static_cast<char>(0xE0 | (Code >> 12)));
      Narrow.push_back(static_cast<char>(0x80 | ((Code >> 6) & 0x3F)));
      Narrow.push_back(static_cast<char>(0x80 | (Code & 0x3F)));
    } else {
      Narrow.push_back(static_cast<char>(0xF0 | (Code >> 18)));
      Narrow.push_back(static_cast<char>(0x80 | ((Code >> 12) & 0x3F)));
      Narrow.push_back(static_cast<char>(0x80 | ((Code >> 6) & 0x3F)));
      Narrow.push_back(static_cast<char>(0x80 | (Code & 0x3F)));
    }
  }
  return Narrow;
}

std::u16string WideFromPointer(const CHAR16 *Text) {
  return Text == nullptr ? std::u16string() : std::u16string(Text);
}

std::string FormatGuid(const EFI_GUID &Guid) {
  std::array<char, 37> Text{};
  std::snprintf(Text.data(), Text.size(), "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                Guid.Data1, Guid.Data2, Guid.Data3, Guid.Data4[0], Guid.Data4[1], Guid.Data4[2],
                Guid.Data4[3], Guid.Data4[4], Guid.Data4[5], Guid.Data4[6], Guid.Data4[7]);
  return Text.data();
}

namespace {

int HexValue(char Digit) {
  if (Digit >= '0' && Digit <= '9') {
    return Digit - '0';
  }
  if (Digit >= 'a' && Digit <= 'f') {
    return Digit - 'a' + 10;
  }
  if (Digit >= 'A' && Digit <= 'F') {
    return Digit - 'A' + 10;
  }
  return -1;
}

std::optional<std::uint64_t> ParseHexField(std::string_view Text) {
  std::uint64_t Value = 0;
  for (char Digit : Text) {
    const int Nibble = HexValue(Digit);
    if (Nibble < 0) {
      return std::nullopt;
    }
    Value = (Value << 4) | static_cast<std::uint64_t>(Nibble);
  }
  return Value;
}

} // namespace

std::optional<EFI_GUID> ParseGuid(std::string_view Text) {
  // 8-4-4-4-12 hex digits.
  if (Text.size() != 36 || Text[8] != '-' || Text[13] != '-' || Text[18] != '-' ||
      Text[23] != '-') {
    return std::nullopt;
  }
  const auto Data1 = ParseHexField(Text.substr(0, 8));
  const auto Data2 = ParseHexField(Text.substr(9, 4));
  const auto Data3 = ParseHexField(Text.substr(14, 4));
  const auto Clock = ParseHexField(Text.substr(19, 4));
  const auto Node = ParseHexField(Text.substr(24, 12));
  if (!Data1 || !Data2 || !Data3 || !Clock || !Node) {
    return std::nullopt;
  }
  EFI_GUID Guid{
      static_cast<UINT32>(*Data1), static_cast<UINT16>(*Data2), static_cast<UINT16>(*Data3), {}};
  Guid.Data4[0] = static_cast<UINT8>(*Clock >> 8);
  Guid.Data4[1] = static_cast<UINT8>(*Clock);
  for (int Index = 0; Index < 6; ++Index) {
    Guid.Data4[2 + Index] = static_cast<UINT8>(*Node >> (8 * (5 - Index)));
  }
  return Guid;
}

std::string FormatHex(const Bytes &Data) {
  static constexpr char Digits[] = "0123456789abcdef";
  std::string Text;
  Text.reserve(Data.size() * 2);
  for (std::uint8_t Byte : Data) {
    Text.push_back(Digits[Byte >> 4]);
    Text.push_back(Digits[Byte & 0x0F]);
  }
  return Text;
}

std::optional<Bytes> ParseHex(std::string_view Text) {
  if (Text.size() % 2 != 0) {
    return std::nullopt;
  }
  Bytes Data;
  Data.reserve(Text.size() / 2);
  for (std::size_t Index = 0; Index < Text.size(); Index += 2) {
    const int High = HexValue(Text[Index]);
    const int Low = HexValue(Text[Index + 1]);
    if (High < 0 || Low < 0) {
      return std::nullopt;
    }
    Data.push_back(static_cast<std::uint8_t>((High << 4) | Low));
  }
  return Data;
}

std::string StatusName(EFI_STATUS Status) {
  struct Row {
    EFI_STATUS Status;
    const char *Name;
  };
  static constexpr Row Names[] = {
      {EFI_SUCCESS, "EFI_SUCCESS"},
      {EFI_LOAD_ERROR, "EFI_LOAD_ERROR"},
      {EFI_INVALID_PARAMETER, "EFI_INVALID_PARAMETER"},
      {EFI_UNSUPPORTED, "EFI_UNSUPPORTED"},
      {EFI_BAD_BUFFER_SIZE, "EFI_BAD_BUFFER_SIZE"},
      {EFI_BUFFER_TOO_SMALL, "EFI_BUFFER_TOO_SMALL"},
      {EFI_NOT_READY, "EFI_NOT_READY"},
      {EFI_DEVICE_ERROR, "EFI_DEVICE_ERROR"},
      {EFI_WRITE_PROTECTED, "EFI_WRITE_PROTECTED"},
      {EFI_OUT_OF_RESOURCES, "EFI_OUT_OF_RESOURCES"},
      {EFI_NOT_FOUND, "EFI_NOT_FOUND"},
      {EFI_ACCESS_DENIED, "EFI_ACCESS_DENIED"},
      {EFI_SECURITY_VIOLATION, "EFI_SECURITY_VIOLATION"},
  };
  for (const Row &Entry : Names) {
    if (Entry.Status == Status) {
      return Entry.Name;
    }
  }
  std::array<char, 24> Text{};
  std::snprintf(Text.data(), Text.size(), "0x%016llX", Status);
  return Text.data();
}

} // namespace sim
