// What bootsim prints for one boot: a short human report, or one JSON object a line for scripts.
#pragma once

#include "sim/Boot.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <ostream>

namespace bootsim {

struct ReportedBoot {
  int Number = 0; // 1-based
  const sim::BootOptions &Options;
  const sim::BootReport &Report;
  const sim::VariableStore &StoreAfter;
  std::optional<sim::Bytes> HobList; // as the boot was given it; null when none was published
};

[[nodiscard]] nlohmann::ordered_json BootJson(const ReportedBoot &Boot, bool WithTrace);
void PrintBootText(std::ostream &Out, const ReportedBoot &Boot, bool WithTrace);

} // namespace bootsim
