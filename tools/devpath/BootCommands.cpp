// Each run reads its input whole, reports a refused input on one line of standard error that
// names the file and the byte, and writes its output through the checked standard output.
#include "BootCommands.h"

#include "EfiVariables.h"
#include "Explain.h"
#include "HexDump.h"
#include "Inputs.h"
#include "LibraryText.h"
#include "Variables.h"

#include "devicepath/LoadOptionText.h"
#include "sim/HostFiles.h"
#include "tools/CommandLine.h"

#include <sys/stat.h>
#include <unistd.h>

#include <charconv>

namespace pathtool {
namespace {

// Far above any variable a platform's flash holds.
constexpr std::size_t OptionFileLimit = 1 << 20;

// Passed with usage errors, so that they point to the help of this subcommand.
constexpr std::string_view MakeLoadOptionName = "make-load-option";

// Whether a file's bytes are a hex dump rather than a variable: only hex digits, blanks and line
// ends, or an annotated dump's first line. A variable file begins with its attribute word, whose
// high bytes are zero.
bool LooksLikeHexDump(const std::string &Contents) {
  // An empty file would pass the character test below and be taken for hex; it is left to
  // SplitVariableFile instead.
  if (Contents.empty()) {
    return false;
  }
  const std::string First = Contents.substr(0, Contents.find('\n'));
  // A file holding the text "07 00 00 00" passes the first test. The four bytes 07 00 00 00 do
  // not, as neither byte 7 nor byte 0 is among the characters listed. Annotated dumps hold other
  // characters and are known by the form of their first line.
  return Contents.find_first_not_of("0123456789abcdefABCDEF \t\r\n") == std::string::npos ||
         hexdump::FormOfFirstLine(First) != hexdump::Form::Plain;
}

// Reads a file given to load-option as an efivarfs file, as the data alone, or as a dump of
// either.
std::variant<VariableData, std::string> ReadOptionFile(const LoadOptionCommand &Command,
                                                       const std::string &Path) {
  // Undoes up to two layers in order: the hex dump, when --hex says there is one, and then the
  // attribute word, unless --data says there is none. The result is the variable's data or a
  // message that already names the file.
  const sim::FileContents File = sim::ReadWholeFile(Path, OptionFileLimit);
  if (!File.Data) {
    return File.Error;
  }
  std::string Contents = *File.Data;
  if (Command.HexDump) {
    auto Dump = hexdump::ReadHexDump(Contents);
    if (const auto *Fault = std::get_if<hexdump::Fault>(&Dump)) {
      return sim::FileLabel(Path) + ": line " + std::to_string(Fault->Line) + ": " + Fault->Message;
    }
    const auto &Bytes = std::get<hexdump::Dump>(Dump).Bytes;
    // The decoded bytes take the place of the text, so the steps below treat a dump and a plain
    // file alike.
    Contents.assign(Bytes.begin(), Bytes.end());
  } else if (LooksLikeHexDump(Contents)) {
    return sim::FileLabel(Path) +
           ": looks like hex, not the bytes of a variable; give --hex to read it as a hex dump "
           "(xxd -p, xxd, hexdump -C or od -An -tx1), or turn it into bytes with xxd -r -p";
  }
  if (Command.DataOnly) {
    // The attributes stay empty, not zero, so that the report can tell an unknown word from one
    // that holds 0.
    return VariableData{std::nullopt, sim::Bytes(Contents.begin(), Contents.end())};
  }
  auto Split = SplitVariableFile(Contents);
  if (!Split) {
    return sim::FileLabel(Path) + ": " + LibraryText([&](PoolText *Message) {
             AppendShortVariableFile(Message, Contents.size());
           }) +
           " (--data reads the variable's data alone)";
  }
  return *Split;
}

// Whether standard output and standard error are one file (a terminal, most often): a fault the
// dump shows on one need not be told again on the other.
bool OutputIsErrorOutput() {
  struct stat Out {
  }, Err{};
  // Two descriptors lead to the same file when device and inode agree, which also covers both
  // being redirected into one file. If either fstat fails the answer is false, so a fault is told
  // twice rather than not at all.
  return fstat(STDOUT_FILENO, &Out) == 0 && fstat(STDERR_FILENO, &Err) == 0 &&
         Out.st_dev == Err.st_dev && Out.st_ino == Err.st_ino;
}

// Shows one result and returns whether it was free of a fault. The report is printed in either
// case, since it shows what was read up to the fault.
bool ShowExplanation(const ExplainCommand &Command, const Explanation &Result,
                     const Input &Source) {
  if (Command.Json) {
    tool::Emit(sim::DumpJson(Result.Json) + "\n");
  } else {
    // A blank line sets off the second and later numbered inputs; an input without a number stands
    // alone and gets none.
    if (Source.Number && *Source.Number > 1) {
      tool::Emit("\n");
    }
    tool::Emit(Result.Report);
  }
  // The dump ends with the fault; where its reader also reads standard error, once is enough.
  if (Result.Error && (Command.Json || Result.Report.empty() || !OutputIsErrorOutput())) {
    tool::PrintMessage(ToolName, InputPlace(Source) + Result.Error->Message);
  }
  return !Result.Error;
}

bool ExplainInput(const ExplainCommand &Command, const Input &Source) {
  // An input carries either bytes or a line of text. Line is read without a test, so whoever
  // builds an Input without Bytes must set it.
  return ShowExplanation(Command,
                         Source.Bytes ? ExplainBytes(*Source.Bytes, Command.Node)
                                      : Explain(*Source.Line, Command.Node),
                         Source);
}

} // namespace

std::string AttributesMistake(const std::string &Given) {
  return "--attributes: \"" + Given + "\" is not a number from 0 to 0xFFFFFFFF";
}

// Reads the whole text as decimal, or as hex after 0x, and gives nothing otherwise. A leading zero
// does not mean octal: 010 is 10.
std::optional<std::uint32_t> ParseNumber32(std::string_view Text) {
  int Base = 10;
  if (Text.starts_with("0x") || Text.starts_with("0X")) {
    // std::from_chars does not accept the prefix even in base 16, so it is cut off first.
    Text.remove_prefix(2);
    Base = 16;
  }
  std::uint32_t Value = 0;
  const auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Value, Base);
  // Refuses a bare "0x" (nothing left), 4294967296 (an error for overflow) and 12a (End stops at
  // the a). A sign or a leading blank is refused too, because from_chars takes neither for an
  // unsigned value.
  if (Text.empty() || Error != std::errc() || End != Text.data() + Text.size()) {
    return std::nullopt;
  }
  return Value;
}

// A file that cannot be read or decoded is reported and skipped, and the rest are still shown;
// AllRead remembers it for the exit status.
int RunLoadOption(const LoadOptionCommand &Command) {
  bool AllRead = true;
  const bool Several = Command.Files.size() > 1;
  for (std::size_t Index = 0; Index < Command.Files.size(); ++Index) {
    const std::string &Path = Command.Files[Index];
    auto Read = ReadOptionFile(Command, Path);
    if (const auto *Problem = std::get_if<std::string>(&Read)) {
      tool::PrintMessage(ToolName, *Problem);
      AllRead = false;
      continue;
    }
    const VariableData &Variable = std::get<VariableData>(Read);
    const auto Decoded = DecodeLoadOption(Variable.Data);
    if (const auto *Fault = std::get_if<Failure>(&Decoded)) {
      tool::PrintMessage(ToolName, sim::FileLabel(Path) + ": " +
                                       (Command.DataOnly ? *Fault : InFile(*Fault)).Message);
      AllRead = false;
      continue;
    }
    const DecodedOption &Option = std::get<DecodedOption>(Decoded);
    if (Command.Json) {
      nlohmann::ordered_json Object = OptionJson(Option, Variable.Attributes);
      if (Several) {
        // The ordered object keeps the order of insertion, so "file" is printed first. With a
        // single file the object stays without it, in the form boot create and boot edit read with
        // --from-json.
        nlohmann::ordered_json Named = {{"file", Path}};
        Named.update(Object);
        Object = std::move(Named);
      }
      tool::Emit(sim::DumpJson(Object) + "\n");
    } else if (Several) {
      tool::Emit((Index == 0 ? "" : "\n") + sim::ShownName(sim::WideFromUtf8(Path)) + "\n" +
                 OptionReport(Option, Variable.Attributes, "  "));
    } else {
      tool::Emit(OptionReport(Option, Variable.Attributes));
    }
  }
  return AllRead ? tool::ExitSuccess : tool::ExitFailure;
}

// Follows the same rule as RunLoadOption: a bad file fails the run without ending it. Its JSON
// names the file even when there is just one.
int RunVariables(const VariableCommand &Command) {
  bool AllRead = true;
  for (std::size_t Index = 0; Index < Command.Files.size(); ++Index) {
    const std::string &Path = Command.Files[Index];
    const auto Decoded = DecodeVariableFile(Path);
    if (const auto *Fault = std::get_if<Failure>(&Decoded)) {
      tool::PrintMessage(ToolName, Fault->Message);
      AllRead = false;
      continue;
    }
    const DecodedVariable &Variable = std::get<DecodedVariable>(Decoded);
    if (Command.Json) {
      tool::Emit(sim::DumpJson({{"file", Path},
                                {"name", Variable.Name},
                                {"kind", Variable.Kind},
                                {"attributes", Variable.Attributes},
                                {"value", Variable.Value}}) +
                 "\n");
      continue;
    }
    tool::Emit((Index == 0 ? "" : "\n") + sim::ShownName(sim::WideFromUtf8(Variable.Name)) + ": " +
               Variable.Kind + ", variable attributes " +
               VariableAttributeNames(Variable.Attributes) + "\n" + Variable.Report);
  }
  return AllRead ? tool::ExitSuccess : tool::ExitFailure;
}

// Gives the reason Path cannot be the output, or an empty string when it may be replaced. It is
// asked before the option is built, so an unusable name is told first.
std::string OutputFileProblem(const std::string &Path) {
  if (Path.empty()) {
    return "-o: the file name is empty (leave out -o, or give -o -, to write to standard output)";
  }
  // Standard output by another name would be replaced by a file, not written to.
  if (Path == "/dev/stdout" || Path.starts_with("/dev/fd/") || Path.starts_with("/proc/self/fd/")) {
    return "-o " + Path +
           ": a name of an open file, not a file to replace (leave out -o, or give -o -, to write "
           "to standard output)";
  }
  std::string Problem = sim::CheckReplaceable(Path);
  // The hint hangs on the wording of sim::CheckReplaceable; if that text changes, the refusal
  // stays and the hint is lost.
  if (!Problem.empty() && Problem.find("not a regular file") != std::string::npos) {
    Problem += " (leave out -o, or give -o -, to write to standard output)";
  }
  // The prefix must not be added to an empty string, which the caller reads as no problem.
  return Problem.empty() ? Problem : "-o " + Problem;
}

int RunBootEntries(const BootEntriesCommand &Command) {
  const auto Read = ReadBootEntries(Command.Directory);
  if (const auto *Problem = std::get_if<std::string>(&Read)) {
    tool::PrintMessage(ToolName, *Problem);
    return tool::ExitFailure;
  }
  const BootListing &Listing = std::get<BootListing>(Read);
  // The listing is printed even when variables are damaged; the messages follow it, and the status
  // alone turns to failure.
  tool::Emit(Command.Json ? sim::DumpJson(BootListingJson(Listing)) + "\n"
                          : BootListingReport(Listing));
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
  const auto Attributes = ParseNumber32(Command.Attributes);
  if (!Attributes) {
    return tool::UsageError(ToolName, AttributesMistake(Command.Attributes), MakeLoadOptionName);
  }
  Request.Attributes = *Attributes;
  // If both forms of optional data are given, the hex is used and the text is not looked at.
  if (Command.OptionalDataHex) {
    const auto Data = ParseSpacedHex(*Command.OptionalDataHex);
    if (!Data) {
      return tool::UsageError(ToolName, OptionalDataHexMistake, MakeLoadOptionName);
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
  const bool ToStandardOutput = !Command.Output || *Command.Output == "-";
  // The contents are raw bytes, so they are not written to a terminal; a pipe or a redirected file
  // is accepted.
  if (ToStandardOutput && isatty(STDOUT_FILENO) != 0) {
    return tool::UsageError(ToolName, "standard output is a terminal: give -o FILE or redirect it",
                            MakeLoadOptionName);
  }
  // Before anything is built: a device, a pipe or a file this user may not write is never
  // replaced.
  if (!ToStandardOutput) {
    if (const std::string Problem = OutputFileProblem(*Command.Output); !Problem.empty()) {
      tool::PrintMessage(ToolName, Problem);
      return tool::ExitFailure;
    }
  }
  const auto Built = BuildLoadOption(Request);
  if (const auto *Fault = std::get_if<Failure>(&Built)) {
    tool::PrintMessage(ToolName, Fault->Message);
    return tool::ExitFailure;
  }
  const sim::Bytes &Option = std::get<sim::Bytes>(Built);
  // With DataOnly the result is the load option alone; otherwise it gets the attribute word in
  // front, which makes it the kind of file load-option reads without --data.
  const std::string Contents = Command.DataOnly
                                   ? std::string(Option.begin(), Option.end())
                                   : VariableFileBytes({DefaultVariableAttributes, Option});
  if (ToStandardOutput) {
    tool::Emit(Contents);
    return tool::ExitSuccess;
  }
  // ReplaceFile returns an error text, so an empty string means the file was written.
  if (const std::string Error = sim::ReplaceFile(*Command.Output, Contents); !Error.empty()) {
    tool::PrintMessage(ToolName, "-o " + Error);
    return tool::ExitFailure;
  }
  return tool::ExitSuccess;
}

// Takes one source, in this order: the binary input, the argument, or standard input when there is
// no argument or it is "-". All three end in the same Run, whose answer decides the exit status.
int RunExplain(const ExplainCommand &Command) {
  const auto Run = [&Command](const Input &Source) { return ExplainInput(Command, Source); };
  if (Command.Binary) {
    const auto Read = BinaryInput(*Command.Binary);
    if (const auto *Problem = std::get_if<std::string>(&Read)) {
      tool::PrintMessage(ToolName, *Problem);
      return tool::ExitFailure;
    }
    return Run(std::get<Input>(Read)) ? tool::ExitSuccess : tool::ExitFailure;
  }
  if (Command.Argument && *Command.Argument != "-") {
    const auto Source = ArgumentInput(*Command.Argument);
    if (const auto *Fault = std::get_if<Failure>(&Source)) {
      tool::PrintMessage(ToolName, Fault->Message);
      return tool::ExitFailure;
    }
    return Run(std::get<Input>(Source)) ? tool::ExitSuccess : tool::ExitFailure;
  }
  return ForEachStandardInput(Command.Node, true, Run) ? tool::ExitSuccess : tool::ExitFailure;
}

} // namespace pathtool
