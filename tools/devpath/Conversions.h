// The devpath tool's conversions of one input line, each giving its output or one error that
// names the position at fault, and, when asked, the check that the output reads back into the
// input.
#pragma once

#include "efi/Types.h"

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
  // to-text: the library's own text exactly (lone surrogates as Wtf8FromWide writes them), when
  // the output differs from it because some node's text cannot be printed as it is.
  std::optional<std::string> LibraryText;
  std::optional<Failure> Error;
  std::optional<Mismatch> Strict; // only when the check was asked for and failed
};

struct TextOptions {
  bool Node = false;
  bool DisplayOnly = false;
  bool AllowShortcuts = false;
  // The bytes read back the same through the text as printed; from-text also checks arguments.
  bool Strict = false;
  // from-text: refuse an argument the library does not read whole (ArgumentCheck.h).
  bool CheckArguments = false;
};

// Blanks (spaces and tabs) and line ends (CR, LF) around a line are not part of it.
[[nodiscard]] std::string TrimLine(const std::string &Line);

// Text (UTF-8) to lowercase hex of the path, end node included, or of the one node. With
// CheckArguments or Strict, an argument the library does not read whole is an error; with
// Strict, the bytes must also read back the same through their text as to-text prints it.
[[nodiscard]] LineResult FromText(const std::string &Line, const TextOptions &Options);
// Hex (blanks allowed) to text. A node whose text holds a character that cannot be printed as it
// is (a control character, a lone surrogate) is written in the generic form of its type, which
// reads back into the same bytes. With Strict, that is a mismatch, and the text as printed must
// read back as the bytes given.
[[nodiscard]] LineResult ToText(const std::string &Line, const TextOptions &Options);
// The same for bytes already decoded; Input is what the result shows as the line.
[[nodiscard]] LineResult BytesToText(const std::vector<std::uint8_t> &Data, std::string Input,
                                     const TextOptions &Options);

// A path's text as to-text prints it (DisplayOnly off, shortcuts as asked), for callers that
// print paths of their own (load options): null with the fault when the bytes do not walk.
[[nodiscard]] std::variant<std::u16string, Failure>
PrintablePathText(const std::vector<std::uint8_t> &Data, bool AllowShortcuts);

// The fault of a walk of the path (with Node, of the one node) in Data at Offset, in the
// library's words, as the walker's Status says it; with EFI_SUCCESS, the bytes after its end.
[[nodiscard]] Failure PathFault(const std::vector<std::uint8_t> &Data, EFI_STATUS Status,
                                std::size_t Offset, bool Node);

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
