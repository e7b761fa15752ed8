// The devpath tool's conversions of one input line, each giving its output or one error that
// names the position at fault, and, when asked, the check that the output reads back into the
// input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace pathtool {

// Where a fault lies: a character of the line (from 1, a surrogate pair being one), a byte of
// the line (for bytes that are not UTF-8), or a byte of the decoded path (from 0, its offset).
enum class PositionKind { None, Column, ByteColumn, Byte };

struct Failure {
  std::string Message; // the whole message, position included
  PositionKind Kind = PositionKind::None;
  std::size_t At = 0;
};

// The other way round did not give the input back.
struct Mismatch {
  std::string Message;  // what differs, where
  std::string ReadBack; // the text (from-text) or hex (to-text) the output reads back as; empty
                        // when it does not read back at all
  PositionKind Kind = PositionKind::None;
  std::size_t At = 0; // the first column (text) or byte offset (bytes) that differs
};

struct LineResult {
  std::string Input; // the line as converted: trimmed of surrounding blanks and the line end
  std::optional<std::string> Output; // hex for from-text, text for to-text
  std::optional<Failure> Error;
  std::optional<Mismatch> Strict; // only when the check was asked for and failed
};

struct TextOptions {
  bool Node = false;
  bool DisplayOnly = false;
  bool AllowShortcuts = false;
  bool Strict = false;
};

// Blanks (spaces and tabs) and line ends (CR, LF) around a line are not part of it.
[[nodiscard]] std::string TrimLine(const std::string &Line);

// Text (UTF-8) to lowercase hex of the path, end node included, or of the one node. With
// Strict, the bytes are converted back to text (with the same Node flag) and must give the
// text given.
[[nodiscard]] LineResult FromText(const std::string &Line, const TextOptions &Options);
// Hex (blanks allowed) to text. With Strict, the text is converted back to bytes and must give
// the bytes given.
[[nodiscard]] LineResult ToText(const std::string &Line, const TextOptions &Options);

// A line of hex (blanks allowed), trimmed, decoded and checked as to-text checks it, as bytes;
// Trimmed receives the line as read.
[[nodiscard]] std::variant<std::vector<std::uint8_t>, Failure> HexLineBytes(const std::string &Line,
                                                                            std::string &Trimmed);

// Every keyword of the text-to-node table with the node it builds and the arguments it reads.
struct KeywordInfo {
  std::string Keyword;
  std::optional<unsigned> Type;    // none: taken from the first argument
  std::optional<unsigned> SubType; // none: taken from an argument
  std::vector<std::string> Arguments;
};
[[nodiscard]] std::vector<KeywordInfo> Keywords();

} // namespace pathtool
