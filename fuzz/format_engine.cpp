// Fuzzes the format engine: the input becomes a format of literal characters and directives
// (flags, widths and precisions, "*" fetches, every conversion) with a matching argument list of
// the types each directive fetches, texts, GUIDs and times in exact-size heap blocks. Checks
// that nothing is written at or past BufferSize, that the output is terminated, and that
// count-only mode agrees with the writing mode.
#include "print/Format.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr size_t MaxArguments = 4;
constexpr size_t LargeBuffer = 1024;

struct Reader {
  const uint8_t *Data;
  size_t Size;
  size_t At = 0;
  uint8_t Byte() { return At < Size ? Data[At++] : 0; }
  [[nodiscard]] bool Done() const { return At >= Size; }
};

// The types the directives fetch.
enum class Kind : uint8_t { Int32, Uint32, Int64, Uint64, Pointer };

struct Argument {
  Kind Type;
  uint64_t Value;
  const void *Pointer;
};

struct Target {
  void *Buffer;
  UINTN BufferSize;
  UINTN Flags;
  const void *Format;
};

// Passes the arguments with their own types: one instantiation for each sequence of kinds.
template <typename... Bound>
UINTN CallWith(const Target &To, const std::vector<Argument> &Arguments, size_t Index,
               Bound... Values) {
  if constexpr (sizeof...(Bound) == MaxArguments) {
    return FormatFlagged(To.Buffer, To.BufferSize, To.Flags, To.Format, Values...);
  } else {
    if (Index == Arguments.size()) {
      return FormatFlagged(To.Buffer, To.BufferSize, To.Flags, To.Format, Values...);
    }
    const Argument &Next = Arguments[Index];
    switch (Next.Type) {
    case Kind::Int32:
      return CallWith(To, Arguments, Index + 1, Values..., static_cast<INT32>(Next.Value));
    case Kind::Uint32:
      return CallWith(To, Arguments, Index + 1, Values..., static_cast<UINT32>(Next.Value));
    case Kind::Int64:
      return CallWith(To, Arguments, Index + 1, Values..., static_cast<INT64>(Next.Value));
    case Kind::Uint64:
      return CallWith(To, Arguments, Index + 1, Values..., static_cast<UINT64>(Next.Value));
    case Kind::Pointer:
      return CallWith(To, Arguments, Index + 1, Values..., Next.Pointer);
    }
    return 0;
  }
}

// The format, its arguments, and the blocks the pointer arguments point into.
struct Case {
  std::u16string Format;
  std::vector<Argument> Arguments;
  std::vector<std::unique_ptr<uint8_t[]>> Blocks;

  const void *Block(Reader &Input, size_t Size, size_t CharSize) {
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
  const void *PointerArgument(Reader &Input, char16_t Conversion) {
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
  static uint64_t FieldValue(Reader &Input) {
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

constexpr char16_t Conversions[] = u"duxXpasScgtr%q\n\r";

void AddDirective(Case &Into, Reader &Input) {
  std::u16string Directive = u"%";
  std::vector<Argument> Fetched;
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
    Fetched.push_back({Kind::Uint64, Case::FieldValue(Input), nullptr});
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
    Fetched.push_back({Kind::Uint64, Case::FieldValue(Input), nullptr});
  }
  const uint8_t Pick = Input.Byte();
  // One pick in a hundred ends the format inside the directive.
  const bool EndsFormat = Pick % 100 == 99;
  const char16_t Conversion = Conversions[Pick % (std::size(Conversions) - 1)];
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
      Fetched.push_back(
          {Long ? (Signed ? Kind::Int64 : Kind::Uint64) : (Signed ? Kind::Int32 : Kind::Uint32),
           Value, nullptr});
      break;
    }
    case 'p':
    case 'r': {
      const uint64_t High = Input.Byte();
      const uint64_t Low = Input.Byte();
      Fetched.push_back(
          {Kind::Uint64, Conversion == 'r' ? High << 56 | Low : High << 24 | Low, nullptr});
      break;
    }
    case 'c': {
      const uint64_t High = Input.Byte();
      Fetched.push_back({Kind::Uint32, High << 8 | Input.Byte(), nullptr});
      break;
    }
    case 'a':
    case 's':
    case 'S':
    case 'g':
    case 't':
      Fetched.push_back({Kind::Pointer, 0, Into.PointerArgument(Input, Conversion)});
      break;
    default:
      break;
    }
  }
  if (Into.Arguments.size() + Fetched.size() > MaxArguments) {
    Into.Format += u'-';
    return;
  }
  Into.Format += Directive;
  Into.Arguments.insert(Into.Arguments.end(), Fetched.begin(), Fetched.end());
  if (EndsFormat) {
    Input.At = Input.Size;
  }
}

Case BuildCase(Reader &Input) {
  Case Built;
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

bool TerminatedAt(const std::vector<uint8_t> &Bytes, UINTN Length, UINTN CharSize) {
  return std::all_of(Bytes.begin() + Length * CharSize, Bytes.begin() + (Length + 1) * CharSize,
                     [](uint8_t Byte) { return Byte == 0; });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  Reader Input{Data, Size};
  const uint8_t Setup = Input.Byte();
  const UINTN Flags = (Setup & 1 ? FlagWideFormat : 0) | (Setup & 2 ? FlagWideOutput : 0);
  const UINTN CharSize = (Flags & FlagWideOutput) != 0 ? 2 : 1;
  const UINTN BufferSize = Input.Byte() % 80;
  const Case Built = BuildCase(Input);

  std::string Narrow;
  for (char16_t Character : Built.Format) {
    Narrow += static_cast<char>(Character);
  }
  const void *Format = (Flags & FlagWideFormat) != 0
                           ? static_cast<const void *>(Built.Format.c_str())
                           : Narrow.c_str();
  const UINTN Counted =
      CallWith(Target{nullptr, 0, Flags | FlagCountOnly, Format}, Built.Arguments, 0);

  // A block of exactly BufferSize characters: the sanitizer sees any write past it.
  std::vector<uint8_t> Small(std::max<UINTN>(BufferSize, 1) * CharSize, 0xA5);
  const UINTN Written =
      CallWith(Target{Small.data(), BufferSize, Flags, Format}, Built.Arguments, 0);
  if (BufferSize == 0) {
    if (Written != 0 ||
        std::count(Small.begin(), Small.end(), 0xA5) != std::ptrdiff_t(Small.size())) {
      std::abort();
    }
    return 0;
  }
  if (Written != std::min(Counted, BufferSize - 1) || !TerminatedAt(Small, Written, CharSize)) {
    std::abort();
  }
  // A buffer that holds the whole text (or a large part of it) agrees with the count.
  const UINTN LargeSize = std::min<UINTN>(Counted + 1, LargeBuffer);
  std::vector<uint8_t> Large(LargeSize * CharSize, 0xA5);
  const UINTN WrittenLarge =
      CallWith(Target{Large.data(), LargeSize, Flags, Format}, Built.Arguments, 0);
  if (WrittenLarge != std::min(Counted, LargeSize - 1) ||
      !TerminatedAt(Large, WrittenLarge, CharSize) ||
      std::memcmp(Large.data(), Small.data(), Written * CharSize) != 0) {
    std::abort();
  }
  return 0;
}
