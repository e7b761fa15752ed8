// Every field is placed and decoded from its node description alone, whatever the kind: a fixed
// field at its offset, a tail after the layout or after the field before it, each read only from
// the bytes of the node that are there. A field's row records where its bytes lie and how many of
// them the node holds; its value is a piece of the explanation's one text.
#include "devicepath/NodeExplain.h"

#if DEVICEPATH_FIELD_NAMES

#include "base/HexDigits.h"
#include "base/Pool.h"
#include "base/ServiceTables.h"
#include "base/StringLength.h"
#include "devicepath/CheckedFormat.h"
#include "devicepath/MediaNodes.h"
#include "devicepath/NetworkNodes.h"
#include "devicepath/NodeDescriptionChecks.h"
#include "devicepath/PrintableText.h"

namespace {

[[nodiscard]] CHAR16 LowerDigit(UINTN Value) {
  // The digits are upper case; a letter's lower case is one bit away, and a digit has that bit.
  return static_cast<CHAR16>(HexDigits[Value & 0xF] | 0x20);
}

[[nodiscard]] bool AllZeroFrom(const UINT8 *Data, UINTN From, UINTN Width) {
  for (UINTN Index = From; Index < Width; ++Index) {
    if (Data[Index] != 0) {
      return false;
    }
  }
  return true;
}

[[nodiscard]] bool SameName(const CHAR8 *Name, const CHAR8 *Other) {
  while (*Name != 0 && *Name == *Other) {
    ++Name;
    ++Other;
  }
  return *Name == *Other;
}

VOID AppendCharacter(PoolText *Text, CHAR16 Character) {
  AppendCharacters(Text, &Character, 1);
}

// ---- Quoting -----------------------------------------------------------------------------------

// One character of a quoted text, Code being a whole code point.
VOID AppendQuotedCode(PoolText *Text, UINT32 Code) {
  if (Code == '\\' || Code == '"') {
    const CHAR16 Escaped[2] = {u'\\', static_cast<CHAR16>(Code)};
    AppendCharacters(Text, Escaped, 2);
  } else if (Code == '\n') {
    AppendNarrowText(Text, "\\n");
  } else if (Code == '\r') {
    AppendNarrowText(Text, "\\r");
  } else if (Code == '\t') {
    AppendNarrowText(Text, "\\t");
  } else if (Code < 0x20 || Code == 0x7F) {
    AppendChecked(Text, "\\x%02X", Code);
  } else if ((Code >= 0x80 && Code < 0xA0) || (Code >= 0xD800 && Code < 0xE000)) {
    AppendChecked(Text, "\\u%04X", Code);
  } else if (Code >= 0x10000) {
    const CHAR16 Pair[2] = {static_cast<CHAR16>(0xD800 + ((Code - 0x10000) >> 10)),
                            static_cast<CHAR16>(0xDC00 + ((Code - 0x10000) & 0x3FF))};
    AppendCharacters(Text, Pair, 2);
  } else {
    AppendCharacter(Text, static_cast<CHAR16>(Code));
  }
}

// The bytes of the UTF-8 sequence a lead byte starts; 0 for a byte that cannot lead one.
[[nodiscard]] UINTN SequenceLength(UINT8 Lead) {
  if (Lead < 0x80) {
    return 1;
  }
  if (Lead < 0xC2) {
    return 0;
  }
  return Lead < 0xE0 ? 2 : Lead < 0xF0 ? 3 : Lead < 0xF5 ? 4 : 0;
}

// No code point: what a sequence that is not valid UTF-8 decodes to.
constexpr UINT32 NoCode = 0xFFFFFFFF;

// The code point of the Length-byte sequence at Bytes, or NoCode for a byte that continues no
// sequence, an overlong form, a surrogate or a value past U+10FFFF.
[[nodiscard]] UINT32 DecodeSequence(const UINT8 *Bytes, UINTN Length) {
  constexpr UINT32 LeadBits[5] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  constexpr UINT32 Least[5] = {0, 0, 0x80, 0x800, 0x10000};
  UINT32 Code = Bytes[0] & LeadBits[Length];
  for (UINTN Index = 1; Index < Length; ++Index) {
    if ((Bytes[Index] & 0xC0) != 0x80) {
      return NoCode;
    }
    Code = Code << 6 | (Bytes[Index] & 0x3F);
  }
  if (Code < Least[Length] || Code > 0x10FFFF || (Code >= 0xD800 && Code < 0xE000)) {
    return NoCode;
  }
  return Code;
}

// ---- Values ------------------------------------------------------------------------------------

VOID AppendNumberValue(PoolText *Text, const NodeField &Field, const UINT8 *Data) {
  // Wider than any number a description may hold: its bytes, in node order.
  if (Field.Width > sizeof(UINT64)) {
    AppendLowerHex(Text, Data, Field.Width);
    return;
  }
  const UINT64 Value = LoadNumber(Data, Field.Width, Field.Kind == FieldKind::BigEndian);
  if ((Field.Flags & FieldSigned) != 0) {
    AppendChecked(Text, "0x%lx (%d)", Value, static_cast<INT32>(Value));
  } else {
    AppendChecked(Text, "0x%lx (%lu)", Value, Value);
  }
}

// "PNP0A03 (0x0A0341D0)": three letters of five bits each (a letter code 0 gives "@"), then the
// product number.
VOID AppendEisaIdValue(PoolText *Text, UINT32 Id) {
  AppendChecked(Text, "%c%c%c%04X (0x%08X)", 0x40 + ((Id >> 10) & 0x1F), 0x40 + ((Id >> 5) & 0x1F),
                0x40 + (Id & 0x1F), Id >> 16, Id);
}

// Eight groups in lower-case hex without leading zeros; the longest run of two or more zero
// groups (the first of equal runs) is "::", and an address of six zero groups, or five and
// ffff, ends in its IPv4 address: "2001:db8::1", "::ffff:192.168.1.2".
VOID AppendIpv6Value(PoolText *Text, const UINT8 *Address) {
  UINT32 Groups[8];
  for (UINTN Group = 0; Group < 8; ++Group) {
    Groups[Group] = static_cast<UINT32>(Address[2 * Group] << 8 | Address[2 * Group + 1]);
  }
  UINTN BestStart = 8, BestLength = 0;
  for (UINTN Start = 0; Start < 8;) {
    UINTN End = Start;
    while (End < 8 && Groups[End] == 0) {
      ++End;
    }
    if (End - Start > BestLength) {
      BestStart = Start;
      BestLength = End - Start;
    }
    Start = End == Start ? Start + 1 : End;
  }
  if (BestLength < 2) {
    BestStart = 8;
    BestLength = 0;
  }
  for (UINTN Group = 0; Group < 8; ++Group) {
    if (Group >= BestStart && Group < BestStart + BestLength) {
      if (Group == BestStart) {
        AppendCharacter(Text, u':');
      }
      continue;
    }
    if (Group != 0) {
      AppendCharacter(Text, u':');
    }
    if (Group == 6 && BestStart == 0 &&
        (BestLength == 6 || (BestLength == 5 && Groups[5] == 0xFFFF))) {
      AppendIpv4Address(Text, Address + 12);
      return;
    }
    AppendLowerHexNumber(Text, Groups[Group]);
  }
  if (BestLength != 0 && BestStart + BestLength == 8) {
    AppendCharacter(Text, u':');
  }
}

// Sixteen bytes as a GUID in registry form, or as an MBR disk's 32-bit signature when the rest
// are zero; a MAC address in its usual notation, six bytes when the rest are zero; other bytes as
// hex.
VOID AppendBytesValue(PoolText *Text, const NodeField &Field, const UINT8 *Data) {
  if (Field.Width == sizeof(EFI_GUID)) {
    if (AllZeroFrom(Data, 4, Field.Width)) {
      AppendChecked(Text, "MBR signature 0x%08X", static_cast<UINT32>(LoadNumber(Data, 4, false)));
    } else {
      AppendChecked(Text, "GUID %g", Data);
    }
    return;
  }
  if (SameName(Field.Name, "MacAddress")) {
    const UINTN Shown = AllZeroFrom(Data, 6, Field.Width) ? 6 : Field.Width;
    AppendNarrowText(Text, "address ");
    for (UINTN Index = 0; Index < Shown; ++Index) {
      if (Index != 0) {
        AppendCharacter(Text, u':');
      }
      AppendLowerHex(Text, Data + Index, 1);
    }
    return;
  }
  AppendLowerHex(Text, Data, Field.Width);
}

// ---- Placing the fields ------------------------------------------------------------------------

struct Placer {
  const UINT8 *Start;
  UINTN Length;  // as the header says
  UINTN Visible; // the bytes that may be read
  // The node's Length is one its kind allows, so a field past it is one a shorter revision of the
  // kind does not have, rather than one that is missing.
  bool LengthAllowed;
  NodeExplanation *Explained;
  UINTN Capacity;                // rows the Fields block holds
  UINTN Cursor = NodeHeaderSize; // where a following field starts
  bool CursorKnown = true;

  [[nodiscard]] bool CutByInput() const { return Visible < Length; }
  [[nodiscard]] PoolText *Texts() { return &Explained->Texts; }

  // A new row; its value is what is appended to the texts until the next row.
  ExplainedField *Row(UINTN At, UINTN Width, const CHAR8 *Name, UINTN Held) {
    if (Explained->FieldCount == Capacity) {
      return nullptr;
    }
    ExplainedField *Made = &Explained->Fields[Explained->FieldCount++];
    *Made = {Name, At, Width, Held, {Texts()->Count, 0}};
    return Made;
  }

  VOID EndRow(ExplainedField *Made) {
    if (Made != nullptr) {
      Made->Value.Count = Texts()->Count - Made->Value.Start;
    }
  }

  // Why a field from At on is not there at all: the node ends first, or the input does.
  VOID AppendAbsent(UINTN At) {
    if (At >= Length) {
      AppendChecked(Texts(),
                    LengthAllowed ? CheckedFormat<UINTN>("not in this node: past its Length %lu")
                                  : CheckedFormat<UINTN>("missing: past the node's Length %lu"),
                    Length);
    } else {
      AppendNarrowText(Texts(), "missing: the input ends before it");
    }
  }

  VOID Absent(UINTN At, UINTN Width, const CHAR8 *Name) {
    ExplainedField *Made = Row(At, Width, Name, 0);
    AppendAbsent(At);
    EndRow(Made);
  }

  // A field of Width bytes of which There are present.
  VOID AppendCutShort(UINTN There, UINTN Width) {
    AppendChecked(Texts(), "cut short: %lu of its ", There);
    AppendCounted(Texts(), Width, "byte", "bytes");
    if (CutByInput()) {
      AppendNarrowText(Texts(), ", the input ends inside it");
    } else {
      AppendChecked(Texts(), ", the node's Length %lu ends inside it", Length);
    }
  }

  VOID Place(const NodeField &Field) {
    if (!node_description_checks::IsTailKind(Field.Kind)) {
      PlaceFixed(Field);
      return;
    }
    if ((Field.Flags & FieldFollows) != 0 && !CursorKnown) {
      ExplainedField *Made = Row(Cursor, 0, Field.Name, 0);
      AppendNarrowText(Texts(), "missing: the field before it does not end");
      EndRow(Made);
      return;
    }
    const UINTN At = (Field.Flags & FieldFollows) != 0 ? Cursor : Field.Offset;
    if (Field.Kind == FieldKind::NarrowText || Field.Kind == FieldKind::WideText) {
      PlaceText(Field, At);
    } else {
      PlaceRest(Field, At);
    }
  }

  VOID PlaceFixed(const NodeField &Field) {
    const UINTN At = Field.Offset, Width = Field.Width;
    Cursor = At + Width;
    if (At >= Visible) {
      Absent(At, Width, Field.Name);
    } else if (At + Width > Visible) {
      const UINTN There = Visible - At;
      ExplainedField *Made = Row(At, Width, Field.Name, There);
      AppendCutShort(There, Width);
      EndRow(Made);
    } else {
      ExplainedField *Made = Row(At, Width, Field.Name, Width);
      AppendFieldValue(Texts(), Field, Start + At);
      EndRow(Made);
    }
  }

  VOID AppendQuoted(bool Wide, UINTN From, UINTN Size) {
    if (Wide) {
      AppendQuotedWideBytes(Texts(), Start + From, Size);
    } else {
      AppendQuotedNarrow(Texts(), Start + From, Size);
    }
  }

  // A text and its terminator: Width bytes, or (Width 0) as far as the terminator.
  VOID PlaceText(const NodeField &Field, UINTN At) {
    const bool Wide = Field.Kind == FieldKind::WideText;
    const UINTN Unit = Wide ? 2 : 1;
    UINTN Limit = Visible;
    if (Field.Width != 0 && At + Field.Width < Limit) {
      Limit = At + Field.Width;
    }
    if (At + Unit > Limit) {
      CursorKnown = false;
      Absent(At, Field.Width, Field.Name);
      return;
    }
    UINTN End = At;
    while (End + Unit <= Limit && LoadNumber(Start + End, Unit, false) != 0) {
      End += Unit;
    }
    const bool Terminated = End + Unit <= Limit;
    if (Field.Width != 0) {
      const bool Whole = At + Field.Width <= Visible;
      Cursor = At + Field.Width;
      CursorKnown = Whole;
      ExplainedField *Made = Row(At, Limit - At, Field.Name, Limit - At);
      if (Whole) {
        AppendQuoted(Wide, At, End - At);
      } else {
        AppendCutShort(Limit - At, Field.Width);
      }
      EndRow(Made);
      return;
    }
    if (!Terminated) {
      CursorKnown = false;
      Cursor = Limit;
      ExplainedField *Made = Row(At, Limit - At, Field.Name, Limit - At);
      AppendQuoted(Wide, At, End - At);
      AppendNarrowText(Texts(), CutByInput() ? ", the input ends before its terminator"
                                             : ", with no terminator before the node's end");
      EndRow(Made);
      return;
    }
    Cursor = End + Unit;
    ExplainedField *Made = Row(At, Cursor - At, Field.Name, Cursor - At);
    AppendQuoted(Wide, At, End - At);
    EndRow(Made);
  }

  // A field that runs to the end of the node: whole characters, entries or slots only.
  VOID PlaceRest(const NodeField &Field, UINTN At) {
    Cursor = Length;
    CursorKnown = true;
    const UINTN There = At < Visible ? Visible - At : 0;
    UINTN Unit = 1;
    if (Field.Kind == FieldKind::WideRest) {
      Unit = 2;
    } else if (Field.Kind == FieldKind::ListRest || Field.Kind == FieldKind::SlotsRest) {
      Unit = Field.Width > 1 ? Field.Width : 1;
    }
    const UINTN Whole = There / Unit * Unit;
    if (Whole == 0) {
      ExplainedField *Made = Row(At, 0, Field.Name, 0);
      if (CutByInput() && At < Length) {
        AppendAbsent(At);
      } else {
        AppendNarrowText(Texts(), "none");
      }
      EndRow(Made);
      return;
    }
    const UINT8 *Data = Start + At;
    ExplainedField *Made = Row(At, Whole, Field.Name, Whole);
    switch (Field.Kind) {
    case FieldKind::NarrowRest:
      AppendQuotedNarrow(Texts(), Data, Whole);
      break;
    case FieldKind::WideRest:
      AppendQuotedWideBytes(Texts(), Data, Whole);
      break;
    case FieldKind::ListRest:
      AppendCounted(Texts(), Whole / Unit, "entry", "entries");
      for (UINTN Entry = 0; Entry < Whole; Entry += Unit) {
        AppendChecked(Texts(),
                      Entry == 0 ? CheckedFormat<UINT64>(": 0x%lx")
                                 : CheckedFormat<UINT64>(", 0x%lx"),
                      LoadNumber(Data + Entry, Unit, false));
      }
      break;
    case FieldKind::SlotsRest:
      AppendCounted(Texts(), Whole / Unit, "slot", "slots");
      for (UINTN Slot = 0; Slot < Whole; Slot += Unit) {
        AppendNarrowText(Texts(), Slot == 0 ? ": " : ", ");
        AppendLowerHex(Texts(), Data + Slot, Unit);
      }
      break;
    default:
      AppendCounted(Texts(), Whole, "byte", "bytes");
      break;
    }
    if (CutByInput()) {
      AppendNarrowText(Texts(), " (the input ends inside it)");
    }
    EndRow(Made);
  }

  // Whether a row placed for a field holds the byte At; its end when it does.
  [[nodiscard]] bool CoveredUpTo(UINTN Rows, UINTN &At) const {
    for (UINTN Index = 0; Index < Rows; ++Index) {
      const ExplainedField &Each = Explained->Fields[Index];
      if (Each.Held != 0 && Each.At <= At && At < Each.At + Each.Held) {
        At = Each.At + Each.Held;
        return true;
      }
    }
    return false;
  }

  // Every byte no field took, in runs.
  VOID PlaceUncovered(const CHAR8 *Name, const CHAR8 *Why) {
    const UINTN Rows = Explained->FieldCount;
    for (UINTN At = NodeHeaderSize; At < Visible;) {
      while (CoveredUpTo(Rows, At)) {
      }
      if (At >= Visible) {
        break;
      }
      UINTN End = Visible;
      for (UINTN Index = 0; Index < Rows; ++Index) {
        const ExplainedField &Each = Explained->Fields[Index];
        if (Each.Held != 0 && Each.At > At && Each.At < End) {
          End = Each.At;
        }
      }
      ExplainedField *Made = Row(At, End - At, Name, End - At);
      AppendCounted(Texts(), End - At, "byte", "bytes");
      AppendNarrowText(Texts(), Why);
      EndRow(Made);
      At = End;
    }
  }

  // In the order of their bytes, rows at the same byte kept in the order they were placed.
  VOID SortRows() {
    ExplainedField *Rows = Explained->Fields;
    for (UINTN Index = 1; Index < Explained->FieldCount; ++Index) {
      const ExplainedField Moving = Rows[Index];
      UINTN To = Index;
      while (To > 0 && Rows[To - 1].At > Moving.At) {
        Rows[To] = Rows[To - 1];
        --To;
      }
      Rows[To] = Moving;
    }
  }
};

const CHAR8 *TypeNameOf(UINT8 Type) {
  switch (Type) {
  case HardwareType:
    return "hardware";
  case AcpiType:
    return "ACPI";
  case MessagingType:
    return "messaging";
  case MediaType:
    return "media";
  case BbsType:
    return "BBS";
  case EndType:
    return "end";
  default:
    return "unknown type";
  }
}

VOID AppendKindName(PoolText *Text, UINT8 Type, UINT8 SubType, const NodeDescription *Kind) {
  if (Type == EndType && SubType == EndEntireSubType) {
    AppendNarrowText(Text, "end of the whole path");
  } else if (Type == EndType && SubType == EndInstanceSubType) {
    AppendNarrowText(Text, "end of this instance");
  } else if (Kind == nullptr) {
    AppendNarrowText(Text, "no description of this kind");
  } else if (Kind->Keyword[0] == 0) {
    // The one kind without a keyword: its text is the path itself.
    AppendNarrowText(Text,
                     Type == FilePathDescription.Type && SubType == FilePathDescription.SubType
                         ? "file path"
                         : "(no keyword)");
  } else {
    AppendCharacters(Text, Kind->Keyword, WideLength(Kind->Keyword, TextScanBound));
  }
}

// What the Length says about the node against its kind's description.
VOID AppendNotes(NodeExplanation *Explained, UINTN Length, UINTN Visible,
                 const NodeDescription *Kind) {
  PoolText *Text = &Explained->Texts;
  const auto Note = [&](auto Write) {
    const UINTN Start = Text->Count;
    Write();
    Explained->Notes[Explained->NoteCount++] = {Start, Text->Count - Start};
  };
  if (Visible < Length) {
    Note([&] {
      AppendChecked(Text, "the input holds %lu of its ", Visible);
      AppendCounted(Text, Length, "byte", "bytes");
    });
  }
  if (Kind == nullptr) {
    return;
  }
  if ((Kind->Flags & KindExactLength) != 0 && Length != Kind->Length) {
    Note([&] {
      AppendNarrowText(Text, "this kind is ");
      AppendCounted(Text, Kind->Length, "byte", "bytes");
      AppendNarrowText(Text, " long: its text is the generic form");
    });
  } else if (Length < Kind->Length) {
    Note([&] {
      AppendNarrowText(Text, "this kind needs at least ");
      AppendCounted(Text, Kind->Length, "byte", "bytes");
      AppendNarrowText(Text, ": its text is the generic form");
    });
  }
}

} // namespace

VOID AppendLowerHex(PoolText *Text, const UINT8 *Bytes, UINTN Count) {
  CHAR16 *Slots = AppendSlots(Text, 2 * Count);
  if (Slots == nullptr) {
    return;
  }
  for (UINTN Index = 0; Index < Count; ++Index) {
    Slots[2 * Index] = LowerDigit(Bytes[Index] >> 4);
    Slots[2 * Index + 1] = LowerDigit(Bytes[Index]);
  }
}

VOID AppendLowerHexNumber(PoolText *Text, UINT64 Value) {
  CHAR16 Digits[2 * sizeof(Value)];
  UINTN First = sizeof(Digits) / sizeof(Digits[0]);
  do {
    Digits[--First] = LowerDigit(Value);
    Value >>= 4;
  } while (Value != 0);
  AppendCharacters(Text, Digits + First, sizeof(Digits) / sizeof(Digits[0]) - First);
}

VOID AppendCounted(PoolText *Text, UINTN Count, const CHAR8 *One, const CHAR8 *Many) {
  AppendChecked(Text, "%lu %a", Count, Count == 1 ? One : Many);
}

VOID AppendQuotedWide(PoolText *Text, const CHAR16 *Characters, UINTN Count) {
  AppendCharacter(Text, u'"');
  for (UINTN Index = 0; Index < Count; ++Index) {
    UINT32 Code = Characters[Index];
    if (IsHighSurrogate(Code) && Index + 1 < Count && IsLowSurrogate(Characters[Index + 1])) {
      Code = 0x10000 + ((Code - 0xD800) << 10) + (Characters[Index + 1] - 0xDC00);
      ++Index;
    }
    AppendQuotedCode(Text, Code);
  }
  AppendCharacter(Text, u'"');
}

VOID AppendQuotedWideBytes(PoolText *Text, const UINT8 *Bytes, UINTN Size) {
  const UINTN Count = Size / 2;
  CHAR16 *Characters = static_cast<CHAR16 *>(AllocateBootPool((Count + 1) * sizeof(CHAR16)));
  if (Characters == nullptr) {
    Text->Incomplete = TRUE;
    return;
  }
  for (UINTN Index = 0; Index < Count; ++Index) {
    Characters[Index] = static_cast<CHAR16>(Bytes[2 * Index] | Bytes[2 * Index + 1] << 8);
  }
  AppendQuotedWide(Text, Characters, Count);
  BootServicesPtr->FreePool(Characters);
}

VOID AppendQuotedNarrow(PoolText *Text, const UINT8 *Bytes, UINTN Count) {
  AppendCharacter(Text, u'"');
  for (UINTN Index = 0; Index < Count;) {
    const UINTN Length = SequenceLength(Bytes[Index]);
    const UINT32 Code =
        Length == 0 || Length > Count - Index ? NoCode : DecodeSequence(Bytes + Index, Length);
    if (Code == NoCode) {
      AppendChecked(Text, "\\x%02X", static_cast<UINT32>(Bytes[Index]));
      ++Index;
    } else {
      AppendQuotedCode(Text, Code);
      Index += Length;
    }
  }
  AppendCharacter(Text, u'"');
}

VOID AppendFieldValue(PoolText *Text, const NodeField &Field, const UINT8 *Data) {
  switch (Field.Kind) {
  case FieldKind::Unsigned:
  case FieldKind::BigEndian:
    AppendNumberValue(Text, Field, Data);
    return;
  case FieldKind::EisaId:
    if (Field.Width == 4) {
      AppendEisaIdValue(Text, static_cast<UINT32>(LoadNumber(Data, 4, false)));
    } else {
      AppendNumberValue(Text, Field, Data);
    }
    return;
  case FieldKind::Guid:
    if (Field.Width == sizeof(EFI_GUID)) {
      AppendChecked(Text, "%g", Data);
      return;
    }
    break;
  case FieldKind::Bytes:
    AppendBytesValue(Text, Field, Data);
    return;
  case FieldKind::Ipv4:
    if (Field.Width == 4) {
      AppendIpv4Address(Text, Data);
      return;
    }
    break;
  case FieldKind::Ipv6:
    if (Field.Width == 16) {
      AppendIpv6Value(Text, Data);
      return;
    }
    break;
  default:
    break;
  }
  AppendLowerHex(Text, Data, Field.Width);
}

EFI_STATUS ExplainNode(const UINT8 *Node, UINTN Length, UINTN Visible, const NodeDescription *Kind,
                       NodeExplanation *Explained) {
  *Explained = {};
  const UINT8 Type = Node[0], SubType = Node[1];
  Explained->TypeName = TypeNameOf(Type);
  AppendKindName(&Explained->Texts, Type, SubType, Kind);
  Explained->Kind = {0, Explained->Texts.Count};
  if (Length >= NodeHeaderSize) {
    AppendNotes(Explained, Length, Visible, Kind);
    // A row for each field, and at most one for the bytes before, between and after them.
    const UINTN Capacity = Kind != nullptr ? 2 * static_cast<UINTN>(Kind->FieldCount) + 1 : 1;
    Explained->Fields =
        static_cast<ExplainedField *>(AllocateBootPool(Capacity * sizeof(ExplainedField)));
    if (Explained->Fields == nullptr) {
      return EFI_OUT_OF_RESOURCES;
    }
    const bool Whole = Kind != nullptr && LengthFitsKind(Length, Kind->Flags, Kind->Length);
    Placer Fields = {Node, Length, Visible, Whole, Explained, Capacity};
    if (Kind != nullptr) {
      for (UINTN Field = 0; Field < Kind->FieldCount; ++Field) {
        Fields.Place(Kind->Fields[Field]);
      }
      Fields.PlaceUncovered("(extra)", " no field of this kind describes");
    } else {
      Fields.PlaceUncovered("data", "");
    }
    Fields.SortRows();
    Explained->HasText =
        Visible == Length && !(Type == EndType && SubType == EndEntireSubType) ? TRUE : FALSE;
  }
  return Explained->Texts.Incomplete ? EFI_OUT_OF_RESOURCES : EFI_SUCCESS;
}

VOID FreeNodeExplanation(NodeExplanation *Explained) {
  ReleaseText(&Explained->Texts);
  if (Explained->Fields != nullptr) {
    BootServicesPtr->FreePool(Explained->Fields);
  }
  *Explained = {};
}

#endif
