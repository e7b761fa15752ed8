// The devpath tool's conversions of one input line, each giving its output or one error message
// that names the position at fault.
#pragma once

#include <string>
#include <variant>

namespace pathtool {

struct Failure {
  std::string Message;
};

using Result = std::variant<std::string, Failure>;

struct TextOptions {
  bool Node = false;
  bool DisplayOnly = false;
  bool AllowShortcuts = false;
};

// Text to lowercase hex of the path, end node included, or of the one node.
Result TextToHex(const std::string &Text, bool Node);
// Hex (blanks allowed) to text.
Result HexToText(const std::string &Hex, const TextOptions &Options);

} // namespace pathtool
