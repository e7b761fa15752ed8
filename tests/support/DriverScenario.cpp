// Checks of one boot against its Step.
#include "support/DriverScenario.h"

#include <gtest/gtest.h>

#include <cstring>

namespace driver_scenario {

// Compares what one simulated boot reported, and what it left in the variable store, with the Step
// that describes it. ExpectBoots runs the steps of a case in order over a single store, applies
// Prepare before the boot it belongs to, and passes each report to ExpectStep. The Put helpers
// build those Prepare actions, and the Stored helpers read the variables back.
UINT32 FlagTaken(const sim::BootReport &Report) {
  if (!Report.FlagReadStatus || EFI_ERROR(*Report.FlagReadStatus)) {
    return Unknown;
  }
  UINT32 Flag = 0;
  // A short variable fills the low bytes and the rest stay zero: {2} gives 2 on a little-endian
  // host. A longer one is cut at four bytes.
  std::memcpy(&Flag, Report.FlagReadData.data(),
              std::min(Report.FlagReadData.size(), sizeof(Flag)));
  return Flag;
}

std::optional<sim::Bytes> StoredBytes(const sim::VariableStore &Store, std::u16string_view Name,
                                      const EFI_GUID &Guid) {
  const sim::Variable *Found = Store.Find(Name, Guid);
  if (Found == nullptr) {
    return std::nullopt;
  }
  // Checked on every lookup that finds something, so a variable rewritten with other attributes
  // fails even when its bytes match.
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
  std::memcpy(&Flag, Data->data(), std::min(Data->size(), sizeof(Flag)));
  return Flag;
}

std::function<void(sim::VariableStore &)> PutFlagBytes(sim::Bytes Data) {
  // The bytes are captured by value, because the action runs long after this call has returned.
  return [Data](sim::VariableStore &Store) {
    Store.Put(sim::Variable{ConfigChangeVariableName, ConfigChangeVariableGuid,
                            CacheVariableAttributes, Data});
  };
}

std::function<void(sim::VariableStore &)> PutResultsBytes(sim::Bytes Data) {
  return [Data](sim::VariableStore &Store) {
    Store.Put(
        sim::Variable{ResultsVariableName, ResultsVariableGuid, CacheVariableAttributes, Data});
  };
}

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
  // A row that plants a short flag which the driver leaves alone turns this off, since StoredFlag
  // insists on four bytes.
  if (Expected.CheckFlag) {
    EXPECT_EQ(StoredFlag(Store), Expected.Flag) << "flag variable after the boot";
  }
  EXPECT_EQ(Report.OpenNotifyEvents, Expected.OpenEvents);
  EXPECT_TRUE(Report.Violations.empty()) << ::testing::PrintToString(Report.Violations);
  // The only block the driver keeps is the buffer it read the saved results into.
  EXPECT_EQ(Report.LiveBlocks.size(), Expected.KeptBlocks);
}

void ExpectBoots(const std::vector<Step> &Boots, const BootFunction &Boot) {
  sim::VariableStore Store;
  int Number = 0;
  for (const Step &Expected : Boots) {
    SCOPED_TRACE("boot " + std::to_string(++Number));
    if (Expected.Prepare) {
      Expected.Prepare(Store);
    }
    // Boot runs while the arguments are evaluated, so ExpectStep already sees the store as this
    // boot left it.
    ExpectStep(Expected, Boot(Store, Expected.Options), Store);
  }
}

} // namespace driver_scenario
