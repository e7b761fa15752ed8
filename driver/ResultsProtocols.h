// The identities and layouts the results cache shares with the rest of the platform: the two
// variables, the four protocols known by GUID and the reuse HOB. The producer of the results and
// the platform own these layouts; the driver only reads and writes them in place.
#pragma once

#include "efi/Hob.h"
#include "efi/Types.h"

constexpr EFI_GUID ResultsProtocolGuid = {
    0xECA27516, 0x306C, 0x4E28, {0x8C, 0x94, 0x4E, 0x52, 0x10, 0x96, 0x69, 0x5E}};
constexpr EFI_GUID ResultsReadyProtocolGuid = {
    0x0F500BE6, 0xECE4, 0x4ED8, {0x90, 0x81, 0x9A, 0xA9, 0xA5, 0x23, 0xFB, 0x7B}};
constexpr EFI_GUID ConfigChangeProtocolGuid = {
    0xD84BEFF0, 0x159A, 0x4B60, {0x9A, 0xB9, 0xAC, 0x5C, 0x47, 0x4B, 0xD3, 0xB1}};
constexpr EFI_GUID VariableLockProtocolGuid = {
    0xCD3D0A05, 0x9E24, 0x437C, {0xA8, 0x91, 0x1E, 0xE0, 0x53, 0xDB, 0x76, 0x38}};
constexpr EFI_GUID ResultsReuseHobGuid = {
    0x6210D62F, 0x418D, 0x4999, {0xA2, 0x45, 0x22, 0x10, 0x0A, 0x5D, 0xEA, 0x44}};

constexpr EFI_GUID ConfigChangeVariableGuid = {
    0xE3CACF62, 0x3062, 0x4E1D, {0x97, 0x8E, 0x46, 0x80, 0x7A, 0xB9, 0x74, 0x7D}};
constexpr EFI_GUID ResultsVariableGuid = {
    0x8732B833, 0x5367, 0x422C, {0xA7, 0x7D, 0x99, 0xE5, 0xB5, 0x10, 0x39, 0xA8}};

constexpr CHAR16 ConfigChangeVariableName[] = u"PlatformConfigurationChange";
constexpr CHAR16 ResultsVariableName[] = u"HSTI_RESULTS";

// Both variables: non-volatile, visible to boot services.
constexpr UINT32 CacheVariableAttributes =
    EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS;

// Values the driver itself writes into the flag variable.
constexpr UINT32 ConfigurationCurrent = 0;
constexpr UINT32 ConfigurationUnknown = 1;
constexpr UINT32 ConfigurationChanged = 2;

struct ResultsProtocol {
  UINT64 Reserved;
  VOID *ResultsData;
  UINTN ResultsSize;
};
static_assert(sizeof(ResultsProtocol) == 24 &&
              __builtin_offsetof(ResultsProtocol, ResultsData) == 8 &&
              __builtin_offsetof(ResultsProtocol, ResultsSize) == 16);

struct VariableLockProtocol;
using LockVariableFunction = EFI_STATUS(EFIAPI *)(VariableLockProtocol *This,
                                                  const CHAR16 *VariableName,
                                                  const EFI_GUID *VendorGuid);
struct VariableLockProtocol {
  LockVariableFunction LockVariable;
};
static_assert(__builtin_offsetof(VariableLockProtocol, LockVariable) == 0);

struct ResultsReuseHob {
  EFI_HOB_GUID_TYPE Header;
  UINT32 FirstDataWord;
  UINT32 ReuseEnabled;
};
static_assert(sizeof(ResultsReuseHob) == 32 &&
              __builtin_offsetof(ResultsReuseHob, ReuseEnabled) == 28);
