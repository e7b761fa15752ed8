// The shipped driver image, loaded into memory for every boot, through the cross-boot table;
// the same firmware calls as the host build make; and a sweep that fails each firmware call of a
// boot in turn and checks the image copes with it.
#include "sim/ImageBoot.h"
#include "support/CrossBootCases.h"
#include "support/RealImage.h"

#include <gtest/gtest.h>

namespace {

using namespace driver_scenario;

sim::BootReport BootRealImage(sim::VariableStore &Store, const sim::BootOptions &Options,
                              const std::vector<std::uint8_t> &Image) {
  sim::ImageBootResult Result = sim::BootImage(Store, Options, Image, "ResultsCacheDxe.efi");
  EXPECT_TRUE(Result.Report) << Result.Error;
  return Result.Report ? std::move(*Result.Report) : sim::BootReport{};
}

// A boot's calls through the tables, as service and status: what the driver asked for and what
// it got, without the addresses that differ between the builds.
std::vector<std::string> CallsMade(const sim::BootReport &Report) {
  std::vector<std::string> Calls;
  for (const sim::TraceEntry &Entry : Report.Trace) {
    if (!Entry.Platform) {
      Calls.push_back(Entry.Service + " -> " + sim::StatusName(Entry.Status));
    }
  }
  return Calls;
}

class TheRealImage : public testsupport::RealImageTest,
                     public ::testing::WithParamInterface<CrossBootCase> {};

TEST_P(TheRealImage, ReadsHandsBackAndSavesAsTheTableSays) {
  ExpectBoots(GetParam().Boots, [this](sim::VariableStore &Store, const sim::BootOptions &Options) {
    return BootRealImage(Store, Options, ImageBytes);
  });
}

TEST_P(TheRealImage, MakesTheSameFirmwareCallsAsTheHostBuild) {
  sim::VariableStore ImageStore;
  sim::VariableStore HostStore;
  int Number = 0;
  for (const Step &Boot : GetParam().Boots) {
    SCOPED_TRACE("boot " + std::to_string(++Number));
    if (Boot.Prepare) {
      Boot.Prepare(ImageStore);
      Boot.Prepare(HostStore);
    }
    const sim::BootReport FromImage = BootRealImage(ImageStore, Boot.Options, ImageBytes);
    const sim::BootReport FromHost = testsupport::BootHostDriver(HostStore, Boot.Options);
    EXPECT_EQ(CallsMade(FromImage), CallsMade(FromHost));
  }
}

INSTANTIATE_TEST_SUITE_P(CrossBootTable, TheRealImage, ::testing::ValuesIn(CrossBootCases()),
                         [](const auto &Info) { return std::string(Info.param.Name); });

const sim::Bytes Blob = {0x5A, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06};

sim::BootOptions ProducingBlob() {
  sim::BootOptions Options;
  Options.Results = Blob;
  return Options;
}

// The results of the configuration after a change published in a swept boot.
const sim::Bytes ChangedBlob = {0xC4, 0xA7, 0x6E};

// What must hold after any single failed call: the image broke no firmware rule, kept at most
// its read buffer, returned an error only for a refused lock, and never left the flag saying
// "current" without the results of the configuration the platform is in (Current).
void ExpectCleanFailure(const sim::BootReport &Report, const sim::VariableStore &Store,
                        const sim::Bytes &Current) {
  EXPECT_TRUE(Report.Violations.empty()) << ::testing::PrintToString(Report.Violations);
  EXPECT_LE(Report.LiveBlocks.size(), 1u);
  if (EFI_ERROR(Report.EntryStatus)) {
    EXPECT_TRUE(Report.LockRequested);
    EXPECT_EQ(Report.EntryStatus, Report.LockStatus);
    EXPECT_EQ(Report.OpenNotifyEvents, 0u);
  }
  if (StoredFlag(Store) == std::optional<UINT32>(0)) {
    EXPECT_EQ(StoredBytes(Store, ResultsVariableName, ResultsVariableGuid), Current);
  }
}

class TheImageAlone : public testsupport::RealImageTest {};

TEST_F(TheImageAlone, TakesASizeOfAllOnesForNoSavedCopy) {
  ExpectASizeOfAllOnesIsNoSavedCopy(
      [this](sim::VariableStore &Store, const sim::BootOptions &Options) {
        return BootRealImage(Store, Options, ImageBytes);
      });
}

class FailingEachCall : public testsupport::RealImageTest {
protected:
  // Fails the 1st, 2nd, ... call of the boot that Prepare leads up to, until a number past the
  // boot's last call. That boot's producer publishes Published; a change arrives as given. After
  // a boot with a change, a clean boot in the new configuration must not be handed back results
  // from before it, and ends with its own saved.
  void Sweep(const std::function<void(sim::VariableStore &)> &Prepare,
             const sim::Bytes &Published = Blob, sim::Timing ConfigChange = sim::Timing::Never) {
    sim::BootOptions Swept;
    Swept.Results = Published;
    Swept.ConfigChange = ConfigChange;
    const bool Changes = ConfigChange != sim::Timing::Never;
    sim::VariableStore Clean;
    Prepare(Clean);
    const std::uint64_t Calls = BootRealImage(Clean, Swept, ImageBytes).FirmwareCalls;
    ASSERT_GT(Calls, 0u);
    for (std::uint64_t Number = 1; Number <= Calls; ++Number) {
      SCOPED_TRACE("call " + std::to_string(Number) + " of " + std::to_string(Calls) + " fails");
      sim::VariableStore Store;
      Prepare(Store);
      sim::BootOptions Options = Swept;
      Options.FailCallNumber = Number;
      ExpectCleanFailure(BootRealImage(Store, Options, ImageBytes), Store,
                         Changes ? ChangedBlob : Blob);
      if (Changes) {
        sim::BootOptions Next;
        Next.Results = ChangedBlob;
        const sim::BootReport After = BootRealImage(Store, Next, ImageBytes);
        EXPECT_FALSE(After.HandedBack && After.HandedBackData != ChangedBlob)
            << "handed back results taken before the change";
        EXPECT_EQ(StoredBytes(Store, ResultsVariableName, ResultsVariableGuid), ChangedBlob);
      }
    }
  }
};

TEST_F(FailingEachCall, OfAFirstBootLeavesAConsistentStore) {
  Sweep([](sim::VariableStore &) {});
}

TEST_F(FailingEachCall, OfAHandBackBootLeavesAConsistentStore) {
  Sweep([this](sim::VariableStore &Store) {
    const sim::BootReport First = BootRealImage(Store, ProducingBlob(), ImageBytes);
    ASSERT_EQ(StoredFlag(Store), std::optional<UINT32>(0));
    ASSERT_FALSE(First.HandedBack);
  });
}

TEST_F(FailingEachCall, OfAChangeBootLeavesAConsistentStore) {
  Sweep([this](sim::VariableStore &Store) {
    (void)BootRealImage(Store, ProducingBlob(), ImageBytes);
    sim::BootOptions Change = ProducingBlob();
    Change.ConfigChange = sim::Timing::AfterLoad;
    (void)BootRealImage(Store, Change, ImageBytes);
    ASSERT_EQ(StoredFlag(Store), std::optional<UINT32>(2));
  });
}

TEST_F(FailingEachCall, OfAHandBackBootWithALateChangeNeverLeadsToStaleResults) {
  Sweep([this](
            sim::VariableStore &Store) { (void)BootRealImage(Store, ProducingBlob(), ImageBytes); },
        Blob, sim::Timing::AfterLoad);
}

TEST_F(FailingEachCall, OfAHandBackBootWithAChangeBeforeLoadNeverLeadsToStaleResults) {
  Sweep([this](
            sim::VariableStore &Store) { (void)BootRealImage(Store, ProducingBlob(), ImageBytes); },
        ChangedBlob, sim::Timing::BeforeLoad);
}

// A blob of no bytes after a change: saving it would delete the saved copy while the flag became
// 0. Whatever call fails, the flag never says current for anything but the saved blob.
TEST_F(FailingEachCall, OfAZeroSizeBlobBootAfterAChangeKeepsTheSavedCopy) {
  Sweep(
      [this](sim::VariableStore &Store) {
        (void)BootRealImage(Store, ProducingBlob(), ImageBytes);
        sim::BootOptions Change = ProducingBlob();
        Change.ConfigChange = sim::Timing::AfterLoad;
        (void)BootRealImage(Store, Change, ImageBytes);
      },
      sim::Bytes{});
}

} // namespace
