// bootsim as a user runs it: a store carried from one run to the next, one JSON object a boot,
// and every kind of bad input refused with one line on stderr, a non-zero exit and the store
// file exactly as it was.
#include "support/RealImage.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;

struct RunResult {
  int ExitCode = -1;
  std::string Out;
  std::string Err;
};

std::string ReadText(const fs::path &Path) {
  std::ifstream Stream(Path, std::ios::binary);
  std::ostringstream Text;
  Text << Stream.rdbuf();
  return Text.str();
}

std::string Quoted(const std::string &Argument) {
  std::string Text = "'";
  for (char Character : Argument) {
    Text += Character == '\'' ? std::string("'\\''") : std::string(1, Character);
  }
  return Text + "'";
}

std::vector<nlohmann::json> JsonLines(const std::string &Out) {
  std::vector<nlohmann::json> Lines;
  std::istringstream Stream(Out);
  for (std::string Line; std::getline(Stream, Line);) {
    Lines.push_back(nlohmann::json::parse(Line));
  }
  return Lines;
}

class Bootsim : public testsupport::RealImageTest {
protected:
  void SetUp() override {
    RealImageTest::SetUp();
    Directory = fs::temp_directory_path() /
                ("bootsim-test-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(Directory);
    fs::create_directories(Directory);
    Store = Directory / "store.json";
  }
  void TearDown() override { fs::remove_all(Directory); }

  RunResult Run(const std::vector<std::string> &Arguments) const {
    std::string Command = Quoted(BOOTSIM_PATH);
    for (const std::string &Argument : Arguments) {
      Command += " " + Quoted(Argument);
    }
    const fs::path Out = Directory / "stdout", Err = Directory / "stderr";
    Command += " >" + Quoted(Out) + " 2>" + Quoted(Err) + " </dev/null";
    const int Status = std::system(Command.c_str());
    RunResult Result;
    Result.ExitCode = WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
    Result.Out = ReadText(Out);
    Result.Err = ReadText(Err);
    fs::remove(Out);
    fs::remove(Err);
    return Result;
  }

  RunResult Boot(const std::vector<std::string> &Boots, const std::string &Image = "") const {
    std::vector<std::string> Arguments = {"--image", Image.empty() ? ImagePath : Image, "--nvram",
                                          Store.string(), "--json"};
    Arguments.insert(Arguments.end(), Boots.begin(), Boots.end());
    return Run(Arguments);
  }

  // A refusal: non-zero, nothing on stdout, exactly one line on stderr naming What.
  static void ExpectRefusal(const RunResult &Result, const std::string &What) {
    EXPECT_NE(Result.ExitCode, 0);
    EXPECT_EQ(Result.Out, "");
    EXPECT_NE(Result.Err.find(What), std::string::npos) << Result.Err;
    EXPECT_EQ(std::count(Result.Err.begin(), Result.Err.end(), '\n'), 1) << Result.Err;
  }

  std::size_t FilesInDirectory() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(Directory), {}));
  }

  fs::path Directory;
  fs::path Store;
};

TEST_F(Bootsim, CarriesTheStoreFromOneRunToTheNext) {
  const RunResult First = Boot({"boot", "--results-hex", "a1a2a3"});
  ASSERT_EQ(First.ExitCode, 0) << First.Err;
  ASSERT_TRUE(fs::exists(Store)) << "a missing store is created";

  const RunResult Second = Boot({"boot", "--results-hex", "b1b2", "boot", "--reuse", "off"});
  ASSERT_EQ(Second.ExitCode, 0) << Second.Err;
  const std::vector<nlohmann::json> Lines = JsonLines(Second.Out);
  ASSERT_EQ(Lines.size(), 2u);
  EXPECT_EQ(Lines[0]["boot"], 1);
  EXPECT_EQ(Lines[0]["handed_back"], true);
  EXPECT_EQ(Lines[0]["handed_back_hex"], "a1a2a3");
  EXPECT_EQ(Lines[0]["locked"], true);
  EXPECT_EQ(Lines[1]["boot"], 2);
  EXPECT_EQ(Lines[1]["handed_back"], false);
  EXPECT_TRUE(Lines[1]["handed_back_hex"].is_null());
  EXPECT_EQ(Lines[1]["lock_requested"], false);
  EXPECT_EQ(Lines[1]["variables"], nlohmann::json::parse(ReadText(Store))["variables"])
      << "the report's store is the file's";
}

TEST_F(Bootsim, ReadsResultsFromAFileAndInjectsFaultsByName) {
  const fs::path Blob = Directory / "results.bin";
  std::ofstream(Blob, std::ios::binary) << std::string("\x01\x02\xff", 3);
  const RunResult Result = Boot({"boot", "--results-file", Blob.string(), "--fail", "SetVariable:2",
                                 "boot", "--fail", "LockVariable"});
  ASSERT_EQ(Result.ExitCode, 0) << Result.Err;
  const std::vector<nlohmann::json> Lines = JsonLines(Result.Out);
  ASSERT_EQ(Lines.size(), 2u);
  // The results were saved, the flag write after them failed: the next boot takes the flag as
  // unknown and saves nothing new, since its producer has no results.
  ASSERT_EQ(Lines[0]["writes"].size(), 2u);
  EXPECT_EQ(Lines[0]["writes"][0]["hex"], "0102ff");
  EXPECT_EQ(Lines[0]["writes"][1]["status"], "EFI_DEVICE_ERROR");
  EXPECT_EQ(Lines[1]["flag"], 1);
  EXPECT_EQ(Lines[1]["lock_requested"], false);
}

TEST_F(Bootsim, ARefusedLockIsTheEntryStatusAndTheTraceShowsIt) {
  ASSERT_EQ(Boot({"boot", "--results-hex", "aa"}).ExitCode, 0);
  const RunResult Result =
      Run({"--image", ImagePath, "--nvram", Store.string(), "--json", "--trace", "boot",
           "--results-hex", "bb", "--fail", "LockVariable"});
  ASSERT_EQ(Result.ExitCode, 0) << Result.Err;
  const nlohmann::json Line = JsonLines(Result.Out).at(0);
  EXPECT_EQ(Line["entry_status"], "EFI_ACCESS_DENIED");
  EXPECT_EQ(Line["lock_requested"], true);
  EXPECT_EQ(Line["locked"], false);
  EXPECT_EQ(Line["open_notify_events"], 0) << "a failed entry withdraws its notifications";
  bool SawInjectedLock = false;
  for (const nlohmann::json &Call : Line["trace"]) {
    SawInjectedLock |= Call["service"] == "LockVariable" && Call["injected"] == true;
  }
  EXPECT_TRUE(SawInjectedLock);
}

TEST_F(Bootsim, PrintsAHumanReportWithoutJson) {
  const RunResult Result = Run({"--image", ImagePath, "--nvram", Store.string(), "--trace", "boot",
                                "--results-hex", "c0ffee", "boot"});
  ASSERT_EQ(Result.ExitCode, 0) << Result.Err;
  for (const char *Expected :
       {"boot 1: entry returned EFI_SUCCESS", "flag read:    EFI_NOT_FOUND -> flag 1",
        "HSTI_RESULTS {8732B833-5367-422C-A77D-99E5B51039A8} attributes 0x3, 3 bytes: c0ffee",
        "boot 2:", "handed back:  yes, 3 bytes: c0ffee",
        "LockVariable(\"HSTI_RESULTS\", ResultsVariableGuid) -> EFI_SUCCESS"}) {
    EXPECT_NE(Result.Out.find(Expected), std::string::npos) << Expected << "\n" << Result.Out;
  }
}

struct BadStore {
  const char *Name;
  const char *Text;
  const char *Reason;
};

TEST_F(Bootsim, RefusesAMalformedStoreAndLeavesItUntouched) {
  const BadStore Cases[] = {
      {"cut short", R"({"variables": [{"name": "A")", "not JSON"},
      {"bad GUID",
       R"({"variables": [{"name": "A", "guid": "nope", "attributes": 3, "hex": "00"}]})",
       "registry form"},
      {"not an object", "[1, 2]", "top level"},
  };
  for (const BadStore &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    std::ofstream(Store, std::ios::binary | std::ios::trunc) << Case.Text;
    const RunResult Result = Boot({"boot", "--results-hex", "aa"});
    ExpectRefusal(Result, Case.Reason);
    EXPECT_NE(Result.Err.find(Store.string()), std::string::npos) << "names the file";
    EXPECT_EQ(ReadText(Store), Case.Text);
    EXPECT_EQ(FilesInDirectory(), 1u);
  }
}

TEST_F(Bootsim, RefusesABrokenImageBeforeTouchingTheStore) {
  const fs::path Broken = Directory / "broken.efi";
  std::ofstream(Broken, std::ios::binary)
      .write(reinterpret_cast<const char *>(ImageBytes.data()),
             static_cast<std::streamsize>(ImageBytes.size() / 2));
  ExpectRefusal(Boot({"boot"}, Broken.string()), "broken.efi: ");
  ExpectRefusal(Boot({"boot"}, (Directory / "absent.efi").string()), "absent.efi: cannot open");
  EXPECT_FALSE(fs::exists(Store)) << "no store is created for a run that never booted";
}

TEST_F(Bootsim, RefusesBadArgumentsWithOneLine) {
  const std::vector<std::vector<std::string>> Cases = {
      {},
      {"boot", "--fail", "Allocate"},
      {"boot", "--fail", "GetVariable:0"},
      {"boot", "--fail", "GetVariable:x"},
      {"boot", "--reuse", "maybe"},
      {"boot", "--results-ready", "soon"},
      {"boot", "--results-hex", "abc"},
      {"boot", "--results-hex", "aa", "--results-file", "x"},
      {"boot", "--results-file", "/nonexistent/blob"},
      {"boot", "stray"},
      {"boot", "boot", "--no-such-option"},
  };
  for (const std::vector<std::string> &Arguments : Cases) {
    SCOPED_TRACE(::testing::PrintToString(Arguments));
    ExpectRefusal(Boot(Arguments), "bootsim: ");
    EXPECT_FALSE(fs::exists(Store)) << "a usage error runs no boot";
  }
}

} // namespace
