// Text conversions for the simulation and its tools.
#include "sim/Text.h"

#include <nlohmann/json.hpp>
#include <utf8.h>

#include <array>
#include <cstdio>
#include <iterator>

namespace sim {

namespace {

// Converts UTF-16 to and from UTF-8, and GUIDs, byte strings and status codes to and from text.
// The loops over UTF-16 step with CodeAt, which joins surrogate pairs and says how many units to
// advance, so a lone surrogate means the same to each of them. AppendJsonString and
// EscapeForMessage size a UTF-8 sequence by its lead byte with SequenceLength, then let
// utf8::is_valid judge it and move on by one byte if it fails. Wtf8FromWide and DumpJson belong
// together: the three bytes the first writes for a lone surrogate become a JSON escape in the
// second. Nothing is kept between calls except the list StatusNames builds once.
void AppendEscape(std::string &Out, const char *Format, unsigned Value) {
  std::array<char, 12> Text{};
  std::snprintf(Text.data(), Text.size(), Format, Value);
  Out += Text.data();
}

// The length of the UTF-8 sequence a lead byte starts; 0 for a byte that cannot lead one.
std::size_t SequenceLength(unsigned char Lead) {
  if (Lead < 0x80) {
    return 1;
  }
  // 0x80 to 0xBF only continue a sequence, and 0xC0 and 0xC1 could only start overlong forms of
  // ASCII.
  if (Lead < 0xC2) {
    return 0;
  }
  // From 0xF5 on the value would pass U+10FFFF. A length is no proof of validity: 0xED gives 3,
  // yet ED A0 80 is a surrogate, so callers still check the whole sequence.
  return Lead < 0xE0 ? 2 : Lead < 0xF0 ? 3 : Lead < 0xF5 ? 4 : 0;
}

// CodeAt joins proper pairs first, so a code from it that falls in this range is a lone half.
bool IsSurrogate(char32_t Code) {
  return Code >= 0xD800 && Code < 0xE000;
}

bool IsControl(char32_t Code) {
  return Code < 0x20 || Code == 0x7F || (Code >= 0x80 && Code < 0xA0);
}

// The code point at Index and how many units it takes; a lone surrogate is itself.
std::pair<char32_t, std::size_t> CodeAt(std::u16string_view Text, std::size_t Index) {
  const char32_t Code = Text[Index];
  // The bound is tested before the next unit is read, so a high half at the end of the text falls
  // through as a lone one. So does a low half with no high half before it.
  if (Code >= 0xD800 && Code < 0xDC00 && Index + 1 < Text.size() && Text[Index + 1] >= 0xDC00 &&
      Text[Index + 1] < 0xE000) {
    // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    return {0x10000 + ((Code - 0xD800) << 10) + (Text[Index + 1] - 0xDC00), 2};
  }
  return {Code, 1};
}

} // namespace

std::optional<std::u16string> DecodeUtf8(std::string_view Text, std::size_t *InvalidAt) {
  const auto Invalid = utf8::find_invalid(Text.begin(), Text.end());
  if (Invalid != Text.end()) {
    // Written on failure only; after a success the caller's variable still holds what it held
    // before.
    if (InvalidAt != nullptr) {
      *InvalidAt = static_cast<std::size_t>(Invalid - Text.begin());
    }
    return std::nullopt;
  }
  std::u16string Wide;
  // The unchecked conversion does no bounds or validity tests of its own and depends on
  // find_invalid having passed the whole text.
  utf8::unchecked::utf8to16(Text.begin(), Text.end(), std::back_inserter(Wide));
  return Wide;
}

std::u16string WideFromUtf8(std::string_view Text) {
  if (auto Wide = DecodeUtf8(Text)) {
    return *Wide;
  }
  std::string Valid;
  utf8::replace_invalid(Text.begin(), Text.end(), std::back_inserter(Valid));
  // The dereference relies on replace_invalid having left only valid sequences, so this second
  // decode has a value.
  return *DecodeUtf8(Valid);
}

std::string Utf8FromWide(std::u16string_view Text) {
  std::string Narrow;
  // One byte a unit is exact for ASCII; other text makes the string grow past it.
  Narrow.reserve(Text.size());
  for (std::size_t Index = 0; Index < Text.size();) {
    const auto [Code, Units] = CodeAt(Text, Index);
    Index += Units;
    if (Code < 0x80) {
      Narrow.push_back(static_cast<char>(Code));
    } else if (IsSurrogate(Code)) {
      AppendEscape(Narrow, "\\u%04X", static_cast<unsigned>(Code));
    } else {
      utf8::unchecked::append(static_cast<std::uint32_t>(Code), std::back_inserter(Narrow));
    }
  }
  return Narrow;
}

std::string Wtf8FromWide(std::u16string_view Text) {
  std::string Narrow;
  for (std::size_t Index = 0; Index < Text.size();) {
    const auto [Code, Units] = CodeAt(Text, Index);
    Index += Units;
    if (IsSurrogate(Code)) {
      // The three-byte UTF-8 pattern filled in by hand: U+DFFF gives ED BF BF. The second byte is
      // therefore between A0 and BF, which is what AppendJsonString looks for.
      Narrow.push_back(static_cast<char>(0xE0 | (Code >> 12)));
      Narrow.push_back(static_cast<char>(0x80 | ((Code >> 6) & 0x3F)));
      Narrow.push_back(static_cast<char>(0x80 | (Code & 0x3F)));
    } else {
      utf8::unchecked::append(static_cast<std::uint32_t>(Code), std::back_inserter(Narrow));
    }
  }
  return Narrow;
}

namespace {

// JSON's own escape of a string, from its bytes; a lone surrogate's three bytes as \uXXXX.
void AppendJsonString(std::string &Out, std::string_view Text) {
  Out.push_back('"');
  for (std::size_t Index = 0; Index < Text.size();) {
    const auto Byte = [&](std::size_t At) { return static_cast<unsigned char>(Text[At]); };
    const unsigned char Lead = Byte(Index);
    // ED followed by A0 to BF is an encoded surrogate, while ED 80 to ED 9F start ordinary
    // characters and must go on to the general path. This test has to come first, since is_valid
    // refuses a surrogate and it would end as U+FFFD.
    if (Lead == 0xED && Index + 2 < Text.size() && (Byte(Index + 1) & 0xE0) == 0xA0 &&
        (Byte(Index + 2) & 0xC0) == 0x80) {
      // ED B0 80 gives 0xD000 | 0x30 << 6 | 0 = 0xDC00.
      AppendEscape(Out, "\\u%04x",
                   0xD000 | (Byte(Index + 1) & 0x3F) << 6 | (Byte(Index + 2) & 0x3F));
      Index += 3;
      continue;
    }
    const std::size_t Length = SequenceLength(Lead);
    // substr stops at the end of the text, so a sequence cut short comes out smaller than Length
    // and is refused below.
    const std::string_view Sequence = Text.substr(Index, Length == 0 ? 1 : Length);
    if (Length == 0 || Sequence.size() != Length ||
        !utf8::is_valid(Sequence.begin(), Sequence.end())) {
      // These bytes are U+FFFD. Only one input byte is passed over, so the next is judged afresh:
      // E2 82 41 gives two replacements and then A.
      Out += "\xEF\xBF\xBD";
      ++Index;
      continue;
    }
    if (Length == 1) {
      // The library's own escapes for quotes, backslashes and control characters.
      const std::string Escaped = nlohmann::ordered_json(std::string(Sequence)).dump();
      // dump puts the character between quotes, which are cut off here: a newline dumps as four
      // characters, of which the middle two are kept.
      Out.append(Escaped, 1, Escaped.size() - 2);
    } else {
      Out += Sequence;
    }
    Index += Length;
  }
  Out.push_back('"');
}

} // namespace

// An empty text counts as printable, which is why ShownName tests for emptiness itself.
bool IsPrintableText(std::u16string_view Text) {
  return FirstUnprintable(Text) == std::u16string_view::npos;
}

// The index counts UTF-16 units, not characters: a tab after one surrogate pair is at 2.
std::size_t FirstUnprintable(std::u16string_view Text) {
  for (std::size_t Index = 0; Index < Text.size();) {
    const auto [Code, Units] = CodeAt(Text, Index);
    if (IsControl(Code) || IsSurrogate(Code)) {
      return Index;
    }
    Index += Units;
  }
  return std::u16string_view::npos;
}

std::string CodePointName(char32_t Code) {
  // Four digits are the minimum, so U+1F600 takes five; the array has room for the eight a 32-bit
  // value can need.
  std::array<char, 16> Text{};
  std::snprintf(Text.data(), Text.size(), "U+%04X", static_cast<unsigned>(Code));
  return Text.data();
}

std::string QuotedText(std::u16string_view Text) {
  std::string Quoted = "\"";
  for (std::size_t Index = 0; Index < Text.size();) {
    const auto [Code, Units] = CodeAt(Text, Index);
    Index += Units;
    // The backslash has to be escaped too, or a text holding a backslash and an n would look the
    // same as one holding a newline.
    if (Code == u'\\' || Code == u'"') {
      Quoted.push_back('\\');
      Quoted.push_back(static_cast<char>(Code));
    } else if (Code == u'\n') {
      Quoted += "\\n";
    } else if (Code == u'\r') {
      Quoted += "\\r";
    } else if (Code == u'\t') {
      Quoted += "\\t";
    } else if (Code < 0x20 || Code == 0x7F) {
      // Always two digits, so a digit that follows in the text is not taken for part of the
      // escape.
      AppendEscape(Quoted, "\\x%02X", static_cast<unsigned>(Code));
    } else if (IsControl(Code) || IsSurrogate(Code)) {
      // The C0 controls and DEL are gone by now, so IsControl adds only U+0080 to U+009F here.
      AppendEscape(Quoted, "\\u%04X", static_cast<unsigned>(Code));
    } else {
      utf8::unchecked::append(static_cast<std::uint32_t>(Code), std::back_inserter(Quoted));
    }
  }
  return Quoted + "\"";
}

std::string ShownName(std::u16string_view Text) {
  // An empty text is shown as a pair of quotes, since unquoted it would vanish from the message.
  const bool Plain =
      IsPrintableText(Text) && Text.find_first_of(u"\"\\") == Text.npos && !Text.empty();
  // The plain path never meets the surrogate escape of Utf8FromWide, because IsPrintableText has
  // ruled surrogates out.
  return Plain ? Utf8FromWide(Text) : QuotedText(Text);
}

// Walks containers itself, calling itself for each element, so that every string and key passes
// through AppendJsonString. The library's dump throws by default on invalid UTF-8, which includes
// the bytes of a lone surrogate, so only numbers, booleans, null and the like are left to it.
std::string DumpJson(const nlohmann::ordered_json &Value) {
  std::string Out;
  if (Value.is_string()) {
    AppendJsonString(Out, Value.get_ref<const std::string &>());
  } else if (Value.is_object()) {
    Out.push_back('{');
    bool First = true;
    // An ordered_json object yields its members in insertion order, and the output keeps it.
    for (const auto &[Key, Member] : Value.items()) {
      Out += First ? "" : ",";
      First = false;
      AppendJsonString(Out, Key);
      Out.push_back(':');
      Out += DumpJson(Member);
    }
    Out.push_back('}');
  } else if (Value.is_array()) {
    Out.push_back('[');
    bool First = true;
    for (const auto &Member : Value) {
      Out += First ? "" : ",";
      First = false;
      Out += DumpJson(Member);
    }
    Out.push_back(']');
  } else {
    Out += Value.dump();
  }
  return Out;
}

std::string EscapeForMessage(std::string_view Text) {
  std::string Safe;
  for (std::size_t Index = 0; Index < Text.size();) {
    const auto Lead = static_cast<unsigned char>(Text[Index]);
    const std::size_t Length = SequenceLength(Lead);
    if (Length == 1) {
      if (Lead == '\n') {
        Safe += "\\n";
      } else if (Lead == '\r') {
        Safe += "\\r";
      } else if (Lead == '\t') {
        Safe += "\\t";
      } else if (Lead < 0x20 || Lead == 0x7F) {
        AppendEscape(Safe, "\\x%02X", Lead);
      } else {
        // A backslash passes unchanged, so unlike QuotedText this form is for reading, not for
        // turning back into the input.
        Safe.push_back(static_cast<char>(Lead));
      }
      ++Index;
      continue;
    }
    const std::string_view Sequence = Text.substr(Index, Length);
    if (Length == 0 || Sequence.size() != Length ||
        !utf8::is_valid(Sequence.begin(), Sequence.end())) {
      // The bad byte is shown and the next one tried as a lead: a text ending in E2 82 gives
      // \xE2\x82.
      AppendEscape(Safe, "\\x%02X", Lead);
      ++Index;
      continue;
    }
    const std::uint32_t Code = utf8::unchecked::peek_next(Sequence.begin());
    if (Code < 0xA0) {
      AppendEscape(Safe, "\\u%04X", Code);
    } else {
      Safe += Sequence;
    }
    Index += Length;
  }
  return Safe;
}

std::u16string WideFromPointer(const CHAR16 *Text) {
  return Text == nullptr ? std::u16string() : std::u16string(Text);
}

std::string ByteCount(std::size_t Count) {
  return std::to_string(Count) + (Count == 1 ? " byte" : " bytes");
}

std::string FormatGuid(const EFI_GUID &Guid) {
  // 36 characters and the terminator.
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

// Does not test for overflow and reads an empty text as 0, so callers bound the length: ParseGuid
// passes at most 12 digits and ParseStatus 1 to 16.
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
  // A hyphen, space or sign inside a field makes that field null, so the length and the four
  // hyphens need no further checks.
  if (!Data1 || !Data2 || !Data3 || !Clock || !Node) {
    return std::nullopt;
  }
  EFI_GUID Guid{
      static_cast<UINT32>(*Data1), static_cast<UINT16>(*Data2), static_cast<UINT16>(*Data3), {}};
  // The fourth group is two bytes in the order written: AA0D gives AA, then 0D.
  Guid.Data4[0] = static_cast<UINT8>(*Clock >> 8);
  Guid.Data4[1] = static_cast<UINT8>(*Clock);
  for (int Index = 0; Index < 6; ++Index) {
    // The last group runs from the highest byte down: the shift is 40 for Index 0 and 0 for Index
    // 5.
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
  // An empty text passes and gives empty Bytes, not null. The even length also keeps Index + 1 in
  // range below.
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

namespace {

// The one table behind StatusName, StatusNames and ParseStatus, so a row added here reaches all
// three. Its order is the order StatusNames returns, so rows must stay sorted by value.
struct StatusRow {
  EFI_STATUS Status;
  const char *Name;
};
constexpr StatusRow StatusTable[] = {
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

} // namespace

std::string StatusName(EFI_STATUS Status) {
  for (const StatusRow &Entry : StatusTable) {
    if (Entry.Status == Status) {
      return Entry.Name;
    }
  }
  // The fallback is 18 characters long, just the most ParseStatus accepts, so an unnamed status
  // survives being written and read back.
  std::array<char, 24> Text{};
  std::snprintf(Text.data(), Text.size(), "0x%016llX", Status);
  return Text.data();
}

const std::vector<std::string> &StatusNames() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const std::vector<std::string> Names = [] {
    std::vector<std::string> All;
    for (const StatusRow &Entry : StatusTable) {
      All.emplace_back(Entry.Name);
    }
    return All;
  }();
  return Names;
}

std::optional<EFI_STATUS> ParseStatus(std::string_view Text) {
  for (const StatusRow &Entry : StatusTable) {
    if (Text == Entry.Name) {
      return Entry.Status;
    }
  }
  // Eighteen characters are the prefix and 16 digits, all that 64 bits hold. A bare 0x is refused
  // here, as ParseHexField would take the empty rest for 0.
  if (Text.size() > 2 && Text.size() <= 18 && (Text.starts_with("0x") || Text.starts_with("0X"))) {
    if (const auto Value = ParseHexField(Text.substr(2))) {
      return static_cast<EFI_STATUS>(*Value);
    }
  }
  return std::nullopt;
}

} // namespace sim
