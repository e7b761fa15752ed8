// The simulated firmware of one boot. Each table function enters the active firmware (which
// counts and traces the call and applies a planned fault), does the service's work with the
// semantics firmware gives it, and leaves with the status.
#include "sim/Firmware.h"

#include "base/ServiceTables.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace sim {

// Models UEFI boot and runtime services in memory: an image calls through function tables, the
// table functions find the one active Firmware through a global, and Firmware keeps the events,
// protocols, locks and trace of the boot. SimEvent is the state behind an EFI_EVENT. Signalling an
// event, or installing a protocol it is registered for, only sets Pending; Dispatch runs its
// function once the current TPL is below the event's own. EnterCall pushes a service on OpenCalls
// and Leave pops it, so a path out of an entered service must go through Leave or later statuses
// land on the wrong trace entry.
struct SimEvent {
  UINT32 Type;
  EFI_TPL NotifyTpl;
  EFI_EVENT_NOTIFY Notify;
  VOID *Context;
  // A closed event keeps its place in Events, so a second close or a late signal finds it and can
  // be told from a handle that was never created.
  bool Closed = false;
  // A flag, not a count: an event signalled twice before Dispatch reaches it runs once.
  bool Pending = false;
  bool Dead = false; // its image was unloaded: never run again
};

namespace {

// The table functions have UEFI's signatures, with no argument that could carry a simulator
// object, so they reach the firmware through this pointer. That is why only one Firmware may exist
// at a time.
Firmware *ActiveFirmware = nullptr;

std::string Hex(std::uint64_t Value) {
  char Text[24];
  std::snprintf(Text, sizeof(Text), "0x%llX", static_cast<unsigned long long>(Value));
  return Text;
}

std::string GuidText(const EFI_GUID *Guid) {
  return Guid == nullptr ? "null" : FormatGuid(*Guid);
}

std::string NameText(const CHAR16 *Name) {
  return Name == nullptr ? "null" : "\"" + Utf8FromWide(WideFromPointer(Name)) + "\"";
}

// The table functions: what an image calls. Each one is a thin EFIAPI shim over the firmware.
EFI_TPL EFIAPI RaiseTplService(EFI_TPL NewTpl) {
  return Firmware::Active().RaiseTpl(NewTpl);
}

// The two TPL services skip Enter and Leave: they are neither counted nor traced, and no fault can
// be planned for them. Restoring may run notification functions before it returns.
VOID EFIAPI RestoreTplService(EFI_TPL OldTpl) {
  Firmware::Active().RestoreTpl(OldTpl);
}

EFI_STATUS EFIAPI AllocatePoolService(EFI_MEMORY_TYPE Type, UINTN Size, VOID **Buffer) {
  Firmware &Fw = Firmware::Active();
  if (auto Fault = Fw.Enter("AllocatePool", [&] {
        return "type " + std::to_string(Type) + ", " + std::to_string(Size) + " bytes";
      })) {
    return Fw.Leave(*Fault);
  }
  const EFI_STATUS Status = Fw.Pool().Allocate(Type, Size, Buffer);
  // The block is named only on success, when *Buffer holds an address from the pool, and before
  // Leave, which takes this call off OpenCalls.
  if (!EFI_ERROR(Status)) {
    Fw.NoteResult([&] { return Fw.BlockName(*Buffer); });
  }
  return Fw.Leave(Status);
}

EFI_STATUS EFIAPI FreePoolService(VOID *Buffer) {
  Firmware &Fw = Firmware::Active();
  // The block is named on the way in, while it is still allocated; the pool is asked to free it
  // only after the fault check, so an injected failure leaves the block held.
  if (auto Fault = Fw.Enter("FreePool", [&] { return Fw.BlockName(Buffer); })) {
    return Fw.Leave(*Fault);
  }
  return Fw.Leave(Fw.Pool().Free(Buffer));
}

EFI_STATUS EFIAPI CreateEventService(UINT32 Type, EFI_TPL NotifyTpl, EFI_EVENT_NOTIFY Notify,
                                     VOID *Context, EFI_EVENT *Event) {
  Firmware &Fw = Firmware::Active();
  if (auto Fault = Fw.Enter("CreateEvent", [&] {
        return "type " + Hex(Type) + ", TPL " + std::to_string(NotifyTpl);
      })) {
    return Fw.Leave(*Fault);
  }
  const EFI_STATUS Status = Fw.CreateEvent(Type, NotifyTpl, Notify, Context, Event);
  if (!EFI_ERROR(Status)) {
    Fw.NoteResult([&] { return Fw.EventName(*Event); });
  }
  return Fw.Leave(Status);
}

EFI_STATUS EFIAPI SignalEventService(EFI_EVENT Event) {
  Firmware &Fw = Firmware::Active();
  if (auto Fault = Fw.Enter("SignalEvent", [&] { return Fw.EventName(Event); })) {
    return Fw.Leave(*Fault);
  }
  return Fw.Leave(Fw.SignalEvent(Event));
}

EFI_STATUS EFIAPI CloseEventService(EFI_EVENT Event) {
  Firmware &Fw = Firmware::Active();
  if (auto Fault = Fw.Enter("CloseEvent", [&] { return Fw.EventName(Event); })) {
    return Fw.Leave(*Fault);
  }
  return Fw.Leave(Fw.CloseEvent(Event));
}

EFI_STATUS EFIAPI InstallProtocolInterfaceService(EFI_HANDLE *Handle, const EFI_GUID *Guid,
                                                  EFI_INTERFACE_TYPE Type, VOID *Interface) {
  Firmware &Fw = Firmware::Active();
  if (auto Fault = Fw.Enter("InstallProtocolInterface", [&] { return GuidText(Guid); })) {
    return Fw.Leave(*Fault);
  }
  if (Type != EFI_NATIVE_INTERFACE) {
    return Fw.Leave(EFI_INVALID_PARAMETER);
  }
  const EFI_STATUS Status = Fw.InstallProtocolInterface(Handle, Guid, Interface);
  if (!EFI_ERROR(Status)) {
    Fw.NoteResult([&] { return Fw.HandleName(*Handle); });
  }
  return Fw.Leave(Status);
}

EFI_STATUS EFIAPI RegisterProtocolNotifyService(const EFI_GUID *Guid, EFI_EVENT Event,
                                                VOID **Registration) {
  Firmware &Fw = Firmware::Active();
  if (auto Fault = Fw.Enter("RegisterProtocolNotify",
                            [&] { return GuidText(Guid) + ", " + Fw.EventName(Event); })) {
    return Fw.Leave(*Fault);
  }
  return Fw.Leave(Fw.RegisterProtocolNotify(Guid, Event, Registration));
}

EFI_STATUS EFIAPI LocateProtocolService(const EFI_GUID *Guid, VOID *Registration,
                                        VOID **Interface) {
  Firmware &Fw = Firmware::Active();
  if (auto Fault = Fw.Enter("LocateProtocol", [&] { return GuidText(Guid); })) {
    // An injected failure returns before Firmware::LocateProtocol runs, so the output is cleared
    // here as its not-found path would do, and the null check it would have made is repeated.
    if (Interface != nullptr) {
      *Interface = nullptr;
    }
    return Fw.Leave(*Fault);
  }
  // Only the first-match form is simulated; a registration key asks for more than any caller
  // here needs.
  if (Registration != nullptr) {
    // Recorded in the report, but the call goes on and answers with the first match as if no key
    // had been given.
    Fw.Violation("LocateProtocol with a registration key is not simulated");
  }
  return Fw.Leave(Fw.LocateProtocol(Guid, Interface));
}

EFI_STATUS EFIAPI GetVariableService(const CHAR16 *Name, const EFI_GUID *Guid, UINT32 *Attributes,
                                     UINTN *DataSize, VOID *Data) {
  Firmware &Fw = Firmware::Active();
  // Holds the pointer, not the value, so the same lambda gives the size before and after the call.
  // For a variable of 12 bytes read with room for 4, the trace shows "DataSize in 4" and "DataSize
  // out 12".
  const auto SizeText = [DataSize] {
    return DataSize == nullptr ? std::string("null") : std::to_string(*DataSize);
  };
  if (auto Fault = Fw.Enter("GetVariable", [&] {
        return NameText(Name) + ", " + GuidText(Guid) + ", DataSize in " + SizeText();
      })) {
    Fw.RecordRead({WideFromPointer(Name), Guid ? *Guid : EFI_GUID{}, 0, {}, *Fault});
    Fw.NoteResult([&] { return "DataSize out " + SizeText(); });
    return Fw.Leave(*Fault);
  }
  const EFI_STATUS Status = Fw.GetVariable(Name, Guid, Attributes, DataSize, Data);
  Fw.NoteResult([&] { return "DataSize out " + SizeText(); });
  Bytes Read;
  // After a successful read *DataSize is the variable's own size, not the buffer's capacity, so
  // just the bytes delivered are recorded. A failed read records no bytes, and its attributes as
  // 0.
  if (!EFI_ERROR(Status) && Data != nullptr) {
    Read.assign(static_cast<const std::uint8_t *>(Data),
                static_cast<const std::uint8_t *>(Data) + *DataSize);
  }
  Fw.RecordRead({WideFromPointer(Name), Guid ? *Guid : EFI_GUID{},
                 Attributes != nullptr && !EFI_ERROR(Status) ? *Attributes : 0, Read, Status});
  return Fw.Leave(Status);
}

EFI_STATUS EFIAPI SetVariableService(const CHAR16 *Name, const EFI_GUID *Guid, UINT32 Attributes,
                                     UINTN DataSize, const VOID *Data) {
  Firmware &Fw = Firmware::Active();
  const auto Detail = [&] {
    std::string Shown;
    if (Data != nullptr && DataSize != 0) {
      const auto *Bytes_ = static_cast<const std::uint8_t *>(Data);
      Shown = FormatHex(Bytes(Bytes_, Bytes_ + std::min<UINTN>(DataSize, 16)));
      // The trace shows at most the first 16 bytes: a write of 20 shows 16 and then "...". The
      // recorded write keeps them all.
      if (DataSize > 16) {
        Shown += "...";
      }
    }
    return NameText(Name) + ", " + GuidText(Guid) + ", attributes " + std::to_string(Attributes) +
           ", " + std::to_string(DataSize) + " bytes " + Shown;
  };
  // What the caller passed, recorded whether or not the write succeeds.
  Bytes Written;
  if (Data != nullptr) {
    Written.assign(static_cast<const std::uint8_t *>(Data),
                   static_cast<const std::uint8_t *>(Data) + DataSize);
  }
  // An injected fault returns before the store is touched, so the variable keeps its old value
  // while the attempt is still in the write log with the fault's status.
  if (auto Fault = Fw.Enter("SetVariable", Detail)) {
    Fw.RecordWrite({WideFromPointer(Name), Guid ? *Guid : EFI_GUID{}, Attributes, Written, *Fault});
    return Fw.Leave(*Fault);
  }
  const EFI_STATUS Status = Fw.SetVariable(Name, Guid, Attributes, DataSize, Data);
  Fw.RecordWrite({WideFromPointer(Name), Guid ? *Guid : EFI_GUID{}, Attributes, Written, Status});
  return Fw.Leave(Status);
}

EFI_STATUS EFIAPI LockVariableService(VariableLockProtocol *This, const CHAR16 *Name,
                                      const EFI_GUID *Guid) {
  Firmware &Fw = Firmware::Active();
  if (auto Fault =
          Fw.Enter("LockVariable", [&] { return NameText(Name) + ", " + GuidText(Guid); })) {
    // All three exits pass their status through NoteLockRequest, so a refused or faulted request
    // is logged too. RunBoot reports the last of these as LockStatus.
    return Fw.NoteLockRequest(Fw.Leave(*Fault));
  }
  if (This == nullptr) {
    return Fw.NoteLockRequest(Fw.Leave(EFI_INVALID_PARAMETER));
  }
  return Fw.NoteLockRequest(Fw.Leave(Fw.LockVariable(Name, Guid)));
}

// Tables' remaining members: calling one is a fault of the caller, and says so.
EFI_STATUS EFIAPI UnsupportedService() {
  Firmware::Active().Violation("call through a table member the simulation does not provide");
  return EFI_UNSUPPORTED;
}

// Fills the empty slots of a service table, so that a call through a member with no simulated
// service ends in a recorded violation instead of a jump to null. It treats the table as an array
// of pointers, so the members from the first slot on must all be of pointer size.
void FillUnsimulated(VOID **Slots, std::size_t Count) {
  for (std::size_t Index = 0; Index < Count; ++Index) {
    if (Slots[Index] == nullptr) {
      Slots[Index] = reinterpret_cast<VOID *>(&UnsupportedService);
    }
  }
}

} // namespace

// --- Firmware ---------------------------------------------------------------------------------

Firmware::Firmware() : Firmware(OwnStore) {}

// Store must outlive the firmware, which keeps only a pointer to it. Variables therefore survive
// into the next boot, while locks, events, protocols and trace are members and go with this
// object.
Firmware::Firmware(VariableStore &Store) : Variables(&Store) {
  if (ActiveFirmware != nullptr) {
    std::fprintf(stderr, "sim: a second firmware was created while one is active\n");
    std::abort();
  }
  ActiveFirmware = this;

  // The count is the table without its header, in pointers: a 24-byte header and ten members make
  // 104 bytes, and (104 - 24) / 8 = 10 slots. The real services are assigned afterwards and
  // replace the filler.
  FillUnsimulated(reinterpret_cast<VOID **>(&Boot.RaiseTPL),
                  (sizeof(Boot) - sizeof(Boot.Hdr)) / sizeof(VOID *));
  Boot.Hdr.Signature = 0x56524553544F4F42ULL; // "BOOTSERV"
  Boot.Hdr.HeaderSize = sizeof(Boot);
  Boot.RaiseTPL = RaiseTplService;
  Boot.RestoreTPL = RestoreTplService;
  Boot.AllocatePool = AllocatePoolService;
  Boot.FreePool = FreePoolService;
  Boot.CreateEvent = CreateEventService;
  Boot.SignalEvent = SignalEventService;
  Boot.CloseEvent = CloseEventService;
  Boot.InstallProtocolInterface = InstallProtocolInterfaceService;
  Boot.RegisterProtocolNotify = RegisterProtocolNotifyService;
  Boot.LocateProtocol = LocateProtocolService;

  FillUnsimulated(reinterpret_cast<VOID **>(&Runtime.GetTime),
                  (sizeof(Runtime) - sizeof(Runtime.Hdr)) / sizeof(VOID *));
  Runtime.Hdr.Signature = 0x56524553544E5552ULL; // "RUNTSERV"
  Runtime.Hdr.HeaderSize = sizeof(Runtime);
  Runtime.GetVariable = GetVariableService;
  Runtime.SetVariable = SetVariableService;

  System.Hdr.Signature = 0x5453595320494249ULL; // "IBI SYST"
  System.Hdr.HeaderSize = sizeof(System);
  System.BootServices = &Boot;
  System.RuntimeServices = &Runtime;
  System.NumberOfTableEntries = 0;
  System.ConfigurationTable = nullptr;

  LockInterface.LockVariable = LockVariableService;

  // Room for what a boot of the driver needs, so that its calls do not grow them.
  ConfigTables.reserve(8);
  Events.reserve(4);
  Protocols.reserve(8);
  Registrations.reserve(4);
  Handles.reserve(8);
  OpenCalls.reserve(8);
  ReadLog.reserve(4);
}

Firmware::~Firmware() {
  // The global table pointers are cleared only if AttachGlobals pointed them at this firmware's
  // tables; otherwise they belong to someone else and stay as they are.
  if (SystemTablePtr == &System) {
    SystemTablePtr = nullptr;
    BootServicesPtr = nullptr;
    RuntimeServicesPtr = nullptr;
  }
  if (ActiveFirmware == this) {
    ActiveFirmware = nullptr;
  }
}

Firmware &Firmware::Active() {
  if (ActiveFirmware == nullptr) {
    std::fprintf(stderr, "sim: a firmware service was called with no firmware active\n");
    std::abort();
  }
  return *ActiveFirmware;
}

// Separate from construction, for code that reads the global table pointers rather than the system
// table handed to its entry. Without this call the globals are left alone.
void Firmware::AttachGlobals() {
  SystemTablePtr = &System;
  BootServicesPtr = &Boot;
  RuntimeServicesPtr = &Runtime;
}

namespace {

// The services a fault can name. The table functions pass these same literals to Enter, which
// finds a service by its address first.
constexpr const char *ServiceLiterals[] = {"AllocatePool",
                                           "FreePool",
                                           "CreateEvent",
                                           "SignalEvent",
                                           "CloseEvent",
                                           "InstallProtocolInterface",
                                           "RegisterProtocolNotify",
                                           "LocateProtocol",
                                           "GetVariable",
                                           "SetVariable",
                                           "LockVariable"};
// Keeps the list and the header's ServiceCount in step: a new service needs its literal here and
// the count raised.
static_assert(std::size(ServiceLiterals) == Firmware::ServiceCount);

} // namespace

const std::vector<std::string> &Firmware::ServiceNames() {
  static const std::vector<std::string> Names(std::begin(ServiceLiterals),
                                              std::end(ServiceLiterals));
  return Names;
}

// The error a fault gives when the plan names none. Names not listed, among them GetVariable,
// SetVariable and InstallProtocolInterface, get EFI_DEVICE_ERROR.
EFI_STATUS Firmware::DefaultFault(const std::string &Service) {
  if (Service == "AllocatePool" || Service == "CreateEvent" ||
      Service == "RegisterProtocolNotify") {
    return EFI_OUT_OF_RESOURCES;
  }
  if (Service == "LocateProtocol") {
    return EFI_NOT_FOUND;
  }
  if (Service == "LockVariable") {
    return EFI_ACCESS_DENIED;
  }
  if (Service == "FreePool" || Service == "SignalEvent" || Service == "CloseEvent") {
    return EFI_INVALID_PARAMETER;
  }
  return EFI_DEVICE_ERROR;
}

void Firmware::FailCall(const std::string &Service, std::uint64_t Nth,
                        std::optional<EFI_STATUS> Status) {
  // Calls of a service are numbered from 1, so an Nth of 0 would never match; it is taken as the
  // first call.
  Faults.push_back(Fault{Service, Nth == 0 ? 1 : Nth, Status});
}

void Firmware::FailCallNumber(std::uint64_t Number) {
  FailNumber = Number;
}

// Counts the call in total and for its service, opens it, and returns the status to inject, if
// there is one. Failed calls count as well: with a fault planned for the second AllocatePool, the
// first succeeds, the second fails and the third is number 3.
std::optional<EFI_STATUS> Firmware::EnterCall(const char *Service) {
  ++Calls;
  const std::uint64_t Nth = ++ServiceCalls[ServiceIndex(Service)];
  // Log.size() is the index the call's trace entry is about to get, so TraceCall must append that
  // entry before anything else is logged. An index stays good when calls made by notification
  // functions grow Log. Untraced is pushed when tracing is off, so that Leave still has one
  // element to pop.
  OpenCalls.push_back(Tracing ? Log.size() : Untraced);
  std::optional<EFI_STATUS> Injected;
  if (FailNumber != 0 && Calls == FailNumber) {
    Injected = DefaultFault(Service);
  }
  // The loop does not stop at a match: where several planned faults name the same call, the last
  // added decides, and a planned fault overrides the one from FailNumber.
  for (const Fault &Planned : Faults) {
    if (Planned.Service == Service && Planned.Nth == Nth) {
      Injected = Planned.Status.value_or(DefaultFault(Service));
    }
  }
  if (Injected) {
    Fired.push_back(FiredFault{Service, Nth, *Injected});
  }
  return Injected;
}

// EnterCall has already pushed the call, so its depth is one less than the stack's size: 0 for a
// call from the driver's entry, 1 for a call made by a notification function that runs inside
// another service. The success status is provisional until Leave writes the real one.
void Firmware::TraceCall(const char *Service, std::string Detail, bool Injected) {
  Log.push_back(TraceEntry{Service,
                           std::move(Detail),
                           EFI_SUCCESS,
                           Injected,
                           false,
                           static_cast<int>(OpenCalls.size()) - 1,
                           {}});
}

// Comparing addresses settles the usual call without reading text. Equal literals in different
// places need not share an address, so a comparison of the text follows. Returns the number of
// services when neither finds the name.
std::size_t Firmware::ServiceIndex(const char *Service) {
  constexpr std::size_t Count = std::size(ServiceLiterals);
  for (std::size_t Index = 0; Index < Count; ++Index) {
    if (ServiceLiterals[Index] == Service) {
      return Index;
    }
  }
  for (std::size_t Index = 0; Index < Count; ++Index) {
    if (std::string_view(ServiceLiterals[Index]) == Service) {
      return Index;
    }
  }
  return Count;
}

// Closes the innermost open call. Calls nest like a stack: if SignalEvent is at Log index 5 and
// its notification function calls LocateProtocol at 6, the first Leave fills in 6 and the next one
// 5.
EFI_STATUS Firmware::Leave(EFI_STATUS Status) {
  if (!OpenCalls.empty()) {
    if (OpenCalls.back() != Untraced) {
      Log[OpenCalls.back()].Status = Status;
    }
    OpenCalls.pop_back();
  }
  return Status;
}

EFI_STATUS Firmware::NoteLockRequest(EFI_STATUS Status) {
  LockStatuses.push_back(Status);
  return Status;
}

void Firmware::Violation(std::string Text) {
  Problems.push_back(std::move(Text));
}

// Lowering the level this way is recorded as a violation but still takes effect. Nothing is
// dispatched here; events waiting for a lower level run at the next Dispatch, such as the one in
// RestoreTpl.
EFI_TPL Firmware::RaiseTpl(EFI_TPL NewTpl) {
  const EFI_TPL Old = Tpl;
  if (NewTpl < Tpl) {
    Violation("RaiseTPL to a lower level");
  }
  Tpl = NewTpl;
  return Old;
}

VOID Firmware::RestoreTpl(EFI_TPL OldTpl) {
  Tpl = OldTpl;
  Dispatch();
}

// Compares addresses without reading through Event, so a handle that is stale or made up gives
// null rather than a bad access.
SimEvent *Firmware::FindEvent(EFI_EVENT Event) {
  for (const auto &Candidate : Events) {
    if (Candidate.get() == Event) {
      return Candidate.get();
    }
  }
  return nullptr;
}

// Runs pending notification functions whose level is above the current one, highest first,
// each at its own level.
void Firmware::Dispatch() {
  for (;;) {
    SimEvent *Next = nullptr;
    for (const auto &Candidate : Events) {
      // The strict comparison with Tpl holds back events at the current level: at TPL 8, one at 8
      // waits and one at 16 runs. The strict comparison with Next lets the event created first win
      // among equals.
      if (Candidate->Pending && !Candidate->Closed && !Candidate->Dead &&
          Candidate->NotifyTpl > Tpl &&
          (Next == nullptr || Candidate->NotifyTpl > Next->NotifyTpl)) {
        Next = Candidate.get();
      }
    }
    if (Next == nullptr) {
      return;
    }
    // Cleared before the function runs, so that a signal sent from inside it counts as a new one
    // and is not lost.
    Next->Pending = false;
    const EFI_TPL Saved = Tpl;
    Tpl = Next->NotifyTpl;
    // The function may create, close or signal events, and so enter Dispatch again at its own
    // level, where only higher events can run. No iterator into Events is held across the call,
    // and the search starts afresh after it. The saved level is put back even if the function left
    // it changed.
    Next->Notify(Next, Next->Context);
    Tpl = Saved;
  }
}

EFI_STATUS Firmware::CreateEvent(UINT32 Type, EFI_TPL NotifyTpl, EFI_EVENT_NOTIFY Notify,
                                 VOID *Context, EFI_EVENT *Event) {
  if (Event == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  // A notification event needs a function and a level strictly between TPL_APPLICATION (4) and
  // TPL_HIGH_LEVEL (31), so 8 and 16 pass. Other types are accepted without these checks.
  if ((Type & EVT_NOTIFY_SIGNAL) != 0 &&
      (Notify == nullptr || NotifyTpl <= TPL_APPLICATION || NotifyTpl >= TPL_HIGH_LEVEL)) {
    return EFI_INVALID_PARAMETER;
  }
  // Each event has its own allocation because its address is the handle the caller keeps; it must
  // not move when Events grows.
  Events.push_back(std::make_unique<SimEvent>(SimEvent{Type, NotifyTpl, Notify, Context}));
  *Event = Events.back().get();
  return EFI_SUCCESS;
}

EFI_STATUS Firmware::SignalEvent(EFI_EVENT Event) {
  SimEvent *Target = FindEvent(Event);
  if (Target == nullptr || Target->Closed) {
    if (Target != nullptr) {
      Violation("SignalEvent of a closed event");
    }
    return EFI_INVALID_PARAMETER;
  }
  // Signalling an event without a notification function of this kind, or one whose image was
  // unloaded, succeeds and does nothing.
  if ((Target->Type & EVT_NOTIFY_SIGNAL) != 0 && !Target->Dead) {
    Target->Pending = true;
    Dispatch();
  }
  return EFI_SUCCESS;
}

EFI_STATUS Firmware::CloseEvent(EFI_EVENT Event) {
  SimEvent *Target = FindEvent(Event);
  if (Target == nullptr || Target->Closed) {
    Violation(Target == nullptr ? "CloseEvent of an event never created"
                                : "CloseEvent of an event already closed");
    return EFI_INVALID_PARAMETER;
  }
  // Clearing Pending and dropping the registrations means that neither a signal already queued nor
  // a protocol installed later can run the function after the close.
  Target->Closed = true;
  Target->Pending = false;
  std::erase_if(Registrations, [&](const Registration &Entry) { return Entry.Event == Target; });
  return EFI_SUCCESS;
}

EFI_STATUS Firmware::InstallProtocolInterface(EFI_HANDLE *Handle, const EFI_GUID *Guid,
                                              VOID *Interface) {
  if (Handle == nullptr || Guid == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  if (*Handle == nullptr) {
    // A handle is only an identity: the address of a small allocation whose value is not used.
    Handles.push_back(std::make_unique<int>(0));
    *Handle = Handles.back().get();
  }
  for (const Installed &Entry : Protocols) {
    // The same GUID twice on one handle is refused; on different handles it is allowed, and
    // LocateProtocol then returns the one installed first.
    if (Entry.Handle == *Handle && GuidsEqual(Entry.Guid, *Guid)) {
      return EFI_INVALID_PARAMETER;
    }
  }
  Protocols.push_back(Installed{*Guid, Interface, *Handle});
  // Comes after the protocol is in the list, so that a notification function that runs now can
  // already locate it.
  SignalRegistered(*Guid);
  return EFI_SUCCESS;
}

void Firmware::SignalRegistered(const EFI_GUID &Guid) {
  // Copied first: a notification function may close its event, or register another.
  std::pmr::vector<SimEvent *> Targets(&Bookkeeping);
  for (const Registration &Entry : Registrations) {
    if (GuidsEqual(Entry.Guid, Guid)) {
      Targets.push_back(Entry.Event);
    }
  }
  // All targets are marked before any runs, so they run in order of level, not of registration.
  // The copied pointers stay valid because closing an event does not free it.
  for (SimEvent *Target : Targets) {
    if (!Target->Closed && !Target->Dead) {
      Target->Pending = true;
    }
  }
  Dispatch();
}

EFI_STATUS Firmware::RegisterProtocolNotify(const EFI_GUID *Guid, EFI_EVENT Event,
                                            VOID **Registration) {
  SimEvent *Target = FindEvent(Event);
  if (Guid == nullptr || Target == nullptr || Target->Closed || Registration == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  // The type is qualified because the parameter Registration hides it. A protocol that is already
  // installed does not signal the new event; the caller has to look for it with LocateProtocol.
  Registrations.push_back(Firmware::Registration{*Guid, Target});
  *Registration = Target;
  // Numbered by a running count rather than the list's size, which shrinks when an event is
  // closed, so no two registrations of a boot share a number.
  const std::uint64_t Made = ++RegistrationsMade;
  NoteResult([Made] { return "registration#" + std::to_string(Made); });
  return EFI_SUCCESS;
}

EFI_STATUS Firmware::LocateProtocol(const EFI_GUID *Guid, VOID **Interface) {
  if (Guid == nullptr || Interface == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  for (const Installed &Entry : Protocols) {
    if (GuidsEqual(Entry.Guid, *Guid)) {
      *Interface = Entry.Interface;
      return EFI_SUCCESS;
    }
  }
  *Interface = nullptr;
  return EFI_NOT_FOUND;
}

EFI_STATUS Firmware::GetVariable(const CHAR16 *Name, const EFI_GUID *Guid, UINT32 *Attributes,
                                 UINTN *DataSize, VOID *Data) {
  if (Name == nullptr || Guid == nullptr || DataSize == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  const Variable *Found = Variables->Find(std::u16string_view(Name), *Guid);
  if (Found == nullptr) {
    return EFI_NOT_FOUND;
  }
  // Checked before Data, so the usual size query, with DataSize 0 and a null Data, gets the needed
  // size and EFI_BUFFER_TOO_SMALL rather than EFI_INVALID_PARAMETER. Attributes are not written on
  // this path.
  if (*DataSize < Found->Data.size()) {
    *DataSize = Found->Data.size();
    return EFI_BUFFER_TOO_SMALL;
  }
  if (Data == nullptr && !Found->Data.empty()) {
    return EFI_INVALID_PARAMETER;
  }
  if (!Found->Data.empty()) {
    std::memcpy(Data, Found->Data.data(), Found->Data.size());
  }
  *DataSize = Found->Data.size();
  if (Attributes != nullptr) {
    *Attributes = Found->Attributes;
  }
  return EFI_SUCCESS;
}

EFI_STATUS Firmware::SetVariable(const CHAR16 *Name, const EFI_GUID *Guid, UINT32 Attributes,
                                 UINTN DataSize, const VOID *Data) {
  if (Name == nullptr || Name[0] == 0 || Guid == nullptr || (DataSize != 0 && Data == nullptr)) {
    return EFI_INVALID_PARAMETER;
  }
  // A variable visible at runtime must be visible to boot services as well. One with neither
  // access is deleted, whatever its data; so is one written with no data.
  constexpr UINT32 Access = EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;
  if ((Attributes & Access) == EFI_VARIABLE_RUNTIME_ACCESS) {
    return EFI_INVALID_PARAMETER;
  }
  const std::u16string_view Key(Name);
  // Comes before the delete below as well as the write, so a locked variable can be neither
  // changed nor removed.
  if (IsLocked(Key, *Guid)) {
    return EFI_WRITE_PROTECTED;
  }
  // A variable is rewritten, or deleted by a write of no data, only with its own attributes; a
  // delete with no access attributes reaches a variable of any attributes.
  const Variable *Existing = Variables->Find(Key, *Guid);
  // With a variable stored under attributes 7, a write with 7 goes through and one with 3 is
  // refused, while attributes 0 skip this test and delete it.
  if (Existing != nullptr && (Attributes & Access) != 0 && Existing->Attributes != Attributes) {
    return EFI_INVALID_PARAMETER;
  }
  // Handled before the size limits, so a delete cannot fail for want of room. Deleting a variable
  // that does not exist is EFI_NOT_FOUND.
  if (DataSize == 0 || (Attributes & Access) == 0) {
    return Variables->Erase(Key, *Guid) ? EFI_SUCCESS : EFI_NOT_FOUND;
  }
  // More data than a variable may hold is refused; a store without room for them is full, as a
  // platform's variable flash would be.
  if (DataSize > MaxVariableSize) {
    return EFI_INVALID_PARAMETER;
  }
  if (!Variables->Fits(Key, *Guid, DataSize)) {
    return EFI_OUT_OF_RESOURCES;
  }
  const auto *Raw = static_cast<const std::uint8_t *>(Data);
  Variables->Put(Variable{std::u16string(Key), *Guid, Attributes, Bytes(Raw, Raw + DataSize)});
  return EFI_SUCCESS;
}

EFI_STATUS Firmware::LockVariable(const CHAR16 *Name, const EFI_GUID *Guid) {
  if (Name == nullptr || Guid == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  // Locking the same variable again succeeds without a second entry. The store is not consulted,
  // so a name can be locked before the variable exists, which then blocks its creation.
  if (!IsLocked(std::u16string_view(Name), *Guid)) {
    Locks.emplace_back(std::u16string_view(Name), *Guid);
  }
  return EFI_SUCCESS;
}

bool Firmware::IsLocked(std::u16string_view Name, const EFI_GUID &Guid) const {
  return std::any_of(Locks.begin(), Locks.end(), [&](const auto &Lock) {
    return Lock.first == Name && GuidsEqual(Lock.second, Guid);
  });
}

void Firmware::AddConfigurationTable(const EFI_GUID &Guid, VOID *Table) {
  ConfigTables.push_back(EFI_CONFIGURATION_TABLE{Guid, Table});
  // Both members are refreshed on each call, because adding an element may move the vector's
  // storage and leave the system table pointing at the old one.
  System.NumberOfTableEntries = ConfigTables.size();
  System.ConfigurationTable = ConfigTables.data();
}

// Logs something the platform did rather than a call through the tables. It is not on OpenCalls,
// so its depth is the stack's full size and no Leave will fill in its status.
void Firmware::TracePlatform(const char *Action, std::string_view What) {
  if (Tracing) {
    Log.push_back(TraceEntry{"(platform)",
                             std::string(Action) + " " + std::string(What),
                             EFI_SUCCESS,
                             false,
                             true,
                             static_cast<int>(OpenCalls.size()),
                             {}});
  }
}

// Works on the firmware directly, without Enter, so it takes no call number and cannot be failed
// by a planned fault. A new handle for each protocol rules out the duplicate check. Notification
// functions may run before this returns.
void Firmware::InstallProtocol(const EFI_GUID &Guid, VOID *Interface, std::string_view Name) {
  TracePlatform("installs", Name);
  EFI_HANDLE Handle = nullptr;
  InstallProtocolInterface(&Handle, &Guid, Interface);
}

void Firmware::InstallVariableLock() {
  InstallProtocol(VariableLockProtocolGuid, &LockInterface, "VariableLockProtocol");
}

std::size_t Firmware::OpenNotifyEventCount() const {
  return static_cast<std::size_t>(
      std::count_if(Events.begin(), Events.end(), [](const auto &Event) {
        return !Event->Closed && !Event->Dead && (Event->Type & EVT_NOTIFY_SIGNAL) != 0;
      }));
}

// One entry for each live registration, so a GUID awaited by two events appears twice.
std::vector<EFI_GUID> Firmware::AwaitedProtocols() const {
  std::vector<EFI_GUID> Awaited;
  for (const Registration &Entry : Registrations) {
    if (!Entry.Event->Closed && !Entry.Event->Dead) {
      Awaited.push_back(Entry.Guid);
    }
  }
  return Awaited;
}

// Numbers follow the order of creation, from 1. Since closed events keep their place, a name means
// the same event throughout the trace.
std::string Firmware::EventName(EFI_EVENT Event) const {
  for (std::size_t Index = 0; Index < Events.size(); ++Index) {
    if (Events[Index].get() == Event) {
      return "event#" + std::to_string(Index + 1);
    }
  }
  return Event == nullptr ? "null" : "not an event";
}

std::string Firmware::BlockName(const VOID *Buffer) const {
  const PoolBlock *Block = Blocks.FindBlock(Buffer);
  // A pointer into the middle of a block is not that block's handle, so it is reported as no pool
  // block.
  if (Block != nullptr && Block->Address == Buffer) {
    return "block#" + std::to_string(Block->Serial);
  }
  return Buffer == nullptr ? "null" : "not a pool block";
}

std::string Firmware::HandleName(EFI_HANDLE Handle) const {
  for (std::size_t Index = 0; Index < Handles.size(); ++Index) {
    if (Handles[Index].get() == Handle) {
      return "handle#" + std::to_string(Index + 1);
    }
  }
  return Handle == nullptr ? "null" : "not a handle";
}

// Events carry no record of which image made them, so all open notification events are taken to be
// the unloaded image's. Each adds a violation and is marked dead, since its function's code may no
// longer be in memory.
void Firmware::UnloadImage(const std::string &ImageName) {
  TracePlatform("unloads", ImageName);
  for (const auto &Event : Events) {
    if (!Event->Closed && !Event->Dead && (Event->Type & EVT_NOTIFY_SIGNAL) != 0) {
      Violation(ImageName + " was unloaded with a notification event still registered");
      Event->Dead = true;
    }
  }
}

} // namespace sim
