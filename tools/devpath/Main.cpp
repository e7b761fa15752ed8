// devpath: device path bytes and text, both ways, for firmware engineers.
//
//   devpath from-text 'PciRoot(0x0)/Pci(0x1F,0x2)'    ->
//   02010c00d041030a0000000001010600021f7fff0400 devpath to-text
//   02010c00d041030a0000000001010600021f7fff0400   -> PciRoot(0x0)/Pci(0x1F,0x2)
//
// Without TEXT or HEX, each line of standard input is converted in turn. A line that cannot be
// converted prints one message on standard error, and the exit status is 1.
#include "Conversions.h"

#include <CLI/CLI.hpp>

#include <functional>
#include <iostream>
#include <optional>

namespace {

// Converts the one argument, or every line of standard input. Returns the exit status.
int Run(const std::optional<std::string> &Argument,
        const std::function<pathtool::Result(const std::string &)> &Convert) {
  int Status = 0;
  const auto Emit = [&](const std::string &Input, const std::string &Where) {
    const pathtool::Result Output = Convert(Input);
    if (const auto *Fault = std::get_if<pathtool::Failure>(&Output)) {
      std::cerr << "devpath: " << Where << Fault->Message << "\n";
      Status = 1;
    } else {
      std::cout << std::get<std::string>(Output) << "\n";
    }
  };
  if (Argument) {
    Emit(*Argument, "");
    return Status;
  }
  std::string Line;
  for (std::size_t Number = 1; std::getline(std::cin, Line); ++Number) {
    if (!Line.empty() && Line.back() == '\r') {
      Line.pop_back();
    }
    Emit(Line, "line " + std::to_string(Number) + ": ");
  }
  return Status;
}

} // namespace

int main(int argc, char **argv) {
  CLI::App App{"Converts UEFI device paths between their bytes (hex) and their text."};
  App.require_subcommand(1);

  bool FromNode = false;
  std::optional<std::string> Text;
  CLI::App *FromText =
      App.add_subcommand("from-text", "Print a path's bytes as lowercase hex, end node included.");
  FromText->add_flag("--node", FromNode, "TEXT is one node: print just its bytes");
  FromText->add_option("TEXT", Text, "The path text; without it, one text a line on stdin");

  pathtool::TextOptions Options;
  std::optional<std::string> Hex;
  CLI::App *ToText = App.add_subcommand("to-text", "Print the text of a path given in hex.");
  ToText->add_flag("--node", Options.Node, "HEX is one node, without an end node");
  ToText->add_flag("--display-only", Options.DisplayOnly, "the shorter display forms");
  ToText->add_flag("--shortcuts", Options.AllowShortcuts,
                   "shortcut keywords where a kind has them");
  ToText->add_option("HEX", Hex,
                     "The bytes in hex, blanks allowed; without it, one a line on stdin");

  CLI11_PARSE(App, argc, argv);
  if (FromText->parsed()) {
    return Run(Text, [&](const std::string &Line) { return pathtool::TextToHex(Line, FromNode); });
  }
  return Run(Hex, [&](const std::string &Line) { return pathtool::HexToText(Line, Options); });
}
