// Boot entries for the devpath tool: a load option split into its fields with each path as text,
// the same fields built back into bytes, and the two ways a variable's bytes arrive (an efivarfs
// file, whose first four bytes are the variable's attribute word, or the data alone).
#pragma once

#include "Conversions.h"

#include "sim/Text.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace pathtool {

// The variable attributes an efivarfs file gets by default: non-volatile, boot-service and
// runtime access, as every Boot#### variable has.
constexpr std::uint32_t DefaultVariableAttributes = 0x7;

struct DecodedOption {
  std::uint32_t Attributes = 0;
  std::u16string Description;
  std::vector<std::string> Paths; // the text of each FilePathList entry; entry 0 boots
  sim::Bytes OptionalData;
};

// A variable's data and, for an efivarfs file, its attribute word.
struct VariableData {
  std::optional<std::uint32_t> Attributes;
  sim::Bytes Data;
};

// An efivarfs file's contents: the little-endian attribute word, then the data. Null when the
// contents are shorter than the word.
[[nodiscard]] std::optional<VariableData> SplitVariableFile(const std::string &Contents);

// The fields of the load option in Data, each path converted with DisplayOnly FALSE and
// AllowShortcuts TRUE; or what is wrong, at which byte of Data (Kind Byte).
[[nodiscard]] std::variant<DecodedOption, Failure> DecodeLoadOption(const sim::Bytes &Data);

// A fault in the data of an efivarfs file: its message also names the byte of the file.
[[nodiscard]] Failure InFile(Failure Fault);

// "ACTIVE, HIDDEN, CATEGORY_BOOT": the load option's flags by name, a category the constants do
// not name and bits no flag has in hex.
[[nodiscard]] std::string OptionAttributeNames(std::uint32_t Attributes);
// "NON_VOLATILE, BOOTSERVICE_ACCESS, RUNTIME_ACCESS", likewise for a variable's attributes.
[[nodiscard]] std::string VariableAttributeNames(std::uint32_t Attributes);

// Optional data that reads as text: printable ASCII, or else UTF-16 (little-endian, whole
// surrogate pairs) of printable characters, at least half of them ASCII; one NUL may close
// either. Null otherwise.
struct DataText {
  const char *Encoding; // "ASCII" or "UTF-16"
  std::u16string Text;  // without the closing NUL
};
[[nodiscard]] std::optional<DataText> OptionalDataText(const sim::Bytes &Data);

// The human form, one field a line, each line starting with Indent. A description holding a
// control character or a lone surrogate is shown as "description (escaped): " and its quoted
// form (sim::QuotedText); paths are printable (PrintablePathText).
[[nodiscard]] std::string OptionReport(const DecodedOption &Option,
                                       std::optional<std::uint32_t> VariableAttributes,
                                       const std::string &Indent = "");
// The --json form: attributes, description, paths, optional_data_hex, variable_attributes; the
// description exactly, for sim::DumpJson.
[[nodiscard]] nlohmann::ordered_json OptionJson(const DecodedOption &Option,
                                                std::optional<std::uint32_t> VariableAttributes);

// What make-load-option builds: the texts as given on the command line (UTF-8).
struct OptionRequest {
  std::uint32_t Attributes = 0;
  std::string Description;
  std::vector<std::string> Paths;
  sim::Bytes OptionalData;
  bool Strict = false; // each path's bytes must read back as the text given
};

// A whole path's bytes from its text (UTF-8), as a load option holds it: refused when the text
// is empty (the path would hold its end node alone) or has an argument the library does not read
// whole, and with Strict when the bytes do not read back the same through their text.
[[nodiscard]] std::variant<sim::Bytes, Failure> OptionPathBytes(const std::string &Text,
                                                                bool Strict);

// A load option's bytes: Attributes, FilePathListLength, the description and its NUL, the paths
// one after another (PathList, at most 65535 bytes), then the optional data.
[[nodiscard]] sim::Bytes LoadOptionBytes(std::uint32_t Attributes,
                                         const std::u16string &Description,
                                         const sim::Bytes &PathList,
                                         const sim::Bytes &OptionalData);

// The load option's bytes (the variable's data), or the first text that cannot be used.
[[nodiscard]] std::variant<sim::Bytes, Failure> BuildLoadOption(const OptionRequest &Request);

// The text as optional data: its UTF-16 characters, little-endian, with no terminator.
[[nodiscard]] std::optional<sim::Bytes> TextAsOptionalData(const std::string &Text);

// Hex with blanks allowed, either case; null for a stray character or an odd digit count.
[[nodiscard]] std::optional<sim::Bytes> ParseSpacedHex(std::string_view Text);

// Lowercase hex with a blank between bytes: "69 6e 69".
[[nodiscard]] std::string SpacedHex(const std::uint8_t *Data, std::size_t Size);

} // namespace pathtool
