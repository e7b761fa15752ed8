// Each run reads its input whole, reports a refused input on one line of standard error that
// names the file and the byte, and writes its output through the checked standard output.
#include "BootCommands.h"

#include "Explain.h"

#include "sim/HostFiles.h"
#include "tools/CommandLine.h"

#include <unistd.h>

#include <charconv>
#include <iostream>

namespace pathtool {
namespace {

// Far above any variable a platform's flash holds.
constexpr std::size_t OptionFileLimit = 1 << 20;

// Writes the lowest byte first whatever the host's byte order, because the shift picks the byte
// and the cast drops the rest. 0x00000107 becomes 07 01 00 00.
void PutWord(std::string &Out, std::uint32_t Value) {
  for (int Shift = 0; Shift < 32; Shift += 8) {
    Out.push_back(static_cast<char>(Value >> Shift));
  }
}

// Reads the file given to load-option as an efivarfs file or as the data alone.
std::variant<VariableData, std::string> ReadOptionFile(const LoadOptionCommand &Command) {
  const sim::FileContents File = sim::ReadWholeFile(Command.File, OptionFileLimit);
  if (!File.Data) {
    // The reader's error is passed on as it stands, while the message for a short file below puts
    // the file's label in front itself.
    return File.Error;
  }
  if (Command.DataOnly) {
    // There is no attribute word in this form, and the empty optional carries that to the report
    // and the JSON.
    return VariableData{std::nullopt, sim::Bytes(File.Data->begin(), File.Data->end())};
  }
  auto Split = SplitVariableFile(*File.Data);
  if (!Split) {
    return sim::FileLabel(Command.File) + ": " + std::to_string(File.Data->size()) +
           (File.Data->size() == 1 ? " byte" : " bytes") +
           ", shorter than the 4-byte attribute word of an efivarfs file (--data reads the "
           "variable's data alone)";
  }
  return *Split;
}

// Returns whether the input was explained without an error. The report is written even when there
// is an error, since a result can hold both. Number is empty for an input from the command line,
// whose message then has no "line N: " in front.
bool ExplainLine(const ExplainCommand &Command, const std::string &Line,
                 std::optional<std::size_t> Number) {
  const Explanation Result = Explain(Line, Command.Node);
  // The blank line goes before each report from the second on, so the output neither begins nor
  // ends with an extra one.
  if (Number && *Number > 1) {
    tool::Emit("\n");
  }
  tool::Emit(Result.Report);
  if (Result.Error) {
    const std::string Where = Number ? "line " + std::to_string(*Number) + ": " : "";
    tool::PrintMessage(ToolName, Where + Result.Error->Message);
  }
  return !Result.Error;
}

} // namespace

std::optional<std::uint32_t> ParseNumber32(std::string_view Text) {
  int Base = 10;
  // std::from_chars does not accept a prefix in base 16, so it is taken off first: "0x1F" is
  // parsed as "1F" and gives 31.
  if (Text.starts_with("0x") || Text.starts_with("0X")) {
    Text.remove_prefix(2);
    Base = 16;
  }
  std::uint32_t Value = 0;
  const auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Value, Base);
  // The empty test catches a bare "0x". Error covers text that does not start with a digit, "-1"
  // included, and values past 32 bits such as 4294967296. The End test refuses trailing text as in
  // "12k", which from_chars alone would read as 12.
  if (Text.empty() || Error != std::errc() || End != Text.data() + Text.size()) {
    return std::nullopt;
  }
  return Value;
}

int RunLoadOption(const LoadOptionCommand &Command) {
  auto Read = ReadOptionFile(Command);
  if (const auto *Problem = std::get_if<std::string>(&Read)) {
    tool::PrintMessage(ToolName, *Problem);
    return tool::ExitFailure;
  }
  // Variable and Option below are references into Read and Decoded, which therefore have to stay
  // alive until the output is written.
  const VariableData &Variable = std::get<VariableData>(Read);
  const auto Decoded = DecodeLoadOption(Variable.Data);
  if (const auto *Fault = std::get_if<Failure>(&Decoded)) {
    // With --data the decoder saw the file from its first byte, so its position already fits the
    // file. Otherwise it saw only what follows the attribute word, and the fault goes through
    // InFile before it is reported.
    tool::PrintMessage(ToolName, sim::FileLabel(Command.File) + ": " +
                                     (Command.DataOnly ? *Fault : InFile(*Fault)).Message);
    return tool::ExitFailure;
  }
  const DecodedOption &Option = std::get<DecodedOption>(Decoded);
  tool::Emit(Command.Json ? OptionJson(Option, Variable.Attributes).dump() + "\n"
                          : OptionReport(Option, Variable.Attributes));
  return tool::ExitSuccess;
}

int RunBootEntries(const BootEntriesCommand &Command) {
  const auto Read = ReadBootEntries(Command.Directory);
  if (const auto *Problem = std::get_if<std::string>(&Read)) {
    tool::PrintMessage(ToolName, *Problem);
    return tool::ExitFailure;
  }
  const BootListing &Listing = std::get<BootListing>(Read);
  // The listing is printed even when parts of it are damaged; the messages and the failing exit
  // status come on top. An entry that is merely missing causes neither.
  tool::Emit(Command.Json ? BootListingJson(Listing).dump() + "\n" : BootListingReport(Listing));
  for (const std::string &Message : DamageMessages(Listing)) {
    tool::PrintMessage(ToolName, Message);
  }
  return HasDamage(Listing) ? tool::ExitFailure : tool::ExitSuccess;
}

int RunMakeLoadOption(const MakeLoadOptionCommand &Command) {
  OptionRequest Request;
  Request.Description = Command.Description;
  Request.Paths = Command.Paths;
  Request.Strict = Command.Strict;
  // Attributes arrives as text, so the default "0x1" passes through the same parser as a value
  // from the user.
  const auto Attributes = ParseNumber32(Command.Attributes);
  if (!Attributes) {
    return tool::UsageError(ToolName, "--attributes: \"" + Command.Attributes +
                                          "\" is not a number from 0 to 0xFFFFFFFF");
  }
  Request.Attributes = *Attributes;
  // The hex form is tested first, and the text form is looked at only when no hex was given.
  if (Command.OptionalDataHex) {
    const auto Data = ParseSpacedHex(*Command.OptionalDataHex);
    if (!Data) {
      return tool::UsageError(ToolName, "--optional-data-hex: malformed hex (hex digits, two a "
                                        "byte, blanks allowed)");
    }
    Request.OptionalData = *Data;
  } else if (Command.OptionalDataText) {
    const auto Data = TextAsOptionalData(*Command.OptionalDataText);
    if (!Data) {
      tool::PrintMessage(ToolName, "--optional-data-text: invalid UTF-8");
      return tool::ExitFailure;
    }
    Request.OptionalData = *Data;
  }
  // No output option and "-" mean the same. Past the ToStandardOutput branch below, Output is
  // therefore known to hold a file name.
  const bool ToStandardOutput = !Command.Output || *Command.Output == "-";
  // The option is binary, so a terminal is refused before anything is built or written.
  if (ToStandardOutput && isatty(STDOUT_FILENO) != 0) {
    return tool::UsageError(ToolName, "standard output is a terminal: give -o FILE or redirect it");
  }
  const auto Built = BuildLoadOption(Request);
  if (const auto *Fault = std::get_if<Failure>(&Built)) {
    tool::PrintMessage(ToolName, Fault->Message);
    return tool::ExitFailure;
  }
  const sim::Bytes &Option = std::get<sim::Bytes>(Built);
  std::string Contents;
  if (!Command.DataOnly) {
    // This word holds the attributes of the variable that carries the option. They are separate
    // from Request.Attributes, which belongs to the load option itself.
    PutWord(Contents, DefaultVariableAttributes);
  }
  Contents.append(Option.begin(), Option.end());
  if (ToStandardOutput) {
    tool::Emit(Contents);
    return tool::ExitSuccess;
  }
  // ReplaceFile returns its error as text, and an empty text means success.
  if (const std::string Error = sim::ReplaceFile(*Command.Output, Contents); !Error.empty()) {
    tool::PrintMessage(ToolName, Error);
    return tool::ExitFailure;
  }
  return tool::ExitSuccess;
}

int RunExplain(const ExplainCommand &Command) {
  if (Command.Argument && *Command.Argument != "-") {
    return ExplainLine(Command, *Command.Argument, std::nullopt) ? tool::ExitSuccess
                                                                 : tool::ExitFailure;
  }
  bool AllClean = true;
  std::string Line;
  for (std::size_t Number = 1; std::getline(std::cin, Line); ++Number) {
    // ExplainLine has to stand on the left of the &&. The other way round, the first bad line
    // would keep all later ones from being explained.
    AllClean = ExplainLine(Command, Line, Number) && AllClean;
  }
  // std::getline ends the loop at the end of input and on a read error alike; only bad() tells the
  // error apart. Input without any lines counts as success.
  if (std::cin.bad()) {
    tool::PrintMessage(ToolName, "standard input: cannot read");
    return tool::ExitFailure;
  }
  return AllClean ? tool::ExitSuccess : tool::ExitFailure;
}

} // namespace pathtool
