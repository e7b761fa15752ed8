// Argument scanners. The grammars are lenient about leading blanks and zeros and strict about
// what follows; every read stops at the text's terminator, so no scanner reads past it.
#include "devicepath/Scanners.h"

#include "base/Memory.h"
#include "base/StringLength.h"

namespace {

[[nodiscard]] bool IsOverLengthLimit(const CHAR16 *Text) {
  return WideLength(Text, TextScanBound) > MaxTextLength;
}

// Blanks, then every "0": the start that both number grammars share.
[[nodiscard]] const CHAR16 *SkipBlanksAndZeros(const CHAR16 *Text) {
  while (IsBlank(*Text)) {
    ++Text;
  }
  while (*Text == u'0') {
    ++Text;
  }
  return Text;
}

// Looks ahead the way TextToNumber does, without moving: spaces only (not tabs), then zeros.
[[nodiscard]] bool HasHexPrefix(const CHAR16 *Text) {
  while (*Text == u' ') {
    ++Text;
  }
  while (*Text == u'0') {
    ++Text;
  }
  return *Text == u'x' || *Text == u'X';
}

// Stores what the scan reached; End is optional.
VOID SetEnd(const CHAR16 **End, const CHAR16 *Position) {
  if (End != nullptr) {
    *End = Position;
  }
}

// Status-free wrapper: what the scan stores, or 0 when it refuses the text.
[[nodiscard]] UINTN ValueOrZero(EFI_STATUS (*Scan)(const CHAR16 *, const CHAR16 **, UINTN *),
                                const CHAR16 *Text) {
  UINTN Value = 0;
  static_cast<VOID>(Scan(Text, nullptr, &Value));
  return Value;
}

} // namespace

CHAR16 *NextParameter(CHAR16 **Cursor) {
  CHAR16 *Start = *Cursor;
  if (*Start == 0) {
    return Start;
  }
  CHAR16 *Position = Start;
  while (*Position != 0 && *Position != u',') {
    ++Position;
  }
  if (*Position == u',') {
    *Position++ = 0;
  }
  *Cursor = Position;
  return Start;
}

VOID TakeParameters(CHAR16 *Arguments, CHAR16 **Parameters, UINTN Count) {
  CHAR16 *Cursor = Arguments;
  for (UINTN Index = 0; Index < Count; ++Index) {
    Parameters[Index] = NextParameter(&Cursor);
  }
}

bool IsWord(const CHAR16 *Text, const CHAR16 *Word) {
  for (; *Text != 0 && *Text == *Word; ++Text, ++Word) {
  }
  return *Text == *Word;
}

UINTN FindWord(const CHAR16 *Text, const CHAR16 *Words, UINTN Count) {
  UINTN Index = 0;
  for (; Index < Count && !IsWord(Text, Words); ++Index) {
    Words = WordAt(Words, 1);
  }
  return Index;
}

const CHAR16 *WordAt(const CHAR16 *Words, UINTN Index) {
  for (; Index != 0; --Index) {
    while (*Words++ != 0) {
    }
  }
  return Words;
}

namespace {

// The value of a decimal or hex digit; 16 for any other character.
[[nodiscard]] UINTN DigitOf(CHAR16 Character) {
  if (IsDecimalDigit(Character)) {
    return Character - u'0';
  }
  const CHAR16 Upper = Character & ~0x20;
  return Upper >= u'A' && Upper <= u'F' ? Upper - u'A' + 10 : 16;
}

// Both number grammars: blanks and zeros skipped, then digits of the radix while the value holds
// them, all ones and the end at the digit on overflow. A hexadecimal text may have an "x" right
// after a "0"; an "x" after anything else, or opening the text, is no number: 0, end at the start.
[[nodiscard]] EFI_STATUS ScanNumber(const CHAR16 *Text, const CHAR16 **End, UINTN *Value,
                                    UINTN Radix) {
  if (Text == nullptr || Value == nullptr || IsOverLengthLimit(Text)) {
    return EFI_INVALID_PARAMETER;
  }
  SetEnd(End, Text);
  const CHAR16 *Position = SkipBlanksAndZeros(Text);
  *Value = 0;
  if (Radix == 16 && (*Position == u'x' || *Position == u'X')) {
    if (Position == Text || Position[-1] != u'0') {
      return EFI_SUCCESS;
    }
    ++Position;
  }
  for (UINTN Digit; (Digit = DigitOf(*Position)) < Radix; ++Position) {
    // The value overflows exactly when it is above (2^64 - 1 - Digit) / Radix.
    if (__builtin_mul_overflow(*Value, Radix, Value) ||
        __builtin_add_overflow(*Value, Digit, Value)) {
      *Value = MAX_UINTN;
      SetEnd(End, Position);
      return EFI_UNSUPPORTED;
    }
  }
  SetEnd(End, Position);
  return EFI_SUCCESS;
}

} // namespace

UINTN HexDigitValue(CHAR16 Character) {
  const UINTN Digit = DigitOf(Character);
  return Digit < 16 ? Digit : 0;
}

EFI_STATUS ScanDecimal(const CHAR16 *Text, const CHAR16 **End, UINTN *Value) {
  return ScanNumber(Text, End, Value, 10);
}

EFI_STATUS ScanHex(const CHAR16 *Text, const CHAR16 **End, UINTN *Value) {
  return ScanNumber(Text, End, Value, 16);
}

UINTN HexTextValue(const CHAR16 *Text) {
  return ValueOrZero(ScanHex, Text);
}

UINTN TextToNumber(const CHAR16 *Text) {
  if (Text == nullptr) {
    return 0;
  }
  return ValueOrZero(HasHexPrefix(Text) ? ScanHex : ScanDecimal, Text);
}

VOID TextToNumber64(const CHAR16 *Text, UINT64 *Value) {
  if (Value != nullptr) {
    *Value = TextToNumber(Text);
  }
}

EFI_STATUS HexTextToBytes(const CHAR16 *Text, UINTN Count, UINT8 *Buffer, UINTN BufferSize) {
  if (Text == nullptr || Buffer == nullptr || Count > MaxTextLength || Count % 2 != 0) {
    return EFI_INVALID_PARAMETER;
  }
  if (BufferSize < Count / 2) {
    return EFI_BUFFER_TOO_SMALL;
  }
  // A terminator is not a hex digit, so this check stops at the text's end.
  for (UINTN Index = 0; Index < Count; ++Index) {
    if (!IsHexDigit(Text[Index])) {
      return EFI_UNSUPPORTED;
    }
  }
  for (UINTN Index = 0; Index < Count / 2; ++Index) {
    Buffer[Index] = static_cast<UINT8>(HexDigitValue(Text[2 * Index]) << 4 |
                                       HexDigitValue(Text[2 * Index + 1]));
  }
  return EFI_SUCCESS;
}

EFI_STATUS ParseGuidText(const CHAR16 *Text, EFI_GUID *Guid) {
  if (Text == nullptr || Guid == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  // The 16 bytes in text order, two digits each, a "-" before the 5th, 7th, 9th and 11th; each
  // goes to its place in the GUID, where the first three groups are little-endian numbers.
  // Bytes are checked in text order, so a short text fails before anything past it is read.
  constexpr UINT8 Places[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
  UINT8 Scratch[sizeof(EFI_GUID)];
  for (UINTN Index = 0; Index < sizeof(Scratch); ++Index) {
    if (Index == 4 || Index == 6 || Index == 8 || Index == 10) {
      if (*Text++ != u'-') {
        return EFI_UNSUPPORTED;
      }
    }
    if (HexTextToBytes(Text, 2, Scratch + Places[Index], 1) != EFI_SUCCESS) {
      return EFI_UNSUPPORTED;
    }
    Text += 2;
  }
  CopyBuffer(Guid, Scratch, sizeof(Scratch));
  return EFI_SUCCESS;
}

namespace {

// One "/length" part of an address: a decimal number up to Maximum right after the "/".
// Returns the position after it, or null on a fault.
[[nodiscard]] const CHAR16 *ScanPrefixLength(const CHAR16 *Position, UINTN Maximum) {
  UINTN Length;
  const CHAR16 *End;
  if (ScanDecimal(Position, &End, &Length) != EFI_SUCCESS || End == Position || Length > Maximum) {
    return nullptr;
  }
  return End;
}

} // namespace

EFI_STATUS ParseIpv4Text(const CHAR16 *Text, EFI_IPv4_ADDRESS *Address) {
  if (Text == nullptr || Address == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  EFI_IPv4_ADDRESS Scratch;
  const CHAR16 *Position = Text;
  for (UINTN Index = 0; Index < 4; ++Index) {
    UINTN Value;
    const CHAR16 *End;
    if (!IsDecimalDigit(*Position) || ScanDecimal(Position, &End, &Value) != EFI_SUCCESS ||
        Value > 255) {
      return EFI_UNSUPPORTED;
    }
    Scratch.Addr[Index] = static_cast<UINT8>(Value);
    Position = End;
    if (Index < 3) {
      if (*Position != u'.') {
        return EFI_UNSUPPORTED;
      }
      ++Position;
    }
  }
  // "/24", and "/24/8" after it, are checked; a "/" without a digit ends the address.
  while (Position[0] == u'/' && IsDecimalDigit(Position[1])) {
    Position = ScanPrefixLength(Position + 1, 32);
    if (Position == nullptr) {
      return EFI_UNSUPPORTED;
    }
  }
  CopyBuffer(Address, &Scratch, sizeof(Scratch));
  return EFI_SUCCESS;
}

EFI_STATUS ParseIpv6Text(const CHAR16 *Text, EFI_IPv6_ADDRESS *Address) {
  if (Text == nullptr || Address == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  // The groups read so far, and where the one "::" stood among them. The address ends at the
  // first character that cannot continue it.
  UINT8 Bytes[16];
  UINTN Filled = 0, GapAt = 0;
  bool HasGap = false;
  const CHAR16 *Position = Text;
  for (;;) {
    if (!IsHexDigit(*Position)) {
      // The second colon of "::", or at the text's start the first of two.
      if (*Position != u':' || HasGap || Filled == 16 ||
          (Position == Text && *++Position != u':')) {
        return EFI_UNSUPPORTED;
      }
      ++Position;
      HasGap = true;
      GapAt = Filled;
      if (!IsHexDigit(*Position)) {
        // "::" at the end of the address, or before its prefix length.
        break;
      }
    }
    // A group of at most four characters, leading zeros and an "x" counted.
    UINTN Value;
    const CHAR16 *End;
    if (ScanHex(Position, &End, &Value) != EFI_SUCCESS || End - Position > 4) {
      return EFI_UNSUPPORTED;
    }
    Bytes[Filled++] = static_cast<UINT8>(Value >> 8);
    Bytes[Filled++] = static_cast<UINT8>(Value);
    Position = End;
    if (*Position != u':' || Filled == 16) {
      break;
    }
    ++Position;
  }
  // The prefix length must start with a digit; a hex letter there makes the decimal scan empty.
  if (*Position == u'/' &&
      (!IsHexDigit(Position[1]) || ScanPrefixLength(Position + 1, 128) == nullptr)) {
    return EFI_UNSUPPORTED;
  }
  // A full address leaves no room for "::"; a short one needs it.
  if ((Filled == 16) == HasGap) {
    return EFI_UNSUPPORTED;
  }
  EFI_IPv6_ADDRESS Scratch = {};
  const UINTN AfterGap = HasGap ? Filled - GapAt : 0;
  CopyBuffer(Scratch.Addr, Bytes, Filled - AfterGap);
  CopyBuffer(Scratch.Addr + 16 - AfterGap, Bytes + Filled - AfterGap, AfterGap);
  CopyBuffer(Address, &Scratch, sizeof(Scratch));
  return EFI_SUCCESS;
}
