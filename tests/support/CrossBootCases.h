// The cross-boot table of the results cache: sequences of boots over one variable store, every
// situation the driver can find at load, with what each boot must hand back, lock and leave in
// the store. The host build and the real image both run it.
#pragma once

#include "support/DriverScenario.h"

#include <ostream>
#include <vector>

namespace driver_scenario {

struct CrossBootCase {
  const char *Name;
  std::vector<Step> Boots;
};

// Test listings name a case, not its bytes.
inline void PrintTo(const CrossBootCase &Case, std::ostream *Out) {
  *Out << Case.Name;
}

const std::vector<CrossBootCase> &CrossBootCases();

} // namespace driver_scenario
