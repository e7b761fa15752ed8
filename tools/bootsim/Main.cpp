// bootsim: runs the driver image in the firmware simulation over a sequence of boots, with the
// platform's variables kept in a JSON store file from boot to boot and from run to run.
//
//   bootsim --image FILE --nvram STORE.json [--json] [--trace] boot [OPTIONS] [boot ...]
//
// The command line is checked whole first (exit 2), then the files are read: the results files,
// the image (validated, relocations included) and the store (exit 1). So a mistake anywhere
// leaves the store file as it was. After each boot the store is written back atomically.
#include "sim/HostFiles.h"
#include "sim/ImageBoot.h"
#include "sim/PeLoader.h"
#include "sim/StoreFile.h"
#include "tools/CommandLine.h"
#include "tools/bootsim/Report.h"

#include <algorithm>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>

namespace {

constexpr std::string_view Tool = "bootsim";
constexpr const char *Version = "bootsim " RC_VERSION;

// A HOB list given as hex: as large as a platform's HOB list could sensibly be.
constexpr std::size_t MaxHobListSize = 64 * 1024;

// One boot as the command line gives it, checked; only its results file is still to be read.
struct PlannedBoot {
  sim::BootOptions Options;
  std::optional<std::string> ResultsFile;
  std::vector<std::string> FaultTexts; // as given, for the warning about a fault that never fired
};

struct Arguments {
  std::string ImagePath;
  std::string StorePath;
  bool Json = false;
  bool Trace = false;
  bool DryRun = false;
  std::vector<PlannedBoot> Boots;
};

// The options of the boot being parsed, reset after each "boot" group. A value given as the
// empty string is still given: --results-hex "" publishes a blob of no bytes.
struct BootArguments {
  std::optional<std::string> ResultsHex;
  std::optional<std::string> ResultsFile;
  std::optional<std::string> HobHex;
  std::string ResultsReady = "after-load";
  std::string ConfigChange = "never";
  std::string Reuse = "on";
  bool NoLockProtocol = false;
  bool NoProducer = false;
  bool NoHobList = false;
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

std::string Joined(const std::vector<std::string> &Names) {
  std::string Text;
  for (const std::string &Name : Names) {
    Text += (Text.empty() ? "" : ", ") + Name;
  }
  return Text;
}

// Names joined with commas in lines of at most 96 columns, each indented by two blanks, for the
// help: a terminal of 100 columns shows them without wrapping them itself.
std::string Listed(const std::vector<std::string> &Names) {
  std::string Text = "  ";
  std::size_t Column = 2;
  for (std::size_t Index = 0; Index < Names.size(); ++Index) {
    const std::string Item = Names[Index] + (Index + 1 < Names.size() ? "," : "");
    if (Column > 2 && Column + 1 + Item.size() > 96) {
      Text += "\n  ";
      Column = 2;
    } else if (Column > 2) {
      Text += ' ';
      ++Column;
    }
    Text += Item;
    Column += Item.size();
  }
  return Text;
}

[[noreturn]] void Refuse(const std::string &Option, const std::string &Message) {
  throw CLI::ValidationError(Option, Message);
}

// A number from 1 up, in decimal.
std::optional<std::uint64_t> CallNumber(const std::string &Text) {
  if (Text.empty() || Text.size() > 9 || Text.find_first_not_of("0123456789") != Text.npos) {
    return std::nullopt;
  }
  const std::uint64_t Number = std::stoull(Text);
  return Number == 0 ? std::nullopt : std::optional(Number);
}

// "GetVariable", "GetVariable:3", "SetVariable=EFI_WRITE_PROTECTED", "LockVariable:1=0x8000...":
// the service as the tables name it, which of its calls, and the error it returns.
sim::PlannedFault ParseFault(const std::string &Text) {
  sim::PlannedFault Fault;
  const std::size_t Equals = Text.find('=');
  const std::string Call = Text.substr(0, Equals);
  const std::size_t Colon = Call.find(':');
  Fault.Service = Call.substr(0, Colon);
  const auto &Names = sim::Firmware::ServiceNames();
  if (std::find(Names.begin(), Names.end(), Fault.Service) == Names.end()) {
    Refuse("--fail", "unknown service '" + Fault.Service + "' (one of " + Joined(Names) + ")");
  }
  if (Colon != std::string::npos) {
    const std::string Number = Call.substr(Colon + 1);
    const auto Nth = CallNumber(Number);
    if (!Nth) {
      Refuse("--fail", "'" + Number + "' is not a call number from 1 up");
    }
    Fault.Nth = *Nth;
  }
  Fault.Status = EFI_DEVICE_ERROR;
  if (Equals != std::string::npos) {
    const std::string Name = Text.substr(Equals + 1);
    const auto Status = sim::ParseStatus(Name);
    if (!Status || !EFI_ERROR(*Status)) {
      Refuse("--fail", "'" + Name + "' is not an error status (a name such as " +
                           "EFI_NOT_FOUND, or a hex number with the high bit set)");
    }
    Fault.Status = *Status;
  }
  return Fault;
}

sim::Bytes HexValue(const std::string &Option, const std::string &Hex, std::size_t Limit) {
  const auto Bytes = sim::ParseHex(Hex);
  if (!Bytes) {
    Refuse(Option, "'" + Hex + "' is not an even run of hex digits");
  }
  if (Bytes->size() > Limit) {
    Refuse(Option, sim::ByteCount(Bytes->size()) + ", more than " + std::to_string(Limit));
  }
  return *Bytes;
}

PlannedBoot ToPlannedBoot(const BootArguments &Given) {
  PlannedBoot Planned;
  sim::BootOptions &Options = Planned.Options;
  if (Given.ResultsHex) {
    Options.Results = HexValue("--results-hex", *Given.ResultsHex, sim::MaxVariableSize);
  }
  Planned.ResultsFile = Given.ResultsFile;
  if (Given.HobHex) {
    Options.RawHobList = HexValue("--hob-hex", *Given.HobHex, MaxHobListSize);
  }
  Options.ResultsProducer = !Given.NoProducer;
  Options.PublishHobList = !Given.NoHobList;
  Options.ResultsReady = Timings.at(Given.ResultsReady);
  Options.ConfigChange = Timings.at(Given.ConfigChange);
  Options.Reuse = ReuseHobs.at(Given.Reuse);
  Options.LockProtocol = !Given.NoLockProtocol;
  for (const std::string &Fault : Given.Faults) {
    Options.Faults.push_back(ParseFault(Fault));
  }
  Planned.FaultTexts = Given.Faults;
  return Planned;
}

void AddBootOptions(CLI::App &Boot, const std::shared_ptr<BootArguments> &Given) {
  auto *Hex = Boot.add_option_function<std::string>(
      "--results-hex", [Given](const std::string &Value) { Given->ResultsHex = Value; },
      "the results blob the producer publishes, as hex; \"\" publishes a blob of no bytes");
  auto *File = Boot.add_option_function<std::string>(
      "--results-file", [Given](const std::string &Value) { Given->ResultsFile = Value; },
      "the results blob the producer publishes, from a file (- for standard input); an empty "
      "file publishes a blob of no bytes");
  Hex->excludes(File);
  Boot.add_flag("--no-producer", Given->NoProducer,
                "ResultsProtocol is not installed at all (no results, no interface)");
  Boot.add_option("--results-ready", Given->ResultsReady,
                  "when ResultsReadyProtocol is installed: before-load, after-load (default) or "
                  "never")
      ->check(CLI::IsMember(Keys(Timings)));
  Boot.add_option("--config-change", Given->ConfigChange,
                  "when ConfigChangeProtocol is installed: before-load, after-load or never "
                  "(default)")
      ->check(CLI::IsMember(Keys(Timings)));
  auto *Reuse = Boot.add_option("--reuse", Given->Reuse,
                                "the reuse HOB: ReuseEnabled 1 (on, default), 0 (off), or no HOB "
                                "(absent)")
                    ->check(CLI::IsMember(Keys(ReuseHobs)));
  auto *HobHex = Boot.add_option_function<std::string>(
      "--hob-hex", [Given](const std::string &Value) { Given->HobHex = Value; },
      "the HOB list's bytes as hex, in place of the one --reuse describes; an end-of-list HOB "
      "follows them");
  auto *NoHobList = Boot.add_flag("--no-hob-list", Given->NoHobList,
                                  "no HOB list is published among the configuration tables");
  HobHex->excludes(Reuse);
  NoHobList->excludes(Reuse);
  NoHobList->excludes(HobHex);
  Boot.add_flag("--no-lock-protocol", Given->NoLockProtocol,
                "the variable lock protocol is not installed");
  Boot.add_option("--fail", Given->Faults,
                  "CALL[:N][=STATUS]: the Nth call (default the 1st) of a firmware service "
                  "returns STATUS (default EFI_DEVICE_ERROR); may be repeated");
}

std::string HelpFooter() {
  std::vector<std::string> Statuses;
  for (const std::string &Name : sim::StatusNames()) {
    if (Name != "EFI_SUCCESS") {
      Statuses.push_back(Name);
    }
  }
  return R"TEXT(
Each "boot" starts fresh firmware and a freshly loaded image over the store; only the store
carries over, from boot to boot and from run to run. Without --results-hex or --results-file the
producer's ResultsData is null.

--fail CALL names one of:
)TEXT" + Listed(sim::Firmware::ServiceNames()) +
         R"TEXT(
and STATUS is one of:
)TEXT" + Listed(Statuses) +
         R"TEXT(
or a hex number with the high bit set. A fault that never fires during its boot is reported as
a warning; each boot's report lists the faults that fired.

Store file (--nvram): JSON, {"variables": [{"name": "HSTI_RESULTS", "guid":
"8732B833-5367-422C-A77D-99E5B51039A8", "attributes": 3, "hex": "a1a2a3"}, ...]}. A missing
file or one of no bytes is an empty store. A variable holds at most 65536 bytes, the store at
most 1048576 bytes of data; a larger store file is refused. During a boot, a SetVariable that
would pass those limits returns EFI_OUT_OF_RESOURCES (EFI_INVALID_PARAMETER for a variable over
65536 bytes), as full flash would; the boot goes on and its report says "store full". The store
must be a regular file (or a link to one) in a folder that can be written, checked before the
first boot; it is replaced atomically after each boot, through a symbolic link if the path is
one, keeping the file's mode. A run holds a lock on STORE.lock beside it: a second run on the
same store is refused with one line while the first goes on. --dry-run runs and reports the
boots and leaves the store file as it was. When a boot's store cannot be written, its report is
still printed, the run stops there, and the exit status is 1.

HOB list: a hand-off information HOB (HobType 0x0001, HobLength 56, zeros), then for --reuse on
or off the reuse HOB, then the end HOB (HobType 0xFFFF, HobLength 8). The reuse HOB is a
GUID-extension HOB of 32 bytes:
  offset 0   UINT16    HobType 0x0004
  offset 2   UINT16    HobLength 32
  offset 4   UINT32    reserved, 0
  offset 8   EFI_GUID  Name 6210D62F-418D-4999-A245-22100A5DEA44 (bytes 2fd61062 8d41 9949 a245
                       22100a5dea44)
  offset 24  UINT32    the first data word, 0
  offset 28  UINT32    ReuseEnabled: 1 for --reuse on, 0 for off
--hob-hex gives the bytes before the end HOB in place of all of it. --trace prints the list a
boot was given ("HOB list:"), and --json always does ("hob_list_hex"):

Examples:
  bootsim --image build/efi/ResultsCacheDxe.efi --nvram /tmp/nvram.json \
    boot --results-hex a1a2a3 boot --results-hex b1b2 --reuse off
  bootsim --image build/efi/ResultsCacheDxe.efi --nvram "$(mktemp)" --json --trace \
    boot --results-file blob.bin --fail SetVariable:2=EFI_OUT_OF_RESOURCES
  bootsim --image build/efi/ResultsCacheDxe.efi --nvram /tmp/nvram.json \
    boot --results-hex "" --no-hob-list --no-lock-protocol

Exit status: 0 every boot ran (the driver's own error statuses are reported, not returned);
1 a file could not be read or was refused (image, store, results file), the store is locked by
another run or could not be written, or standard output failed; 2 the command line is wrong.
)TEXT";
}

// Builds the parser. Each "boot" group is parsed on its own: its callback runs at its end,
// checks its values, and puts the defaults back for the next group.
void DefineCommandLine(CLI::App &App, Arguments &Parsed) {
  App.set_version_flag("--version", Version);
  App.add_option("--image", Parsed.ImagePath, "the driver image (PE32+); - for standard input")
      ->required();
  App.add_option("--nvram", Parsed.StorePath,
                 "the variable store file (JSON), read before and written after each boot")
      ->required()
      ->check(
          [](const std::string &Path) {
            return Path == "-" ? std::string("the store is written back, so it must be a file")
                               : std::string();
          },
          "");
  App.add_flag("--json", Parsed.Json, "one JSON object a boot, one a line");
  App.add_flag("--trace", Parsed.Trace,
               "list every firmware call of each boot, and the HOB list it was given");
  App.add_flag("--dry-run", Parsed.DryRun,
               "run and report the boots, but leave the store file as it was");
  App.require_subcommand(1, 0);
  App.footer(HelpFooter());

  CLI::App *Boot = App.add_subcommand("boot", "one boot; repeat for a sequence of boots");
  Boot->immediate_callback();
  Boot->fallthrough();
  auto Given = std::make_shared<BootArguments>();
  AddBootOptions(*Boot, Given);
  Boot->callback([&Parsed, Given, Boot] {
    if (const auto Extras = tool::ExtrasMessage(Boot->remaining())) {
      throw tool::UsageMistake(*Extras);
    }
    const bool ReadsStandardInput = Given->ResultsFile == "-";
    if (ReadsStandardInput &&
        std::any_of(Parsed.Boots.begin(), Parsed.Boots.end(),
                    [](const PlannedBoot &Before) { return Before.ResultsFile == "-"; })) {
      throw tool::UsageMistake("--results-file -: standard input can be read only once");
    }
    Parsed.Boots.push_back(ToPlannedBoot(*Given));
    *Given = BootArguments{};
  });
}

// Reads every results file; standard input only once.
std::string ReadResultsFiles(std::vector<PlannedBoot> &Boots) {
  for (PlannedBoot &Boot : Boots) {
    if (!Boot.ResultsFile) {
      continue;
    }
    const sim::FileContents File = sim::ReadWholeFile(*Boot.ResultsFile, sim::MaxVariableSize);
    if (!File.Data) {
      return "--results-file " + File.Error;
    }
    Boot.Options.Results = sim::Bytes(File.Data->begin(), File.Data->end());
  }
  return {};
}

// The planned faults of a boot that did not fire, as warnings.
void WarnAboutFaultsNotFired(int Number, const PlannedBoot &Boot, const sim::BootReport &Report) {
  for (std::size_t Index = 0; Index < Boot.Options.Faults.size(); ++Index) {
    const sim::PlannedFault &Planned = Boot.Options.Faults[Index];
    const bool Fired = std::any_of(
        Report.FaultsFired.begin(), Report.FaultsFired.end(), [&](const sim::FiredFault &Fault) {
          return Fault.Service == Planned.Service && Fault.Nth == Planned.Nth;
        });
    if (Fired) {
      continue;
    }
    const auto Calls = std::count_if(Report.Trace.begin(), Report.Trace.end(), [&](const auto &E) {
      return !E.Platform && E.Service == Planned.Service;
    });
    tool::PrintWarning(Tool, "boot " + std::to_string(Number) + ": --fail " +
                                 Boot.FaultTexts[Index] + " never fired (" + Planned.Service +
                                 " was called " + std::to_string(Calls) +
                                 (Calls == 1 ? " time)" : " times)"));
  }
}

int Fail(const std::string &Message) {
  tool::PrintMessage(Tool, Message);
  return tool::ExitFailure;
}

void PrintReport(const Arguments &Given, const bootsim::ReportedBoot &Boot) {
  std::ostringstream Text;
  if (Given.Json) {
    Text << sim::DumpJson(bootsim::BootJson(Boot, Given.Trace)) << "\n";
  } else {
    bootsim::PrintBootText(Text, Boot, Given.Trace);
    Text << "\n";
  }
  // Each boot's report as soon as the boot is done, for a user watching a long sequence.
  tool::Emit(Text.str(), true);
}

int RunBoots(Arguments &Given) {
  if (const std::string Error = ReadResultsFiles(Given.Boots); !Error.empty()) {
    return Fail(Error);
  }
  const sim::FileContents ImageFile = sim::ReadWholeFile(Given.ImagePath, sim::MaxImageSize);
  if (!ImageFile.Data) {
    return Fail(ImageFile.Error);
  }
  const std::vector<std::uint8_t> Image(ImageFile.Data->begin(), ImageFile.Data->end());
  const std::string ImageName = sim::FileLabel(Given.ImagePath);
  // The whole image is checked, relocations included, before the store is touched.
  if (const sim::LoadResult Check = sim::LoadPeImage(Image, sim::MapMode::DataOnly); !Check.Image) {
    return Fail(ImageName + ": " + Check.Error);
  }
  // Before any boot: the store can be written where it lies, and no other run has it.
  std::optional<sim::StoreLock> Lock;
  if (!Given.DryRun) {
    if (const std::string Problem = sim::CheckReplaceable(Given.StorePath); !Problem.empty()) {
      return Fail("--nvram " + Problem);
    }
    auto Taken = sim::StoreLock::Take(Given.StorePath);
    if (const auto *Problem = std::get_if<std::string>(&Taken)) {
      return Fail(*Problem);
    }
    Lock.emplace(std::move(std::get<sim::StoreLock>(Taken)));
  }
  sim::StoreReadResult Read = sim::ReadStoreFile(Given.StorePath);
  if (!Read.Store) {
    return Fail(Read.Error);
  }
  sim::VariableStore &Store = *Read.Store;
  int Number = 0;
  for (const PlannedBoot &Planned : Given.Boots) {
    ++Number;
    sim::ImageBootResult Booted = sim::BootImage(Store, Planned.Options, Image, ImageName);
    if (!Booted.Report) {
      return Fail(Booted.Error);
    }
    const std::string Error =
        Given.DryRun ? std::string() : sim::WriteStoreFile(Given.StorePath, Store);
    WarnAboutFaultsNotFired(Number, Planned, *Booted.Report);
    PrintReport(Given, {Number, Planned.Options, *Booted.Report, Store,
                        sim::PublishedHobList(Planned.Options)});
    // The boot is reported; the sequence cannot go on from a store that was not kept.
    if (!Error.empty()) {
      return Fail(Error);
    }
  }
  return tool::ExitSuccess;
}

int Main(int Count, char **Values) {
  CLI::App App{"Runs the results cache driver image in the firmware simulation over a sequence "
               "of boots, keeping the platform's variables in a JSON store file.",
               std::string(Tool)};
  Arguments Given;
  DefineCommandLine(App, Given);
  if (const auto Status = tool::ParseCommandLine(App, Tool, Count, Values)) {
    return *Status;
  }
  if (Given.ImagePath == "-" &&
      std::any_of(Given.Boots.begin(), Given.Boots.end(),
                  [](const PlannedBoot &Boot) { return Boot.ResultsFile == "-"; })) {
    return tool::UsageError(Tool, "--results-file -: standard input is the image already");
  }
  return tool::FinishOutput(Tool, RunBoots(Given));
}

} // namespace

int main(int Count, char **Values) {
  // Nothing below is meant to throw; should the standard library run out of memory or meet a
  // broken stream, the user still gets one line and a failure status, not an abort.
  try {
    return Main(Count, Values);
  } catch (const std::exception &Error) {
    tool::PrintMessage(Tool, std::string("internal error: ") + Error.what());
  } catch (...) {
    tool::PrintMessage(Tool, "internal error");
  }
  return tool::ExitFailure;
}
