// devpath: device path bytes and text, both ways, and the boot entries built on them, for
// firmware engineers.
//
//   devpath from-text 'PciRoot(0x0)/Pci(0x1F,0x2)'  -> 02010c00d041030a0000000001010600021f7fff0400
//   devpath to-text 02010c00d041030a0000000001010600021f7fff0400  ->  PciRoot(0x0)/Pci(0x1F,0x2)
//   devpath keywords                   ->  every keyword, its node and arguments
//   devpath load-option FILE...        ->  a Boot#### variable field by field
//   devpath variable FILE...           ->  any global variable decoded by its name
//   devpath boot-entries [DIR]         ->  BootCurrent, BootNext, Timeout, BootOrder and entries
//   devpath make-load-option ...       ->  the bytes of a load option built from text
//   devpath explain HEX|TEXT           ->  every node and field of a path, byte by byte
//   devpath boot list|create|order|... ->  a machine's boot configuration, read and changed
//
// Without TEXT or HEX (or with "-"), each line of standard input is converted in turn, and each
// gives one line of output: a line that cannot be converted gives an empty line, and its error
// goes to standard error with the line's number. A hex dump is one input. Each subcommand is
// defined and run by a function of its own.
#include "BootCommandLine.h"
#include "BootCommands.h"
#include "Conversions.h"
#include "Help.h"
#include "Inputs.h"

#include "tools/CommandLine.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <functional>

namespace {

constexpr std::string_view Tool = pathtool::ToolName;
// RC_VERSION has to be a string literal, since it is joined to "devpath " by literal concatenation
// while compiling.
constexpr const char *Version = "devpath " RC_VERSION;

using json = nlohmann::ordered_json;

// Which way a Request converts. It picks the converter for a line of text, the name of the JSON
// output key and whether standard input may be a hex dump.
enum class Direction { FromText, ToText };

// What from-text and to-text were given. The command line parser fills it in, and Convert and the
// functions under it only read it. Options a subcommand doesn't define, such as Binary for
// from-text, keep the defaults set here.
struct Request {
  Direction Way = Direction::FromText;
  pathtool::TextOptions Options;
  bool Json = false;
  // Unset when no positional argument was given. Convert then reads standard input, as it does for
  // "-"; an empty string, by contrast, is an input of its own.
  std::optional<std::string> Argument;
  std::optional<std::string> Binary; // to-text: a file of the bytes themselves
};

// Names the JSON key that tells in which unit a position counts. None has no unit, so it leaves
// the switch and gives nullptr, which Positioned takes as "write no position".
const char *PositionKey(pathtool::PositionKind Kind) {
  switch (Kind) {
  case pathtool::PositionKind::Column:
    return "column";
  case pathtool::PositionKind::ByteColumn:
    return "byte_column";
  case pathtool::PositionKind::Byte:
    return "byte";
  case pathtool::PositionKind::None:
    break;
  }
  return nullptr;
}

// Builds the object used for both errors and strict mismatches. The position is added under a key
// that depends on its kind, so a reader never has to guess the unit: a Byte fault at 4 gives
// {"message": ..., "byte": 4}, and a fault of kind None has the message alone.
json Positioned(const std::string &Message, pathtool::PositionKind Kind, std::size_t At) {
  json Object = {{"message", Message}};
  if (const char *Key = PositionKey(Kind)) {
    Object[Key] = At;
  }
  return Object;
}

// The keys are printed in the order they are assigned here, because ordered_json keeps insertion
// order; moving a statement changes the output.
json LineJson(const Request &Given, const pathtool::LineResult &Result,
              std::optional<std::size_t> Number) {
  json Object;
  // Only an input that carries a line number gets the "line" key; for others the key is left out,
  // not set to null.
  if (Number) {
    Object["line"] = *Number;
  }
  Object["input"] = Result.Input;
  // The key follows the direction, "hex" for from-text and "text" for to-text. It is present even
  // when the conversion failed, with null as its value.
  Object[Given.Way == Direction::FromText ? "hex" : "text"] =
      Result.Output ? json(*Result.Output) : json(nullptr);
  // An error outranks a mismatch, so "mismatch" means that the conversion itself went through and
  // only the strict check objected.
  Object["status"] = Result.Error ? "error" : Result.Strict ? "mismatch" : "ok";
  Object["error"] = Result.Error
                        ? Positioned(Result.Error->Message, Result.Error->Kind, Result.Error->At)
                        : json(nullptr);
  // The "strict" key appears only when the check was asked for. It is null whenever no mismatch
  // was recorded, which includes an input that failed earlier, so it has to be read together with
  // "status".
  if (Given.Options.Strict) {
    json Strict = nullptr;
    if (Result.Strict) {
      Strict = Positioned(Result.Strict->Message, Result.Strict->Kind, Result.Strict->At);
      // An empty ReadBack becomes null, so that a consumer doesn't take it for a value that was
      // read back.
      Strict["read_back"] =
          Result.Strict->ReadBack.empty() ? json(nullptr) : json(Result.Strict->ReadBack);
    }
    Object["strict"] = Strict;
  }
  if (Result.LibraryText) {
    Object["library_text"] = *Result.LibraryText;
  }
  return Object;
}

// Prints one input's result; false when it failed or, with --strict, did not read back.
bool Report(const Request &Given, const pathtool::LineResult &Result,
            const pathtool::Input &Source) {
  const std::string Where = pathtool::InputPlace(Source);
  if (Result.Error) {
    tool::PrintMessage(Tool, Where + Result.Error->Message);
  }
  if (Result.Strict) {
    tool::PrintWarning(Tool, Where + Result.Strict->Message);
  }
  // Messages were already written above in both modes; with --json the same facts are repeated
  // inside the object, so standard output can be used by itself.
  if (Given.Json) {
    tool::Emit(sim::DumpJson(LineJson(Given, Result, Source.Number)) + "\n");
  } else {
    tool::Emit(Result.Output.value_or("") + "\n");
  }
  // A mismatch counts as a failure for the exit status although its output, if there is one, has
  // been printed like any other.
  return !Result.Error && !Result.Strict;
}

// Picks the converter for one input. Bytes come first and go straight to text whatever the
// direction; their hex form is passed along to stand as the input's text. Without Bytes, Line must
// be set, because it is dereferenced unchecked.
pathtool::LineResult ConvertInput(const Request &Given, const pathtool::Input &Source) {
  if (Source.Bytes) {
    return pathtool::BytesToText(*Source.Bytes, sim::FormatHex(*Source.Bytes), Given.Options);
  }
  return Given.Way == Direction::FromText ? pathtool::FromText(*Source.Line, Given.Options)
                                          : pathtool::ToText(*Source.Line, Given.Options);
}

// Looks for its input in a fixed order: the --binary file, then the argument, then standard input.
// All three go through Run, so conversion, printing and the verdict are the same wherever the
// input came from, and that verdict becomes the exit status.
int Convert(const Request &Given) {
  const auto Run = [&Given](const pathtool::Input &Source) {
    return Report(Given, ConvertInput(Given, Source), Source);
  };
  if (Given.Binary) {
    const auto Read = pathtool::BinaryInput(*Given.Binary);
    // BinaryInput gives either an input or a message. With the message there is nothing to
    // convert, so no line of output is written.
    if (const auto *Problem = std::get_if<std::string>(&Read)) {
      tool::PrintMessage(Tool, *Problem);
      return tool::ExitFailure;
    }
    return Run(std::get<pathtool::Input>(Read)) ? tool::ExitSuccess : tool::ExitFailure;
  }
  if (Given.Argument && *Given.Argument != "-") {
    // Text is never a dump; hex may be.
    if (Given.Way == Direction::FromText) {
      return Run({*Given.Argument, std::nullopt, std::nullopt, {}}) ? tool::ExitSuccess
                                                                    : tool::ExitFailure;
    }
    // The hex argument may be a whole dump, so it is parsed before it is converted, and that
    // parsing can fail by itself.
    const auto Source = pathtool::ArgumentInput(*Given.Argument);
    if (const auto *Fault = std::get_if<pathtool::Failure>(&Source)) {
      tool::PrintMessage(Tool, Fault->Message);
      // This input never reaches Report, so its message and its empty line of output have to be
      // written here.
      tool::Emit("\n");
      return tool::ExitFailure;
    }
    return Run(std::get<pathtool::Input>(Source)) ? tool::ExitSuccess : tool::ExitFailure;
  }
  // Text is never a dump; hex on standard input may be.
  return pathtool::ForEachStandardInput(Given.Options.Node, Given.Way == Direction::ToText, Run)
             ? tool::ExitSuccess
             : tool::ExitFailure;
}

// Formats a node's type or subtype with at least two digits: 4 gives "0x04" and 31 gives "0x1F".
std::string Hex2(unsigned Value) {
  char Text[8];
  std::snprintf(Text, sizeof(Text), "0x%02X", Value);
  return Text;
}

// Prints one row or one JSON object for each keyword, in the order Keywords() gives them. The
// column titles belong to the table alone; with --json each line must parse by itself.
int ListKeywords(bool Json) {
  const std::vector<pathtool::KeywordInfo> All = pathtool::Keywords();
  if (!Json) {
    char Line[160];
    // The widths 16, 9 and 9 are repeated in the format of the rows below; change both together or
    // the columns no longer line up.
    std::snprintf(Line, sizeof(Line), "%-16s %-9s %-9s %s\n", "KEYWORD", "TYPE", "SUBTYPE",
                  "ARGUMENTS");
    tool::Emit(Line);
  }
  for (const pathtool::KeywordInfo &Keyword : All) {
    std::string Arguments;
    for (const std::string &Name : Keyword.Arguments) {
      // The comma goes before every name but the first, so two names A and B give "A,B" and a
      // keyword without arguments leaves the string empty.
      Arguments += (Arguments.empty() ? "" : ",") + Name;
    }
    if (Json) {
      // Type and SubType are numbers here, not the 0x text of the table, and null where the
      // keyword has no fixed value because an argument supplies it.
      tool::Emit(json{{"keyword", Keyword.Keyword},
                      {"type", Keyword.Type ? json(*Keyword.Type) : json(nullptr)},
                      {"subtype", Keyword.SubType ? json(*Keyword.SubType) : json(nullptr)},
                      {"arguments", Keyword.Arguments}}
                     .dump() +
                 "\n");
      continue;
    }
    // The word "argument" in place of a number says that the value comes from the keyword's own
    // arguments.
    const std::string Type = Keyword.Type ? Hex2(*Keyword.Type) : "argument";
    const std::string SubType = Keyword.SubType ? Hex2(*Keyword.SubType) : "argument";
    char Line[512];
    std::snprintf(Line, sizeof(Line), "%-16s %-9s %-9s %s\n", Keyword.Keyword.c_str(), Type.c_str(),
                  SubType.c_str(), Arguments.empty() ? "(none)" : Arguments.c_str());
    tool::Emit(Line);
  }
  return tool::ExitSuccess;
}

// A positional argument shown by its name alone, as TEXT rather than "TEXT TEXT".
CLI::Option *Positional(CLI::App &Command, const std::string &Name, auto &Value,
                        const std::string &Description) {
  return Command.add_option(Name, Value, Description)->type_name("");
}

// Each subcommand: its definition on the command line, and the run once it was given.
struct Subcommand {
  // Owned by the CLI::App that created it, so it is valid only while that App lives.
  CLI::App *Command;
  // Gives the exit status. The functions below capture their option structs by reference, so those
  // structs must outlive this object, and Run makes sense only after the command line was parsed
  // into them.
  std::function<int()> Run;
};

// Ties the options to Given, which the parser writes to later; nothing is converted until Run is
// called. Way is set here, at definition time, whether or not from-text is the subcommand chosen.
Subcommand DefineFromText(CLI::App &App, Request &Given) {
  Given.Way = Direction::FromText;
  CLI::App *Command =
      App.add_subcommand("from-text", "Print a path's bytes as lowercase hex, end node included.");
  Command->add_flag("--node", Given.Options.Node, "TEXT is one node: print just its bytes");
  Command->add_flag("--strict", Given.Options.Strict,
                    "refuse an argument not read whole, and check that the bytes read back the "
                    "same through their text");
  Command->add_flag("--json", Given.Json, "one JSON object an input line");
  Positional(*Command, "TEXT", Given.Argument,
             "the path text; without it or with -, one text a line on standard input");
  return {Command, [&Given] { return Convert(Given); }};
}

// Like DefineFromText, but with the options that only matter when text is produced, and with
// --binary as a second way to name the input.
Subcommand DefineToText(CLI::App &App, Request &Given) {
  Given.Way = Direction::ToText;
  CLI::App *Command = App.add_subcommand("to-text", "Print the text of a path given in hex.");
  Command->add_flag("--node", Given.Options.Node, "HEX is one node, without an end node");
  Command->add_flag("--display-only", Given.Options.DisplayOnly, "the shorter display forms");
  Command->add_flag("--shortcuts", Given.Options.AllowShortcuts,
                    "shortcut keywords where a kind has them");
  Command->add_flag("--strict", Given.Options.Strict,
                    "check that the text as printed reads back as the bytes given");
  Command->add_flag("--json", Given.Json, "one JSON object an input");
  Command
      ->add_option("--binary", Given.Binary,
                   "read the bytes themselves from FILE (- for standard input) as one input")
      ->type_name("FILE");
  Positional(*Command, "HEX", Given.Argument,
             "the bytes in hex, blanks allowed, or a hex dump; without it or with -, one a line "
             "on standard input");
  return {Command, [&Given] {
            // Convert would quietly prefer the file if both were given, so the pair is turned down
            // before it is called.
            return Given.Binary && Given.Argument
                       ? tool::UsageError(Tool, "give HEX or --binary FILE, not both", "to-text")
                       : Convert(Given);
          }};
}

Subcommand DefineKeywords(CLI::App &App, bool &Json) {
  CLI::App *Command = App.add_subcommand(
      "keywords", "List every keyword with its node Type and SubType and its arguments.");
  Command->add_flag("--json", Json, "one JSON object a keyword");
  return {Command, [&Json] { return ListKeywords(Json); }};
}

Subcommand DefineLoadOption(CLI::App &App, pathtool::LoadOptionCommand &Given) {
  CLI::App *Command =
      App.add_subcommand("load-option", "Print load options (Boot#### variables) field by field.");
  Command->footer(pathtool::help::LoadOption);
  // The option is kept so that --hex can be declared incompatible with it below; the parser then
  // rejects the two together, and RunLoadOption never sees both set.
  CLI::Option *Data =
      Command->add_flag("--data", Given.DataOnly,
                        "each FILE is the variable's data alone, without an attribute word");
  Command->add_flag("--hex", Given.HexDump, "each FILE is a hex dump of its bytes")->excludes(Data);
  Command->add_flag("--json", Given.Json, "one JSON object a file");
  // Required, unlike the positionals of from-text and to-text: standard input is read only when
  // "-" is written out.
  Positional(*Command, "FILE", Given.Files, "efivarfs files, or - for standard input")->required();
  return {Command, [&Given] { return pathtool::RunLoadOption(Given); }};
}

// DIR is optional. Nothing is filled in here when it is missing, so the default named in the help
// text has to agree with what RunBootEntries uses.
Subcommand DefineBootEntries(CLI::App &App, pathtool::BootEntriesCommand &Given) {
  CLI::App *Command = App.add_subcommand(
      "boot-entries", "List a machine's boot configuration from an efivarfs directory.");
  Command->footer(pathtool::help::BootEntries);
  Command->add_flag("--json", Given.Json, "one JSON object");
  Positional(*Command, "DIR", Given.Directory,
             "the efivarfs directory (default /sys/firmware/efi/efivars)");
  return {Command, [&Given] { return pathtool::RunBootEntries(Given); }};
}

Subcommand DefineVariable(CLI::App &App, pathtool::VariableCommand &Given) {
  CLI::App *Command =
      App.add_subcommand("variable", "Decode global variables (efivarfs files) by their names.");
  Command->footer(pathtool::help::Variable);
  Command->add_flag("--json", Given.Json, "one JSON object a file");
  Positional(*Command, "FILE", Given.Files, "efivarfs files of the global variables")->required();
  return {Command, [&Given] { return pathtool::RunVariables(Given); }};
}

Subcommand DefineMakeLoadOption(CLI::App &App, pathtool::MakeLoadOptionCommand &Given) {
  CLI::App *Command =
      App.add_subcommand("make-load-option", "Write the bytes of a load option built from text.");
  Command->footer(pathtool::help::MakeLoadOption);
  Command->add_option("--description", Given.Description, "the entry's description")
      ->required()
      ->type_name("TEXT");
  // Each --path takes exactly one value and repeated ones are gathered in order: "--path A --path
  // B" gives two paths. Without allow_extra_args(false), a list option would also swallow the
  // plain arguments that follow it.
  Command->add_option("--path", Given.Paths, "a whole path as text; repeat for more paths")
      ->required()
      ->allow_extra_args(false)
      ->take_all()
      ->type_name("TEXT");
  Command
      ->add_option("--attributes", Given.Attributes,
                   "the option's Attributes, decimal or 0x hex (default 0x1, ACTIVE)")
      ->type_name("N");
  // Kept for the excludes below: optional data can come from hex or from text, but not from both.
  CLI::Option *Hex = Command
                         ->add_option("--optional-data-hex", Given.OptionalDataHex,
                                      "the optional data in hex, blanks allowed")
                         ->type_name("HEX");
  Command
      ->add_option("--optional-data-text", Given.OptionalDataText,
                   "the optional data as UTF-16 text, no terminator")
      ->excludes(Hex)
      ->type_name("TEXT");
  Command->add_flag("--data", Given.DataOnly, "write the variable's data alone");
  Command->add_flag("--strict", Given.Strict,
                    "also check that each path's bytes read back the same through their text");
  Command->add_option("-o,--output", Given.Output, "the file to write (default standard output)")
      ->type_name("FILE");
  return {Command, [&Given] { return pathtool::RunMakeLoadOption(Given); }};
}

Subcommand DefineExplain(CLI::App &App, pathtool::ExplainCommand &Given) {
  CLI::App *Command = App.add_subcommand(
      "explain", "Show every node and field of a path: offset, width, name, bytes and value.");
  Command->footer(pathtool::help::Explain);
  Command->add_flag("--node", Given.Node, "the input is one node");
  Command->add_flag("--json", Given.Json, "one JSON object an input");
  Command
      ->add_option("--binary", Given.Binary,
                   "read the bytes themselves from FILE (- for standard input)")
      ->type_name("FILE");
  Positional(*Command, "INPUT", Given.Argument,
             "HEX, TEXT or a hex dump; without it or with -, one a line on standard input");
  return {Command, [&Given] {
            // The same rule as in to-text: one input, named in one way, with the conflict reported
            // as a usage error of "explain".
            return Given.Binary && Given.Argument
                       ? tool::UsageError(Tool, "give INPUT or --binary FILE, not both", "explain")
                       : pathtool::RunExplain(Given);
          }};
}

} // namespace

// Defines every subcommand, parses the command line once, then runs the one that was given. The
// order matters: definitions must all be in place before parsing, and the option structs hold
// their values only after it.
int Main(int Count, char **Values) {
  CLI::App App{"Converts UEFI device paths between their bytes (hex) and their text, and reads "
               "and writes boot entries.",
               std::string(Tool)};
  App.set_version_flag("--version", Version);
  // At least one and at most one subcommand, so the loop below can stop at the first that was
  // parsed.
  App.require_subcommand(1, 1);
  App.footer(pathtool::help::Tool);

  // Two separate requests, because both definitions run on every start and each sets Way. With a
  // shared one the later definition would win and from-text would convert as to-text. These
  // structs are declared before Subcommands, whose Run functions refer to them.
  Request FromGiven, ToGiven;
  bool KeywordsJson = false;
  pathtool::LoadOptionCommand LoadOptionGiven;
  pathtool::BootEntriesCommand BootEntriesGiven;
  pathtool::VariableCommand VariableGiven;
  pathtool::MakeLoadOptionCommand MakeGiven;
  pathtool::ExplainCommand ExplainGiven;
  const Subcommand Subcommands[] = {
      DefineFromText(App, FromGiven),           DefineToText(App, ToGiven),
      DefineKeywords(App, KeywordsJson),        DefineLoadOption(App, LoadOptionGiven),
      DefineBootEntries(App, BootEntriesGiven), DefineMakeLoadOption(App, MakeGiven),
      DefineExplain(App, ExplainGiven),         DefineVariable(App, VariableGiven),
  };
  // Adds its commands to the same App, so it has to be constructed before parsing. It is run apart
  // from the array since it is not a Subcommand.
  const pathtool::BootCommandLine Boot(App);
  // A status here means that the program is to end without running a subcommand.
  if (const auto Status = tool::ParseCommandLine(App, Tool, Count, Values)) {
    return *Status;
  }
  for (const Subcommand &Each : Subcommands) {
    if (Each.Command->parsed()) {
      // Run is an argument of FinishOutput, so it has finished writing before FinishOutput is
      // entered, which then settles the final exit status.
      return tool::FinishOutput(Tool, Each.Run());
    }
  }
  if (Boot.Given()) {
    return tool::FinishOutput(Tool, Boot.Run());
  }
  // A fallback for the case that no subcommand was recognised above; the requirement of exactly
  // one should keep control from getting here.
  return tool::FinishOutput(Tool, tool::ExitUsage);
}

// Keeps every exception inside the program. std::exception is caught first because it has a text
// to show; anything else gets the bare message, and both end in ExitFailure.
int main(int Count, char **Values) {
  // Nothing below is meant to throw; should the standard library run out of memory, the user
  // still gets one line and a failure status, not an abort.
  try {
    return Main(Count, Values);
  } catch (const std::exception &Error) {
    tool::PrintMessage(Tool, std::string("internal error: ") + Error.what());
  } catch (...) {
    tool::PrintMessage(Tool, "internal error");
  }
  return tool::ExitFailure;
}
