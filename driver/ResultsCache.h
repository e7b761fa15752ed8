// The results cache: the image entry, its start-up and the two arrival notifications.
#pragma once

#include "base/ServiceTables.h"
#include "driver/ResultsProtocols.h"

extern VOID *HobListCache;
extern ResultsProtocol *ResultsInterface;
extern UINT32 ConfigChangeFlag;

// Notification events still registered with the firmware. An entry that fails is unloaded by the
// firmware, so it withdraws them first: a later protocol installation must not call into an
// image that is gone.
constexpr UINTN NotifyEventSlots = 2;
extern EFI_EVENT OpenNotifyEvents[NotifyEventSlots];

extern "C" EFI_STATUS EFIAPI DriverEntry(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable);

EFI_STATUS InitResultsCache();
VOID *FindHobList();
EFI_EVENT RegisterArrivalNotify(const EFI_GUID &Protocol, EFI_EVENT_NOTIFY NotifyFunction,
                                VOID **Registration);
VOID EFIAPI OnResultsReady(EFI_EVENT Event, VOID *Context);
VOID EFIAPI OnConfigChange(EFI_EVENT Event, VOID *Context);
