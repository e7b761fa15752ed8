// A load option's fields in words; every byte is read byte by byte, at any alignment.
#include "devicepath/LoadOptionText.h"

#if DEVICEPATH_FIELD_NAMES

#include "devicepath/CheckedFormat.h"
#include "devicepath/NodeExplain.h"
#include "devicepath/NodeModel.h"
#include "devicepath/PrintableText.h"

namespace {

constexpr UINTN FilePathListLengthOffset = 4;

struct FlagName {
  UINT32 Bit;
  const CHAR8 *Name;
};

constexpr FlagName OptionFlags[] = {
    {LoadOptionActive, "ACTIVE"},
    {LoadOptionForceReconnect, "FORCE_RECONNECT"},
    {LoadOptionHidden, "HIDDEN"},
};

constexpr FlagName VariableFlags[] = {
    {0x01, "NON_VOLATILE"},
    {0x02, "BOOTSERVICE_ACCESS"},
    {0x04, "RUNTIME_ACCESS"},
    {0x08, "HARDWARE_ERROR_RECORD"},
    {0x10, "AUTHENTICATED_WRITE_ACCESS"},
    {0x20, "TIME_BASED_AUTHENTICATED_WRITE_ACCESS"},
    {0x40, "APPEND_WRITE"},
    {0x80, "ENHANCED_AUTHENTICATED_ACCESS"},
};

// The names of the bits Flags sets, then any bits left over in hex, ", " between them; whether
// any name was written.
template <UINTN Count>
bool AppendBitNames(PoolText *Text, UINT32 Value, const FlagName (&Flags)[Count]) {
  bool Any = false;
  const auto Separate = [&] {
    if (Any) {
      AppendNarrowText(Text, ", ");
    }
    Any = true;
  };
  UINT32 Left = Value;
  for (const FlagName &Flag : Flags) {
    if ((Value & Flag.Bit) != 0) {
      Separate();
      AppendNarrowText(Text, Flag.Name);
      Left &= ~Flag.Bit;
    }
  }
  if (Left != 0) {
    Separate();
    AppendChecked(Text, "unnamed bits 0x%08X", Left);
  }
  return Any;
}

[[nodiscard]] bool IsPrintableCharacter(UINT32 Code) {
  return !IsControlCharacter(Code) && Code != 0xFFFE && Code != 0xFFFF;
}

[[nodiscard]] UINT32 WideAt(const UINT8 *Data, UINTN Index) {
  return static_cast<UINT32>(Data[2 * Index] | Data[2 * Index + 1] << 8);
}

[[nodiscard]] bool IsAsciiText(const UINT8 *Data, UINTN Size) {
  for (UINTN Index = 0; Index < Size; ++Index) {
    if (Data[Index] < 0x20 || Data[Index] > 0x7E) {
      return false;
    }
  }
  return true;
}

// Most binary data of an even size passes for UTF-16 of rare scripts (a GUID gives eight CJK
// characters), so only text that is at least half ASCII, as command lines and file names are,
// counts as text.
[[nodiscard]] bool IsUtf16Text(const UINT8 *Data, UINTN Size) {
  const UINTN Units = Size / 2;
  UINTN Characters = 0, Ascii = 0;
  for (UINTN Index = 0; Index < Units; ++Index, ++Characters) {
    const UINT32 Code = WideAt(Data, Index);
    if (IsHighSurrogate(Code) && Index + 1 < Units && IsLowSurrogate(WideAt(Data, Index + 1))) {
      ++Index;
      continue;
    }
    if (IsHighSurrogate(Code) || IsLowSurrogate(Code) || !IsPrintableCharacter(Code)) {
      return false;
    }
    Ascii += Code < 0x7F ? 1 : 0;
  }
  return 2 * Ascii >= Characters;
}

VOID AppendCountedBytes(PoolText *Text, UINTN Count) {
  AppendCounted(Text, Count, "byte", "bytes");
}

} // namespace

VOID AppendLoadOptionAttributeNames(PoolText *Text, UINT32 Attributes) {
  const UINT32 Category = Attributes & LoadOptionCategoryMask;
  if (AppendBitNames(Text, Attributes & ~LoadOptionCategoryMask, OptionFlags)) {
    AppendNarrowText(Text, ", ");
  }
  if (Category == 0) {
    AppendNarrowText(Text, "CATEGORY_BOOT");
  } else if (Category == LoadOptionCategoryApplication) {
    AppendNarrowText(Text, "CATEGORY_APP");
  } else {
    AppendChecked(Text, "CATEGORY 0x%08X", Category);
  }
}

VOID AppendLoadOptionAttributes(PoolText *Text, UINT32 Attributes) {
  AppendChecked(Text, "0x%08X (", Attributes);
  AppendLoadOptionAttributeNames(Text, Attributes);
  AppendNarrowText(Text, ")");
}

VOID AppendVariableAttributeNames(PoolText *Text, UINT32 Attributes) {
  if (!AppendBitNames(Text, Attributes, VariableFlags)) {
    AppendNarrowText(Text, "none");
  }
}

VOID AppendVariableAttributes(PoolText *Text, UINT32 Attributes) {
  AppendChecked(Text, "0x%08X (", Attributes);
  AppendVariableAttributeNames(Text, Attributes);
  AppendNarrowText(Text, ")");
}

DataTextEncoding OptionalDataEncoding(const UINT8 *Data, UINTN Size, UINTN *TextSize) {
  // Printable ASCII first: UTF-16 of Latin text has a zero byte in every character, so it is
  // never ASCII, while ASCII of an even length could pass for UTF-16 of other scripts.
  UINTN Text = Size > 0 && Data[Size - 1] == 0 ? Size - 1 : Size;
  if (Text > 0 && IsAsciiText(Data, Text)) {
    *TextSize = Text;
    return DataTextEncoding::Ascii;
  }
  if (Size % 2 != 0) {
    return DataTextEncoding::None;
  }
  Text = Size >= 2 && Data[Size - 2] == 0 && Data[Size - 1] == 0 ? Size - 2 : Size;
  if (Text > 0 && IsUtf16Text(Data, Text)) {
    *TextSize = Text;
    return DataTextEncoding::Utf16;
  }
  return DataTextEncoding::None;
}

const CHAR8 *DataTextEncodingName(DataTextEncoding Encoding) {
  return Encoding == DataTextEncoding::Ascii ? "ASCII" : "UTF-16";
}

VOID AppendOptionalDataText(PoolText *Text, const UINT8 *Data, UINTN TextSize,
                            DataTextEncoding Encoding) {
  const bool Wide = Encoding == DataTextEncoding::Utf16;
  const UINTN Count = Wide ? TextSize / 2 : TextSize;
  CHAR16 *Slots = AppendSlots(Text, Count);
  for (UINTN Index = 0; Slots != nullptr && Index < Count; ++Index) {
    Slots[Index] = static_cast<CHAR16>(Wide ? WideAt(Data, Index) : Data[Index]);
  }
}

VOID AppendShortVariableFile(PoolText *Message, UINTN Size) {
  AppendCountedBytes(Message, Size);
  AppendChecked(Message, ", shorter than the %lu-byte attribute word of an efivarfs file",
                VariableAttributeWordSize);
}

VOID AppendFileByte(PoolText *Message, UINTN Position) {
  AppendChecked(Message, " (byte %lu of the file)", Position + VariableAttributeWordSize);
}

VOID AppendLoadOptionFault(PoolText *Message, const UINT8 *Option, UINTN Size, EFI_STATUS Status,
                           UINTN Position, const LoadOptionFields *Fields, BOOLEAN InFile) {
  const UINTN ListStart = Fields->FilePathListOffset;
  const UINTN ListEnd = ListStart + Fields->FilePathListLength;
  if (Size < LoadOptionDescriptionOffset) {
    AppendNarrowText(Message, "the load option is ");
    AppendCountedBytes(Message, Size);
    AppendNarrowText(Message, ", too short for Attributes and FilePathListLength (6 bytes)");
  } else if (ListStart == 0) {
    // The description was found when its end, the list's start, was recorded.
    AppendNarrowText(Message, "the description has no NUL before the data end");
  } else if (Status == EFI_BUFFER_TOO_SMALL && Position == FilePathListLengthOffset) {
    AppendChecked(Message, "FilePathListLength %u runs past the data (",
                  static_cast<UINT32>(Fields->FilePathListLength));
    AppendCountedBytes(Message, Size - ListStart);
    AppendNarrowText(Message, " after the description)");
  } else if (Status == EFI_NOT_FOUND) {
    AppendNarrowText(Message, Fields->FilePathListLength == 0
                                  ? "the path list is empty (FilePathListLength 0)"
                                  : "the path list ends without the end node of its last path");
  } else if (ListEnd - Position < NodeHeaderSize) {
    AppendNarrowText(Message, "a node header runs past the path list (");
    AppendCountedBytes(Message, ListEnd - Position);
    AppendNarrowText(Message, " left in it)");
  } else {
    const UINTN Length = NodeLengthAt(Option + Position);
    if (Status == EFI_BAD_BUFFER_SIZE) {
      AppendChecked(Message, "node Length %lu is below 4", Length);
    } else {
      AppendChecked(Message, "a node runs past the path list (Length %lu, ", Length);
      AppendCountedBytes(Message, ListEnd - Position);
      AppendNarrowText(Message, " left in it)");
    }
  }
  AppendChecked(Message, " at byte %lu of the load option", Position);
  if (InFile) {
    AppendFileByte(Message, Position);
  }
}

#endif
