// Length scans that stop at their bound.
#include "base/StringLength.h"

UINTN WideLength(const CHAR16 *String, UINTN MaxCount) {
  if (String == nullptr || String[0] == 0) {
    return 0;
  }
  // Starts at 1 because the test above has ruled out a terminator at 0. With MaxCount 3, "abcd" is
  // read at indexes 1 and 2, giving 3.
  for (UINTN Index = 1; Index < MaxCount; ++Index) {
    if (String[Index] == 0) {
      return Index;
    }
  }
  return MaxCount;
}

UINTN NarrowLength(const CHAR8 *String) {
  if (String == nullptr || String[0] == 0) {
    return 0;
  }
  for (UINTN Index = 1; Index < TextScanBound; ++Index) {
    if (String[Index] == 0) {
      return Index;
    }
  }
  return TextScanBound;
}
