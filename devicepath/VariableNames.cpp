// A name and its four upper-case hex digits, or one of the fixed names.
#include "devicepath/VariableNames.h"

#if DEVICEPATH_FIELD_NAMES

namespace {

// Classifies a variable name by exact, case-sensitive comparison with two tables, and finds where
// the name ends in a file name that carries the GUID. GlobalVariableNameLength gives the length
// that KindOfVariable then takes. Names are counted, not terminated; only the table strings end in
// a zero.
[[nodiscard]] bool IsName(const CHAR8 *Name, UINTN Length, const CHAR8 *Wanted) {
  UINTN Index = 0;
  while (Index < Length && Wanted[Index] != 0 && Name[Index] == Wanted[Index]) {
    ++Index;
  }
  // Both must end together: "Boot" against "BootOrder" stops at Index 4 with 'O' left in Wanted,
  // so a mere prefix fails.
  return Index == Length && Wanted[Index] == 0;
}

// "Boot" of "Boot0001": the length of the name before its four upper-case hex digits; 0 for a
// name without them.
[[nodiscard]] UINTN NumberedPrefix(const CHAR8 *Name, UINTN Length) {
  // Four digits and at least one character before them; this also keeps Length - 4 from wrapping
  // below zero.
  if (Length < 5) {
    return 0;
  }
  for (UINTN Index = Length - 4; Index < Length; ++Index) {
    const CHAR8 Digit = Name[Index];
    if (!((Digit >= '0' && Digit <= '9') || (Digit >= 'A' && Digit <= 'F'))) {
      return 0;
    }
  }
  return Length - 4;
}

struct NamedKind {
  const CHAR8 *Name;
  VariableKind Kind;
};

// Names followed by four digits.
constexpr NamedKind NumberedKinds[] = {
    {"Boot", VariableKind::LoadOption},    {"Driver", VariableKind::LoadOption},
    {"SysPrep", VariableKind::LoadOption}, {"PlatformRecovery", VariableKind::LoadOption},
    {"Key", VariableKind::HotKey},
};

constexpr NamedKind FixedKinds[] = {
    {"ConIn", VariableKind::DevicePaths},     {"ConOut", VariableKind::DevicePaths},
    {"ErrOut", VariableKind::DevicePaths},    {"ConInDev", VariableKind::DevicePaths},
    {"ConOutDev", VariableKind::DevicePaths}, {"ErrOutDev", VariableKind::DevicePaths},
    {"BootOrder", VariableKind::Order},       {"DriverOrder", VariableKind::Order},
    {"SysPrepOrder", VariableKind::Order},    {"BootNext", VariableKind::Entry},
    {"BootCurrent", VariableKind::Entry},     {"Timeout", VariableKind::Timeout},
};

} // namespace

VariableKind KindOfVariable(const CHAR8 *Name, UINTN Length) {
  // A numbered name with an unlisted prefix, such as "Foo0001", falls through to the fixed names
  // and ends as Other.
  if (const UINTN Prefix = NumberedPrefix(Name, Length); Prefix != 0) {
    for (const NamedKind &Each : NumberedKinds) {
      if (IsName(Name, Prefix, Each.Name)) {
        return Each.Kind;
      }
    }
  }
  for (const NamedKind &Each : FixedKinds) {
    if (IsName(Name, Length, Each.Name)) {
      return Each.Kind;
    }
  }
  return VariableKind::Other;
}

UINTN GlobalVariableNameLength(const CHAR8 *FileName, UINTN Length) {
  // sizeof counts the terminating zero, which makes up for the "-": 36 + 1 = 37.
  constexpr UINTN Suffix = sizeof(GlobalVariableGuidName); // the "-" and the GUID
  // The length test comes first so that the subtractions cannot wrap, and it refuses an empty
  // name. "Boot0001-" and the GUID are 45 characters, giving 8; a GUID in upper case gives 0.
  if (Length <= Suffix || FileName[Length - Suffix] != '-' ||
      !IsName(FileName + Length - Suffix + 1, Suffix - 1, GlobalVariableGuidName)) {
    return 0;
  }
  return Length - Suffix;
}

#endif
