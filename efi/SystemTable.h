// The system table, boot services, runtime services and configuration table entries. Members the
// code calls carry their real signatures; the others are kept as untyped slots so that every
// offset stays where firmware puts it. Each member the code uses has its offset checked.
#pragma once

#include "efi/Types.h"

// Describes the firmware's service tables so that a call such as one to AllocatePool reads its
// function pointer from the right place in memory the firmware built. Control starts at the system
// table, whose BootServices and RuntimeServices pointers lead to the two service tables and whose
// ConfigurationTable pointer leads to an array of GUID-tagged pointers. Position alone identifies
// a member, so its order and width are the contract, and the offset checks stop the build when a
// checked one moves.
#define EFI_OFFSET(Type, Member) __builtin_offsetof(Type, Member)

// The offsets below are where firmware puts each member on x86-64. The WebAssembly build
// (web/), with 32-bit pointers, fills a boot-services table of its own that no firmware reads,
// and leaves them out.

struct EFI_TABLE_HEADER {
  UINT64 Signature;
  UINT32 Revision;
  UINT32 HeaderSize;
  UINT32 CRC32;
  UINT32 Reserved;
};
// 24 is a multiple of 8, so the first pointer after a header follows it without padding.
static_assert(sizeof(EFI_TABLE_HEADER) == 24);

using EFI_EVENT_NOTIFY = VOID(EFIAPI *)(EFI_EVENT Event, VOID *Context);

// The fixed 32-bit base keeps the argument of InstallProtocolInterface at the width the firmware
// reads.
enum EFI_INTERFACE_TYPE : UINT32 { EFI_NATIVE_INTERFACE = 0 };

using EFI_RAISE_TPL = EFI_TPL(EFIAPI *)(EFI_TPL NewTpl);
using EFI_RESTORE_TPL = VOID(EFIAPI *)(EFI_TPL OldTpl);
using EFI_ALLOCATE_POOL = EFI_STATUS(EFIAPI *)(EFI_MEMORY_TYPE PoolType, UINTN Size, VOID **Buffer);
using EFI_FREE_POOL = EFI_STATUS(EFIAPI *)(VOID *Buffer);
using EFI_CREATE_EVENT = EFI_STATUS(EFIAPI *)(UINT32 Type, EFI_TPL NotifyTpl,
                                              EFI_EVENT_NOTIFY NotifyFunction, VOID *NotifyContext,
                                              EFI_EVENT *Event);
using EFI_SIGNAL_EVENT = EFI_STATUS(EFIAPI *)(EFI_EVENT Event);
using EFI_CLOSE_EVENT = EFI_STATUS(EFIAPI *)(EFI_EVENT Event);
using EFI_INSTALL_PROTOCOL_INTERFACE = EFI_STATUS(EFIAPI *)(EFI_HANDLE *Handle,
                                                            const EFI_GUID *Protocol,
                                                            EFI_INTERFACE_TYPE InterfaceType,
                                                            VOID *Interface);
using EFI_REGISTER_PROTOCOL_NOTIFY = EFI_STATUS(EFIAPI *)(const EFI_GUID *Protocol, EFI_EVENT Event,
                                                          VOID **Registration);
using EFI_LOCATE_PROTOCOL = EFI_STATUS(EFIAPI *)(const EFI_GUID *Protocol, VOID *Registration,
                                                 VOID **Interface);

struct EFI_BOOT_SERVICES {
  EFI_TABLE_HEADER Hdr;
  // Returns the level that was in force before; the caller hands that value back to RestoreTPL.
  EFI_RAISE_TPL RaiseTPL;
  EFI_RESTORE_TPL RestoreTPL;
  VOID *AllocatePages;
  VOID *FreePages;
  VOID *GetMemoryMap;
  EFI_ALLOCATE_POOL AllocatePool;
  EFI_FREE_POOL FreePool;
  EFI_CREATE_EVENT CreateEvent;
  VOID *SetTimer;
  VOID *WaitForEvent;
  EFI_SIGNAL_EVENT SignalEvent;
  EFI_CLOSE_EVENT CloseEvent;
  VOID *CheckEvent;
  EFI_INSTALL_PROTOCOL_INTERFACE InstallProtocolInterface;
  VOID *ReinstallProtocolInterface;
  VOID *UninstallProtocolInterface;
  VOID *HandleProtocol;
  // Holds a place only: without it RegisterProtocolNotify would move from 168 to 160, and calls
  // would go through the wrong pointer.
  VOID *Reserved;
  // The event is signalled for installations that follow the registration, not for an interface
  // that is already present.
  EFI_REGISTER_PROTOCOL_NOTIFY RegisterProtocolNotify;
  VOID *LocateHandle;
  VOID *LocateDevicePath;
  VOID *InstallConfigurationTable;
  VOID *LoadImage;
  VOID *StartImage;
  VOID *Exit;
  VOID *UnloadImage;
  VOID *ExitBootServices;
  VOID *GetNextMonotonicCount;
  VOID *Stall;
  VOID *SetWatchdogTimer;
  VOID *ConnectController;
  VOID *DisconnectController;
  VOID *OpenProtocol;
  VOID *CloseProtocol;
  VOID *OpenProtocolInformation;
  VOID *ProtocolsPerHandle;
  VOID *LocateHandleBuffer;
  EFI_LOCATE_PROTOCOL LocateProtocol;
  VOID *InstallMultipleProtocolInterfaces;
  VOID *UninstallMultipleProtocolInterfaces;
  VOID *CalculateCrc32;
  VOID *CopyMem;
  VOID *SetMem;
  VOID *CreateEventEx;
};
#if !defined(__wasm32__)
static_assert(EFI_OFFSET(EFI_BOOT_SERVICES, RaiseTPL) == 24);
static_assert(EFI_OFFSET(EFI_BOOT_SERVICES, RestoreTPL) == 32);
static_assert(EFI_OFFSET(EFI_BOOT_SERVICES, AllocatePool) == 64);
static_assert(EFI_OFFSET(EFI_BOOT_SERVICES, FreePool) == 72);
static_assert(EFI_OFFSET(EFI_BOOT_SERVICES, CreateEvent) == 80);
static_assert(EFI_OFFSET(EFI_BOOT_SERVICES, SignalEvent) == 104);
static_assert(EFI_OFFSET(EFI_BOOT_SERVICES, CloseEvent) == 112);
static_assert(EFI_OFFSET(EFI_BOOT_SERVICES, InstallProtocolInterface) == 128);
static_assert(EFI_OFFSET(EFI_BOOT_SERVICES, RegisterProtocolNotify) == 168);
static_assert(EFI_OFFSET(EFI_BOOT_SERVICES, LocateProtocol) == 320);
static_assert(sizeof(EFI_BOOT_SERVICES) == 376);
#endif

using EFI_GET_VARIABLE = EFI_STATUS(EFIAPI *)(const CHAR16 *VariableName,
                                              const EFI_GUID *VendorGuid, UINT32 *Attributes,
                                              UINTN *DataSize, VOID *Data);
using EFI_SET_VARIABLE = EFI_STATUS(EFIAPI *)(const CHAR16 *VariableName,
                                              const EFI_GUID *VendorGuid, UINT32 Attributes,
                                              UINTN DataSize, const VOID *Data);

struct EFI_RUNTIME_SERVICES {
  EFI_TABLE_HEADER Hdr;
  VOID *GetTime;
  VOID *SetTime;
  VOID *GetWakeupTime;
  VOID *SetWakeupTime;
  VOID *SetVirtualAddressMap;
  VOID *ConvertPointer;
  // DataSize goes both ways: the capacity of Data on entry, the size of the variable on return. It
  // must be set again before each call that reuses it.
  EFI_GET_VARIABLE GetVariable;
  VOID *GetNextVariableName;
  EFI_SET_VARIABLE SetVariable;
  VOID *GetNextHighMonotonicCount;
  VOID *ResetSystem;
  VOID *UpdateCapsule;
  VOID *QueryCapsuleCapabilities;
  VOID *QueryVariableInfo;
};
#if !defined(__wasm32__)
static_assert(EFI_OFFSET(EFI_RUNTIME_SERVICES, GetVariable) == 72);
static_assert(EFI_OFFSET(EFI_RUNTIME_SERVICES, SetVariable) == 88);
static_assert(sizeof(EFI_RUNTIME_SERVICES) == 136);
#endif

struct EFI_CONFIGURATION_TABLE {
  EFI_GUID VendorGuid;
  VOID *VendorTable;
};
#if !defined(__wasm32__)
static_assert(sizeof(EFI_CONFIGURATION_TABLE) == 24 &&
              EFI_OFFSET(EFI_CONFIGURATION_TABLE, VendorTable) == 16);
#endif

struct EFI_SYSTEM_TABLE {
  EFI_TABLE_HEADER Hdr;
  CHAR16 *FirmwareVendor;
  // Ends at 36, so the compiler adds 4 bytes of padding to put the next handle at 40. The later
  // offsets, such as 88 for RuntimeServices, count on that gap.
  UINT32 FirmwareRevision;
  EFI_HANDLE ConsoleInHandle;
  VOID *ConIn;
  EFI_HANDLE ConsoleOutHandle;
  VOID *ConOut;
  EFI_HANDLE StandardErrorHandle;
  VOID *StdErr;
  EFI_RUNTIME_SERVICES *RuntimeServices;
  EFI_BOOT_SERVICES *BootServices;
  // The only bound on the ConfigurationTable array, which has no end marker.
  UINTN NumberOfTableEntries;
  EFI_CONFIGURATION_TABLE *ConfigurationTable;
};
#if !defined(__wasm32__)
static_assert(EFI_OFFSET(EFI_SYSTEM_TABLE, RuntimeServices) == 88);
static_assert(EFI_OFFSET(EFI_SYSTEM_TABLE, BootServices) == 96);
static_assert(EFI_OFFSET(EFI_SYSTEM_TABLE, NumberOfTableEntries) == 104);
static_assert(EFI_OFFSET(EFI_SYSTEM_TABLE, ConfigurationTable) == 112);
static_assert(sizeof(EFI_SYSTEM_TABLE) == 120);
#endif

using EFI_IMAGE_ENTRY_POINT = EFI_STATUS(EFIAPI *)(EFI_HANDLE ImageHandle,
                                                   EFI_SYSTEM_TABLE *SystemTable);
