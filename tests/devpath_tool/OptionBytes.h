// Load options and efivarfs files laid out by hand for the tool's tests, field by field, so that
// no expected byte comes from the code under test.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace optionbytes {

using Bytes = std::vector<std::uint8_t>;

// "01 01 06 00" or "01010600"; blanks are ignored.
inline Bytes Hex(std::string_view Text) {
  Bytes Data;
  int High = -1;
  for (char Digit : Text) {
    if (Digit == ' ') {
      continue;
    }
    const int Value = Digit <= '9' ? Digit - '0' : (Digit | 0x20) - 'a' + 10;
    if (High < 0) {
      High = Value;
    } else {
      Data.push_back(static_cast<std::uint8_t>(High << 4 | Value));
      High = -1;
    }
  }
  return Data;
}

inline void Append(Bytes &To, const Bytes &From) {
  To.insert(To.end(), From.begin(), From.end());
}

inline void PutLittleEndian(Bytes &To, std::uint64_t Value, int Width) {
  for (int Index = 0; Index < Width; ++Index) {
    To.push_back(static_cast<std::uint8_t>(Value >> (8 * Index)));
  }
}

inline Bytes Utf16(std::u16string_view Text) {
  Bytes Data;
  for (char16_t Character : Text) {
    PutLittleEndian(Data, Character, 2);
  }
  return Data;
}

// Attributes, FilePathListLength (the list's size unless given), the description and its NUL,
// the list, the optional data.
inline Bytes Option(std::uint32_t Attributes, std::u16string_view Description, const Bytes &List,
                    const Bytes &OptionalData, int ListLength = -1) {
  Bytes Data;
  PutLittleEndian(Data, Attributes, 4);
  PutLittleEndian(Data,
                  ListLength < 0 ? static_cast<std::uint32_t>(List.size())
                                 : static_cast<std::uint32_t>(ListLength),
                  2);
  Append(Data, Utf16(Description));
  PutLittleEndian(Data, 0, 2);
  Append(Data, List);
  Append(Data, OptionalData);
  return Data;
}

// The end of an efivarfs file's name for a variable of the global variable GUID.
inline constexpr const char *Global = "-8be4df61-93ca-11d2-aa0d-00e098032b8c";

// An efivarfs file: the attribute word, then the data.
inline std::string VariableFile(std::uint32_t Attributes, const Bytes &Data) {
  Bytes File;
  PutLittleEndian(File, Attributes, 4);
  Append(File, Data);
  return std::string(File.begin(), File.end());
}

inline const Bytes EndOfPath = Hex("7F FF 04 00");
// PciRoot(0x0)/Pci(0x1F,0x2), end node included.
inline const Bytes PciPath =
    Hex("02 01 0C 00 D0 41 03 0A 00 00 00 00  01 01 06 00 02 1F  7F FF 04 00");
// PciRoot(0x0)/Pci(0x1F,0x2)/Sata(0x0,0xFFFF,0x0), end node included.
inline const Bytes SataPath = Hex("02 01 0C 00 D0 41 03 0A 00 00 00 00  01 01 06 00 02 1F"
                                  "  03 12 0A 00 00 00 FF FF 00 00  7F FF 04 00");

} // namespace optionbytes
