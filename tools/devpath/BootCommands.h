// The devpath subcommands for boot entries and annotated dumps: what each takes from the command
// line, and the run that prints its output and gives its exit status.
#pragma once

#include "BootEntries.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pathtool {

inline constexpr std::string_view ToolName = "devpath";

struct LoadOptionCommand {
  bool DataOnly = false; // the variable's data alone, not an efivarfs file
  bool HexDump = false;  // a hex dump of the file's bytes
  bool Json = false;
  std::vector<std::string> Files;
};
[[nodiscard]] int RunLoadOption(const LoadOptionCommand &Command);

struct BootEntriesCommand {
  bool Json = false;
  std::string Directory = DefaultVariableDirectory;
};
[[nodiscard]] int RunBootEntries(const BootEntriesCommand &Command);

struct MakeLoadOptionCommand {
  std::string Description;
  std::vector<std::string> Paths;
  std::string Attributes = "0x1"; // ACTIVE
  std::optional<std::string> OptionalDataHex;
  std::optional<std::string> OptionalDataText;
  bool DataOnly = false;
  bool Strict = false;
  std::optional<std::string> Output; // a file, or "-" for standard output
};
[[nodiscard]] int RunMakeLoadOption(const MakeLoadOptionCommand &Command);

struct ExplainCommand {
  bool Node = false;
  bool Json = false;
  std::optional<std::string> Binary;   // a file of the bytes themselves
  std::optional<std::string> Argument; // none or "-": one input a line on standard input
};
[[nodiscard]] int RunExplain(const ExplainCommand &Command);

struct VariableCommand {
  bool Json = false;
  std::vector<std::string> Files;
};
[[nodiscard]] int RunVariables(const VariableCommand &Command);

// Why -o FILE cannot be written, in words a user can act on, or empty (CheckReplaceable).
[[nodiscard]] std::string OutputFileProblem(const std::string &Path);

// The usage errors of the options make-load-option and boot create and edit both take.
[[nodiscard]] std::string AttributesMistake(const std::string &Given);
inline constexpr const char *OptionalDataHexMistake =
    "--optional-data-hex: malformed hex (hex digits, two a byte, blanks allowed)";

// A number of 32 bits, decimal or hexadecimal after 0x; null for anything else.
[[nodiscard]] std::optional<std::uint32_t> ParseNumber32(std::string_view Text);

} // namespace pathtool
