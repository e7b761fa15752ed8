// devpath as a user runs it: one output line per input line, errors on stderr naming the line,
// usage errors on one line with status 2, --json and --strict, and output failures reported.
#include "support/ToolRun.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

using testsupport::ToolRun;

// Counts newline characters, so a last line without one is not counted. Expecting 1 therefore also
// demands that the message ends in a newline.
std::size_t LineCount(const std::string &Text) {
  return static_cast<std::size_t>(std::count(Text.begin(), Text.end(), '\n'));
}

// Runs the real program once per call to Run and hands back its exit code and both streams.
// GoogleTest makes a new fixture object for each test, so each gets its own scratch folder, held
// until that object is destroyed.
class Devpath : public ::testing::Test {
protected:
  void SetUp() override { Scratch = std::make_unique<testsupport::ScratchFolder>("devpath-test"); }

  // Needs SetUp to have run, since it dereferences Scratch. Without an Input the tool gets a
  // default one, which suits the tests that pass their text as an argument.
  ToolRun Run(const std::vector<std::string> &Arguments,
              const testsupport::ToolInput &Input = {}) const {
    return testsupport::RunTool(DEVPATH_PATH, Arguments, Scratch->Path(), Input);
  }

  std::unique_ptr<testsupport::ScratchFolder> Scratch;
};

TEST_F(Devpath, KeepsOneOutputLinePerInputLine) {
  // Five lines: good, unknown keyword, empty, good with blanks and a carriage return, and faulty
  // without a final newline. Output line N must belong to input line N, so failures leave an empty
  // line and the good fourth line still converts. One failed line is enough for status 1.
  const ToolRun Result =
      Run({"from-text", "--node"}, {.Stdin = "Pci(0x1F,0x2)\nFoo(1)\n\n  Pci(3,4)\r\nPci(1"});
  EXPECT_EQ(Result.ExitCode, 1);
  // Each failed line, the empty one included (no node), is an empty output line.
  EXPECT_EQ(Result.Out, "01010600021f\n\n\n010106000403\n\n") << Result.Out;
  EXPECT_EQ(Result.Err,
            "devpath: line 2: unknown keyword \"Foo\" at column 1 (devpath keywords lists them)\n"
            "devpath: line 3: empty node at column 1\n"
            "devpath: line 5: \"(\" without its \")\" at column 4\n");
}

TEST_F(Devpath, ReadsStandardInputForADash) {
  const ToolRun Result = Run({"to-text", "--node", "-"}, {.Stdin = "01010600021f\n"});
  EXPECT_EQ(Result.ExitCode, 0) << Result.Err;
  EXPECT_EQ(Result.Out, "Pci(0x1F,0x2)\n");
}

TEST_F(Devpath, EscapesControlCharactersInEveryMessage) {
  // Raw control characters in a message could drive the user's terminal or split the message over
  // lines. The first case stops at the \a in column 3, so the later escape sequence is not echoed
  // at all. In the second the newline sits inside an argument, which is one input and not two
  // lines, so the message has no line number.
  const std::pair<std::vector<std::string>, const char *> Cases[] = {
      {{"to-text", "7f\aff\x1b[2J"}, "devpath: malformed hex: \"\\x07\" at column 3\n"},
      {{"to-text", "7f\nff"}, "devpath: malformed hex: \"\\n\" at column 3\n"},
      {{"to-text", "a", "\x1b[31mred"},
       "devpath: unexpected argument '\\x1B[31mred' (see devpath --help)\n"},
  };
  for (const auto &[Arguments, Expected] : Cases) {
    SCOPED_TRACE(Expected);
    const ToolRun Result = Run(Arguments);
    EXPECT_NE(Result.ExitCode, 0);
    EXPECT_EQ(Result.Err, Expected);
  }
}

TEST_F(Devpath, RefusesBadCommandLinesWithOneLineAndStatusTwo) {
  const std::pair<std::vector<std::string>, const char *> Cases[] = {
      {{},
       "devpath: a subcommand is required (from-text, to-text, keywords, load-option, "
       "boot-entries, make-load-option, explain, boot)"},
      {{"--bogus"}, "devpath: unknown option --bogus"},
      {{"from-text", "--bogus", "Pci(0,0)"}, "devpath: unknown option --bogus"},
      {{"to-text", "0101", "0600"}, "devpath: unexpected argument '0600'"},
      {{"to-text", "a", "b", "c", "d"}, "devpath: unexpected arguments 'b' 'c' 'd'"},
      {{"keywords", "Pci"}, "devpath: unexpected argument 'Pci'"},
  };
  for (const auto &[Arguments, Expected] : Cases) {
    SCOPED_TRACE(Expected);
    const ToolRun Result = Run(Arguments);
    EXPECT_EQ(Result.ExitCode, 2);
    EXPECT_EQ(Result.Out, "");
    // Only the start is compared because a hint may follow, such as "(see devpath --help)". The
    // line count below keeps that remainder on the same line.
    EXPECT_TRUE(Result.Err.starts_with(Expected)) << Result.Err;
    EXPECT_EQ(LineCount(Result.Err), 1u) << Result.Err;
  }
}

TEST_F(Devpath, StrictWarnsAndFailsWhereThePlainConversionSucceeds) {
  // Without --strict, zz has no digits and reads as Device 0, so the node ends in 02 00, Function
  // first, and nothing is said about it.
  const ToolRun Plain = Run({"from-text", "--node", "Pci(zz,0x2)"});
  EXPECT_EQ(Plain.ExitCode, 0);
  EXPECT_EQ(Plain.Out, "010106000200\n");
  EXPECT_EQ(Plain.Err, "");
  const ToolRun Strict = Run({"from-text", "--node", "--strict", "Pci(zz,0x2)"});
  EXPECT_EQ(Strict.ExitCode, 1);
  EXPECT_EQ(Strict.Out, Plain.Out);
  EXPECT_EQ(Strict.Err, "devpath: warning: \"Pci(zz,0x2)\" reads back as \"Pci(0x0,0x2)\" (they "
                        "differ from column 5)\n");
}

TEST_F(Devpath, PrintsOneJsonObjectPerInputLine) {
  const ToolRun Result =
      Run({"to-text", "--json", "--strict"}, {.Stdin = "01010600021f7fff0400\n7fff04\n"});
  EXPECT_EQ(Result.ExitCode, 1);
  const std::vector<std::string> Lines = testsupport::Lines(Result.Out);
  // Must be fatal, because the lines are indexed below. A failed input still yields its own
  // object, with "text" null and the error filled in.
  ASSERT_EQ(Lines.size(), 2u);
  // The J delimiter is needed because the JSON contains a closing parenthesis followed by a quote,
  // as in "Pci(0x1F,0x2)", which would end a plain raw string early. Both sides are compared as
  // parsed values, so key order and spacing in the output do not matter.
  const nlohmann::json First = nlohmann::json::parse(
      R"J({"line": 1, "input": "01010600021f7fff0400", "text": "Pci(0x1F,0x2)", "status": "ok",)J"
      R"J( "error": null, "strict": null})J");
  const nlohmann::json Second = nlohmann::json::parse(
      R"J({"line": 2, "input": "7fff04", "text": null, "status": "error", "error": {"message":)J"
      R"J( "node header runs past the input at byte 0 (3 bytes left)", "byte": 0},)J"
      R"J( "strict": null})J");
  EXPECT_EQ(nlohmann::json::parse(Lines[0]), First);
  EXPECT_EQ(nlohmann::json::parse(Lines[1]), Second);
}

TEST_F(Devpath, AFailedWriteToStandardOutputFails) {
  // On Linux, writes to /dev/full fail with "No space left on device". The conversion itself has
  // nothing to complain about, so status 1 comes from the write alone. A program that buffers its
  // output may see such an error only when it flushes, so the result of that step counts too.
  const ToolRun Result = Run({"to-text", "7fff0400"}, {.StdoutPath = "/dev/full"});
  EXPECT_EQ(Result.ExitCode, 1);
  EXPECT_EQ(Result.Err, "devpath: standard output: cannot write: No space left on device\n");
}

TEST_F(Devpath, ListsKeywordsAndTellsAboutItself) {
  const ToolRun Keywords = Run({"keywords"});
  EXPECT_EQ(Keywords.ExitCode, 0);
  // The leading newline ties the match to the start of a row, so a longer keyword that ends in Pci
  // cannot satisfy it. The padding is part of the expected text, so changing the column widths
  // breaks this check.
  EXPECT_NE(Keywords.Out.find("\nPci              0x01      0x01      Device,Function\n"),
            std::string::npos)
      << Keywords.Out;
  const ToolRun Help = Run({"--help"});
  EXPECT_EQ(Help.ExitCode, 0);
  for (const char *Expected : {"Examples:", "Exit status:", "trimmed", "--strict", "keywords"}) {
    EXPECT_NE(Help.Out.find(Expected), std::string::npos) << Expected;
  }
  const ToolRun Version = Run({"--version"});
  EXPECT_EQ(Version.ExitCode, 0);
  EXPECT_TRUE(Version.Out.starts_with("devpath ")) << Version.Out;
}

} // namespace
