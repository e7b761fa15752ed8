// The globally defined variables told apart by their names alone, as efivarfs names their files
// ("Boot0001-8be4df61-93ca-11d2-aa0d-00e098032b8c"): load options (Boot####, Driver####,
// SysPrep####, PlatformRecovery####), hot keys (Key####), device paths of one or more instances
// (ConIn, ConOut, ErrOut and their Dev forms), the order lists, BootNext, BootCurrent and Timeout,
// and every other name.
//
// Part of the library the host's tools and the page are built with (DEVICEPATH_FIELD_NAMES);
// the image leaves it out.
#pragma once

#include "efi/Types.h"

#if DEVICEPATH_FIELD_NAMES

// The global-variable GUID as efivarfs writes it in file names.
inline constexpr CHAR8 GlobalVariableGuidName[] = "8be4df61-93ca-11d2-aa0d-00e098032b8c";

enum class VariableKind : UINT8 {
  LoadOption,  // Boot####, Driver####, SysPrep####, PlatformRecovery####
  HotKey,      // Key####
  DevicePaths, // ConIn, ConOut, ErrOut, ConInDev, ConOutDev, ErrOutDev
  Order,       // BootOrder, DriverOrder, SysPrepOrder
  Entry,       // BootNext, BootCurrent
  Timeout,     // Timeout
  Other,
};

// The kind of the variable of the Length characters of Name (the name alone, without its GUID).
[[nodiscard]] VariableKind KindOfVariable(const CHAR8 *Name, UINTN Length);

// The length of the variable's name in an efivarfs file name of Length characters,
// "<Name>-<the global-variable GUID>"; 0 for a file name of any other form.
[[nodiscard]] UINTN GlobalVariableNameLength(const CHAR8 *FileName, UINTN Length);

#endif
