// What the command-line tools share: messages on one line that begin with the tool's name, exit
// statuses, usage errors told in the tool's own words, and standard output checked at exit.
#pragma once

#include "sim/Text.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tool {

constexpr int ExitSuccess = 0;
constexpr int ExitFailure = 1; // a file, an input line or the output failed
constexpr int ExitUsage = 2;   // the command line is wrong

// A usage error found by the tool's own checks during parsing, told in the tool's words.
struct UsageMistake : CLI::ParseError {
  explicit UsageMistake(std::string Message)
      : CLI::ParseError("UsageMistake", std::move(Message), CLI::ExitCodes::ValidationError) {}
};

// One line on stderr: "devpath: ...", with whatever the user gave made safe to print.
inline void PrintMessage(std::string_view Tool, std::string_view Message) {
  std::cerr << Tool << ": " << sim::EscapeForMessage(Message) << "\n";
}

inline void PrintWarning(std::string_view Tool, std::string_view Message) {
  std::cerr << Tool << ": warning: " << sim::EscapeForMessage(Message) << "\n";
}

// Standard output, written through one place so that the first failed write (a full disk, a
// closed pipe) is remembered with its reason, and the tool can end in failure: output that was
// lost must not end in success.
inline int &OutputError() {
  static int Error = 0;
  return Error;
}

inline void Emit(std::string_view Text, bool Flush = false) {
  const bool Written = std::fwrite(Text.data(), 1, Text.size(), stdout) == Text.size() &&
                       (!Flush || std::fflush(stdout) == 0);
  if (!Written && OutputError() == 0) {
    OutputError() = errno != 0 ? errno : EIO;
  }
}

// Flushes standard output; a write that failed on the way or now gives a message and status 1.
inline int FinishOutput(std::string_view Tool, int Status) {
  std::cout.flush();
  if (!std::cout && OutputError() == 0) {
    OutputError() = errno != 0 ? errno : EIO;
  }
  Emit("", true);
  if (std::ferror(stdout) != 0 && OutputError() == 0) {
    OutputError() = EIO;
  }
  if (OutputError() != 0) {
    std::cerr << Tool << ": standard output: cannot write: " << std::strerror(OutputError())
              << "\n";
    return Status == ExitSuccess ? ExitFailure : Status;
  }
  return Status;
}

// Arguments left over after parsing, in the order given: an unknown option, or words no option
// or argument takes.
inline std::optional<std::string> ExtrasMessage(const std::vector<std::string> &Extras) {
  std::vector<std::string> Words;
  for (const std::string &Extra : Extras) {
    if (Extra == "--") {
      continue;
    }
    if (Extra.size() > 1 && Extra[0] == '-') {
      return "unknown option " + Extra.substr(0, Extra.find('='));
    }
    Words.push_back(Extra);
  }
  if (Words.empty()) {
    return std::nullopt;
  }
  std::string Message = Words.size() == 1 ? "unexpected argument" : "unexpected arguments";
  for (const std::string &Word : Words) {
    Message += " '" + Word + "'";
  }
  return Message;
}

// Every leftover of the app and of each subcommand it parsed, in order.
inline std::vector<std::string> AllExtras(const CLI::App &App) {
  std::vector<std::string> Extras = App.remaining();
  for (const CLI::App *Sub : App.get_subcommands()) {
    for (const std::string &Extra : AllExtras(*Sub)) {
      Extras.push_back(Extra);
    }
  }
  return Extras;
}

inline void AllowExtrasEverywhere(CLI::App &App) {
  App.allow_extras();
  for (CLI::App *Sub : App.get_subcommands([](CLI::App *) { return true; })) {
    AllowExtrasEverywhere(*Sub);
  }
}

// A usage error: one line, the tool's name first, a pointer to the help of the subcommand it
// concerns (or the tool's own), exit status 2.
inline int UsageError(std::string_view Tool, std::string_view Message,
                      std::string_view Subcommand = {}) {
  const std::string Help =
      std::string(Tool) + (Subcommand.empty() ? "" : " " + std::string(Subcommand)) + " --help";
  PrintMessage(Tool, std::string(Message) + " (see " + Help + ")");
  return ExitUsage;
}

// A parser's message in the words of the command line: "--path: 1 required TEXT missing" is
// "--path needs a value"; "FILE is required" stays.
inline std::string PlainUsageMessage(std::string Message) {
  const std::size_t Colon = Message.find(": ");
  const std::size_t Required = Message.find(" required ");
  if (Colon != std::string::npos && Required != std::string::npos &&
      Message.ends_with(" missing")) {
    return Message.substr(0, Colon) + " needs a value";
  }
  if (Message.starts_with("The following argument was not expected: ")) {
    return "unexpected argument '" + Message.substr(42) + "'";
  }
  return Message;
}

// The subcommand being parsed when a usage error came, by name, with those above it below App
// ("boot show"); empty for App itself.
inline std::string ParsedSubcommand(const CLI::App &App) {
  std::string Names;
  for (const CLI::App *At = &App; !At->get_subcommands().empty();) {
    At = At->get_subcommands().back();
    Names += (Names.empty() ? "" : " ") + At->get_name();
  }
  return Names;
}

// Parses the command line. Help and version print and give 0; a usage error prints one line and
// gives 2; none of them returns nullopt, and the tool goes on. Unknown options are told apart
// from stray words, and both are reported before anything else.
inline std::optional<int> ParseCommandLine(CLI::App &App, std::string_view Tool, int Count,
                                           char **Values) {
  AllowExtrasEverywhere(App);
  App.get_formatter()->label("REQUIRED", "(required)");
  try {
    App.parse(Count, Values);
  } catch (const CLI::CallForHelp &) {
    // A subcommand's --help shows that subcommand; the tool's own shows everything.
    // A subcommand's own subcommand ("devpath boot create --help") shows the innermost, its
    // usage line naming the whole command ("Usage: devpath boot create [OPTIONS]").
    CLI::App *Shown = &App;
    std::string Command;
    while (!Shown->get_subcommands().empty()) {
      Command += (Command.empty() ? "" : " ") + Shown->get_name();
      Shown = Shown->get_subcommands().back();
    }
    Emit(Shown == &App ? App.help("", CLI::AppFormatMode::All) : Shown->help(Command));
    return FinishOutput(Tool, ExitSuccess);
  } catch (const CLI::CallForVersion &Version) {
    Emit(std::string(Version.what()) + "\n");
    return FinishOutput(Tool, ExitSuccess);
  } catch (const CLI::ParseError &Error) {
    const std::string Subcommand = ParsedSubcommand(App);
    if (const auto Extras = ExtrasMessage(AllExtras(App))) {
      return UsageError(Tool, *Extras, Subcommand);
    }
    std::string Message = PlainUsageMessage(Error.what());
    if (Message == "A subcommand is required") {
      std::string Names;
      for (const CLI::App *Sub : App.get_subcommands([](CLI::App *) { return true; })) {
        if (!Sub->get_name().empty()) {
          Names += (Names.empty() ? "" : ", ") + Sub->get_name();
        }
      }
      Message = "a subcommand is required (" + Names + ")";
    }
    return UsageError(Tool, Message, Subcommand);
  }
  if (const auto Extras = ExtrasMessage(AllExtras(App))) {
    return UsageError(Tool, *Extras, ParsedSubcommand(App));
  }
  return std::nullopt;
}

} // namespace tool
