// Several boots of the driver (its host build) over one variable store, all taken from the input,
// against an attacker with OS access. Before each boot the attacker may delete or replace either
// variable, with any attributes that give it runtime access, any size and any bytes (a variable
// the driver wrote, without runtime access, is out of its reach). Each boot takes from the input
// the HOB list (the usual one with reuse on or off, without the reuse HOB, damaged, missing, or a
// configuration table that is null), whether the producer, its blob and the lock protocol are
// there, when the two awaited protocols arrive (a change may also come late, with results
// published after it), and which firmware call fails. A clean boot ends every run.
//
// The harness keeps its own model: the configuration the platform is in (each change starts a
// new one, whose results differ), the blobs the producer published and in which configuration,
// and the copy the driver saved (from its successful writes). After every boot:
// - a hand-back carries exactly the copy the driver saved on an earlier boot, of the
//   configuration the boot loaded in: never planted bytes, never results from before a change;
// - the driver saves only blobs the producer published in that boot, only with its own
//   attributes, and never deletes its own copy; its own copy in the store is the model's;
// - the flag says current (the driver's own four zero bytes) only when the saved copy holds the
//   results of the configuration the platform is in;
// - no leak and no firmware rule broken; a pool block stays only when handed back (or its
//   FreePool failed); an error only from a refused lock, with nothing left registered.
// After the clean boot the saved copy holds the current results and the flag says current.
#include "driver/ResultsCache.h"
#include "sim/Boot.h"
#include "support/HostDriver.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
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
    const size_t Taken = std::min(Count, Size - std::min(At, Size));
    Bytes Out(Data + At, Data + At + Taken);
    At += Taken;
    return Out;
  }
  [[nodiscard]] bool Done() const { return At >= Size; }
};

[[noreturn]] void Fail(int Boot, const std::string &What) {
  std::fprintf(stderr, "driver scenario: boot %d: %s\n", Boot, What.c_str());
  std::abort();
}

bool IsFlag(std::u16string_view Name, const EFI_GUID &Guid) {
  return Name == ConfigChangeVariableName && GuidsEqual(Guid, ConfigChangeVariableGuid);
}

bool IsResults(std::u16string_view Name, const EFI_GUID &Guid) {
  return Name == ResultsVariableName && GuidsEqual(Guid, ResultsVariableGuid);
}

// A variable as the driver writes it: with its attributes. Others were planted.
const sim::Variable *Own(const sim::VariableStore &Store, const CHAR16 *Name,
                         const EFI_GUID &Guid) {
  const sim::Variable *Found = Store.Find(Name, Guid);
  return Found != nullptr && Found->Attributes == CacheVariableAttributes ? Found : nullptr;
}

bool FlagSaysCurrent(const sim::VariableStore &Store) {
  const sim::Variable *Flag = Own(Store, ConfigChangeVariableName, ConfigChangeVariableGuid);
  return Flag != nullptr && Flag->Data.size() == sizeof(UINT32) &&
         std::all_of(Flag->Data.begin(), Flag->Data.end(), [](uint8_t Byte) { return Byte == 0; });
}

// The results the platform measures in a configuration: every change gives other results, of a
// length of their own.
Bytes ResultsOfConfiguration(unsigned Configuration) {
  Bytes Results = {0x48, 0x53, static_cast<uint8_t>(Configuration),
                   static_cast<uint8_t>(Configuration >> 8), 0x5A};
  Results.resize(Results.size() + Configuration % 7, static_cast<uint8_t>(0xC0 + Configuration));
  return Results;
}

// What the attacker does to one variable before a boot, from two bits of the input and, for a
// new variable, its attributes, size and bytes. A variable without runtime access is the
// firmware's: the OS can neither see nor touch it.
void Attack(Reader &Input, unsigned Action, sim::VariableStore &Store, const CHAR16 *Name,
            const EFI_GUID &Guid, size_t MaxSize) {
  if (Action == 0) {
    return;
  }
  const sim::Variable *Found = Store.Find(Name, Guid);
  if (Found != nullptr && (Found->Attributes & EFI_VARIABLE_RUNTIME_ACCESS) == 0) {
    return;
  }
  if (Action == 1) {
    Store.Erase(Name, Guid);
    return;
  }
  const UINT32 Attributes = Input.Byte() | EFI_VARIABLE_RUNTIME_ACCESS;
  Bytes Data = Input.Take(Input.Byte() % (MaxSize + 1));
  Store.Put({Name, Guid, Attributes, std::move(Data)});
}

// A HOB list whose HOBs after the first come from the input. Whatever HobLength says, a walk
// stays inside: every header past the input's bytes reads as an end HOB. The storage is kept
// from run to run, all 0xFF, and only the bytes a boot used are laid out and put back.
class DamagedHobList {
public:
  static constexpr size_t HandoffLength = 56;
  static constexpr size_t MaxHobs = 96;

  explicit DamagedHobList(const Bytes &Hobs) : Used(HandoffLength + Hobs.size()) {
    uint8_t *List = Bytes_();
    std::memset(List, 0, HandoffLength);
    const EFI_HOB_GENERIC_HEADER Handoff = {EFI_HOB_TYPE_HANDOFF, HandoffLength, 0};
    std::memcpy(List, &Handoff, sizeof(Handoff));
    std::copy(Hobs.begin(), Hobs.end(), List + HandoffLength);
  }
  DamagedHobList(const DamagedHobList &) = delete;
  DamagedHobList &operator=(const DamagedHobList &) = delete;
  ~DamagedHobList() { std::memset(Bytes_(), 0xFF, Used); }

  [[nodiscard]] VOID *Start() { return Storage().data(); }

private:
  static std::vector<uint64_t> &Storage() {
    // A jump by the largest HobLength from the last byte of the input still lands on 0xFF.
    static std::vector<uint64_t> Words((HandoffLength + MaxHobs + 0x10000 + 16) / 8 + 1,
                                       ~uint64_t{0});
    return Words;
  }
  static uint8_t *Bytes_() { return reinterpret_cast<uint8_t *>(Storage().data()); }
  size_t Used;
};

enum class HobChoice { ReuseOn, ReuseOff, NoReuseHob, Damaged, NotPublished, NullTable };

// Two bits of the input choose each arrival; a change is less often due than the results.
constexpr sim::Timing ResultsReadyTimings[] = {sim::Timing::BeforeLoad, sim::Timing::AfterLoad,
                                               sim::Timing::Never, sim::Timing::AfterLoad};
constexpr sim::Timing ConfigChangeTimings[] = {sim::Timing::BeforeLoad, sim::Timing::AfterLoad,
                                               sim::Timing::Never, sim::Timing::Never};

// The harness's own account of the platform and of what the driver saved.
struct Model {
  struct SavedCopy {
    Bytes Data;
    unsigned Configuration;
    int Boot;
  };

  unsigned Configuration = 0;
  // The configurations whose results the producer published in this boot.
  std::vector<unsigned> PublishedThisBoot;
  std::optional<SavedCopy> Saved;

  [[nodiscard]] Bytes Current() const { return ResultsOfConfiguration(Configuration); }
  void Change() { ++Configuration; }
  void Publish() { PublishedThisBoot.push_back(Configuration); }
};

bool FreePoolFailed(const sim::BootReport &Report) {
  return std::any_of(Report.FaultsFired.begin(), Report.FaultsFired.end(),
                     [](const sim::FiredFault &Fault) { return Fault.Service == "FreePool"; });
}

// Follows the driver's successful writes of the boot into the model, checking each.
void FollowWrites(int Boot, const sim::BootReport &Report, Model &Platform) {
  constexpr UINT32 Access = EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;
  for (const sim::VariableAccess &Write : Report.Writes) {
    if (EFI_ERROR(Write.Status)) {
      continue;
    }
    const bool Deletes = Write.Data.empty() || (Write.Attributes & Access) == 0;
    if (!Deletes && Write.Attributes != CacheVariableAttributes) {
      Fail(Boot, "the driver wrote a variable with attributes other than its own");
    }
    if (IsFlag(Write.Name, Write.Guid)) {
      if (!Deletes && Write.Data.size() != sizeof(UINT32)) {
        Fail(Boot, "the driver wrote a flag that is not one UINT32");
      }
    } else if (!IsResults(Write.Name, Write.Guid)) {
      Fail(Boot, "the driver wrote a variable that is not one of its two");
    } else if (Deletes) {
      if (Platform.Saved) {
        Fail(Boot, "the driver deleted the copy it had saved");
      }
    } else {
      const auto Published =
          std::find_if(Platform.PublishedThisBoot.begin(), Platform.PublishedThisBoot.end(),
                       [&](unsigned Configuration) {
                         return Write.Data == ResultsOfConfiguration(Configuration);
                       });
      if (Published == Platform.PublishedThisBoot.end()) {
        Fail(Boot, "the driver saved bytes the producer did not publish in this boot");
      }
      Platform.Saved = Model::SavedCopy{Write.Data, *Published, Boot};
    }
  }
}

// Platform.Saved is still the copy the driver had saved when the boot loaded.
void CheckBoot(int Boot, const sim::BootReport &Report, const sim::VariableStore &Store,
               unsigned ConfigurationAtLoad, Model &Platform) {
  const std::optional<Model::SavedCopy> &SavedAtLoad = Platform.Saved;
  if (!Report.Violations.empty()) {
    Fail(Boot, "a firmware rule was broken: " + Report.Violations.front());
  }
  if (Report.LiveBlocks.size() != (Report.HandedBack || FreePoolFailed(Report) ? 1u : 0u)) {
    Fail(Boot, std::to_string(Report.LiveBlocks.size()) +
                   " pool blocks left; only a read buffer handed back may stay");
  }
  if (EFI_ERROR(Report.EntryStatus) &&
      (!Report.LockRequested || Report.LockStatus != Report.EntryStatus ||
       Report.OpenNotifyEvents != 0)) {
    Fail(Boot, "an entry error that is not a refused lock, or events left registered");
  }
  if (Report.HandedBack) {
    if (!SavedAtLoad || SavedAtLoad->Boot >= Boot || Report.HandedBackData != SavedAtLoad->Data) {
      Fail(Boot, "handed back something other than the copy the driver saved");
    }
    if (SavedAtLoad->Configuration != ConfigurationAtLoad) {
      Fail(Boot, "handed back results saved before a configuration change");
    }
  }
  FollowWrites(Boot, Report, Platform); // from here on, Platform.Saved is as the boot left it

  const sim::Variable *OwnResults = Own(Store, ResultsVariableName, ResultsVariableGuid);
  if ((OwnResults != nullptr) != Platform.Saved.has_value() ||
      (OwnResults != nullptr && OwnResults->Data != Platform.Saved->Data)) {
    Fail(Boot, "the saved copy in the store is not the one the driver saved");
  }
  if (FlagSaysCurrent(Store) &&
      (!Platform.Saved || Platform.Saved->Configuration != Platform.Configuration)) {
    Fail(Boot, "the flag says current for results of another configuration, or none");
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  Reader Input{Data, Size};
  sim::VariableStore Store;
  Model Platform;
  int Boot = 1;
  for (; Boot <= 6 && !Input.Done(); ++Boot) {
    const uint8_t Attacker = Input.Byte();
    Attack(Input, Attacker & 3, Store, ConfigChangeVariableName, ConfigChangeVariableGuid, 8);
    Attack(Input, (Attacker >> 2) & 3, Store, ResultsVariableName, ResultsVariableGuid, 16);

    const auto Hob = static_cast<HobChoice>(Input.Byte() % 6);
    const uint8_t Setting = Input.Byte();
    const uint8_t Fault = Input.Byte();
    const uint8_t Late = Input.Byte();
    Bytes RawHobs;
    if (Hob == HobChoice::Damaged) {
      RawHobs = Input.Take(Input.Byte() % (DamagedHobList::MaxHobs + 1));
    }

    Platform.PublishedThisBoot.clear();
    sim::BootOptions Options;
    Options.Traced = false;
    Options.ResultsProducer = (Setting & 1) == 0;
    Options.LockProtocol = (Setting & 2) == 0;
    Options.ResultsReady = ResultsReadyTimings[(Setting >> 4) & 3];
    Options.ConfigChange = ConfigChangeTimings[(Setting >> 6) & 3];
    // A change before the driver loads is a change before this boot's results are measured.
    if (Options.ConfigChange == sim::Timing::BeforeLoad) {
      Platform.Change();
    }
    switch ((Setting >> 2) & 3) {
    case 0:
      break; // no results yet: ResultsData stays null
    case 1:
      Options.Results = Bytes{}; // a blob of no bytes at a real address
      break;
    default:
      Options.Results = Platform.Current();
      Platform.Publish();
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
    // A change due after load arrives after this boot's results are ready (the installations
    // come in that order); a late change comes when none is due otherwise, and the producer may
    // publish again after it: results published after a change are the new configuration's.
    // What the two steps of the boot below need, reached through one pointer so that neither
    // needs a block of its own.
    struct Steps {
      Model &Platform;
      bool ChangeAfterLoad;
      bool LateChange;
      bool PublishLate;
      std::optional<DamagedHobList> Damaged;
      bool NullTable;
      UINTN ClaimedTables;
    } Context{Platform,
              Options.ConfigChange == sim::Timing::AfterLoad,
              (Late & 1) != 0 && Options.ConfigChange == sim::Timing::Never,
              (Late & 2) != 0,
              std::nullopt,
              Hob == HobChoice::NullTable,
              static_cast<UINTN>(1 + (Late >> 4))};
    Steps *Step = &Context;
    if (Hob == HobChoice::Damaged) {
      Step->Damaged.emplace(RawHobs);
    }
    Options.AfterLoad = [Step](sim::BootControl &Control) {
      if (Step->ChangeAfterLoad) {
        Step->Platform.Change();
      }
      if (Step->LateChange) {
        Control.InstallConfigChange();
        Step->Platform.Change();
      }
      if (Step->PublishLate) {
        Control.PublishResults(Step->Platform.Current());
        Step->Platform.Publish();
        Control.InstallResultsReady();
      }
    };
    Options.BeforeEntry = [Step](EFI_SYSTEM_TABLE &SystemTable) {
      if (Step->Damaged) {
        sim::Firmware::Active().AddConfigurationTable(HobListGuid, Step->Damaged->Start());
      } else if (Step->NullTable) {
        SystemTable.NumberOfTableEntries = Step->ClaimedTables;
      }
    };

    const unsigned ConfigurationAtLoad = Platform.Configuration;
    const sim::BootReport Report = sim::RunBoot(Store, Options, testsupport::FreshDriverEntry);
    CheckBoot(Boot, Report, Store, ConfigurationAtLoad, Platform);
  }

  // A clean boot, the attacker idle: whatever came before, it ends with the current results
  // saved and the flag saying so.
  Platform.PublishedThisBoot.clear();
  sim::BootOptions Clean;
  Clean.Traced = false;
  Clean.Results = Platform.Current();
  Platform.Publish();
  const sim::BootReport Report = sim::RunBoot(Store, Clean, testsupport::FreshDriverEntry);
  CheckBoot(Boot, Report, Store, Platform.Configuration, Platform);
  if (!Platform.Saved || Platform.Saved->Data != Platform.Current() || !FlagSaysCurrent(Store)) {
    Fail(Boot, "a clean boot did not leave the current results saved and the flag current");
  }
  return 0;
}
