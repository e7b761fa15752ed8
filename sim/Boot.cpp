// A boot, step by step: reset, platform set-up, the protocols due before the driver, the
// driver's entry (and its unloading if the entry fails), the protocols due after it, then the
// report, read before the firmware and its pool are torn down.
#include "sim/Boot.h"

#include <algorithm>
#include <cstring>

namespace sim {

namespace {

// The results producer's interface as the driver finds it, with the blob it points at.
struct Producer {
  ResultsProtocol Interface{};
  Bytes Blob;
  // Where a blob of no bytes points: a valid address, as a real producer's would be.
  std::uint8_t NoBytes = 0;

  void Publish(const Bytes &Data) {
    Blob = Data;
    Interface.ResultsData = Blob.empty() ? &NoBytes : Blob.data();
    Interface.ResultsSize = Blob.size();
  }
};

// A HOB list of the caller's bytes with an end HOB after them.
Bytes RawHobListBytes(const Bytes &Raw) {
  Bytes List = Raw;
  const EFI_HOB_GENERIC_HEADER End{EFI_HOB_TYPE_END_OF_HOB_LIST, sizeof(EFI_HOB_GENERIC_HEADER), 0};
  const auto *EndBytes = reinterpret_cast<const std::uint8_t *>(&End);
  List.insert(List.end(), EndBytes, EndBytes + sizeof(End));
  return List;
}

// The same in memory, followed by a run of 0xFF, where every offset reads as HobType 0xFFFF.
std::vector<std::uint64_t> RawHobStorage(const Bytes &Raw) {
  constexpr std::size_t Landing = 64 * 1024;
  Bytes List = RawHobListBytes(Raw);
  List.resize(List.size() + Landing, 0xFF);
  std::vector<std::uint64_t> Storage((List.size() + 7) / 8, ~std::uint64_t{0});
  std::memcpy(Storage.data(), List.data(), List.size());
  return Storage;
}

// The HOB list each Reuse describes, built once: drivers only read it.
VOID *StandardHobList(ReuseHob Reuse) {
  static HobList Lists[3];
  static VOID *Published[3] = {};
  const auto Index = static_cast<std::size_t>(Reuse);
  if (Published[Index] == nullptr) {
    if (Reuse != ReuseHob::Absent) {
      Lists[Index].AddResultsReuse(Reuse == ReuseHob::On ? 1 : 0);
    }
    Published[Index] = Lists[Index].Publish();
  }
  return Published[Index];
}

// The other configuration tables, from the N-th on: the N-th flips a byte of the HOB list's
// GUID, in its second half for even N and in its first for odd N. Each points at a list whose
// reuse HOB allows the hand-back exactly when the real list does not.
void PublishOtherTables(Firmware &Fw, ReuseHob Reuse, std::size_t From, std::size_t Count) {
  VOID *Misleading = StandardHobList(Reuse == ReuseHob::On ? ReuseHob::Off : ReuseHob::On);
  for (std::size_t Number = From; Number < From + Count; ++Number) {
    EFI_GUID Guid = HobListGuid;
    auto *Bytes_ = reinterpret_cast<std::uint8_t *>(&Guid);
    Bytes_[Number % 2 == 0 ? 15 - Number / 2 % 8 : Number / 2 % 8] ^= 0x01;
    Fw.AddConfigurationTable(Guid, Misleading);
  }
}

void Install(Firmware &Fw, const EFI_GUID &Guid, std::string_view Name) {
  // The interfaces of the two awaited protocols are never read; any address will do.
  static UINT64 Placeholder = 0;
  Fw.InstallProtocol(Guid, &Placeholder, Name);
}

void InstallResultsReadyProtocol(Firmware &Fw) {
  Install(Fw, ResultsReadyProtocolGuid, "ResultsReadyProtocol");
}

void InstallConfigChangeProtocol(Firmware &Fw) {
  Install(Fw, ConfigChangeProtocolGuid, "ConfigChangeProtocol");
}

void InstallDue(Firmware &Fw, const BootOptions &Options, Timing When) {
  if (Options.ResultsReady == When) {
    InstallResultsReadyProtocol(Fw);
  }
  if (Options.ConfigChange == When) {
    InstallConfigChangeProtocol(Fw);
  }
}

void ReportFlagRead(const Firmware &Fw, BootReport &Report) {
  for (const VariableAccess &Read : Fw.Reads()) {
    if (Read.Name == ConfigChangeVariableName && GuidsEqual(Read.Guid, ConfigChangeVariableGuid)) {
      Report.FlagReadStatus = Read.Status;
      Report.FlagReadData = Read.Data;
      Report.FlagReadAttributes = Read.Attributes;
      return;
    }
  }
}

// The hand-back happens inside the entry: whatever the interface holds after it, if it differs
// from what the producer put there, was handed back.
void ReportHandBack(const Firmware &Fw, const ResultsProtocol &Before, const ResultsProtocol &After,
                    BootReport &Report) {
  if (After.ResultsData == Before.ResultsData && After.ResultsSize == Before.ResultsSize) {
    return;
  }
  Report.HandedBack = true;
  if (After.ResultsData == nullptr) {
    return;
  }
  // Copy only what lies inside the pool block the pointer falls in: a wrong size must show up
  // in the report, not read past the block.
  const PoolBlock *Block = Fw.Pool().FindBlock(After.ResultsData);
  if (Block == nullptr) {
    return;
  }
  const auto *Start = static_cast<const std::uint8_t *>(After.ResultsData);
  const auto *BlockStart = static_cast<const std::uint8_t *>(Block->Address);
  const std::size_t Room = Block->Size - static_cast<std::size_t>(Start - BlockStart);
  Report.HandedBackData.assign(Start, Start + std::min<std::size_t>(After.ResultsSize, Room));
}

void ReportLock(const Firmware &Fw, BootReport &Report) {
  if (!Fw.LockRequests().empty()) {
    Report.LockRequested = true;
    Report.LockStatus = Fw.LockRequests().back();
  }
  Report.Locked = Fw.IsLocked(ResultsVariableName, ResultsVariableGuid);
}

} // namespace

void BootControl::InstallResultsReady() {
  InstallResultsReadyProtocol(Platform);
}

void BootControl::InstallConfigChange() {
  InstallConfigChangeProtocol(Platform);
}

void BootControl::PublishResults(const Bytes &Data) {
  static std::uint8_t NoBytes = 0;
  Blob = Data;
  Producer.ResultsData = Blob.empty() ? &NoBytes : Blob.data();
  Producer.ResultsSize = Blob.size();
}

std::optional<Bytes> PublishedHobList(const BootOptions &Options) {
  if (!Options.PublishHobList) {
    return std::nullopt;
  }
  if (Options.RawHobList) {
    return RawHobListBytes(*Options.RawHobList);
  }
  if (Options.Hobs) {
    return Options.Hobs->Finished();
  }
  HobList Standard;
  if (Options.Reuse != ReuseHob::Absent) {
    Standard.AddResultsReuse(Options.Reuse == ReuseHob::On ? 1 : 0);
  }
  return Standard.Finished();
}

BootReport RunBoot(VariableStore &Store, const BootOptions &Options, const EntryPoint &Entry,
                   const std::string &ImageName) {
  Store.DropVolatile();
  Firmware Fw(Store);
  Fw.SetTracing(Options.Traced);
  for (const PlannedFault &Fault : Options.Faults) {
    Fw.FailCall(Fault.Service, Fault.Nth, Fault.Status);
  }
  Fw.FailCallNumber(Options.FailCallNumber);

  std::optional<HobList> Hobs = Options.Hobs;
  std::vector<std::uint64_t> RawHobs;
  if (Options.RawHobList) {
    RawHobs = RawHobStorage(*Options.RawHobList);
  }
  if (Options.PublishHobList) {
    PublishOtherTables(Fw, Options.Reuse, 0, Options.TablesBeforeHobList);
    Fw.AddConfigurationTable(HobListGuid, Options.RawHobList ? RawHobs.data()
                                          : Hobs             ? Hobs->Publish()
                                                             : StandardHobList(Options.Reuse));
    PublishOtherTables(Fw, Options.Reuse, Options.TablesBeforeHobList, Options.TablesAfterHobList);
  }

  Producer Results;
  if (Options.Results) {
    Results.Publish(*Options.Results);
  }
  if (Options.ResultsProducer) {
    Fw.InstallProtocol(ResultsProtocolGuid, &Results.Interface, "ResultsProtocol");
  }
  if (Options.LockProtocol) {
    Fw.InstallVariableLock();
  }
  InstallDue(Fw, Options, Timing::BeforeLoad);

  static int ImageHandleStorage = 0;
  BootReport Report;
  const ResultsProtocol BeforeEntry = Results.Interface;
  if (Options.BeforeEntry) {
    Options.BeforeEntry(*Fw.SystemTable());
  }
  Report.EntryStatus = Entry(&ImageHandleStorage, Fw.SystemTable());
  ReportHandBack(Fw, BeforeEntry, Results.Interface, Report);
  if (EFI_ERROR(Report.EntryStatus)) {
    Fw.UnloadImage(ImageName);
  }

  InstallDue(Fw, Options, Timing::AfterLoad);
  if (Options.AfterLoad) {
    BootControl Control(Fw, Results.Interface, Results.Blob);
    Options.AfterLoad(Control);
  }

  ReportFlagRead(Fw, Report);
  ReportLock(Fw, Report);
  Report.Writes = Fw.TakeWrites();
  Report.Trace = Fw.Trace();
  Report.Violations = Fw.Violations();
  for (const std::string &Problem : Fw.Pool().Violations()) {
    Report.Violations.push_back(Problem);
  }
  Report.LiveBlocks = Fw.Pool().LiveBlocks();
  Report.OpenNotifyEvents = Fw.OpenNotifyEventCount();
  Report.AwaitedProtocols = Fw.AwaitedProtocols();
  Report.FaultsFired = Fw.FaultsFired();
  Report.FirmwareCalls = Fw.CallCount();
  return Report;
}

} // namespace sim
