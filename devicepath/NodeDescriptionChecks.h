// The compile-time checks of a description against the packed layout it describes and against
// its format: one function a rule, Consistent for all of them, and CHECK_NODE_DESCRIPTION, the
// checks a family writes after each description, so that a wrong offset, a gap in the layout or a
// directive that does not take its field does not compile.
#pragma once

#include "devicepath/NodeDescription.h"

namespace node_description_checks {

constexpr bool IsNumberKind(FieldKind Kind) {
  return Kind == FieldKind::Unsigned || Kind == FieldKind::BigEndian || Kind == FieldKind::EisaId;
}

constexpr bool ReadsArgument(FieldSource Source) {
  return Source == FieldSource::Number || Source == FieldSource::Number64 ||
         Source == FieldSource::Hex || Source == FieldSource::Guid ||
         Source == FieldSource::Custom || Source == FieldSource::HexBytes;
}

// The printed kinds that go in as a pointer: a GUID's bytes, and the hex digits of a run of bytes.
[[nodiscard]] constexpr bool PrintedAsPointer(FieldKind Kind) {
  return Kind == FieldKind::Guid || Kind == FieldKind::Bytes;
}

constexpr bool IsTailKind(FieldKind Kind) {
  return Kind == FieldKind::NarrowText || Kind == FieldKind::WideText ||
         Kind == FieldKind::NarrowRest || Kind == FieldKind::WideRest ||
         Kind == FieldKind::BytesRest || Kind == FieldKind::ListRest ||
         Kind == FieldKind::SlotsRest;
}

constexpr bool IsPrinted(const NodeField &Field) {
  return (Field.Flags & FieldPrinted) != 0;
}

// ---- Formats -----------------------------------------------------------------------------------

// The directives of a format, in order: 'n' for an unsigned 64-bit number ("%lx", "%lu"), 'd' for
// a signed one ("%ld"), 'g' for a GUID, 'a' for narrow text, '?' for any other; and where each
// one's "%" stands. "%%" is no directive.
struct Directives {
  char Letters[MaxPrintedFields + 2];
  UINTN Starts[MaxPrintedFields + 2];
  UINTN Count;
};

constexpr bool IsDirectiveFlag(CHAR8 Character) {
  return Character == '-' || Character == '+' || Character == ' ' || Character == '0' ||
         Character == ',' || Character == '.' || (Character >= '1' && Character <= '9') ||
         Character == 'l' || Character == 'L';
}

constexpr Directives FormatDirectives(const CHAR8 *Format) {
  Directives Found = {{}, {}, 0};
  for (UINTN Index = 0; Format[Index] != 0; ++Index) {
    if (Format[Index] != '%') {
      continue;
    }
    const UINTN Start = Index++;
    if (Format[Index] == '%') {
      continue;
    }
    bool Long = false;
    for (; IsDirectiveFlag(Format[Index]); ++Index) {
      Long = Long || Format[Index] == 'l' || Format[Index] == 'L';
    }
    const CHAR8 Letter = Format[Index];
    char Kind = '?';
    if (Letter == 'g' || Letter == 'a') {
      Kind = Letter;
    } else if (Long && (Letter == 'x' || Letter == 'X' || Letter == 'u')) {
      Kind = 'n';
    } else if (Long && Letter == 'd') {
      Kind = 'd';
    }
    if (Found.Count < sizeof(Found.Letters)) {
      Found.Letters[Found.Count] = Kind;
      Found.Starts[Found.Count] = Start;
    }
    ++Found.Count;
    if (Letter == 0) {
      break;
    }
  }
  return Found;
}

constexpr UINTN TextLength(const CHAR8 *Text) {
  UINTN Length = 0;
  while (Text[Length] != 0) {
    ++Length;
  }
  return Length;
}

// What the described converter passes, field by field in print order: 'g' for a GUID, 'a' for a
// run of bytes, and for a number what it may print under: 's' a signed field, a signed directive;
// 'n' an unsigned field of 32 bits or more, an unsigned one, since under "%ld" it would print
// negative from 2^31 up (a field is widened to 64 bits with its sign); 'e' a narrower unsigned
// field, either, as no such value is negative.
struct PrintedLetters {
  char Letters[MaxPrintedFields];
  UINTN Count;
};

constexpr char LetterOf(const NodeField &Field) {
  if (Field.Kind == FieldKind::Guid || Field.Kind == FieldKind::Bytes) {
    return Field.Kind == FieldKind::Guid ? 'g' : 'a';
  }
  return (Field.Flags & FieldSigned) != 0 ? 's' : Field.Width >= 4 ? 'n' : 'e';
}

constexpr PrintedLetters LettersOfPrintedFields(const NodeDescription &Kind) {
  PrintedLetters Printed = {{}, 0};
  for (UINTN Index = 0; Index < Kind.FieldCount; ++Index) {
    const NodeField &Field = Kind.Fields[Index];
    if (IsPrinted(Field) && Printed.Count < MaxPrintedFields) {
      Printed.Letters[Printed.Count++] = LetterOf(Field);
    }
  }
  return Printed;
}

// Whether a directive of the format takes what the converter passes for a printed field.
constexpr bool DirectiveTakes(char Directive, char Printed) {
  switch (Printed) {
  case 's':
    return Directive == 'd';
  case 'e':
    return Directive == 'n' || Directive == 'd';
  default:
    return Directive == Printed;
  }
}

// ---- Rules -------------------------------------------------------------------------------------

// A kind of exact length is its layout; no kind is shorter than a header; fields and their count
// go together.
constexpr bool LengthSuitsTheLayout(const NodeDescription &Kind, UINTN LayoutSize) {
  const bool Exact = (Kind.Flags & KindExactLength) != 0;
  return (!Exact || Kind.Length == LayoutSize) && Kind.Length >= NodeHeaderSize &&
         LayoutSize >= NodeHeaderSize && (Kind.FieldCount == 0) == (Kind.Fields == nullptr);
}

// Each field of the fixed layout lies inside it, after the header, and inside the kind's Length;
// a field shown only in a node of the whole layout lies past that least Length instead, in a kind
// that is not of exact length, and the described converter never prints it. A text or run past
// the layout is not printed either: its length is the node's.
constexpr bool FieldsLieInsideTheLayout(const NodeDescription &Kind, UINTN LayoutSize) {
  const bool Exact = (Kind.Flags & KindExactLength) != 0;
  for (UINTN Index = 0; Index < Kind.FieldCount; ++Index) {
    const NodeField &Field = Kind.Fields[Index];
    if (IsTailKind(Field.Kind)) {
      if (IsPrinted(Field)) {
        return false;
      }
      continue;
    }
    if ((Field.Flags & FieldFollows) != 0 || Field.Offset < NodeHeaderSize || Field.Width == 0 ||
        Field.Offset + Field.Width > LayoutSize) {
      return false;
    }
    const bool WholeLayoutOnly = (Field.Flags & FieldWholeLayoutOnly) != 0;
    if (WholeLayoutOnly ? Exact || Field.Offset < Kind.Length || IsPrinted(Field)
                        : Field.Offset + Field.Width > Kind.Length) {
      return false;
    }
  }
  return true;
}

// No two fields of the fixed layout share a byte.
constexpr bool FieldsDoNotOverlap(const NodeDescription &Kind) {
  for (UINTN Index = 0; Index < Kind.FieldCount; ++Index) {
    const NodeField &Field = Kind.Fields[Index];
    for (UINTN Other = 0; Other < Index && !IsTailKind(Field.Kind); ++Other) {
      const NodeField &Before = Kind.Fields[Other];
      if (!IsTailKind(Before.Kind) && Before.Offset < Field.Offset + Field.Width &&
          Field.Offset < Before.Offset + Before.Width) {
        return false;
      }
    }
  }
  return true;
}

// Every byte of the layout is some field's, so a dump of the node leaves none unexplained.
constexpr bool FieldsCoverTheLayout(const NodeDescription &Kind, UINTN LayoutSize) {
  UINTN Covered = 0;
  for (UINTN Index = 0; Index < Kind.FieldCount; ++Index) {
    if (!IsTailKind(Kind.Fields[Index].Kind)) {
      Covered += Kind.Fields[Index].Width;
    }
  }
  return Covered == LayoutSize - NodeHeaderSize;
}

// A number is 1, 2, 4 or 8 bytes, a GUID 16, and a signed field 4.
constexpr bool WidthsSuitTheirKinds(const NodeDescription &Kind) {
  for (UINTN Index = 0; Index < Kind.FieldCount; ++Index) {
    const NodeField &Field = Kind.Fields[Index];
    if ((IsNumberKind(Field.Kind) && Field.Width != 1 && Field.Width != 2 && Field.Width != 4 &&
         Field.Width != 8) ||
        (Field.Kind == FieldKind::Guid && Field.Width != sizeof(EFI_GUID)) ||
        ((Field.Flags & FieldSigned) != 0 && Field.Width != 4)) {
      return false;
    }
  }
  return true;
}

// The described parser takes at most MaxDescribedArguments arguments.
constexpr bool ArgumentsWithinReach(const NodeDescription &Kind) {
  UINTN Arguments = 0;
  for (UINTN Index = 0; Index < Kind.FieldCount; ++Index) {
    Arguments += ReadsArgument(Kind.Fields[Index].Source) ? 1 : 0;
  }
  return Arguments <= MaxDescribedArguments;
}

// The described converter prints numbers and at most one GUID or run of bytes (of at most
// MaxPrintedBytes), MaxPrintedFields of them at most.
constexpr bool PrintedFieldsPrintable(const NodeDescription &Kind) {
  UINTN Printed = 0, Pointers = 0;
  for (UINTN Index = 0; Index < Kind.FieldCount; ++Index) {
    const NodeField &Field = Kind.Fields[Index];
    if (!IsPrinted(Field)) {
      continue;
    }
    ++Printed;
    Pointers += PrintedAsPointer(Field.Kind) ? 1 : 0;
    if (!(IsNumberKind(Field.Kind) || PrintedAsPointer(Field.Kind)) ||
        (Field.Kind == FieldKind::Bytes && Field.Width > MaxPrintedBytes)) {
      return false;
    }
  }
  return Printed <= MaxPrintedFields && Pointers <= 1;
}

// The format's directives take the printed fields one by one: a 64-bit number for a number, of
// the sign its field allows, "%g" for a GUID and "%a" for a run of bytes.
constexpr bool FormatTakesThePrintedFields(const NodeDescription &Kind) {
  if (Kind.Format == nullptr) {
    return true;
  }
  const Directives Found = FormatDirectives(Kind.Format);
  const PrintedLetters Wanted = LettersOfPrintedFields(Kind);
  if (Found.Count != Wanted.Count) {
    return false;
  }
  for (UINTN Index = 0; Index < Wanted.Count; ++Index) {
    if (!DirectiveTakes(Found.Letters[Index], Wanted.Letters[Index])) {
      return false;
    }
  }
  return true;
}

constexpr bool Consistent(const NodeDescription &Kind, UINTN LayoutSize) {
  return LengthSuitsTheLayout(Kind, LayoutSize) && FieldsLieInsideTheLayout(Kind, LayoutSize) &&
         FieldsDoNotOverlap(Kind) && FieldsCoverTheLayout(Kind, LayoutSize) &&
         WidthsSuitTheirKinds(Kind) && ArgumentsWithinReach(Kind) && PrintedFieldsPrintable(Kind) &&
         FormatTakesThePrintedFields(Kind);
}

} // namespace node_description_checks

// Checks a description against the packed layout it describes, one rule at a time, so that the
// build names the rule a description breaks.
#define CHECK_NODE_DESCRIPTION(Description, Layout)                                                \
  static_assert(node_description_checks::LengthSuitsTheLayout(Description, sizeof(Layout)),        \
                #Description ": its Length does not suit " #Layout);                               \
  static_assert(node_description_checks::FieldsLieInsideTheLayout(Description, sizeof(Layout)),    \
                #Description ": a field lies outside " #Layout " or its Length");                  \
  static_assert(node_description_checks::FieldsDoNotOverlap(Description),                          \
                #Description ": two fields share a byte");                                         \
  static_assert(node_description_checks::FieldsCoverTheLayout(Description, sizeof(Layout)),        \
                #Description ": a byte of " #Layout " is no field's");                             \
  static_assert(node_description_checks::WidthsSuitTheirKinds(Description),                        \
                #Description ": a field's width does not suit its kind");                          \
  static_assert(node_description_checks::ArgumentsWithinReach(Description),                        \
                #Description ": more arguments than the described parser takes");                  \
  static_assert(node_description_checks::PrintedFieldsPrintable(Description),                      \
                #Description ": a printed field the described converter cannot print");            \
  static_assert(node_description_checks::FormatTakesThePrintedFields(Description),                 \
                #Description ": a directive of its format does not take its printed field, or "    \
                             "prints an unsigned field of 32 bits or more signed")
