// Running the format engine from tests: a format given as ASCII in either character size, an
// argument list bound in a captureless lambda, and a guarded output buffer whose every byte
// outside the text and its terminator is checked to be untouched.
#pragma once

#include "print/Format.h"

#include <string>
#include <vector>

namespace print_test {

// Calls FormatFlagged with a row's own arguments.
using FormatCall = UINTN (*)(VOID *Buffer, UINTN BufferSize, UINTN Flags, const VOID *Format);

// Binds an argument list: WITH(42) or WITH(UINTN{6}, 42), WITH() for none.
#define WITH(...)                                                                                  \
  [](VOID *Buffer, UINTN BufferSize, UINTN Flags, const VOID *Format) -> UINTN {                   \
    return FormatFlagged(Buffer, BufferSize, Flags, Format __VA_OPT__(, ) __VA_ARGS__);            \
  }

constexpr UINTN WideBoth = FlagWideFormat | FlagWideOutput;
constexpr UINTN EveryCharacterSize[] = {0, FlagWideOutput, FlagWideFormat, WideBoth};

// A format in both character sizes, each terminated.
class FormatText {
public:
  explicit FormatText(const std::u16string &Text) : Wide(Text) {
    for (char16_t Character : Text) {
      Narrow.push_back(static_cast<char>(Character));
    }
  }
  explicit FormatText(const std::string &Text) : Narrow(Text) {
    for (char Character : Text) {
      Wide.push_back(static_cast<unsigned char>(Character));
    }
  }
  [[nodiscard]] const VOID *For(UINTN Flags) const {
    return (Flags & FlagWideFormat) != 0 ? static_cast<const VOID *>(Wide.c_str())
                                         : static_cast<const VOID *>(Narrow.c_str());
  }

private:
  std::string Narrow;
  std::u16string Wide;
};

struct Formatted {
  std::u16string Text;   // the characters before the terminator, widened
  UINTN Returned;        // the engine's result
  bool Terminated;       // a zero character follows the text
  bool OutsideUntouched; // no byte before the buffer or after the terminator was written
};

inline constexpr unsigned char GuardByte = 0xA5;

// Formats into a buffer of BufferSize characters with guard characters around it.
inline Formatted FormatGuarded(FormatCall Call, UINTN Flags, const VOID *Format, UINTN BufferSize) {
  const UINTN CharSize = (Flags & FlagWideOutput) != 0 ? 2 : 1;
  std::vector<unsigned char> Bytes((BufferSize + 2) * CharSize, GuardByte);
  Formatted Result{};
  Result.Returned = Call(Bytes.data() + CharSize, BufferSize, Flags, Format);
  auto CharAt = [&](UINTN Slot) {
    const UINTN Offset = Slot * CharSize;
    return CharSize == 1 ? char16_t{Bytes[Offset]}
                         : static_cast<char16_t>(Bytes[Offset] | (Bytes[Offset + 1] << 8));
  };
  const UINTN Shown = Result.Returned < BufferSize ? Result.Returned : BufferSize;
  for (UINTN Index = 0; Index < Shown; ++Index) {
    Result.Text.push_back(CharAt(1 + Index));
  }
  Result.Terminated = Result.Returned < BufferSize && CharAt(1 + Result.Returned) == 0;
  Result.OutsideUntouched = true;
  const UINTN FirstUnused = Result.Terminated ? (2 + Result.Returned) * CharSize : CharSize;
  for (UINTN Offset = 0; Offset < Bytes.size(); ++Offset) {
    const bool Outside = Offset < CharSize || Offset >= FirstUnused;
    if (Outside && Bytes[Offset] != GuardByte) {
      Result.OutsideUntouched = false;
    }
  }
  return Result;
}

inline UINTN CountOnly(FormatCall Call, UINTN Flags, const VOID *Format) {
  return Call(nullptr, 0, Flags | FlagCountOnly, Format);
}

// The characters of an ASCII text widened, or a CHAR16 text cut to its low bytes for CHAR8
// output, as the engine writes them.
inline std::u16string AsOutput(const std::u16string &Text, UINTN Flags) {
  if ((Flags & FlagWideOutput) != 0) {
    return Text;
  }
  std::u16string Low;
  for (char16_t Character : Text) {
    Low.push_back(static_cast<char16_t>(Character & 0xFF));
  }
  return Low;
}

inline std::u16string Widen(const std::string &Text) {
  std::u16string Wide;
  for (char Character : Text) {
    Wide.push_back(static_cast<unsigned char>(Character));
  }
  return Wide;
}

} // namespace print_test
