// bootsim keeps every run's updates and every report: a store of exactly the most a platform
// holds, a store that fills up during a boot, a second run while a first holds the store, a
// store that cannot be written, --dry-run, names that hold control characters, and the HOB
// list a boot is given, against its documented layout.
#include "BootsimFixture.h"

#include "sim/Firmware.h"
#include "sim/StoreFile.h"

#include "driver/ResultsProtocols.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <fstream>
#include <tuple>

namespace {

using namespace bootsim_test;

constexpr const char *OtherGuid = "8BE4DF61-93CA-11D2-AA0D-00E098032B8C";

// A store file of variables of the given sizes, each filled with 0xAB.
std::string StoreOfSizes(const std::vector<std::size_t> &Sizes) {
  std::string Entries;
  for (std::size_t Index = 0; Index < Sizes.size(); ++Index) {
    Entries += std::string(Index == 0 ? "" : ",") + R"({"name": "V)" + std::to_string(Index) +
               R"(", "guid": ")" + OtherGuid + R"(", "attributes": 7, "hex": ")" +
               std::string(2 * Sizes[Index], 'a') + "\"}";
  }
  return R"({"variables": [)" + Entries + "]}";
}

TEST(StoreLimits, AStoreOfExactlyTheMostIsReadAndWritten) {
  const sim::StoreReadResult Read =
      sim::ParseStoreJson(StoreOfSizes(std::vector<std::size_t>(16, sim::MaxVariableSize)));
  ASSERT_TRUE(Read.Store) << Read.Error;
  EXPECT_EQ(Read.Store->DataSize(), sim::MaxStoreSize);
  EXPECT_EQ(sim::CheckStoreSize(*Read.Store), "");
  std::vector<std::size_t> OneMore(16, sim::MaxVariableSize);
  OneMore.back() = sim::MaxVariableSize + 1;
  EXPECT_FALSE(sim::ParseStoreJson(StoreOfSizes(OneMore)).Store);
}

TEST(StoreLimits, SetVariableFindsTheStoreFullOnlyPastTheMost) {
  sim::VariableStore Store;
  for (int Index = 0; Index < 15; ++Index) {
    Store.Put({u"V" + std::u16string(1, static_cast<char16_t>(u'a' + Index)), ResultsVariableGuid,
               3, sim::Bytes(sim::MaxVariableSize, 1)});
  }
  sim::Firmware Firmware(Store);
  const sim::Bytes Room(sim::MaxVariableSize, 2);
  const std::pair<std::size_t, EFI_STATUS> Cases[] = {
      {sim::MaxVariableSize + 1, EFI_INVALID_PARAMETER}, // more than a variable holds
      {sim::MaxVariableSize, EFI_SUCCESS},               // the store is exactly full
      {sim::MaxVariableSize, EFI_SUCCESS},               // replacing it takes no more room
  };
  sim::Bytes Data(sim::MaxVariableSize + 1, 3);
  for (const auto &[Size, Status] : Cases) {
    EXPECT_EQ(Firmware.SetVariable(u"Last", &ResultsVariableGuid, 3, Size, Data.data()), Status)
        << Size;
  }
  EXPECT_EQ(Firmware.SetVariable(u"More", &ResultsVariableGuid, 3, 1, Data.data()),
            EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(Store.DataSize(), sim::MaxStoreSize);
  EXPECT_EQ(Store.Find(u"More", ResultsVariableGuid), nullptr);
}

TEST_F(Bootsim, AFullStoreIsAFirmwareConditionAndTheBootGoesOn) {
  // The saved results fit; the flag after them does not.
  std::ofstream(Store) << StoreOfSizes(std::vector<std::size_t>(15, sim::MaxVariableSize));
  const fs::path Blob = Directory / "blob.bin";
  std::ofstream(Blob, std::ios::binary) << std::string(sim::MaxVariableSize, 'r');
  const nlohmann::json Report = OneBoot({"--results-file", Blob.string()});
  ASSERT_EQ(Report["writes"].size(), 2u);
  EXPECT_EQ(Report["writes"][0]["status"], "EFI_SUCCESS");
  EXPECT_EQ(Report["writes"][1]["status"], "EFI_OUT_OF_RESOURCES");
  EXPECT_EQ(Report["store_full"], true);
  const sim::StoreReadResult Back = sim::ReadStoreFile(Store.string());
  ASSERT_TRUE(Back.Store) << Back.Error;
  EXPECT_EQ(Back.Store->DataSize(), sim::MaxStoreSize) << "the boot's writes were kept";

  const ToolRun Text = Run({"--image", ImagePath, "--nvram", Store.string(), "boot"});
  EXPECT_EQ(Text.ExitCode, 0) << Text.Err;
  EXPECT_EQ(Text.Out.find("store full:"), std::string::npos)
      << "nothing is written when nothing changed: " << Text.Out;
}

TEST_F(Bootsim, ASecondRunOnAStoreInUseIsRefusedWithOneLine) {
  const std::string LockPath = Store.string() + ".lock";
  const int Held = ::open(LockPath.c_str(), O_RDWR | O_CREAT, 0666);
  ASSERT_GE(Held, 0);
  ASSERT_EQ(::flock(Held, LOCK_EX), 0);
  ExpectRefusal(Boot({"boot", "--results-hex", "a1"}), 1,
                Store.string() + ": in use by another run (" + LockPath + " is locked)");
  EXPECT_FALSE(fs::exists(Store));
  ::close(Held);
  EXPECT_EQ(Boot({"boot", "--results-hex", "a1"}).ExitCode, 0);
  EXPECT_TRUE(fs::exists(Store));
  EXPECT_EQ(FilesInDirectory(), 1u) << "the lock file goes with the run that held it last";
}

TEST_F(Bootsim, AStoreThatCannotBeWrittenIsFoundBeforeTheBoot) {
  const fs::path Missing = Directory / "missing" / "store.json";
  const ToolRun Result =
      Run({"--image", ImagePath, "--nvram", Missing.string(), "boot", "--results-hex", "a1"});
  ExpectRefusal(Result, 1, "--nvram " + Missing.string() + ": the folder ");
  // A device in the scratch folder (a named pipe where mknod needs root) is never replaced.
  const fs::path Device = Directory / "device.json";
  if (::mknod(Device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
    ASSERT_EQ(::mkfifo(Device.c_str(), 0666), 0);
  }
  const auto Kind = fs::status(Device).type();
  ExpectRefusal(Run({"--image", ImagePath, "--nvram", Device.string(), "boot"}), 1,
                "not a regular file");
  EXPECT_EQ(fs::status(Device).type(), Kind);
  fs::create_directory(Directory / "folder.json");
  ExpectRefusal(
      Run({"--image", ImagePath, "--nvram", (Directory / "folder.json").string(), "boot"}), 1,
      "not a regular file (a folder)");
}

// bootsim with a file size limit of zero, its outputs through a pipe that the limit does not
// reach: every file it writes fails, its report does not.
ToolRun RunWithoutFileSpace(const std::vector<std::string> &Arguments) {
  std::string Command = "(trap '' XFSZ; ulimit -f 0; '" + std::string(BOOTSIM_PATH) + "'";
  for (const std::string &Argument : Arguments) {
    Command += " '" + Argument + "'";
  }
  Command += " 2>&1; echo \"exit $?\") | cat";
  ToolRun Result;
  std::tie(Result.ExitCode, Result.Out) = testsupport::Shell(Command);
  return Result;
}

TEST_F(Bootsim, ABootWhoseStoreCannotBeWrittenIsStillReported) {
  const ToolRun Result = RunWithoutFileSpace(
      {"--image", ImagePath, "--nvram", Store.string(), "boot", "--results-hex", "a1", "boot"});
  EXPECT_NE(Result.Out.find("boot 1: entry returned EFI_SUCCESS"), std::string::npos) << Result.Out;
  EXPECT_NE(Result.Out.find("bootsim: " + Store.string() +
                            ": cannot write the temporary file: File too large"),
            std::string::npos)
      << Result.Out;
  EXPECT_EQ(Result.Out.find("boot 2:"), std::string::npos) << "the run stops: " << Result.Out;
  EXPECT_TRUE(Result.Out.ends_with("exit 1\n")) << Result.Out;
}

TEST_F(Bootsim, ADryRunReportsTheBootsAndLeavesTheStoreAsItWas) {
  ASSERT_EQ(Boot({"boot", "--results-hex", "a1a2"}).ExitCode, 0);
  const std::string Before = testsupport::ReadFileText(Store);
  const ToolRun Dry = Run({"--image", ImagePath, "--nvram", Store.string(), "--json", "--dry-run",
                           "boot", "--config-change", "after-load", "boot", "--results-hex", "b1"});
  ASSERT_EQ(Dry.ExitCode, 0) << Dry.Err;
  const std::vector<nlohmann::json> Lines = JsonLines(Dry.Out);
  ASSERT_EQ(Lines.size(), 2u);
  EXPECT_EQ(Lines[0]["handed_back_hex"], "a1a2");
  EXPECT_EQ(Lines[1]["flag"], 2) << "the boots carry the store from one to the next";
  EXPECT_EQ(StoredHex(Lines[1], "HSTI_RESULTS"), "b1");
  EXPECT_EQ(testsupport::ReadFileText(Store), Before);
  EXPECT_EQ(FilesInDirectory(), 1u);
}

TEST_F(Bootsim, NamesWithControlCharactersAreQuotedInTheReportAndExactInJson) {
  std::ofstream(Store) << R"({"variables": [{"name": "A\nB\u001b[2J", "guid": ")" << OtherGuid
                       << R"(", "attributes": 7, "hex": "01"}]})";
  const ToolRun Text = Run({"--image", ImagePath, "--nvram", Store.string(), "boot"});
  EXPECT_EQ(Text.ExitCode, 0) << Text.Err;
  EXPECT_NE(Text.Out.find("    \"A\\nB\\x1B[2J\" {" + std::string(OtherGuid) + "}"),
            std::string::npos)
      << Text.Out;
  EXPECT_EQ(Text.Out.find('\x1b'), std::string::npos);
  const nlohmann::json Json = OneBoot({});
  EXPECT_EQ(Json["variables"][0]["name"], "A\nB\x1b[2J");
}

TEST_F(Bootsim, TheHobListIsTheOneTheHelpDescribes) {
  // The hand-off information HOB, the reuse HOB with ReuseEnabled 0, the end HOB: as the help's
  // table lays them out.
  const std::string Handoff = "0100"
                              "3800"
                              "00000000" +
                              std::string(96, '0');
  const std::string Reuse = "0400"
                            "2000"
                            "00000000"
                            "2fd610628d419949a24522100a5dea44"
                            "00000000"
                            "00000000";
  const std::string End = "ffff"
                          "0800"
                          "00000000";
  EXPECT_EQ(OneBoot({"--reuse", "off"})["hob_list_hex"], Handoff + Reuse + End);
  EXPECT_EQ(OneBoot({"--reuse", "absent"})["hob_list_hex"], Handoff + End);
  EXPECT_EQ(OneBoot({"--hob-hex", "0400"})["hob_list_hex"], "0400" + End);
  EXPECT_TRUE(OneBoot({"--no-hob-list"})["hob_list_hex"].is_null());
  const ToolRun Help = Run({"--help"});
  for (const char *Expected : {"6210D62F-418D-4999-A245-22100A5DEA44", "offset 28", "ReuseEnabled",
                               "--dry-run", "STORE.lock"}) {
    EXPECT_NE(Help.Out.find(Expected), std::string::npos) << Expected;
  }
}

} // namespace
