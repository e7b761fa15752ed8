// The engine's entry points: the set-up checks, the main loop over the format, and the
// dispatch of each directive to its conversion.
#include "print/Format.h"

#include "base/StringLength.h"
#include "print/FormatItems.h"

namespace {

// Refusals write nothing, not even a terminator.
bool Refused(const VOID *Buffer, UINTN BufferSize, UINTN Flags, const VOID *Format) {
  const bool CountOnly = (Flags & FlagCountOnly) != 0;
  if (BufferSize != 0 && ((!CountOnly && Buffer == nullptr) || Format == nullptr)) {
    return true;
  }
  if (Format == nullptr || BufferSize > MaxTextLength) {
    return true;
  }
  const UINTN FormatLength = (Flags & FlagWideFormat) != 0
                                 ? WideLength(static_cast<const CHAR16 *>(Format), TextScanBound)
                                 : NarrowLength(static_cast<const CHAR8 *>(Format));
  return FormatLength > MaxTextLength || (BufferSize == 0 && !CountOnly);
}

inline bool IsSpecial(UINTN Character) {
  return Character == 0 || Character == '%' || Character == '\n' || Character == '\r';
}

// A run of ordinary format characters, copied as it is read; in count-only mode only counted.
// Copying stops at a full buffer, which ends the main loop.
template <UINTN FormatSize, UINTN OutputSize>
void CopyLiteralRun(OutputSink &Out, FormatCursor &Format) {
  const UINT8 *From = Format.Position;
  UINT8 *To = Out.Position;
  for (UINTN Character = LoadChar<FormatSize>(From); !IsSpecial(Character) && To < Out.End;
       Character = LoadChar<FormatSize>(From)) {
    StoreChar<OutputSize>(To, Character);
    To += OutputSize;
    From += FormatSize;
  }
  Out.Count += static_cast<UINTN>(To - Out.Position) / OutputSize;
  Out.Position = To;
  Format.Position = From;
}

template <UINTN FormatSize> void EmitLiteralRun(OutputSink &Out, FormatCursor &Format) {
  if (!HasBuffer(Out)) {
    const UINT8 *From = Format.Position;
    for (; !IsSpecial(LoadChar<FormatSize>(From)); From += FormatSize) {
      ++Out.Count;
    }
    Format.Position = From;
    return;
  }
  Out.CharSize == 1 ? CopyLiteralRun<FormatSize, 1>(Out, Format)
                    : CopyLiteralRun<FormatSize, 2>(Out, Format);
}

// A conversion letter right after "%" needs no parsing of flags, width or precision.
inline bool IsPlainConversion(UINTN Character) {
  return ((Character >= 'a' && Character <= 'z') || (Character >= 'A' && Character <= 'Z')) &&
         Character != 'l' && Character != 'L';
}

// One directive, the cursor just past its "%". Leaves the cursor after the directive, or on
// the terminator when the format ends inside it.
template <UINTN FormatSize>
void EmitDirective(OutputSink &Out, FormatCursor &Format, ArgumentList &Arguments) {
  // Set field by field: the parser's narrower stores after a whole-struct copy would make the
  // conversions' reads of it wait.
  Directive Spec;
  Spec.Requests = EmptyDirective.Requests;
  Spec.Width = EmptyDirective.Width;
  Spec.Precision = EmptyDirective.Precision;
  UINTN Conversion = LoadChar<FormatSize>(Format.Position);
  if (!IsPlainConversion(Conversion)) {
    Conversion = ParseDirective<FormatSize>(Format, Arguments, Spec);
  }
  switch (Conversion) {
  case 0:
    // The format ends inside the directive: only its width fill shows.
    EmitWidthFill(Out, Spec, 0);
    return;
  case '\n':
  case '\r':
    EmitLineEnd(Out, Spec, Format);
    return;
  case 'd':
  case 'u':
  case 'x':
  case 'X':
  case 'p':
    EmitNumber(Out, Spec, Conversion, Arguments);
    break;
  case 'a':
    EmitTextArgument(Out, Spec, 1, Arguments);
    break;
  case 's':
  case 'S':
    EmitTextArgument(Out, Spec, 2, Arguments);
    break;
  case 'c':
    EmitCharacter(Out, Spec, Arguments);
    break;
  case 'g':
    EmitGuid(Out, Spec, Arguments);
    break;
  case 't':
    EmitTime(Out, Spec, Arguments);
    break;
  case 'r':
    EmitStatus(Out, Spec, Arguments);
    break;
  default:
    EmitLiteral(Out, Spec, Conversion, FormatSize);
    break;
  }
  Format.Position += FormatSize;
}

template <UINTN FormatSize>
void RunFormat(OutputSink &Out, FormatCursor &Format, ArgumentList &Arguments) {
  // A full buffer ends the loop: nothing more could be written.
  while (!BufferFull(Out)) {
    const UINTN Character = LoadChar<FormatSize>(Format.Position);
    if (Character == '%') {
      Format.Position += FormatSize;
      EmitDirective<FormatSize>(Out, Format, Arguments);
    } else if (!IsSpecial(Character)) {
      EmitLiteralRun<FormatSize>(Out, Format);
    } else if (Character == 0) {
      return;
    } else {
      EmitLineEnd(Out, EmptyDirective, Format);
    }
  }
}

} // namespace

UINTN FormatCore(VOID *Buffer, UINTN BufferSize, UINTN Flags, const VOID *Format,
                 __builtin_va_list Args) {
  if (Refused(Buffer, BufferSize, Flags, Format)) {
    return 0;
  }
  const UINTN CharSize = (Flags & FlagWideOutput) != 0 ? 2 : 1;
  OutputSink Out = {nullptr, nullptr, CharSize, 0};
  // Count-only mode measures the whole text whatever buffer it is given.
  const bool Writing = (Flags & FlagCountOnly) == 0;
  if (Writing) {
    Out.Position = static_cast<UINT8 *>(Buffer);
    Out.End = Out.Position + (BufferSize - 1) * CharSize;
  }
  FormatCursor Cursor = {static_cast<const UINT8 *>(Format),
                         (Flags & FlagWideFormat) != 0 ? UINTN{2} : UINTN{1}};
  ArgumentList Arguments;
  __builtin_va_copy(Arguments.List, Args);
  if (Cursor.CharSize == 1) {
    RunFormat<1>(Out, Cursor, Arguments);
  } else {
    RunFormat<2>(Out, Cursor, Arguments);
  }
  __builtin_va_end(Arguments.List);
  if (!Writing) {
    return Out.Count;
  }
  Out.Position[0] = 0;
  if (CharSize == 2) {
    Out.Position[1] = 0;
  }
  return static_cast<UINTN>(Out.Position - static_cast<UINT8 *>(Buffer)) / CharSize;
}

UINTN FormatFlagged(VOID *Buffer, UINTN BufferSize, UINTN Flags, const VOID *Format, ...) {
  __builtin_va_list Args;
  __builtin_va_start(Args, Format);
  const UINTN Length = FormatCore(Buffer, BufferSize, Flags, Format, Args);
  __builtin_va_end(Args);
  return Length;
}
