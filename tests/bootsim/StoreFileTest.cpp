// The JSON variable store: what strict reading refuses and why, the round trip, and writes that
// replace the file whole so that a reader never sees half of one.
#include "sim/StoreFile.h"
#include "driver/ResultsProtocols.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

namespace fs = std::filesystem;

// One complete entry that strict reading accepts, with no comma after it. Cases can cut it, repeat
// it or join it with others and know that the entry itself is not what gets refused.
const char *const GoodVariable =
    R"({"name": "HSTI_RESULTS", "guid": "8732B833-5367-422C-A77D-99E5B51039A8",)"
    R"( "attributes": 3, "hex": "a1b2"})";

// Variables goes between the brackets exactly as given, so the caller writes any commas between
// entries, and an entry need not be an object: StoreWith("3") gives {"variables": [3]}.
std::string StoreWith(const std::string &Variables) {
  return R"({"variables": [)" + Variables + "]}";
}

// A store of one entry whose fields are pasted as they stand, which lets a case leave out, repeat
// or misspell a field.
std::string VariableWith(const std::string &Fields) {
  return StoreWith("{" + Fields + "}");
}

// ExpectedError needs to be only a part of the reported error, so the wording around it may change
// freely. Reason also becomes the test's name, so it must stay distinct from the others once its
// punctuation is replaced.
struct MalformedStore {
  const char *Reason;
  std::string Text;
  const char *ExpectedError;
};

// Test listings name a case by its reason, not its bytes.
void PrintTo(const MalformedStore &Case, std::ostream *Out) {
  *Out << Case.Reason;
}

class AMalformedStore : public ::testing::TestWithParam<MalformedStore> {};

TEST_P(AMalformedStore, IsRefusedWithAOneLineReason) {
  const sim::StoreReadResult Result = sim::ParseStoreJson(GetParam().Text);
  // A refusal gives no store at all, not the entries that were read before the fault.
  EXPECT_FALSE(Result.Store);
  EXPECT_NE(Result.Error.find(GetParam().ExpectedError), std::string::npos)
      << "error: " << Result.Error;
  // The key with a line end puts this to the test: its \n is a JSON escape, so the parsed key
  // holds a real line feed, which the error must write as an escape again to stay on one line.
  EXPECT_EQ(Result.Error.find('\n'), std::string::npos) << Result.Error;
}

// Ends with a comma and a space, so that a case can append its remaining fields directly.
const std::string NameGuid = R"("name": "A", "guid": "8732B833-5367-422C-A77D-99E5B51039A8", )";

// Each case breaks one rule and keeps the rest of the text valid, so that the expected error can
// come from that rule alone. The cut at 40 characters takes the 15 of {"variables": [ and 25 of
// the entry, ending just after the name's comma. The attributes value 4294967296 is 2^32, the
// first that 32 bits cannot hold, and 3.0 is refused although its value is whole. The single
// oversized variable has 2 x 65,537 hex digits, one byte past the limit of 65,536.
INSTANTIATE_TEST_SUITE_P(
    Cases, AMalformedStore,
    ::testing::Values(
        MalformedStore{"empty file", "", "not JSON"},
        MalformedStore{"cut short", StoreWith(GoodVariable).substr(0, 40), "not JSON"},
        MalformedStore{"trailing garbage", StoreWith(GoodVariable) + "x", "not JSON"},
        MalformedStore{"top level array", "[]", "top level is not an object"},
        MalformedStore{"no variables key", "{}", "missing \"variables\""},
        MalformedStore{"extra top-level key", R"({"variables": [], "x": 1})", "unknown key \"x\""},
        MalformedStore{"a key holding a line end", R"({"variables": [], "a\nb": 1})",
                       "unknown key \"a\\nb\""},
        MalformedStore{"variables not an array", R"({"variables": {}})", "not an array"},
        MalformedStore{"entry not an object", StoreWith("3"), "variable 1: is not an object"},
        MalformedStore{"second entry bad", StoreWith(std::string(GoodVariable) + ", 3"),
                       "variable 2:"},
        MalformedStore{"missing hex", VariableWith(NameGuid + R"("attributes": 3)"),
                       "missing \"hex\""},
        MalformedStore{"unknown field",
                       VariableWith(NameGuid + R"("attributes": 3, "hex": "00", "x": 1)"),
                       "unknown key \"x\""},
        MalformedStore{"name not a string",
                       VariableWith(R"("name": 5, "guid": "8732B833-5367-422C-A77D-99E5B51039A8",)"
                                    R"( "attributes": 3, "hex": "00")"),
                       "\"name\" is not a string"},
        MalformedStore{"empty name",
                       VariableWith(R"("name": "", "guid": "8732B833-5367-422C-A77D-99E5B51039A8",)"
                                    R"( "attributes": 3, "hex": "00")"),
                       "\"name\" is empty"},
        MalformedStore{"GUID without dashes",
                       VariableWith(R"("name": "A", "guid": "8732B8335367422CA77D99E5B51039A8",)"
                                    R"( "attributes": 3, "hex": "00")"),
                       "not in registry form"},
        MalformedStore{
            "GUID in braces",
            VariableWith(R"("name": "A", "guid": "{8732B833-5367-422C-A77D-99E5B51039A8}",)"
                         R"( "attributes": 3, "hex": "00")"),
            "not in registry form"},
        MalformedStore{"negative attributes",
                       VariableWith(NameGuid + R"("attributes": -1, "hex": "00")"),
                       "\"attributes\""},
        MalformedStore{"fractional attributes",
                       VariableWith(NameGuid + R"("attributes": 3.0, "hex": "00")"),
                       "\"attributes\""},
        MalformedStore{"attributes past 32 bits",
                       VariableWith(NameGuid + R"("attributes": 4294967296, "hex": "00")"),
                       "\"attributes\""},
        MalformedStore{"attributes zero: no such variable can exist",
                       VariableWith(NameGuid + R"("attributes": 0, "hex": "00")"),
                       "\"attributes\""},
        MalformedStore{"attributes as text",
                       VariableWith(NameGuid + R"("attributes": "3", "hex": "00")"),
                       "\"attributes\""},
        MalformedStore{"odd hex", VariableWith(NameGuid + R"("attributes": 3, "hex": "abc")"),
                       "\"hex\""},
        MalformedStore{"non-hex digit", VariableWith(NameGuid + R"("attributes": 3, "hex": "0g")"),
                       "\"hex\""},
        MalformedStore{"empty data: no such variable can exist",
                       VariableWith(NameGuid + R"("attributes": 3, "hex": "")"), "\"hex\""},
        MalformedStore{"same variable twice, GUID in another case",
                       StoreWith(std::string(GoodVariable) + "," +
                                 R"({"name": "HSTI_RESULTS", "guid": )"
                                 R"("8732b833-5367-422c-a77d-99e5b51039a8",)"
                                 R"( "attributes": 3, "hex": "00"})"),
                       "variable 2: a second \"HSTI_RESULTS\""},
        MalformedStore{"a variable larger than a variable store holds",
                       VariableWith(NameGuid + R"("attributes": 3, "hex": ")" +
                                    std::string(2 * (64 * 1024 + 1), 'a') + "\""),
                       "65537 bytes, more than a variable may (65536)"},
        MalformedStore{"variables larger together than a variable store holds", StoreWith([] {
                         // Each entry holds exactly 65,536 bytes, which is allowed for one
                         // variable, so only the total can be refused. Sixteen of them would make
                         // 1,048,576 bytes and just fit; the seventeenth brings the sum to
                         // 1,114,112.
                         std::string Entries;
                         for (int Number = 0; Number < 17; ++Number) {
                           // A comma goes before every entry but the first, since JSON allows none
                           // after the last. The numbered names V0 to V16 keep the entries from
                           // being refused as duplicates, as they share one GUID.
                           Entries += std::string(Number == 0 ? "" : ",") + R"({"name": "V)" +
                                      std::to_string(Number) + "\", " +
                                      R"("guid": "8732B833-5367-422C-A77D-99E5B51039A8", )"
                                      R"("attributes": 3, "hex": ")" +
                                      std::string(2 * 64 * 1024, 'b') + "\"}";
                         }
                         return Entries;
                       }()),
                       "1114112 bytes, more than a store may (1048576)"},
        MalformedStore{"a key twice in one object",
                       VariableWith(NameGuid + R"("attributes": 3, "hex": "00", "hex": "01")"),
                       "key \"hex\" appears twice"}),
    [](const auto &Info) {
      // GoogleTest accepts only letters, digits and underscores in a parameter name and needs each
      // name to be unique in the suite. "odd hex" becomes odd_hex; two reasons that differ only in
      // punctuation would collide.
      std::string Name;
      for (char Character : std::string(Info.param.Reason)) {
        // std::isalnum is undefined for negative values other than EOF, and a plain char may be
        // negative, hence the cast.
        Name += std::isalnum(static_cast<unsigned char>(Character)) ? Character : '_';
      }
      return Name;
    });

TEST(StoreFile, ReadsGuidsInEitherCaseAndTextNames) {
  const sim::StoreReadResult Result = sim::ParseStoreJson(
      StoreWith(R"({"name": "Boot\u00e9", "guid": "8732b833-5367-422c-a77d-99e5b51039a8",)"
                R"( "attributes": 7, "hex": "00FF"})"));
  ASSERT_TRUE(Result.Store) << Result.Error;
  // The lookup takes a UTF-16 name, in which the decoded letter is the single unit 0x00E9, and a
  // binary GUID, for which the case of the text no longer matters.
  const sim::Variable *Found = Result.Store->Find(u"Boot\u00e9", ResultsVariableGuid);
  ASSERT_NE(Found, nullptr);
  EXPECT_EQ(Found->Attributes, 7u);
  EXPECT_EQ(Found->Data, (sim::Bytes{0x00, 0xFF}));
}

TEST(StoreFile, RoundTripsEveryFieldInOrder) {
  sim::VariableStore Store;
  // "Second" is put in before "First", so a writer or reader that sorted by name would fail the
  // comparison by index below. The zeros at the end of this data must survive as well.
  Store.Put({u"Second", ConfigChangeVariableGuid, 3, {2, 0, 0, 0}});
  Store.Put({u"First\u00e9", ResultsVariableGuid, 0x27, {0xDE, 0xAD}});
  const std::string Text = sim::StoreToJson(Store).dump();
  const sim::StoreReadResult Back = sim::ParseStoreJson(Text);
  ASSERT_TRUE(Back.Store) << Back.Error;
  // The loop below indexes both stores, so a wrong count has to end the test here.
  ASSERT_EQ(Back.Store->Variables().size(), 2u);
  for (std::size_t Index = 0; Index < 2; ++Index) {
    const sim::Variable &Was = Store.Variables()[Index];
    const sim::Variable &Is = Back.Store->Variables()[Index];
    EXPECT_EQ(Is.Name, Was.Name);
    EXPECT_TRUE(GuidsEqual(Is.Guid, Was.Guid));
    EXPECT_EQ(Is.Attributes, Was.Attributes);
    EXPECT_EQ(Is.Data, Was.Data);
  }
  // This search relies on dump() without arguments writing compact JSON, with no space after the
  // colon.
  EXPECT_NE(Text.find("\"hex\":\"dead\""), std::string::npos) << "hex is written lowercase";
}

// Gives each test an empty directory of its own, so that a count of its entries shows whether a
// write left anything behind.
class StoreFileOnDisk : public ::testing::Test {
protected:
  void SetUp() override {
    // The process ID and the test's name keep apart tests that run at the same time in separate
    // processes.
    Directory = fs::temp_directory_path() /
                ("store-test-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that was killed may have left a directory of this name, since process IDs are reused.
    // Its files would upset the counts.
    fs::remove_all(Directory);
    fs::create_directories(Directory);
    // Only the name is set here; the file does not exist until a test creates it.
    Path = (Directory / "store.json").string();
  }
  void TearDown() override { fs::remove_all(Directory); }

  // Counts links and subdirectories too, but does not descend into them. The empty braces stand
  // for the end iterator.
  std::size_t FilesInDirectory() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(Directory), {}));
  }

  fs::path Directory;
  std::string Path;
};

TEST_F(StoreFileOnDisk, AMissingFileIsAnEmptyStore) {
  const sim::StoreReadResult Result = sim::ReadStoreFile(Path);
  ASSERT_TRUE(Result.Store) << Result.Error;
  EXPECT_TRUE(Result.Store->Variables().empty());
  EXPECT_FALSE(fs::exists(Path)) << "reading must not create the file";
}

// ParseStoreJson refuses an empty text as not JSON, so ReadStoreFile has to treat a file of no
// bytes separately from a malformed one.
TEST_F(StoreFileOnDisk, AFileOfNoBytesIsAnEmptyStore) {
  // Opening the stream creates the file, and the temporary is destroyed at the end of the
  // statement, which closes it before the read.
  std::ofstream(Path, std::ios::binary).flush();
  const sim::StoreReadResult Result = sim::ReadStoreFile(Path);
  ASSERT_TRUE(Result.Store) << Result.Error;
  EXPECT_TRUE(Result.Store->Variables().empty());
}

TEST_F(StoreFileOnDisk, NeverWritesAStoreItWouldRefuseToRead) {
  sim::VariableStore Store;
  // Put takes the 65,537 bytes without complaint; the limit is enforced when the store is written.
  Store.Put({u"HSTI_RESULTS", ResultsVariableGuid, 3, sim::Bytes(64 * 1024 + 1, 0x5A)});
  EXPECT_NE(sim::WriteStoreFile(Path, Store).find("more than a variable may"), std::string::npos);
  // The refusal comes without leaving a file at Path, not even an empty one.
  EXPECT_FALSE(fs::exists(Path));
}

// Path links to middle.json by an absolute path, and middle.json links to target.json by a
// relative one. The relative link has to be resolved against the directory that holds it, not the
// working directory.
TEST_F(StoreFileOnDisk, WritesThroughAChainOfLinksAndKeepsTheMode) {
  const std::string Target = (Directory / "target.json").string();
  std::ofstream(Target) << "{\"variables\": []}";
  // A file created in place of the old one would normally get its mode from the umask, so 0600
  // shows whether the mode was carried over.
  ASSERT_EQ(::chmod(Target.c_str(), 0600), 0);
  fs::create_symlink("target.json", Directory / "middle.json");
  fs::create_symlink(Directory / "middle.json", Path);
  sim::VariableStore Store;
  Store.Put({u"HSTI_RESULTS", ResultsVariableGuid, 3, {7}});
  ASSERT_EQ(sim::WriteStoreFile(Path, Store), "");
  // Renaming a new file onto Path itself would replace the link, so the write has to find the end
  // of the chain first and replace the file there.
  EXPECT_TRUE(fs::is_symlink(Path));
  EXPECT_TRUE(fs::is_symlink(Directory / "middle.json"));
  EXPECT_EQ(fs::status(Target).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  // Reads the target by its own name, so the data must have reached that file and not merely be
  // visible through Path.
  const sim::StoreReadResult Back = sim::ReadStoreFile(Target);
  ASSERT_TRUE(Back.Store) << Back.Error;
  EXPECT_NE(Back.Store->Find(u"HSTI_RESULTS", ResultsVariableGuid), nullptr);
  // The target and the two links; a fourth entry would be a leftover temporary file.
  EXPECT_EQ(FilesInDirectory(), 3u);

  // A link to a file not there yet: the file is created where the link points.
  fs::create_symlink("later.json", Directory / "dangling.json");
  ASSERT_EQ(sim::WriteStoreFile((Directory / "dangling.json").string(), Store), "");
  EXPECT_TRUE(fs::is_regular_file(Directory / "later.json"));
}

TEST_F(StoreFileOnDisk, WritesAndReadsBackLeavingNoTemporaryFile) {
  sim::VariableStore Store;
  Store.Put({u"HSTI_RESULTS", ResultsVariableGuid, 3, {1, 2, 3}});
  // The first write creates the file and the second replaces it, two situations that could each
  // leave a temporary file behind.
  ASSERT_EQ(sim::WriteStoreFile(Path, Store), "");
  ASSERT_EQ(sim::WriteStoreFile(Path, Store), "") << "replacing an existing file";
  EXPECT_EQ(FilesInDirectory(), 1u);
  const sim::StoreReadResult Back = sim::ReadStoreFile(Path);
  ASSERT_TRUE(Back.Store) << Back.Error;
  ASSERT_NE(Back.Store->Find(u"HSTI_RESULTS", ResultsVariableGuid), nullptr);
}

TEST_F(StoreFileOnDisk, RefusesADirectoryAndAMissingFolderCleanly) {
  // A directory now occupies the store's own name, so neither reading nor replacing the file can
  // succeed.
  fs::create_directory(Path);
  EXPECT_NE(sim::ReadStoreFile(Path).Error.find("not a regular file"), std::string::npos);
  EXPECT_NE(sim::WriteStoreFile(Path, sim::VariableStore{}), "");
  EXPECT_TRUE(fs::is_directory(Path));
  // The one entry is the directory made above.
  EXPECT_EQ(FilesInDirectory(), 1u) << "a failed write leaves no temporary file";

  const std::string Nowhere = (Directory / "missing" / "store.json").string();
  EXPECT_NE(sim::WriteStoreFile(Nowhere, sim::VariableStore{}), "");
  // The write must not create missing parent folders on its way to failing.
  EXPECT_FALSE(fs::exists(Directory / "missing"));
}

// A reader running beside a writer always finds one whole store or the other: the file is
// replaced, never rewritten in place.
TEST_F(StoreFileOnDisk, AConcurrentReaderNeverSeesAPartialStore) {
  // The two sizes, 16 and 65,536 bytes, tell the reader which store it found. The large one is as
  // big as a variable may be, so its text has over 131,072 characters and a write in place would
  // be easy to catch halfway.
  sim::VariableStore Small, Large;
  Small.Put({u"HSTI_RESULTS", ResultsVariableGuid, 3, sim::Bytes(16, 0x11)});
  Large.Put({u"HSTI_RESULTS", ResultsVariableGuid, 3, sim::Bytes(64 * 1024, 0x22)});
  // The file must exist before the reader starts: a missing file reads as an empty store, in which
  // Find gives null, and that would count as a partial read.
  ASSERT_EQ(sim::WriteStoreFile(Path, Small), "");

  std::atomic<bool> Done = false;
  std::thread Writer([&] {
    for (int Round = 0; Round < 100; ++Round) {
      // Even rounds write the large store and odd rounds the small one, so each write changes the
      // size. A failing ASSERT would return from the lambda before Done is set and leave the
      // reader looping, so this has to be an EXPECT.
      EXPECT_EQ(sim::WriteStoreFile(Path, Round % 2 == 0 ? Large : Small), "");
    }
    Done = true;
  });
  int Reads = 0;
  bool Whole = true;
  // Stops at the first bad read, and makes at least one read even if the writer finishes before
  // the loop starts.
  while (Whole && (!Done || Reads == 0)) {
    const sim::StoreReadResult Read = sim::ReadStoreFile(Path);
    // Found points into Read's store, so it is used only within this round.
    const sim::Variable *Found =
        Read.Store ? Read.Store->Find(u"HSTI_RESULTS", ResultsVariableGuid) : nullptr;
    Whole = Found != nullptr && (Found->Data.size() == 16 || Found->Data.size() == 64 * 1024);
    EXPECT_TRUE(Whole) << "read " << Reads << ": " << Read.Error;
    ++Reads;
  }
  // A std::thread destroyed while still joinable ends the process, so the loop above must not
  // leave the function early. Joining also makes sure that no write is under way when the files
  // are counted.
  Writer.join();
  EXPECT_EQ(FilesInDirectory(), 1u);
}

} // namespace
