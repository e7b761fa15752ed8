// Where the conversions and dumps take their input: one argument, a binary file, or standard
// input, which is one input a line unless its first line shows a hex dump (HexDump.h), which is
// then read whole as one input. So `xxd -p f | devpath to-text` converts one path, as does
// `devpath to-text "$(xxd -p f)"`, while a file of one hex path a line is converted line by line.
#pragma once

#include "Conversions.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace pathtool {

// One input: a line of text or hex (Number set for a line of standard input), or bytes read
// whole (from a dump or a binary file), with what names them in messages.
struct Input {
  std::optional<std::string> Line;
  std::optional<std::vector<std::uint8_t>> Bytes;
  std::optional<std::size_t> Number;
  std::string Label; // "standard input (xxd -p dump)", a file name, or empty for a line
};

// What a message about the input begins with: "line 3: " for a line of standard input, its
// label and ": " for bytes read whole, nothing for an argument.
[[nodiscard]] std::string InputPlace(const Input &Source);

// One argument as one input: its line, or the bytes of the dump it holds when it is a text of
// several lines; a Failure when such a text does not read as a dump.
[[nodiscard]] std::variant<Input, Failure> ArgumentInput(const std::string &Argument);

// Whether a first line shows a dump rather than one path of a batch: an annotated dump's offset,
// or exactly the 60 digits of an xxd -p line that is not a whole path (Node: not a whole node).
[[nodiscard]] bool FirstLineShowsDump(const std::string &Line, bool Node);

// Runs Each on every input of standard input; false when Each failed for one, or standard input
// could not be read (reported here) or did not read as the dump its first line shows. Without
// Dumps (text input), every line is an input.
[[nodiscard]] bool ForEachStandardInput(bool Node, bool Dumps,
                                        const std::function<bool(const Input &)> &Each);

// A whole file's bytes ("-" for standard input) as one input that the file names, or the
// one-line error.
[[nodiscard]] std::variant<Input, std::string> BinaryInput(const std::string &Path);

} // namespace pathtool
