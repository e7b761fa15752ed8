// The one routine that writes boot variables, on scratch efivarfs folders: each variable in one
// write of its attribute word and data; bytes that would not decode as meant refused before
// anything is written; the dry run; the immutable attribute cleared and put back (and the one
// line on a file system without it); a read-only folder; a full file system; and a sweep that
// fails each call of a run in turn (no space, permission refused, read-only, an I/O error, a
// read-back that differs), checking that the run stops, tells each variable's state truly, and
// that its backup puts back the folder as it was.
#include "BootEdit.h"

#include "ScratchEfivars.h"

#include "support/ToolRun.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <memory>
#include <set>

namespace {

using namespace optionbytes;
using namespace scratchefivars;
using pathtool::FileCalls;
using pathtool::Plan;
using pathtool::RunResult;
using testsupport::ReadFileText;
using testsupport::Shell;

// A load option's paths as the tests write them: PciRoot(0x0)/Pci(0x1F,0x2).
const char *const ShellPath = "PciRoot(0x0)/Pci(0x1F,0x2)";

// Each test gets a fresh scratch folder. Folder plays efivarfs and is created empty; Backups is a
// path beside it that the fixture does not create, so a test can check that no backup was made by
// checking that the path does not exist.
class BootEdit : public ::testing::Test {
protected:
  void SetUp() override {
    Scratch = std::make_unique<testsupport::ScratchFolder>("boot-edit");
    Folder = Scratch->Path() / "efivars";
    Backups = Scratch->Path() / "backups";
    fs::create_directories(Folder);
  }
  // An immutable file cannot be deleted even by root, so a test that ended halfway would leave
  // files that block removal of the scratch folder. The error text is dropped because chattr also
  // fails on file systems without the attribute, where there is nothing to clear.
  void TearDown() override { Shell("chattr -R -i '" + Scratch->Path().string() + "' 2>/dev/null"); }

  // Writes the file directly, not through the code under test, with attribute word 0x7 in front of
  // the data. The file name is the variable's name followed by the Global suffix.
  void Variable(const std::string &Name, const Bytes &Data) const {
    WriteFile(Folder / (Name + Global), VariableFile(0x7, Data));
  }
  // BootCurrent 0001, BootNext 0000, BootOrder 0001, 0000, and the two entries.
  void Machine() const {
    Variable("BootCurrent", Hex("01 00"));
    Variable("BootNext", Hex("00 00"));
    // Entry numbers are 16-bit and little-endian, so 01 00 00 00 reads as 0001, 0000. With both
    // numbers taken, the next entry created is Boot0002.
    Variable("BootOrder", Hex("01 00 00 00"));
    Variable("Boot0001", Option(0x1, u"UEFI Shell", PciPath, {}));
    Variable("Boot0000", Option(0x1, u"Setup", SataPath, Hex("aa bb")));
  }
  // Reads the folder anew on each call, so a plan is built from what the variables hold at that
  // moment. Set the variables up before asking for a plan.
  pathtool::BootListing Listing() const {
    auto Read = pathtool::ReadBootEntries(Folder.string());
    EXPECT_TRUE(std::holds_alternative<pathtool::BootListing>(Read));
    return std::get<pathtool::BootListing>(Read);
  }
  // On the folder made by Machine this plans two changes: a new Boot0002, then BootOrder going
  // from 0001, 0000 to 0002, 0001, 0000. Where Boot0000 is free, as in the full file system test,
  // the new entry takes that number instead.
  Plan CreatePlan() const {
    pathtool::EntryRequest Request;
    Request.Description = "debian";
    Request.PathTexts = {ShellPath};
    auto Made = pathtool::PlanCreate(Listing(), Request, pathtool::OrderPlace::First);
    // The streamed std::get is evaluated just when the expectation fails, and then Made holds the
    // error text. On success it is skipped; otherwise it would throw, as the variant holds a Plan.
    EXPECT_TRUE(std::holds_alternative<Plan>(Made)) << std::get<std::string>(Made);
    return std::get<Plan>(Made);
  }
  // Deletes entry 0000. On the folder made by Machine that gives three changes: BootOrder shrinks
  // to 0001, BootNext is removed because it names 0000, and Boot0000 itself is removed.
  Plan DeletePlan() const {
    auto Made = pathtool::PlanDelete(Listing(), 0, false);
    EXPECT_TRUE(std::holds_alternative<Plan>(Made)) << std::get<std::string>(Made);
    return std::get<Plan>(Made);
  }
  pathtool::RunSettings Settings(bool DryRun = false) const {
    return {Folder.string(), Backups.string(), "test", DryRun};
  }
  // A real run, since Settings() leaves DryRun false; the dry-run test calls RunChanges itself.
  // Passing another call table lets a test record the file calls or make one fail.
  RunResult Run(const Plan &Planned, const FileCalls &Calls = pathtool::SystemFileCalls()) const {
    return pathtool::RunChanges(Settings(), Planned, Calls);
  }
  // Plans from the backup folder and runs with the system's own calls, so a restore after an
  // injected fault is not hit by that fault again.
  RunResult Restore(const std::string &Backup) const {
    auto Planned = pathtool::PlanRestore(Backup, Folder.string(), false);
    EXPECT_TRUE(std::holds_alternative<Plan>(Planned)) << std::get<std::string>(Planned);
    return Run(std::get<Plan>(Planned));
  }

  std::unique_ptr<testsupport::ScratchFolder> Scratch;
  fs::path Folder, Backups;
};

// The system's calls, recording every write into the efivarfs folder.
class RecordingCalls {
public:
  // Starts from a copy of the system's table and replaces Open and Write. The lambdas hold this,
  // so the recorder must stay in place and outlive the run that uses its Table; a copy's table
  // would still record into the first object.
  explicit RecordingCalls(std::string Folder) : Watched(std::move(Folder)) {
    const FileCalls &System = pathtool::SystemFileCalls();
    Table = System;
    Table.Open = [this, &System](const std::string &Path, int Flags, mode_t Mode) {
      const int File = System.Open(Path, Flags, Mode);
      // The access mode is a field, not a flag: O_RDONLY is 0 and cannot be tested with a plain &,
      // hence the O_ACCMODE mask. The path test leaves out backup files, which lie outside the
      // watched folder.
      if (File >= 0 && (Flags & O_ACCMODE) != O_RDONLY && Path.starts_with(Watched)) {
        Names[File] = fs::path(Path).filename().string();
      } else {
        // The kernel hands out closed descriptor numbers again and Close is not watched here.
        // Without this, a backup file that got the number of an earlier variable file would have
        // its writes recorded under that variable's name.
        Names.erase(File);
      }
      return File;
    };
    Table.Write = [this, &System](int File, const void *Data, std::size_t Size) {
      if (Names.count(File) != 0) {
        // Recorded before the system call and with the size asked for, one pair per call, so a
        // variable written in two pieces shows up as two pairs.
        Writes.emplace_back(Names[File], std::string(static_cast<const char *>(Data), Size));
      }
      return System.Write(File, Data, Size);
    };
  }
  FileCalls Table;
  std::vector<std::pair<std::string, std::string>> Writes; // file name, the bytes of one call

private:
  std::string Watched;
  // Open descriptors of files being written in the watched folder, each with its file name.
  std::map<int, std::string> Names;
};

TEST_F(BootEdit, EachVariableIsWrittenInOneCallOfItsAttributeWordAndData) {
  Machine();
  RecordingCalls Recorder(Folder.string());
  const RunResult Result = Run(CreatePlan(), Recorder.Table);
  ASSERT_EQ(Result.Status, 0) << testing::PrintToString(Result.Messages);
  // The order matters as well: the entry comes before the BootOrder that names it, so a run
  // stopped between the two leaves no order pointing at a missing entry. The list 02 00 01 00 00
  // 00 is the new 0002 put in front of 0001, 0000.
  const std::vector<std::pair<std::string, std::string>> Expected = {
      {std::string("Boot0002") + Global, VariableFile(0x7, Option(0x1, u"debian", PciPath, {}))},
      {std::string("BootOrder") + Global, VariableFile(0x7, Hex("02 00 01 00 00 00"))},
  };
  // Comparing the whole list checks the number of calls, their order and their bytes at once; a
  // separate write of the attribute word would add a pair and fail here.
  EXPECT_EQ(Recorder.Writes, Expected);
  EXPECT_EQ(ReadFileText(Folder / (std::string("Boot0002") + Global)), Expected[0].second);
  EXPECT_EQ(ReadFileText(Folder / (std::string("BootOrder") + Global)), Expected[1].second);
  EXPECT_EQ(Result.Output,
            "backup: " + Result.BackupFolder + "\nBoot0002: written\nBootOrder: written\n");
}

// Entry is what the plan asks for. Refusal is the expected message without its "; nothing is
// written" ending, which the test appends.
struct MeaningCase {
  const char *Name;
  pathtool::EntryMeaning Entry;
  std::string Refusal;
};

// GoogleTest finds this overload through the argument's type and prints the case's name in a
// failure; without it, it would dump the struct's raw bytes.
void PrintTo(const MeaningCase &Case, std::ostream *Out) {
  *Out << Case.Name;
}

class BytesThatDoNotDecodeAsMeant : public BootEdit,
                                    public ::testing::WithParamInterface<MeaningCase> {};

// The second change, BootOrder to 0001 alone, is valid and differs from what the folder holds.
// That it is not written either shows that the whole plan is checked before the first write, and
// the absent backup folder shows that the check also comes before saving.
TEST_P(BytesThatDoNotDecodeAsMeant, AreRefusedBeforeAnythingIsWritten) {
  Machine();
  const auto Before = Snapshot(Folder);
  const RunResult Result = Run(
      Plan{{{"Boot0001", GetParam().Entry}, {"BootOrder", pathtool::NumberListMeaning{{1}}}}, {}});
  EXPECT_EQ(Result.Status, 1);
  EXPECT_EQ(Result.Messages, std::vector<std::string>{GetParam().Refusal + "; nothing is written"});
  EXPECT_EQ(Result.Output, "");
  EXPECT_EQ(Snapshot(Folder), Before);
  EXPECT_FALSE(fs::exists(Backups));
}

// Twelve bytes with no end node (7f ff 04 00) after them.
const Bytes HalfAPath = Hex("02 01 0C 00 D0 41 03 0A 00 00 00 00");

// Offsets count from the load option's start: 4 bytes of attributes, 2 of FilePathListLength, then
// the description with its NUL. For "x" the path list starts at 4+2+4 = 10, and HalfAPath's 12
// bytes end at 22. In "ab\0cd" the description ends at the inner NUL, so the list seems to start
// at 12, where c and d (63 00 64 00) read as a node of length 0x64 = 100. The explicit length 5
// keeps the text past that NUL. In the last case, 2800 paths of 32 bytes make 89600, too many for
// a 16-bit length.
INSTANTIATE_TEST_SUITE_P(
    Refusals, BytesThatDoNotDecodeAsMeant,
    ::testing::Values(
        MeaningCase{"ANulInTheDescription",
                    {0x1, std::u16string(u"ab\0cd", 5), {PciPath}, {}},
                    "Boot0001: the bytes built do not decode as meant: they do not split: a node "
                    "runs past the path list (Length 100, 22 bytes left in it) at byte 12 of the "
                    "load option"},
        MeaningCase{"NoPathAtAll",
                    {0x1, u"x", {}, {}},
                    "Boot0001: the bytes built do not decode as meant: they do not split: the "
                    "path list is empty (FilePathListLength 0) at byte 10 of the load option"},
        MeaningCase{"APathWithoutItsEndNode",
                    {0x1, u"x", {HalfAPath}, {}},
                    "Boot0001: the bytes built do not decode as meant: they do not split: the "
                    "path list ends without the end node of its last path at byte 22 of the load "
                    "option"},
        MeaningCase{"TwoPathsGivenAsOne",
                    {0x1,
                     u"x",
                     {[] {
                       // Both paths carry their own end node, so the joined bytes split without
                       // error, but into two paths where the entry gave one. Here the comparison
                       // with what was meant refuses them, not the splitting.
                       Bytes Both = PciPath;
                       Append(Both, SataPath);
                       return Both;
                     }()},
                     {}},
                    "Boot0001: the bytes built do not decode as meant: 2 paths, not 1"},
        MeaningCase{
            "PathsLongerThanTheListLengthHolds",
            {0x1, u"x", std::vector<Bytes>(2800, SataPath), {}},
            "Boot0001: the paths take 89600 bytes, more than FilePathListLength holds (65535)"}),
    [](const ::testing::TestParamInfo<MeaningCase> &Info) { return std::string(Info.param.Name); });

TEST_F(BootEdit, ADryRunWritesNothingAndShowsEachVariable) {
  Machine();
  const auto Before = Snapshot(Folder);
  const RunResult Result = pathtool::RunChanges(Settings(true), DeletePlan());
  EXPECT_EQ(Result.Status, 0);
  EXPECT_EQ(Snapshot(Folder), Before);
  EXPECT_FALSE(fs::exists(Backups));
  // BootOrder and BootNext let go of 0000 before Boot0000 is removed, the reverse of a create, so
  // stopping partway leaves no reference to a missing entry.
  EXPECT_EQ(Result.Output,
            "dry run: nothing is written\n"
            "BootOrder: replaced\n"
            "  file: " +
                (Folder / (std::string("BootOrder") + Global)).string() +
                "\n"
                "  attributes: 0x00000007 (NON_VOLATILE, BOOTSERVICE_ACCESS, RUNTIME_ACCESS)\n"
                "  hex: 01 00\n"
                "  decoded: Boot0001\n"
                "BootNext: removed\n"
                "Boot0000: removed\n");

  // The folder is still untouched, so this plan again picks Boot0002.
  const RunResult Created = pathtool::RunChanges(Settings(true), CreatePlan());
  EXPECT_EQ(Snapshot(Folder), Before);
  // Cut before the BootOrder part, leaving the new entry's text. The hex leaves out the file's
  // attribute word, shown on the line above it, and begins with the option's own attributes, 01 00
  // 00 00. Then 16 00 gives a path list of 22 bytes: nodes of 12 and 6 bytes and the 4-byte end
  // node.
  EXPECT_EQ(Created.Output.substr(0, Created.Output.find("BootOrder:")),
            "dry run: nothing is written\n"
            "Boot0002: new\n"
            "  file: " +
                (Folder / (std::string("Boot0002") + Global)).string() +
                "\n"
                "  attributes: 0x00000007 (NON_VOLATILE, BOOTSERVICE_ACCESS, RUNTIME_ACCESS)\n"
                "  hex: 01 00 00 00 16 00 64 00 65 00 62 00 69 00 61 00 6e 00 00 00 02 01 0c 00 "
                "d0 41 03 0a 00 00 00 00 01 01 06 00 02 1f 7f ff 04 00\n"
                "  decoded:\n"
                "    attributes: 0x00000001 (ACTIVE, CATEGORY_BOOT)\n"
                "    description: debian\n"
                "    path 0: PciRoot(0x0)/Pci(0x1F,0x2)\n"
                "    optional data: none\n");
}

// The plan sets BootOrder to 0001, 0000, which it already holds. The run succeeds but creates no
// backup folder and prints no "backup:" line.
TEST_F(BootEdit, AVariableUnchangedIsNeitherSavedNorWritten) {
  Machine();
  const RunResult Result = Run(Plan{{{"BootOrder", pathtool::NumberListMeaning{{1, 0}}}}, {}});
  EXPECT_EQ(Result.Status, 0);
  EXPECT_EQ(Result.Output, "BootOrder: unchanged\n");
  EXPECT_FALSE(fs::exists(Backups));
}

// lsattr prints the flags, a space and the path. The search stops at the first space because the
// path has an i of its own, in "efivars" for one. If lsattr fails, the file counts as not
// immutable.
bool Immutable(const fs::path &File) {
  const auto [Status, Output] = Shell("lsattr -d '" + File.string() + "' 2>&1");
  return Status == 0 && Output.substr(0, Output.find(' ')).find('i') != std::string::npos;
}

TEST_F(BootEdit, TheImmutableAttributeIsClearedForTheWriteAndPutBack) {
  Machine();
  const fs::path Order = Folder / (std::string("BootOrder") + Global);
  const fs::path Next = Folder / (std::string("BootNext") + Global);
  // Setting the attribute takes root's rights and a file system that keeps it, so the test is
  // skipped where either is lacking.
  const auto [Status, Output] =
      Shell("chattr +i '" + Order.string() + "' '" + Next.string() + "' 2>&1");
  if (Status != 0) {
    GTEST_SKIP() << "the scratch folder's file system keeps no immutable attribute: " << Output;
  }
  // The file cannot be written as it is: the run must clear the attribute itself.
  EXPECT_LT(::open(Order.c_str(), O_WRONLY), 0);
  const RunResult Result = Run(DeletePlan());
  ASSERT_EQ(Result.Status, 0) << testing::PrintToString(Result.Messages);
  EXPECT_EQ(ReadFileText(Order), VariableFile(0x7, Hex("01 00")));
  EXPECT_TRUE(Immutable(Order));
  EXPECT_FALSE(fs::exists(Next)) << "removed, though it was immutable";
  // The attribute works here, so the note that the next test expects must not appear.
  EXPECT_TRUE(Result.Messages.empty()) << testing::PrintToString(Result.Messages);
}

TEST_F(BootEdit, AFileSystemWithoutTheImmutableAttributeIsSaidOnceInOneLine) {
  // Mounted over Folder before Machine runs, so that the variables are created on the ramfs and
  // not hidden beneath it.
  const ScratchMount Ramfs(Folder, "ramfs", "");
  if (!Ramfs.Error.empty()) {
    GTEST_SKIP() << Ramfs.Error << " (a ramfs keeps no inode flags)";
  }
  Machine();
  const RunResult Result = Run(DeletePlan());
  EXPECT_EQ(Result.Status, 0) << testing::PrintToString(Result.Messages);
  // The delete changes three variables, yet the note comes once. It is told as a message while the
  // status stays 0, since a missing attribute stops nothing.
  EXPECT_EQ(Result.Messages,
            std::vector<std::string>{"note: " + Folder.string() +
                                     ": the file system has no immutable attribute (Inappropriate "
                                     "ioctl for device), so none is cleared before a write"});
  EXPECT_EQ(ReadFileText(Folder / (std::string("BootOrder") + Global)),
            VariableFile(0x7, Hex("01 00")));
}

TEST_F(BootEdit, AReadOnlyFolderIsRefusedBeforeAnythingIsSaved) {
  Machine();
  const fs::path View = Scratch->Path() / "read-only";
  // View shows Folder's files read-only while Folder itself stays writable. The plan is made from
  // Folder and run against View.
  const ScratchMount ReadOnly(Folder, View);
  if (!ReadOnly.Error.empty()) {
    GTEST_SKIP() << ReadOnly.Error;
  }
  const auto Before = Snapshot(Folder);
  const RunResult Result =
      pathtool::RunChanges({View.string(), Backups.string(), "test", false}, CreatePlan());
  EXPECT_EQ(Result.Status, 1);
  EXPECT_EQ(Result.Messages,
            std::vector<std::string>{View.string() +
                                     ": the file system is mounted read-only (as root, mount -o "
                                     "remount,rw " +
                                     View.string() + " makes it writable); nothing is written"});
  EXPECT_EQ(Snapshot(Folder), Before);
  // Backups lies outside the read-only mount and could have been created, so its absence shows
  // that the run refused before trying to save.
  EXPECT_FALSE(fs::exists(Backups));
}

TEST_F(BootEdit, AFullFileSystemStopsTheRunAtItsFirstWrite) {
  // The backups lie outside this small mount, so saving still works and the first failure is the
  // write of a variable.
  const ScratchMount Small(Folder, "tmpfs", "size=8k");
  if (!Small.Error.empty()) {
    GTEST_SKIP() << Small.Error;
  }
  Variable("BootOrder", Hex("01 00"));
  Variable("Boot0001", Option(0x1, u"UEFI Shell", PciPath, {}));
  // Whatever room is left, taken.
  WriteFile(Folder / "filler", "");
  // The flush makes each page reach the file system inside the condition, so a full disk is seen
  // there and ends the loop; buffered output would hide the failure until the stream closes.
  for (std::string Page(4096, 'x');;) {
    std::ofstream Filler(Folder / "filler", std::ios::binary | std::ios::app);
    if (!(Filler << Page << std::flush)) {
      break;
    }
  }
  const auto Before = Snapshot(Folder);
  const RunResult Result = Run(CreatePlan());
  EXPECT_EQ(Result.Status, 1);
  EXPECT_EQ(Result.Output, "backup: " + Result.BackupFolder +
                               "\nBoot0000: failed: does not exist, as before the run\n"
                               "BootOrder: not reached: holds its value from before the run\n");
  ASSERT_EQ(Result.Messages.size(), 2u) << testing::PrintToString(Result.Messages);
  // The first message gives the cause, the second the command that undoes the run.
  EXPECT_EQ(Result.Messages[0], "Boot0000: " + (Folder / "Boot0000").string() + Global +
                                    ": cannot write: No space left on device");
  EXPECT_EQ(Result.Messages[1], "the run stopped at Boot0000; devpath boot restore --efivars " +
                                    Folder.string() + " " + Result.BackupFolder +
                                    " puts back what the variables held before it");
  // A full tmpfs can still create an empty file, so the write can fail after Boot0000 has come
  // into being. The equal snapshots show that no such empty file is left behind.
  EXPECT_EQ(Snapshot(Folder), Before);
}

// The system's calls, with one of them failing: the At-th call of any kind with Error, or, for a
// read-back that differs, the At-th read of a file the run has written hands back one byte
// changed.
class FaultyCalls {
public:
  // A nonzero Error makes the At-th call fail with that errno. Error 0 selects the differing
  // read-back, and Fails then stays out of the way. The lambdas hold this, so the object must not
  // be copied or moved while its Table is in use.
  FaultyCalls(int Error, int At) : Error(Error), At(At) {
    const FileCalls &System = pathtool::SystemFileCalls();
    Table.Open = [this, &System](const std::string &Path, int Flags, mode_t Mode) {
      // Fails before the real call, so no file is opened or created. The other calls work the same
      // way, except Close.
      if (Fails()) {
        return -1;
      }
      const int File = System.Open(Path, Flags, Mode);
      if (File >= 0) {
        if ((Flags & O_ACCMODE) != O_RDONLY) {
          Written.insert(Path);
        }
        // Set anew at each open, because a descriptor number may have belonged to another file
        // before. Backup files count as written too, since the path is not narrowed to the
        // variables' folder.
        ReadingWritten[File] = (Flags & O_ACCMODE) == O_RDONLY && Written.count(Path) != 0;
      }
      return File;
    };
    Table.Write = [this, &System](int File, const void *Data, std::size_t Size) -> ssize_t {
      return Fails() ? -1 : System.Write(File, Data, Size);
    };
    Table.Read = [this, &System](int File, void *Data, std::size_t Size) -> ssize_t {
      if (Fails()) {
        return -1;
      }
      const ssize_t Count = System.Read(File, Data, Size);
      // this-> is needed: the plain names would mean the constructor's parameters, which the
      // lambda does not capture. Reads at the end of the file (Count 0) are not counted, as they
      // have no byte to change.
      if (this->Error == 0 && Count > 0 && ReadingWritten[File] && ++ReadBacks == this->At) {
        // Flips the lowest bit of the last byte in the caller's buffer, so 00 becomes 01. The file
        // itself keeps the right bytes.
        static_cast<char *>(Data)[Count - 1] ^= 0x01;
        Fired = true;
      }
      return Count;
    };
    Table.Close = [this, &System](int File) {
      // Really closes the file even when a failure is reported, so that a sweep of many runs does
      // not use up descriptors. Asking Fails afterwards also keeps the close from overwriting the
      // injected errno.
      const int Closed = System.Close(File);
      return Fails() ? -1 : Closed;
    };
    Table.Sync = [this, &System](int File) { return Fails() ? -1 : System.Sync(File); };
    Table.InodeFlags = [this, &System](int File, bool Set, int &Flags) {
      return Fails() ? -1 : System.InodeFlags(File, Set, Flags);
    };
    Table.Unlink = [this, &System](const std::string &Path) {
      return Fails() ? -1 : System.Unlink(Path);
    };
    Table.MakeDirectory = [this, &System](const std::string &Path, mode_t Mode) {
      return Fails() ? -1 : System.MakeDirectory(Path, Mode);
    };
  }
  FileCalls Table;
  // Tells the sweep whether the run got as far as the At-th call; if not, each of its calls has
  // had its turn.
  bool Fired = false;

private:
  // One counter covers all kinds of call. With At 3, calls 1 and 2 go through, the third fails,
  // and from the fourth on they go through again, so the run's own clean-up and reporting work
  // after the fault.
  bool Fails() {
    if (Error == 0 || ++Calls != At) {
      return false;
    }
    Fired = true;
    errno = Error;
    return true;
  }
  int Error, At, Calls = 0, ReadBacks = 0;
  std::set<std::string> Written;
  std::map<int, bool> ReadingWritten;
};

struct SweepCase {
  const char *Name;
  int Error;   // 0: the read-back differs
  bool Delete; // the delete's three changes, else the create's two
};

void PrintTo(const SweepCase &Case, std::ostream *Out) {
  *Out << Case.Name;
}

class FaultSweep : public BootEdit, public ::testing::WithParamInterface<SweepCase> {
protected:
  // Puts the folder back to the same start before each run. The attribute must go first, as
  // remove_all throws on a file it cannot delete.
  void Reset() {
    Shell("chattr -R -i '" + Scratch->Path().string() + "' 2>/dev/null");
    fs::remove_all(Folder);
    fs::remove_all(Backups);
    fs::create_directories(Folder);
    Machine();
    // Immutable, as efivarfs makes many of its files, so that clearing and setting the
    // attribute are calls that fail too; where the file system keeps no such attribute, the
    // sweep goes on without them.
    Shell("chattr +i '" + (Folder / "BootOrder").string() + Global + "' 2>/dev/null");
  }
  // Reads the folder, so call it after Reset. It goes through the system's calls, so the injected
  // fault hits the run and not the planning.
  Plan Planned() const { return GetParam().Delete ? DeletePlan() : CreatePlan(); }
};

// What a variable holds: its file's bytes, or none.
std::optional<std::string> Held(const std::map<std::string, std::string> &Files,
                                const std::string &Name) {
  // The snapshot is keyed by whole file names, while the run's output gives the bare variable
  // name.
  const auto Found = Files.find(Name + Global);
  return Found == Files.end() ? std::nullopt : std::optional<std::string>(Found->second);
}

// Each line "Name: ..." of the run's output, checked against what the variable holds now
// (After) beside what it held before (Before) and what the run meant (Meant).
void ExpectStatesTold(const std::string &Output, const std::map<std::string, std::string> &Before,
                      const std::map<std::string, std::string> &After,
                      const std::map<std::string, std::string> &Meant) {
  for (const std::string &Line : testsupport::Lines(Output)) {
    if (Line.starts_with("backup: ")) {
      continue;
    }
    SCOPED_TRACE(Line);
    // Cut at the first colon: "BootOrder: not reached: holds its value from before the run" gives
    // BootOrder.
    const std::string Name = Line.substr(0, Line.find(':'));
    const auto Now = Held(After, Name), Old = Held(Before, Name), New = Held(Meant, Name);
    const auto Says = [&Line](const char *Words) { return Line.ends_with(Words); };
    // Matching at the line's end keeps "does not exist" apart from "does not exist, as before the
    // run". For a removal New is empty, as the finished run's folder has no such file.
    if (Says(": written") || Says(": removed") || Says("holds the new value")) {
      EXPECT_EQ(Now, New);
    } else if (Says("holds its value from before the run") ||
               Says("does not exist, as before the run")) {
      EXPECT_EQ(Now, Old);
    } else if (Says("does not exist")) {
      EXPECT_EQ(Now, std::nullopt);
    } else if (Line.find("cannot be read") != std::string::npos ||
               Says("neither its old value nor the new one")) {
      // These lines say that the variable is in neither known state, so they are wrong if the file
      // in fact holds the old or the new value.
      EXPECT_NE(Now, Old);
      EXPECT_NE(Now, New);
    } else {
      // Any other wording fails the test, so a new state text in the run's output needs a branch
      // here.
      ADD_FAILURE() << "a state the run does not tell";
    }
  }
}

TEST_P(FaultSweep, EachFailingCallStopsTheRunAndTheBackupPutsBackTheFolder) {
  Reset();
  // A run without faults first gives the folder that a finished run must leave, against which the
  // later ones are measured.
  ASSERT_EQ(Run(Planned()).Status, 0);
  const auto Meant = Snapshot(Folder);
  int Stopped = 0;
  for (int At = 1;; ++At) {
    SCOPED_TRACE("call " + std::to_string(At) + " fails");
    // Stops a sweep whose fault fires on each pass, for instance if the run retried without end as
    // At grew.
    ASSERT_LT(At, 1000) << "the sweep does not end";
    Reset();
    const auto Before = Snapshot(Folder);
    const Plan Changes = Planned();
    FaultyCalls Faulty(GetParam().Error, At);
    const RunResult Result = Run(Changes, Faulty.Table);
    // The run made fewer than At calls, so it was not disturbed and must have finished properly.
    // This is the loop's normal end.
    if (!Faulty.Fired) {
      EXPECT_EQ(Result.Status, 0) << testing::PrintToString(Result.Messages);
      EXPECT_EQ(Snapshot(Folder), Meant);
      break;
    }
    const auto After = Snapshot(Folder);
    if (GetParam().Error == 0) {
      EXPECT_EQ(Result.Status, 1) << "a read-back that differs went unnoticed";
    }
    if (Result.Status == 0) {
      // A call whose failure changes nothing that matters (closing a file only read).
      EXPECT_EQ(After, Meant);
      continue;
    }
    ++Stopped;
    EXPECT_FALSE(Result.Messages.empty());
    ExpectStatesTold(Result.Output, Before, After, Meant);
    // The fault struck before a backup was complete enough to be named. No restore is possible
    // then, so the variables must be exactly as they were.
    if (Result.BackupFolder.empty()) {
      EXPECT_EQ(After, Before) << "nothing was saved, so nothing may have changed";
      EXPECT_EQ(Result.Output.find(": written"), std::string::npos);
      continue;
    }
    // Taken from the output's "failed" line, so that the closing message is checked against the
    // variable that the run itself reports.
    std::string Failed;
    for (const std::string &Line : testsupport::Lines(Result.Output)) {
      if (Line.find(": failed: ") != std::string::npos) {
        Failed = Line.substr(0, Line.find(':'));
      }
    }
    EXPECT_EQ(Result.Messages.back(), "the run stopped at " + Failed +
                                          "; devpath boot restore --efivars " + Folder.string() +
                                          " " + Result.BackupFolder +
                                          " puts back what the variables held before it");
    // Restores from whatever state the fault left, including a variable half changed or a file
    // newly created.
    const RunResult Restored = Restore(Result.BackupFolder);
    EXPECT_EQ(Restored.Status, 0) << testing::PrintToString(Restored.Messages);
    EXPECT_EQ(Snapshot(Folder), Before) << "the backup did not put back the folder";
  }
  // If the run ignored the table it is given, no fault would fire, the loop would end at the first
  // call and all checks above would pass; this count catches that.
  EXPECT_GT(Stopped, 0);
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultSweep,
                         ::testing::Values(SweepCase{"NoSpaceInACreate", ENOSPC, false},
                                           SweepCase{"PermissionRefusedInACreate", EACCES, false},
                                           SweepCase{"ReadOnlyInACreate", EROFS, false},
                                           SweepCase{"ReadBackDiffersInACreate", 0, false},
                                           SweepCase{"NoSpaceInADelete", ENOSPC, true},
                                           SweepCase{"InputOutputErrorInADelete", EIO, true},
                                           SweepCase{"ReadBackDiffersInADelete", 0, true}),
                         [](const ::testing::TestParamInfo<SweepCase> &Info) {
                           // These names become part of the test names, so they must be unique and
                           // made of letters, digits or underscores; without this function the
                           // cases would just be numbered.
                           return std::string(Info.param.Name);
                         });

} // namespace
