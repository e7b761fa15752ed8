// devpath boot as a user runs it, on efivarfs folders and disk images the tests build: every
// expected variable is laid out by hand (or, for a disk, from sfdisk's own reading of it), and
// each command's refusals leave the folder as it was.
#include "OptionBytes.h"
#include "ScratchEfivars.h"

#include "support/ToolRun.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <set>

namespace {

using namespace optionbytes;
using namespace scratchefivars;
using testsupport::ReadFileText;
using testsupport::ToolRun;

// Runs the devpath program against a scratch folder standing in for efivarfs and compares the
// files it leaves, byte for byte, with variables laid out by hand. A test usually calls Machine to
// lay down a small known set of entries, runs one or more commands through Boot, then reads files
// back with Held or compares whole folders with Snapshot. Exit status and messages are checked as
// well: 0 for success, 1 for a request the folder's state or the input rules out, 2 for a badly
// written command line. Commands that change something save a backup first, and the backup root
// does not exist until then, so its absence shows that a run wrote nothing.
class BootCli : public ::testing::Test {
protected:
  // Only the variables folder is made. The backup root is left for the tool to create, which lets
  // tests take its absence as proof that no backup was made.
  void SetUp() override {
    Scratch = std::make_unique<testsupport::ScratchFolder>("boot-cli");
    Folder = Scratch->Path() / "efivars";
    Backups = Scratch->Path() / "backups";
    fs::create_directories(Folder);
  }

  // "boot SUB ..." with the scratch folder and backup root given.
  ToolRun Boot(std::vector<std::string> Arguments, const std::string &Stdin = "") const {
    // Options go in right after the subcommand, so the list must begin with one. {"delete", "1"}
    // ends up as boot delete --backup-dir B --efivars F 1.
    Arguments.insert(Arguments.begin() + 1, {"--efivars", Folder.string()});
    // The list and show commands only read, so they are run without a backup root.
    const std::set<std::string> Reading = {"list", "show"};
    if (Reading.count(Arguments[0]) == 0) {
      Arguments.insert(Arguments.begin() + 1, {"--backup-dir", Backups.string()});
    }
    // Put in front last, because the lines above rely on the subcommand being the first element.
    Arguments.insert(Arguments.begin(), "boot");
    return testsupport::RunTool(DEVPATH_PATH, Arguments, Scratch->Path(), {.Stdin = Stdin});
  }
  fs::path File(const std::string &Name) const { return Folder / (Name + Global); }
  // Writes the file as efivarfs shows it: four bytes of attributes, here 7 (non-volatile,
  // boot-service and runtime access), then the data.
  void Variable(const std::string &Name, const Bytes &Data) const {
    WriteFile(File(Name), VariableFile(0x7, Data));
  }
  // Gives the whole file, attributes included, so a comparison also catches a command that changes
  // those.
  std::string Held(const std::string &Name) const { return ReadFileText(File(Name)); }
  // BootCurrent 0001, BootOrder 0001, 0000, and the two entries.
  void Machine() const {
    // Entry numbers are stored as two bytes, low byte first, so 01 00 is Boot0001.
    Variable("BootCurrent", Hex("01 00"));
    // The order runs against the numbers, 1 before 0, so a command that sorted the list would be
    // noticed.
    Variable("BootOrder", Hex("01 00 00 00"));
    Variable("Boot0001", Option(0x1, u"UEFI Shell", PciPath, {}));
    // This entry has attribute bits besides the active one (0x109 is 0x108 plus bit 0) and two
    // bytes of optional data, so edits can be checked for keeping both. With 0000 and 0001 in use,
    // the next free number is 0002.
    Variable("Boot0000", Option(0x109, u"Setup", SataPath, Hex("aa bb")));
  }

  std::unique_ptr<testsupport::ScratchFolder> Scratch;
  fs::path Folder, Backups;
};

// The folder a run's "backup: " line names.
fs::path BackupOf(const ToolRun &Run) {
  // EXPECT and not ASSERT, since an ASSERT can only return from a function that gives nothing
  // back.
  EXPECT_EQ(Run.ExitCode, 0) << Run.Err;
  EXPECT_TRUE(Run.Out.starts_with("backup: ")) << Run.Out;
  // "backup: " is 8 characters long, so the folder's name runs from there to the end of the first
  // line.
  return Run.Out.substr(8, Run.Out.find('\n') - 8);
}

TEST_F(BootCli, CreateFromADiskWritesTheEntryThenPutsItFirst) {
  Machine();
  const fs::path Image = Scratch->Path() / "disk.img";
  // The tool's partition node is compared with one built from this table, so the two readings of
  // the disk are independent.
  const nlohmann::json Table = MakeDisk(Image, 120000,
                                        "label: gpt\nstart=2048, size=4095, type=U\n"
                                        "start=8191, size=50001\n");
  // Partitions are numbered from 1 on the command line and from 0 in the JSON array.
  const nlohmann::json &Second = Table["partitions"][1];
  // The loader is given with forward slashes; the entry must hold it with backslashes.
  const ToolRun Result = Boot({"create", "--description", "debian", "--disk", Image.string(),
                               "--partition", "2", "--loader", "/EFI/debian/shimx64.efi"});
  ASSERT_EQ(Result.ExitCode, 0) << Result.Err;
  Bytes Path = PartitionNode(Table, Second, 2);
  // The length 0x34 is 52: 4 bytes of header and 24 UTF-16 units, which are the 23 characters of
  // the path and its terminator.
  Append(Path, Hex("04 04 34 00"));
  Append(Path, Utf16(u"\\EFI\\debian\\shimx64.efi"));
  // The path's terminator, then the node that ends the device path.
  Append(Path, Hex("00 00  7f ff 04 00"));
  EXPECT_EQ(Held("Boot0002"), VariableFile(0x7, Option(0x1, u"debian", Path, {})));
  // The new number goes in front and the two old ones keep their order.
  EXPECT_EQ(Held("BootOrder"), VariableFile(0x7, Hex("02 00 01 00 00 00")));
  const std::vector<fs::path> Saved = BackupFolders(Backups);
  ASSERT_EQ(Saved.size(), 1u);
  // The entry is written before BootOrder names it, so a run that stopped between the two would
  // not leave the order pointing at nothing. One backup covers both writes.
  EXPECT_EQ(Result.Out,
            "backup: " + Saved[0].string() + "\nBoot0002: written\nBootOrder: written\n");

  // Reads the entry back through the tool, to check that its partition GUID prints as sfdisk gives
  // it.
  const ToolRun Shown = Boot({"show", "2"});
  EXPECT_NE(Shown.Out.find("path 0: HD(2,GPT," + Second["uuid"].get<std::string>() + ","),
            std::string::npos)
      << Shown.Out;
}

TEST_F(BootCli, CreatePutsTheEntryLastOrLeavesBootOrderAlone) {
  const std::pair<const char *, const char *> Cases[] = {
      {"--last", "01 00 00 00 02 00"},
      {"--not-in-order", "01 00 00 00"},
  };
  for (const auto &[Flag, Order] : Cases) {
    SCOPED_TRACE(Flag);
    // A fresh folder for each flag: with the entry of the first round still there, the second
    // would become Boot0003.
    fs::remove_all(Folder);
    Machine();
    // The optional data begins with a dash and must still be taken as the option's value. It is
    // stored as UTF-16 without a terminator: 2D 00 76 00.
    const ToolRun Result = Boot({"create", Flag, "--description", "Shell 2", "--path",
                                 "PciRoot(0x0)/Pci(0x1F,0x2)", "--optional-data-text", "-v"});
    ASSERT_EQ(Result.ExitCode, 0) << Result.Err;
    EXPECT_EQ(Held("Boot0002"), VariableFile(0x7, Option(0x1, u"Shell 2", PciPath, Utf16(u"-v"))));
    EXPECT_EQ(Held("BootOrder"), VariableFile(0x7, Hex(Order)));
  }
}

TEST_F(BootCli, TheLowestFreeNumberSkipsThoseBootOrderAndBootNextStillName) {
  // Numbers 0, 1 and 3 are taken by the order, 2 by BootNext alone and 4 by a file alone, so the
  // first one free is 5. Reusing 0 or 3 would make an old reference start the new entry.
  Variable("BootOrder", Hex("01 00 00 00 03 00"));
  Variable("BootNext", Hex("02 00"));
  Variable("Boot0001", Option(0x1, u"UEFI Shell", PciPath, {}));
  // Damaged, yet taken.
  WriteFile(File("Boot0004"), "\x07\x00");
  const ToolRun Result = Boot({"create", "--description", "new", "--path", "Pci(0x0,0x0)"});
  ASSERT_EQ(Result.ExitCode, 0) << Result.Err;
  EXPECT_TRUE(fs::exists(File("Boot0005")));
  EXPECT_EQ(Held("BootOrder"), VariableFile(0x7, Hex("05 00 01 00 00 00 03 00")));
  // Only names in BootOrder are warned about. Boot0002, which BootNext names, is skipped without a
  // word.
  EXPECT_EQ(Result.Err, "devpath: warning: BootOrder names Boot0000, which has no variable; it is "
                        "kept\ndevpath: warning: BootOrder names Boot0003, which has no variable; "
                        "it is kept\n");
}

TEST_F(BootCli, NoFreeNumberIsRefused) {
  // Covers all 65,536 numbers. The counter is wider than 16 bits, since a 16-bit one would wrap to
  // 0 and the loop would not end.
  for (unsigned Number = 0; Number < 0x10000; ++Number) {
    char Name[16];
    std::snprintf(Name, sizeof(Name), "Boot%04X", Number);
    // One byte is enough, as a number counts as taken once its file exists. The stream is a
    // temporary that closes at the end of the statement, so open files do not pile up.
    std::ofstream(File(Name), std::ios::binary) << "\x07";
  }
  const ToolRun Result = Boot({"create", "--description", "new", "--path", "Pci(0x0,0x0)"});
  EXPECT_EQ(Result.ExitCode, 1);
  EXPECT_EQ(Result.Err, "devpath: no free Boot#### number: Boot0000 to BootFFFF are all taken (by "
                        "a variable, BootOrder, BootNext or BootCurrent); nothing is written\n");
  // The refusal comes before the first write, so there is neither an order nor a backup.
  EXPECT_FALSE(fs::exists(File("BootOrder")));
  EXPECT_FALSE(fs::exists(Backups));
}

// One run of boot order: what follows the subcommand, and the exit status, order and error text
// expected from it.
struct OrderCase {
  std::vector<std::string> Arguments;
  // 1 when the request is understood but cannot be met, 2 when the arguments themselves cannot be
  // read.
  int Status;
  const char *Order; // BootOrder's data afterwards, in hex
  std::string Err;
};

TEST_F(BootCli, OrderIsSetWholeOrMovedOrCutByOneEntry) {
  const std::string Nine =
      "devpath: warning: BootOrder names Boot0009, which has no variable; it is kept\n";
  // Every row starts from the order 1, 0, 9. Moving or removing one entry keeps the others in
  // their places, so --last with Boot0001 gives 0, 9, 1. An empty --set leaves a BootOrder with no
  // data, not a missing variable. With --force the warning about the entry just named comes before
  // the one about Boot0009.
  const OrderCase Cases[] = {
      {{"--first", "0"}, 0, "00 00 01 00 09 00", Nine},
      {{"--last", "Boot0001"}, 0, "00 00 09 00 01 00", Nine},
      {{"--remove", "1"}, 0, "00 00 09 00", Nine},
      {{"--set", "0,1"}, 0, "00 00 01 00", ""},
      {{"--set", "Boot0001 0"}, 0, "01 00 00 00", ""},
      {{"--set", ""}, 0, "", ""},
      {{"--first", "7"},
       1,
       "01 00 00 00 09 00",
       "devpath: there is no entry Boot0007 (give --force to name it all the same); nothing is "
       "written\n"},
      {{"--first", "7", "--force"},
       0,
       "07 00 01 00 00 00 09 00",
       "devpath: warning: BootOrder names Boot0007, which has no variable; it is kept\n" + Nine},
      {{"--set", "1,1"},
       1,
       "01 00 00 00 09 00",
       "devpath: Boot0001 is named twice; nothing is written\n"},
      {{"--remove", "5"},
       1,
       "01 00 00 00 09 00",
       "devpath: Boot0005 is not in BootOrder (which holds Boot0001, Boot0000, Boot0009); nothing "
       "is written\n"},
      {{"--set", "1,x"},
       2,
       "01 00 00 00 09 00",
       "devpath: --set: \"1,x\" is no list of entries (0003,0001 or Boot0003 Boot0001) (see "
       "devpath boot order --help)\n"},
  };
  for (const OrderCase &Case : Cases) {
    SCOPED_TRACE(testing::PrintToString(Case.Arguments));
    // Each row starts afresh, so one row's order does not reach the next.
    fs::remove_all(Folder);
    Machine();
    // Boot0009 is named but gone: kept, and said, unless the order is set whole.
    Variable("BootOrder", Hex("01 00 00 00 09 00"));
    std::vector<std::string> Arguments = {"order"};
    Arguments.insert(Arguments.end(), Case.Arguments.begin(), Case.Arguments.end());
    const ToolRun Result = Boot(Arguments);
    EXPECT_EQ(Result.ExitCode, Case.Status);
    // For refused rows the expected order is the starting one, so this also shows that nothing was
    // written.
    EXPECT_EQ(Held("BootOrder"), VariableFile(0x7, Hex(Case.Order)));
    EXPECT_EQ(Result.Err, Case.Err);
  }
  // Relies on the last row of the table being a refusal, which leaves the order at 1, 0, 9. A row
  // added after it that succeeds would change what is shown here.
  const ToolRun Shown = Boot({"order"});
  EXPECT_EQ(Shown.ExitCode, 0);
  EXPECT_EQ(Shown.Out, "BootOrder: Boot0001, Boot0000, Boot0009\n");
  // Showing the order changes nothing, so the warning lacks the "it is kept" that a write adds.
  EXPECT_EQ(Shown.Err, "devpath: warning: BootOrder names Boot0009, which has no variable\n");
}

TEST_F(BootCli, NextAndTimeoutAreSetShownAndCleared) {
  Machine();
  ASSERT_EQ(Boot({"next", "0"}).ExitCode, 0);
  // Two zero bytes name Boot0000, which is not the same as having no BootNext.
  EXPECT_EQ(Held("BootNext"), VariableFile(0x7, Hex("00 00")));
  EXPECT_EQ(Boot({"next"}).Out, "BootNext: Boot0000\n");
  ASSERT_EQ(Boot({"next", "--clear"}).ExitCode, 0);
  // Clearing removes the variable; it does not leave one without data.
  EXPECT_FALSE(fs::exists(File("BootNext")));
  EXPECT_EQ(Boot({"next", "5"}).Err, "devpath: there is no entry Boot0005 (give --force to name it "
                                     "all the same); nothing is written\n");
  // The largest value that fits in two bytes, which the tool shows as waiting for a key.
  ASSERT_EQ(Boot({"timeout", "65535"}).ExitCode, 0);
  EXPECT_EQ(Held("Timeout"), VariableFile(0x7, Hex("ff ff")));
  EXPECT_EQ(Boot({"timeout"}).Out, "Timeout: 65535 (wait for a key)\n");
  // One more would wrap to 0 in 16 bits, turning an endless wait into none, so it is refused as a
  // usage error.
  const ToolRun Bad = Boot({"timeout", "65536"});
  EXPECT_EQ(Bad.ExitCode, 2);
  EXPECT_EQ(Bad.Err, "devpath: SECONDS: \"65536\" is not a number from 0 to 65535 (see devpath "
                     "boot timeout --help)\n");
}

TEST_F(BootCli, DeleteTakesTheEntryOutOfBootOrderAndBootNextFirst) {
  Machine();
  Variable("BootNext", Hex("00 00"));
  const ToolRun Result = Boot({"delete", "Boot0000"});
  ASSERT_EQ(Result.ExitCode, 0) << Result.Err;
  const std::vector<fs::path> Saved = BackupFolders(Backups);
  ASSERT_EQ(Saved.size(), 1u);
  // References go first and the entry last, the reverse of create. A run that stopped halfway
  // would leave an entry nobody names, not a name without an entry.
  EXPECT_EQ(Result.Out, "backup: " + Saved[0].string() +
                            "\nBootOrder: written\nBootNext: removed\nBoot0000: removed\n");
  EXPECT_EQ(Held("BootOrder"), VariableFile(0x7, Hex("01 00")));
  // BootNext held only the deleted entry, so the whole variable goes, where BootOrder just gets
  // shorter.
  EXPECT_FALSE(fs::exists(File("BootNext")));
  EXPECT_FALSE(fs::exists(File("Boot0000")));
}

TEST_F(BootCli, DeleteRefusesTheCurrentEntryWithoutForce) {
  Machine();
  // Taken before the refused run, so a change to any file in the folder would show, not just one
  // to Boot0001.
  const auto Before = Snapshot(Folder);
  const ToolRun Refused = Boot({"delete", "1"});
  EXPECT_EQ(Refused.ExitCode, 1);
  EXPECT_EQ(Refused.Err, "devpath: Boot0001 is the entry this boot came from (BootCurrent); give "
                         "--force to delete it; nothing is written\n");
  EXPECT_EQ(Snapshot(Folder), Before);
  const ToolRun Forced = Boot({"delete", "1", "--force"});
  EXPECT_EQ(Forced.ExitCode, 0) << Forced.Err;
  EXPECT_FALSE(fs::exists(File("Boot0001")));
  // With --force the entry leaves BootOrder too, as in a plain delete.
  EXPECT_EQ(Held("BootOrder"), VariableFile(0x7, Hex("00 00")));
}

TEST_F(BootCli, ActivateAndDeactivateChangeTheActiveBitAlone) {
  Machine();
  ASSERT_EQ(Boot({"deactivate", "0"}).ExitCode, 0);
  // Only bit 0 goes, from 0x109 to 0x108; the other bits, the path and the optional data stay.
  EXPECT_EQ(Held("Boot0000"), VariableFile(0x7, Option(0x108, u"Setup", SataPath, Hex("aa bb"))));
  // A second run finds the bit already clear and writes nothing, so its output has no backup line.
  EXPECT_EQ(Boot({"deactivate", "0"}).Out, "Boot0000: unchanged\n");
  ASSERT_EQ(Boot({"activate", "0"}).ExitCode, 0);
  EXPECT_EQ(Held("Boot0000"), VariableFile(0x7, Option(0x109, u"Setup", SataPath, Hex("aa bb"))));
  // An inactive entry keeps its place in the order.
  EXPECT_EQ(Held("BootOrder"), VariableFile(0x7, Hex("01 00 00 00")));
}

TEST_F(BootCli, EditChangesTheFieldsGivenAndKeepsTheRest) {
  Machine();
  ASSERT_EQ(Boot({"edit", "0", "--description", "Firmware setup"}).ExitCode, 0);
  EXPECT_EQ(Held("Boot0000"),
            VariableFile(0x7, Option(0x109, u"Firmware setup", SataPath, Hex("aa bb"))));
  // Builds on the edit above: the new description must survive a change of path and the loss of
  // the optional data.
  ASSERT_EQ(
      Boot({"edit", "0", "--path", "PciRoot(0x0)/Pci(0x1F,0x2)", "--no-optional-data"}).ExitCode,
      0);
  EXPECT_EQ(Held("Boot0000"), VariableFile(0x7, Option(0x109, u"Firmware setup", PciPath, {})));
  EXPECT_EQ(Held("BootOrder"), VariableFile(0x7, Hex("01 00 00 00")));
  // A number that cannot be read whole stops the edit, so a different path from the one typed is
  // not stored. Columns count from 1: "Pci(" fills 1 to 4 and "zz" begins at 5.
  const ToolRun Lossy = Boot({"edit", "0", "--path", "Pci(zz,0x2)"});
  EXPECT_EQ(Lossy.ExitCode, 1);
  EXPECT_EQ(Lossy.Err, "devpath: --path 1: Pci argument 1 (Device) \"zz\" at column 5 is not read "
                       "whole: expected a number, decimal or 0x hex; nothing is written\n");
}

TEST_F(BootCli, JsonReadAndWrittenBackUnchangedKeepsTheSameBytes) {
  Machine();
  // A path whose text reads back as other bytes (the Sata node's third argument is its LUN, and
  // 0x0 of 0xFFFF is kept as it is): only bytes kept as they are can come back the same.
  const Bytes Odd = Hex("02 01 0C 00 D0 41 03 0A 00 00 00 00  04 04 0a 00 41 00 42 00 00 00"
                        "  7F FF 04 00");
  // The description has an accented letter and a character that takes two UTF-16 units, so both
  // must survive the trip through the UTF-8 of the JSON.
  Variable("Boot0003", Option(0x9, u"Caf\u00e9 \U0001F600", Odd, Hex("00 01 02")));
  const auto Before = Snapshot(Folder);
  for (const char *Entry : {"0", "1", "3"}) {
    SCOPED_TRACE(Entry);
    const ToolRun Shown = Boot({"show", "--json", Entry});
    ASSERT_EQ(Shown.ExitCode, 0) << Shown.Err;
    // What show printed goes back in on standard input, which "-" stands for.
    const ToolRun Edited = Boot({"edit", Entry, "--from-json", "-"}, Shown.Out);
    EXPECT_EQ(Edited.ExitCode, 0) << Edited.Err;
    EXPECT_EQ(Edited.Out, "Boot000" + std::string(Entry) + ": unchanged\n");
  }
  EXPECT_EQ(Snapshot(Folder), Before);
  // An unchanged entry is not written, so no backup is made for it either.
  EXPECT_FALSE(fs::exists(Backups));

  // The same object, one field changed, changes that field alone.
  nlohmann::json Object = nlohmann::json::parse(Boot({"show", "--json", "0"}).Out);
  Object["description"] = "Setup (edited)";
  ASSERT_EQ(Boot({"edit", "0", "--from-json", "-"}, Object.dump()).ExitCode, 0);
  EXPECT_EQ(Held("Boot0000"),
            VariableFile(0x7, Option(0x109, u"Setup (edited)", SataPath, Hex("aa bb"))));
}

TEST_F(BootCli, LoadOptionJsonCreatesTheSameEntryAgain) {
  Machine();
  // Kept outside the variables folder, so it does not take a number there. Its own number, 0042,
  // is not carried over: the new entry gets the lowest free one, 0002.
  const fs::path Original = Scratch->Path() / "Boot0042";
  WriteFile(Original, VariableFile(0x7, Option(0x1, u"Linux", SataPath, Utf16(u"quiet"))));
  // load-option is not a boot subcommand and takes a file, so the Boot helper does not fit.
  const ToolRun Json = testsupport::RunTool(
      DEVPATH_PATH, {"load-option", "--json", Original.string()}, Scratch->Path());
  ASSERT_EQ(Json.ExitCode, 0) << Json.Err;
  const ToolRun Created = Boot({"create", "--from-json", "-"}, Json.Out);
  ASSERT_EQ(Created.ExitCode, 0) << Created.Err;
  // The two files match whole, attributes included.
  EXPECT_EQ(Held("Boot0002"), ReadFileText(Original));

  // Expected error texts are compared as prefixes, since the first, for an object cut off before
  // its closing brace, goes on with details of the syntax error that are not pinned here.
  const std::pair<std::string, std::string> Refused[] = {
      {"{\"attributes\": 1, \"description\": \"x\"", "devpath: standard input: not JSON: "},
      {"[1]", "devpath: the JSON is not an object (load-option --json prints one); nothing is "
              "written\n"},
      {"{\"description\": \"x\", \"paths\": [\"Pci(0x0,0x0)\"], \"colour\": 1}",
       "devpath: the JSON key \"colour\" is not a load option field (attributes, description, "
       "paths, optional_data_hex, variable_attributes); nothing is written\n"},
      {"{\"description\": \"x\"}",
       "devpath: a new entry needs a path (--path, --disk with --partition and --loader, or "
       "\"paths\" in the JSON); nothing is written\n"},
      {"{\"description\": \"x\", \"paths\": [\"Pci(0x0,0x0)\"], \"variable_attributes\": 3}",
       "devpath: \"variable_attributes\": 3, but boot entries are written with 7 (non-volatile, "
       "boot-service and runtime access); give 7 or null; nothing is written\n"},
  };
  // Taken after the successful create, so Boot0002 belongs to the state that must not change.
  const auto Before = Snapshot(Folder);
  for (const auto &[Text, Err] : Refused) {
    SCOPED_TRACE(Text);
    const ToolRun Result = Boot({"create", "--from-json", "-"}, Text);
    EXPECT_EQ(Result.ExitCode, 1);
    EXPECT_EQ(Result.Err.substr(0, Err.size()), Err);
    EXPECT_EQ(Snapshot(Folder), Before);
  }
}

TEST_F(BootCli, AMissingFolderIsRefused) {
  fs::remove_all(Folder);
  const ToolRun Result = Boot({"create", "--description", "x", "--path", "Pci(0x0,0x0)"});
  EXPECT_EQ(Result.ExitCode, 1);
  EXPECT_EQ(Result.Err, "devpath: " + Folder.string() +
                            ": cannot read the directory: No such file or directory\n");
  // The tool must not create the folder it was pointed at, or a mistyped path would seem to work.
  EXPECT_FALSE(fs::exists(Folder));
}

TEST_F(BootCli, ADamagedBootOrderIsOnlyReplacedWhole) {
  Machine();
  // Three bytes: an entry and a half, which must not be read as Boot0001 alone.
  Variable("BootOrder", Hex("01 00 00"));
  // Although create writes the entry before the order, the damage must be found before either
  // write; the check below that Boot0002 is absent depends on it.
  const ToolRun Create = Boot({"create", "--description", "x", "--path", "Pci(0x0,0x0)"});
  EXPECT_EQ(Create.ExitCode, 1);
  EXPECT_EQ(Create.Err, "devpath: BootOrder is damaged (3 bytes of data, not a whole number of "
                        "2-byte entries); devpath boot order --set replaces it whole; nothing is "
                        "written\n");
  EXPECT_FALSE(fs::exists(File("Boot0002")));
  // Moving or deleting an entry has to build on the old order, so both are refused.
  EXPECT_EQ(Boot({"order", "--first", "0"}).ExitCode, 1);
  EXPECT_EQ(Boot({"delete", "0"}).ExitCode, 1);
  // Setting the order whole needs nothing from the old value, which makes it the way out of the
  // damage.
  ASSERT_EQ(Boot({"order", "--set", "1,0"}).ExitCode, 0);
  EXPECT_EQ(Held("BootOrder"), VariableFile(0x7, Hex("01 00 00 00")));
}

TEST_F(BootCli, ADamagedEntryIsNotEditedButIsDeletedAndRestoredByteForByte) {
  Machine();
  // FilePathListLength 0x30 runs past the data.
  const std::string Damaged = VariableFile(0x7, Option(0x1, u"A", PciPath, {}, 0x30));
  WriteFile(File("Boot0000"), Damaged);
  const ToolRun Edit = Boot({"edit", "0", "--description", "B"});
  EXPECT_EQ(Edit.ExitCode, 1);
  EXPECT_EQ(Edit.Err, "devpath: Boot0000 is damaged (FilePathListLength 48 runs past the data (22 "
                      "bytes after the description) at byte 4 of the load option (byte 8 of the "
                      "file)), so it cannot be edited (devpath boot delete removes it); nothing "
                      "is written\n");
  EXPECT_EQ(Boot({"deactivate", "0"}).ExitCode, 1);
  // Holds the damaged entry and the order that names it, the state the restore has to bring back.
  const auto Before = Snapshot(Folder);
  // Deleting goes by the entry's name and does not need its contents to be readable.
  ASSERT_EQ(Boot({"delete", "0"}).ExitCode, 0);
  EXPECT_FALSE(fs::exists(File("Boot0000")));
  const std::vector<fs::path> Saved = BackupFolders(Backups);
  // The two refused commands above left no backup, so the only one is that of the delete.
  ASSERT_EQ(Saved.size(), 1u);
  const ToolRun Restored = Boot({"restore", Saved[0].string()});
  ASSERT_EQ(Restored.ExitCode, 0) << Restored.Err;
  EXPECT_EQ(Snapshot(Folder), Before);
  EXPECT_EQ(Held("Boot0000"), Damaged);
}

// A restore puts back what was there, damaged or not; its dry run says how each is damaged.
TEST_F(BootCli, ARestoreDryRunDecodesDamagedVariablesAsTheyWereSaved) {
  Machine();
  // One byte where an entry number needs two. Clearing it still works, and the backup keeps the
  // byte as it was.
  Variable("BootNext", Hex("05"));
  ASSERT_EQ(Boot({"next", "--clear"}).ExitCode, 0);
  const std::vector<fs::path> Saved = BackupFolders(Backups);
  ASSERT_EQ(Saved.size(), 1u);
  const ToolRun Dry = Boot({"restore", Saved[0].string(), "--dry-run"});
  EXPECT_EQ(Dry.ExitCode, 0) << Dry.Err;
  // BootNext counts as new because it was just cleared. The raw byte is shown beside the decoded
  // damage, so the user can see what would come back.
  EXPECT_EQ(Dry.Out,
            "dry run: nothing is written\nBootNext: new\n  file: " + File("BootNext").string() +
                "\n  attributes: 0x00000007 (NON_VOLATILE, BOOTSERVICE_ACCESS, "
                "RUNTIME_ACCESS)\n  hex: 05\n  decoded: damaged: 1 byte, not the 2 of a "
                "UINT16\n");
  EXPECT_FALSE(fs::exists(File("BootNext")));
}

TEST_F(BootCli, RestoreRefusesABackupOfAnotherFolderOrOneChangedSince) {
  Machine();
  // Elements of a braced list are evaluated from left to right, so the first backup is from before
  // the timeout was set and the second from before the order was changed.
  const std::vector<fs::path> Saved = {BackupOf(Boot({"timeout", "5"})),
                                       BackupOf(Boot({"order", "--first", "0"}))};
  const fs::path Other = Scratch->Path() / "other";
  fs::create_directories(Other);
  // Run without the Boot helper, which would add the fixture's own folder.
  const ToolRun Elsewhere =
      testsupport::RunTool(DEVPATH_PATH,
                           {"boot", "restore", "--efivars", Other.string(), "--backup-dir",
                            Backups.string(), Saved[1].string()},
                           Scratch->Path());
  EXPECT_EQ(Elsewhere.ExitCode, 1);
  EXPECT_EQ(Elsewhere.Err, "devpath: " + Saved[1].string() + " was taken of " + Folder.string() +
                               ", not of " + Other.string() +
                               " (give --force to restore it there); nothing is written\n");
  EXPECT_TRUE(fs::is_empty(Other));

  // Changes a saved file without touching the manifest, so the two no longer agree.
  WriteFile(Saved[1] / (std::string("BootOrder") + Global), VariableFile(0x7, Hex("09 00")));
  const ToolRun Changed = Boot({"restore", Saved[1].string()});
  EXPECT_EQ(Changed.ExitCode, 1);
  EXPECT_EQ(Changed.Err, "devpath: " + (Saved[1] / "BootOrder").string() + Global +
                             " differs from what the manifest says it holds; the backup has been "
                             "changed since it was made; nothing is written\n");
  // The order is still what --first made it, so neither the saved value nor the altered one was
  // restored.
  EXPECT_EQ(Held("BootOrder"), VariableFile(0x7, Hex("00 00 01 00")));

  // The other backup is intact and still restores. Timeout did not exist when it was taken, so
  // restoring it means removing the variable.
  ASSERT_EQ(Boot({"restore", Saved[0].string()}).ExitCode, 0);
  EXPECT_FALSE(fs::exists(File("Timeout")));
}

TEST_F(BootCli, EveryCommandHasHelpWithExamples) {
  for (const char *Command : {"list", "show", "order", "next", "timeout", "create", "edit",
                              "delete", "activate", "deactivate", "restore"}) {
    SCOPED_TRACE(Command);
    // Asks for help without naming a folder, so the output cannot depend on one.
    const ToolRun Help =
        testsupport::RunTool(DEVPATH_PATH, {"boot", Command, "--help"}, Scratch->Path());
    EXPECT_EQ(Help.ExitCode, 0);
    EXPECT_NE(Help.Out.find("\nUsage: devpath boot " + std::string(Command) + " [OPTIONS]"),
              std::string::npos)
        << Help.Out;
    const std::size_t Examples = Help.Out.find("\nExamples:\n  devpath boot ");
    // The position is used as the start of the next search, so the test stops here if there are no
    // examples.
    ASSERT_NE(Examples, std::string::npos) << Help.Out;
    // Searching from the heading on keeps the usage line from passing for an example.
    EXPECT_NE(Help.Out.find("  devpath boot " + std::string(Command) + " ", Examples),
              std::string::npos)
        << Help.Out;
  }
}

TEST_F(BootCli, AnEntryThatIsNoNumberIsAUsageError) {
  Machine();
  // Too many digits with and without the prefix, a letter that is no hex digit, too few digits
  // after "Boot", and a lone dash. The short form takes 1 to 4 digits, but the prefixed form needs
  // all four.
  for (const char *Entry : {"Boot12345", "12345", "g", "Boot00", "-"}) {
    SCOPED_TRACE(Entry);
    const ToolRun Result = Boot({"delete", Entry});
    // Status 2 and not 1: the argument cannot be read at all, so whether such an entry exists does
    // not come into it.
    EXPECT_EQ(Result.ExitCode, 2);
    EXPECT_EQ(Result.Err, "devpath: \"" + std::string(Entry) +
                              "\" is no entry: give Boot#### or 1 to 4 hex digits (0003) (see "
                              "devpath boot delete --help)\n");
  }
}

} // namespace
