// devpath: device path bytes and text, both ways, and the boot entries built on them, for
// firmware engineers.
//
//   devpath from-text 'PciRoot(0x0)/Pci(0x1F,0x2)'  -> 02010c00d041030a0000000001010600021f7fff0400
//   devpath to-text 02010c00d041030a0000000001010600021f7fff0400  ->  PciRoot(0x0)/Pci(0x1F,0x2)
//   devpath keywords                   ->  every keyword, its node and arguments
//   devpath load-option FILE           ->  a Boot#### variable field by field
//   devpath boot-entries [DIR]         ->  BootCurrent, BootNext, Timeout, BootOrder and entries
//   devpath make-load-option ...       ->  the bytes of a load option built from text
//   devpath explain HEX|TEXT           ->  every node and field of a path, byte by byte
//   devpath boot list|create|order|... ->  a machine's boot configuration, read and changed
//
// Without TEXT or HEX (or with "-"), each line of standard input is converted in turn, and each
// gives one line of output: a line that cannot be converted gives an empty line, and its error
// goes to standard error with the line's number.
#include "BootCommandLine.h"
#include "BootCommands.h"
#include "Conversions.h"

#include "tools/CommandLine.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <iostream>

namespace {

constexpr std::string_view Tool = pathtool::ToolName;
constexpr const char *Version = "devpath " RC_VERSION;

using json = nlohmann::ordered_json;

enum class Direction { FromText, ToText };

struct Request {
  Direction Way = Direction::FromText;
  pathtool::TextOptions Options;
  bool Json = false;
  std::optional<std::string> Argument;
};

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

json Positioned(const std::string &Message, pathtool::PositionKind Kind, std::size_t At) {
  json Object = {{"message", Message}};
  if (const char *Key = PositionKey(Kind)) {
    Object[Key] = At;
  }
  return Object;
}

json LineJson(const Request &Given, const pathtool::LineResult &Result,
              std::optional<std::size_t> Number) {
  json Object;
  if (Number) {
    Object["line"] = *Number;
  }
  Object["input"] = Result.Input;
  Object[Given.Way == Direction::FromText ? "hex" : "text"] =
      Result.Output ? json(*Result.Output) : json(nullptr);
  Object["status"] = Result.Error ? "error" : Result.Strict ? "mismatch" : "ok";
  Object["error"] = Result.Error
                        ? Positioned(Result.Error->Message, Result.Error->Kind, Result.Error->At)
                        : json(nullptr);
  if (Given.Options.Strict) {
    json Strict = nullptr;
    if (Result.Strict) {
      Strict = Positioned(Result.Strict->Message, Result.Strict->Kind, Result.Strict->At);
      Strict["read_back"] =
          Result.Strict->ReadBack.empty() ? json(nullptr) : json(Result.Strict->ReadBack);
    }
    Object["strict"] = Strict;
  }
  return Object;
}

// Converts one line and writes its output line; false when it failed or, with --strict, did not
// read back.
bool ConvertLine(const Request &Given, const std::string &Text, std::optional<std::size_t> Number) {
  const pathtool::LineResult Result = Given.Way == Direction::FromText
                                          ? pathtool::FromText(Text, Given.Options)
                                          : pathtool::ToText(Text, Given.Options);
  const std::string Where = Number ? "line " + std::to_string(*Number) + ": " : "";
  if (Result.Error) {
    tool::PrintMessage(Tool, Where + Result.Error->Message);
  }
  if (Result.Strict) {
    tool::PrintWarning(Tool, Where + Result.Strict->Message);
  }
  if (Given.Json) {
    tool::Emit(
        LineJson(Given, Result, Number).dump(-1, ' ', false, json::error_handler_t::replace) +
        "\n");
  } else {
    tool::Emit(Result.Output.value_or("") + "\n");
  }
  return !Result.Error && !Result.Strict;
}

int Convert(const Request &Given) {
  if (Given.Argument && *Given.Argument != "-") {
    return ConvertLine(Given, *Given.Argument, std::nullopt) ? tool::ExitSuccess
                                                             : tool::ExitFailure;
  }
  bool AllConverted = true;
  std::string Text;
  for (std::size_t Number = 1; std::getline(std::cin, Text); ++Number) {
    AllConverted = ConvertLine(Given, Text, Number) && AllConverted;
  }
  if (std::cin.bad()) {
    tool::PrintMessage(Tool, "standard input: cannot read");
    return tool::ExitFailure;
  }
  return AllConverted ? tool::ExitSuccess : tool::ExitFailure;
}

std::string Hex2(unsigned Value) {
  char Text[8];
  std::snprintf(Text, sizeof(Text), "0x%02X", Value);
  return Text;
}

int ListKeywords(bool Json) {
  const std::vector<pathtool::KeywordInfo> All = pathtool::Keywords();
  if (!Json) {
    char Line[160];
    std::snprintf(Line, sizeof(Line), "%-16s %-9s %-9s %s\n", "KEYWORD", "TYPE", "SUBTYPE",
                  "ARGUMENTS");
    tool::Emit(Line);
  }
  for (const pathtool::KeywordInfo &Keyword : All) {
    std::string Arguments;
    for (const std::string &Name : Keyword.Arguments) {
      Arguments += (Arguments.empty() ? "" : ",") + Name;
    }
    if (Json) {
      tool::Emit(json{{"keyword", Keyword.Keyword},
                      {"type", Keyword.Type ? json(*Keyword.Type) : json(nullptr)},
                      {"subtype", Keyword.SubType ? json(*Keyword.SubType) : json(nullptr)},
                      {"arguments", Keyword.Arguments}}
                     .dump() +
                 "\n");
      continue;
    }
    const std::string Type = Keyword.Type ? Hex2(*Keyword.Type) : "argument";
    const std::string SubType = Keyword.SubType ? Hex2(*Keyword.SubType) : "argument";
    char Line[512];
    std::snprintf(Line, sizeof(Line), "%-16s %-9s %-9s %s\n", Keyword.Keyword.c_str(), Type.c_str(),
                  SubType.c_str(), Arguments.empty() ? "(none)" : Arguments.c_str());
    tool::Emit(Line);
  }
  return tool::ExitSuccess;
}

constexpr const char *Footer = R"TEXT(
from-text and to-text take TEXT or HEX as one argument, or, without it or with "-", one a line
on standard input. Each line is trimmed of surrounding blanks (spaces, tabs) and its line end
(CR, LF) before it is converted, must be valid UTF-8 and must not hold a NUL. Each input line gives exactly one output
line; a line that cannot be converted gives an empty line (or, with --json, an object whose
"status" is "error"), and its error goes to standard error as "devpath: line N: ...", naming the
column (a character, from 1), the byte column (for bytes that are not UTF-8) or the byte of the
path (from 0) at fault. Keywords match exactly and case-sensitively; `devpath keywords` lists
them. A number that does not scan reads as its scanner gives it (Pci(zz,0x2) is Pci(0x0,0x2));
--strict is the check that tells you.

--strict converts the result back the other way: from-text writes the bytes as text again and
compares that canonical text (with or without shortcut keywords) with the text given; to-text reads the text again and compares the
bytes. A difference prints "devpath: warning: ..." naming where they differ, and the exit status
is 1. Without --strict nothing is checked and conversions are exactly as the library gives them.

--json prints one object a line: "line" (for standard input), "input", "hex" (from-text) or
"text" (to-text), "status" ("ok", "error" or "mismatch"), "error" (null, or "message" with
"column", "byte_column" or "byte"), and with --strict "strict" (null, or "message", "read_back"
and "column" or "byte").

Boot entries: load-option prints a Boot#### variable field by field (an efivarfs file, or with
--data the variable's data alone); boot-entries lists a machine's boot configuration from an
efivarfs directory; make-load-option writes the bytes of a load option built from text; explain
shows every node and field of a path with its offset, width, raw bytes and value. Each has its
own --help.

Examples:
  devpath from-text 'PciRoot(0x0)/Pci(0x1F,0x2)'
  devpath to-text '02010c00 d041030a 00000000 01010600 021f 7fff0400'
  devpath from-text --node 'Pci(0x1F,0x2)'
  printf 'Pci(zz,0x2)\n' | devpath from-text --node --strict
  devpath to-text --json - < paths.hex
  devpath keywords
  devpath load-option /sys/firmware/efi/efivars/Boot0001-8be4df61-93ca-11d2-aa0d-00e098032b8c
  devpath boot-entries --json
  devpath make-load-option --description 'Shell' --path 'PciRoot(0x0)/Pci(0x1F,0x2)' -o boot.var
  devpath explain 'PciRoot(0x0)/Pci(0x1F,0x2)'

Exit status: 0 every conversion succeeded; 1 an input line failed, a --strict check found a
difference, a load option or boot entry was refused, a file could not be read or written, or
standard input or output failed; 2 the command line is wrong.
)TEXT";

constexpr const char *LoadOptionFooter = R"TEXT(
FILE (or - for standard input) is an efivarfs file: a 4-byte little-endian attribute word, then
the variable's data. With --data it is the data alone, as a shell dump or an event log gives it.
The output shows the attributes and their flags, the description, each path's text (path 0 is
the one that boots; paths are written with shortcuts allowed), the optional data in hex and,
when it is printable ASCII or UTF-16, as text, and the variable's attributes.

--json prints one object: "attributes" (a number), "description", "paths" (one text a path),
"optional_data_hex" (lower case, empty for none) and "variable_attributes" (null with --data).

A refused option prints one line naming what is wrong and its byte in the load option (and in
the file), and exits with 1.
)TEXT";

constexpr const char *BootEntriesFooter = R"TEXT(
DIR defaults to /sys/firmware/efi/efivars; its files are named <Name>-<GUID>, the GUID in lower
case, and hold a 4-byte attribute word, then the data. The global variables
(8be4df61-93ca-11d2-aa0d-00e098032b8c) BootCurrent, BootNext, Timeout and BootOrder are shown,
then every Boot#### entry: those in BootOrder first, in its order, then the rest by number, with
the current one marked. An entry BootOrder lists without a variable is shown as missing. A
damaged variable is reported on its own line, and on standard error, and the listing goes on;
the exit status is then 1.

--json prints one object: "boot_current", "boot_next", "timeout" (numbers or null),
"boot_order" (an array or null), "entries" (each with "number", "name", "current",
"in_boot_order", "status" ok, missing or damaged, "error", and "option" as load-option --json
prints it) and "problems" (damaged global variables).
)TEXT";

constexpr const char *MakeLoadOptionFooter = R"TEXT(
Each --path is one whole path in the text from-text reads; together they are the FilePathList,
the first being the path that boots. --attributes is the load option's Attributes (default 0x1,
ACTIVE), decimal or 0x hex. --optional-data-text is written as UTF-16 little-endian characters
without a terminator. The output is an efivarfs file (the attribute word 0x7: non-volatile,
boot-service and runtime access, then the data), or with --data the data alone; -o replaces FILE
atomically, and without -o the bytes go to standard output, which must not be a terminal.
--strict refuses a path whose bytes do not read back as the text given.

To add the entry on a machine (as root), write the file into efivarfs in one write:
  devpath make-load-option --description 'Linux' --path 'HD(...)/\EFI\Linux\grubx64.efi' -o x
  cat x > /sys/firmware/efi/efivars/Boot0007-8be4df61-93ca-11d2-aa0d-00e098032b8c
then put 0007 into BootOrder.
)TEXT";

constexpr const char *ExplainFooter = R"TEXT(
The input is HEX when it holds only hex digits and blanks, else TEXT (a path, or with --node
one node, as from-text reads it; a file path made of hex digits alone can be written with a
leading backslash). For each node: its offset, Type, SubType, kind and Length, then every field
of its kind (byte offset in the path, offset in the node, width, name, raw bytes, value), then
its text. A kind without a description shows its data bytes. Nothing past a node's Length or
past the input is read: a short node shows what is there and names what is missing. A fault
(a Length below 4, a node past the input, no end node, bytes after it) is reported on standard
error with its byte, and the exit status is 1. Without HEX or TEXT, or with -, each line of
standard input is explained in turn.
)TEXT";

} // namespace

int Main(int Count, char **Values) {
  CLI::App App{"Converts UEFI device paths between their bytes (hex) and their text, and reads "
               "and writes boot entries.",
               std::string(Tool)};
  App.set_version_flag("--version", Version);
  App.require_subcommand(1, 1);
  App.footer(Footer);

  Request FromGiven, ToGiven;
  FromGiven.Way = Direction::FromText;
  ToGiven.Way = Direction::ToText;
  CLI::App *FromText =
      App.add_subcommand("from-text", "Print a path's bytes as lowercase hex, end node included.");
  FromText->add_flag("--node", FromGiven.Options.Node, "TEXT is one node: print just its bytes");
  FromText->add_flag("--strict", FromGiven.Options.Strict,
                     "check that the bytes read back as the text given");
  FromText->add_flag("--json", FromGiven.Json, "one JSON object an input line");
  FromText->add_option("TEXT", FromGiven.Argument,
                       "the path text; without it or with -, one text a line on stdin");

  CLI::App *ToText = App.add_subcommand("to-text", "Print the text of a path given in hex.");
  ToText->add_flag("--node", ToGiven.Options.Node, "HEX is one node, without an end node");
  ToText->add_flag("--display-only", ToGiven.Options.DisplayOnly, "the shorter display forms");
  ToText->add_flag("--shortcuts", ToGiven.Options.AllowShortcuts,
                   "shortcut keywords where a kind has them");
  ToText->add_flag("--strict", ToGiven.Options.Strict,
                   "check that the text reads back as the bytes given");
  ToText->add_flag("--json", ToGiven.Json, "one JSON object an input line");
  ToText->add_option("HEX", ToGiven.Argument,
                     "the bytes in hex, blanks allowed; without it or with -, one a line on stdin");

  bool KeywordsJson = false;
  CLI::App *KeywordList = App.add_subcommand(
      "keywords", "List every keyword with its node Type and SubType and its arguments.");
  KeywordList->add_flag("--json", KeywordsJson, "one JSON object a keyword");

  pathtool::LoadOptionCommand LoadOptionGiven;
  CLI::App *LoadOption = App.add_subcommand(
      "load-option", "Print a load option (a Boot#### variable) field by field.");
  LoadOption->footer(LoadOptionFooter);
  LoadOption->add_flag("--data", LoadOptionGiven.DataOnly,
                       "FILE is the variable's data alone, without an attribute word");
  LoadOption->add_flag("--json", LoadOptionGiven.Json, "one JSON object");
  LoadOption->add_option("FILE", LoadOptionGiven.File, "an efivarfs file, or - for stdin")
      ->required();

  pathtool::BootEntriesCommand BootEntriesGiven;
  CLI::App *BootEntries = App.add_subcommand(
      "boot-entries", "List a machine's boot configuration from an efivarfs directory.");
  BootEntries->footer(BootEntriesFooter);
  BootEntries->add_flag("--json", BootEntriesGiven.Json, "one JSON object");
  BootEntries->add_option("DIR", BootEntriesGiven.Directory,
                          "the efivarfs directory (default /sys/firmware/efi/efivars)");

  pathtool::MakeLoadOptionCommand MakeGiven;
  CLI::App *Make =
      App.add_subcommand("make-load-option", "Write the bytes of a load option built from text.");
  Make->footer(MakeLoadOptionFooter);
  Make->add_option("--description", MakeGiven.Description, "the entry's description")->required();
  Make->add_option("--path", MakeGiven.Paths, "a whole path as text; repeat for more paths")
      ->required()
      ->allow_extra_args(false)
      ->take_all();
  Make->add_option("--attributes", MakeGiven.Attributes,
                   "the option's Attributes, decimal or 0x hex (default 0x1, ACTIVE)");
  CLI::Option *Hex = Make->add_option("--optional-data-hex", MakeGiven.OptionalDataHex,
                                      "the optional data in hex, blanks allowed");
  Make->add_option("--optional-data-text", MakeGiven.OptionalDataText,
                   "the optional data as UTF-16 text, no terminator")
      ->excludes(Hex);
  Make->add_flag("--data", MakeGiven.DataOnly, "write the variable's data alone");
  Make->add_flag("--strict", MakeGiven.Strict,
                 "refuse a path whose bytes do not read back as its text");
  Make->add_option("-o,--output", MakeGiven.Output, "the file to write (default stdout)");

  pathtool::ExplainCommand ExplainGiven;
  CLI::App *Explain = App.add_subcommand(
      "explain", "Show every node and field of a path: offset, width, name, bytes and value.");
  Explain->footer(ExplainFooter);
  Explain->add_flag("--node", ExplainGiven.Node, "the input is one node");
  Explain->add_option("INPUT", ExplainGiven.Argument,
                      "HEX or TEXT; without it or with -, one a line on stdin");

  const pathtool::BootCommandLine Boot(App);

  if (const auto Status = tool::ParseCommandLine(App, Tool, Count, Values)) {
    return *Status;
  }
  int Status = tool::ExitSuccess;
  if (KeywordList->parsed()) {
    Status = ListKeywords(KeywordsJson);
  } else if (LoadOption->parsed()) {
    Status = pathtool::RunLoadOption(LoadOptionGiven);
  } else if (BootEntries->parsed()) {
    Status = pathtool::RunBootEntries(BootEntriesGiven);
  } else if (Make->parsed()) {
    Status = pathtool::RunMakeLoadOption(MakeGiven);
  } else if (Explain->parsed()) {
    Status = pathtool::RunExplain(ExplainGiven);
  } else if (Boot.Given()) {
    Status = Boot.Run();
  } else {
    Status = Convert(FromText->parsed() ? FromGiven : ToGiven);
  }
  return tool::FinishOutput(Tool, Status);
}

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
