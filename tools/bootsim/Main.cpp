// bootsim: runs the driver image in the firmware simulation over a sequence of boots, with the
// platform's variables kept in a JSON store file from boot to boot and from run to run.
//
//   bootsim --image FILE --nvram STORE.json [--json] [--trace] boot [OPTIONS] [boot ...]
//
// Every argument is checked, the image validated and the store read before the first boot, so a
// mistake anywhere leaves the store file as it was. After each boot the store is written back
// atomically.
#include "sim/ImageBoot.h"
#include "sim/PeLoader.h"
#include "sim/StoreFile.h"
#include "tools/bootsim/Report.h"

#include <CLI/CLI.hpp>

#include <fstream>
#include <iostream>
#include <iterator>
#include <map>

namespace {

struct Arguments {
  std::string ImagePath;
  std::string StorePath;
  bool Json = false;
  bool Trace = false;
  std::vector<sim::BootOptions> Boots;
};

// The options of the boot being parsed, reset after each "boot" group.
struct BootArguments {
  std::string ResultsHex;
  std::string ResultsFile;
  std::string ResultsReady = "after-load";
  std::string ConfigChange = "never";
  std::string Reuse = "on";
  bool NoLockProtocol = false;
  std::vector<std::string> Faults;
};

const std::map<std::string, sim::Timing> Timings = {{"before-load", sim::Timing::BeforeLoad},
                                                    {"after-load", sim::Timing::AfterLoad},
                                                    {"never", sim::Timing::Never}};
const std::map<std::string, sim::ReuseHob> ReuseHobs = {
    {"on", sim::ReuseHob::On}, {"off", sim::ReuseHob::Off}, {"absent", sim::ReuseHob::Absent}};

template <typename Value> std::vector<std::string> Keys(const std::map<std::string, Value> &Map) {
  std::vector<std::string> Names;
  for (const auto &[Name, Unused] : Map) {
    Names.push_back(Name);
  }
  return Names;
}

sim::Bytes ReadResultsFile(const std::string &Path) {
  std::ifstream Stream(Path, std::ios::binary);
  if (!Stream) {
    throw CLI::ValidationError("--results-file", "cannot read " + Path);
  }
  return sim::Bytes(std::istreambuf_iterator<char>(Stream), std::istreambuf_iterator<char>());
}

// "GetVariable" or "GetVariable:3": the service as the tables name it, and which of its calls.
sim::PlannedFault ParseFault(const std::string &Text) {
  sim::PlannedFault Fault;
  const std::size_t Colon = Text.find(':');
  Fault.Service = Text.substr(0, Colon);
  const auto &Names = sim::Firmware::ServiceNames();
  if (std::find(Names.begin(), Names.end(), Fault.Service) == Names.end()) {
    std::string Known;
    for (const std::string &Name : Names) {
      Known += (Known.empty() ? "" : ", ") + Name;
    }
    throw CLI::ValidationError("--fail",
                               "unknown service '" + Fault.Service + "' (one of " + Known + ")");
  }
  if (Colon != std::string::npos) {
    const std::string Number = Text.substr(Colon + 1);
    if (Number.empty() || Number.size() > 9 ||
        Number.find_first_not_of("0123456789") != std::string::npos || std::stoul(Number) == 0) {
      throw CLI::ValidationError("--fail", "'" + Number + "' is not a call number from 1 up");
    }
    Fault.Nth = std::stoul(Number);
  }
  return Fault;
}

sim::BootOptions ToBootOptions(const BootArguments &Given) {
  sim::BootOptions Options;
  if (!Given.ResultsHex.empty()) {
    Options.Results = sim::ParseHex(Given.ResultsHex);
    if (!Options.Results) {
      throw CLI::ValidationError("--results-hex",
                                 "'" + Given.ResultsHex + "' is not an even run of hex digits");
    }
  } else if (!Given.ResultsFile.empty()) {
    Options.Results = ReadResultsFile(Given.ResultsFile);
  }
  if (Options.Results && Options.Results->empty()) {
    throw CLI::ValidationError("--results", "a published results blob holds at least one byte");
  }
  Options.ResultsReady = Timings.at(Given.ResultsReady);
  Options.ConfigChange = Timings.at(Given.ConfigChange);
  Options.Reuse = ReuseHobs.at(Given.Reuse);
  Options.LockProtocol = !Given.NoLockProtocol;
  for (const std::string &Fault : Given.Faults) {
    Options.Faults.push_back(ParseFault(Fault));
  }
  return Options;
}

void AddBootOptions(CLI::App &Boot, BootArguments &Given) {
  auto *Hex = Boot.add_option("--results-hex", Given.ResultsHex,
                              "the results blob the producer publishes, as hex");
  auto *File = Boot.add_option("--results-file", Given.ResultsFile,
                               "the results blob the producer publishes, from a file");
  Hex->excludes(File);
  Boot.add_option("--results-ready", Given.ResultsReady,
                  "when ResultsReadyProtocol is installed (default after-load)")
      ->check(CLI::IsMember(Keys(Timings)));
  Boot.add_option("--config-change", Given.ConfigChange,
                  "when ConfigChangeProtocol is installed (default never)")
      ->check(CLI::IsMember(Keys(Timings)));
  Boot.add_option("--reuse", Given.Reuse,
                  "the reuse HOB: ReuseEnabled 1 (on), 0 (off), or no HOB (absent)")
      ->check(CLI::IsMember(Keys(ReuseHobs)));
  Boot.add_flag("--no-lock-protocol", Given.NoLockProtocol,
                "the variable lock protocol is not installed");
  Boot.add_option("--fail", Given.Faults,
                  "CALL[:N]: the Nth call (default 1st) of a firmware service fails");
}

// Parses the command line; a usage error is thrown as CLI11 reports it.
Arguments ParseArguments(CLI::App &App, int Count, char **Values) {
  Arguments Parsed;
  App.add_option("--image", Parsed.ImagePath, "the driver image (PE32+)")->required();
  App.add_option("--nvram", Parsed.StorePath, "the variable store file (JSON)")->required();
  App.add_flag("--json", Parsed.Json, "one JSON object a boot, one a line");
  App.add_flag("--trace", Parsed.Trace, "list every firmware call of each boot");
  App.require_subcommand(1, 0);

  CLI::App *Boot = App.add_subcommand("boot", "one boot; repeat for a sequence of boots");
  // Each "boot" group is parsed on its own: its callback runs at its end, takes the values and
  // puts the defaults back for the next group.
  Boot->immediate_callback();
  Boot->fallthrough();
  auto Given = std::make_shared<BootArguments>();
  AddBootOptions(*Boot, *Given);
  Boot->callback([&Parsed, Given] {
    Parsed.Boots.push_back(ToBootOptions(*Given));
    *Given = BootArguments{};
  });
  App.parse(Count, Values);
  return Parsed;
}

int Fail(const std::string &Message) {
  std::cerr << "bootsim: " << Message << "\n";
  return 1;
}

int RunBoots(const Arguments &Given) {
  const sim::ImageFileResult Image = sim::ReadImageFile(Given.ImagePath);
  if (!Image.File) {
    return Fail(Image.Error);
  }
  // The whole image is checked, relocations included, before the store is touched.
  if (const sim::LoadResult Check = sim::LoadPeImage(*Image.File, sim::MapMode::DataOnly);
      !Check.Image) {
    return Fail(Given.ImagePath + ": " + Check.Error);
  }
  sim::StoreReadResult Read = sim::ReadStoreFile(Given.StorePath);
  if (!Read.Store) {
    return Fail(Read.Error);
  }
  sim::VariableStore &Store = *Read.Store;
  int Number = 0;
  for (const sim::BootOptions &Options : Given.Boots) {
    ++Number;
    sim::ImageBootResult Booted = sim::BootImage(Store, Options, *Image.File, Given.ImagePath);
    if (!Booted.Report) {
      return Fail(Booted.Error);
    }
    if (std::string Error = sim::WriteStoreFile(Given.StorePath, Store); !Error.empty()) {
      return Fail(Error);
    }
    const bootsim::ReportedBoot Boot{Number, *Booted.Report, Store};
    if (Given.Json) {
      std::cout << bootsim::BootJson(Boot, Given.Trace).dump() << std::endl;
    } else {
      bootsim::PrintBootText(std::cout, Boot, Given.Trace);
      std::cout << std::endl;
    }
  }
  return 0;
}

} // namespace

int main(int Count, char **Values) {
  CLI::App App{"Runs the results cache driver image in the firmware simulation over a sequence "
               "of boots, keeping the platform's variables in a JSON store file."};
  Arguments Given;
  try {
    Given = ParseArguments(App, Count, Values);
  } catch (const CLI::CallForHelp &Help) {
    return App.exit(Help);
  } catch (const CLI::ParseError &Error) {
    std::cerr << "bootsim: " << Error.what() << " (see --help)\n";
    return 2;
  }
  return RunBoots(Given);
}
