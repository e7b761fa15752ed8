// bootsim as a user runs it: a store carried from one run to the next, one JSON object a boot,
// a trace that reads the same from run to run, and every kind of bad input refused with one
// line on stderr, its exit status and the store file exactly as it was.
#include "BootsimFixture.h"

#include <sys/stat.h>

#include <fstream>
#include <regex>

namespace {

using namespace bootsim_test;

// Runs the tool as a separate command and checks its output, its messages, its exit code and the
// store file it leaves. What one boot saves shows only in a later one, so several tests first run
// a boot that fills the store and then look at the next. Options after a boot subcommand belong to
// that boot alone, which lets one command line mix different boots and faults. The refusal tests
// expect status 1 for files that cannot be used and 2 for bad arguments, and check that the store
// was left alone.
TEST_F(Bootsim, CarriesTheStoreFromOneRunToTheNext) {
  const ToolRun First = Boot({"boot", "--results-hex", "a1a2a3"});
  ASSERT_EQ(First.ExitCode, 0) << First.Err;
  ASSERT_TRUE(fs::exists(Store)) << "a missing store is created";

  // The first of these boots publishes b1b2 but must hand back a1a2a3, which it can only have from
  // the store file the earlier run wrote.
  const ToolRun Second = Boot({"boot", "--results-hex", "b1b2", "boot", "--reuse", "off"});
  ASSERT_EQ(Second.ExitCode, 0) << Second.Err;
  const std::vector<nlohmann::json> Lines = JsonLines(Second.Out);
  ASSERT_EQ(Lines.size(), 2u);
  EXPECT_EQ(Lines[0]["boot"], 1);
  EXPECT_EQ(Lines[0]["handed_back"], true);
  EXPECT_EQ(Lines[0]["handed_back_hex"], "a1a2a3");
  EXPECT_EQ(Lines[0]["locked"], true);
  EXPECT_EQ(Lines[1]["boot"], 2);
  EXPECT_EQ(Lines[1]["handed_back"], false);
  // Null, not an empty string, so that nothing handed back differs from results of no bytes.
  EXPECT_TRUE(Lines[1]["handed_back_hex"].is_null());
  // With reuse off nothing is handed back, and so no lock is asked for.
  EXPECT_EQ(Lines[1]["lock_requested"], false);
  // The last boot's report is compared with the file after the tool has exited, so the two agree
  // only if the final state was saved.
  EXPECT_EQ(Lines[1]["variables"],
            nlohmann::json::parse(testsupport::ReadFileText(Store))["variables"])
      << "the report's store is the file's";
}

TEST_F(Bootsim, ReadsResultsFromAFileAndInjectsFaultsByName) {
  const fs::path Blob = Directory / "results.bin";
  // The stream is a temporary, closed and flushed at the end of this statement, before the tool
  // opens the file. The length is given explicitly, and the byte ff is not valid UTF-8, so the
  // three bytes come through only if read as raw data.
  std::ofstream(Blob, std::ios::binary) << std::string("\x01\x02\xff", 3);
  // The 2 picks the second SetVariable call, so the write of the results succeeds and the flag
  // write fails. No status is named, and EFI_DEVICE_ERROR is what the report then shows.
  const ToolRun Result = Boot({"boot", "--results-file", Blob.string(), "--fail", "SetVariable:2",
                               "boot", "--fail", "LockVariable"});
  ASSERT_EQ(Result.ExitCode, 0) << Result.Err;
  const std::vector<nlohmann::json> Lines = JsonLines(Result.Out);
  ASSERT_EQ(Lines.size(), 2u);
  // The results were saved, the flag write after them failed: the next boot takes the flag as
  // unknown and saves nothing new, since its producer has no results.
  ASSERT_EQ(Lines[0]["writes"].size(), 2u);
  EXPECT_EQ(Lines[0]["published_hex"], "0102ff");
  EXPECT_EQ(Lines[0]["writes"][0]["hex"], "0102ff");
  EXPECT_EQ(Lines[0]["writes"][1]["status"], "EFI_DEVICE_ERROR");
  EXPECT_EQ(Lines[0]["faults_fired"],
            nlohmann::json::parse(
                R"([{"service": "SetVariable", "call": 2, "status": "EFI_DEVICE_ERROR"}])"));
  EXPECT_EQ(Lines[1]["flag"], 1);
  EXPECT_EQ(Lines[1]["lock_requested"], false);
  // Only a fault that never fired earns a warning; the one of boot 1 did fire, so boot 1 must not
  // be mentioned.
  EXPECT_EQ(Result.Err.find("warning: boot 1"), std::string::npos) << Result.Err;
  EXPECT_NE(Result.Err.find("warning: boot 2: --fail LockVariable never fired (LockVariable was "
                            "called 0 times)"),
            std::string::npos)
      << "the second boot hands nothing back, so it never asks for the lock: " << Result.Err;
}

TEST_F(Bootsim, AFailedWriteReportsWhatTheDriverPassedAndTheStatusItGot) {
  // Leaves a store with results and a flag, so that the next boot has a flag to change and then to
  // delete.
  ASSERT_EQ(Boot({"boot", "--results-hex", "aa"}).ExitCode, 0);
  // A fault without a call number hits the first call only: the first write fails with the named
  // status and the second one succeeds.
  const nlohmann::json Line = OneBoot({"--results-hex", "bb", "--config-change", "after-load",
                                       "--fail", "SetVariable=EFI_WRITE_PROTECTED"});
  ASSERT_EQ(Line["writes"].size(), 2u) << Line.dump();
  EXPECT_EQ(Line["writes"][0]["name"], "PlatformConfigurationChange");
  // The value 2 as four bytes, lowest first.
  EXPECT_EQ(Line["writes"][0]["hex"], "02000000") << "the flag the driver passed";
  EXPECT_EQ(Line["writes"][0]["status"], "EFI_WRITE_PROTECTED");
  // The change could not be recorded, so the driver deletes the flag: a write of no data with
  // no attributes.
  EXPECT_EQ(Line["writes"][1]["name"], "PlatformConfigurationChange");
  EXPECT_EQ(Line["writes"][1]["attributes"], 0);
  EXPECT_EQ(Line["writes"][1]["hex"], "");
  EXPECT_EQ(Line["writes"][1]["status"], "EFI_SUCCESS");
  // Null stands for a variable the store does not hold.
  EXPECT_EQ(StoredHex(Line, "PlatformConfigurationChange"), nullptr) << "the flag is gone";
}

TEST_F(Bootsim, ARefusedLockIsTheEntryStatusAndTheTraceShowsIt) {
  // Without saved results the next boot would have nothing to hand back and would never reach
  // LockVariable.
  ASSERT_EQ(Boot({"boot", "--results-hex", "aa"}).ExitCode, 0);
  const ToolRun Result = Run({"--image", ImagePath, "--nvram", Store.string(), "--json", "--trace",
                              "boot", "--results-hex", "bb", "--fail",
                              "LockVariable=EFI_ACCESS_DENIED", "boot", "--fail", "LockVariable"});
  // A lock refused inside the simulated boot is a result to report, not a failure of the tool, so
  // the exit code stays 0 and the error appears as entry_status.
  ASSERT_EQ(Result.ExitCode, 0) << Result.Err;
  const std::vector<nlohmann::json> Lines = JsonLines(Result.Out);
  ASSERT_EQ(Lines.size(), 2u);
  EXPECT_EQ(Lines[0]["entry_status"], "EFI_ACCESS_DENIED");
  EXPECT_EQ(Lines[0]["lock_requested"], true);
  // Asked for and obtained are reported apart: here the request was made and the lock is not in
  // place.
  EXPECT_EQ(Lines[0]["locked"], false);
  EXPECT_EQ(Lines[0]["open_notify_events"], 0) << "a failed entry withdraws its notifications";
  bool SawInjectedLock = false;
  for (const nlohmann::json &Call : Lines[0]["trace"]) {
    // The trace marks a forced failure, so a reader can tell it from one the simulated firmware
    // gave by itself. One marked LockVariable call anywhere in the trace is enough.
    SawInjectedLock |= Call["service"] == "LockVariable" && Call["injected"] == true;
  }
  EXPECT_TRUE(SawInjectedLock);
  // The unprotected copy is not trusted by the next boot, whatever the lock's error.
  EXPECT_EQ(Lines[1]["flag"], 2);
  EXPECT_EQ(Lines[1]["handed_back"], false);
}

TEST_F(Bootsim, PrintsAHumanReportWithRawGuidsBesideTheirNames) {
  // Without --json the report is plain text. The second boot has no results of its own, so the
  // c0ffee it hands back is what the first one saved.
  const ToolRun Result = Run({"--image", ImagePath, "--nvram", Store.string(), "--trace", "boot",
                              "--results-hex", "c0ffee", "boot"});
  ASSERT_EQ(Result.ExitCode, 0) << Result.Err;
  // Each text is searched for by itself, so their order in the output is not checked. Adjacent
  // literals join into one, and only a comma ends an entry.
  for (const char *Expected : {
           "boot 1: entry returned EFI_SUCCESS",
           "published:    3 bytes: c0ffee",
           "flag read:    EFI_NOT_FOUND -> flag 1",
           "HSTI_RESULTS {8732B833-5367-422C-A77D-99E5B51039A8} attributes 0x3, 3 bytes: c0ffee",
           "boot 2:",
           "published:    no results (ResultsData null)",
           "handed back:  yes, 3 bytes: c0ffee",
           "waiting for:  ConfigChangeProtocol {D84BEFF0-159A-4B60-9AB9-AC5C474BD3B1}",
           "LocateProtocol(ResultsProtocol {ECA27516-306C-4E28-8C94-4E521096695E})",
           "RegisterProtocolNotify(ResultsReadyProtocol {0F500BE6-ECE4-4ED8-9081-9AA9A523FB7B}, "
           "event#1) -> EFI_SUCCESS, registration#1",
           "LocateProtocol(VariableLockProtocol {CD3D0A05-9E24-437C-A891-1EE053DB7638})",
           "LockVariable(\"HSTI_RESULTS\", ResultsVariableGuid "
           "{8732B833-5367-422C-A77D-99E5B51039A8}) -> EFI_SUCCESS",
           "GetVariable(\"PlatformConfigurationChange\", ConfigChangeVariableGuid "
           "{E3CACF62-3062-4E1D-978E-46807AB9747D}, DataSize in 4) -> EFI_SUCCESS, DataSize out 4",
           "GetVariable(\"HSTI_RESULTS\", ResultsVariableGuid "
           "{8732B833-5367-422C-A77D-99E5B51039A8}, DataSize in 0) -> EFI_BUFFER_TOO_SMALL, "
           "DataSize out 3",
       }) {
    EXPECT_NE(Result.Out.find(Expected), std::string::npos) << Expected << "\n" << Result.Out;
  }
}

TEST_F(Bootsim, TheTraceReadsTheSameFromRunToRun) {
  // A first boot that saves, one that reuses and one with a configuration change, so the traces
  // compared cover different paths through the driver.
  const std::vector<std::string> Boots = {"boot", "--results-hex",   "0102",       "boot",
                                          "boot", "--config-change", "before-load"};
  std::string Traces[2];
  for (std::string &Trace : Traces) {
    // Both runs must start from no store; otherwise the second would find the variables the first
    // left and its trace would rightly differ.
    fs::remove(Store);
    std::vector<std::string> Arguments = {"--image", ImagePath, "--nvram", Store.string(),
                                          "--trace"};
    Arguments.insert(Arguments.end(), Boots.begin(), Boots.end());
    const ToolRun Result = Run(Arguments);
    ASSERT_EQ(Result.ExitCode, 0) << Result.Err;
    Trace = Result.Out;
  }
  // The whole output is compared, so a single value that changes between runs fails the test.
  EXPECT_EQ(Traces[0], Traces[1]);
  // Events, blocks and handles by name; no host address (a long hex number) anywhere.
  EXPECT_FALSE(std::regex_search(Traces[0], std::regex("0x[0-9A-Fa-f]{6,}"))) << Traces[0];
  // Two empty traces would be equal as well, so some named events and blocks must really be there.
  for (const char *Expected : {"CloseEvent(event#2)", "AllocatePool(type 4, 3 bytes) -> "
                                                      "EFI_SUCCESS, block#1"}) {
    EXPECT_NE(Traces[0].find(Expected), std::string::npos) << Expected << "\n" << Traces[0];
  }
}

TEST_F(Bootsim, RefusesAMalformedOrOversizedStoreAndLeavesItUntouched) {
  // 65537 bytes as 131074 hex digits, one byte over the limit, in a store that is otherwise well
  // formed, so size is the only ground for refusal.
  const std::string Oversized =
      R"({"variables": [{"name": "A", "guid": "8732B833-5367-422C-A77D-99E5B51039A8", )"
      R"("attributes": 3, "hex": ")" +
      std::string(2 * (64 * 1024 + 1), 'a') + R"("}]})";
  // Each case stops at a different check: text that is cut off, a GUID that does not parse, a top
  // level that is an array, and data that is too long.
  const std::pair<std::string, const char *> Cases[] = {
      {R"({"variables": [{"name": "A")", "not JSON"},
      {R"({"variables": [{"name": "A", "guid": "nope", "attributes": 3, "hex": "00"}]})",
       "registry form"},
      {"[1, 2]", "top level"},
      {Oversized, "65537 bytes, more than a variable may (65536)"},
  };
  for (const auto &[Text, Reason] : Cases) {
    SCOPED_TRACE(Reason);
    // Truncates what the previous case left, so each case sees only its own text.
    std::ofstream(Store, std::ios::binary | std::ios::trunc) << Text;
    const ToolRun Result = Boot({"boot", "--results-hex", "aa"});
    ExpectRefusal(Result, 1, Reason);
    EXPECT_NE(Result.Err.find(Store.string()), std::string::npos) << "names the file";
    EXPECT_EQ(testsupport::ReadFileText(Store), Text);
    // The store itself is the one file, so a refused run leaves no temporary file behind.
    EXPECT_EQ(FilesInDirectory(), 1u);
  }
}

TEST_F(Bootsim, AnEmptyStoreFileIsAnEmptyStore) {
  // Opening the stream is enough to create a file of no bytes. That is not JSON, yet it must be
  // accepted, unlike the cut-off text in the test above.
  std::ofstream(Store, std::ios::binary).flush();
  const nlohmann::json Line = OneBoot({"--results-hex", "aa"});
  // The same answer a boot gets when there is no store file at all.
  EXPECT_EQ(Line["flag_read_status"], "EFI_NOT_FOUND");
  EXPECT_EQ(StoredHex(Line, "HSTI_RESULTS"), "aa");
}

TEST_F(Bootsim, KeepsALinkedStoreALinkAndTheFilesMode) {
  // The target is in a directory of its own, so a temporary file made beside it can be told from
  // the files around the link.
  const fs::path Target = Directory / "kept" / "real.json";
  fs::create_directories(Target.parent_path());
  std::ofstream(Target, std::ios::binary) << R"({"variables": []})";
  // Set explicitly because a new file's mode depends on the umask; if the tool replaces the file,
  // this mode has to be carried over.
  ASSERT_EQ(::chmod(Target.c_str(), 0640), 0);
  // A relative link is resolved from the directory it is in, not from the one the tool runs in.
  fs::create_symlink(fs::path("kept") / "real.json", Store);

  const nlohmann::json Line = OneBoot({"--results-hex", "a5"});
  EXPECT_EQ(StoredHex(Line, "HSTI_RESULTS"), "a5");
  // is_symlink looks at the link itself. Renaming a new file over Store would have put a regular
  // file in its place.
  EXPECT_TRUE(fs::is_symlink(Store)) << "the link stays a link";
  EXPECT_EQ(fs::read_symlink(Store), fs::path("kept") / "real.json");
  EXPECT_NE(testsupport::ReadFileText(Target).find("\"a5\""), std::string::npos)
      << "the file the link points to holds the new store";
  struct stat Status {};
  ASSERT_EQ(::stat(Target.c_str(), &Status), 0);
  // The mask drops the file type bits and keeps the permissions with the setuid, setgid and sticky
  // bits.
  EXPECT_EQ(Status.st_mode & 07777, 0640u);
  EXPECT_EQ(std::distance(fs::directory_iterator(Target.parent_path()), {}), 1)
      << "no temporary file left beside the target";
}

TEST_F(Bootsim, RefusesABrokenImageOrAResultsFileItCannotReadBeforeTouchingTheStore) {
  // Half an image can be opened and read but not loaded, which takes the refusal past the point
  // where a missing file fails.
  const fs::path Broken = Directory / "broken.efi";
  std::ofstream(Broken, std::ios::binary)
      .write(reinterpret_cast<const char *>(ImageBytes.data()),
             static_cast<std::streamsize>(ImageBytes.size() / 2));
  ExpectRefusal(Boot({"boot"}, Broken.string()), 1, "broken.efi: ");
  ExpectRefusal(Boot({"boot"}, (Directory / "absent.efi").string()), 1, "absent.efi: cannot open");
  // A directory can be opened for reading on Linux and fails only at the read, so its message
  // differs from that of an absent file.
  ExpectRefusal(Boot({"boot", "--results-file", Directory.string()}), 1,
                "cannot read: Is a directory");
  ExpectRefusal(Boot({"boot", "--results-file", (Directory / "absent.bin").string()}), 1,
                "absent.bin: cannot open: No such file or directory");
  const fs::path Large = Directory / "large.bin";
  // One byte more than a variable may hold.
  std::ofstream(Large, std::ios::binary) << std::string(64 * 1024 + 1, 'x');
  ExpectRefusal(Boot({"boot", "--results-file", Large.string()}), 1, "larger than 65536 bytes");
  // Checked once after all the runs: a store created by one of them would still be here.
  EXPECT_FALSE(fs::exists(Store)) << "no store is created for a run that never booted";
}

TEST_F(Bootsim, ReadsTheResultsOrTheImageFromStandardInputOnce) {
  // A lone dash names standard input; xyz is 78 79 7a in hex.
  const ToolRun Result = Boot({"boot", "--results-file", "-"}, "", {.Stdin = "xyz"});
  ASSERT_EQ(Result.ExitCode, 0) << Result.Err;
  EXPECT_EQ(JsonLines(Result.Out).at(0)["published_hex"], "78797a");
  // Standard input is used up after the first reading, so a second dash is refused as a usage
  // error rather than read as empty results.
  ExpectRefusal(
      Boot({"boot", "--results-file", "-", "boot", "--results-file", "-"}, "", {.Stdin = "xyz"}), 2,
      "standard input can be read only once");
}

TEST_F(Bootsim, RefusesBadArgumentsWithOneLineAndStatusTwo) {
  // Each text need only appear within the message. Calls are counted from 1, so GetVariable:0
  // names none, and EFI_SUCCESS is a known status but not an error that could be injected.
  const std::pair<std::vector<std::string>, const char *> Cases[] = {
      {{}, "a subcommand is required"},
      {{"--bogus", "boot"}, "unknown option --bogus"},
      {{"boot", "--no-such-option"}, "unknown option --no-such-option"},
      {{"boot", "stray", "words"}, "unexpected arguments 'stray' 'words'"},
      {{"boot", "--fail", "Allocate"}, "unknown service 'Allocate'"},
      {{"boot", "--fail", "GetVariable:0"}, "not a call number"},
      {{"boot", "--fail", "GetVariable:x"}, "not a call number"},
      {{"boot", "--fail", "GetVariable=EFI_SUCCESS"}, "not an error status"},
      {{"boot", "--fail", "GetVariable=EFI_NOPE"}, "not an error status"},
      {{"boot", "--reuse", "maybe"}, "--reuse"},
      {{"boot", "--reuse", "off", "--hob-hex", "00"}, "excludes"},
      {{"boot", "--results-ready", "soon"}, "--results-ready"},
      {{"boot", "--results-hex", "abc"}, "not an even run of hex digits"},
      {{"boot", "--results-hex", "aa", "--results-file", "x"}, "excludes"},
      // What the user typed is shown, its control characters escaped: still one line.
      {{"boot", "--reuse", "a\nb\x1b[31m"}, "a\\nb\\x1B[31m"},
  };
  for (const auto &[Arguments, What] : Cases) {
    SCOPED_TRACE(What);
    ExpectRefusal(Boot(Arguments), 2, What);
    // The store does not exist before the cases and must not after each, so arguments are checked
    // before anything is written.
    EXPECT_FALSE(fs::exists(Store)) << "a usage error runs no boot";
  }
}

TEST_F(Bootsim, AFailedWriteToStandardOutputFails) {
  // Every write to /dev/full fails as if the disk were full. Buffered output may meet that error
  // only when it is flushed, so the tool has to notice a failure that late too.
  const ToolRun Result = Boot({"boot", "--results-hex", "aa"}, "", {.StdoutPath = "/dev/full"});
  EXPECT_EQ(Result.ExitCode, 1);
  // The whole of stderr is compared, so a second line or a different wording fails.
  EXPECT_EQ(Result.Err, "bootsim: standard output: cannot write: No space left on device\n");
}

TEST_F(Bootsim, HelpAndVersionTellWhatAUserNeeds) {
  const ToolRun Help = Run({"--help"});
  EXPECT_EQ(Help.ExitCode, 0);
  // Only key words are looked for, so the help may be reworded as long as it still covers the
  // options, the store format, the size limit and the fault syntax.
  for (const char *Expected :
       {"Examples:", "Exit status:", "--results-hex", "--hob-hex", "--no-hob-list", "--no-producer",
        "\"variables\"", "\"hex\"", "65536", "LockVariable", "AllocatePool", "EFI_WRITE_PROTECTED",
        "CALL[:N][=STATUS]"}) {
    EXPECT_NE(Help.Out.find(Expected), std::string::npos) << Expected;
  }
  const ToolRun Version = Run({"--version"});
  EXPECT_EQ(Version.ExitCode, 0);
  // The version after the name is left open, so a new release does not break the test.
  EXPECT_TRUE(Version.Out.starts_with("bootsim ")) << Version.Out;
  EXPECT_EQ(LineCount(Version.Out), 1u);
}

} // namespace
