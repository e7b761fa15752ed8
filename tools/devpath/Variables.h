// Any efivarfs file of the global-variable GUID decoded by its name, as the globally defined
// variables are laid out: load options (Boot####, Driver####, SysPrep####, PlatformRecovery####),
// device paths of one or more instances (ConIn, ConOut, ErrOut and their Dev forms), the order
// lists, BootNext and BootCurrent, Timeout, hot keys (Key####); for any other name, one line
// saying what its data are.
#pragma once

#include "LoadOptions.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <variant>

namespace pathtool {

struct DecodedVariable {
  std::string Name;   // from the file name, before the GUID
  std::string Kind;   // "load option", "device paths", "boot order", ... ("other" for the rest)
  std::string Report; // the human form, lines ending in "\n", each indented by two blanks
  nlohmann::ordered_json Value; // the same for --json
  std::uint32_t Attributes = 0;
};

// The variable in the efivarfs file Path (a name "<Name>-<guid>"), or one line saying why it
// cannot be decoded.
[[nodiscard]] std::variant<DecodedVariable, Failure> DecodeVariableFile(const std::string &Path);

} // namespace pathtool
