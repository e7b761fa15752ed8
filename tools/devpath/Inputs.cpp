// Standard input is read in large blocks and split at line feeds, so that a batch of a million
// lines costs little more than its conversions; a dump is gathered whole before it is read.
#include "Inputs.h"

#include "BootCommands.h"
#include "HexDump.h"

#include "sim/HostFiles.h"
#include "tools/CommandLine.h"

#include <cstdio>

namespace pathtool {
namespace {

// Far above any path (a path's bytes are bounded by what a variable holds); a bound on what a
// stray file costs.
constexpr std::size_t BinaryInputLimit = 1 << 24;

std::variant<hexdump::Dump, Failure> ReadDump(std::string_view Text, const std::string &Where) {
  auto Read = hexdump::ReadHexDump(Text);
  if (auto *Fault = std::get_if<hexdump::Fault>(&Read)) {
    return Failure{Where + "line " + std::to_string(Fault->Line) + ": " + Fault->Message};
  }
  return std::move(std::get<hexdump::Dump>(Read));
}

} // namespace

std::string InputPlace(const Input &Source) {
  if (!Source.Label.empty()) {
    return Source.Label + ": ";
  }
  return Source.Number ? "line " + std::to_string(*Source.Number) + ": " : "";
}

std::variant<Input, Failure> ArgumentInput(const std::string &Argument) {
  if (TrimLine(Argument).find('\n') == std::string::npos) {
    return Input{Argument, std::nullopt, std::nullopt, {}};
  }
  // Read as given: the blank that begins each od line shows its form, and lines count from the
  // argument's first.
  auto Read = ReadDump(Argument, "the argument's ");
  if (auto *Fault = std::get_if<Failure>(&Read)) {
    return std::move(*Fault);
  }
  return Input{std::nullopt, std::move(std::get<hexdump::Dump>(Read).Bytes), std::nullopt, {}};
}

bool FirstLineShowsDump(const std::string &Line, bool Node) {
  const std::string Trimmed = TrimLine(Line);
  if (hexdump::FormOfFirstLine(Line) != hexdump::Form::Plain) {
    return true;
  }
  if (Trimmed.size() != 60 || Trimmed.find_first_not_of("0123456789abcdefABCDEF") != Trimmed.npos) {
    return false;
  }
  if (Node) {
    const auto Digit = [&](std::size_t At) {
      return std::stoul(Trimmed.substr(At, 2), nullptr, 16);
    };
    return (Digit(4) | Digit(6) << 8) != 30;
  }
  std::string End = Trimmed.substr(Trimmed.size() - 8);
  for (char &Character : End) {
    Character = static_cast<char>(Character | 0x20);
  }
  return End != "7fff0400";
}

bool ForEachStandardInput(bool Node, bool Dumps, const std::function<bool(const Input &)> &Each) {
  std::string Pending;
  std::vector<char> Block(1 << 20);
  bool AllDone = true;
  bool Decided = false, Dump = false;
  std::size_t Number = 0;
  const auto Line = [&](std::string Text) {
    if (!Decided) {
      Decided = true;
      Dump = Dumps && FirstLineShowsDump(Text, Node);
    }
    if (Dump) {
      Pending += Text + "\n";
      return;
    }
    AllDone = Each(Input{std::move(Text), std::nullopt, ++Number, {}}) && AllDone;
  };
  std::string Carry;
  for (;;) {
    const std::size_t Count = std::fread(Block.data(), 1, Block.size(), stdin);
    std::size_t From = 0;
    for (std::size_t At = 0; At < Count; ++At) {
      if (Block[At] == '\n') {
        Carry.append(Block.data() + From, At - From);
        Line(std::move(Carry));
        Carry.clear();
        From = At + 1;
      }
    }
    Carry.append(Block.data() + From, Count - From);
    if (Count < Block.size()) {
      break;
    }
  }
  if (std::ferror(stdin) != 0) {
    tool::PrintMessage(ToolName, "standard input: cannot read");
    return false;
  }
  if (!Carry.empty()) {
    Line(std::move(Carry));
  }
  if (!Dump) {
    return AllDone;
  }
  auto Read = ReadDump(Pending, "standard input: ");
  if (auto *Fault = std::get_if<Failure>(&Read)) {
    tool::PrintMessage(ToolName, Fault->Message);
    return false;
  }
  // The form the reader read the dump in, which its first line showed.
  hexdump::Dump &Whole = std::get<hexdump::Dump>(Read);
  return Each(Input{std::nullopt, std::move(Whole.Bytes), std::nullopt,
                    "standard input (" + std::string(hexdump::FormName(Whole.Shape)) + " dump)"});
}

std::variant<Input, std::string> BinaryInput(const std::string &Path) {
  const sim::FileContents File = sim::ReadWholeFile(Path, BinaryInputLimit);
  if (!File.Data) {
    return File.Error;
  }
  return Input{std::nullopt, std::vector<std::uint8_t>(File.Data->begin(), File.Data->end()),
               std::nullopt, sim::FileLabel(Path)};
}

} // namespace pathtool
