// Several boots of the driver (its host build) over one variable store, all taken from the input:
// the store the first boot finds (a change flag of any size and value, saved results of any size,
// either missing), and for each boot the HOB list (the usual one with reuse on or off, without the
// reuse HOB, damaged, missing, or a configuration table that is null), whether the producer, its
// blob and the lock protocol are there, when the two awaited protocols arrive, and which firmware
// call fails.
//
// After each boot the invariants of the fault sweep must hold: no leak and no firmware rule
// broken; an error only from a refused lock, with nothing left registered; nothing handed back but
// the saved copy, and only on a boot whose flag said current; the flag never saying current with
// no saved copy; and, unless an injected fault let a configuration change go unseen, the flag
// never saying current for results taken before the last change.
#include "driver/ResultsCache.h"
#include "sim/Boot.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using sim::Bytes;

struct Reader {
  const uint8_t *Data;
  size_t Size;
  size_t At = 0;
  uint8_t Byte() { return At < Size ? Data[At++] : 0; }
  Bytes Take(size_t Count) {
    Bytes Out;
    while (Count-- != 0 && At < Size) {
      Out.push_back(Data[At++]);
    }
    return Out;
  }
  [[nodiscard]] bool Done() const { return At >= Size; }
};

[[noreturn]] void Fail(int Boot, const std::string &What) {
  std::fprintf(stderr, "driver scenario: boot %d: %s\n", Boot, What.c_str());
  std::abort();
}

// The driver as a freshly loaded image finds its globals.
EFI_STATUS EFIAPI FreshEntry(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable) {
  SystemTablePtr = nullptr;
  BootServicesPtr = nullptr;
  RuntimeServicesPtr = nullptr;
  HobListCache = nullptr;
  ResultsInterface = nullptr;
  ConfigChangeFlag = 0;
  for (EFI_EVENT &Slot : OpenNotifyEvents) {
    Slot = nullptr;
  }
  return DriverEntry(ImageHandle, SystemTable);
}

const sim::Variable *Find(const sim::VariableStore &Store, const CHAR16 *Name,
                          const EFI_GUID &Guid) {
  return Store.Find(Name, Guid);
}

// What the driver takes the flag for: a variable of at most four bytes, all zero, reads as 0.
bool FlagSaysCurrent(const sim::VariableStore &Store) {
  const sim::Variable *Flag = Find(Store, ConfigChangeVariableName, ConfigChangeVariableGuid);
  return Flag != nullptr && Flag->Data.size() <= sizeof(UINT32) &&
         std::all_of(Flag->Data.begin(), Flag->Data.end(), [](uint8_t Byte) { return Byte == 0; });
}

// The saved copy, or nothing when there is none (absent, or of no bytes).
const Bytes *SavedCopy(const sim::VariableStore &Store) {
  const sim::Variable *Saved = Find(Store, ResultsVariableName, ResultsVariableGuid);
  return Saved == nullptr || Saved->Data.empty() ? nullptr : &Saved->Data;
}

// The results the platform measures in a configuration: every change gives other results.
Bytes ResultsOfConfiguration(unsigned Configuration) {
  return {0x48, 0x53, static_cast<uint8_t>(Configuration), static_cast<uint8_t>(Configuration >> 8),
          0x5A};
}

// A HOB list whose HOBs after the first come from the input. Whatever HobLength says, a walk
// stays inside: every header past the input's bytes reads as an end HOB.
struct DamagedHobList {
  std::vector<uint64_t> Storage;

  explicit DamagedHobList(const Bytes &Hobs) {
    constexpr size_t HandoffLength = 56;
    const size_t Size = HandoffLength + Hobs.size() + 0x10000 + 16;
    Storage.assign((Size + 7) / 8, ~uint64_t{0});
    auto *Bytes_ = reinterpret_cast<uint8_t *>(Storage.data());
    std::memset(Bytes_, 0, HandoffLength);
    const EFI_HOB_GENERIC_HEADER Handoff = {EFI_HOB_TYPE_HANDOFF, HandoffLength, 0};
    std::memcpy(Bytes_, &Handoff, sizeof(Handoff));
    if (!Hobs.empty()) {
      std::memcpy(Bytes_ + HandoffLength, Hobs.data(), Hobs.size());
    }
  }
};

enum class HobChoice { ReuseOn, ReuseOff, NoReuseHob, Damaged, NotPublished, NullTable };

// Two bits of the input choose each arrival; a change is less often due than the results.
constexpr sim::Timing ResultsReadyTimings[] = {sim::Timing::BeforeLoad, sim::Timing::AfterLoad,
                                               sim::Timing::Never, sim::Timing::AfterLoad};
constexpr sim::Timing ConfigChangeTimings[] = {sim::Timing::BeforeLoad, sim::Timing::AfterLoad,
                                               sim::Timing::Never, sim::Timing::Never};

bool WroteSuccessfully(const sim::BootReport &Report, const CHAR16 *Name) {
  return std::any_of(Report.Writes.begin(), Report.Writes.end(), [&](const auto &Write) {
    return Write.Name == Name && !EFI_ERROR(Write.Status);
  });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  Reader Input{Data, Size};
  sim::VariableStore Store;
  const uint8_t StoreSetUp = Input.Byte();
  if ((StoreSetUp & 1) != 0) {
    Store.Put({ConfigChangeVariableName, ConfigChangeVariableGuid, CacheVariableAttributes,
               Input.Take(Input.Byte() % 9)});
  }
  if ((StoreSetUp & 2) != 0) {
    Store.Put({ResultsVariableName, ResultsVariableGuid, CacheVariableAttributes,
               Input.Take(Input.Byte() % 65)});
  }

  // The configuration the platform is in, and whether the flag may say current for results of an
  // earlier one because a fault hid a change from the driver. A store that says current from the
  // start holds the results of the configuration the platform starts in; one that says current
  // with no saved copy is the input's own doing, excused until the driver puts it right.
  unsigned Configuration = 0;
  Bytes Current = ResultsOfConfiguration(Configuration);
  if (FlagSaysCurrent(Store) && SavedCopy(Store) != nullptr) {
    Current = *SavedCopy(Store);
  }
  bool ChangeMayBeUnseen = FlagSaysCurrent(Store) && SavedCopy(Store) == nullptr;

  for (int Boot = 1; Boot <= 6 && !Input.Done(); ++Boot) {
    const auto Hob = static_cast<HobChoice>(Input.Byte() % 6);
    const uint8_t Platform = Input.Byte();
    const uint8_t Fault = Input.Byte();
    const uint8_t Late = Input.Byte();
    Bytes RawHobs;
    if (Hob == HobChoice::Damaged) {
      RawHobs = Input.Take(Input.Byte() % 97);
    }

    sim::BootOptions Options;
    Options.ResultsProducer = (Platform & 1) == 0;
    Options.LockProtocol = (Platform & 2) == 0;
    Options.ResultsReady = ResultsReadyTimings[(Platform >> 4) & 3];
    Options.ConfigChange = ConfigChangeTimings[(Platform >> 6) & 3];
    // A change before the driver loads is a change before this boot's results are measured.
    if (Options.ConfigChange == sim::Timing::BeforeLoad) {
      Current = ResultsOfConfiguration(++Configuration);
    }
    switch ((Platform >> 2) & 3) {
    case 0:
      break; // no results yet: ResultsData stays null
    case 1:
      Options.Results = Bytes{}; // a blob of no bytes at a real address
      break;
    default:
      Options.Results = Current;
      break;
    }
    Options.Reuse = Hob == HobChoice::ReuseOff     ? sim::ReuseHob::Off
                    : Hob == HobChoice::NoReuseHob ? sim::ReuseHob::Absent
                                                   : sim::ReuseHob::On;
    Options.PublishHobList =
        Hob == HobChoice::ReuseOn || Hob == HobChoice::ReuseOff || Hob == HobChoice::NoReuseHob;
    if (Fault != 0 && Fault < 0x80) {
      Options.FailCallNumber = Fault % 48;
    } else if (Fault >= 0x80) {
      const auto &Services = sim::Firmware::ServiceNames();
      Options.Faults.push_back({Services[(Fault & 0x0F) % Services.size()],
                                static_cast<uint64_t>(((Fault >> 4) & 7) + 1), std::nullopt});
    }
    // A change late in the boot (when none is due otherwise: the protocol is installed once a
    // boot), and a producer that publishes again after it: results published after a change are
    // the new configuration's.
    const bool LateChange = (Late & 1) != 0 && Options.ConfigChange == sim::Timing::Never;
    // A change due after load arrives after this boot's results, before the steps below.
    const bool ChangeAfterLoad = Options.ConfigChange == sim::Timing::AfterLoad;
    Options.AfterLoad = [&](sim::BootControl &Control) {
      if (ChangeAfterLoad) {
        Current = ResultsOfConfiguration(++Configuration);
      }
      if (LateChange) {
        Control.InstallConfigChange();
        Current = ResultsOfConfiguration(++Configuration);
      }
      if ((Late & 2) != 0) {
        Control.PublishResults(Current);
        Control.InstallResultsReady();
      }
    };

    DamagedHobList Damaged(RawHobs);
    const auto Entry = [&](EFI_HANDLE Image, EFI_SYSTEM_TABLE *SystemTable) {
      if (Hob == HobChoice::Damaged) {
        sim::Firmware::Active().AddConfigurationTable(HobListGuid, Damaged.Storage.data());
      } else if (Hob == HobChoice::NullTable) {
        SystemTable->NumberOfTableEntries = 1 + (Late >> 4);
      }
      return FreshEntry(Image, SystemTable);
    };

    const sim::VariableStore Before = Store;
    const bool SavedWasCurrent = FlagSaysCurrent(Before);
    const Bytes CurrentAtLoad = Current;
    const bool ChangeWasUnseen = ChangeMayBeUnseen;
    const sim::BootReport Report = sim::RunBoot(Store, Options, Entry);
    const bool Injected = std::any_of(Report.Trace.begin(), Report.Trace.end(),
                                      [](const sim::TraceEntry &Call) { return Call.Injected; });

    if (!Report.Violations.empty()) {
      Fail(Boot, "a firmware rule was broken: " + Report.Violations.front());
    }
    if (Report.LiveBlocks.size() > 1) {
      Fail(Boot, std::to_string(Report.LiveBlocks.size()) + " pool blocks left, at most the read "
                                                            "buffer may stay");
    }
    if (EFI_ERROR(Report.EntryStatus) &&
        (!Report.LockRequested || Report.LockStatus != Report.EntryStatus ||
         Report.OpenNotifyEvents != 0)) {
      Fail(Boot, "an entry error that is not a refused lock, or events left registered");
    }
    if (Report.HandedBack) {
      const Bytes *Saved = SavedCopy(Before);
      if (!SavedWasCurrent || Saved == nullptr || Report.HandedBackData != *Saved) {
        Fail(Boot, "handed back something other than a current saved copy");
      }
      if (*Saved != CurrentAtLoad && !ChangeWasUnseen && !Injected) {
        Fail(Boot, "handed back results of an earlier configuration");
      }
    }
    const Bytes *SavedAfter = SavedCopy(Store);
    if (FlagSaysCurrent(Store) && SavedAfter == nullptr &&
        (!FlagSaysCurrent(Before) || SavedCopy(Before) != nullptr ||
         WroteSuccessfully(Report, ResultsVariableName) ||
         WroteSuccessfully(Report, ConfigChangeVariableName))) {
      Fail(Boot, "the flag says current and there is no saved copy");
    }
    // Only a fault can hide a change from the driver; once the flag says changed, or the saved
    // copy is current again, nothing is hidden any more.
    const bool Consistent =
        !FlagSaysCurrent(Store) || (SavedAfter != nullptr && *SavedAfter == Current);
    ChangeMayBeUnseen = !Consistent && (ChangeMayBeUnseen || Injected);
    if (!Consistent && !ChangeMayBeUnseen) {
      Fail(Boot, "the flag says current for results of an earlier configuration");
    }
  }
  return 0;
}
