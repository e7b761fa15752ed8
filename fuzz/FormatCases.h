// Formats with their arguments, built from fuzz input: literal characters and directives (flags,
// widths and precisions, "*" fetches, every conversion) with a matching argument list of the types
// each directive fetches, texts, GUIDs and times in exact-size heap blocks. The format engine's
// target and the image's differential target build their cases here, and the image's tests
// replay the engine's seeds through it. Header only: each file of fuzz/ is a target of its own.
#pragma once

#include "print/Format.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace fuzz_support {

// A format fetches at most this many arguments.
constexpr size_t MaxFormatArguments = 4;

struct FormatReader {
  const uint8_t *Data;
  size_t Size;
  size_t At = 0;
  uint8_t Byte() { return At < Size ? Data[At++] : 0; }
  [[nodiscard]] bool Done() const { return At >= Size; }
};

// The types the directives fetch.
enum class ArgumentKind : uint8_t { Int32, Uint32, Int64, Uint64, Pointer };

struct FormatArgument {
  ArgumentKind Type;
  uint64_t Value;
  const void *Pointer;

  // The argument as a 64-bit slot of a variable argument list: what a callee that fetches it at
  // its own width reads the low bytes of.
  [[nodiscard]] uint64_t Slot() const {
    switch (Type) {
    case ArgumentKind::Int32:
      return static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(Value)));
    case ArgumentKind::Uint32:
      return static_cast<uint32_t>(Value);
    case ArgumentKind::Pointer:
      return reinterpret_cast<uintptr_t>(Pointer);
    default:
      return Value;
    }
  }
};

// Calls Call with the arguments at their own types, as a variadic callee expects them: one
// instantiation for each sequence of kinds.
template <typename Function, typename... Bound>
auto CallWithArguments(const Function &Call, const std::vector<FormatArgument> &Arguments,
                       size_t Index = 0, Bound... Values) {
  if constexpr (sizeof...(Bound) == MaxFormatArguments) {
    return Call(Values...);
  } else {
    if (Index == Arguments.size()) {
      return Call(Values...);
    }
    const FormatArgument &Next = Arguments[Index];
    switch (Next.Type) {
    case ArgumentKind::Int32:
      return CallWithArguments(Call, Arguments, Index + 1, Values...,
                               static_cast<INT32>(Next.Value));
    case ArgumentKind::Uint32:
      return CallWithArguments(Call, Arguments, Index + 1, Values...,
                               static_cast<UINT32>(Next.Value));
    case ArgumentKind::Int64:
      return CallWithArguments(Call, Arguments, Index + 1, Values...,
                               static_cast<INT64>(Next.Value));
    case ArgumentKind::Uint64:
      return CallWithArguments(Call, Arguments, Index + 1, Values...,
                               static_cast<UINT64>(Next.Value));
    case ArgumentKind::Pointer:
      break;
    }
    return CallWithArguments(Call, Arguments, Index + 1, Values..., Next.Pointer);
  }
}

struct FormatTarget {
  void *Buffer;
  UINTN BufferSize;
  UINTN Flags;
  const void *Format;
};

inline UINTN CallFormatFlagged(const FormatTarget &To,
                               const std::vector<FormatArgument> &Arguments) {
  return CallWithArguments(
      [&To](auto... Values) {
        return FormatFlagged(To.Buffer, To.BufferSize, To.Flags, To.Format, Values...);
      },
      Arguments);
}

// The format (as CHAR16; its CHAR8 form takes the low bytes), its arguments, and the blocks the
// pointer arguments point into.
struct FormatCase {
  std::u16string Format;
  std::vector<FormatArgument> Arguments;
  std::vector<std::unique_ptr<uint8_t[]>> Blocks;

  [[nodiscard]] std::string NarrowFormat() const {
    std::string Narrow;
    for (char16_t Character : Format) {
      Narrow += static_cast<char>(Character);
    }
    return Narrow;
  }

  const void *Block(FormatReader &Input, size_t Size, size_t CharSize) {
    auto Bytes = std::make_unique<uint8_t[]>(Size * CharSize);
    for (size_t Index = 0; Index < Size * CharSize; ++Index) {
      Bytes[Index] = Input.Byte();
    }
    if (Size != 0) {
      std::memset(Bytes.get() + (Size - 1) * CharSize, 0, CharSize);
    }
    Blocks.push_back(std::move(Bytes));
    return Blocks.back().get();
  }

  // A text (terminated, CharSize 1 or 2), a 16-byte GUID or time, or now and then null.
  const void *PointerArgument(FormatReader &Input, char16_t Conversion) {
    const uint8_t Choice = Input.Byte();
    if (Choice % 16 == 0) {
      return nullptr;
    }
    if (Conversion == 'g' || Conversion == 't') {
      return Block(Input, 16, 1);
    }
    return Block(Input, 1 + Choice % 24, Conversion == 'a' ? 1 : 2);
  }

  // Mostly small values; now and then negative or huge ones.
  static uint64_t FieldValue(FormatReader &Input) {
    const uint8_t Choice = Input.Byte();
    if (Choice < 200) {
      return Choice % 40;
    }
    if (Choice < 225) {
      return static_cast<uint64_t>(-static_cast<int64_t>(Choice - 199));
    }
    return uint64_t{1} << (Choice - 200);
  }
};

inline constexpr char16_t FormatConversions[] = u"duxXpasScgtr%q\n\r";

inline void AddDirective(FormatCase &Into, FormatReader &Input) {
  std::u16string Directive = u"%";
  std::vector<FormatArgument> Fetched;
  const uint8_t Flags = Input.Byte();
  for (const auto &[Bit, Character] :
       {std::pair{1, u'-'}, {2, u'+'}, {4, u' '}, {8, u','}, {16, u'0'}, {32, u'l'}}) {
    if ((Flags & Bit) != 0) {
      Directive += Character;
    }
  }
  const uint8_t Width = Input.Byte();
  if (Width % 4 == 1) {
    Directive += std::u16string(1, static_cast<char16_t>(u'1' + Width / 4 % 9));
  } else if (Width % 4 == 2) {
    Directive += u'*';
    Fetched.push_back({ArgumentKind::Uint64, FormatCase::FieldValue(Input), nullptr});
  } else if (Width % 4 == 3 && Width > 250) {
    Directive += u"99999999999999999999";
  }
  const uint8_t Precision = Input.Byte();
  if (Precision % 4 == 1) {
    Directive += u'.';
  } else if (Precision % 4 == 2) {
    Directive += u'.';
    Directive += static_cast<char16_t>(u'0' + Precision / 4 % 10);
  } else if (Precision % 4 == 3) {
    Directive += u".*";
    Fetched.push_back({ArgumentKind::Uint64, FormatCase::FieldValue(Input), nullptr});
  }
  const uint8_t Pick = Input.Byte();
  // One pick in a hundred ends the format inside the directive.
  const bool EndsFormat = Pick % 100 == 99;
  const char16_t Conversion = FormatConversions[Pick % (std::size(FormatConversions) - 1)];
  if (!EndsFormat) {
    Directive += Conversion;
    const bool Long = (Flags & 32) != 0;
    switch (Conversion) {
    case 'd':
    case 'u':
    case 'x':
    case 'X': {
      uint64_t Value = 0;
      for (int Index = 0; Index < 8; ++Index) {
        Value = Value << 8 | Input.Byte();
      }
      const bool Signed = Conversion == 'd';
      Fetched.push_back({Long ? (Signed ? ArgumentKind::Int64 : ArgumentKind::Uint64)
                              : (Signed ? ArgumentKind::Int32 : ArgumentKind::Uint32),
                         Value, nullptr});
      break;
    }
    case 'p':
    case 'r': {
      const uint64_t High = Input.Byte();
      const uint64_t Low = Input.Byte();
      Fetched.push_back(
          {ArgumentKind::Uint64, Conversion == 'r' ? High << 56 | Low : High << 24 | Low, nullptr});
      break;
    }
    case 'c': {
      const uint64_t High = Input.Byte();
      Fetched.push_back({ArgumentKind::Uint32, High << 8 | Input.Byte(), nullptr});
      break;
    }
    case 'a':
    case 's':
    case 'S':
    case 'g':
    case 't':
      Fetched.push_back({ArgumentKind::Pointer, 0, Into.PointerArgument(Input, Conversion)});
      break;
    default:
      break;
    }
  }
  if (Into.Arguments.size() + Fetched.size() > MaxFormatArguments) {
    Into.Format += u'-';
    return;
  }
  Into.Format += Directive;
  Into.Arguments.insert(Into.Arguments.end(), Fetched.begin(), Fetched.end());
  if (EndsFormat) {
    Input.At = Input.Size;
  }
}

// A format of at most about 256 characters from what is left of the input.
inline FormatCase BuildFormatCase(FormatReader &Input) {
  FormatCase Built;
  while (!Input.Done() && Built.Format.size() < 256) {
    const uint8_t Operation = Input.Byte();
    if (Operation < 128) {
      auto Character = static_cast<char16_t>(Input.Byte() | (Operation % 2 == 0 ? 0 : 0x2100));
      // Keep literals literal in either format size.
      if ((Character & 0xFF) == 0 || (Character & 0xFF) == '%') {
        Character = u'#';
      }
      Built.Format += Character;
    } else {
      AddDirective(Built, Input);
    }
  }
  return Built;
}

} // namespace fuzz_support
