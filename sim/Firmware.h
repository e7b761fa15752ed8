// One boot's firmware, simulated on the host: a system table with boot services, runtime
// services and configuration tables; a pool that tracks every block; events dispatched by task
// priority level; a protocol database with arrival notifications; variables kept in a
// VariableStore with per-boot locks; a trace of every call made through the tables; and planned
// faults that make any single call fail.
//
// The tables hold plain EFIAPI functions, exactly as firmware hands them to an image, so the
// same simulation serves the host build of the driver and the real image loaded into memory.
// The functions reach the firmware object through one process-wide "active" pointer: at most one
// Firmware exists at a time.
#pragma once

#include "driver/ResultsProtocols.h"
#include "efi/SystemTable.h"
#include "sim/Pool.h"
#include "sim/Text.h"
#include "sim/VariableStore.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <memory_resource>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

struct TraceEntry {
  std::string Service; // as the UEFI tables name it: "AllocatePool", "GetVariable", ...
  std::string Detail;  // the arguments, in short
  EFI_STATUS Status = EFI_SUCCESS;
  bool Injected = false; // the status came from a planned fault
  bool Platform = false; // an action of the platform, not a call through the tables
  int Depth = 0;         // nesting: calls made by a notification function run inside a call
  std::string Result;    // what the call handed back besides its status, in short, or empty
};

// A planned fault that fired: the service, which of its calls, and the status it returned.
struct FiredFault {
  std::string Service;
  std::uint64_t Nth = 0;
  EFI_STATUS Status = EFI_SUCCESS;
};

// One GetVariable or SetVariable through the tables: for a read, the bytes returned.
struct VariableAccess {
  std::u16string Name;
  EFI_GUID Guid;
  UINT32 Attributes;
  Bytes Data;
  EFI_STATUS Status;
};

struct SimEvent;

class Firmware {
public:
  // A fresh boot over Store, which must outlive the firmware; the default constructor gives the
  // firmware a private, empty store.
  explicit Firmware(VariableStore &Store);
  Firmware();
  Firmware(const Firmware &) = delete;
  Firmware &operator=(const Firmware &) = delete;
  ~Firmware();

  [[nodiscard]] EFI_SYSTEM_TABLE *SystemTable() { return &System; }
  // Points SystemTablePtr, BootServicesPtr and RuntimeServicesPtr at this firmware, for tests
  // of library code that do not go through an image entry.
  void AttachGlobals();
  [[nodiscard]] Pool &Pool() { return Blocks; }
  [[nodiscard]] const class Pool &Pool() const { return Blocks; }
  [[nodiscard]] VariableStore &Store() { return *Variables; }

  // Planned faults. A service is named as the tables name it; "LockVariable" is the lock
  // protocol's member. Nth counts that service's calls from the start of the boot, 1-based.
  // Without a status, each service fails with the error it would plausibly report.
  void FailCall(const std::string &Service, std::uint64_t Nth = 1,
                std::optional<EFI_STATUS> Status = std::nullopt);
  // The Number-th call through the tables, of any service, fails (0: none).
  void FailCallNumber(std::uint64_t Number);
  [[nodiscard]] std::uint64_t CallCount() const { return Calls; }
  [[nodiscard]] static EFI_STATUS DefaultFault(const std::string &Service);
  // The services a fault can name.
  [[nodiscard]] static const std::vector<std::string> &ServiceNames();
  static constexpr std::size_t ServiceCount = 11;

  // Platform actions.
  void AddConfigurationTable(const EFI_GUID &Guid, VOID *Table);
  // Installs Interface on a new handle and signals the events registered for the protocol.
  void InstallProtocol(const EFI_GUID &Guid, VOID *Interface, std::string_view Name);
  // Makes the variable lock protocol available; its LockVariable locks variables for this boot.
  void InstallVariableLock();
  [[nodiscard]] bool IsLocked(std::u16string_view Name, const EFI_GUID &Guid) const;
  // What the firmware does when an entry point returns an error: the image is gone, so any
  // event whose notification function is still registered is reported and never run again.
  void UnloadImage(const std::string &ImageName);

  [[nodiscard]] std::size_t OpenNotifyEventCount() const;
  // The protocols whose arrival an open, live notification event still waits for.
  [[nodiscard]] std::vector<EFI_GUID> AwaitedProtocols() const;
  // Stable names for the trace: "event#2" (the second event created), "block#3" (the third
  // allocation), "handle#1", "registration#1"; an address the firmware never handed out is named
  // as such, without its value.
  [[nodiscard]] std::string EventName(EFI_EVENT Event) const;
  [[nodiscard]] std::string BlockName(const VOID *Buffer) const;
  [[nodiscard]] std::string HandleName(EFI_HANDLE Handle) const;
  // Whether calls are traced (the default). Untraced, a call formats nothing and leaves no
  // entry, which makes a boot several times cheaper; what fired and every lock request are
  // still kept.
  void SetTracing(bool On) { Tracing = On; }
  [[nodiscard]] const std::vector<TraceEntry> &Trace() const { return Log; }
  [[nodiscard]] const std::vector<FiredFault> &FaultsFired() const { return Fired; }
  // The status of every LockVariable call, in order.
  [[nodiscard]] const std::vector<EFI_STATUS> &LockRequests() const { return LockStatuses; }
  [[nodiscard]] const std::vector<std::string> &Violations() const { return Problems; }
  [[nodiscard]] const std::vector<VariableAccess> &Reads() const { return ReadLog; }
  [[nodiscard]] const std::vector<VariableAccess> &Writes() const { return WriteLog; }
  // The writes, handed over when the boot is done with them.
  [[nodiscard]] std::vector<VariableAccess> TakeWrites() { return std::move(WriteLog); }
  [[nodiscard]] EFI_TPL CurrentTpl() const { return Tpl; }

  // The process's active firmware; aborts with a message when there is none.
  static Firmware &Active();

  // Service bodies, called by the table functions. Enter counts and traces a call and applies a
  // planned fault; Detail gives the arguments as text, and is called only when tracing.
  template <typename DetailText>
  std::optional<EFI_STATUS> Enter(const char *Service, const DetailText &Detail) {
    std::optional<EFI_STATUS> Injected = EnterCall(Service);
    if (Tracing) {
      TraceCall(Service, Detail(), Injected.has_value());
    }
    return Injected;
  }
  EFI_STATUS Leave(EFI_STATUS Status);
  // Records what the open call hands back, such as a size or a new event's name.
  template <typename ResultText> void NoteResult(const ResultText &Result) {
    if (!OpenCalls.empty() && OpenCalls.back() != Untraced) {
      Log[OpenCalls.back()].Result = Result();
    }
  }
  EFI_STATUS NoteLockRequest(EFI_STATUS Status);
  EFI_TPL RaiseTpl(EFI_TPL NewTpl);
  VOID RestoreTpl(EFI_TPL OldTpl);
  EFI_STATUS CreateEvent(UINT32 Type, EFI_TPL NotifyTpl, EFI_EVENT_NOTIFY Notify, VOID *Context,
                         EFI_EVENT *Event);
  EFI_STATUS SignalEvent(EFI_EVENT Event);
  EFI_STATUS CloseEvent(EFI_EVENT Event);
  EFI_STATUS InstallProtocolInterface(EFI_HANDLE *Handle, const EFI_GUID *Guid, VOID *Interface);
  EFI_STATUS RegisterProtocolNotify(const EFI_GUID *Guid, EFI_EVENT Event, VOID **Registration);
  EFI_STATUS LocateProtocol(const EFI_GUID *Guid, VOID **Interface);
  EFI_STATUS GetVariable(const CHAR16 *Name, const EFI_GUID *Guid, UINT32 *Attributes,
                         UINTN *DataSize, VOID *Data);
  EFI_STATUS SetVariable(const CHAR16 *Name, const EFI_GUID *Guid, UINT32 Attributes,
                         UINTN DataSize, const VOID *Data);
  EFI_STATUS LockVariable(const CHAR16 *Name, const EFI_GUID *Guid);
  void Violation(std::string Text);
  void RecordRead(VariableAccess Access) { ReadLog.push_back(std::move(Access)); }
  void RecordWrite(VariableAccess Access) { WriteLog.push_back(std::move(Access)); }

private:
  struct Installed {
    EFI_GUID Guid;
    VOID *Interface;
    EFI_HANDLE Handle;
  };
  struct Registration {
    EFI_GUID Guid;
    SimEvent *Event;
  };
  struct Fault {
    std::string Service;
    std::uint64_t Nth;
    std::optional<EFI_STATUS> Status;
  };

  static constexpr std::size_t Untraced = ~std::size_t{0};
  std::optional<EFI_STATUS> EnterCall(const char *Service);
  void TraceCall(const char *Service, std::string Detail, bool Injected);
  // An action of the platform in the trace, such as "installs VariableLockProtocol".
  void TracePlatform(const char *Action, std::string_view What);
  static std::size_t ServiceIndex(const char *Service);
  SimEvent *FindEvent(EFI_EVENT Event);
  void Dispatch();
  void SignalRegistered(const EFI_GUID &Guid);

  VariableStore OwnStore;
  VariableStore *Variables;
  // The firmware's own bookkeeping of the boot takes its room from here, not block by block
  // from the heap: a boot of the driver fits, and a longer one goes on in the heap.
  alignas(std::max_align_t) std::byte BookkeepingBytes[4096];
  std::pmr::monotonic_buffer_resource Bookkeeping{BookkeepingBytes, sizeof(BookkeepingBytes)};
  class Pool Blocks;
  EFI_SYSTEM_TABLE System{};
  EFI_BOOT_SERVICES Boot{};
  EFI_RUNTIME_SERVICES Runtime{};
  std::pmr::vector<EFI_CONFIGURATION_TABLE> ConfigTables{&Bookkeeping};
  std::pmr::vector<std::unique_ptr<SimEvent>> Events{&Bookkeeping};
  std::pmr::vector<Installed> Protocols{&Bookkeeping};
  std::pmr::vector<Registration> Registrations{&Bookkeeping};
  std::pmr::vector<std::unique_ptr<int>> Handles{&Bookkeeping};
  VariableLockProtocol LockInterface{};
  std::pmr::vector<std::pair<std::pmr::u16string, EFI_GUID>> Locks{&Bookkeeping};
  std::vector<Fault> Faults;
  // Calls of each service, in the order of ServiceNames(), then those of any other name.
  std::array<std::uint64_t, ServiceCount + 1> ServiceCalls{};
  std::uint64_t Calls = 0;
  std::uint64_t FailNumber = 0;
  std::uint64_t RegistrationsMade = 0;
  bool Tracing = true;
  std::vector<TraceEntry> Log;
  // Log indexes of the calls under way, or Untraced.
  std::pmr::vector<std::size_t> OpenCalls{&Bookkeeping};
  std::vector<FiredFault> Fired;
  std::vector<EFI_STATUS> LockStatuses;
  std::vector<std::string> Problems;
  std::vector<VariableAccess> ReadLog;
  std::vector<VariableAccess> WriteLog;
  EFI_TPL Tpl = TPL_APPLICATION;
};

} // namespace sim
