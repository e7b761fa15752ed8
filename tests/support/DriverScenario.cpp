// Checks of one boot against its Step.
#include "support/DriverScenario.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string_view>

namespace driver_scenario {

// Works from the recorded read, not from the store, which the boot may since have rewritten: a
// boot can take 2 and leave 0. Four bytes {7, 0, 0, 0} with the driver's attributes give 7; two
// bytes, or runtime access added, give Unknown.
UINT32 FlagTaken(const sim::BootReport &Report) {
  // The order matters: the status is dereferenced only once it is known to exist, and the size
  // test keeps the copy below within the data.
  if (!Report.FlagReadStatus || EFI_ERROR(*Report.FlagReadStatus) ||
      Report.FlagReadAttributes != CacheVariableAttributes ||
      Report.FlagReadData.size() != sizeof(UINT32)) {
    return Unknown;
  }
  UINT32 Flag = 0;
  std::memcpy(&Flag, Report.FlagReadData.data(), sizeof(Flag));
  return Flag;
}

// No variable gives nullopt, while a variable of no bytes gives an empty value; the cases tell the
// two apart.
std::optional<sim::Bytes> StoredBytes(const sim::VariableStore &Store, std::u16string_view Name,
                                      const EFI_GUID &Guid) {
  const sim::Variable *Found = Store.Find(Name, Guid);
  if (Found == nullptr) {
    return std::nullopt;
  }
  // Runs on every lookup that finds a variable, so one planted with runtime access that survives
  // the boot fails here even if its bytes match.
  EXPECT_EQ(Found->Attributes, CacheVariableAttributes) << "attributes of a cache variable";
  return Found->Data;
}

std::optional<UINT32> StoredFlag(const sim::VariableStore &Store) {
  const auto Data = StoredBytes(Store, ConfigChangeVariableName, ConfigChangeVariableGuid);
  if (!Data) {
    return std::nullopt;
  }
  EXPECT_EQ(Data->size(), sizeof(UINT32)) << "the flag variable is one UINT32";
  UINT32 Flag = 0;
  // The smaller size bounds the copy. A wrong length has already failed the check above; a short
  // variable leaves the remaining bytes 0, and a long one is cut to four.
  std::memcpy(&Flag, Data->data(), std::min(Data->size(), sizeof(Flag)));
  return Flag;
}

// Data is captured by value because the returned function outlives this call: it sits in a Step
// until that boot is prepared.
std::function<void(sim::VariableStore &)> PutFlagBytes(sim::Bytes Data, UINT32 Attributes) {
  return [Data, Attributes](sim::VariableStore &Store) {
    Store.Put(sim::Variable{ConfigChangeVariableName, ConfigChangeVariableGuid, Attributes, Data});
  };
}

std::function<void(sim::VariableStore &)> PutResultsBytes(sim::Bytes Data, UINT32 Attributes) {
  return [Data, Attributes](sim::VariableStore &Store) {
    Store.Put(sim::Variable{ResultsVariableName, ResultsVariableGuid, Attributes, Data});
  };
}

void EraseFlag(sim::VariableStore &Store) {
  Store.Erase(ConfigChangeVariableName, ConfigChangeVariableGuid);
}

// These checks are all non-fatal, so one run shows every mismatch of a boot and the boots after it
// still run.
void ExpectStep(const Step &Expected, const sim::BootReport &Report,
                const sim::VariableStore &Store) {
  EXPECT_EQ(Report.EntryStatus, Expected.Entry);
  EXPECT_EQ(FlagTaken(Report), Expected.FlagRead) << "flag taken at load";
  EXPECT_EQ(Report.HandedBack, Expected.HandedBack.has_value());
  if (Expected.HandedBack) {
    EXPECT_EQ(Report.HandedBackData, *Expected.HandedBack);
  }
  EXPECT_EQ(Report.Locked, Expected.Locked);
  EXPECT_EQ(StoredBytes(Store, ResultsVariableName, ResultsVariableGuid), Expected.Saved)
      << "saved results after the boot";
  // Skipping the call also skips the size and attribute checks made inside StoredFlag.
  if (Expected.CheckFlag) {
    EXPECT_EQ(StoredFlag(Store), Expected.Flag) << "flag variable after the boot";
  }
  EXPECT_EQ(Report.OpenNotifyEvents, Expected.OpenEvents);
  EXPECT_TRUE(Report.Violations.empty()) << ::testing::PrintToString(Report.Violations);
  // The only block the driver keeps is the buffer it read the saved results into, and only when
  // it handed them back.
  EXPECT_EQ(Report.LiveBlocks.size(), Expected.HandedBack ? 1u : 0u) << "pool blocks kept";
}

std::size_t CountCalls(const sim::BootReport &Report, const std::string &Service) {
  return static_cast<std::size_t>(
      std::count_if(Report.Trace.begin(), Report.Trace.end(),
                    [&](const sim::TraceEntry &Entry) { return Entry.Service == Service; }));
}

namespace {

// The service table takes a plain function pointer, which cannot carry captured state, so the real
// service is kept here for the wrapper.
EFI_GET_VARIABLE TrueGetVariable = nullptr;

EFI_STATUS EFIAPI GetVariableReportingAllOnes(const CHAR16 *Name, const EFI_GUID *Guid,
                                              UINT32 *Attributes, UINTN *DataSize, VOID *Data) {
  const EFI_STATUS Status = TrueGetVariable(Name, Guid, Attributes, DataSize, Data);
  // Only the too-small answer for the results is altered; reads of the flag pass through
  // unchanged. Here the true size of 3 becomes MAX_UINTN.
  if (Status == EFI_BUFFER_TOO_SMALL && std::u16string_view(Name) == ResultsVariableName) {
    *DataSize = MAX_UINTN;
  }
  return Status;
}

} // namespace

// The store holds saved results and a flag of 0, the state in which a boot would otherwise hand
// back, so the false size alone has to prevent it.
void ExpectASizeOfAllOnesIsNoSavedCopy(const BootFunction &Boot) {
  const sim::Bytes Saved = {0x5E, 0x5E, 0x5E};
  sim::VariableStore Store;
  PutResultsBytes(Saved)(Store);
  PutFlagBytes({0, 0, 0, 0})(Store);
  sim::BootOptions Options;
  Options.Results = sim::Bytes{0x0F};
  Options.BeforeEntry = [](EFI_SYSTEM_TABLE &System) {
    // Saved before the replacement; in the other order the wrapper would call itself without end.
    TrueGetVariable = System.RuntimeServices->GetVariable;
    System.RuntimeServices->GetVariable = GetVariableReportingAllOnes;
  };
  const sim::BootReport Report = Boot(Store, Options);
  EXPECT_EQ(Report.EntryStatus, EFI_SUCCESS);
  EXPECT_FALSE(Report.HandedBack);
  EXPECT_FALSE(Report.LockRequested);
  EXPECT_EQ(CountCalls(Report, "AllocatePool"), 0u) << "no block of all ones plus one bytes";
  EXPECT_EQ(CountCalls(Report, "GetVariable"), 2u) << "the flag and the size query only";
  EXPECT_TRUE(Report.Violations.empty()) << ::testing::PrintToString(Report.Violations);
  EXPECT_TRUE(Report.LiveBlocks.empty());
  // The boot's own result is the single byte 0x0F, so an overwrite of the saved copy would show
  // here.
  EXPECT_EQ(StoredBytes(Store, ResultsVariableName, ResultsVariableGuid), Saved);
}

// The store lives across the whole loop, so each boot starts from what the one before left: a flag
// left at 2 is what the next boot reads.
void ExpectBoots(const std::vector<Step> &Boots, const BootFunction &Boot) {
  sim::VariableStore Store;
  int Number = 0;
  for (const Step &Expected : Boots) {
    SCOPED_TRACE("boot " + std::to_string(++Number));
    // Most steps leave Prepare empty, and calling an empty std::function throws.
    if (Expected.Prepare) {
      Expected.Prepare(Store);
    }
    // The boot runs while the arguments are evaluated, and the store is passed by reference, so
    // ExpectStep sees it as the boot left it.
    ExpectStep(Expected, Boot(Store, Expected.Options), Store);
  }
}

} // namespace driver_scenario
