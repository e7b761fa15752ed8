// A boot run untraced (as the fuzz target runs them) reports what the same boot traced does, bar
// the trace itself: the statuses, the flag read, the hand-back and the lock, every write, the
// faults that fired, what is left open or allocated, and the store it leaves.
#include "support/CrossBootCases.h"

#include <gtest/gtest.h>

namespace {

using namespace driver_scenario;
using testsupport::BootHostDriver;

// Flattens each write to one string, so that two reports can be compared with a plain vector
// comparison that also checks the order, and a mismatch prints readably. The status is part of the
// string, so a write that failed in one boot and succeeded in the other counts as a difference.
std::vector<std::string> WritesOf(const sim::BootReport &Report) {
  std::vector<std::string> Writes;
  for (const sim::VariableAccess &Write : Report.Writes) {
    Writes.push_back(sim::Utf8FromWide(Write.Name) + " " + sim::FormatGuid(Write.Guid) + " " +
                     std::to_string(Write.Attributes) + " " + sim::FormatHex(Write.Data) + " " +
                     sim::StatusName(Write.Status));
  }
  return Writes;
}

// A fault on the first SetVariable call starts with "SetVariable:1=", followed by the name of the
// status it returned.
std::vector<std::string> FaultsOf(const sim::BootReport &Report) {
  std::vector<std::string> Faults;
  for (const sim::FiredFault &Fault : Report.FaultsFired) {
    Faults.push_back(Fault.Service + ":" + std::to_string(Fault.Nth) + "=" +
                     sim::StatusName(Fault.Status));
  }
  return Faults;
}

std::vector<std::uint64_t> BlocksOf(const sim::BootReport &Report) {
  std::vector<std::uint64_t> Blocks;
  for (const sim::PoolBlock &Block : Report.LiveBlocks) {
    // Packs serial and size into one number: serial 2 with 5 bytes gives 200005. The two stay
    // distinguishable as long as sizes are below 100000.
    Blocks.push_back(Block.Serial * 100000 + Block.Size);
  }
  return Blocks;
}

std::vector<std::string> VariablesOf(const sim::VariableStore &Store) {
  std::vector<std::string> Variables;
  for (const sim::Variable &Variable : Store.Variables()) {
    Variables.push_back(sim::Utf8FromWide(Variable.Name) + " " +
                        std::to_string(Variable.Attributes) + " " + sim::FormatHex(Variable.Data));
  }
  return Variables;
}

// The first two checks make sure the pair really is one traced and one untraced boot; otherwise
// the comparison would prove nothing. The checks don't stop at the first mismatch, so one run
// lists every field that differs.
void ExpectSameReport(const sim::BootReport &Traced, const sim::BootReport &Untraced) {
  EXPECT_FALSE(Traced.Trace.empty());
  EXPECT_TRUE(Untraced.Trace.empty());
  EXPECT_EQ(Untraced.EntryStatus, Traced.EntryStatus);
  EXPECT_EQ(Untraced.FlagReadStatus, Traced.FlagReadStatus);
  EXPECT_EQ(Untraced.FlagReadData, Traced.FlagReadData);
  EXPECT_EQ(Untraced.FlagReadAttributes, Traced.FlagReadAttributes);
  EXPECT_EQ(Untraced.HandedBack, Traced.HandedBack);
  EXPECT_EQ(Untraced.HandedBackData, Traced.HandedBackData);
  EXPECT_EQ(Untraced.LockRequested, Traced.LockRequested);
  EXPECT_EQ(Untraced.LockStatus, Traced.LockStatus);
  EXPECT_EQ(Untraced.Locked, Traced.Locked);
  EXPECT_EQ(WritesOf(Untraced), WritesOf(Traced));
  EXPECT_EQ(Untraced.Violations, Traced.Violations);
  EXPECT_EQ(BlocksOf(Untraced), BlocksOf(Traced));
  EXPECT_EQ(Untraced.OpenNotifyEvents, Traced.OpenNotifyEvents);
  EXPECT_EQ(Untraced.AwaitedProtocols.size(), Traced.AwaitedProtocols.size());
  EXPECT_EQ(FaultsOf(Untraced), FaultsOf(Traced));
  EXPECT_EQ(Untraced.FirmwareCalls, Traced.FirmwareCalls);
}

// Takes the options by value, so the caller's copy keeps its setting for the traced boot.
sim::BootOptions Untraced(sim::BootOptions Options) {
  Options.Traced = false;
  return Options;
}

class UntracedBoot : public ::testing::TestWithParam<CrossBootCase> {};

TEST_P(UntracedBoot, ReportsWhatATracedBootDoes) {
  // Each mode keeps its own store across all boots of the case, so a difference left by one boot
  // also carries into the next.
  sim::VariableStore TracedStore;
  sim::VariableStore UntracedStore;
  int Number = 0;
  for (const Step &Boot : GetParam().Boots) {
    SCOPED_TRACE("boot " + std::to_string(++Number));
    // A step may have no preparation; one that has it must change both stores alike before either
    // boot runs.
    if (Boot.Prepare) {
      Boot.Prepare(TracedStore);
      Boot.Prepare(UntracedStore);
    }
    const sim::BootReport Traced = BootHostDriver(TracedStore, Boot.Options);
    ExpectSameReport(Traced, BootHostDriver(UntracedStore, Untraced(Boot.Options)));
    EXPECT_EQ(VariablesOf(UntracedStore), VariablesOf(TracedStore));
  }
}

INSTANTIATE_TEST_SUITE_P(CrossBootTable, UntracedBoot, ::testing::ValuesIn(CrossBootCases()),
                         [](const auto &Info) { return std::string(Info.param.Name); });

// Whichever call fails, in a boot that hands back, locks and sees a change.
TEST(UntracedBootWithAFault, ReportsWhatATracedBootDoesForEveryFailingCall) {
  // This boot saves A1 A2 as current results. The swept boot then has something to hand back, and
  // its own B1 can't be mistaken for it.
  sim::BootOptions First;
  First.Results = sim::Bytes{0xA1, 0xA2};
  sim::VariableStore Saved;
  BootHostDriver(Saved, First);
  sim::BootOptions Swept;
  Swept.Results = sim::Bytes{0xB1};
  Swept.ConfigChange = sim::Timing::AfterLoad;
  // The fault-free count runs on a copy, because the late change writes to the store and each
  // round must start from the same saved state.
  sim::VariableStore Clean = Saved;
  const std::uint64_t Calls = BootHostDriver(Clean, Swept).FirmwareCalls;
  ASSERT_GT(Calls, 10u);
  for (std::uint64_t Failing = 1; Failing <= Calls; ++Failing) {
    SCOPED_TRACE("failing call " + std::to_string(Failing));
    sim::BootOptions Options = Swept;
    Options.FailCallNumber = Failing;
    sim::VariableStore TracedStore = Saved;
    sim::VariableStore UntracedStore = Saved;
    const sim::BootReport Traced = BootHostDriver(TracedStore, Options);
    // Calls before the failing one run as in the clean boot, so each number up to the count is
    // reached and fires exactly once.
    ASSERT_EQ(Traced.FaultsFired.size(), 1u);
    ExpectSameReport(Traced, BootHostDriver(UntracedStore, Untraced(Options)));
    EXPECT_EQ(VariablesOf(UntracedStore), VariablesOf(TracedStore));
  }
}

} // namespace
