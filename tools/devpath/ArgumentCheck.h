// Whether the library read every argument of a path text whole. Its parsers read a malformed
// argument as its scanner gives it and say nothing (MAC(54:e1:ad:8f:3c:21,0x1) stores a zero
// address, IPv4(192.168.1.256) 0.0.0.0, Pci(0x11F,0x2) device 0x1F), which is right for
// firmware and wrong for a tool that writes what a machine will boot. The check builds each node
// with the library, writes it back as text with the library's converter and compares argument
// by argument: an argument passes when it is empty, is what the converter wrote (ignoring case),
// or means the same value in another spelling the scanners read whole (2048 for 0x800, 0x0781, a
// blank before a number, a lower-case GUID, 010.1.1.1). Where the converter writes another
// keyword than the one given, each argument is held to the kind of field its description says
// it fills. Nothing here is a second grammar: every value is read by the library's scanners.
#pragma once

#include "devicepath/NodeDescription.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace pathtool {

// "MAC argument 1 (MacAddress) \"54:e1:ad:8f:3c:21\"", then where it stands, then "is not read
// whole: write it as 12 hex digits, 54E1AD8F3C21".
struct ArgumentFault {
  std::size_t Index; // of the argument's first character in the text
  std::string Argument;
  std::string Problem;
};

// The names of the arguments a keyword reads, from its description: its Arguments text split at
// the commas (a last "ADR..." takes every argument from its place on), or else the names of the
// fields it reads from the text, in order.
[[nodiscard]] std::vector<std::string> ArgumentNames(const NodeDescription &Kind);

// Text must be one the library has read (a path, or one node); a pool must be attached. The first
// argument not read whole, or nothing.
[[nodiscard]] std::optional<ArgumentFault> CheckArguments(const std::u16string &Text);

} // namespace pathtool
