// The driver's mends, run on the shipped image through bootsim: a damaged HOB list, no HOB list,
// no results producer, a refused lock that leaves the flag at 2, and a published blob of no bytes
// told apart from no blob at all. The HOB lists are written out byte by byte here, not built by
// the simulation, so a wrong layout in the simulation cannot make a test pass.
#include "BootsimFixture.h"

#include <cstdio>
#include <fstream>

namespace {

using namespace bootsim_test;

const char *const ReuseHobName = "2fd610628d419949a24522100a5dea44"; // 6210D62F-418D-4999-...
const char *const ResultsReadyGuid = "0F500BE6-ECE4-4ED8-9081-9AA9A523FB7B";

std::string Le16(unsigned Value) {
  char Text[8];
  std::snprintf(Text, sizeof(Text), "%02x%02x", Value & 0xFF, (Value >> 8) & 0xFF);
  return Text;
}

// HobType, HobLength and the four reserved bytes.
std::string HobHeader(unsigned Type, unsigned Length) {
  return Le16(Type) + Le16(Length) + "00000000";
}

// A whole, well-formed reuse HOB: header, Name, the first data word, ReuseEnabled.
std::string ReuseHob(bool Enabled) {
  return HobHeader(4, 32) + ReuseHobName + "00000000" + (Enabled ? "01000000" : "00000000");
}

bool HasGuid(const nlohmann::json &List, const std::string &Guid) {
  for (const nlohmann::json &Entry : List) {
    if (Entry == Guid) {
      return true;
    }
  }
  return false;
}

class BootsimMends : public Bootsim {
protected:
  // A first boot that saves "a1a2": the next boot finds current results and flag 0.
  void SaveResults() {
    const nlohmann::json First = OneBoot({"--results-hex", "a1a2"});
    ASSERT_EQ(StoredHex(First, "HSTI_RESULTS"), "a1a2");
    ASSERT_EQ(StoredHex(First, "PlatformConfigurationChange"), "00000000");
  }

  static void ExpectNoHandBack(const nlohmann::json &Boot) {
    EXPECT_EQ(Boot["entry_status"], "EFI_SUCCESS");
    EXPECT_EQ(Boot["handed_back"], false);
    EXPECT_EQ(Boot["lock_requested"], false);
    EXPECT_EQ(Boot["violations"], nlohmann::json::array());
    EXPECT_EQ(StoredHex(Boot, "HSTI_RESULTS"), "a1a2") << "the saved copy is kept";
  }
};

TEST_F(BootsimMends, AHandBuiltReuseHobBehindAWholeHobIsFound) {
  SaveResults();
  const nlohmann::json Boot =
      OneBoot({"--results-hex", "b1", "--hob-hex", HobHeader(3, 8) + ReuseHob(true)});
  EXPECT_EQ(Boot["handed_back_hex"], "a1a2") << "the reuse HOB of the other tests is valid";
  EXPECT_EQ(Boot["locked"], true);
}

TEST_F(BootsimMends, AHobLengthBelowEightEndsTheWalk) {
  SaveResults();
  for (unsigned Length : {0u, 4u, 7u}) {
    SCOPED_TRACE("HobLength " + std::to_string(Length));
    // Where a walker that trusted the length would land next (a zero length taken as eight)
    // lies a whole reuse HOB that allows the hand-back.
    std::string Hex = HobHeader(3, Length);
    Hex.resize(2 * (Length == 0 ? 8 : Length));
    Hex += ReuseHob(true);
    ExpectNoHandBack(OneBoot({"--results-hex", "b1", "--hob-hex", Hex}));
  }
}

TEST_F(BootsimMends, AReuseHobTooShortForItsFlagAllowsNothing) {
  SaveResults();
  const std::pair<const char *, std::string> Cases[] = {
      // Header and Name only; ReuseEnabled would be read from the next HOB's reserved bytes.
      {"24 bytes",
       HobHeader(4, 24) + ReuseHobName + Le16(3) + Le16(16) + "01000000" + "0100000001000000"},
      // ReuseEnabled would be read from the next HOB's header, 03 00 08 00: non-zero.
      {"28 bytes", HobHeader(4, 28) + ReuseHobName + "00000000" + HobHeader(3, 8)},
  };
  for (const auto &[Name, Hex] : Cases) {
    SCOPED_TRACE(Name);
    ExpectNoHandBack(OneBoot({"--results-hex", "b1", "--hob-hex", Hex}));
  }
}

TEST_F(BootsimMends, NoHobListAndNoProducerMeanNoHandBack) {
  SaveResults();
  ExpectNoHandBack(OneBoot({"--results-hex", "b1", "--no-hob-list"}));
  const nlohmann::json Unproduced = OneBoot({"--no-producer"});
  ExpectNoHandBack(Unproduced);
  EXPECT_EQ(Unproduced["producer"], false);
}

TEST_F(BootsimMends, ARefusedLockLeavesTheFlagAtTwoAndTheNextBootTakesFreshResults) {
  SaveResults();
  const ToolRun Result = Boot(
      {"boot", "--results-hex", "b1", "--fail", "LockVariable", "boot", "--results-hex", "c1"});
  ASSERT_EQ(Result.ExitCode, 0) << Result.Err;
  const std::vector<nlohmann::json> Lines = JsonLines(Result.Out);
  ASSERT_EQ(Lines.size(), 2u);
  EXPECT_EQ(Lines[0]["entry_status"], "EFI_DEVICE_ERROR");
  EXPECT_EQ(Lines[0]["handed_back_hex"], "a1a2") << "the hand-back comes before the lock";
  EXPECT_EQ(StoredHex(Lines[0], "PlatformConfigurationChange"), "02000000");
  EXPECT_EQ(Lines[0]["open_notify_events"], 0);
  EXPECT_EQ(Lines[0]["violations"], nlohmann::json::array())
      << "the unloaded image left nothing registered";
  EXPECT_EQ(Lines[1]["flag"], 2);
  EXPECT_EQ(Lines[1]["handed_back"], false);
  EXPECT_EQ(StoredHex(Lines[1], "HSTI_RESULTS"), "c1");
  EXPECT_EQ(StoredHex(Lines[1], "PlatformConfigurationChange"), "00000000");
}

TEST_F(BootsimMends, ABlobOfNoBytesIsPublishedButNotSaved) {
  const fs::path Empty = Directory / "empty.bin";
  std::ofstream(Empty, std::ios::binary).flush();
  const std::pair<std::vector<std::string>, nlohmann::json> Cases[] = {
      {{"--results-hex", ""}, ""},
      {{"--results-file", Empty.string()}, ""},
      {{}, nullptr}, // neither option: ResultsData null
  };
  for (const auto &[Options, Published] : Cases) {
    SCOPED_TRACE(Options.empty() ? "no results option" : Options[0]);
    fs::remove(Store);
    const nlohmann::json Boot = OneBoot(Options);
    EXPECT_EQ(Boot["published_hex"], Published);
    EXPECT_EQ(Boot["flag"], 1);
    EXPECT_EQ(Boot["writes"], nlohmann::json::array()) << "nothing saved, no flag written";
    EXPECT_TRUE(HasGuid(Boot["awaited_protocols"], ResultsReadyGuid))
        << "the results-ready notification waits for results: " << Boot["awaited_protocols"];
  }
}

TEST_F(BootsimMends, ABlobOfNoBytesDoesNotWipeTheSavedCopyAfterAChange) {
  SaveResults();
  ASSERT_EQ(Boot({"boot", "--config-change", "after-load"}).ExitCode, 0);
  const nlohmann::json Boot = OneBoot({"--results-hex", ""});
  EXPECT_EQ(Boot["flag"], 2);
  EXPECT_EQ(Boot["writes"], nlohmann::json::array());
  EXPECT_EQ(StoredHex(Boot, "HSTI_RESULTS"), "a1a2");
  EXPECT_EQ(StoredHex(Boot, "PlatformConfigurationChange"), "02000000")
      << "the change stays pending until real results are saved";
  EXPECT_TRUE(HasGuid(Boot["awaited_protocols"], ResultsReadyGuid));
}

} // namespace
