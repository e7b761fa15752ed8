// A boot entry's load option (the data of a Boot#### variable), split into its fields without
// copying. The layout, packed with no alignment anywhere:
//
//   offset 0   UINT32  Attributes
//   offset 4   UINT16  FilePathListLength
//   offset 6   CHAR16  Description, up to and including its NUL
//   then               FilePathList: FilePathListLength bytes of whole device paths, each closed
//                      by the end of a whole path
//   then               OptionalData: the rest
//
//   01 00 00 00  14 00  41 00 00 00  04 04 ... 7F FF 04 00  69 00   ACTIVE, "A", one path, "i"
//
// The description may start or end at an odd offset, and the whole may have an odd size; every
// field is read byte by byte.
#pragma once

#include "efi/Types.h"

// Attribute bits of a load option.
constexpr UINT32 LoadOptionActive = 0x00000001;
constexpr UINT32 LoadOptionForceReconnect = 0x00000002;
constexpr UINT32 LoadOptionHidden = 0x00000008;
constexpr UINT32 LoadOptionCategoryMask = 0x00001F00;
constexpr UINT32 LoadOptionCategoryApplication = 0x00000100;

constexpr UINTN LoadOptionDescriptionOffset = 6;

// Where the fields lie, as offsets into the option's bytes.
struct LoadOptionFields {
  UINT32 Attributes;
  UINT16 FilePathListLength;
  UINTN DescriptionLength;  // characters before the NUL
  UINTN FilePathListOffset; // just past the description's NUL
  UINTN PathCount;          // whole paths in the list, at least one
  UINTN OptionalDataOffset; // FilePathListOffset + FilePathListLength
  UINTN OptionalDataSize;   // the bytes after the list, up to Size
};

extern "C" {

// Splits the Size bytes at Option. Nothing past Size is read. On success *Position is Size; on
// failure *Fields keeps what was found before the fault (FilePathListOffset stays 0 until the
// description's NUL is found) and *Position is the offset of the fault:
//   EFI_BUFFER_TOO_SMALL   the six fixed bytes do not fit (at Size); FilePathListLength runs past
//                          the data (at 4); a node runs past the list (at the node)
//   EFI_NOT_FOUND          the data end before the description's NUL (at Size); the list ends
//                          without closing its last path, or holds none (at the list's end)
//   EFI_BAD_BUFFER_SIZE    a node's Length is below 4 (at the node)
[[nodiscard]] EFI_STATUS ParseLoadOption(const VOID *Option, UINTN Size, LoadOptionFields *Fields,
                                         UINTN *Position);

// The character at Index of the description, read byte by byte.
[[nodiscard]] CHAR16 LoadOptionDescriptionCharacter(const VOID *Option, UINTN Index);

} // extern "C"
