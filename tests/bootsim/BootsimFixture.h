// bootsim run on the real driver image in a scratch folder with its own store file.
#pragma once

#include "support/RealImage.h"
#include "support/ToolRun.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace bootsim_test {

namespace fs = std::filesystem;
using testsupport::ToolRun;

inline std::vector<nlohmann::json> JsonLines(const std::string &Out) {
  std::vector<nlohmann::json> Parsed;
  for (const std::string &Line : testsupport::Lines(Out)) {
    Parsed.push_back(nlohmann::json::parse(Line));
  }
  return Parsed;
}

inline std::size_t LineCount(const std::string &Text) {
  return static_cast<std::size_t>(std::count(Text.begin(), Text.end(), '\n'));
}

class Bootsim : public testsupport::RealImageTest {
protected:
  void SetUp() override {
    RealImageTest::SetUp();
    Scratch = std::make_unique<testsupport::ScratchFolder>("bootsim-test");
    Directory = Scratch->Path();
    Store = Directory / "store.json";
  }
  void TearDown() override { Scratch.reset(); }

  ToolRun Run(const std::vector<std::string> &Arguments,
              const testsupport::ToolInput &Input = {}) const {
    return testsupport::RunTool(BOOTSIM_PATH, Arguments, Directory, Input);
  }

  // bootsim --image IMAGE --nvram STORE --json, then the boots.
  ToolRun Boot(const std::vector<std::string> &Boots, const std::string &Image = "",
               const testsupport::ToolInput &Input = {}) const {
    std::vector<std::string> Arguments = {"--image", Image.empty() ? ImagePath : Image, "--nvram",
                                          Store.string(), "--json"};
    Arguments.insert(Arguments.end(), Boots.begin(), Boots.end());
    return Run(Arguments, Input);
  }

  // The one JSON line of a single boot that must succeed.
  nlohmann::json OneBoot(const std::vector<std::string> &Boot) const {
    std::vector<std::string> Arguments = {"boot"};
    Arguments.insert(Arguments.end(), Boot.begin(), Boot.end());
    const ToolRun Result = this->Boot(Arguments);
    EXPECT_EQ(Result.ExitCode, 0) << Result.Err;
    const std::vector<nlohmann::json> Lines = JsonLines(Result.Out);
    EXPECT_EQ(Lines.size(), 1u) << Result.Out;
    return Lines.empty() ? nlohmann::json::object() : Lines[0];
  }

  // A refusal: the exit status, nothing on stdout, exactly one line on stderr that begins with
  // the tool's name and names What.
  static void ExpectRefusal(const ToolRun &Result, int ExitCode, const std::string &What) {
    EXPECT_EQ(Result.ExitCode, ExitCode) << Result.Err;
    EXPECT_EQ(Result.Out, "");
    EXPECT_TRUE(Result.Err.starts_with("bootsim: ")) << Result.Err;
    EXPECT_NE(Result.Err.find(What), std::string::npos) << Result.Err;
    EXPECT_EQ(LineCount(Result.Err), 1u) << Result.Err;
  }

  std::size_t FilesInDirectory() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(Directory), {}));
  }

  std::unique_ptr<testsupport::ScratchFolder> Scratch;
  fs::path Directory;
  fs::path Store;
};

// The hex of a variable in a boot's "variables", or null when it is absent.
inline nlohmann::json StoredHex(const nlohmann::json &Boot, const std::string &Name) {
  for (const nlohmann::json &Variable : Boot["variables"]) {
    if (Variable["name"] == Name) {
      return Variable["hex"];
    }
  }
  return nullptr;
}

} // namespace bootsim_test
