// The rows of the cross-boot table.
#include "support/CrossBootCases.h"

namespace driver_scenario {

using sim::BootOptions;
using sim::ReuseHob;
using sim::Timing;

namespace {

// Builds the table of boot sequences that the driver scenarios run. Small helpers each take a
// BootOptions, change one aspect and return it, so a row can nest them, as in
// WithReuse(Producing(BlobB), ReuseHob::Off). Each Step pairs such options with what the boot must
// read, hand back, lock and leave in the store. The steps of a row depend on their order, because
// what one boot saves is what the next one finds; most rows therefore begin with
// FirstBootSaving(BlobA).
BootOptions Producing(const sim::Bytes &Blob) {
  BootOptions Options;
  // An empty Blob is set like any other: Producing({}) is a boot that offers a blob of no bytes,
  // which the table keeps apart from BootOptions{}, a boot with no results yet.
  Options.Results = Blob;
  return Options;
}

BootOptions With(BootOptions Options, Timing ResultsReady, Timing ConfigChange) {
  // Both times have the same type, so swapped arguments would compile unnoticed: results come
  // first, the configuration change second. With AfterLoad and BeforeLoad the driver reads flag 2
  // at load, saves the fresh blob and ends with flag 0. With AfterLoad twice it reads 0, hands
  // back the saved copy and ends with flag 2 for the next boot.
  Options.ResultsReady = ResultsReady;
  Options.ConfigChange = ConfigChange;
  return Options;
}

BootOptions WithReuse(BootOptions Options, ReuseHob Reuse) {
  // Options is a copy, so the change stays within the row that asks for it. Off and Absent lead to
  // the same expectations: nothing handed back, nothing locked, BlobA still saved.
  Options.Reuse = Reuse;
  return Options;
}

BootOptions WithoutLockProtocol(BootOptions Options) {
  // Without the protocol the saved results must still be handed back; the row only stops expecting
  // a lock.
  Options.LockProtocol = false;
  return Options;
}

BootOptions Failing(BootOptions Options, const char *Service, std::uint64_t Nth,
                    std::optional<EFI_STATUS> Status = std::nullopt) {
  Options.Faults.push_back({Service, Nth, Status});
  return Options;
}

// A boot that would hand back, with a change after load: the shape of boot in which a lost
// change would leave stale results to the next.
BootOptions HandBackBootWithAChange(const sim::Bytes &Blob) {
  return With(Producing(Blob), Timing::AfterLoad, Timing::AfterLoad);
}

// The two blobs differ in length and in every byte, so a mix-up cannot pass. When a boot produces
// BlobB but must hand back BlobA, the comparison shows which of the two the driver used.
const sim::Bytes BlobA = {0xA1, 0xA2, 0xA3, 0xA4, 0xA5};
const sim::Bytes BlobB = {0xB1, 0xB2, 0xB3};

// A first boot that saves BlobA, so that the next boot of a case starts from saved results.
Step FirstBootSaving(const sim::Bytes &Blob) {
  // The flag reads as Unknown because no earlier boot has written the variable, and 0 afterwards
  // marks the saved copy as current. The step also fits after a boot that saved nothing, as in the
  // row where the results were ready before the driver loaded.
  return Step{.Options = Producing(Blob), .FlagRead = Unknown, .Saved = Blob, .Flag = 0};
}

} // namespace

const std::vector<CrossBootCase> &CrossBootCases() {
  static const std::vector<CrossBootCase> Cases = {
      {"FirstBootSavesTheFirstResultsSeen", {FirstBootSaving(BlobA)}},
      {"UnchangedBootWithReuseHandsBackAndLocks",
       {FirstBootSaving(BlobA), Step{.Options = Producing(BlobB),
                                     .FlagRead = 0,
                                     .HandedBack = BlobA,
                                     .Locked = true,
                                     .Saved = BlobA,
                                     .Flag = 0}}},
      {"UnchangedBootWithReuseDisabledHandsNothingBack",
       {FirstBootSaving(BlobA), Step{.Options = WithReuse(Producing(BlobB), ReuseHob::Off),
                                     .FlagRead = 0,
                                     .Saved = BlobA,
                                     .Flag = 0}}},
      {"UnchangedBootWithoutReuseHobHandsNothingBack",
       {FirstBootSaving(BlobA), Step{.Options = WithReuse(Producing(BlobB), ReuseHob::Absent),
                                     .FlagRead = 0,
                                     .Saved = BlobA,
                                     .Flag = 0}}},
      {"ChangeInThePreviousBootTakesFreshResults",
       {FirstBootSaving(BlobA),
        Step{.Options = With(Producing(BlobA), Timing::AfterLoad, Timing::AfterLoad),
             .FlagRead = 0,
             .HandedBack = BlobA,
             .Locked = true,
             .Saved = BlobA,
             .Flag = 2,
             .OpenEvents = 0},
        Step{.Options = Producing(BlobB), .FlagRead = 2, .Saved = BlobB, .Flag = 0},
        Step{.Options = Producing(BlobB),
             .FlagRead = 0,
             .HandedBack = BlobB,
             .Locked = true,
             .Saved = BlobB,
             .Flag = 0}}},
      {"ChangeBeforeTheDriverLoadsIsReadBackAndTakesFreshResults",
       {FirstBootSaving(BlobA),
        Step{.Options = With(Producing(BlobB), Timing::AfterLoad, Timing::BeforeLoad),
             .FlagRead = 2,
             .Saved = BlobB,
             .Flag = 0,
             .OpenEvents = 0}}},
      {"ResultsReadyBeforeLoadOnAFirstBootSavesNothing",
       {Step{.Options = With(Producing(BlobA), Timing::BeforeLoad, Timing::Never),
             .FlagRead = Unknown,
             .Saved = std::nullopt,
             .Flag = std::nullopt},
        FirstBootSaving(BlobA)}},
      {"NoResultsYetWritesNothingAndKeepsWaiting",
       {Step{.Options = BootOptions{},
             .FlagRead = Unknown,
             .Saved = std::nullopt,
             .Flag = std::nullopt,
             .OpenEvents = 2}}},
      {"LockProtocolAbsentStillHandsBack",
       {FirstBootSaving(BlobA), Step{.Options = WithoutLockProtocol(Producing(BlobB)),
                                     .FlagRead = 0,
                                     .HandedBack = BlobA,
                                     .Saved = BlobA,
                                     .Flag = 0}}},
      {"FlagVariableLongerThanFourBytesCountsAsUnknown",
       {FirstBootSaving(BlobA), Step{.Prepare = PutFlagBytes({0, 0, 0, 0, 0}),
                                     .Options = Producing(BlobB),
                                     .FlagRead = Unknown,
                                     .Saved = BlobB,
                                     .Flag = 0}}},
      // Only the driver's own four-byte word counts: a shorter one would leave bytes unread.
      {"ShortFlagVariableCountsAsUnknown",
       {FirstBootSaving(BlobA), Step{.Prepare = PutFlagBytes({0, 0}),
                                     .Options = Producing(BlobB),
                                     .FlagRead = Unknown,
                                     .Saved = BlobB,
                                     .Flag = 0}}},
      // A size query that succeeds finds a variable of no bytes: no saved copy. Handing back
      // nothing would wipe the producer's own results, and a lock would protect nothing.
      {"SavedResultsOfNoBytesAreNoSavedCopy",
       {FirstBootSaving(BlobA), Step{.Prepare = PutResultsBytes({}),
                                     .Options = Producing(BlobB),
                                     .FlagRead = 0,
                                     .Saved = sim::Bytes{},
                                     .Flag = 0}}},
      // A blob of no bytes at a real address is no results: saving it would delete the saved
      // copy, and the flag would then say current with nothing saved.
      {"AZeroSizeBlobIsNoResultsAndKeepsTheSavedCopy",
       {FirstBootSaving(BlobA),
        Step{.Options = With(Producing(BlobA), Timing::AfterLoad, Timing::AfterLoad),
             .FlagRead = 0,
             .HandedBack = BlobA,
             .Locked = true,
             .Saved = BlobA,
             .Flag = 2,
             .OpenEvents = 0},
        Step{.Options = Producing({}), .FlagRead = 2, .Saved = BlobA, .Flag = 2, .OpenEvents = 2},
        Step{.Options = Producing(BlobB), .FlagRead = 2, .Saved = BlobB, .Flag = 0}}},
      {"AnyNonZeroFlagCountsAsChanged",
       {FirstBootSaving(BlobA), Step{.Prepare = PutFlagBytes({7, 0, 0, 0}),
                                     .Options = Producing(BlobB),
                                     .FlagRead = 7,
                                     .Saved = BlobB,
                                     .Flag = 0}}},
      // A boot whose change notification cannot be put in place (its event cannot be had,
      // registered or signalled) could miss a change: it hands nothing back, saves nothing and
      // marks the saved results stale.
      {"WithoutItsChangeEventABootVouchesForNothing",
       {FirstBootSaving(BlobA),
        Step{.Options = Failing(HandBackBootWithAChange(BlobB), "CreateEvent", 2),
             .FlagRead = 2,
             .Saved = BlobA,
             .Flag = 2,
             .OpenEvents = 0},
        Step{.Options = Producing(BlobB), .FlagRead = 2, .Saved = BlobB, .Flag = 0}}},
      {"WithoutItsChangeRegistrationABootVouchesForNothing",
       {FirstBootSaving(BlobA),
        Step{.Options = Failing(HandBackBootWithAChange(BlobB), "RegisterProtocolNotify", 2),
             .FlagRead = 2,
             .Saved = BlobA,
             .Flag = 2,
             .OpenEvents = 0},
        Step{.Options = Producing(BlobB), .FlagRead = 2, .Saved = BlobB, .Flag = 0}}},
      {"WithoutItsFirstChangeNotificationABootVouchesForNothing",
       {FirstBootSaving(BlobA),
        Step{.Options = Failing(With(Producing(BlobB), Timing::AfterLoad, Timing::BeforeLoad),
                                "SignalEvent", 2),
             .FlagRead = 2,
             .Saved = BlobA,
             .Flag = 2,
             .OpenEvents = 0},
        Step{.Options = Producing(BlobB), .FlagRead = 2, .Saved = BlobB, .Flag = 0}}},
      // A change whose 2 cannot be written deletes the flag (the saved copy is locked): absent,
      // it reads as unknown, and the next boot takes fresh results.
      {"AChangeThatCannotBeWrittenDeletesTheFlag",
       {FirstBootSaving(BlobA),
        Step{.Options =
                 Failing(HandBackBootWithAChange(BlobB), "SetVariable", 1, EFI_OUT_OF_RESOURCES),
             .FlagRead = 0,
             .HandedBack = BlobA,
             .Locked = true,
             .Saved = BlobA,
             .Flag = std::nullopt,
             .OpenEvents = 0},
        Step{.Options = Producing(BlobB), .FlagRead = Unknown, .Saved = BlobB, .Flag = 0}}},
      // While both variables are absent, an OS can create them with runtime access. Neither
      // counts: both are deleted, so that the driver's own writes take their place, and every
      // change is recorded.
      {"VariablesPlantedByTheOsAreNotTrustedAndAreReplaced",
       {Step{.Prepare =
                 [](sim::VariableStore &Store) {
                   PutResultsBytes({0xDE, 0xAD, 0xBE, 0xEF}, OsAttributes)(Store);
                   PutFlagBytes({0, 0, 0, 0}, OsAttributes)(Store);
                 },
             .Options = With(Producing(BlobA), Timing::AfterLoad, Timing::AfterLoad),
             .FlagRead = Unknown,
             .Saved = BlobA,
             .Flag = 2,
             .OpenEvents = 0},
        Step{.Options = With(Producing(BlobB), Timing::AfterLoad, Timing::AfterLoad),
             .FlagRead = 2,
             .Saved = BlobB,
             .Flag = 2,
             .OpenEvents = 0},
        Step{.Options = Producing(BlobB), .FlagRead = 2, .Saved = BlobB, .Flag = 0}}},
      // Saved results, the flag gone (a boot whose every write of the flag failed deletes it):
      // a flag the OS plants in its place, of four, one or no bytes, does not pin the copy.
      {"AFlagPlantedByTheOsDoesNotPinTheSavedCopy",
       {FirstBootSaving(BlobA),
        Step{.Prepare =
                 [](sim::VariableStore &Store) {
                   EraseFlag(Store);
                   PutFlagBytes({0, 0, 0, 0}, OsAttributes)(Store);
                 },
             .Options = Producing(BlobB),
             .FlagRead = Unknown,
             .Saved = BlobB,
             .Flag = 0},
        Step{.Prepare =
                 [](sim::VariableStore &Store) {
                   EraseFlag(Store);
                   PutFlagBytes({0}, OsAttributes)(Store);
                 },
             .Options = Producing(BlobA),
             .FlagRead = Unknown,
             .Saved = BlobA,
             .Flag = 0},
        Step{.Prepare =
                 [](sim::VariableStore &Store) {
                   EraseFlag(Store);
                   PutFlagBytes({}, OsAttributes)(Store);
                 },
             .Options = Producing(BlobB),
             .FlagRead = Unknown,
             .Saved = BlobB,
             .Flag = 0}}},
      // A change recorded while no results were saved yet: results the OS plants then are
      // deleted and the next save takes their place.
      {"ResultsPlantedByTheOsAfterAChangeAreReplacedByTheSave",
       {Step{.Options = With(BootOptions{}, Timing::Never, Timing::AfterLoad),
             .FlagRead = Unknown,
             .Saved = std::nullopt,
             .Flag = 2,
             .OpenEvents = 1},
        Step{.Prepare = PutResultsBytes({0xDE, 0xAD}, OsAttributes),
             .Options = Producing(BlobB),
             .FlagRead = 2,
             .Saved = BlobB,
             .Flag = 0}}},
  };
  return Cases;
}

} // namespace driver_scenario
