// UEFI base types, status codes and the calling convention, written for both builds: the
// freestanding image (x86-64 Windows target) and the host, where the same sources run against
// the firmware simulation. Nothing here includes a hosted header.
#pragma once

// Firmware calls use the UEFI calling convention in the image and on the host. The WebAssembly
// build of the libraries (web/) calls no firmware, and its one convention serves the
// boot-services table it fills itself.
#if defined(__wasm32__)
#define EFIAPI
#else
#define EFIAPI __attribute__((ms_abi))
#endif

using UINT8 = unsigned char;
using INT8 = signed char;
using UINT16 = unsigned short;
using INT16 = short;
using UINT32 = unsigned int;
using INT32 = int;
using UINT64 = unsigned long long;
using INT64 = long long;
using UINTN = UINT64;
using INTN = INT64;
using BOOLEAN = UINT8;
using CHAR8 = char;
using CHAR16 = char16_t;
using VOID = void;

using EFI_STATUS = UINTN;
using EFI_HANDLE = VOID *;
using EFI_EVENT = VOID *;
using EFI_TPL = UINTN;
using EFI_PHYSICAL_ADDRESS = UINT64;

// UINTN is 64 bits in every build, so every count, offset and status the libraries compute is the
// image's. Wherever firmware tables are met it is also a pointer's size; the WebAssembly build's
// pointers are 32 bits, and the 64-bit UINTN holds them whole.
#if defined(__wasm32__)
static_assert(sizeof(UINT8) == 1 && sizeof(UINT16) == 2 && sizeof(UINT32) == 4 &&
              sizeof(UINT64) == 8 && sizeof(UINTN) == 8 && sizeof(VOID *) == 4 &&
              sizeof(CHAR16) == 2);
#else
static_assert(sizeof(UINT8) == 1 && sizeof(UINT16) == 2 && sizeof(UINT32) == 4 &&
              sizeof(UINT64) == 8 && sizeof(UINTN) == sizeof(VOID *) && sizeof(CHAR16) == 2);
#endif

constexpr BOOLEAN TRUE = 1;
constexpr BOOLEAN FALSE = 0;

constexpr UINTN MAX_UINTN = ~static_cast<UINTN>(0);
constexpr UINTN MAX_BIT = static_cast<UINTN>(1) << 63;

constexpr EFI_STATUS EncodeError(UINTN Code) {
  return MAX_BIT | Code;
}
constexpr bool EFI_ERROR(EFI_STATUS Status) {
  return (Status & MAX_BIT) != 0;
}

constexpr EFI_STATUS EFI_SUCCESS = 0;
constexpr EFI_STATUS EFI_LOAD_ERROR = EncodeError(1);
constexpr EFI_STATUS EFI_INVALID_PARAMETER = EncodeError(2);
constexpr EFI_STATUS EFI_UNSUPPORTED = EncodeError(3);
constexpr EFI_STATUS EFI_BAD_BUFFER_SIZE = EncodeError(4);
constexpr EFI_STATUS EFI_BUFFER_TOO_SMALL = EncodeError(5);
constexpr EFI_STATUS EFI_NOT_READY = EncodeError(6);
constexpr EFI_STATUS EFI_DEVICE_ERROR = EncodeError(7);
constexpr EFI_STATUS EFI_WRITE_PROTECTED = EncodeError(8);
constexpr EFI_STATUS EFI_OUT_OF_RESOURCES = EncodeError(9);
constexpr EFI_STATUS EFI_NOT_FOUND = EncodeError(14);
constexpr EFI_STATUS EFI_ACCESS_DENIED = EncodeError(15);
constexpr EFI_STATUS EFI_SECURITY_VIOLATION = EncodeError(26);

struct EFI_GUID {
  UINT32 Data1;
  UINT16 Data2;
  UINT16 Data3;
  UINT8 Data4[8];
};
static_assert(sizeof(EFI_GUID) == 16 && __builtin_offsetof(EFI_GUID, Data2) == 4 &&
              __builtin_offsetof(EFI_GUID, Data3) == 6 && __builtin_offsetof(EFI_GUID, Data4) == 8);

// Compares the 16 bytes of two GUIDs, as two 8-byte halves read byte by byte so that neither
// pointer needs any alignment.
constexpr bool GuidsEqual(const EFI_GUID &Left, const EFI_GUID &Right) {
  return Left.Data1 == Right.Data1 && Left.Data2 == Right.Data2 && Left.Data3 == Right.Data3 &&
         Left.Data4[0] == Right.Data4[0] && Left.Data4[1] == Right.Data4[1] &&
         Left.Data4[2] == Right.Data4[2] && Left.Data4[3] == Right.Data4[3] &&
         Left.Data4[4] == Right.Data4[4] && Left.Data4[5] == Right.Data4[5] &&
         Left.Data4[6] == Right.Data4[6] && Left.Data4[7] == Right.Data4[7];
}

struct EFI_TIME {
  UINT16 Year;
  UINT8 Month;
  UINT8 Day;
  UINT8 Hour;
  UINT8 Minute;
  UINT8 Second;
  UINT8 Pad1;
  UINT32 Nanosecond;
  INT16 TimeZone;
  UINT8 Daylight;
  UINT8 Pad2;
};
static_assert(sizeof(EFI_TIME) == 16 && __builtin_offsetof(EFI_TIME, Month) == 2 &&
              __builtin_offsetof(EFI_TIME, Day) == 3 && __builtin_offsetof(EFI_TIME, Hour) == 4 &&
              __builtin_offsetof(EFI_TIME, Minute) == 5 &&
              __builtin_offsetof(EFI_TIME, Nanosecond) == 8);

// Task priority levels and event types the driver uses.
constexpr EFI_TPL TPL_APPLICATION = 4;
constexpr EFI_TPL TPL_CALLBACK = 8;
constexpr EFI_TPL TPL_NOTIFY = 16;
constexpr EFI_TPL TPL_HIGH_LEVEL = 31;

constexpr UINT32 EVT_NOTIFY_SIGNAL = 0x00000200;

// Memory types: pool for the driver and its libraries is always boot-services data.
enum EFI_MEMORY_TYPE : UINT32 {
  EfiReservedMemoryType = 0,
  EfiLoaderCode = 1,
  EfiLoaderData = 2,
  EfiBootServicesCode = 3,
  EfiBootServicesData = 4,
};

// Variable attributes.
constexpr UINT32 EFI_VARIABLE_NON_VOLATILE = 0x00000001;
constexpr UINT32 EFI_VARIABLE_BOOTSERVICE_ACCESS = 0x00000002;
constexpr UINT32 EFI_VARIABLE_RUNTIME_ACCESS = 0x00000004;
