// The converters' appends from a CHAR8 format, checked against their arguments as they compile:
// every directive takes an argument of its kind and width ("%x" a number of up to 32 bits,
// "%lx" one of 64, "%a" CHAR8 text, "%s" CHAR16 text, "%g" a pointer, "*" a UINTN), every
// argument is taken, and no signed directive ("%d", "%ld") prints an unsigned number of 32 bits
// or more: such a number from 2^31 (2^63) up would come out negative and read back as something
// else. An unsigned number of fewer bits is widened to a non-negative int, so "%d" of a UINT8 or
// a UINT16 prints what "%u" prints.
//
//   AppendChecked(Text, "HD(%u,GPT,%g,0x%lx,0x%lx)", Number, Signature, Start, Size);
//
// A format that does not fit its arguments does not compile; the function the compiler names
// says which rule it breaks. A format chosen at run time from several is a CheckedFormat of its
// own, and the arguments given with it must be of exactly its types.
#pragma once

#include "print/PoolText.h"

namespace checked_format {

enum class ArgumentClass : UINT8 { Signed, Unsigned, NarrowText, WideText, Pointer, Other };

struct ArgumentType {
  ArgumentClass Class;
  UINT8 Size;
};

template <typename Type> struct Classify {
  static constexpr ArgumentType Value = {
      __is_integral(Type) ? (__is_signed(Type) ? ArgumentClass::Signed : ArgumentClass::Unsigned)
                          : ArgumentClass::Other,
      sizeof(Type)};
};
template <typename Type> struct Classify<Type *> {
  static constexpr ArgumentType Value = {ArgumentClass::Pointer, sizeof(Type *)};
};
template <> struct Classify<const CHAR8 *> {
  static constexpr ArgumentType Value = {ArgumentClass::NarrowText, sizeof(CHAR8 *)};
};
template <> struct Classify<CHAR8 *> : Classify<const CHAR8 *> {};
template <> struct Classify<const CHAR16 *> {
  static constexpr ArgumentType Value = {ArgumentClass::WideText, sizeof(CHAR16 *)};
};
template <> struct Classify<CHAR16 *> : Classify<const CHAR16 *> {};

enum class Fault : UINT8 {
  None,
  ArgumentMissing,
  ArgumentOfAnotherKind,
  SignedDirectiveForAnUnsignedNumberOf32BitsOrMore,
  ArgumentsLeftOver,
};

constexpr bool IsNumber(const ArgumentType &Type) {
  return Type.Class == ArgumentClass::Signed || Type.Class == ArgumentClass::Unsigned;
}

// Whether the argument suits the conversion letter, as the format engine fetches it.
constexpr Fault Suits(CHAR8 Letter, bool Long, const ArgumentType &Type) {
  switch (Letter) {
  case 'd':
    if (!IsNumber(Type) || (Long ? Type.Size != 8 : Type.Size > 4)) {
      return Fault::ArgumentOfAnotherKind;
    }
    return Type.Class == ArgumentClass::Unsigned && Type.Size >= 4
               ? Fault::SignedDirectiveForAnUnsignedNumberOf32BitsOrMore
               : Fault::None;
  case 'u':
  case 'x':
  case 'X':
    return IsNumber(Type) && (Long ? Type.Size == 8 : Type.Size <= 4)
               ? Fault::None
               : Fault::ArgumentOfAnotherKind;
  case 'c':
    return IsNumber(Type) && Type.Size <= 4 ? Fault::None : Fault::ArgumentOfAnotherKind;
  case 'p':
  case 'r':
    return IsNumber(Type) && Type.Size == 8 ? Fault::None : Fault::ArgumentOfAnotherKind;
  case 'a':
    return Type.Class == ArgumentClass::NarrowText ? Fault::None : Fault::ArgumentOfAnotherKind;
  case 's':
  case 'S':
    return Type.Class == ArgumentClass::WideText ? Fault::None : Fault::ArgumentOfAnotherKind;
  default: // 'g' and 't': a pointer to the bytes
    return Type.Class == ArgumentClass::Pointer || Type.Class == ArgumentClass::NarrowText
               ? Fault::None
               : Fault::ArgumentOfAnotherKind;
  }
}

constexpr bool TakesArgument(CHAR8 Letter) {
  return Letter == 'd' || Letter == 'u' || Letter == 'x' || Letter == 'X' || Letter == 'c' ||
         Letter == 'p' || Letter == 'r' || Letter == 'a' || Letter == 's' || Letter == 'S' ||
         Letter == 'g' || Letter == 't';
}

// The first rule the format breaks with these arguments, or None.
constexpr Fault Check(const CHAR8 *Format, const ArgumentType *Types, UINTN Count) {
  UINTN Taken = 0;
  for (UINTN Index = 0; Format[Index] != 0; ++Index) {
    if (Format[Index] != '%') {
      continue;
    }
    bool Long = false;
    for (++Index;; ++Index) {
      const CHAR8 Character = Format[Index];
      if (Character == '*') {
        if (Taken == Count) {
          return Fault::ArgumentMissing;
        }
        const ArgumentType &Type = Types[Taken++];
        if (!IsNumber(Type) || Type.Size != sizeof(UINTN)) {
          return Fault::ArgumentOfAnotherKind;
        }
      } else if (Character == 'l' || Character == 'L') {
        Long = true;
      } else if (!(Character == '-' || Character == '+' || Character == ' ' || Character == ',' ||
                   Character == '.' || (Character >= '0' && Character <= '9'))) {
        break;
      }
    }
    const CHAR8 Letter = Format[Index];
    if (Letter == 0) {
      break;
    }
    if (!TakesArgument(Letter)) {
      continue;
    }
    if (Taken == Count) {
      return Fault::ArgumentMissing;
    }
    const Fault Found = Suits(Letter, Long, Types[Taken++]);
    if (Found != Fault::None) {
      return Found;
    }
  }
  return Taken == Count ? Fault::None : Fault::ArgumentsLeftOver;
}

template <typename... Arguments> constexpr Fault CheckFor(const CHAR8 *Format) {
  constexpr ArgumentType Types[] = {Classify<Arguments>::Value..., {ArgumentClass::Other, 0}};
  return Check(Format, Types, sizeof...(Arguments));
}

// Not defined: reaching one while a format is checked stops the build, and names the rule.
void ArgumentMissing();
void ArgumentOfAnotherKind();
void SignedDirectiveForAnUnsignedNumberOf32BitsOrMore();
void ArgumentsLeftOver();

template <typename Type> struct Identity { using Is = Type; };

} // namespace checked_format

// For a format chosen at run time among several that are given the same arguments: it reads the
// first of them only, and may leave the others.
struct LeadingArgumentsOnly {};

// A format that fits arguments of these types.
template <typename... Arguments> struct CheckedFormat {
  const CHAR8 *Text;

  consteval CheckedFormat(const CHAR8 *Format) : Text(Format) {
    Refuse(checked_format::CheckFor<Arguments...>(Format));
  }
  consteval CheckedFormat(const CHAR8 *Format, LeadingArgumentsOnly) : Text(Format) {
    const checked_format::Fault Found = checked_format::CheckFor<Arguments...>(Format);
    Refuse(Found == checked_format::Fault::ArgumentsLeftOver ? checked_format::Fault::None : Found);
  }

private:
  static consteval void Refuse(checked_format::Fault Found) {
    switch (Found) {
    case checked_format::Fault::None:
      break;
    case checked_format::Fault::ArgumentMissing:
      checked_format::ArgumentMissing();
      break;
    case checked_format::Fault::ArgumentOfAnotherKind:
      checked_format::ArgumentOfAnotherKind();
      break;
    case checked_format::Fault::SignedDirectiveForAnUnsignedNumberOf32BitsOrMore:
      checked_format::SignedDirectiveForAnUnsignedNumberOf32BitsOrMore();
      break;
    case checked_format::Fault::ArgumentsLeftOver:
      checked_format::ArgumentsLeftOver();
      break;
    }
  }
};

// AppendNarrowFormatted, with the format checked against the arguments given.
template <typename... Arguments>
[[gnu::always_inline]] inline VOID
AppendChecked(PoolText *Text,
              CheckedFormat<typename checked_format::Identity<Arguments>::Is...> Format,
              Arguments... Values) {
  AppendNarrowFormatted(Text, Format.Text, Values...);
}
