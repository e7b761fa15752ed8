// Every firmware call the driver makes, failing in turn: no crash, no leak, no pool misuse, no
// notification left behind by an image that failed, and no loss of saved results. Above all, a
// configuration change published in the faulty boot is never followed by a hand-back of results
// taken before it: after each faulty boot, a clean boot hands back only the results of the
// configuration the platform is in, and ends with them saved.
#include "support/DriverScenario.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace driver_scenario;
using sim::BootOptions;
using sim::BootReport;
using sim::Timing;
using testsupport::BootHostDriver;

// The results the platform measures in each of three configurations, one after the other: the
// faulty boot loads in the second, and a change published in it leads to the third.
const sim::Bytes Old = {0x0D, 0x0E, 0x0F};
const sim::Bytes Current = {0xC1, 0xC2, 0xC3, 0xC4};
const sim::Bytes Changed = {0xE1, 0xE2};
// What an OS plants in place of the saved results.
const sim::Bytes Forged = {0xDE, 0xAD, 0xBE, 0xEF};

struct SweepCase {
  const char *Name;
  std::optional<UINT32> FlagBefore; // none: no variables at all
  Timing ResultsReady;
  Timing ConfigChange;
  bool ZeroSizeBlob = false; // the faulty boot's producer publishes a blob of no bytes
  bool Planted = false;      // both variables were created by an OS, with runtime access
};

void PrintTo(const SweepCase &Case, std::ostream *Out) {
  *Out << Case.Name;
}

// A variable as the driver wrote it: with its attributes; none for one absent or planted.
std::optional<sim::Bytes> OwnCopy(const sim::VariableStore &Store, std::u16string_view Name,
                                  const EFI_GUID &Guid) {
  const sim::Variable *Found = Store.Find(Name, Guid);
  if (Found == nullptr || Found->Attributes != CacheVariableAttributes) {
    return std::nullopt;
  }
  return Found->Data;
}

std::optional<sim::Bytes> OwnResults(const sim::VariableStore &Store) {
  return OwnCopy(Store, ResultsVariableName, ResultsVariableGuid);
}

bool FlagSaysCurrent(const sim::VariableStore &Store) {
  return OwnCopy(Store, ConfigChangeVariableName, ConfigChangeVariableGuid) == sim::Bytes(4, 0);
}

bool FreePoolFailed(const BootReport &Report) {
  return std::any_of(Report.FaultsFired.begin(), Report.FaultsFired.end(),
                     [](const sim::FiredFault &Fault) { return Fault.Service == "FreePool"; });
}

class FaultSweep : public ::testing::TestWithParam<SweepCase> {
protected:
  // What a boot of this case starts from. A store with a flag also holds saved results: the
  // current ones when the flag says 0, older ones when it says changed, forged ones when both
  // were planted.
  sim::VariableStore StoreBefore() const {
    sim::VariableStore Store;
    const SweepCase &Case = GetParam();
    if (Case.FlagBefore) {
      const UINT32 Flag = *Case.FlagBefore;
      const UINT32 Attributes = Case.Planted ? OsAttributes : CacheVariableAttributes;
      PutResultsBytes(Case.Planted ? Forged : Flag == 0 ? Current : Old, Attributes)(Store);
      PutFlagBytes(sim::Bytes(reinterpret_cast<const UINT8 *>(&Flag),
                              reinterpret_cast<const UINT8 *>(&Flag) + 4),
                   Attributes)(Store);
    }
    return Store;
  }

  // The producer's results in the faulty boot: those of the configuration after a change
  // published before the driver loads.
  sim::Bytes Published() const {
    if (GetParam().ZeroSizeBlob) {
      return {};
    }
    return GetParam().ConfigChange == Timing::BeforeLoad ? Changed : Current;
  }
  // The results of the configuration the platform is in once the faulty boot is over.
  sim::Bytes ResultsAfter() const {
    return GetParam().ConfigChange == Timing::Never ? Current : Changed;
  }

  BootOptions FaultyBoot(std::uint64_t FailCall) const {
    BootOptions Boot;
    Boot.Results = Published();
    Boot.ResultsReady = GetParam().ResultsReady;
    Boot.ConfigChange = GetParam().ConfigChange;
    Boot.FailCallNumber = FailCall;
    return Boot;
  }
};

TEST_P(FaultSweep, EveryFailingCallEndsCleanlyAndNeverLeadsToStaleResults) {
  sim::VariableStore Clean = StoreBefore();
  const std::uint64_t Calls = BootHostDriver(Clean, FaultyBoot(0)).FirmwareCalls;
  ASSERT_GT(Calls, 5u);

  for (std::uint64_t Failing = 1; Failing <= Calls; ++Failing) {
    SCOPED_TRACE("failing call " + std::to_string(Failing));
    sim::VariableStore Store = StoreBefore();
    const auto SavedBefore = OwnResults(Store);
    const BootReport Report = BootHostDriver(Store, FaultyBoot(Failing));

    EXPECT_TRUE(Report.Violations.empty()) << ::testing::PrintToString(Report.Violations);
    EXPECT_EQ(Report.LiveBlocks.size(), Report.HandedBack || FreePoolFailed(Report) ? 1u : 0u)
        << "only a read buffer handed back (or one whose FreePool failed) may stay";
    if (EFI_ERROR(Report.EntryStatus)) {
      EXPECT_TRUE(Report.LockRequested);
      EXPECT_EQ(Report.EntryStatus, Report.LockStatus) << "an error only from a refused lock";
      EXPECT_EQ(Report.OpenNotifyEvents, 0u);
    }
    if (Report.HandedBack) {
      EXPECT_EQ(Report.HandedBackData, Current) << "only the saved results of this configuration";
      EXPECT_NE(GetParam().ConfigChange, Timing::BeforeLoad) << "a change came before the load";
    }
    const auto SavedAfter = OwnResults(Store);
    if (SavedBefore) {
      ASSERT_TRUE(SavedAfter.has_value()) << "saved results were lost";
      EXPECT_TRUE(*SavedAfter == *SavedBefore || *SavedAfter == Published());
    }
    if (FlagSaysCurrent(Store)) {
      EXPECT_EQ(SavedAfter, ResultsAfter()) << "the flag says current, the saved copy is not";
    }

    BootOptions Next;
    Next.Results = ResultsAfter();
    const BootReport NextReport = BootHostDriver(Store, Next);
    EXPECT_EQ(NextReport.EntryStatus, EFI_SUCCESS);
    if (NextReport.HandedBack) {
      EXPECT_EQ(NextReport.HandedBackData, ResultsAfter())
          << "handed back results taken before a change";
    }
    EXPECT_EQ(OwnResults(Store), ResultsAfter());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Boots, FaultSweep,
    ::testing::Values(
        SweepCase{"FirstBoot", std::nullopt, Timing::AfterLoad, Timing::Never},
        SweepCase{"UnchangedBoot", 0, Timing::AfterLoad, Timing::Never},
        SweepCase{"UnchangedBootWithALateChange", 0, Timing::AfterLoad, Timing::AfterLoad},
        SweepCase{"UnchangedBootWithALateChangeAndNoResultsReady", 0, Timing::Never,
                  Timing::AfterLoad},
        SweepCase{"ChangedInThePreviousBoot", 2, Timing::AfterLoad, Timing::Never},
        SweepCase{"ChangedInThePreviousBootAndAgainLate", 2, Timing::AfterLoad, Timing::AfterLoad},
        SweepCase{"ChangedBeforeLoad", 0, Timing::AfterLoad, Timing::BeforeLoad},
        SweepCase{"FirstBootWithALateChange", std::nullopt, Timing::AfterLoad, Timing::AfterLoad},
        // A save of no bytes would delete the old copy and the flag would say current.
        SweepCase{"ZeroSizeBlobAfterAChange", 2, Timing::AfterLoad, Timing::Never, true},
        SweepCase{"ZeroSizeBlobOnAFirstBoot", std::nullopt, Timing::AfterLoad, Timing::Never, true},
        SweepCase{"VariablesPlantedByTheOs", 0, Timing::AfterLoad, Timing::Never, false, true},
        SweepCase{"VariablesPlantedByTheOsAndALateChange", 0, Timing::AfterLoad, Timing::AfterLoad,
                  false, true}),
    [](const auto &Info) { return std::string(Info.param.Name); });

} // namespace
