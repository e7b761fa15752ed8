// Text items: CHAR8 and CHAR16 text arguments, single characters, the GUID, time and status
// texts built in a fixed scratch area, line ends and literal characters. A precision cuts a
// text and fills it on the left with blanks; no text is read past its precision.
#include "print/Format.h"
#include "print/FormatItems.h"

namespace {

constexpr CHAR8 NullStringText[] = "<null string>";
constexpr CHAR8 NullGuidText[] = "<null guid>";
constexpr CHAR8 NullTimeText[] = "<null time>";
constexpr CHAR8 GuidForm[] = "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x";
constexpr CHAR8 TimeForm[] = "%02d/%02d/%04d  %02d:%02d";
constexpr CHAR8 UnnamedStatusForm[] = "%08X";
constexpr CHAR8 LineEndText[] = "\r\n";

// GUID, time and unnamed status texts are built here; the longest, a GUID, takes 36.
constexpr UINTN FixedTextScratchSize = 38;

// Names of the success and warning codes, by value.
constexpr const CHAR8 *WarningNames[] = {
    "Success",
    "Warning Unknown Glyph",
    "Warning Delete Failure",
    "Warning Write Failure",
    "Warning Buffer Too Small",
    "Warning Stale Data",
};
static_assert(sizeof(WarningNames) / sizeof(WarningNames[0]) == 6);

// Names of the error codes, by value without the top bit, from 1.
constexpr const CHAR8 *ErrorNames[] = {
    "Load Error",           // 1
    "Invalid Parameter",    // 2
    "Unsupported",          // 3
    "Bad Buffer Size",      // 4
    "Buffer Too Small",     // 5
    "Not Ready",            // 6
    "Device Error",         // 7
    "Write Protected",      // 8
    "Out of Resources",     // 9
    "Volume Corrupt",       // 10
    "Volume Full",          // 11
    "No Media",             // 12
    "Media changed",        // 13
    "Not Found",            // 14
    "Access Denied",        // 15
    "No Response",          // 16
    "No mapping",           // 17
    "Time out",             // 18
    "Not started",          // 19
    "Already started",      // 20
    "Aborted",              // 21
    "ICMP Error",           // 22
    "TFTP Error",           // 23
    "Protocol Error",       // 24
    "Incompatible Version", // 25
    "Security Violation",   // 26
    "CRC Error",            // 27
    "End of Media",         // 28
    "Reserved (29)",        // 29
    "Reserved (30)",        // 30
    "End of File",          // 31
    "Invalid Language",     // 32
    "Compromised Data",     // 33
};
static_assert(sizeof(ErrorNames) / sizeof(ErrorNames[0]) == 33);

constexpr bool AllNamed(const CHAR8 *const *Names, UINTN Count) {
  for (UINTN Index = 0; Index < Count; ++Index) {
    if (Names[Index] == nullptr || Names[Index][0] == 0) {
      return false;
    }
  }
  return true;
}
static_assert(AllNamed(WarningNames, 6) && AllNamed(ErrorNames, 33));

inline const UINT8 *Bytes(const CHAR8 *Text) {
  return reinterpret_cast<const UINT8 *>(Text);
}

// A text item: cut to the precision, and a body of the precision (or DefaultBody without one).
void EmitCutText(OutputSink &Out, const Directive &Spec, const UINT8 *Text, UINTN Length,
                 UINTN TextCharSize, UINTN DefaultBody) {
  if (Spec.Has(PrecisionGiven) && Length > Spec.Precision) {
    Length = Spec.Precision;
  }
  const UINTN Body = Spec.Has(PrecisionGiven) ? Spec.Precision : DefaultBody;
  EmitItem(Out, Spec, {Text, Length, TextCharSize, 0, ' ', Body});
}

// The same for a CHAR8 text built by the engine itself.
void EmitFixedText(OutputSink &Out, const Directive &Spec, const CHAR8 *Text, UINTN Length) {
  EmitCutText(Out, Spec, Bytes(Text), Length, 1, 1);
}

UINTN FixedLength(const CHAR8 *Text) {
  return BoundedLength(Bytes(Text), 1, FixedTextScratchSize);
}

UINT16 ReadUint16(const UINT8 *From) {
  return static_cast<UINT16>(From[0] | (From[1] << 8));
}
UINT32 ReadUint32(const UINT8 *From) {
  return ReadUint16(From) | (static_cast<UINT32>(ReadUint16(From + 2)) << 16);
}

const CHAR8 *StatusName(EFI_STATUS Status) {
  if (!EFI_ERROR(Status)) {
    return Status < 6 ? WarningNames[Status] : nullptr;
  }
  const UINTN Code = Status & ~MAX_BIT;
  return Code >= 1 && Code <= 33 ? ErrorNames[Code - 1] : nullptr;
}

} // namespace

void EmitTextArgument(OutputSink &Out, const Directive &Spec, UINTN TextCharSize,
                      ArgumentList &Arguments) {
  const auto *Text = static_cast<const UINT8 *>(__builtin_va_arg(Arguments.List, const VOID *));
  if (Text == nullptr) {
    EmitCutText(Out, Spec, Bytes(NullStringText), sizeof(NullStringText) - 1, 1, 0);
    return;
  }
  if (!Spec.Has(PrecisionGiven) && (Spec.Has(LeftAlign) || !Spec.Has(WidthGiven))) {
    // Nothing goes before the text, so it is copied as it is measured.
    const UINTN Length = EmitTerminatedText(Out, Text, TextCharSize, MaxFieldSize);
    EmitWidthFill(Out, Spec, Length);
    return;
  }
  const UINTN Limit = Spec.Has(PrecisionGiven) ? Spec.Precision : MaxFieldSize;
  EmitCutText(Out, Spec, Text, BoundedLength(Text, TextCharSize, Limit), TextCharSize, 0);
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
  CHAR8 Scratch[FixedTextScratchSize];
  const UINTN Length = FormatFlagged(Scratch, FixedTextScratchSize, 0, GuidForm, ReadUint32(Guid),
                                     ReadUint16(Guid + 4), ReadUint16(Guid + 6), Guid[8], Guid[9],
                                     Guid[10], Guid[11], Guid[12], Guid[13], Guid[14], Guid[15]);
  EmitFixedText(Out, Spec, Scratch, Length);
}

void EmitTime(OutputSink &Out, const Directive &Spec, ArgumentList &Arguments) {
  const auto *Time = static_cast<const UINT8 *>(__builtin_va_arg(Arguments.List, const VOID *));
  if (Time == nullptr) {
    EmitFixedText(Out, Spec, NullTimeText, sizeof(NullTimeText) - 1);
    return;
  }
  CHAR8 Scratch[FixedTextScratchSize];
  const UINTN Length = FormatFlagged(
      Scratch, FixedTextScratchSize, 0, TimeForm, Time[__builtin_offsetof(EFI_TIME, Month)],
      Time[__builtin_offsetof(EFI_TIME, Day)],
      ReadUint16(Time + __builtin_offsetof(EFI_TIME, Year)),
      Time[__builtin_offsetof(EFI_TIME, Hour)], Time[__builtin_offsetof(EFI_TIME, Minute)]);
  EmitFixedText(Out, Spec, Scratch, Length);
}

void EmitStatus(OutputSink &Out, const Directive &Spec, ArgumentList &Arguments) {
  const EFI_STATUS Status = __builtin_va_arg(Arguments.List, EFI_STATUS);
  if (const CHAR8 *Name = StatusName(Status)) {
    EmitFixedText(Out, Spec, Name, FixedLength(Name));
    return;
  }
  CHAR8 Scratch[FixedTextScratchSize];
  const UINTN Length = FormatFlagged(Scratch, FixedTextScratchSize, 0, UnnamedStatusForm,
                                     static_cast<UINT32>(Status));
  EmitFixedText(Out, Spec, Scratch, Length);
}

void EmitLineEnd(OutputSink &Out, const Directive &Spec, FormatCursor &Format) {
  const UINTN First = PeekChar(Format);
  SkipChar(Format);
  const UINTN Second = PeekChar(Format);
  UINTN Length = 2;
  if ((First == '\n' && Second == '\r') || (First == '\r' && Second == '\n')) {
    SkipChar(Format);
  } else if (First == '\r') {
    Length = 1;
  }
  // Line ends are never cut by a precision.
  const UINTN Body = Spec.Has(PrecisionGiven) ? Spec.Precision : 1;
  EmitItem(Out, Spec, {Bytes(LineEndText), Length, 1, 0, ' ', Body});
}

void EmitLiteral(OutputSink &Out, const Directive &Spec, UINTN Character, UINTN CharSize) {
  const UINT8 Text[2] = {static_cast<UINT8>(Character), static_cast<UINT8>(Character >> 8)};
  const UINTN Body = Spec.Has(PrecisionGiven) ? Spec.Precision : 1;
  EmitItem(Out, Spec, {Text, 1, CharSize, 0, ' ', Body});
}
