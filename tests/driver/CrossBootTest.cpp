// The results cache over sequences of boots that share one variable store: every situation the
// driver can find at load, what it hands back, what it locks and what it leaves in the store.
#include "support/CrossBootCases.h"

#include <gtest/gtest.h>

namespace {

using namespace driver_scenario;

class CrossBoot : public ::testing::TestWithParam<CrossBootCase> {};

TEST_P(CrossBoot, EachBootReadsHandsBackAndSavesAsExpected) {
  sim::VariableStore Store;
  int Number = 0;
  for (const Step &Boot : GetParam().Boots) {
    SCOPED_TRACE("boot " + std::to_string(++Number));
    if (Boot.Prepare) {
      Boot.Prepare(Store);
    }
    const sim::BootReport Report = testing_support::BootHostDriver(Store, Boot.Options);
    ExpectStep(Boot, Report, Store);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, CrossBoot, ::testing::ValuesIn(CrossBootCases()),
                         [](const auto &Info) { return std::string(Info.param.Name); });

} // namespace
