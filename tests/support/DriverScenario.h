// Boot-by-boot expectations for the results cache, shared by the host-build scenario tests and
// the image-level ones: one Step a boot, checked against the boot's report and the store.
#pragma once

#include "sim/Boot.h"
#include "support/HostDriver.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace driver_scenario {

// The flag the driver takes when "PlatformConfigurationChange" cannot be read.
constexpr UINT32 Unknown = 1;

struct Step {
  std::function<void(sim::VariableStore &)> Prepare; // changes the store before the boot
  sim::BootOptions Options;
  UINT32 FlagRead = 0;                  // the flag as the driver took it at load
  std::optional<sim::Bytes> HandedBack; // what the producer's interface received; none: nothing
  bool Locked = false;                  // "HSTI_RESULTS" locked at the end of the boot
  std::optional<sim::Bytes> Saved;      // "HSTI_RESULTS" after the boot; none: absent
  std::optional<UINT32> Flag;           // "PlatformConfigurationChange" after; none: absent
  bool CheckFlag = true;                // false: the flag variable is not checked
  std::size_t OpenEvents = 1;           // notification events still registered at the end:
                                        // the change notification waits unless it ran
  EFI_STATUS Entry = EFI_SUCCESS;
};

// The flag as the driver took it: the word read, when four bytes were read with the attributes
// the driver writes; 1 otherwise.
UINT32 FlagTaken(const sim::BootReport &Report);
std::optional<sim::Bytes> StoredBytes(const sim::VariableStore &Store, std::u16string_view Name,
                                      const EFI_GUID &Guid);
std::optional<UINT32> StoredFlag(const sim::VariableStore &Store);
// Put the variable into the store as given, even with no bytes (which SetVariable cannot write:
// a write of no bytes deletes), with the driver's attributes or others: those of a variable an
// OS created.
std::function<void(sim::VariableStore &)> PutFlagBytes(sim::Bytes Data,
                                                       UINT32 Attributes = CacheVariableAttributes);
std::function<void(sim::VariableStore &)>
PutResultsBytes(sim::Bytes Data, UINT32 Attributes = CacheVariableAttributes);
// Attributes an OS gives the variables it creates: non-volatile, boot-service and runtime access.
constexpr UINT32 OsAttributes = CacheVariableAttributes | EFI_VARIABLE_RUNTIME_ACCESS;
// Removes the flag variable, as a boot whose every write of the flag failed leaves the store.
void EraseFlag(sim::VariableStore &Store);
void ExpectStep(const Step &Expected, const sim::BootReport &Report,
                const sim::VariableStore &Store);
// How many times the boot called Service, as its trace shows.
std::size_t CountCalls(const sim::BootReport &Report, const std::string &Service);

using BootFunction = std::function<sim::BootReport(sim::VariableStore &, const sim::BootOptions &)>;
// Runs the boots in order over one store, each prepared, booted and checked against its Step.
void ExpectBoots(const std::vector<Step> &Boots, const BootFunction &Boot);

// A variable service whose size query of "HSTI_RESULTS" reports all ones, as a damaged store
// could: one more byte for the read block would wrap the size to 0. The boot must treat it as
// no saved copy: no block, no second read into one, no hand-back.
void ExpectASizeOfAllOnesIsNoSavedCopy(const BootFunction &Boot);

} // namespace driver_scenario
