// The driver's edges: damaged HOB lists and the HOB list among other configuration tables, a
// missing producer or HOB list, saved results and published blobs of no bytes, a size of all
// ones, the order of arrivals within a boot, a failed save and a failed or impossible lock.
#include "support/DriverScenario.h"

#include <gtest/gtest.h>

namespace {

using namespace driver_scenario;
using sim::BootOptions;
using sim::BootReport;
using testsupport::BootHostDriver;

// Saved is what the store holds before a boot, Fresh what that boot's producer publishes. They
// differ in length and share no byte, so a check of the handed-back data or of the stored variable
// tells at once which of the two it met: Saved still in the store means that no save took place,
// Fresh means that one did.
const sim::Bytes Saved = {0x11, 0x22, 0x33, 0x44};
const sim::Bytes Fresh = {0x55, 0x66};

// An empty Blob is not the same as leaving Results unset: it still gives the producer a data
// pointer, with a size of 0. Tests that need a producer with no results yet use a plain
// BootOptions instead.
BootOptions Producing(const sim::Bytes &Blob) {
  BootOptions Options;
  Options.Results = Blob;
  return Options;
}

// A store whose saved results are current: the state after a first boot that saved them.
sim::VariableStore StoreWithCurrentResults() {
  sim::VariableStore Store;
  Store.Put({ResultsVariableName, ResultsVariableGuid, CacheVariableAttributes, Saved});
  // Four zero bytes are the 32-bit flag with value 0, which lets a boot hand the saved results
  // back. A value of 2 marks them stale, and a missing flag is treated as unknown, so that the
  // boot saves its own results.
  Store.Put({ConfigChangeVariableName, ConfigChangeVariableGuid, CacheVariableAttributes,
             sim::Bytes(4, 0)});
  return Store;
}

// Bytes of a HOB whose HobLength is too short to be a HOB at all. Whatever lies HobLength bytes
// in is a header that leads on to the HOB after these 16 bytes, the reuse HOB: a walker that
// stepped into the damaged HOB would find it and hand back.
sim::Bytes ShortHobLeadingOn(UINT16 Length) {
  // The inner header's length is what remains of the 16 bytes. For Length 4 it sits at offset 4
  // and says 12, for Length 7 it sits at offset 7 and says 9; both lead to offset 16, where the
  // next HOB begins.
  constexpr std::size_t Size = 16;
  sim::Bytes Hob(Size, 0xC7);
  auto PutHeader = [&Hob](std::size_t At, UINT16 Type, UINT16 HobLength) {
    // Both fields go in low byte first, as a HOB header holds them: a HobLength of 12 becomes 0C
    // 00.
    Hob[At] = static_cast<UINT8>(Type);
    Hob[At + 1] = static_cast<UINT8>(Type >> 8);
    Hob[At + 2] = static_cast<UINT8>(HobLength);
    Hob[At + 3] = static_cast<UINT8>(HobLength >> 8);
  };
  // With Length 0 the inner header would fall on the damaged one itself. That case needs no bait,
  // because a walker that adds 0 stays on the same HOB for ever.
  if (Length != 0) {
    PutHeader(Length, 0x0003, static_cast<UINT16>(Size - Length));
  }
  PutHeader(0, 0x0003, Length);
  return Hob;
}

TEST(HobWalk, StopsAtAHobTooShortToAdvance) {
  // A HOB header takes eight bytes, so 7 is the longest length that is still too short. 0 would
  // never advance, and 4 covers the type and length fields alone.
  for (UINT16 Length : {UINT16{0}, UINT16{4}, UINT16{6}, UINT16{7}}) {
    SCOPED_TRACE(Length);
    auto Store = StoreWithCurrentResults();
    BootOptions Options = Producing(Fresh);
    sim::HobList Hobs;
    // An eight-byte HOB carries the damaged one as its following bytes, header included.
    Hobs.AddRaw(0x0003, 8, ShortHobLeadingOn(Length)).AddResultsReuse(1);
    Options.Hobs = Hobs;
    const BootReport Report = BootHostDriver(Store, Options);
    EXPECT_FALSE(Report.HandedBack) << "the reuse HOB lies beyond the damaged one";
    EXPECT_EQ(Report.EntryStatus, EFI_SUCCESS);
  }
}

TEST(HobWalk, SkipsAGuidHobTooShortForItsName) {
  auto Store = StoreWithCurrentResults();
  BootOptions Options = Producing(Fresh);
  // A GUID HOB of 22 bytes holds the first 14 bytes of the reuse HOB's Name. The next HOB starts
  // with the last two (EA 44, read as its HobType) and leads on to the real reuse HOB: a walker
  // that compared 16 bytes would take the short HOB for the reuse HOB, and find it too short to
  // allow anything.
  EFI_GUID Name = ResultsReuseHobGuid;
  const auto *NameBytes = reinterpret_cast<const UINT8 *>(&Name);
  // 14 is the declared length of 22 less the eight header bytes.
  sim::Bytes Body(NameBytes, NameBytes + 14);
  // The next HOB's type is spelled out below as EA 44. These two checks stop the test if the
  // GUID's last bytes are ever changed, since the bytes would then no longer complete the Name and
  // the test would prove nothing.
  ASSERT_EQ(NameBytes[14], 0xEA);
  ASSERT_EQ(NameBytes[15], 0x44);
  // A whole HOB of ten bytes: type EA 44, length 10, four reserved bytes and two of data. It
  // covers offsets 22 to 31, so the real reuse HOB starts at 32.
  Body.insert(Body.end(), {0xEA, 0x44, 10, 0, 0, 0, 0, 0, 0xFF, 0xFF});
  sim::HobList Hobs;
  Hobs.AddRaw(EFI_HOB_TYPE_GUID_EXTENSION, 22, Body).AddResultsReuse(1);
  Options.Hobs = Hobs;
  const BootReport Report = BootHostDriver(Store, Options);
  EXPECT_TRUE(Report.HandedBack) << "the reuse HOB after the short one allows it";
  EXPECT_EQ(Report.HandedBackData, Saved);
  EXPECT_TRUE(Report.Violations.empty()) << ::testing::PrintToString(Report.Violations);
}

TEST(HobWalk, FindsTheReuseHobBehindOtherHobs) {
  auto Store = StoreWithCurrentResults();
  BootOptions Options = Producing(Fresh);
  sim::HobList Hobs;
  // The first HOB is a GUID HOB too, so its type does not rule it out; only a comparison of the
  // whole Name does.
  Hobs.AddGuidHob(ResultsVariableGuid, sim::Bytes(12, 0xEE)).AddResultsReuse(1);
  Options.Hobs = Hobs;
  const BootReport Report = BootHostDriver(Store, Options);
  EXPECT_TRUE(Report.HandedBack);
  EXPECT_EQ(Report.HandedBackData, Saved);
}

TEST(HobWalk, AReuseHobTooShortForItsFlagAllowsNothing) {
  auto Store = StoreWithCurrentResults();
  BootOptions Options = Producing(Fresh);
  sim::HobList Hobs;
  // Header and Name only: ReuseEnabled would lie past the HOB's end. The next HOB's bytes, where
  // ReuseEnabled would be read from, say 1.
  EFI_GUID Name = ResultsReuseHobGuid;
  sim::Bytes Body(reinterpret_cast<UINT8 *>(&Name), reinterpret_cast<UINT8 *>(&Name) + 16);
  // 24 is the eight-byte header plus the 16-byte Name, the smallest GUID HOB that can match. A
  // matching Name is therefore not enough; the length must also cover the flag.
  Hobs.AddRaw(EFI_HOB_TYPE_GUID_EXTENSION, 24, Body).AddRaw(0x0003, 16, {1, 0, 0, 0, 1, 0, 0, 0});
  Options.Hobs = Hobs;
  EXPECT_FALSE(BootHostDriver(Store, Options).HandedBack);
}

// The HOB list among other configuration tables that mislead (see BootOptions): a walk that
// compared one table every round, took another table's pointer or half a GUID would hand back
// when the reuse HOB forbids it, or not when it allows it.
TEST(HobWalk, FindsTheHobListWhereverItIsAmongTheConfigurationTables) {
  for (std::size_t Before = 0; Before <= 3; ++Before) {
    for (std::size_t After = 0; After <= 2; ++After) {
      for (sim::ReuseHob Reuse : {sim::ReuseHob::On, sim::ReuseHob::Off}) {
        SCOPED_TRACE(std::to_string(Before) + " tables before, " + std::to_string(After) +
                     " after, reuse " + (Reuse == sim::ReuseHob::On ? "on" : "off"));
        auto Store = StoreWithCurrentResults();
        BootOptions Options = Producing(Fresh);
        Options.TablesBeforeHobList = Before;
        Options.TablesAfterHobList = After;
        Options.Reuse = Reuse;
        const BootReport Report = BootHostDriver(Store, Options);
        EXPECT_EQ(Report.HandedBack, Reuse == sim::ReuseHob::On);
        EXPECT_TRUE(Report.Violations.empty()) << ::testing::PrintToString(Report.Violations);
      }
    }
  }
}

TEST(HobWalk, NoHobListMeansNoHandBack) {
  auto Store = StoreWithCurrentResults();
  BootOptions Options = Producing(Fresh);
  // Flag and saved results are both current here, which leaves the missing HOB list as the only
  // reason to refuse. The refusal is not an error: the entry point still succeeds.
  Options.PublishHobList = false;
  const BootReport Report = BootHostDriver(Store, Options);
  EXPECT_FALSE(Report.HandedBack);
  EXPECT_EQ(Report.EntryStatus, EFI_SUCCESS);
}

TEST(HobWalk, ANullConfigurationTableCountsAsNoHobList) {
  auto Store = StoreWithCurrentResults();
  BootOptions Options = Producing(Fresh);
  Options.PublishHobList = false;
  // The table says it has entries but gives no array of them.
  const BootReport Report =
      sim::RunBoot(Store, Options, [](EFI_HANDLE Image, EFI_SYSTEM_TABLE *SystemTable) {
        EXPECT_EQ(SystemTable->ConfigurationTable, nullptr);
        SystemTable->NumberOfTableEntries = 3;
        return testsupport::FreshDriverEntry(Image, SystemTable);
      });
  EXPECT_FALSE(Report.HandedBack);
  EXPECT_EQ(Report.EntryStatus, EFI_SUCCESS);
  EXPECT_TRUE(Report.Violations.empty()) << ::testing::PrintToString(Report.Violations);
}

TEST(MissingProducer, NeitherHandBackNorResultsReadyTouchesANullInterface) {
  auto Store = StoreWithCurrentResults();
  BootOptions Options = Producing(Fresh);
  Options.ResultsProducer = false;
  // The protocol is there before the driver loads and is installed again afterwards, so the
  // notification is offered a chance to run both during registration and later, each time without
  // a producer to read from.
  Options.ResultsReady = sim::Timing::BeforeLoad;
  Options.AfterLoad = [](sim::BootControl &Boot) { Boot.InstallResultsReady(); };
  const BootReport Report = BootHostDriver(Store, Options);
  EXPECT_EQ(Report.EntryStatus, EFI_SUCCESS);
  EXPECT_FALSE(Report.LockRequested) << "nothing was handed back, so there is nothing to lock";
  EXPECT_EQ(StoredBytes(Store, ResultsVariableName, ResultsVariableGuid), Saved);
  EXPECT_TRUE(Report.Violations.empty()) << ::testing::PrintToString(Report.Violations);
}

TEST(SavedResults, AbsentVariableReadsTwiceIntoAOneByteBlockAndFreesIt) {
  sim::VariableStore Store;
  Store.Put({ConfigChangeVariableName, ConfigChangeVariableGuid, CacheVariableAttributes,
             sim::Bytes(4, 0)});
  const BootReport Report = BootHostDriver(Store, Producing(Fresh));
  EXPECT_FALSE(Report.HandedBack);
  EXPECT_EQ(CountCalls(Report, "GetVariable"), 3u) << "the flag, the size query, the read";
  std::vector<std::string> Blocks;
  for (const sim::TraceEntry &Entry : Report.Trace) {
    if (Entry.Service == "AllocatePool" || Entry.Service == "FreePool") {
      Blocks.push_back(Entry.Service + " " + Entry.Detail + " " + Entry.Result);
    }
  }
  EXPECT_EQ(Blocks, (std::vector<std::string>{"AllocatePool type 4, 1 bytes block#1",
                                              "FreePool block#1 "}));
  EXPECT_TRUE(Report.LiveBlocks.empty()) << "a block not handed back is freed";
}

TEST(SavedResults, ASizeOfAllOnesIsNoSavedCopy) {
  ExpectASizeOfAllOnesIsNoSavedCopy(BootHostDriver);
}

TEST(SavedResults, AVariableOfNoBytesIsNoSavedCopy) {
  sim::VariableStore Store = StoreWithCurrentResults();
  // Replaces the four saved bytes. SetVariable with no data deletes a variable, so this state has
  // to be put straight into the store. A size query offers room for 0 bytes, which is enough here,
  // and so it succeeds where it would otherwise report a buffer too small.
  Store.Put({ResultsVariableName, ResultsVariableGuid, CacheVariableAttributes, {}});
  const BootReport Report = BootHostDriver(Store, Producing(Fresh));
  EXPECT_FALSE(Report.HandedBack) << "the producer keeps its own results";
  EXPECT_FALSE(Report.LockRequested);
  EXPECT_TRUE(Report.LiveBlocks.empty()) << "no read buffer after a size query that succeeded";
  EXPECT_EQ(CountCalls(Report, "GetVariable"), 2u) << "the flag and the size query only";
  EXPECT_EQ(Report.EntryStatus, EFI_SUCCESS);
}

TEST(SavedResults, AReadOfNoBytesAfterAFailedSizeQueryIsNoSavedCopyEither) {
  sim::VariableStore Store = StoreWithCurrentResults();
  Store.Put({ResultsVariableName, ResultsVariableGuid, CacheVariableAttributes, {}});
  BootOptions Options = Producing(Fresh);
  // The first GetVariable reads the flag, so the second is the size query. After its failure the
  // driver goes on with a one-byte block, and the read into it succeeds with 0 bytes; success
  // alone must not count as a saved copy.
  Options.Faults = {{"GetVariable", 2, EFI_DEVICE_ERROR}}; // the size query
  const BootReport Report = BootHostDriver(Store, Options);
  EXPECT_EQ(CountCalls(Report, "GetVariable"), 3u) << "the read into the one-byte block ran";
  EXPECT_FALSE(Report.HandedBack) << "the producer keeps its own results";
  EXPECT_FALSE(Report.LockRequested);
  EXPECT_EQ(Report.EntryStatus, EFI_SUCCESS);
}

TEST(SavedResults, HandedBackDataLiveInTheReadBuffer) {
  auto Store = StoreWithCurrentResults();
  const BootReport Report = BootHostDriver(Store, Producing(Fresh));
  ASSERT_TRUE(Report.HandedBack);
  ASSERT_EQ(Report.LiveBlocks.size(), 1u);
  // Four bytes of data make a block of five. The block must outlive the entry point, because the
  // producer's results now lie in it.
  EXPECT_EQ(Report.LiveBlocks[0].Size, Saved.size() + 1) << "one byte larger than the data";
  EXPECT_EQ(Report.HandedBackData, Saved);
}

TEST(SavedResults, AFailedReadBufferAllocationCountsAsAFailedRead) {
  auto Store = StoreWithCurrentResults();
  BootOptions Options = Producing(Fresh);
  // The driver's first allocation is the read buffer. Its failure ends the attempt after the flag
  // and the size query, with nothing handed back and so nothing to lock.
  Options.Faults = {{"AllocatePool", 1, std::nullopt}};
  const BootReport Report = BootHostDriver(Store, Options);
  EXPECT_FALSE(Report.HandedBack);
  EXPECT_FALSE(Report.LockRequested);
  EXPECT_TRUE(Report.LiveBlocks.empty());
  EXPECT_EQ(CountCalls(Report, "GetVariable"), 2u) << "no read into a block that was not had";
  // The flag is 0, so the producer's own results are not saved over the old ones even though the
  // hand-back failed.
  EXPECT_EQ(StoredBytes(Store, ResultsVariableName, ResultsVariableGuid), Saved);
}

TEST(SavedResults, LockedVariableRefusesLaterWrites) {
  auto Store = StoreWithCurrentResults();
  BootOptions Options = Producing(Fresh);
  // Starts as success, so the check for EFI_WRITE_PROTECTED fails if the hook never ran. The write
  // uses the variable's own name, GUID and attributes, which leaves the lock as the reason for its
  // refusal.
  EFI_STATUS LateWrite = EFI_SUCCESS;
  Options.AfterLoad = [&](sim::BootControl &Boot) {
    const UINT8 Forged = 0xFF;
    LateWrite = Boot.Fw().SystemTable()->RuntimeServices->SetVariable(
        ResultsVariableName, &ResultsVariableGuid, CacheVariableAttributes, 1, &Forged);
  };
  const BootReport Report = BootHostDriver(Store, Options);
  EXPECT_TRUE(Report.Locked);
  EXPECT_EQ(LateWrite, EFI_WRITE_PROTECTED);
  EXPECT_EQ(StoredBytes(Store, ResultsVariableName, ResultsVariableGuid), Saved);
}

TEST(ResultsReady, WithoutABlobWritesNothingAndSavesAtTheNextInstallation) {
  sim::VariableStore Store;
  BootOptions Options; // the producer has no results yet
  std::size_t WritesBeforeBlob = 0;
  Options.AfterLoad = [&](sim::BootControl &Boot) {
    // The count is taken before the blob is published, so it covers only what the driver wrote
    // without one. Publishing must then come before the installation, because that is when the
    // notification looks for results.
    WritesBeforeBlob = Boot.Fw().Writes().size();
    Boot.PublishResults(Fresh);
    Boot.InstallResultsReady();
  };
  const BootReport Report = BootHostDriver(Store, Options);
  EXPECT_EQ(WritesBeforeBlob, 0u);
  EXPECT_EQ(StoredBytes(Store, ResultsVariableName, ResultsVariableGuid), Fresh);
  EXPECT_EQ(StoredFlag(Store), 0u);
}

TEST(ResultsReady, AZeroSizeBlobIsNoResultsAndSavesNothing) {
  // Saved results that are stale: a save of no bytes would delete them and write 0 to the flag.
  sim::VariableStore Store;
  Store.Put(
      {ConfigChangeVariableName, ConfigChangeVariableGuid, CacheVariableAttributes, {2, 0, 0, 0}});
  Store.Put({ResultsVariableName, ResultsVariableGuid, CacheVariableAttributes, Saved});
  BootOptions Options = Producing({});
  // Any value but 0 would do: a hook that never ran must not pass the check for no writes.
  std::size_t WritesBeforeBlob = 99;
  Options.AfterLoad = [&](sim::BootControl &Boot) {
    // The pointer is set although the size is 0, so a driver that tested the pointer alone would
    // take this for results. Both assertions make sure that the simulated producer really presents
    // that case.
    ASSERT_NE(Boot.Interface().ResultsData, nullptr);
    ASSERT_EQ(Boot.Interface().ResultsSize, 0u);
    WritesBeforeBlob = Boot.Fw().Writes().size();
    Boot.PublishResults(Fresh);
    Boot.InstallResultsReady();
  };
  const BootReport Report = BootHostDriver(Store, Options);
  EXPECT_EQ(WritesBeforeBlob, 0u);
  EXPECT_EQ(StoredBytes(Store, ResultsVariableName, ResultsVariableGuid), Fresh)
      << "the event stayed open for the next installation";
  EXPECT_EQ(StoredFlag(Store), 0u);
  EXPECT_TRUE(Report.Violations.empty()) << ::testing::PrintToString(Report.Violations);
}

TEST(ConfigChange, LateInABootMarksTheNextBoot) {
  auto Store = StoreWithCurrentResults();
  BootOptions Options = Producing(Fresh);
  // The flag was read as 0 at load, so this boot has already handed the results back when the
  // change arrives. The notification writes 2, which only the next boot acts on.
  Options.ConfigChange = sim::Timing::AfterLoad;
  const BootReport Report = BootHostDriver(Store, Options);
  EXPECT_TRUE(Report.HandedBack) << "this boot's flag was 0";
  EXPECT_EQ(StoredFlag(Store), 2u);
}

TEST(ConfigChange, FollowedByASaveInTheSameBootIsOverwrittenWithZero) {
  sim::VariableStore Store; // first boot: flag unknown, so the late save goes ahead
  BootOptions Options = Producing(Fresh);
  // Keeps the simulator from installing the protocol on its own, so that the hook alone sets the
  // order: the change writes 2, then the save writes the results and 0 over it.
  Options.ResultsReady = sim::Timing::Never;
  Options.AfterLoad = [](sim::BootControl &Boot) {
    Boot.InstallConfigChange();
    Boot.InstallResultsReady();
  };
  BootHostDriver(Store, Options);
  EXPECT_EQ(StoredFlag(Store), 0u);
  EXPECT_EQ(StoredBytes(Store, ResultsVariableName, ResultsVariableGuid), Fresh);
}

TEST(Save, AFailedSaveLeavesTheFlagSoTheNextBootTakesFreshResults) {
  sim::VariableStore Store;
  Store.Put(
      {ConfigChangeVariableName, ConfigChangeVariableGuid, CacheVariableAttributes, {2, 0, 0, 0}});
  Store.Put({ResultsVariableName, ResultsVariableGuid, CacheVariableAttributes, Saved});
  BootOptions Options = Producing(Fresh);
  // The first write is that of the results; the flag follows only if it succeeds. In the opposite
  // order a failure here would leave a flag of 0 beside the old bytes, and the next boot would
  // hand those back.
  Options.Faults = {{"SetVariable", 1, EFI_DEVICE_ERROR}};
  const BootReport Report = BootHostDriver(Store, Options);
  ASSERT_EQ(Report.Writes.size(), 1u) << "no flag write after a failed save";
  EXPECT_EQ(StoredFlag(Store), 2u);
  EXPECT_EQ(StoredBytes(Store, ResultsVariableName, ResultsVariableGuid), Saved);

  // The same store without a fault: the flag is still 2, so nothing is handed back, Fresh is saved
  // and the flag returns to 0.
  const BootReport Next = BootHostDriver(Store, Producing(Fresh));
  EXPECT_FALSE(Next.HandedBack);
  EXPECT_EQ(StoredBytes(Store, ResultsVariableName, ResultsVariableGuid), Fresh);
  EXPECT_EQ(StoredFlag(Store), 0u);
}

TEST(Lock, AFailedLockIsReturnedAndLeavesNoNotificationBehind) {
  auto Store = StoreWithCurrentResults();
  BootOptions Options = Producing(Fresh);
  // The lock comes after the hand-back, so its failure does not undo that. The entry point returns
  // the error and the image is unloaded, so the driver must first close its events and mark the
  // cache as stale, since it can no longer notice a change.
  Options.Faults = {{"LockVariable", 1, EFI_ACCESS_DENIED}};
  // Both awaited protocols arrive after the image is gone: nothing may run.
  Options.ConfigChange = sim::Timing::AfterLoad;
  const BootReport Report = BootHostDriver(Store, Options);
  EXPECT_EQ(Report.EntryStatus, EFI_ACCESS_DENIED);
  EXPECT_TRUE(Report.HandedBack);
  EXPECT_FALSE(Report.Locked);
  EXPECT_EQ(Report.OpenNotifyEvents, 0u);
  EXPECT_TRUE(Report.Violations.empty()) << ::testing::PrintToString(Report.Violations);
  EXPECT_EQ(Report.Writes.size(), 1u) << "only the driver's own mark, nothing after unload";
  EXPECT_EQ(StoredFlag(Store), 2u) << "an unwatched boot leaves the cache stale";

  // The 2 left by the failed boot makes this one refuse the saved copy and save Fresh with a flag
  // of 0. The third boot then hands back Fresh and locks it.
  const BootReport Next = BootHostDriver(Store, Producing(Fresh));
  EXPECT_EQ(Next.EntryStatus, EFI_SUCCESS);
  EXPECT_FALSE(Next.HandedBack);
  EXPECT_EQ(StoredBytes(Store, ResultsVariableName, ResultsVariableGuid), Fresh);

  const BootReport Third = BootHostDriver(Store, Producing(Fresh));
  EXPECT_EQ(Third.HandedBackData, Fresh);
  EXPECT_TRUE(Third.Locked);
}

TEST(Lock, ALockProtocolWithANullInterfaceIsNotCalled) {
  auto Store = StoreWithCurrentResults();
  BootOptions Options = Producing(Fresh);
  Options.LockProtocol = false;
  const BootReport Report =
      sim::RunBoot(Store, Options, [](EFI_HANDLE Image, EFI_SYSTEM_TABLE *SystemTable) {
        sim::Firmware::Active().InstallProtocol(VariableLockProtocolGuid, nullptr,
                                                "VariableLockProtocol (no interface)");
        return testsupport::FreshDriverEntry(Image, SystemTable);
      });
  EXPECT_EQ(Report.EntryStatus, EFI_SUCCESS);
  EXPECT_TRUE(Report.HandedBack) << "the hand-back comes before the lock";
  EXPECT_EQ(Report.HandedBackData, Saved);
  EXPECT_FALSE(Report.LockRequested);
  EXPECT_TRUE(Report.Violations.empty()) << ::testing::PrintToString(Report.Violations);
}

TEST(Lock, AFailedLockAfterTheChangeNotificationRanClosesOnlyWhatIsOpen) {
  auto Store = StoreWithCurrentResults();
  BootOptions Options = Producing(Fresh);
  Options.Faults = {{"LockVariable", 1, EFI_ACCESS_DENIED}};
  // By the time the lock fails, one of the two events is already closed and the other still open.
  // The clean-up must tell them apart: none may stay open, and the closed one must not be closed
  // again.
  Options.ResultsReady = sim::Timing::BeforeLoad; // closes its event during registration
  const BootReport Report = BootHostDriver(Store, Options);
  EXPECT_EQ(Report.EntryStatus, EFI_ACCESS_DENIED);
  EXPECT_EQ(Report.OpenNotifyEvents, 0u);
  EXPECT_TRUE(Report.Violations.empty()) << ::testing::PrintToString(Report.Violations);
}

} // namespace
