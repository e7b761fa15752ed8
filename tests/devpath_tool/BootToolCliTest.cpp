// The boot-entry subcommands as a user runs them: load-option on efivarfs files and on data
// alone, make-load-option whose output load-option reads back into the same fields,
// boot-entries on a directory the test builds, explain, and their statuses and one-line errors.
#include "OptionBytes.h"

#include "support/ToolRun.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace {

using namespace optionbytes;
using testsupport::ToolRun;

namespace fs = std::filesystem;

// Runs the built program as a separate process, so the tests see what a caller sees: exit status,
// standard output and standard error.
class BootTool : public ::testing::Test {
protected:
  void SetUp() override { Scratch = std::make_unique<testsupport::ScratchFolder>("boot-tool"); }

  // Input stays empty unless a test feeds standard input, which it does by naming the Stdin field.
  ToolRun Run(const std::vector<std::string> &Arguments,
              const testsupport::ToolInput &Input = {}) const {
    return testsupport::RunTool(DEVPATH_PATH, Arguments, Scratch->Path(), Input);
  }
  // Returns the full path, ready to be passed as an argument. The name may hold folders, as in
  // "efivars/Boot0000".
  std::string File(const std::string &Name, const std::string &Contents) const {
    const fs::path Path = Scratch->Path() / Name;
    // For a plain name the parent is the scratch folder itself; create_directories accepts a
    // folder that exists already.
    fs::create_directories(Path.parent_path());
    std::ofstream(Path, std::ios::binary) << Contents;
    return Path.string();
  }

  std::unique_ptr<testsupport::ScratchFolder> Scratch;
};

// 21 characters, so 42 bytes, with no terminator at the end: the dumps below stop at 67 00, the
// "g".
const Bytes Initrd = Utf16(u"initrd=\\initramfs.img");

TEST_F(BootTool, LoadOptionPrintsAVariableFieldByField) {
  // Two attribute values are in play: 0x7 belongs to the variable and heads the file, 0x1 belongs
  // to the load option inside it. They differ so that a mix-up would show in the output.
  const std::string Path =
      File("Boot0001", VariableFile(0x7, Option(0x1, u"Linux Boot Manager", SataPath, Initrd)));
  const ToolRun Result = Run({"load-option", Path});
  EXPECT_EQ(Result.ExitCode, 0) << Result.Err;
  // Optional data has no fixed format, so the bytes are expected first and the UTF-16 reading as
  // an extra line after them.
  EXPECT_EQ(Result.Out, "attributes: 0x00000001 (ACTIVE, CATEGORY_BOOT)\n"
                        "description: Linux Boot Manager\n"
                        "path 0: PciRoot(0x0)/Pci(0x1F,0x2)/Sata(0x0,0xFFFF,0x0)\n"
                        "optional data: 42 bytes: 69 00 6e 00 69 00 74 00 72 00 64 00 3d 00 5c 00 "
                        "69 00 6e 00 69 00 74 00 72 00 61 00 6d 00 66 00 73 00 2e 00 69 00 6d 00 "
                        "67 00\n"
                        "optional data as UTF-16: initrd=\\initramfs.img\n"
                        "variable attributes: 0x00000007 (NON_VOLATILE, BOOTSERVICE_ACCESS, "
                        "RUNTIME_ACCESS)\n");

  const ToolRun Json = Run({"load-option", "--json", Path});
  EXPECT_EQ(Json.ExitCode, 0) << Json.Err;
  // ordered_json keeps the keys in the order of the text. The plain json type sorts them by name,
  // and the check of their order below would then prove nothing.
  const nlohmann::ordered_json Object = nlohmann::ordered_json::parse(Json.Out);
  std::vector<std::string> Keys;
  for (const auto &[Key, Value] : Object.items()) {
    Keys.push_back(Key);
  }
  EXPECT_EQ(Keys, (std::vector<std::string>{"attributes", "description", "paths",
                                            "optional_data_hex", "variable_attributes"}));
  EXPECT_EQ(Object["attributes"], 1);
  EXPECT_EQ(Object["description"], "Linux Boot Manager");
  EXPECT_EQ(Object["paths"],
            nlohmann::ordered_json::array({"PciRoot(0x0)/Pci(0x1F,0x2)/Sata(0x0,0xFFFF,0x0)"}));
  // The same 42 bytes as in the text form, but as 84 digits without blanks.
  EXPECT_EQ(Object["optional_data_hex"], "69006e0069007400720064003d005c0069006e0069007400720061"
                                         "006d00660073002e0069006d006700");
  EXPECT_EQ(Object["variable_attributes"], 7);
}

TEST_F(BootTool, LoadOptionReadsTheDataAloneFromStandardInput) {
  // The description holds letters outside ASCII, to check the way from UTF-16 to the output's
  // text. The result has no attribute word in front, which is what --data expects.
  const Bytes Data = Option(0x9, u"\u00c9t\u00e9", PciPath, {});
  // The string is built from a pair of iterators, so the NUL bytes in the data are kept.
  const ToolRun Result = Run({"load-option", "--data", "--json", "-"},
                             {.Stdin = std::string(Data.begin(), Data.end())});
  EXPECT_EQ(Result.ExitCode, 0) << Result.Err;
  EXPECT_EQ(nlohmann::json::parse(Result.Out),
            nlohmann::json::parse(R"J({"attributes": 9, "description": "\u00c9t\u00e9", "paths":)J"
                                  R"J( ["PciRoot(0x0)/Pci(0x1F,0x2)"], "optional_data_hex": "",)J"
                                  R"J( "variable_attributes": null})J"));
}

TEST_F(BootTool, LoadOptionRefusesADamagedOptionOnOneLine) {
  // FilePathListLength 30 runs 6 bytes past the data.
  const std::string Damaged =
      File("damaged", VariableFile(0x7, Option(0x1, u"A", PciPath, Hex("AA BB"), 30)));
  // The 24 bytes in the first message are the 22 of PciPath and the 2 of AA BB. In "bare", 4 bytes
  // of attributes and 2 of length are followed by one character, "A", so the data ends at byte 8
  // with no terminator. The --json case expects the same plain line as the text form.
  const std::pair<std::vector<std::string>, std::string> Cases[] = {
      {{"load-option", Damaged},
       "devpath: " + Damaged +
           ": FilePathListLength 30 runs past the data (24 bytes after the description) at byte "
           "4 of the load option (byte 8 of the file)\n"},
      {{"load-option", "--json", Damaged},
       "devpath: " + Damaged +
           ": FilePathListLength 30 runs past the data (24 bytes after the description) at byte "
           "4 of the load option (byte 8 of the file)\n"},
      {{"load-option", File("short", std::string("\x07\x00\x00", 3))},
       "devpath: " + (Scratch->Path() / "short").string() +
           ": 3 bytes, shorter than the 4-byte attribute word of an efivarfs file (--data reads "
           "the variable's data alone)\n"},
      {{"load-option", "--data", File("bare", std::string("\x01\x00\x00\x00\x04\x00\x41\x00", 8))},
       "devpath: " + (Scratch->Path() / "bare").string() +
           ": the description has no NUL before the data end at byte 8 of the load option\n"},
      {{"load-option", (Scratch->Path() / "none").string()},
       "devpath: " + (Scratch->Path() / "none").string() +
           ": cannot open: No such file or directory\n"},
  };
  for (const auto &[Arguments, Message] : Cases) {
    // Names the failing case in the report, as the loop runs them all through the same checks.
    SCOPED_TRACE(Message);
    const ToolRun Result = Run(Arguments);
    EXPECT_EQ(Result.ExitCode, 1);
    // Nothing may be printed before the fault is found, so a script reading standard output cannot
    // take half an option for a whole one.
    EXPECT_EQ(Result.Out, "");
    EXPECT_EQ(Result.Err, Message);
  }
}

TEST_F(BootTool, MakeLoadOptionWritesWhatLoadOptionReadsBack) {
  const std::string Path = (Scratch->Path() / "Boot0005").string();
  // Two --path options go into one load option, in the order given. No variable attributes are
  // asked for, so the file is expected to carry the default, 0x7.
  const ToolRun Made = Run({"make-load-option", "--description", "Linux Boot Manager", "--path",
                            "PciRoot(0x0)/Pci(0x1F,0x2)/Sata(0x0,0xFFFF,0x0)", "--path",
                            "PciRoot(0x0)/Pci(0x1F,0x2)", "--attributes", "0x109",
                            "--optional-data-text", "initrd=\\initramfs.img", "-o", Path});
  ASSERT_EQ(Made.ExitCode, 0) << Made.Err;
  EXPECT_EQ(Made.Out, "");
  // The expected list is the two paths one after the other, each with its own end node.
  Bytes List = SataPath;
  Append(List, PciPath);
  // Compares with bytes the test helpers build. Reading the file back with the same program, as
  // below, would not notice a mistake that its writer and reader share.
  EXPECT_EQ(testsupport::ReadFileText(Path),
            VariableFile(0x7, Option(0x109, u"Linux Boot Manager", List, Initrd)));

  const ToolRun Read = Run({"load-option", "--json", Path});
  ASSERT_EQ(Read.ExitCode, 0) << Read.Err;
  // 265 is the 0x109 given above: 256 + 9.
  EXPECT_EQ(
      nlohmann::json::parse(Read.Out),
      nlohmann::json::parse(
          R"J({"attributes": 265, "description": "Linux Boot Manager", "paths":)J"
          R"J( ["PciRoot(0x0)/Pci(0x1F,0x2)/Sata(0x0,0xFFFF,0x0)",)J"
          R"J( "PciRoot(0x0)/Pci(0x1F,0x2)"], "optional_data_hex":)J"
          R"J( "69006e0069007400720064003d005c0069006e0069007400720061006d00660073002e0069006d006700",)J"
          R"J( "variable_attributes": 7})J"));
}

TEST_F(BootTool, MakeLoadOptionWritesTheDataAloneToStandardOutput) {
  // With --data the output has no attribute word in front. No --attributes is given, so the
  // option's own attributes are expected to be 0x1.
  const ToolRun Made = Run({"make-load-option", "--data", "--description", "Shell", "--path",
                            "PciRoot(0x0)/Pci(0x1F,0x2)", "--optional-data-hex", "01 02 0a"});
  ASSERT_EQ(Made.ExitCode, 0) << Made.Err;
  const Bytes Expected = Option(0x1, u"Shell", PciPath, Hex("01 02 0A"));
  EXPECT_EQ(Made.Out, std::string(Expected.begin(), Expected.end()));
  // Passes one run's output to the next as a shell pipe would; NUL bytes have to survive on both
  // sides.
  const ToolRun Read = Run({"load-option", "--data", "-"}, {.Stdin = Made.Out});
  EXPECT_EQ(Read.ExitCode, 0) << Read.Err;
  // The line feeds at both ends make this match a whole line.
  EXPECT_NE(Read.Out.find("\noptional data: 3 bytes: 01 02 0a\n"), std::string::npos) << Read.Out;
}

TEST_F(BootTool, MakeLoadOptionRefusesBadFieldsAndWritesNothing) {
  const std::string Path = (Scratch->Path() / "out").string();
  // Status 1 stands for a path text that cannot be read, status 2 for options that are missing,
  // malformed or exclude each other. Columns count from 1: in "Pci(0x0,0x0)/Foo(1)" the first node
  // takes 12 characters and the slash is the 13th, so Foo is at 14. 0x100000000 is one more than
  // 32 bits hold.
  const std::tuple<std::vector<std::string>, int, const char *> Cases[] = {
      {{"--description", "A", "--path", "Pci(0x0,0x0)/Foo(1)"},
       1,
       "devpath: --path 1: unknown keyword \"Foo\" at column 14 (devpath keywords lists them)\n"},
      {{"--description", "A", "--path", "Pci(zz,0x0)"},
       1,
       "devpath: --path 1: Pci argument 1 (Device) \"zz\" at column 5 is not read whole: expected "
       "a number, decimal or 0x hex\n"},
      {{"--description", "A"},
       2,
       "devpath: --path is required (see devpath make-load-option --help)\n"},
      {{"--path", "Pci(0x0,0x0)"},
       2,
       "devpath: --description is required (see devpath make-load-option --help)\n"},
      {{"--description", "A", "--path", "Pci(0x0,0x0)", "--attributes", "0x100000000"},
       2,
       "devpath: --attributes: \"0x100000000\" is not a number from 0 to 0xFFFFFFFF (see devpath "
       "make-load-option --help)\n"},
      {{"--description", "A", "--path", "Pci(0x0,0x0)", "--optional-data-hex", "0g"},
       2,
       "devpath: --optional-data-hex: malformed hex (hex digits, two a byte, blanks allowed) "
       "(see devpath make-load-option --help)\n"},
      {{"--description", "A", "--path", "Pci(0x0,0x0)", "--optional-data-hex", "00",
        "--optional-data-text", "a"},
       2,
       "devpath: --optional-data-hex excludes --optional-data-text (see devpath make-load-option "
       "--help)\n"},
  };
  for (const auto &[Options, Status, Message] : Cases) {
    SCOPED_TRACE(Message);
    // Every case names an output file, so a refusal that still wrote something would be seen.
    std::vector<std::string> Arguments = {"make-load-option", "-o", Path};
    Arguments.insert(Arguments.end(), Options.begin(), Options.end());
    const ToolRun Result = Run(Arguments);
    EXPECT_EQ(Result.ExitCode, Status);
    EXPECT_EQ(Result.Err, Message);
    // The cases share this path, so a file left by one would fail the ones after it as well.
    EXPECT_FALSE(fs::exists(Path));
  }
}

TEST_F(BootTool, BootEntriesListsAFixtureAndReportsTheDamagedEntry) {
  const fs::path Directory = Scratch->Path() / "efivars";
  // Does not create the folder itself: File makes "efivars" on the first call.
  const auto Variable = [&](const std::string &Name, const Bytes &Data) {
    File("efivars/" + Name + Global, VariableFile(0x7, Data));
  };
  Variable("BootCurrent", Hex("00 00"));
  // Boot0000, Boot0009 and Boot0002. Boot0009 gets no variable, and Boot0001 below is not in the
  // order.
  Variable("BootOrder", Hex("00 00 09 00 02 00"));
  Variable("Boot0000", Option(0x1, u"Linux Boot Manager", SataPath, Initrd));
  // The second node claims a length of 2, less than its own 4-byte header. It starts at byte 20: 4
  // of attributes, 2 of list length and 14 for "Broken" with its terminator. In the file it is 4
  // bytes later, at 24.
  Variable("Boot0002", Option(0x1, u"Broken", Hex("01 01 02 00 02 1F 7F FF 04 00"), {}));
  Variable("Boot0001", Option(0x9, u"Setup", PciPath, {}));

  const ToolRun Result = Run({"boot-entries", Directory.string()});
  // The damaged entry sets the status to 1, but the listing is still printed in full. The missing
  // Boot0009 is not reported on standard error.
  EXPECT_EQ(Result.ExitCode, 1);
  EXPECT_EQ(Result.Err, "devpath: Boot0002: node Length 2 is below 4 at byte 20 of the load "
                        "option (byte 24 of the file)\n");
  const std::vector<std::string> Lines = testsupport::Lines(Result.Out);
  std::vector<std::string> Headings;
  for (const std::string &Line : Lines) {
    // Fields of an entry are indented, so this picks out the lines on global variables and the
    // heading of each entry, leaving Timeout aside.
    if (Line.starts_with("Boot")) {
      Headings.push_back(Line);
    }
  }
  EXPECT_EQ(Headings, (std::vector<std::string>{
                          "BootCurrent: Boot0000",
                          "BootNext: not set",
                          "BootOrder: Boot0000, Boot0009, Boot0002",
                          "Boot0000 (current)",
                          "Boot0009: missing: listed in BootOrder, but there is no variable "
                          "Boot0009",
                          "Boot0002: damaged: node Length 2 is below 4 at byte 20 of the load "
                          "option (byte 24 of the file)",
                          "Boot0001 (not in BootOrder)",
                      }))
      << Result.Out;

  const ToolRun Json = Run({"boot-entries", "--json", Directory.string()});
  EXPECT_EQ(Json.ExitCode, 1);
  const nlohmann::json Object = nlohmann::json::parse(Json.Out);
  ASSERT_EQ(Object["entries"].size(), 4u);
  EXPECT_EQ(Object["entries"][0]["option"]["description"], "Linux Boot Manager");
  // Index 3 is Boot0001, which comes last because BootOrder does not name it.
  EXPECT_EQ(Object["entries"][3]["option"]["attributes"], 9);

  // Without the damaged entry, the listing is clean.
  fs::remove(Directory / (std::string("Boot0002") + Global));
  // BootOrder still names Boot0002, so the entry is now missing rather than damaged, as Boot0009
  // was before, and a missing entry does not change the status.
  const ToolRun Clean = Run({"boot-entries", Directory.string()});
  EXPECT_EQ(Clean.ExitCode, 0) << Clean.Err;
  EXPECT_EQ(Clean.Err, "");

  const ToolRun Missing = Run({"boot-entries", (Scratch->Path() / "none").string()});
  EXPECT_EQ(Missing.ExitCode, 1);
  EXPECT_EQ(Missing.Err, "devpath: " + (Scratch->Path() / "none").string() +
                             ": cannot read the directory: No such file or directory\n");
}

TEST_F(BootTool, ExplainDumpsAPathAndFailsOnAFault) {
  const ToolRun Good = Run({"explain", "PciRoot(0x0)/Pci(0x1F,0x2)"});
  EXPECT_EQ(Good.ExitCode, 0) << Good.Err;
  // The byte count and the hex of the whole path come first: 12 + 6 + 4 = 22 bytes.
  EXPECT_TRUE(Good.Out.starts_with("22 bytes: 02010c00d041030a0000000001010600021f7fff0400\n"))
      << Good.Out;
  EXPECT_NE(Good.Out.find("\n  text: Pci(0x1F,0x2)\n"), std::string::npos) << Good.Out;

  // One input a line: a node's text, two bytes of a 4-byte node header, and a keyword that does
  // not exist. The faults are reported by line number, and the bad second line does not stop the
  // third from being read.
  const ToolRun Lines = Run({"explain", "--node"}, {.Stdin = "Pci(0x1F,0x2)\n0101\nFoo(1)\n"});
  EXPECT_EQ(Lines.ExitCode, 1);
  EXPECT_EQ(Lines.Err, "devpath: line 2: node header runs past the input at byte 0 (2 bytes "
                       "left)\n"
                       "devpath: line 3: unknown keyword \"Foo\" at column 1 (devpath keywords "
                       "lists them)\n");
  // The faulty input still gets its dump, parted from the one before by a blank line.
  EXPECT_NE(Lines.Out.find("  text: Pci(0x1F,0x2)\n\n2 bytes: 0101\n"), std::string::npos)
      << Lines.Out;
}

TEST_F(BootTool, EachSubcommandTellsAboutItself) {
  // Looks for one telling word in each help text rather than the full wording, which may then
  // change freely.
  const std::pair<const char *, const char *> Cases[] = {
      {"load-option", "efivarfs"},
      {"boot-entries", "/sys/firmware/efi/efivars"},
      {"make-load-option", "0x7"},
      {"explain", "Length"},
  };
  for (const auto &[Name, Expected] : Cases) {
    SCOPED_TRACE(Name);
    const ToolRun Help = Run({Name, "--help"});
    EXPECT_EQ(Help.ExitCode, 0);
    EXPECT_NE(Help.Out.find(Expected), std::string::npos) << Help.Out;
  }
}

} // namespace
