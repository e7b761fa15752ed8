// Text items: CHAR8 and CHAR16 text arguments, single characters, the GUID, time and status
// texts built in a fixed scratch area, line ends and literal characters. A precision cuts a
// text and fills it on the left with blanks; no text is read past its precision.
#include "base/HexDigits.h"
#include "print/FormatItems.h"

namespace {

constexpr CHAR8 NullStringText[] = "<null string>";
constexpr CHAR8 NullGuidText[] = "<null guid>";
constexpr CHAR8 NullTimeText[] = "<null time>";
constexpr CHAR8 LineEndText[] = "\r\n";

// The time text is built here, and no status name is longer; a GUID, the longest fixed text,
// takes 36.
constexpr UINTN FixedTextScratchSize = 38;
constexpr UINTN GuidTextLength = 36;

// The time text, "03/07/2024  09:05", is month/day/year, two blanks, hour:minute, each number
// zero-filled to its digits, as "%02d/%02d/%04d  %02d:%02d" prints them. It is built from its
// end: each field is a number of Size bytes at Offset in the EFI_TIME, with Separators copies of
// Separator before it.
struct TimeField {
  UINT8 Offset;
  UINT8 Size;
  UINT8 Digits;
  UINT8 Separators;
  CHAR8 Separator;
};
constexpr TimeField TimeFieldsFromTheEnd[] = {
    {__builtin_offsetof(EFI_TIME, Minute), 1, 2, 1, ':'},
    {__builtin_offsetof(EFI_TIME, Hour), 1, 2, 2, ' '},
    {__builtin_offsetof(EFI_TIME, Year), 2, 4, 1, '/'},
    {__builtin_offsetof(EFI_TIME, Day), 1, 2, 1, '/'},
    {__builtin_offsetof(EFI_TIME, Month), 1, 2, 0, 0},
};

// The longest time text: every number at its largest, 255 or 65535.
constexpr UINTN LongestTimeText() {
  UINTN Length = 0;
  for (const TimeField &Field : TimeFieldsFromTheEnd) {
    const UINTN Largest = Field.Size == 2 ? 5 : 3;
    Length += (Field.Digits > Largest ? Field.Digits : Largest) + Field.Separators;
  }
  return Length;
}
static_assert(LongestTimeText() == 22 && LongestTimeText() <= FixedTextScratchSize);

// An unnamed status shows its low 32 bits as eight hexadecimal digits.
constexpr UINTN UnnamedStatusDigits = 8;

// The status names one after the other, each with its terminator: the success and warning
// codes by value, then the error codes by value without the top bit, from 1. One block of
// characters needs no table of pointers, nor a relocation for each.
constexpr UINTN WarningCount = 6;
constexpr UINTN ErrorCount = 33;
constexpr CHAR8 StatusNames[] = "Success\0"
                                "Warning Unknown Glyph\0"
                                "Warning Delete Failure\0"
                                "Warning Write Failure\0"
                                "Warning Buffer Too Small\0"
                                "Warning Stale Data\0"
                                "Load Error\0"           // 1
                                "Invalid Parameter\0"    // 2
                                "Unsupported\0"          // 3
                                "Bad Buffer Size\0"      // 4
                                "Buffer Too Small\0"     // 5
                                "Not Ready\0"            // 6
                                "Device Error\0"         // 7
                                "Write Protected\0"      // 8
                                "Out of Resources\0"     // 9
                                "Volume Corrupt\0"       // 10
                                "Volume Full\0"          // 11
                                "No Media\0"             // 12
                                "Media changed\0"        // 13
                                "Not Found\0"            // 14
                                "Access Denied\0"        // 15
                                "No Response\0"          // 16
                                "No mapping\0"           // 17
                                "Time out\0"             // 18
                                "Not started\0"          // 19
                                "Already started\0"      // 20
                                "Aborted\0"              // 21
                                "ICMP Error\0"           // 22
                                "TFTP Error\0"           // 23
                                "Protocol Error\0"       // 24
                                "Incompatible Version\0" // 25
                                "Security Violation\0"   // 26
                                "CRC Error\0"            // 27
                                "End of Media\0"         // 28
                                "Reserved (29)\0"        // 29
                                "Reserved (30)\0"        // 30
                                "End of File\0"          // 31
                                "Invalid Language\0"     // 32
                                "Compromised Data";      // 33

// Every name is there, none is empty, and none is too long for the scratch area's bound.
constexpr bool NamesWellFormed(const CHAR8 *Names, UINTN Size, UINTN Count) {
  UINTN Found = 0;
  UINTN Length = 0;
  for (UINTN Index = 0; Index < Size; ++Index) {
    if (Names[Index] != 0) {
      ++Length;
      continue;
    }
    if (Length == 0 || Length >= FixedTextScratchSize) {
      return false;
    }
    ++Found;
    Length = 0;
  }
  return Found == Count;
}
static_assert(NamesWellFormed(StatusNames, sizeof(StatusNames), WarningCount + ErrorCount));

inline const UINT8 *Bytes(const CHAR8 *Text) {
  return reinterpret_cast<const UINT8 *>(Text);
}

// The body's blanks and the field's blanks before it are one run.
void EmitTextBody(OutputSink &Out, const Directive &Spec, const UINT8 *Text, UINTN Length,
                  UINTN TextCharSize, UINTN Body) {
  if (Body < Length) {
    Body = Length;
  }
  const UINTN Fill = WidthFill(Spec, Body);
  const UINTN Trailing = Spec.Has(LeftAlign) ? Fill : 0;
  EmitPadded(Out, Fill - Trailing + Body - Length, Text, Length, TextCharSize, Trailing);
}

// A text item: cut to the precision, and a body of the precision (or DefaultBody without one).
void EmitCutText(OutputSink &Out, const Directive &Spec, const UINT8 *Text, UINTN Length,
                 UINTN TextCharSize, UINTN DefaultBody) {
  if (Spec.Has(PrecisionGiven) && Length > Spec.Precision) {
    Length = Spec.Precision;
  }
  const UINTN Body = Spec.Has(PrecisionGiven) ? Spec.Precision : DefaultBody;
  EmitTextBody(Out, Spec, Text, Length, TextCharSize, Body);
}

// The same for a CHAR8 text built by the engine itself.
void EmitFixedText(OutputSink &Out, const Directive &Spec, const CHAR8 *Text, UINTN Length) {
  EmitCutText(Out, Spec, Bytes(Text), Length, 1, 1);
}

UINTN FixedLength(const CHAR8 *Text) {
  return TextLength(Bytes(Text), 1, FixedTextScratchSize);
}

// Digits from First to Last with zeros before them up to Count digits; returns the first.
UINT8 *ZeroFilled(UINT8 *First, const UINT8 *Last, UINTN Count) {
  while (static_cast<UINTN>(Last - First) < Count) {
    *--First = '0';
  }
  return First;
}

UINT16 ReadUint16(const UINT8 *From) {
  return static_cast<UINT16>(From[0] | (From[1] << 8));
}

// The name's position in StatusNames, or none.
const CHAR8 *StatusName(EFI_STATUS Status) {
  UINTN Index;
  if (!EFI_ERROR(Status)) {
    if (Status >= WarningCount) {
      return nullptr;
    }
    Index = Status;
  } else {
    const UINTN Code = Status & ~MAX_BIT;
    if (Code < 1 || Code > ErrorCount) {
      return nullptr;
    }
    Index = WarningCount + Code - 1;
  }
  const CHAR8 *Name = StatusNames;
  for (; Index != 0; --Index) {
    while (*Name++ != 0) {
    }
  }
  return Name;
}

// The GUID's bytes in the order its text shows them: Data1, Data2 and Data3 are little-endian
// numbers, Data4 goes byte by byte. A dash comes before the text's bytes 4, 6, 8 and 10.
constexpr UINT8 GuidTextOrder[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
constexpr UINT32 GuidDashes = (1u << 4) | (1u << 6) | (1u << 8) | (1u << 10);

} // namespace

// A text with no width and no precision is its characters alone, read no further than they can
// show; any other is measured to its precision and laid in its field.
void EmitTextArgument(OutputSink &Out, const Directive &Spec, UINTN TextCharSize,
                      ArgumentList &Arguments) {
  const auto *Text = static_cast<const UINT8 *>(__builtin_va_arg(Arguments.List, const VOID *));
  if (Text == nullptr) {
    EmitCutText(Out, Spec, Bytes(NullStringText), sizeof(NullStringText) - 1, 1, 0);
    return;
  }
  if (!Spec.Has(WidthGiven | PrecisionGiven)) {
    EmitWholeText(Out, Text, TextCharSize, MaxFieldSize);
    return;
  }
  const UINTN Limit = Spec.Has(PrecisionGiven) ? Spec.Precision : MaxFieldSize;
  EmitCutText(Out, Spec, Text, TextLength(Text, TextCharSize, Limit), TextCharSize, 0);
}

void EmitCharacter(OutputSink &Out, const Directive &Spec, ArgumentList &Arguments) {
  const UINT32 Character = __builtin_va_arg(Arguments.List, UINT32) & 0xFFFF;
  const UINT8 Text[2] = {static_cast<UINT8>(Character), static_cast<UINT8>(Character >> 8)};
  // A zero character is an empty text, so its body of 1 emits one blank.
  EmitCutText(Out, Spec, Text, Character != 0 ? 1 : 0, 2, 1);
}

void EmitGuid(OutputSink &Out, const Directive &Spec, ArgumentList &Arguments) {
  const auto *Guid = static_cast<const UINT8 *>(__builtin_va_arg(Arguments.List, const VOID *));
  if (Guid == nullptr) {
    EmitFixedText(Out, Spec, NullGuidText, sizeof(NullGuidText) - 1);
    return;
  }
  // Read byte by byte: a GUID inside a packed node need not be aligned.
  CHAR8 Scratch[GuidTextLength];
  CHAR8 *To = Scratch;
  for (UINTN Index = 0; Index < 16; ++Index) {
    if (((GuidDashes >> Index) & 1) != 0) {
      *To++ = '-';
    }
    const UINT8 Byte = Guid[GuidTextOrder[Index]];
    *To++ = HexDigits[Byte >> 4];
    *To++ = HexDigits[Byte & 0xF];
  }
  EmitFixedText(Out, Spec, Scratch, GuidTextLength);
}

void EmitTime(OutputSink &Out, const Directive &Spec, ArgumentList &Arguments) {
  const auto *Time = static_cast<const UINT8 *>(__builtin_va_arg(Arguments.List, const VOID *));
  if (Time == nullptr) {
    EmitFixedText(Out, Spec, NullTimeText, sizeof(NullTimeText) - 1);
    return;
  }
  UINT8 Scratch[FixedTextScratchSize];
  UINT8 *const Last = Scratch + FixedTextScratchSize;
  UINT8 *First = Last;
  for (const TimeField &Field : TimeFieldsFromTheEnd) {
    const UINT8 *const Number = Time + Field.Offset;
    UINT8 *const FieldEnd = First;
    First = DecimalDigits(Field.Size == 2 ? ReadUint16(Number) : Number[0], FieldEnd);
    First = ZeroFilled(First, FieldEnd, Field.Digits);
    for (UINTN Count = Field.Separators; Count != 0; --Count) {
      *--First = static_cast<UINT8>(Field.Separator);
    }
  }
  EmitCutText(Out, Spec, First, static_cast<UINTN>(Last - First), 1, 1);
}

void EmitStatus(OutputSink &Out, const Directive &Spec, ArgumentList &Arguments) {
  const EFI_STATUS Status = __builtin_va_arg(Arguments.List, EFI_STATUS);
  if (const CHAR8 *Name = StatusName(Status)) {
    EmitFixedText(Out, Spec, Name, FixedLength(Name));
    return;
  }
  // Unnamed, its low 32 bits as eight hexadecimal digits, as "%08X" prints them.
  UINT8 Scratch[UnnamedStatusDigits];
  UINT8 *const Last = Scratch + UnnamedStatusDigits;
  UINT8 *const First =
      ZeroFilled(HexadecimalDigits(static_cast<UINT32>(Status), Last), Last, UnnamedStatusDigits);
  EmitCutText(Out, Spec, First, UnnamedStatusDigits, 1, 1);
}

const UINT8 *EmitLineEnd(OutputSink &Out, const Directive &Spec, const UINT8 *Format,
                         UINTN FormatSize) {
  const UINTN First = ReadChar(Format, FormatSize);
  Format += FormatSize;
  const UINTN Second = ReadChar(Format, FormatSize);
  UINTN Length = 2;
  if ((First == '\n' && Second == '\r') || (First == '\r' && Second == '\n')) {
    Format += FormatSize;
  } else if (First == '\r') {
    Length = 1;
  }
  // Line ends are never cut by a precision.
  const UINTN Body = Spec.Has(PrecisionGiven) ? Spec.Precision : 1;
  EmitTextBody(Out, Spec, Bytes(LineEndText), Length, 1, Body);
  return Format;
}

void EmitLiteral(OutputSink &Out, const Directive &Spec, UINTN Character, UINTN CharSize) {
  const UINT8 Text[2] = {static_cast<UINT8>(Character), static_cast<UINT8>(Character >> 8)};
  const UINTN Body = Spec.Has(PrecisionGiven) ? Spec.Precision : 1;
  EmitTextBody(Out, Spec, Text, 1, CharSize, Body);
}
