// The results cache over sequences of boots that share one variable store: every situation the
// driver can find at load, what it hands back, what it locks and what it leaves in the store.
#include "support/CrossBootCases.h"

#include <gtest/gtest.h>

namespace {

using namespace driver_scenario;

class CrossBoot : public ::testing::TestWithParam<CrossBootCase> {};

TEST_P(CrossBoot, EachBootReadsHandsBackAndSavesAsExpected) {
  ExpectBoots(GetParam().Boots, testsupport::BootHostDriver);
}

INSTANTIATE_TEST_SUITE_P(Table, CrossBoot, ::testing::ValuesIn(CrossBootCases()),
                         [](const auto &Info) { return std::string(Info.param.Name); });

} // namespace
