// Each line of a dump is cut into its offset, its bytes and its text column by the rules of its
// form; the bytes are pairs of hex digits, and nothing else may stand where they do.
#include "devicepath/HexInput.h"

#if DEVICEPATH_FIELD_NAMES

#include "base/Pool.h"
#include "base/StringLength.h"
#include "devicepath/CheckedFormat.h"
#include "devicepath/NodeExplain.h"
#include "devicepath/PathFaults.h"
#include "devicepath/PrintableText.h"

namespace {

// Length characters from Start of a dump's text.
template <typename Character> struct Span {
  const Character *Start;
  UINTN Length;

  [[nodiscard]] Character operator[](UINTN Index) const { return Start[Index]; }
  [[nodiscard]] Span From(UINTN Index) const {
    return Index < Length ? Span{Start + Index, Length - Index} : Span{Start + Length, 0};
  }
  [[nodiscard]] Span Before(UINTN Index) const { return {Start, Index < Length ? Index : Length}; }
  // Where Text (of CHAR8) first stands, or Length.
  [[nodiscard]] UINTN Find(const CHAR8 *Text) const {
    const UINTN Count = NarrowLength(Text);
    for (UINTN At = 0; At + Count <= Length; ++At) {
      UINTN Same = 0;
      while (Same < Count && Start[At + Same] == static_cast<Character>(Text[Same])) {
        ++Same;
      }
      if (Same == Count) {
        return At;
      }
    }
    return Length;
  }
  [[nodiscard]] bool Is(const CHAR8 *Text) const {
    UINTN Same = 0;
    while (Same < Length && Text[Same] != 0 && Start[Same] == static_cast<Character>(Text[Same])) {
      ++Same;
    }
    return Same == Length && Text[Same] == 0;
  }
  [[nodiscard]] bool AllHex() const {
    for (UINTN Index = 0; Index < Length; ++Index) {
      if (!IsHexDigit(Start[Index])) {
        return false;
      }
    }
    return Length != 0;
  }
  // The value of at most 16 hex digits.
  [[nodiscard]] bool HexNumber(UINTN *Value) const {
    if (!AllHex() || Length > 16) {
      return false;
    }
    *Value = 0;
    for (UINTN Index = 0; Index < Length; ++Index) {
      *Value = *Value << 4 | HexDigitValue(Start[Index]);
    }
    return true;
  }
};

// The next word of Line between its blanks from *At on: false when there is none.
template <typename Character>
bool NextWord(Span<Character> Line, UINTN *At, Span<Character> *Word) {
  UINTN From = *At;
  while (From < Line.Length && IsBlank(Line[From])) {
    ++From;
  }
  UINTN End = From;
  while (End < Line.Length && !IsBlank(Line[End])) {
    ++End;
  }
  *At = End;
  *Word = {Line.Start + From, End - From};
  return End > From;
}

// "00000010: " or "00000010  ": an offset of at least seven hex digits, then the separator.
template <typename Character>
bool LeadingOffset(Span<Character> Line, const CHAR8 *Separator, UINTN *Offset) {
  const UINTN End = Line.Find(Separator);
  return End != Line.Length && End >= 7 && Line.Before(End).HexNumber(Offset);
}

template <typename Character> bool IsOdLine(Span<Character> Line) {
  if (Line.Length == 0 || Line[0] != ' ') {
    return false;
  }
  bool Any = false;
  Span<Character> Word = {};
  for (UINTN At = 0; NextWord(Line, &At, &Word);) {
    if (Word.Length != 2 || !Word.AllHex()) {
      return false;
    }
    Any = true;
  }
  return Any;
}

template <typename Character> Span<Character> WithoutLineEnd(Span<Character> Line) {
  while (Line.Length != 0 && (Line[Line.Length - 1] == '\r' || Line[Line.Length - 1] == '\n')) {
    --Line.Length;
  }
  return Line;
}

// Lowercase hex after "0x": "0x1f".
VOID AppendOffset(PoolText *Text, UINTN Value) {
  AppendNarrowText(Text, "0x");
  AppendLowerHexNumber(Text, Value);
}

template <typename Character> VOID AppendUnits(PoolText *Text, Span<Character> Word) {
  CHAR16 *Slots = AppendSlots(Text, Word.Length);
  for (UINTN Index = 0; Slots != nullptr && Index < Word.Length; ++Index) {
    Slots[Index] = static_cast<CHAR16>(static_cast<UINT16>(
        sizeof(Character) == 1 ? static_cast<UINT8>(Word[Index]) : Word[Index]));
  }
}

// The bytes read so far, in a pool block that doubles as it fills.
struct ByteBuffer {
  UINT8 *Bytes;
  UINTN Size;
  UINTN Capacity;
  bool Exhausted;

  bool Room(UINTN More) {
    if (Size + More <= Capacity) {
      return true;
    }
    UINTN Wanted = Capacity != 0 ? Capacity : 64;
    while (Wanted < Size + More) {
      Wanted *= 2;
    }
    auto *Grown = static_cast<UINT8 *>(ReallocateBuffer(Size, Wanted, Bytes));
    if (Grown == nullptr) {
      Exhausted = true;
      return false;
    }
    Bytes = Grown;
    Capacity = Wanted;
    return true;
  }
};

// Hex digits with blanks (spaces, tabs) anywhere: the index of the first character that is
// neither, or Length when there is none; *Digits receives the hex digits before it.
template <typename Character> UINTN ScanDigits(Span<Character> Text, UINTN *Digits) {
  *Digits = 0;
  for (UINTN Index = 0; Index < Text.Length; ++Index) {
    if (IsBlank(Text[Index])) {
      continue;
    }
    if (!IsHexDigit(Text[Index])) {
      return Index;
    }
    ++*Digits;
  }
  return Text.Length;
}

// The bytes of a text ScanDigits read whole with an even count of digits, the blanks skipped,
// into Bytes; returns how many.
template <typename Character> UINTN StoreDigits(Span<Character> Text, UINT8 *Bytes) {
  UINTN Size = 0, High = 0;
  bool HaveHigh = false;
  for (UINTN Index = 0; Index < Text.Length; ++Index) {
    if (IsBlank(Text[Index])) {
      continue;
    }
    if (!HaveHigh) {
      High = HexDigitValue(Text[Index]);
    } else {
      Bytes[Size++] = static_cast<UINT8>(High << 4 | HexDigitValue(Text[Index]));
    }
    HaveHigh = !HaveHigh;
  }
  return Size;
}

// Hex digits with blanks anywhere between whole bytes' digits, appended as bytes; false (with
// nothing appended) for any other character or an odd count of digits.
template <typename Character> bool AppendDigits(Span<Character> Text, ByteBuffer &Out) {
  UINTN Digits = 0;
  if (ScanDigits(Text, &Digits) != Text.Length || Digits % 2 != 0 || !Out.Room(Digits / 2)) {
    return false;
  }
  Out.Size += StoreDigits(Text, Out.Bytes + Out.Size);
  return true;
}

template <typename Character> struct DumpReader {
  DumpForm Form;
  ByteBuffer Out;
  UINTN PreviousStart; // hexdump -C: the line a "*" repeats, [PreviousStart, PreviousEnd) of Out
  UINTN PreviousEnd;
  bool Repeating;
  bool Ended; // hexdump -C: the closing offset was read
  PoolText *Problem;

  bool Fail(const CHAR8 *Text) {
    AppendNarrowText(Problem, Text);
    return false;
  }

  bool OffsetAt(UINTN Offset) {
    if (Repeating) {
      // The lines a "*" stands for, up to this offset.
      const UINTN Previous = PreviousEnd - PreviousStart;
      if (Previous == 0 || Offset < Out.Size || (Offset - Out.Size) % Previous != 0) {
        AppendNarrowText(Problem, "the offset ");
        AppendOffset(Problem, Offset);
        return Fail(" does not follow the repeated line");
      }
      if (Offset > MaxDumpBytes) {
        AppendNarrowText(Problem, "the offset ");
        AppendOffset(Problem, Offset);
        AppendChecked(Problem, " is past the %lu bytes a dump may hold", MaxDumpBytes);
        return false;
      }
      if (!Out.Room(Offset - Out.Size)) {
        return false;
      }
      while (Out.Size < Offset) {
        for (UINTN Index = 0; Index < Previous; ++Index) {
          Out.Bytes[Out.Size + Index] = Out.Bytes[PreviousStart + Index];
        }
        Out.Size += Previous;
      }
      Repeating = false;
    }
    if (Offset != Out.Size) {
      AppendNarrowText(Problem, "the offset ");
      AppendOffset(Problem, Offset);
      AppendChecked(Problem, " does not follow the %lu bytes before it", Out.Size);
      return false;
    }
    return true;
  }

  bool ReadXxd(Span<Character> Line) {
    UINTN Offset = 0;
    if (!LeadingOffset(Line, ": ", &Offset)) {
      return Fail("expected an offset and \": \" as xxd writes them");
    }
    if (!OffsetAt(Offset)) {
      return false;
    }
    // The bytes end where two blanks set off the text column.
    Span<Character> Rest = Line.From(Line.Find(": ") + 2);
    Rest = Rest.Before(Rest.Find("  "));
    if (!AppendDigits(Rest, Out)) {
      return Out.Exhausted ? false : Fail("expected groups of hex digits after the offset");
    }
    return true;
  }

  bool ReadHexdump(Span<Character> Line) {
    if (Line.Is("*")) {
      if (PreviousEnd == PreviousStart || Repeating) {
        return Fail("a \"*\" without a line before it to repeat");
      }
      Repeating = true;
      return true;
    }
    // The offset, then the bytes before the text column.
    const Span<Character> Columns = Line.Before(Line.Find("|"));
    UINTN At = 0, Offset = 0;
    Span<Character> Word = {};
    if (!NextWord(Columns, &At, &Word) || Word.Length < 7 || !Word.HexNumber(&Offset)) {
      return Fail("expected an offset as hexdump -C writes it");
    }
    if (!OffsetAt(Offset)) {
      return false;
    }
    const UINTN Before = Out.Size;
    bool Any = false;
    while (NextWord(Columns, &At, &Word)) {
      Any = true;
      if (Word.Length != 2 || !AppendDigits(Word, Out)) {
        return Out.Exhausted ? false : FailWord(Word);
      }
    }
    if (!Any) {
      Ended = true;
      return true;
    }
    PreviousStart = Before;
    PreviousEnd = Out.Size;
    return true;
  }

  bool FailWord(Span<Character> Word) {
    AppendNarrowText(Problem, "expected a byte as two hex digits, not \"");
    AppendUnits(Problem, Word);
    return Fail("\"");
  }

  // A line, and then no more bytes than a dump may hold.
  bool Read(Span<Character> Line) {
    if (!ReadLine(Line)) {
      return false;
    }
    if (Out.Size > MaxDumpBytes) {
      AppendChecked(Problem, "the bytes run past the %lu a dump may hold", MaxDumpBytes);
      return false;
    }
    return true;
  }

  bool ReadLine(Span<Character> Line) {
    if (Ended) {
      return Fail("a line after the closing offset");
    }
    switch (Form) {
    case DumpForm::Plain:
      if (!AppendDigits(Line, Out)) {
        return Out.Exhausted ? false : Fail("expected hex digits, two a byte");
      }
      return true;
    case DumpForm::Xxd:
      return ReadXxd(Line);
    case DumpForm::HexdumpCanonical:
      return ReadHexdump(Line);
    case DumpForm::OdBytes:
      if (Line.Is("*")) {
        return Fail("a \"*\" stands for repeated lines od does not count without offsets: run "
                    "od -v -An -tx1");
      }
      if (!IsOdLine(Line)) {
        return Fail("expected bytes as od -An -tx1 writes them, two hex digits each");
      }
      return AppendDigits(Line, Out);
    }
    return true;
  }
};

} // namespace

const CHAR8 *DumpFormName(DumpForm Form) {
  switch (Form) {
  case DumpForm::Plain:
    break;
  case DumpForm::Xxd:
    return "xxd";
  case DumpForm::HexdumpCanonical:
    return "hexdump -C";
  case DumpForm::OdBytes:
    return "od -An -tx1";
  }
  return "xxd -p";
}

template <typename Character> DumpForm FormOfFirstLine(const Character *Text, UINTN Length) {
  const Span<Character> Line = WithoutLineEnd(Span<Character>{Text, Length});
  UINTN Offset = 0;
  if (LeadingOffset(Line, ": ", &Offset)) {
    return DumpForm::Xxd;
  }
  UINTN At = 0;
  Span<Character> First = {}, Second = {};
  const Span<Character> Columns = Line.Before(Line.Find("|"));
  if (NextWord(Columns, &At, &First) && NextWord(Columns, &At, &Second) && First.Length >= 7 &&
      First.HexNumber(&Offset) && Line.Find("  ") == 8) {
    return DumpForm::HexdumpCanonical;
  }
  return IsOdLine(Line) ? DumpForm::OdBytes : DumpForm::Plain;
}

template <typename Character>
EFI_STATUS ReadHexDump(const Character *Text, UINTN Length, DumpReading *Read) {
  *Read = {};
  PoolText Problem = {};
  DumpReader<Character> Reader = {};
  Reader.Problem = &Problem;
  bool Started = false;
  UINTN Number = 0;
  for (Span<Character> Rest = {Text, Length}; Rest.Length != 0 && Read->FaultLine == 0;) {
    ++Number;
    const UINTN End = Rest.Find("\n");
    const Span<Character> Line = WithoutLineEnd(Rest.Before(End));
    Rest = Rest.From(End + 1);
    UINTN Blank = 0;
    while (Blank < Line.Length && IsBlank(Line[Blank])) {
      ++Blank;
    }
    if (Blank == Line.Length) {
      continue;
    }
    if (!Started) {
      Started = true;
      Reader.Form = FormOfFirstLine(Line.Start, Line.Length);
      Read->Form = Reader.Form;
    }
    if (!Reader.Read(Line)) {
      Read->FaultLine = Number;
    }
  }
  if (Read->FaultLine == 0 && Reader.Repeating) {
    Read->FaultLine = Number;
    AppendNarrowText(&Problem, "a \"*\" without the offset that ends it");
  }
  if (Read->FaultLine != 0) {
    AppendChecked(&Read->Fault, "%a dump: ", DumpFormName(Reader.Form));
    AppendCharacters(&Read->Fault, Problem.Str, Problem.Count);
    Read->Fault.Incomplete = Read->Fault.Incomplete || Problem.Incomplete;
  }
  ReleaseText(&Problem);
  Read->Bytes = Reader.Out.Bytes;
  Read->Size = Reader.Out.Size;
  if (Reader.Out.Exhausted || Read->Fault.Incomplete) {
    return EFI_OUT_OF_RESOURCES;
  }
  return Read->FaultLine != 0 ? EFI_INVALID_PARAMETER : EFI_SUCCESS;
}

template DumpForm FormOfFirstLine(const CHAR8 *Text, UINTN Length);
template DumpForm FormOfFirstLine(const CHAR16 *Text, UINTN Length);
template EFI_STATUS ReadHexDump(const CHAR8 *Text, UINTN Length, DumpReading *Read);
template EFI_STATUS ReadHexDump(const CHAR16 *Text, UINTN Length, DumpReading *Read);

EFI_STATUS ReadHexLine(const CHAR16 *Text, UINTN Length, UINTN Leading, UINT8 *Bytes, UINTN *Size,
                       PoolText *Fault, UINTN *Column) {
  *Size = 0;
  *Column = 0;
  const Span<CHAR16> Line = {Text, Length};
  UINTN Digits = 0;
  const UINTN At = ScanDigits(Line, &Digits);
  if (At != Length) {
    // A character of two units is shown whole.
    const UINTN Units = IsHighSurrogate(Text[At]) && At + 1 < Length ? 2 : 1;
    *Column = Leading + ColumnOfIndex(Text, At);
    AppendNarrowText(Fault, "malformed hex: \"");
    AppendCharacters(Fault, Text + At, Units);
    AppendChecked(Fault, "\" at column %lu", *Column);
    return EFI_INVALID_PARAMETER;
  }
  if (Digits % 2 != 0) {
    AppendChecked(Fault, "malformed hex: an odd number of digits (%lu)", Digits);
    return EFI_INVALID_PARAMETER;
  }
  *Size = StoreDigits(Line, Bytes);
  return EFI_SUCCESS;
}

#endif
