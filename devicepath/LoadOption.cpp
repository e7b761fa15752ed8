// Splitting a load option into its fields; the paths in its list are walked, not converted.
#include "devicepath/LoadOption.h"

#include "devicepath/PathText.h"

namespace {

constexpr UINTN FilePathListLengthOffset = 4;

// A little-endian field of Width bytes (1 to 4), read whatever its alignment.
[[nodiscard]] UINT32 LoadLittleEndian(const UINT8 *Bytes, UINTN Width) {
  UINT32 Value = 0;
  __builtin_memcpy(&Value, Bytes, Width);
  return Value;
}

} // namespace

CHAR16 LoadOptionDescriptionCharacter(const VOID *Option, UINTN Index) {
  const UINT8 *Bytes = static_cast<const UINT8 *>(Option) + LoadOptionDescriptionOffset;
  return static_cast<CHAR16>(LoadLittleEndian(Bytes + 2 * Index, sizeof(CHAR16)));
}

EFI_STATUS ParseLoadOption(const VOID *Option, UINTN Size, LoadOptionFields *Fields,
                           UINTN *Position) {
  const auto *Bytes = static_cast<const UINT8 *>(Option);
  *Fields = {};
  *Position = Size;
  if (Size < LoadOptionDescriptionOffset) {
    return EFI_BUFFER_TOO_SMALL;
  }
  Fields->Attributes = LoadLittleEndian(Bytes, sizeof(UINT32));
  Fields->FilePathListLength =
      static_cast<UINT16>(LoadLittleEndian(Bytes + FilePathListLengthOffset, sizeof(UINT16)));

  // The description: whole characters only, up to its NUL; a last odd byte is no character.
  const UINTN Characters = (Size - LoadOptionDescriptionOffset) / sizeof(CHAR16);
  UINTN Length = 0;
  while (Length < Characters && LoadOptionDescriptionCharacter(Option, Length) != 0) {
    ++Length;
  }
  if (Length == Characters) {
    return EFI_NOT_FOUND;
  }
  Fields->DescriptionLength = Length;
  const UINTN ListStart = LoadOptionDescriptionOffset + (Length + 1) * sizeof(CHAR16);
  Fields->FilePathListOffset = ListStart;
  if (Fields->FilePathListLength > Size - ListStart) {
    *Position = FilePathListLengthOffset;
    return EFI_BUFFER_TOO_SMALL;
  }

  // Whole paths, one after another, the last ending exactly where the list does.
  const UINTN ListEnd = ListStart + Fields->FilePathListLength;
  UINTN Offset = ListStart;
  do {
    UINTN PathSize = 0;
    const EFI_STATUS Status = MeasurePath(Bytes + Offset, ListEnd - Offset, &PathSize);
    if (EFI_ERROR(Status)) {
      *Position = Offset + PathSize;
      return Status;
    }
    Offset += PathSize;
    ++Fields->PathCount;
  } while (Offset < ListEnd);

  Fields->OptionalDataOffset = ListEnd;
  Fields->OptionalDataSize = Size - ListEnd;
  return EFI_SUCCESS;
}
