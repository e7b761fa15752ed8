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

// A run of ordinary format characters, emitted as one text.
void EmitLiteralRun(OutputSink &Out, FormatCursor &Format) {
  const UINT8 *Start = Format.Position;
  UINTN Length = 0;
  while (!IsSpecial(PeekChar(Format))) {
    SkipChar(Format);
    ++Length;
  }
  EmitText(Out, Start, Length, Format.CharSize);
}

// One directive, the cursor just past its "%". Leaves the cursor after the directive, or on
// the terminator when the format ends inside it.
void EmitDirective(OutputSink &Out, FormatCursor &Format, ArgumentList &Arguments) {
  Directive Spec = EmptyDirective;
  const UINTN Conversion = ParseDirective(Format, Arguments, Spec);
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
    EmitLiteral(Out, Spec, Conversion, Format.CharSize);
    break;
  }
  SkipChar(Format);
}

void RunFormat(OutputSink &Out, FormatCursor &Format, ArgumentList &Arguments) {
  // A full buffer ends the loop: nothing more could be written.
  while (!BufferFull(Out)) {
    const UINTN Character = PeekChar(Format);
    if (Character == 0) {
      return;
    }
    if (Character == '%') {
      SkipChar(Format);
      EmitDirective(Out, Format, Arguments);
    } else if (Character == '\n' || Character == '\r') {
      EmitLineEnd(Out, EmptyDirective, Format);
    } else {
      EmitLiteralRun(Out, Format);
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
  RunFormat(Out, Cursor, Arguments);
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
