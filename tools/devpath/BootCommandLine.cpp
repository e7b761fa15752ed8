// The boot subcommands' options, help and runs. Each run that changes something reads the
// configuration, plans the change (BootPlans.cpp) and hands the plan to RunChanges; nothing here
// writes a variable itself.
#include "BootCommandLine.h"

#include "BootCommands.h"
#include "BootEdit.h"

#include "sim/HostFiles.h"
#include "tools/CommandLine.h"

#include <filesystem>
#include <functional>

namespace pathtool {
namespace {

using json = nlohmann::json;

// Far above any entry a user writes by hand.
constexpr std::size_t JsonLimit = 1 << 20;

// The raw strings here are printed as they stand, so their line breaks and indents are part of the
// help. The backup folder is spelled out in this one and does not follow DefaultBackupRoot when
// that changes.
constexpr const char *BootFooter = R"TEXT(
Every subcommand works on the efivarfs folder /sys/firmware/efi/efivars, or the one --efivars
(or DEVPATH_EFIVARS) names. An ENTRY is Boot#### or its 1 to 4 hex digits (0003, 3, Boot0003).
Without a subcommand, boot lists the configuration, as boot list does.

Every change goes through one routine: the variable's bytes are built and decoded again (a
difference from what was asked refuses the run); every variable the run changes or removes is
saved first into a new folder under /var/backups/devpath (or --backup-dir, or
DEVPATH_BACKUP_DIR), named after the moment and the command; each variable is written into
efivarfs in one write of its attribute word (7: non-volatile, boot-service and runtime access)
and data, its immutable attribute cleared just for the write, and read back. --dry-run writes
nothing and prints each variable the run would write: its name, attributes, hex and decoded
form. A run that fails stops at once and says which variable is in which state; boot restore
FOLDER puts back what the variables held before the run.

Examples:
  devpath boot
  devpath boot create --disk /dev/nvme0n1 --partition 1 --loader /EFI/debian/shimx64.efi \
      --description debian
  devpath boot order --first 0004
  devpath boot next 0004 --dry-run
  devpath boot show 0004 --json > entry.json; devpath boot edit 0004 --from-json entry.json
  devpath boot delete 0004
  devpath boot restore /var/backups/devpath/20260102-101500.123-delete
)TEXT";

constexpr const char *ListFooter = R"TEXT(
Prints what boot-entries prints: BootCurrent, BootNext, Timeout and BootOrder, then every entry,
those of BootOrder first and in its order. A damaged variable is reported on its line and on
standard error, and the exit status is 1.

Examples:
  devpath boot list
  devpath boot list --json --efivars /tmp/efivars
)TEXT";

constexpr const char *ShowFooter = R"TEXT(
Prints the entry as load-option prints its file. Its --json object is what create and edit
read with --from-json; written back unchanged, it gives the same bytes.

Examples:
  devpath boot show 0001
  devpath boot show Boot0001 --json
)TEXT";

constexpr const char *OrderFooter = R"TEXT(
Without an option, prints BootOrder. --set replaces it whole (LIST: entries separated by commas
or blanks; an empty LIST empties it; a damaged BootOrder can only be replaced so); --first and
--last move an entry there, or add it; --remove takes it out. An entry without a variable is
refused unless --force is given; one that BootOrder already names without a variable is kept,
with a warning.

Examples:
  devpath boot order
  devpath boot order --first 0004
  devpath boot order --set 0004,0001,0002
  devpath boot order --remove 0003 --dry-run
)TEXT";

constexpr const char *NextFooter = R"TEXT(
Without ENTRY, prints BootNext, the entry the next boot takes once, in place of BootOrder.
--clear removes it. An entry without a variable is refused unless --force is given.

Examples:
  devpath boot next
  devpath boot next 0004
  devpath boot next --clear
)TEXT";

constexpr const char *TimeoutFooter = R"TEXT(
Without SECONDS, prints Timeout: the seconds the firmware's boot manager waits before it boots
the first entry of BootOrder (65535: it waits for a key).

Examples:
  devpath boot timeout
  devpath boot timeout 5
)TEXT";

constexpr const char *CreateFooter = R"TEXT(
Creates Boot#### at the lowest number that no variable, BootOrder, BootNext or BootCurrent
takes, writes it, and only then puts it into BootOrder (first, unless --last or --not-in-order):
a run that stops halfway leaves no BootOrder naming nothing.

The path is given as text (--path, repeated for more paths; every argument must be read whole
and the bytes must read back the same through their text), or from a disk: --disk names a block
device or a disk image, whose partition table (GPT or MBR) is read for --partition N, and
--loader the loader's path from the root of that partition's file system
(/EFI/debian/shimx64.efi); the path is then
HD(N,GPT,<partition GUID>,<start>,<size>)/\EFI\debian\shimx64.efi, or
HD(N,MBR,0x<disk signature>,...) on an MBR disk. A loader path that is relative, holds . or ..
or an empty name, or characters FAT does not allow, is refused, as are a disk without a table, a
partition it does not hold, an extended partition and the protective MBR of a GPT that cannot be
read.

--from-json reads load-option --json's object (a file, or - for standard input); options given
beside it take the place of its fields. --attributes is the load option's own word (default 0x1,
ACTIVE). --optional-data-text is written as UTF-16 without a terminator.

Examples:
  devpath boot create --description debian \
      --disk /dev/nvme0n1 --partition 1 --loader /EFI/debian/shimx64.efi
  devpath boot create --description 'UEFI Shell' --path 'PciRoot(0x0)/Pci(0x1F,0x2)' --last
  devpath boot show 0001 --json | devpath boot create --from-json - --description 'copy'
  devpath boot create --dry-run --description Linux --disk disk.img --partition 2 \
      --loader /vmlinuz --optional-data-text 'root=/dev/sda3 ro'
)TEXT";

constexpr const char *EditFooter = R"TEXT(
Changes the fields given and keeps the rest, as the entry's number, its place in BootOrder and
its other attributes: --description, --path (all paths at once) or --disk, --partition and
--loader (as create takes them), --attributes, --optional-data-hex, --optional-data-text or
--no-optional-data. --from-json reads load-option --json's object: fields equal to the entry's
own keep their bytes as they are, so an object written back unchanged changes nothing.

Examples:
  devpath boot edit 0004 --description 'Debian (old kernel)'
  devpath boot edit 0004 --disk /dev/nvme0n1 --partition 1 --loader /EFI/debian/grubx64.efi
  devpath boot show 0004 --json > entry.json; devpath boot edit 0004 --from-json entry.json
)TEXT";

constexpr const char *DeleteFooter = R"TEXT(
Takes the entry out of BootOrder, clears BootNext when it names the entry, and then removes the
entry's variable. The entry this boot came from (BootCurrent) is refused unless --force is
given, as is a delete while BootOrder or BootCurrent is damaged.

Examples:
  devpath boot delete 0004
  devpath boot delete 0004 --dry-run
)TEXT";

// Both activate and deactivate show this text, so its wording has to fit either.
constexpr const char *ActiveFooter = R"TEXT(
Sets (activate) or clears (deactivate) the entry's ACTIVE attribute; the firmware's boot
manager skips an entry that is not active. Everything else stays as it is.

Examples:
  devpath boot deactivate 0004
  devpath boot activate 0004
)TEXT";

constexpr const char *RestoreFooter = R"TEXT(
Puts back each variable a run saved in FOLDER (the "backup:" line of its output), byte for byte,
and removes those that did not exist before it, last change first. The restore is itself a run:
it saves the variables as they are before it puts the old ones back. A backup taken of another
efivarfs folder is refused unless --force is given; a saved file that differs from the manifest
is refused always.

Examples:
  devpath boot restore /var/backups/devpath/20260102-101500.123-create
  devpath boot restore --dry-run /var/backups/devpath/20260102-101500.123-create
)TEXT";

// The options every subcommand has; those that change something have the rest.
void AddFolder(CLI::App *Command, std::string &Directory) {
  // default_str changes just what the help shows. The folder used when neither the option nor the
  // variable is given is the string's own starting value, so the constructor's initialiser and
  // this line must name the same constant.
  Command->add_option("--efivars", Directory, "the efivarfs folder")
      ->envname("DEVPATH_EFIVARS")
      ->default_str(DefaultVariableDirectory);
}

// order, next and timeout take these options too, although without a value to set they print one
// line and read neither BackupRoot nor DryRun.
void AddChange(CLI::App *Command, std::string &Directory, std::string &BackupRoot, bool &DryRun) {
  AddFolder(Command, Directory);
  Command->add_option("--backup-dir", BackupRoot, "where each run's backup folder is made")
      ->envname("DEVPATH_BACKUP_DIR")
      ->default_str(DefaultBackupRoot);
  Command->add_flag("--dry-run", DryRun, "write nothing; print each variable it would write");
}

// Splits Text at commas, blanks and tabs and reads each word with ParseEntryNumber; one bad word
// refuses the whole list. "0004, 0001" gives {4, 1}. A text without words gives an empty list
// rather than nullopt, which is what lets --set "" empty BootOrder. Order and repeats are kept as
// given.
std::optional<std::vector<unsigned>> ParseEntryList(const std::string &Text) {
  std::vector<unsigned> Numbers;
  std::string Word;
  // The loop runs one step past the end and takes that step as a comma, so the last word is stored
  // by the same branch as the others: "3,1" has indexes 0 to 2, and index 3 stores the 1.
  for (std::size_t Index = 0; Index <= Text.size(); ++Index) {
    const char Character = Index < Text.size() ? Text[Index] : ',';
    if (Character == ',' || Character == ' ' || Character == '\t') {
      // Separators in a row, as in "3, 1", leave Word empty here; without this test the empty word
      // would be parsed as an entry.
      if (!Word.empty()) {
        const auto Number = ParseEntryNumber(Word);
        if (!Number) {
          return std::nullopt;
        }
        Numbers.push_back(*Number);
        Word.clear();
      }
      continue;
    }
    Word.push_back(Character);
  }
  return Numbers;
}

// Prints what RunChanges brought back and passes its status on. Messages do not alter the status,
// so a run that merely warns can still succeed.
int Print(const RunResult &Result) {
  tool::Emit(Result.Output);
  for (const std::string &Message : Result.Messages) {
    tool::PrintMessage(ToolName, Message);
  }
  return Result.Status;
}

// Reads the configuration, plans with it and runs the plan.
int Change(const std::string &Directory, const std::string &BackupRoot, bool DryRun,
           const std::string &Command,
           const std::function<std::variant<Plan, std::string>(const BootListing &)> &Make) {
  // The configuration is read afresh for the run, and both the reading and the planning can end it
  // with a message before RunChanges is reached. Callers therefore check their options first, so
  // that a usage error is told without reading the folder.
  const auto Read = ReadBootEntries(Directory);
  if (const auto *Problem = std::get_if<std::string>(&Read)) {
    tool::PrintMessage(ToolName, *Problem);
    return tool::ExitFailure;
  }
  // Make answers with a plan or with the reason it refuses. It is called before this function
  // returns, so the callers' lambdas may capture their locals by reference.
  const auto Planned = Make(std::get<BootListing>(Read));
  if (const auto *Problem = std::get_if<std::string>(&Planned)) {
    tool::PrintMessage(ToolName, *Problem + "; nothing is written");
    return tool::ExitFailure;
  }
  // Command is the subcommand's plain name; it ends up in the name of the backup folder, as in
  // 20260102-101500.123-delete.
  return Print(RunChanges({Directory, BackupRoot, Command, DryRun}, std::get<Plan>(Planned)));
}

// The one line of the listing that shows Variable: "BootOrder: Boot0003, Boot0001".
int PrintListingLine(const std::string &Directory, const std::string &Variable) {
  // Cuts the line out of the whole report instead of formatting it again, so that boot order, boot
  // next and boot timeout show a value exactly as boot list does.
  const auto Read = ReadBootEntries(Directory);
  if (const auto *Problem = std::get_if<std::string>(&Read)) {
    tool::PrintMessage(ToolName, *Problem);
    return tool::ExitFailure;
  }
  const BootListing &Listing = std::get<BootListing>(Read);
  const std::string Report = BootListingReport(Listing);
  // The report must hold a line for Variable even when the variable does not exist: substr throws
  // std::out_of_range when Start is npos.
  const std::size_t Start = Report.find(Variable + ": ");
  // The count takes in the line end: with Start at 20 and the line end at 45 it is 45 + 1 - 20 =
  // 26 characters.
  tool::Emit(Report.substr(Start, Report.find('\n', Start) + 1 - Start));
  if (Variable == "BootOrder") {
    // The listing marks an entry BootOrder names without a variable; its one line cannot.
    for (const BootEntry &Entry : Listing.Entries) {
      // This is a warning and leaves the exit status alone, unlike the damage looked for below.
      if (Entry.State == EntryState::Missing) {
        tool::PrintMessage(ToolName, "warning: BootOrder names " + EntryName(Entry.Number) +
                                         ", which has no variable");
      }
    }
  }
  // Damage counts here when it concerns the variable shown; damage to another one is left to boot
  // list.
  for (const VariableProblem &Problem : Listing.Problems) {
    if (Problem.Variable == Variable) {
      tool::PrintMessage(ToolName, Problem.Variable + ": " + Problem.Message);
      return tool::ExitFailure;
    }
  }
  return tool::ExitSuccess;
}

// Worded without an option's name, because it serves the positional ENTRY as well; RunOrder puts
// "--first: " or its like in front.
std::string EntryUsage(const std::string &Text) {
  return "\"" + Text + "\" is no entry: give Boot#### or 1 to 4 hex digits (0003)";
}

} // namespace

// CLI11 keeps references to the members bound below and stores into them while it parses, so this
// object must stay where it is until Run has finished; that is why the class cannot be copied. An
// option not given leaves its member untouched, so the two folders get their defaults here.
BootCommandLine::BootCommandLine(CLI::App &Tool)
    : Directory(DefaultVariableDirectory), BackupRoot(DefaultBackupRoot) {
  // No subcommand is required of boot, so a bare "boot" parses and Run falls through to the
  // listing. That is also why boot itself takes --efivars.
  Boot = Tool.add_subcommand("boot", "Read and change a machine's boot configuration: entries, "
                                     "BootOrder, BootNext, Timeout.");
  Boot->footer(BootFooter);
  AddFolder(Boot, Directory);

  List = Boot->add_subcommand("list", "List BootCurrent, BootNext, Timeout, BootOrder and every "
                                      "entry (as boot-entries does).");
  List->footer(ListFooter);
  AddFolder(List, Directory);
  List->add_flag("--json", Json, "one JSON object, as boot-entries --json prints it");

  Show = Boot->add_subcommand("show", "Print one entry field by field, or as JSON.");
  Show->footer(ShowFooter);
  AddFolder(Show, Directory);
  // Bound to the same member as the --json of list; Run hands it to whichever of the two printed
  // forms was asked for.
  Show->add_flag("--json", Json, "load-option --json's object, which create and edit read");
  Show->add_option("ENTRY", Entry, "Boot#### or its hex digits")->required();

  Order = Boot->add_subcommand("order", "Show or change BootOrder.");
  Order->footer(OrderFooter);
  AddChange(Order, Directory, BackupRoot, DryRun);
  // CLI11 makes an exclusion hold both ways, so each pair is named once: --first with --set,
  // --last with two, --remove with three, six pairs for four options. RunOrder relies on at most
  // one of them being given.
  CLI::Option *Set = Order->add_option("--set", SetOrder, "BootOrder, whole: LIST of entries");
  CLI::Option *FirstOption = Order->add_option("--first", First, "put ENTRY first")->excludes(Set);
  CLI::Option *LastOption =
      Order->add_option("--last", Last, "put ENTRY last")->excludes(Set)->excludes(FirstOption);
  Order->add_option("--remove", Remove, "take ENTRY out")
      ->excludes(Set)
      ->excludes(FirstOption)
      ->excludes(LastOption);
  // Force is one member shared by order, next, delete and restore; what it permits is decided by
  // the plan function each of them calls.
  Order->add_flag("--force", Force, "allow entries that have no variable");

  Next = Boot->add_subcommand("next", "Show, set or clear BootNext.");
  Next->footer(NextFooter);
  AddChange(Next, Directory, BackupRoot, DryRun);
  // ENTRY is not required: without it and without --clear the subcommand prints BootNext.
  CLI::Option *NextOption = Next->add_option("ENTRY", NextEntry, "the entry the next boot takes");
  Next->add_flag("--clear", Clear, "remove BootNext")->excludes(NextOption);
  Next->add_flag("--force", Force, "allow an entry that has no variable");

  Timeout = Boot->add_subcommand("timeout", "Show or set Timeout.");
  Timeout->footer(TimeoutFooter);
  AddChange(Timeout, Directory, BackupRoot, DryRun);
  // Taken as text rather than as a number, so that RunTimeout can accept 0x hex, check the range
  // and word the error itself.
  Timeout->add_option("SECONDS", Seconds, "0 to 65535 (65535: wait for a key)");

  // The fields that create and edit have in common. The two optional-data options are returned
  // because edit must exclude them from --no-optional-data; create has no such flag and drops the
  // result.
  const auto AddFields = [this](CLI::App *Command) {
    Command->add_option("--from-json", FromJson, "load-option --json's object: a file, or -");
    Command->add_option("--description", Description, "the entry's description");
    // A vector option in CLI11 goes on taking the words that follow it. With extra arguments off,
    // each --path takes one word, and take_all keeps the values of all repeats.
    CLI::Option *PathOption =
        Command->add_option("--path", Paths, "a whole path as text; repeat for more paths")
            ->allow_extra_args(false)
            ->take_all();
    CLI::Option *DiskOption = Command
                                  ->add_option("--disk", Disk,
                                               "a block device or disk image (with --partition, "
                                               "--loader)")
                                  ->excludes(PathOption);
    CLI::Option *PartitionOption =
        Command->add_option("--partition", Partition, "the partition's number in the table");
    CLI::Option *LoaderOption = Command->add_option(
        "--loader", Loader, "the loader's path from the partition's root: /EFI/debian/x.efi");
    // Giving any one of the three demands the other two: --partition and --loader need --disk,
    // which needs both. RunEntryCommand tests Disk alone and then reads Partition and Loader, so
    // dropping a rule here would let it read an empty optional. It is also why excluding --path
    // from --disk is enough.
    DiskOption->needs(PartitionOption)->needs(LoaderOption);
    PartitionOption->needs(DiskOption);
    LoaderOption->needs(DiskOption);
    Command->add_option("--attributes", Attributes,
                        "the load option's Attributes, decimal or 0x hex");
    CLI::Option *Hex = Command->add_option("--optional-data-hex", OptionalDataHex,
                                           "the optional data in hex, blanks allowed");
    CLI::Option *Text = Command
                            ->add_option("--optional-data-text", OptionalDataText,
                                         "the optional data as UTF-16 text, no terminator")
                            ->excludes(Hex);
    return std::pair{Hex, Text};
  };

  Create = Boot->add_subcommand("create", "Create an entry at the lowest free Boot#### and put it "
                                          "into BootOrder.");
  Create->footer(CreateFooter);
  AddChange(Create, Directory, BackupRoot, DryRun);
  AddFields(Create);
  // With neither of these flags the new entry goes first; RunEntryCommand turns the two into one
  // OrderPlace.
  CLI::Option *LastFlag = Create->add_flag("--last", AddLast, "put it last in BootOrder");
  Create->add_flag("--not-in-order", NotInOrder, "leave BootOrder as it is")->excludes(LastFlag);

  Edit = Boot->add_subcommand("edit", "Change an entry's fields in place.");
  Edit->footer(EditFooter);
  AddChange(Edit, Directory, BackupRoot, DryRun);
  Edit->add_option("ENTRY", Entry, "Boot#### or its hex digits")->required();
  const auto [Hex, Text] = AddFields(Edit);
  // Together with the exclusion inside AddFields this leaves at most one source of optional data
  // on the command line.
  Edit->add_flag("--no-optional-data", NoOptionalData, "remove the optional data")
      ->excludes(Hex)
      ->excludes(Text);

  Delete = Boot->add_subcommand("delete", "Remove an entry, out of BootOrder first.");
  Delete->footer(DeleteFooter);
  AddChange(Delete, Directory, BackupRoot, DryRun);
  Delete->add_option("ENTRY", Entry, "Boot#### or its hex digits")->required();
  Delete->add_flag("--force", Force, "delete the current entry, or with BootOrder damaged");

  Activate = Boot->add_subcommand("activate", "Set an entry's ACTIVE attribute.");
  Activate->footer(ActiveFooter);
  AddChange(Activate, Directory, BackupRoot, DryRun);
  Activate->add_option("ENTRY", Entry, "Boot#### or its hex digits")->required();

  Deactivate = Boot->add_subcommand("deactivate", "Clear an entry's ACTIVE attribute.");
  Deactivate->footer(ActiveFooter);
  AddChange(Deactivate, Directory, BackupRoot, DryRun);
  Deactivate->add_option("ENTRY", Entry, "Boot#### or its hex digits")->required();

  Restore = Boot->add_subcommand("restore", "Put back the variables a run saved.");
  Restore->footer(RestoreFooter);
  AddChange(Restore, Directory, BackupRoot, DryRun);
  Restore->add_option("FOLDER", BackupFolder, "the run's backup folder")->required();
  Restore->add_flag("--force", Force, "restore a backup of another efivarfs folder");
}

// True once the word "boot" was parsed. Run should be called only then, since without a parsed
// subcommand it falls back to listing the boot entries.
bool BootCommandLine::Given() const {
  return Boot->parsed();
}

int BootCommandLine::Run() const {
  if (Show->parsed()) {
    return RunShow();
  }
  if (Order->parsed()) {
    return RunOrder();
  }
  if (Next->parsed()) {
    return RunNext();
  }
  if (Timeout->parsed()) {
    return RunTimeout();
  }
  if (Restore->parsed()) {
    return RunRestore();
  }
  // These five share RunEntryCommand, which tells them apart by comparing the pointer it is given
  // with the members.
  for (const CLI::App *Which : {Create, Edit, Delete, Activate, Deactivate}) {
    if (Which->parsed()) {
      return RunEntryCommand(Which);
    }
  }
  // Reached for "boot list" and for a bare "boot" alike, so List itself is never tested. On a bare
  // "boot" Json is still false, as --json belongs to the subcommands.
  return RunBootEntries({.Json = Json, .Directory = Directory});
}

// A usage error of the boot subcommand given, pointing to its own help.
int BootCommandLine::Usage(const std::string &Message) const {
  // For a mistake in order, the last argument is "boot order", the words that lead to that
  // subcommand's help.
  return tool::UsageError(ToolName, Message, "boot " + tool::ParsedSubcommand(*Boot));
}

// Going through the number makes the spellings equal: 3, 0003 and Boot0003 all lead to the file of
// Boot0003.
int BootCommandLine::RunShow() const {
  const auto Number = ParseEntryNumber(Entry);
  if (!Number) {
    return Usage(EntryUsage(Entry));
  }
  const std::string File = VariableFolder(Directory).FilePath(EntryName(*Number));
  std::error_code Error;
  // The overload with an error code does not throw. A false answer with Error set means the file
  // could not be looked up, for example for want of permission; with Error clear it means there is
  // no such entry, and the two get different messages.
  if (!std::filesystem::exists(File, Error)) {
    tool::PrintMessage(ToolName,
                       Error ? File + ": " + Error.message()
                             : "there is no entry " + EntryName(*Number) + " in " + Directory);
    return tool::ExitFailure;
  }
  // An efivarfs file starts with the attribute word, so it is read neither as bare data nor as a
  // hex dump.
  return RunLoadOption({.DataOnly = false, .HexDump = false, .Json = Json, .Files = {File}});
}

int BootCommandLine::RunOrder() const {
  OrderRequest Request;
  Request.Force = Force;
  if (SetOrder) {
    // An empty optional means a word was no entry. An empty list is a valid request and passes the
    // test below.
    Request.Set = ParseEntryList(*SetOrder);
    if (!Request.Set) {
      return Usage("--set: \"" + *SetOrder +
                   "\" is no list of entries (0003,0001 or Boot0003 "
                   "Boot0001)");
    }
  }
  // Each row ties an option to its place in the request and to the name used in its error, so the
  // three are parsed by one piece of code.
  for (const auto &[Given, Into, Name] :
       {std::tuple{&First, &Request.First, "--first"}, std::tuple{&Last, &Request.Last, "--last"},
        std::tuple{&Remove, &Request.Remove, "--remove"}}) {
    // The first star follows the pointer to the member, the second reads the text in its optional.
    if (*Given) {
      *Into = ParseEntryNumber(**Given);
      if (!*Into) {
        return Usage(std::string(Name) + ": " + EntryUsage(**Given));
      }
    }
  }
  // --force or --dry-run alone asks for no change, so those cases print BootOrder too.
  if (!SetOrder && !First && !Last && !Remove) {
    return PrintListingLine(Directory, "BootOrder");
  }
  return Change(Directory, BackupRoot, DryRun, "order",
                [&](const BootListing &Listing) { return PlanOrder(Listing, Request); });
}

// Past the printing case, an empty Number can only mean --clear, and PlanNext receives it as the
// request to remove BootNext. An ENTRY that cannot be parsed must therefore end the run before
// that, or it would be taken for --clear.
int BootCommandLine::RunNext() const {
  std::optional<unsigned> Number;
  if (NextEntry) {
    Number = ParseEntryNumber(*NextEntry);
    if (!Number) {
      return Usage(EntryUsage(*NextEntry));
    }
  }
  if (!NextEntry && !Clear) {
    return PrintListingLine(Directory, "BootNext");
  }
  return Change(Directory, BackupRoot, DryRun, "next",
                [&](const BootListing &Listing) { return PlanNext(Listing, Number, Force); });
}

int BootCommandLine::RunTimeout() const {
  if (!Seconds) {
    return PrintListingLine(Directory, "Timeout");
  }
  const auto Value = ParseNumber32(*Seconds);
  // Timeout holds 16 bits while the parser reads 32: 65536 parses as a number and is refused by
  // the second test. 0x10 is accepted and means 16.
  if (!Value || *Value > 0xFFFF) {
    return Usage("SECONDS: \"" + *Seconds + "\" is not a number from 0 to 65535");
  }
  // The plan does not look at the listing, but Change still reads the configuration first, so a
  // folder that cannot be read stops the run here as well.
  return Change(Directory, BackupRoot, DryRun, "timeout",
                [&](const BootListing &) { return PlanTimeout(*Value); });
}

int BootCommandLine::RunEntryCommand(const CLI::App *Which) const {
  std::optional<unsigned> Number;
  // Create picks its number while planning. The branches that read *Number below are reached by
  // the other four subcommands, for which it has been set.
  if (Which != Create) {
    Number = ParseEntryNumber(Entry);
    if (!Number) {
      return Usage(EntryUsage(Entry));
    }
  }
  // Delete, activate and deactivate return before the request is built, as they have none of its
  // options.
  if (Which == Delete) {
    return Change(Directory, BackupRoot, DryRun, "delete",
                  [&](const BootListing &Listing) { return PlanDelete(Listing, *Number, Force); });
  }
  if (Which == Activate || Which == Deactivate) {
    const bool On = Which == Activate;
    return Change(Directory, BackupRoot, DryRun, On ? "activate" : "deactivate",
                  [&](const BootListing &Listing) { return PlanActive(Listing, *Number, On); });
  }
  // A field left empty in the request means it was not given. Edit keeps such a field as the entry
  // has it, so nothing may be filled with a default here.
  EntryRequest Request;
  Request.Description = Description;
  Request.PathTexts = Paths;
  if (Attributes) {
    Request.Attributes = ParseNumber32(*Attributes);
    if (!Request.Attributes) {
      return Usage(AttributesMistake(*Attributes));
    }
  }
  if (OptionalDataHex) {
    Request.OptionalData = ParseSpacedHex(*OptionalDataHex);
    if (!Request.OptionalData) {
      return Usage(OptionalDataHexMistake);
    }
  } else if (OptionalDataText) {
    // Text that is not valid UTF-8 is reported as a failure of the input, without pointing to the
    // help as the malformed hex above does.
    Request.OptionalData = TextAsOptionalData(*OptionalDataText);
    if (!Request.OptionalData) {
      tool::PrintMessage(ToolName, "--optional-data-text: invalid UTF-8; nothing is written");
      return tool::ExitFailure;
    }
  } else if (NoOptionalData) {
    // A present but empty value asks for the data to be removed; an absent one would leave it as
    // it is.
    Request.OptionalData = sim::Bytes{};
  }
  if (Disk) {
    const auto Number32 = ParseNumber32(*Partition);
    // Partition numbers start at 1, so 0 is refused although it parses.
    if (!Number32 || *Number32 == 0) {
      return Usage("--partition: \"" + *Partition + "\" is not a partition number (1, 2, ...)");
    }
    Request.Disk = LoaderOnDisk{*Disk, *Number32, *Loader};
  }
  // The JSON travels beside the fields taken from the options and is not merged with them here;
  // the plan functions receive both.
  if (FromJson) {
    const sim::FileContents File = sim::ReadWholeFile(*FromJson, JsonLimit);
    if (!File.Data) {
      tool::PrintMessage(ToolName, File.Error);
      return tool::ExitFailure;
    }
    try {
      // Parsing throws on malformed text, and the catch turns that into a message and a failed
      // status. Any valid JSON value passes, an array or a number too, since its shape is not
      // looked at here.
      Request.Json = json::parse(*File.Data);
    } catch (const json::parse_error &Error) {
      tool::PrintMessage(ToolName, sim::FileLabel(*FromJson) + ": not JSON: " + Error.what() +
                                       "; nothing is written");
      return tool::ExitFailure;
    }
  }
  if (Which == Create) {
    // The two flags exclude each other, so the order of the tests does not matter; with neither,
    // the entry goes first.
    const OrderPlace Place = NotInOrder ? OrderPlace::None
                             : AddLast  ? OrderPlace::Last
                                        : OrderPlace::First;
    return Change(Directory, BackupRoot, DryRun, "create",
                  [&](const BootListing &Listing) { return PlanCreate(Listing, Request, Place); });
  }
  // Edit is the one subcommand left at this point.
  return Change(Directory, BackupRoot, DryRun, "edit",
                [&](const BootListing &Listing) { return PlanEdit(Listing, *Number, Request); });
}

int BootCommandLine::RunRestore() const {
  // Restore does not go through Change: its plan is made from the backup folder and not from the
  // current listing, so it does not need ReadBootEntries to succeed first.
  const auto Planned = PlanRestore(BackupFolder, Directory, Force);
  if (const auto *Problem = std::get_if<std::string>(&Planned)) {
    tool::PrintMessage(ToolName, *Problem + "; nothing is written");
    return tool::ExitFailure;
  }
  std::error_code Error;
  // Skipping Change also skips its reading of the folder, so the check is made here. A missing
  // folder sets Error and gives the system's message; a path that exists as a plain file leaves
  // Error clear and is called "not a directory".
  if (!std::filesystem::is_directory(Directory, Error)) {
    tool::PrintMessage(ToolName, Directory + ": cannot read the directory: " +
                                     (Error ? Error.message() : "not a directory"));
    return tool::ExitFailure;
  }
  return Print(RunChanges({Directory, BackupRoot, "restore", DryRun}, std::get<Plan>(Planned)));
}

} // namespace pathtool
