// A boot of the real driver image: the image file is loaded into fresh memory for each boot, as
// firmware loads it, so every boot starts with the image's globals as the file has them.
#pragma once

#include "sim/Boot.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace sim {

struct ImageBootResult {
  std::optional<BootReport> Report;
  std::string Error; // the loader's refusal; the store is then untouched
};

[[nodiscard]] ImageBootResult BootImage(VariableStore &Store, const BootOptions &Options,
                                        std::span<const std::uint8_t> ImageFile,
                                        const std::string &ImageName);

} // namespace sim
