// Each comparison runs one operation through both builds' entry points, under the same
// allocation plan, and compares the lines that describe what they gave back. Inputs are held in
// guarded blocks of exactly their size, so that a read past them stops the run in either build.
#include "support/ImageDifferential.h"

#include "base/ServiceTables.h"
#include "devicepath/PathText.h"
#include "print/Format.h"
#include "print/PoolText.h"
#include "sim/Text.h"
#include "support/GuardedBlock.h"

#include <cstdio>
#include <cstring>

namespace testsupport {
namespace {

using fuzz_support::FormatArgument;

// The image's variable argument lists are 8-byte slots; a format fetches at most
// MaxFormatArguments of them, and the rest are zero.
constexpr std::size_t ArgumentSlots = 8;
static_assert(fuzz_support::MaxFormatArguments <= ArgumentSlots);

struct Slots {
  UINT64 Values[ArgumentSlots] = {};
  explicit Slots(const std::vector<FormatArgument> &Arguments) {
    for (std::size_t Index = 0; Index < Arguments.size() && Index < ArgumentSlots; ++Index) {
      Values[Index] = Arguments[Index].Slot();
    }
  }
};

std::string HexOf(const std::uint8_t *Bytes, std::size_t Size) {
  return sim::FormatHex(sim::Bytes(Bytes, Bytes + Size));
}

std::string StatusText(EFI_STATUS Status) {
  char Text[32];
  std::snprintf(Text, sizeof(Text), "0x%llx", static_cast<unsigned long long>(Status));
  return Text;
}

VOID FreePoolBlock(VOID *Block) {
  if (Block != nullptr) {
    BootServicesPtr->FreePool(Block);
  }
}

// What a pool text holds, down to the zeros after its characters that the rule of growth keeps;
// the block is freed.
std::string TakeTextDescription(PoolText &Text) {
  std::string Description = "count " + std::to_string(Text.Count) + " capacity " +
                            std::to_string(Text.Capacity) + " incomplete " +
                            std::to_string(Text.Incomplete);
  if (Text.Str == nullptr) {
    Description += " no block";
  } else {
    const std::size_t Slots = Text.Capacity / sizeof(CHAR16);
    const std::size_t Shown = Text.Count < Slots ? Text.Count : Slots;
    Description += " text \"" + EscapedText(std::u16string_view(Text.Str, Shown)) + "\"";
    Description +=
        Text.Count < Slots && Text.Str[Text.Count] == 0 ? " terminated" : " unterminated";
  }
  FreePoolBlock(Text.Str);
  Text = {};
  return Description;
}

// A CHAR16 text and its terminator in a guarded block.
struct GuardedText {
  GuardedBlock Block;
  explicit GuardedText(const std::u16string &Text) : Block((Text.size() + 1) * sizeof(CHAR16)) {
    std::memcpy(Block.Data(), Text.c_str(), (Text.size() + 1) * sizeof(CHAR16));
  }
  [[nodiscard]] const CHAR16 *Chars() const { return Block.As<const CHAR16>(); }
};

// Text holding Before, built by the build under test.
void StartText(const LibraryEntries &Entries, PoolText &Text, const std::u16string &Before) {
  if (!Before.empty()) {
    Entries.AppendFormatted(
        &Text, u"%s", {FormatArgument{fuzz_support::ArgumentKind::Pointer, 0, Before.c_str()}});
  }
}

} // namespace

std::string EscapedText(std::u16string_view Text) {
  std::string Escaped;
  for (const char16_t Character : Text) {
    if (Character >= 0x20 && Character < 0x7F && Character != u'\\' && Character != u'"') {
      Escaped.push_back(static_cast<char>(Character));
    } else {
      char Escape[8];
      std::snprintf(Escape, sizeof(Escape), "\\u%04X", static_cast<unsigned>(Character));
      Escaped += Escape;
    }
  }
  return Escaped;
}

LibraryEntries HostEntries() {
  LibraryEntries Entries;
  Entries.FormatCore = [](VOID *Buffer, UINTN BufferSize, UINTN Flags, const VOID *Format,
                          const std::vector<FormatArgument> &Arguments) {
    return fuzz_support::CallWithArguments(
        [&](auto... Values) { return FormatFlagged(Buffer, BufferSize, Flags, Format, Values...); },
        Arguments);
  };
  Entries.AppendFormatted = [](PoolText *Text, const CHAR16 *Format,
                               const std::vector<FormatArgument> &Arguments) {
    return fuzz_support::CallWithArguments(
        [&](auto... Values) { return ::AppendFormatted(Text, Format, Values...); }, Arguments);
  };
  Entries.NodeToText = ::NodeToText;
  Entries.PathToText = ::PathToText;
  Entries.TextToPath = ::TextToPath;
  Entries.TextToNode = ::TextToNode;
  return Entries;
}

LibraryEntries ImageEntries(const ImageLibrary &Image) {
  LibraryEntries Entries;
  Entries.FormatCore = [&Image](VOID *Buffer, UINTN BufferSize, UINTN Flags, const VOID *Format,
                                const std::vector<FormatArgument> &Arguments) {
    const Slots Passed(Arguments);
    return Image.FormatCore(Buffer, BufferSize, Flags, Format, Passed.Values);
  };
  Entries.AppendFormatted = [&Image](PoolText *Text, const CHAR16 *Format,
                                     const std::vector<FormatArgument> &Arguments) {
    const Slots Passed(Arguments);
    const UINT64 *V = Passed.Values;
    return Image.AppendFormatted(Text, Format, V[0], V[1], V[2], V[3], V[4], V[5], V[6], V[7]);
  };
  Entries.NodeToText = Image.NodeToText;
  Entries.PathToText = Image.PathToText;
  Entries.TextToPath = Image.TextToPath;
  Entries.TextToNode = Image.TextToNode;
  return Entries;
}

ImageDifferential::ImageDifferential(const ImageLibrary &Library, sim::Firmware &Firmware)
    : Host(HostEntries()), Image(ImageEntries(Library)), Fw(Firmware) {}

ImageDifferential::Outcome ImageDifferential::Run(const LibraryEntries &Entries,
                                                  const Operation &Call, std::uint64_t Plan) {
  sim::Pool &Pool = Fw.Pool();
  const std::uint64_t Before = Pool.AllocationCount();
  const std::size_t LiveBefore = Pool.LiveBlockCount();
  const std::size_t ViolationsBefore = Pool.Violations().size();
  Pool.FailAllocation(Plan);
  Outcome Got;
  Got.Result = Call(Entries);
  Pool.FailAllocation(0);
  Got.Allocations = Pool.AllocationCount() - Before;
  const std::size_t LiveAfter = Pool.LiveBlockCount();
  Got.Leaked = LiveAfter > LiveBefore ? LiveAfter - LiveBefore : 0;
  const std::vector<std::string> Violations = Pool.Violations();
  Got.Violations.assign(Violations.begin() + static_cast<std::ptrdiff_t>(ViolationsBefore),
                        Violations.end());
  return Got;
}

std::string ImageDifferential::Compare(const std::string &What, const Operation &Call) {
  const std::uint64_t First = Failing == Sweep ? 0 : Failing;
  for (std::uint64_t Plan = First;; ++Plan) {
    const Outcome FromHost = Run(Host, Call, Plan);
    const Outcome FromImage = Run(Image, Call, Plan);
    ++Compared;
    const std::string Where =
        What + (Plan == 0 ? std::string() : " (allocation " + std::to_string(Plan) + " fails)");
    if (FromHost.Result != FromImage.Result) {
      return Where + ": host: " + FromHost.Result + "; image: " + FromImage.Result;
    }
    if (FromHost.Allocations != FromImage.Allocations) {
      return Where + ": the host build made " + std::to_string(FromHost.Allocations) +
             " allocations, the image " + std::to_string(FromImage.Allocations);
    }
    for (const Outcome *Each : {&FromHost, &FromImage}) {
      const char *Build = Each == &FromHost ? "the host build" : "the image";
      if (Each->Leaked != 0) {
        return Where + ": " + Build + " left " + std::to_string(Each->Leaked) + " pool blocks";
      }
      if (!Each->Violations.empty()) {
        return Where + ": " + Build + " broke a pool rule: " + Each->Violations.front();
      }
    }
    // A sweep ends with the first plan that neither build reaches.
    if (Failing != Sweep || FromHost.Allocations < Plan ||
        (Plan == 0 && FromHost.Allocations == 0) || Plan > 100000) {
      return {};
    }
  }
}

std::string ImageDifferential::FormatCore(const FormatCall &Call) {
  const std::string Narrow = [&Call] {
    std::string Text;
    for (const char16_t Character : Call.Format) {
      Text.push_back(static_cast<char>(Character));
    }
    return Text;
  }();
  const bool WideFormat = (Call.Flags & FlagWideFormat) != 0;
  const GuardedText WideText(Call.Format);
  GuardedBlock NarrowText(Narrow.size() + 1);
  std::memcpy(NarrowText.Data(), Narrow.c_str(), Narrow.size() + 1);
  const VOID *Format = WideFormat ? static_cast<const VOID *>(WideText.Chars())
                                  : static_cast<const VOID *>(NarrowText.Data());
  const UINTN CharSize = (Call.Flags & FlagWideOutput) != 0 ? 2 : 1;
  const bool Measured = (Call.Flags & FlagCountOnly) != 0 && Call.BufferSize == 0;
  return Compare("FormatCore(\"" + EscapedText(Call.Format) + "\", flags " +
                     StatusText(Call.Flags) + ", " + std::to_string(Call.BufferSize) +
                     " characters)",
                 [&](const LibraryEntries &Entries) {
                   // A guard character on either side of the buffer.
                   std::vector<std::uint8_t> Output((Call.BufferSize + 2) * CharSize, 0xA5);
                   VOID *Buffer = Measured ? nullptr : Output.data() + CharSize;
                   const UINTN Returned = Entries.FormatCore(Buffer, Call.BufferSize, Call.Flags,
                                                             Format, Call.Arguments);
                   return "returned " + std::to_string(Returned) + " buffer " +
                          HexOf(Output.data(), Output.size());
                 });
}

std::string ImageDifferential::AppendFormatted(const std::u16string &Before,
                                               const std::u16string &Format,
                                               const std::vector<FormatArgument> &Arguments) {
  const GuardedText Guarded(Format);
  return Compare(
      "AppendFormatted(\"" + EscapedText(Before) + "\", \"" + EscapedText(Format) + "\")",
      [&](const LibraryEntries &Entries) {
        PoolText Text = {};
        StartText(Entries, Text, Before);
        const CHAR16 *Returned = Entries.AppendFormatted(&Text, Guarded.Chars(), Arguments);
        const std::string Kind = Returned == nullptr    ? "null"
                                 : Returned == Text.Str ? "the text"
                                                        : "another block";
        return "returned " + Kind + ", " + TakeTextDescription(Text);
      });
}

std::string ImageDifferential::NodeToText(std::span<const std::uint8_t> Node, bool DisplayOnly,
                                          bool AllowShortcuts) {
  if (Node.size() < NodeHeaderSize) {
    return "a node of " + std::to_string(Node.size()) + " bytes has no header to convert";
  }
  const GuardedBlock Block(Node);
  auto *Header = Block.As<DevicePathNode>();
  // The converters may read the node as far as its Length: keep it inside the block.
  if (Header->Length > Node.size()) {
    Header->Length = static_cast<UINT16>(Node.size());
  }
  return Compare("NodeToText(" + HexOf(Block.Data(), Block.Size()) +
                     (DisplayOnly ? ", display only" : "") + (AllowShortcuts ? ", shortcuts" : "") +
                     ")",
                 [&](const LibraryEntries &Entries) {
                   PoolText Text = {};
                   Entries.NodeToText(&Text, Header, DisplayOnly, AllowShortcuts);
                   return TakeTextDescription(Text);
                 });
}

std::string ImageDifferential::PathToText(std::span<const std::uint8_t> Path, bool DisplayOnly,
                                          bool AllowShortcuts, const std::u16string &Before) {
  const GuardedBlock Block(Path);
  return Compare("PathToText(" + HexOf(Block.Data(), Block.Size()) +
                     (DisplayOnly ? ", display only" : "") + (AllowShortcuts ? ", shortcuts" : "") +
                     (Before.empty() ? "" : ", after \"" + EscapedText(Before) + "\"") + ")",
                 [&](const LibraryEntries &Entries) {
                   PoolText Text = {};
                   StartText(Entries, Text, Before);
                   UINTN Position = MAX_UINTN;
                   const EFI_STATUS Status = Entries.PathToText(
                       Block.Data(), Block.Size(), DisplayOnly, AllowShortcuts, &Text, &Position);
                   return "status " + StatusText(Status) + " position " + std::to_string(Position) +
                          " " + TakeTextDescription(Text);
                 });
}

std::string ImageDifferential::TextToNode(const std::u16string &Text) {
  const GuardedText Guarded(Text);
  return Compare("TextToNode(\"" + EscapedText(Text) + "\")", [&](const LibraryEntries &Entries) {
    DevicePathNode *Node = nullptr;
    UINTN Position = MAX_UINTN;
    const EFI_STATUS Status = Entries.TextToNode(Guarded.Chars(), &Node, &Position);
    std::string Result = "status " + StatusText(Status) + " position " + std::to_string(Position);
    if (Node != nullptr) {
      Result += " node " + HexOf(reinterpret_cast<const std::uint8_t *>(Node), Node->Length);
      FreePoolBlock(Node);
    }
    return Result;
  });
}

std::string ImageDifferential::TextToPath(const std::u16string &Text) {
  const GuardedText Guarded(Text);
  return Compare("TextToPath(\"" + EscapedText(Text) + "\")", [&](const LibraryEntries &Entries) {
    DevicePathNode *Path = nullptr;
    UINTN Position = MAX_UINTN;
    const EFI_STATUS Status = Entries.TextToPath(Guarded.Chars(), &Path, &Position);
    std::string Result = "status " + StatusText(Status) + " position " + std::to_string(Position);
    if (Path != nullptr) {
      // On success Position is the path's size, end node included.
      Result += Status == EFI_SUCCESS
                    ? " path " + HexOf(reinterpret_cast<const std::uint8_t *>(Path), Position)
                    : " a path handed out on failure";
      FreePoolBlock(Path);
    }
    return Result;
  });
}

std::vector<std::uint8_t> ImageDifferential::HostNode(const std::u16string &Text) {
  DevicePathNode *Node = nullptr;
  UINTN Position = 0;
  if (::TextToNode(Text.c_str(), &Node, &Position) != EFI_SUCCESS || Node == nullptr) {
    return {};
  }
  const auto *Bytes = reinterpret_cast<const std::uint8_t *>(Node);
  std::vector<std::uint8_t> Copy(Bytes, Bytes + Node->Length);
  FreePoolBlock(Node);
  return Copy;
}

std::vector<std::uint8_t> ImageDifferential::HostPath(const std::u16string &Text) {
  DevicePathNode *Path = nullptr;
  UINTN Position = 0;
  if (::TextToPath(Text.c_str(), &Path, &Position) != EFI_SUCCESS || Path == nullptr) {
    return {};
  }
  const auto *Bytes = reinterpret_cast<const std::uint8_t *>(Path);
  std::vector<std::uint8_t> Copy(Bytes, Bytes + Position);
  FreePoolBlock(Path);
  return Copy;
}

} // namespace testsupport
