// One simulated boot of a platform that carries the results cache driver: fresh firmware over a
// variable store kept from the previous boot, the results producer, the reuse HOB, the variable
// lock protocol, the two awaited protocols installed before or after the driver loads, and a
// report of what the driver did. The driver is any entry point: the host build's DriverEntry or
// the entry of an image loaded into memory.
#pragma once

#include "sim/Firmware.h"
#include "sim/HobList.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sim {

enum class Timing { BeforeLoad, AfterLoad, Never };
enum class ReuseHob { On, Off, Absent };

struct PlannedFault {
  std::string Service; // as the tables name it: "GetVariable", "AllocatePool", "LockVariable"...
  std::uint64_t Nth = 1;
  std::optional<EFI_STATUS> Status; // none: the service's usual error
};

class BootControl;

struct BootOptions {
  // The blob the results producer publishes; none: ResultsData stays null. An empty blob is
  // published as it would be by a producer with no bytes to give: ResultsData points at valid
  // memory and ResultsSize is 0.
  std::optional<Bytes> Results;
  // Whether ResultsProtocol is installed (before the driver loads) at all.
  bool ResultsProducer = true;
  Timing ResultsReady = Timing::AfterLoad;
  Timing ConfigChange = Timing::Never;
  ReuseHob Reuse = ReuseHob::On;
  // A HOB list of the caller's own, used in place of the one Reuse describes.
  std::optional<HobList> Hobs;
  // The bytes of a HOB list as given, used in place of both: an end-of-list HOB follows them,
  // and then 64 KiB of 0xFF, so that a walk that jumps by any HobLength from inside the bytes
  // lands on an end of list rather than outside the memory the list was given.
  std::optional<Bytes> RawHobList;
  // Whether the HOB list is published as a configuration table at all. When it is, other tables
  // come before and after it, as on every platform: each under a GUID that differs from the HOB
  // list's in one half only, and each pointing at a HOB list whose reuse HOB says the opposite
  // of the real one, so that a driver that takes the wrong table, or compares part of a GUID,
  // hands back when it must not or not when it must.
  bool PublishHobList = true;
  std::size_t TablesBeforeHobList = 2;
  std::size_t TablesAfterHobList = 1;
  bool LockProtocol = true;
  std::vector<PlannedFault> Faults;
  // The Number-th firmware call of the boot, of any service, fails (0: none).
  std::uint64_t FailCallNumber = 0;
  // Runs after the entry and the after-load installations, for steps of the caller's own.
  std::function<void(BootControl &)> AfterLoad;
  // Whether the report keeps every firmware call in Trace. Without, a boot costs several times
  // less (a fuzz target runs thousands a second); the rest of the report is the same.
  bool Traced = true;
  // Runs just before the entry, for changes of the caller's own to what the driver is given,
  // such as a table member that stands in for a service.
  std::function<void(EFI_SYSTEM_TABLE &)> BeforeEntry;
};

struct BootReport {
  EFI_STATUS EntryStatus = EFI_SUCCESS;
  // The driver's read of "PlatformConfigurationChange": its status, the bytes it got and the
  // attributes they came with (0 after a failed read).
  std::optional<EFI_STATUS> FlagReadStatus;
  Bytes FlagReadData;
  UINT32 FlagReadAttributes = 0;
  bool HandedBack = false;
  Bytes HandedBackData;
  bool LockRequested = false;
  EFI_STATUS LockStatus = EFI_SUCCESS;
  bool Locked = false;
  std::vector<VariableAccess> Writes; // every SetVariable, in order, with its status
  std::vector<TraceEntry> Trace;
  // Pool misuse, events left behind by an unloaded image, calls the simulation refused.
  std::vector<std::string> Violations;
  std::vector<PoolBlock> LiveBlocks;      // pool blocks still held when the boot ended
  std::size_t OpenNotifyEvents = 0;       // notification events still registered at the end
  std::vector<EFI_GUID> AwaitedProtocols; // the protocols those events still wait for
  std::vector<FiredFault> FaultsFired;    // in the order they fired
  std::uint64_t FirmwareCalls = 0;        // calls made through the tables
};

// What a boot's AfterLoad step may do.
class BootControl {
public:
  BootControl(Firmware &Platform, ResultsProtocol &Producer, Bytes &Blob)
      : Platform(Platform), Producer(Producer), Blob(Blob) {}
  void InstallResultsReady();
  void InstallConfigChange();
  // The producer publishes a blob now (the interface points at a copy kept for the boot).
  void PublishResults(const Bytes &Data);
  [[nodiscard]] Firmware &Fw() { return Platform; }
  [[nodiscard]] ResultsProtocol &Interface() { return Producer; }

private:
  Firmware &Platform;
  ResultsProtocol &Producer;
  Bytes &Blob;
};

using EntryPoint = std::function<EFI_STATUS(EFI_HANDLE, EFI_SYSTEM_TABLE *)>;

// The bytes of the HOB list a boot with Options is given, end HOB included (not the 0xFF that
// follows a raw list); none when no list is published.
std::optional<Bytes> PublishedHobList(const BootOptions &Options);

// Runs one boot. Volatile variables of the previous boot are gone; the store keeps what the boot
// writes. ImageName names the driver in violations.
BootReport RunBoot(VariableStore &Store, const BootOptions &Options, const EntryPoint &Entry,
                   const std::string &ImageName = "the driver");

} // namespace sim
