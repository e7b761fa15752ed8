// Every firmware call the driver makes, failing in turn: no crash, no leak, no pool misuse, no
// notification left behind by an image that failed, and no loss of saved results. After each
// faulty boot a clean boot must end with the current results saved and never hand back others.
#include "support/DriverScenario.h"

#include <gtest/gtest.h>

namespace {

using namespace driver_scenario;
using sim::BootOptions;
using sim::BootReport;
using testsupport::BootHostDriver;

const sim::Bytes Old = {0x0D, 0x0E, 0x0F};
const sim::Bytes Current = {0xC1, 0xC2, 0xC3, 0xC4};

struct SweepCase {
  const char *Name;
  std::optional<UINT32> FlagBefore; // none: no variables at all
  sim::Timing ResultsReady;
  sim::Timing ConfigChange;
  bool ZeroSizeBlob = false; // the faulty boot's producer publishes a blob of no bytes
};

void PrintTo(const SweepCase &Case, std::ostream *Out) {
  *Out << Case.Name;
}

class FaultSweep : public ::testing::TestWithParam<SweepCase> {
protected:
  // What a boot of this case starts from. A store with a flag also holds saved results: the old
  // ones when the flag says changed, the current ones when it says 0.
  sim::VariableStore StoreBefore() const {
    sim::VariableStore Store;
    const SweepCase &Case = GetParam();
    if (Case.FlagBefore) {
      const UINT32 Flag = *Case.FlagBefore;
      Store.Put({ResultsVariableName, ResultsVariableGuid, CacheVariableAttributes,
                 Flag == 0 ? Current : Old});
      Store.Put({ConfigChangeVariableName, ConfigChangeVariableGuid, CacheVariableAttributes,
                 sim::Bytes(reinterpret_cast<const UINT8 *>(&Flag),
                            reinterpret_cast<const UINT8 *>(&Flag) + 4)});
    }
    return Store;
  }

  BootOptions Options(std::uint64_t FailCall, bool ZeroSizeBlob = false) const {
    BootOptions Boot;
    Boot.Results = ZeroSizeBlob ? sim::Bytes{} : Current;
    Boot.ResultsReady = GetParam().ResultsReady;
    Boot.ConfigChange = GetParam().ConfigChange;
    Boot.FailCallNumber = FailCall;
    return Boot;
  }
};

TEST_P(FaultSweep, EveryFailingCallEndsCleanlyAndLosesNoResults) {
  sim::VariableStore Clean = StoreBefore();
  const std::uint64_t Calls =
      BootHostDriver(Clean, Options(0, GetParam().ZeroSizeBlob)).FirmwareCalls;
  ASSERT_GT(Calls, 5u);

  for (std::uint64_t Failing = 1; Failing <= Calls; ++Failing) {
    SCOPED_TRACE("failing call " + std::to_string(Failing));
    sim::VariableStore Store = StoreBefore();
    const auto SavedBefore = StoredBytes(Store, ResultsVariableName, ResultsVariableGuid);
    const BootReport Report = BootHostDriver(Store, Options(Failing, GetParam().ZeroSizeBlob));

    EXPECT_TRUE(Report.Violations.empty()) << ::testing::PrintToString(Report.Violations);
    EXPECT_LE(Report.LiveBlocks.size(), 1u) << "only the read buffer may stay";
    if (Report.HandedBack) {
      EXPECT_EQ(Report.HandedBackData, Current);
    }
    const auto SavedAfter = StoredBytes(Store, ResultsVariableName, ResultsVariableGuid);
    if (SavedBefore) {
      ASSERT_TRUE(SavedAfter.has_value()) << "saved results were lost";
      EXPECT_TRUE(*SavedAfter == *SavedBefore || *SavedAfter == Current);
    }
    if (StoredFlag(Store) == 0u) {
      EXPECT_EQ(SavedAfter, Current) << "the flag says current, the saved copy is not";
    }

    const BootReport Next = BootHostDriver(Store, Options(0));
    EXPECT_EQ(Next.EntryStatus, EFI_SUCCESS);
    if (Next.HandedBack) {
      EXPECT_EQ(Next.HandedBackData, Current);
    }
    EXPECT_EQ(StoredBytes(Store, ResultsVariableName, ResultsVariableGuid), Current);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Boots, FaultSweep,
    ::testing::Values(
        SweepCase{"FirstBoot", std::nullopt, sim::Timing::AfterLoad, sim::Timing::Never},
        SweepCase{"UnchangedBoot", 0, sim::Timing::AfterLoad, sim::Timing::Never},
        SweepCase{"UnchangedBootWithALateChange", 0, sim::Timing::AfterLoad,
                  sim::Timing::AfterLoad},
        SweepCase{"ChangedInThePreviousBoot", 2, sim::Timing::AfterLoad, sim::Timing::Never},
        SweepCase{"ChangedBeforeLoad", 0, sim::Timing::AfterLoad, sim::Timing::BeforeLoad},
        // A save of no bytes would delete the old copy and the flag would say current.
        SweepCase{"ZeroSizeBlobAfterAChange", 2, sim::Timing::AfterLoad, sim::Timing::Never, true},
        SweepCase{"ZeroSizeBlobOnAFirstBoot", std::nullopt, sim::Timing::AfterLoad,
                  sim::Timing::Never, true}),
    [](const auto &Info) { return std::string(Info.param.Name); });

} // namespace
