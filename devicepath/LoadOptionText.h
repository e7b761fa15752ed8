// A load option's fields as the tools and the page show them: its attributes and a variable's by
// the names of their bits, its optional data as text when it reads as text, and what is wrong
// with one that does not split (ParseLoadOption), at its byte:
//
//   01 01 00 00    "0x00000101 (ACTIVE, CATEGORY_APP)"
//   07 00 00 00    "0x00000007 (NON_VOLATILE, BOOTSERVICE_ACCESS, RUNTIME_ACCESS)"
//   FilePathListLength 45 over 44 bytes
//                  "FilePathListLength 45 runs past the data (44 bytes after the description) at
//                   byte 4 of the load option (byte 8 of the file)"
//
// Part of the library the host's tools and the page are built with (DEVICEPATH_FIELD_NAMES);
// the image leaves it out.
#pragma once

#include "devicepath/LoadOption.h"
#include "print/PoolText.h"

#if DEVICEPATH_FIELD_NAMES

// An efivarfs file: the variable's attribute word, then its data.
constexpr UINTN VariableAttributeWordSize = 4;

// "0x00000001 (ACTIVE, CATEGORY_BOOT)": the word in hex, then the flags by name, a category the
// constants do not name and bits no flag has in hex.
VOID AppendLoadOptionAttributes(PoolText *Text, UINT32 Attributes);
// "ACTIVE, CATEGORY_BOOT": the names alone.
VOID AppendLoadOptionAttributeNames(PoolText *Text, UINT32 Attributes);
// "0x00000007 (NON_VOLATILE, BOOTSERVICE_ACCESS, RUNTIME_ACCESS)"; "0x00000000 (none)".
VOID AppendVariableAttributes(PoolText *Text, UINT32 Attributes);
// "NON_VOLATILE, BOOTSERVICE_ACCESS, RUNTIME_ACCESS", or "none".
VOID AppendVariableAttributeNames(PoolText *Text, UINT32 Attributes);

enum class DataTextEncoding : UINT8 { None, Ascii, Utf16 };

// Optional data that reads as text: printable ASCII, or else UTF-16 (little-endian, whole
// surrogate pairs) of printable characters, at least half of them ASCII; one NUL may close
// either. *TextSize receives the text's bytes, its closing NUL not counted.
[[nodiscard]] DataTextEncoding OptionalDataEncoding(const UINT8 *Data, UINTN Size, UINTN *TextSize);
// "ASCII", "UTF-16".
[[nodiscard]] const CHAR8 *DataTextEncodingName(DataTextEncoding Encoding);
// The text itself, as its encoding says: TextSize bytes of Data.
VOID AppendOptionalDataText(PoolText *Text, const UINT8 *Data, UINTN TextSize,
                            DataTextEncoding Encoding);

// What ParseLoadOption's Status, Position and Fields say is wrong with the Size bytes of the load
// option at Option, and where: "... at byte 4 of the load option", and with InFile (the option
// read from an efivarfs file) " (byte 8 of the file)" after it.
VOID AppendLoadOptionFault(PoolText *Message, const UINT8 *Option, UINTN Size, EFI_STATUS Status,
                           UINTN Position, const LoadOptionFields *Fields, BOOLEAN InFile);
// "2 bytes, shorter than the 4-byte attribute word of an efivarfs file".
VOID AppendShortVariableFile(PoolText *Message, UINTN Size);
// " (byte 8 of the file)": where a fault at Position of a variable's data lies in its file.
VOID AppendFileByte(PoolText *Message, UINTN Position);

#endif
