// The annotated dump of a device path: for each node its offset, Type and SubType, kind and
// Length, then every field its kind's description lists (offset, width, name, raw bytes and
// decoded value), then the node's text. Nothing is read past a node's Length or past the bytes
// given; what a short node lacks is named.
//
//   node 1 at byte 12: Pci, Type 0x01 (hardware), SubType 0x01, Length 6   [01 01 06 00]
//     byte 16  +4  1  Function  02  0x2 (2)
//     byte 17  +5  1  Device    1f  0x1F (31)
//     text: Pci(0x1F,0x2)
#pragma once

#include "Conversions.h"

#include "devicepath/NodeDescription.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pathtool {

struct Explanation {
  std::string Input;  // the line as read: trimmed of surrounding blanks and its line end
  std::string Report; // the dump, lines ending in "\n"; empty when the input could not be read
  std::optional<Failure> Error; // the input could not be read, or the first fault of the path
  // The same for --json: input, bytes, nodes (offset, type, subtype, length, kind, notes,
  // fields, text) and fault.
  nlohmann::ordered_json Json;
};

// HEX (hex digits and blanks only) or TEXT (a path, or with Node one node, as from-text takes
// it). For a text, the dump shows the bytes it builds.
[[nodiscard]] Explanation Explain(const std::string &Line, bool Node);

// The dump of the bytes: a whole path up to its end node, or with Node exactly one node.
[[nodiscard]] Explanation ExplainBytes(const std::vector<std::uint8_t> &Data, bool Node);

// One node's dump against the description given (null for none) rather than the tables' own,
// so that any description can be checked; the node is the first bytes of Node.
[[nodiscard]] std::string ExplainNodeWith(const std::vector<std::uint8_t> &Node,
                                          const NodeDescription *Kind);

// The decoded value of a field whose Width bytes are at Data: numbers in hex and decimal, an
// EISA ID as its ID text, a GUID in registry form, addresses in their usual notation.
[[nodiscard]] std::string FieldValueText(const NodeField &Field, const std::uint8_t *Data);

} // namespace pathtool
