// The results cache. The entry reads the change flag and the saved results, trusting only
// variables with its own attributes, hands them back on an unchanged boot and asks for the
// variable to be locked; two arrival notifications mark a configuration change and save fresh
// results. A boot that cannot watch for a change, or record one, leaves no saved copy trusted.
#include "driver/ResultsCache.h"

#include "base/Memory.h"
#include "base/Pool.h"

VOID *HobListCache = nullptr;
ResultsProtocol *ResultsInterface = nullptr;
UINT32 ConfigChangeFlag = 0;
EFI_EVENT OpenNotifyEvents[NotifyEventSlots] = {nullptr, nullptr};

namespace {

// The two arrivals the cache follows, registered in this order. Without the change notification
// a change in this boot could go unseen, so the boot is not watched.
struct ArrivalRow {
  const EFI_GUID *Protocol;
  EFI_EVENT_NOTIFY NotifyFunction;
  bool WatchesChanges;
};
constexpr ArrivalRow ArrivalTable[] = {
    {&ResultsReadyProtocolGuid, OnResultsReady, false},
    {&ConfigChangeProtocolGuid, OnConfigChange, true},
};
static_assert(sizeof(ArrivalTable) / sizeof(ArrivalTable[0]) == NotifyEventSlots);

VOID RememberNotifyEvent(EFI_EVENT Event) {
  for (EFI_EVENT &Slot : OpenNotifyEvents) {
    if (Slot == nullptr) {
      Slot = Event;
      return;
    }
  }
}

VOID CloseNotifyEvent(EFI_EVENT Event) {
  for (EFI_EVENT &Slot : OpenNotifyEvents) {
    if (Slot == Event) {
      Slot = nullptr;
    }
  }
  BootServicesPtr->CloseEvent(Event);
}

VOID WithdrawNotifications() {
  for (EFI_EVENT Event : OpenNotifyEvents) {
    if (Event != nullptr) {
      CloseNotifyEvent(Event);
    }
  }
}

bool IsProtocolInstalled(const EFI_GUID &Protocol) {
  VOID *Interface = nullptr;
  return !EFI_ERROR(BootServicesPtr->LocateProtocol(&Protocol, nullptr, &Interface));
}

EFI_STATUS WriteConfigChangeFlag(UINT32 Value) {
  return RuntimeServicesPtr->SetVariable(ConfigChangeVariableName, &ConfigChangeVariableGuid,
                                         CacheVariableAttributes, sizeof(Value), &Value);
}

// A write of no data with no attributes deletes a variable whatever attributes it has.
VOID DeleteVariable(const CHAR16 *Name, const EFI_GUID &Guid) {
  RuntimeServicesPtr->SetVariable(Name, &Guid, 0, 0, nullptr);
}

// Marks the saved results stale for the next boot. When 2 cannot be written the flag is deleted
// instead: absent, it reads as unknown, which takes fresh results just the same. The saved copy
// is not the one to go: on a boot that handed it back it is locked.
VOID RecordConfigurationChange() {
  if (EFI_ERROR(WriteConfigChangeFlag(ConfigurationChanged))) {
    DeleteVariable(ConfigChangeVariableName, ConfigChangeVariableGuid);
  }
}

// Reads the flag. Only the driver's own word counts: four bytes with the attributes it writes.
// A flag of another size or with other attributes (an OS can create one with runtime access
// while it is absent) is unknown, and is deleted so that the driver's next write can take its
// place; so is one that cannot be read whole.
VOID ReadConfigChangeFlag() {
  UINT32 Attributes = 0;
  UINTN FlagSize = sizeof(ConfigChangeFlag);
  const EFI_STATUS Status =
      RuntimeServicesPtr->GetVariable(ConfigChangeVariableName, &ConfigChangeVariableGuid,
                                      &Attributes, &FlagSize, &ConfigChangeFlag);
  if (EFI_ERROR(Status) || Attributes != CacheVariableAttributes ||
      FlagSize != sizeof(ConfigChangeFlag)) {
    ConfigChangeFlag = ConfigurationUnknown;
    if (Status != EFI_NOT_FOUND) {
      DeleteVariable(ConfigChangeVariableName, ConfigChangeVariableGuid);
    }
  }
}

// Reads a field of a HOB wherever the HOB lies. A damaged HobLength can leave the next HOB at any
// address, so no HOB is taken to be aligned for its fields.
template <typename Field> Field ReadHobField(const UINT8 *Hob, UINTN Offset) {
  Field Value;
  __builtin_memcpy(&Value, Hob + Offset, sizeof(Value));
  return Value;
}

// Walks the HOB list to the reuse HOB. A HobLength shorter than a HOB header would never advance
// (or would step into the middle of the HOB just read), so the list is taken as ending there. A
// GUID HOB too short to hold its Name is skipped: its Name would be read past its end, from the
// next HOB's bytes.
const UINT8 *FindResultsReuseHob() {
  const auto *Hob = static_cast<const UINT8 *>(FindHobList());
  if (Hob == nullptr) {
    return nullptr;
  }
  for (;;) {
    const auto Header = ReadHobField<EFI_HOB_GENERIC_HEADER>(Hob, 0);
    if (Header.HobType == EFI_HOB_TYPE_END_OF_HOB_LIST ||
        Header.HobLength < sizeof(EFI_HOB_GENERIC_HEADER)) {
      return nullptr;
    }
    if (Header.HobType == EFI_HOB_TYPE_GUID_EXTENSION &&
        Header.HobLength >= sizeof(EFI_HOB_GUID_TYPE) &&
        HoldsGuid(Hob + __builtin_offsetof(EFI_HOB_GUID_TYPE, Name), ResultsReuseHobGuid)) {
      return Hob;
    }
    Hob += Header.HobLength;
  }
}

// A reuse HOB too short to hold ReuseEnabled allows nothing: its flag is not read past its end.
bool ReuseAllowed(const UINT8 *Hob) {
  if (Hob == nullptr ||
      ReadHobField<EFI_HOB_GENERIC_HEADER>(Hob, 0).HobLength < sizeof(ResultsReuseHob)) {
    return false;
  }
  return ReadHobField<UINT32>(Hob, __builtin_offsetof(ResultsReuseHob, ReuseEnabled)) != 0;
}

// Reads "HSTI_RESULTS": a size query, then the read into a pool block one byte larger than the
// data, which start at the block's first byte. The block, if any, is the caller's to hand back
// or free. A block that cannot be had, or whose size cannot be computed, counts as a failed
// read. Only a copy the driver could have saved counts: one read with the attributes it writes
// (another was created by someone else, an OS with runtime access while the variable was
// absent, and is deleted so that the next save can take its place), and of some bytes (handing
// back nothing would wipe the producer's own results).
EFI_STATUS ReadSavedResults(VOID **Data, UINTN *DataSize) {
  UINT32 Attributes = 0;
  *Data = nullptr;
  *DataSize = 0;
  EFI_STATUS Status = RuntimeServicesPtr->GetVariable(ResultsVariableName, &ResultsVariableGuid,
                                                      &Attributes, DataSize, nullptr);
  // A size query that succeeds found a variable of no bytes, with nothing to read. One that
  // fails (as it should, with the size needed) is followed by the read, unless the size leaves
  // no room for the extra byte.
  if (EFI_ERROR(Status)) {
    if (*DataSize == MAX_UINTN) {
      return EFI_BAD_BUFFER_SIZE;
    }
    *Data = AllocateBootPool(*DataSize + 1);
    if (*Data == nullptr) {
      return EFI_OUT_OF_RESOURCES;
    }
    Status = RuntimeServicesPtr->GetVariable(ResultsVariableName, &ResultsVariableGuid, &Attributes,
                                             DataSize, *Data);
    if (EFI_ERROR(Status)) {
      return Status;
    }
  }
  if (Attributes != CacheVariableAttributes) {
    DeleteVariable(ResultsVariableName, ResultsVariableGuid);
    return EFI_SECURITY_VIOLATION;
  }
  return *Data == nullptr || *DataSize == 0 ? EFI_NOT_FOUND : EFI_SUCCESS;
}

// Gives the saved results to the producer's interface, then asks for the variable to be locked.
EFI_STATUS HandBackSavedResults(VOID *Data, UINTN DataSize) {
  ResultsInterface->ResultsData = Data;
  ResultsInterface->ResultsSize = DataSize;
  VOID *Interface = nullptr;
  if (EFI_ERROR(BootServicesPtr->LocateProtocol(&VariableLockProtocolGuid, nullptr, &Interface)) ||
      Interface == nullptr) {
    return EFI_SUCCESS;
  }
  auto *Lock = static_cast<VariableLockProtocol *>(Interface);
  const EFI_STATUS Status = Lock->LockVariable(Lock, ResultsVariableName, &ResultsVariableGuid);
  if (EFI_ERROR(Status)) {
    // The error makes the firmware unload this image, so nothing of it may stay registered.
    // Unloaded, it can no longer see a configuration change in this boot, and the copy it
    // leaves is unprotected: the next boot must take fresh results rather than trust it.
    RecordConfigurationChange();
    WithdrawNotifications();
    return Status;
  }
  return EFI_SUCCESS;
}

} // namespace

extern "C" EFI_STATUS EFIAPI DriverEntry(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable) {
  (VOID) ImageHandle;
  BootServicesPtr = SystemTable->BootServices;
  RuntimeServicesPtr = SystemTable->RuntimeServices;
  SystemTablePtr = SystemTable;
  FindHobList();
  return InitResultsCache();
}

VOID *FindHobList() {
  if (HobListCache != nullptr) {
    return HobListCache;
  }
  const EFI_CONFIGURATION_TABLE *Table = SystemTablePtr->ConfigurationTable;
  if (Table == nullptr) {
    return nullptr;
  }
  for (UINTN Index = 0; Index < SystemTablePtr->NumberOfTableEntries; ++Index) {
    if (HoldsGuid(&Table[Index].VendorGuid, HobListGuid)) {
      HobListCache = Table[Index].VendorTable;
      return HobListCache;
    }
  }
  return nullptr;
}

EFI_STATUS InitResultsCache() {
  ZeroBuffer(&ConfigChangeFlag, sizeof(ConfigChangeFlag));

  VOID *Interface = nullptr;
  const EFI_STATUS Located =
      BootServicesPtr->LocateProtocol(&ResultsProtocolGuid, nullptr, &Interface);
  ResultsInterface = EFI_ERROR(Located) ? nullptr : static_cast<ResultsProtocol *>(Interface);

  // Both notification functions run once inside their registration, with the flag still 0. A
  // boot whose change notification is not in place is not watched: a change in it could go
  // unseen, so the driver vouches for nothing. It withdraws what it registered (no save can then
  // write 0) and marks the saved results stale, so the flag read below says so too.
  VOID *Registration = nullptr;
  bool Watched = true;
  for (const ArrivalRow &Row : ArrivalTable) {
    if (RegisterArrivalNotify(*Row.Protocol, Row.NotifyFunction, &Registration) == nullptr &&
        Row.WatchesChanges) {
      Watched = false;
    }
  }
  if (!Watched) {
    WithdrawNotifications();
    RecordConfigurationChange();
  }

  ReadConfigChangeFlag();
  VOID *SavedData = nullptr;
  UINTN SavedSize = 0;
  const EFI_STATUS ReadStatus = ReadSavedResults(&SavedData, &SavedSize);

  // Without the producer's interface there is nobody to hand the results to, and nothing to
  // protect by a lock. A block not handed back is freed.
  if (EFI_ERROR(ReadStatus) || ConfigChangeFlag != ConfigurationCurrent ||
      ResultsInterface == nullptr || !ReuseAllowed(FindResultsReuseHob())) {
    if (SavedData != nullptr) {
      BootServicesPtr->FreePool(SavedData);
    }
    return EFI_SUCCESS;
  }
  return HandBackSavedResults(SavedData, SavedSize);
}

// Null when the notification is not in place: its event could not be had, registered or
// signalled. An event that was had stays among the open ones, to be withdrawn.
EFI_EVENT RegisterArrivalNotify(const EFI_GUID &Protocol, EFI_EVENT_NOTIFY NotifyFunction,
                                VOID **Registration) {
  EFI_EVENT Event = nullptr;
  if (EFI_ERROR(BootServicesPtr->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_NOTIFY, NotifyFunction, nullptr,
                                             &Event)) ||
      Event == nullptr) {
    return nullptr;
  }
  RememberNotifyEvent(Event);
  if (EFI_ERROR(BootServicesPtr->RegisterProtocolNotify(&Protocol, Event, Registration)) ||
      EFI_ERROR(BootServicesPtr->SignalEvent(Event))) {
    return nullptr;
  }
  return Event;
}

VOID EFIAPI OnConfigChange(EFI_EVENT Event, VOID *Context) {
  (VOID) Context;
  // A lookup that finds nothing is made once more: one failed call must not hide a change.
  if (!IsProtocolInstalled(ConfigChangeProtocolGuid) &&
      !IsProtocolInstalled(ConfigChangeProtocolGuid)) {
    return;
  }
  RecordConfigurationChange();
  if (Event != nullptr) {
    CloseNotifyEvent(Event);
  }
}

VOID EFIAPI OnResultsReady(EFI_EVENT Event, VOID *Context) {
  (VOID) Context;
  if (!IsProtocolInstalled(ResultsReadyProtocolGuid)) {
    return;
  }
  // No results yet (or no producer at all): wait for the next installation. A blob of no bytes
  // is no results either: saving it would delete the saved copy while the flag says current.
  if (ResultsInterface == nullptr || ResultsInterface->ResultsData == nullptr ||
      ResultsInterface->ResultsSize == 0) {
    return;
  }
  if (ConfigChangeFlag != ConfigurationCurrent) {
    const EFI_STATUS Saved = RuntimeServicesPtr->SetVariable(
        ResultsVariableName, &ResultsVariableGuid, CacheVariableAttributes,
        ResultsInterface->ResultsSize, ResultsInterface->ResultsData);
    // Only saved results are current: after a failed save the flag stays as it was, so the
    // next boot takes fresh results instead of handing back stale ones.
    if (!EFI_ERROR(Saved)) {
      ConfigChangeFlag = ConfigurationCurrent;
      WriteConfigChangeFlag(ConfigChangeFlag);
    }
  }
  if (Event != nullptr) {
    CloseNotifyEvent(Event);
  }
}
