// devpath under careless input, as a user types it: arguments the library would read as zeros,
// texts that differ in spelling only, node texts that cannot be printed as they are, output
// files that are devices or links, the dumps people have at hand and the variables of a
// machine. Device nodes and dumps are made by the test in its own scratch folder, with the
// system's own mknod, xxd, hexdump and od.
#include "OptionBytes.h"

#include "support/ToolRun.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

namespace {

using namespace optionbytes;
using testsupport::ToolRun;

namespace fs = std::filesystem;

// The NVMe path of the README, as its bytes (hand-assembled from the node layouts).
const char *const NvmeHex = "02010c00d041030a0000000001010600001d0101060000000317100001000000214fb0"
                            "915b3825a87fff0400";
// The NVMe identifier is written in the reverse of its byte order: the bytes end in 38 25 a8, and
// the text begins with A8-25-38.
const char *const NvmeText =
    "PciRoot(0x0)/Pci(0x1D,0x0)/Pci(0x0,0x0)/NVMe(0x1,A8-25-38-5B-91-B0-4F-21)";

// Every run of the program and every shell command gets the scratch folder, so the tests can use
// short file names for what they make.
class CarelessInput : public ::testing::Test {
protected:
  void SetUp() override { Scratch = std::make_unique<testsupport::ScratchFolder>("careless"); }

  ToolRun Run(const std::vector<std::string> &Arguments,
              const testsupport::ToolInput &Input = {}) const {
    return testsupport::RunTool(DEVPATH_PATH, Arguments, Scratch->Path(), Input);
  }
  // Only joins the path; nothing is created, so it also serves for names that must not exist.
  fs::path At(const std::string &Name) const { return Scratch->Path() / Name; }
  // The folder must exist already, since the stream makes none. Returns the full path for use as
  // an argument.
  std::string File(const std::string &Name, const std::string &Contents) const {
    std::ofstream(At(Name), std::ios::binary) << Contents;
    return At(Name).string();
  }
  // A shell command's standard output, run in the scratch folder.
  std::string Shell(const std::string &Command) const {
    const fs::path Out = At(".shell");
    // The parentheses make the redirection cover the whole command, so a list such as "a || true"
    // is captured in full. The quotes keep a blank in the folder's name from splitting it.
    const std::string Line =
        "cd '" + Scratch->Path().string() + "' && (" + Command + ") > '" + Out.string() + "'";
    // A command that is meant to fail has to hide its status, as the explain call further down
    // does with "|| true".
    EXPECT_EQ(std::system(Line.c_str()), 0) << Command;
    // The next call overwrites this file, so the contents are returned as a string.
    return testsupport::ReadFileText(Out);
  }

  std::unique_ptr<testsupport::ScratchFolder> Scratch;
};

// The bytes hex digits spell, as a file's contents.
std::string Raw(std::string_view Digits) {
  // Hex gives bytes; the pair of iterators carries NULs over into the string.
  const Bytes Data = Hex(Digits);
  return std::string(Data.begin(), Data.end());
}

bool HasControlCharacter(const std::string &Text) {
  return std::any_of(Text.begin(), Text.end(), [](char Character) {
    // Where char is signed, bytes from 0x80 up are negative and would pass for control characters.
    // The cast keeps UTF-8 text out of the count.
    const auto Byte = static_cast<unsigned char>(Character);
    // The line feed is let through because it ends the output's lines; a tab does count.
    return (Byte < 0x20 && Byte != '\n') || Byte == 0x7F;
  });
}

// One row of the table below. Name becomes part of the test's name, so it may hold letters and
// digits but no blanks. Message leaves out the prefix and the line feed, which the test adds.
struct Refusal {
  const char *Name;
  const char *Path;
  const char *Message;
};

// Joins the fixture with GetParam, so the parameterized test can use Run and At like the others.
class RefusedPaths : public CarelessInput, public ::testing::WithParamInterface<Refusal> {};

TEST_P(RefusedPaths, MakeLoadOptionRefusesAnArgumentNotReadWholeAndWritesNothing) {
  // Named with -o so that the test can tell a refusal before writing from one after it.
  const std::string Output = At("entry.var").string();
  const ToolRun Result =
      Run({"make-load-option", "--description", "PXE", "--path", GetParam().Path, "-o", Output});
  EXPECT_EQ(Result.ExitCode, 1);
  EXPECT_EQ(Result.Err, std::string("devpath: --path 1: ") + GetParam().Message + "\n");
  EXPECT_FALSE(fs::exists(Output)) << "nothing is written";
}

// Each of these texts has a value that could be taken wrongly in silence: 0x11F cut to 8 bits is
// 0x1F, and "Statc" would count as DHCP, the opposite of what was meant. Columns count from 1 over
// the whole path: before the MAC's argument stand 31 characters, so it is at 32.
INSTANTIATE_TEST_SUITE_P(
    TypedAsUsersType, RefusedPaths,
    ::testing::Values(
        Refusal{"AColonMac", "PciRoot(0x0)/Pci(0x1F,0x6)/MAC(54:e1:ad:8f:3c:21,0x1)",
                "MAC argument 1 (MacAddress) \"54:e1:ad:8f:3c:21\" at column 32 is not read "
                "whole: write it as 12 hex digits, 54E1AD8F3C21"},
        Refusal{"AGuidTypo", "HD(1,GPT,0b6e8c9a-3f17-4b52-9e1d-6c2a7f0e5D4Z,0x800,0x100000)",
                "HD argument 3 (Signature) \"0b6e8c9a-3f17-4b52-9e1d-6c2a7f0e5D4Z\" at column 10 "
                "is not read whole: expected a GUID, 8-4-4-4-12 hex digits"},
        Refusal{"AnAddressPast255", "PciRoot(0x0)/Pci(0x1F,0x6)/IPv4(192.168.1.256)",
                "IPv4 argument 1 (RemoteIp) \"192.168.1.256\" at column 33 is not read whole: "
                "expected an IPv4 address, four numbers from 0 to 255 joined by dots"},
        Refusal{"AWordMisspelt", "IPv4(192.168.0.1,UDP,Statc)",
                "IPv4 argument 3 (StaticIp) \"Statc\" at column 22 is not read whole: expected a "
                "number or a word as devpath writes it (it reads as \"DHCP\")"},
        Refusal{"ANumberTooWide", "Pci(0x11F,0x2)",
                "Pci argument 1 (Device) \"0x11F\" at column 5 is not read whole: the number does "
                "not fit its field: it reads as 0x1F"},
        Refusal{"AnArgumentTooMany", "Pci(0x1F,0x2,0x3)",
                "Pci argument 3 \"0x3\" at column 14 is not read: Pci takes 2 arguments"}),
    [](const ::testing::TestParamInfo<Refusal> &Info) { return std::string(Info.param.Name); });

// "\EFI\debian\shimx64.efi" and its terminator as UTF-16LE: 24 characters, 48 bytes.
const std::string ShimName = "5c004500460049005c00640065006200690061006e005c007300680069006d0078"
                             "00360034002e00650066006900"
                             "0000";

TEST_F(CarelessInput, StrictPassesTextsThatMeanTheSameBytes) {
  // Hand-assembled: the HD node of partition 1 from LBA 0x800, 0x100000 blocks, the GUID
  // 0B6E8C9A-3F17-4B52-9E1D-6C2A7F0E5D41 in its mixed-endian bytes, GPT, then the end node.
  const std::string HdHex = "04012a0001000000000800000000000000001000000000009a8c6e0b173f524b9e1d6c"
                            "2a7f0e5d4102027fff0400";
  // In the second case the last 8 digits, the 4-byte end node, are cut off to make room for a file
  // path node. Its length 3400 is 0x34, or 52: 4 bytes of header and 48 of name. 2048 and 1048576
  // are 0x800 and 0x100000 in decimal.
  const std::pair<const char *, std::string> Cases[] = {
      {"HD(1,GPT,0b6e8c9a-3f17-4b52-9e1d-6c2a7f0e5d41,0x800,0x100000)", HdHex}, // as blkid
      {"HD(1,GPT,0b6e8c9a-3f17-4b52-9e1d-6c2a7f0e5d41,0x800,0x100000)/\\EFI\\debian\\shimx64.efi",
       HdHex.substr(0, HdHex.size() - 8) + "0404" + "3400" + ShimName + "7fff0400"},
      {"HD(1,GPT,0B6E8C9A-3F17-4B52-9E1D-6C2A7F0E5D41,2048,1048576)", HdHex}, // decimal
      {"PciRoot(0x0)/Pci(0x1F, 0x2)", "02010c00d041030a0000000001010600021f7fff0400"},
      {"UsbClass(0x0781,0x5567,0x8,0x6,0x50)", "030f0b0081076755080650" + std::string("7fff0400")},
  };
  // Both commands that read texts go through the same cases, since --strict must accept a spelling
  // in one as in the other.
  for (const auto &[Text, Hex] : Cases) {
    SCOPED_TRACE(Text);
    const ToolRun Strict = Run({"from-text", "--strict", Text});
    EXPECT_EQ(Strict.ExitCode, 0) << Strict.Err;
    EXPECT_EQ(Strict.Out, Hex + "\n");
    const std::string Output = At("entry.var").string();
    const ToolRun Made =
        Run({"make-load-option", "--strict", "--description", "D", "--path", Text, "-o", Output});
    EXPECT_EQ(Made.ExitCode, 0) << Made.Err;
    EXPECT_TRUE(fs::exists(Output));
  }
}

TEST_F(CarelessInput, ALoneSurrogateAndALiteralEscapeNeverPrintTheSame) {
  // The node's length is 10: 4 bytes of header, then 5c 00, 00 d8 and the terminator.
  const std::string Lone = "04040a005c0000d800007fff0400"; // "\" and U+D800
  const ToolRun Plain = Run({"to-text", Lone});
  EXPECT_EQ(Plain.ExitCode, 0) << Plain.Err;
  EXPECT_EQ(Plain.Out, "MediaPath(0x4,5C0000D80000)\n") << "the generic form reads back";
  // The same bytes as above: --strict turns the change of form into a warning and status 1.
  const ToolRun Strict = Run({"to-text", "--strict", Lone});
  EXPECT_EQ(Strict.ExitCode, 1);
  EXPECT_EQ(Strict.Err, "devpath: warning: node 0 at byte 0: its text holds U+D800, which cannot "
                        "be printed as it is; it is written in the generic form\n");
  // A file name that is the six characters \uD800, after its "\".
  const ToolRun Literal = Run({"from-text", "\\\\uD800"});
  ASSERT_EQ(Literal.ExitCode, 0) << Literal.Err;
  // The first line of the output is the hex without its line feed, fit to be passed as an
  // argument.
  const ToolRun Back = Run({"to-text", "--strict", testsupport::Lines(Literal.Out)[0]});
  EXPECT_EQ(Back.ExitCode, 0) << Back.Err;
  // The C++ literal stands for two backslashes and uD800. The generic form of the lone surrogate
  // shares no spelling with it, so either text leads back to its own bytes.
  EXPECT_EQ(Back.Out, "\\\\uD800\n");
  EXPECT_NE(Back.Out, Plain.Out);
  // JSON holds the library's own text exactly: "\" then the lone surrogate's escape.
  const ToolRun Json = Run({"to-text", "--json", Lone});
  EXPECT_NE(Json.Out.find(R"("library_text":"\\\ud800")"), std::string::npos) << Json.Out;
}

TEST_F(CarelessInput, ALineFeedOrEscapeInAFileNameStaysOnItsOwnLine) {
  // "a", LF, "b" in a file name; "a", ESC, "b" in another; then a plain path.
  const ToolRun Result = Run({"to-text"}, {.Stdin = "04040c0061000a00620000007fff0400\n"
                                                    "04040c0061001b00620000007fff0400\n"
                                                    "02010c00d041030a000000007fff0400\n"});
  EXPECT_EQ(Result.ExitCode, 0) << Result.Err;
  // Three inputs must give three lines. A line feed printed as it is would split the first into
  // two, and a reader pairing lines with inputs would lose count.
  EXPECT_EQ(Result.Out, "MediaPath(0x4,61000A0062000000)\nMediaPath(0x4,61001B0062000000)\n"
                        "PciRoot(0x0)\n");
  // This helper lets line feeds pass, so it guards against the escape character; the exact
  // comparison above covers the line feed.
  EXPECT_FALSE(HasControlCharacter(Result.Out));
}

TEST_F(CarelessInput, ToTextRefusesATextLongerThanFromTextReads) {
  // Sixteen generic nodes of 65,531 data bytes: two hex digits a byte make a text of more than
  // 2,000,000 characters.
  std::string Hex;
  // The length field ffff is 65,535, the largest a node can have: 4 bytes of header and 65,531 of
  // data. Sixteen nodes of 131,062 digits make 2,096,992 characters. An input this long goes
  // through standard input, as Linux would not take it as one argument.
  for (int Node = 0; Node < 16; ++Node) {
    Hex += "0105ffff" + std::string(2 * 65531, 'a');
  }
  Hex += "7fff0400";
  const ToolRun Result = Run({"to-text"}, {.Stdin = Hex + "\n"});
  EXPECT_EQ(Result.ExitCode, 1);
  // The refused input still gets an empty line, which keeps output lines in step with input lines.
  EXPECT_EQ(Result.Out, "\n");
  EXPECT_NE(Result.Err.find("characters, more than from-text reads (1000000)"), std::string::npos)
      << Result.Err;
}

// A character device or a named pipe in the scratch folder: mknod needs root, a pipe does not.
std::string MakeDevice(const fs::path &Path, bool &IsCharacterDevice) {
  // Major 1, minor 3 is the null device on Linux. Success depends on the right to make device
  // nodes, so the result decides, not the user id.
  IsCharacterDevice = ::mknod(Path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
  if (!IsCharacterDevice) {
    EXPECT_EQ(::mkfifo(Path.c_str(), 0666), 0) << "neither mknod nor mkfifo works here";
  }
  // The words are those the program is expected to use for the file, so the caller can put them in
  // the expected message.
  return IsCharacterDevice ? "a character device" : "a named pipe";
}

TEST_F(CarelessInput, OutputReplacesOnlyARegularFile) {
  if (::geteuid() != 0) {
    std::cerr << "not root: the device below is a named pipe, which any user may make\n";
  }
  bool Character = false;
  const fs::path Device = At("null");
  const std::string Kind = MakeDevice(Device, Character);
  fs::create_symlink(Device, At("link-to-device"));
  // The runs differ in the output name alone, so a difference in the result comes from the kind of
  // file.
  const auto Make = [&](const std::string &Output) {
    return Run({"make-load-option", "--description", "x", "--path", "PciRoot(0x0)", "-o", Output});
  };
  // The link must be refused for what it points to. With a named pipe the order matters too:
  // opening one for writing waits for a reader, so a program that opened first and checked
  // afterwards would hang here.
  for (const fs::path &Target : {Device, At("link-to-device")}) {
    SCOPED_TRACE(Target.string());
    const ToolRun Result = Make(Target.string());
    EXPECT_EQ(Result.ExitCode, 1);
    EXPECT_EQ(Result.Err, "devpath: -o " + Target.string() + ": not a regular file (" + Kind +
                              "); only a regular file is replaced (leave out -o, or give -o -, to "
                              "write to standard output)\n");
  }
  // The node must still be what it was: replacing it with a regular file would also have looked
  // like success.
  EXPECT_EQ(fs::status(Device).type(), Character ? fs::file_type::character : fs::file_type::fifo);
  EXPECT_TRUE(fs::is_symlink(At("link-to-device")));

  // Names that are wrong before any file is looked at or because the folder is absent. The empty
  // name gets status 1, unlike the missing options, which get 2.
  const std::pair<std::string, std::string> Named[] = {
      {"", "devpath: -o: the file name is empty (leave out -o, or give -o -, to write to standard "
           "output)\n"},
      {"/dev/stdout", "devpath: -o /dev/stdout: a name of an open file, not a file to replace "
                      "(leave out -o, or give -o -, to write to standard output)\n"},
      {At("no-such-folder/x").string(), "devpath: -o " + At("no-such-folder/x").string() +
                                            ": the folder " + At("no-such-folder").string() +
                                            " cannot be used: No such file or directory\n"},
  };
  for (const auto &[Output, Message] : Named) {
    SCOPED_TRACE(Output);
    const ToolRun Result = Make(Output);
    EXPECT_EQ(Result.ExitCode, 1);
    EXPECT_EQ(Result.Err, Message);
  }

  // A link to a regular file: the file is replaced, the link stays.
  const std::string Real = File("real.var", "old");
  fs::create_symlink(Real, At("link-to-file"));
  EXPECT_EQ(Make(At("link-to-file").string()).ExitCode, 0);
  // Writing a new file and renaming it onto the link's own name would leave a regular file here
  // and the real one unchanged, so both the link and the contents are checked.
  EXPECT_TRUE(fs::is_symlink(At("link-to-file")));
  EXPECT_NE(testsupport::ReadFileText(Real), "old");

  // Read-only: refused as a shell's redirection would refuse it, so root may write it.
  const std::string ReadOnly = File("read-only.var", "old");
  // Sets the mode to exactly owner-read. A rename needs rights on the folder and not on the file,
  // so replacing this file that way would succeed unless its own permission is asked about.
  fs::permissions(ReadOnly, fs::perms::owner_read);
  const ToolRun Result = Make(ReadOnly);
  // Root passes permission checks, so the expected result depends on who runs the test.
  if (::geteuid() == 0) {
    EXPECT_EQ(Result.ExitCode, 0) << Result.Err;
  } else {
    EXPECT_EQ(Result.ExitCode, 1);
    EXPECT_EQ(Result.Err, "devpath: -o " + ReadOnly + ": cannot write: Permission denied\n");
    EXPECT_EQ(testsupport::ReadFileText(ReadOnly), "old");
  }
}

TEST_F(CarelessInput, AWriteToAFullDeviceFails) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "mknod of a full device needs root";
  }
  const fs::path Full = At("full");
  // Major 1, minor 7 is the full device on Linux: writing to it fails with "No space left on
  // device".
  ASSERT_EQ(::mknod(Full.c_str(), S_IFCHR | 0666, makedev(1, 7)), 0);
  // Without -o the option goes to standard output, here the full device. So small an output may
  // stay in a buffer until the end, so the error can first show at the flush, and it must still
  // reach the exit status.
  const ToolRun Result = Run({"make-load-option", "--description", "x", "--path", "PciRoot(0x0)"},
                             {.StdoutPath = Full.string()});
  EXPECT_EQ(Result.ExitCode, 1);
  EXPECT_EQ(Result.Err, "devpath: standard output: cannot write: No space left on device\n");
}

TEST_F(CarelessInput, ReadsTheUsualDumpsAsOneInput) {
  // A path with a long file name, so that hexdump -C squeezes its repeated lines into "*".
  const std::string Name = "\\" + std::string(40, 'A');
  // The path takes 104 bytes: 12 for PciRoot, 4 of header, 82 for the name, 2 for its terminator
  // and 4 for the end node. In lines of 16 bytes, those at 0x20, 0x30, 0x40 and 0x50 are the same,
  // "A" eight times over, so hexdump prints the first of them and then "*".
  const ToolRun Built = Run({"from-text", "PciRoot(0x0)/" + Name});
  ASSERT_EQ(Built.ExitCode, 0) << Built.Err;
  const std::string Hex = testsupport::Lines(Built.Out)[0];
  File("path.hex", Hex);
  Shell("xxd -r -p path.hex > path.bin");
  const std::string Expected = "PciRoot(0x0)/" + Name + "\n";
  // Plain digits over several lines, offsets with a text column, offsets with a squeezed repeat,
  // and bytes without offsets. Each has to be joined into one input instead of being read line by
  // line.
  for (const char *Dump :
       {"xxd -p path.bin", "xxd path.bin", "hexdump -C path.bin", "od -v -An -tx1 path.bin"}) {
    SCOPED_TRACE(Dump);
    const std::string Text = Shell(Dump);
    const ToolRun FromStdin = Run({"to-text"}, {.Stdin = Text});
    EXPECT_EQ(FromStdin.ExitCode, 0) << FromStdin.Err;
    EXPECT_EQ(FromStdin.Out, Expected);
    const ToolRun FromArgument = Run({"to-text", Text});
    EXPECT_EQ(FromArgument.ExitCode, 0) << FromArgument.Err;
    EXPECT_EQ(FromArgument.Out, Expected);
    const ToolRun Explained = Run({"explain"}, {.Stdin = Text});
    EXPECT_EQ(Explained.ExitCode, 0) << Explained.Err;
    // Explaining the dump must give exactly what explaining the plain hex gives.
    EXPECT_EQ(Explained.Out, Run({"explain", Hex}).Out);
  }
  // The NVMe path repeats no line, so od as usually typed serves.
  File("nvme.hex", NvmeHex);
  Shell("xxd -r -p nvme.hex > nvme.bin");
  // The 44 bytes fill three lines, no two alike, so nothing is squeezed even without -v.
  const ToolRun Od = Run({"to-text"}, {.Stdin = Shell("od -An -tx1 nvme.bin")});
  EXPECT_EQ(Od.ExitCode, 0) << Od.Err;
  EXPECT_EQ(Od.Out, std::string(NvmeText) + "\n");
  const ToolRun Binary = Run({"to-text", "--binary", At("path.bin").string()});
  EXPECT_EQ(Binary.Out, Expected);
  // od without -v squeezes repeated lines and gives no offsets to count them by.
  const ToolRun Squeezed = Run({"to-text"}, {.Stdin = Shell("od -An -tx1 path.bin")});
  EXPECT_EQ(Squeezed.ExitCode, 1);
  // Four lines became one and a "*", and nothing in the dump tells how many are gone, so the bytes
  // cannot be restored. The message names the command that avoids this.
  EXPECT_NE(Squeezed.Err.find("run od -v -An -tx1"), std::string::npos) << Squeezed.Err;
  // The same dump as one argument, whose first line begins with od's blank as well.
  const ToolRun SqueezedArgument = Run({"to-text", Shell("od -An -tx1 path.bin")});
  EXPECT_EQ(SqueezedArgument.ExitCode, 1);
  EXPECT_NE(SqueezedArgument.Err.find("od -An -tx1 dump: a \"*\" stands for repeated lines"),
            std::string::npos)
      << SqueezedArgument.Err;
  // A batch of whole paths stays one input a line, and text is never a dump.
  const ToolRun Batch = Run({"to-text"}, {.Stdin = std::string(NvmeHex) + "\n" + NvmeHex + "\n"});
  // The two lines are identical and both hold only hex, like a dump, but each is a whole path, so
  // two texts are expected.
  EXPECT_EQ(Batch.Out, std::string(NvmeText) + "\n" + NvmeText + "\n");
  // The first line looks like one from xxd. For from-text it is a text like any other, so two
  // inputs give two lines.
  const ToolRun Texts = Run({"from-text"}, {.Stdin = "00000000: 0201\nPciRoot(0x0)\n"});
  EXPECT_EQ(Texts.ExitCode, 0) << Texts.Err;
  EXPECT_EQ(testsupport::Lines(Texts.Out).size(), 2u) << Texts.Out;
}

TEST_F(CarelessInput, LoadOptionTellsAHexFileFromAVariableAndReadsItWithHex) {
  const std::string Variable = VariableFile(0x7, Option(0x1, u"Linux", PciPath, {}));
  const std::string Bytes = File("Boot0001", Variable);
  Shell("xxd -p Boot0001 > Boot0001.hex");
  // Taken as a variable, the file's first four digits would pass for the attribute word, and the
  // errors after that would mislead.
  const ToolRun Refused = Run({"load-option", At("Boot0001.hex").string()});
  EXPECT_EQ(Refused.ExitCode, 1);
  EXPECT_EQ(Refused.Err, "devpath: " + At("Boot0001.hex").string() +
                             ": looks like hex, not the bytes of a variable; give --hex to read it "
                             "as a hex dump (xxd -p, xxd, hexdump -C or od -An -tx1), or turn it "
                             "into bytes with xxd -r -p\n");
  const ToolRun Read = Run({"load-option", "--hex", At("Boot0001.hex").string()});
  EXPECT_EQ(Read.ExitCode, 0) << Read.Err;
  // Reading through --hex must print the same as reading the bytes themselves.
  EXPECT_EQ(Read.Out, Run({"load-option", Bytes}).Out);
  // Several files: each under its name.
  const ToolRun Two = Run({"load-option", Bytes, Bytes});
  EXPECT_EQ(Two.ExitCode, 0) << Two.Err;
  EXPECT_EQ(testsupport::Lines(Two.Out)[0], Bytes);
  // Twice the lines of a single listing and three more: a name line for each file and one line to
  // part the two.
  EXPECT_EQ(std::count(Two.Out.begin(), Two.Out.end(), '\n'),
            2 * std::count(Read.Out.begin(), Read.Out.end(), '\n') + 3);
}

TEST_F(CarelessInput, LoadOptionQuotesADescriptionThatCannotBePrintedAsItIs) {
  // The description holds a terminal's sequence for clearing the screen and a line feed. Printed
  // as they are, they could wipe the output or fake a field of its own. The hex escape ends at the
  // bracket, which is no hex digit.
  const std::string Path =
      File("Boot0002", VariableFile(0x7, Option(0x1, u"evil\x1b[2J\nline", PciPath, {})));
  const ToolRun Result = Run({"load-option", Path});
  EXPECT_EQ(Result.ExitCode, 0) << Result.Err;
  // The label changes along with the quotes, so a reader can tell an escaped description from one
  // that contains such characters literally.
  EXPECT_NE(Result.Out.find("description (escaped): \"evil\\x1B[2J\\nline\"\n"), std::string::npos)
      << Result.Out;
  EXPECT_FALSE(HasControlCharacter(Result.Out));
  // A lone surrogate: quoted as its escape, and in JSON as JSON's own.
  const std::u16string Lone = {u'A', static_cast<char16_t>(0xD800)};
  const std::string Surrogate = File("Boot0003", VariableFile(0x7, Option(0x1, Lone, PciPath, {})));
  EXPECT_NE(Run({"load-option", Surrogate}).Out.find("description (escaped): \"A\\uD800\"\n"),
            std::string::npos);
  EXPECT_NE(Run({"load-option", "--json", Surrogate}).Out.find(R"("description":"A\ud800")"),
            std::string::npos);
}

TEST_F(CarelessInput, VariableDecodesGlobalVariablesByName) {
  // ConOut: a serial console, then the end of an instance, then a USB keyboard path.
  const std::string ConOut = std::string("\x07\x00\x00\x00", 4) + Raw("02010c00d041010500000000") +
                             Raw("7f010400") + Raw("02010c00d041030a00000000") +
                             Raw("010106000014") + Raw("7fff0400");
  // Strings with NULs carry their length. In Key0001, 00 02 00 40 is 0x40000200: bit 9 is Ctrl and
  // the top two bits count one key. Then follow the checksum, low byte first, the number of
  // Boot0001, and the key as scan code 0 and character 0x63. BootCurrent and SecureBoot have 06,
  // without NON_VOLATILE.
  const std::pair<std::string, std::string> Cases[] = {
      {"ConOut", ConOut},
      {"BootOrder", std::string("\x07\x00\x00\x00\x03\x00\x01\x00\x0a\x00", 10)},
      {"Timeout", std::string("\x07\x00\x00\x00\x05\x00", 6)},
      {"BootCurrent", std::string("\x06\x00\x00\x00\x0a\x00", 6)},
      {"Key0001", std::string("\x07\x00\x00\x00", 4) + Raw("00020040") + Raw("78563412") +
                      Raw("0100") + Raw("00006300")},
      {"SecureBoot", std::string("\x06\x00\x00\x00\x01", 5)},
  };
  std::vector<std::string> Files;
  for (const auto &[Name, Contents] : Cases) {
    // The file's name decides how the contents are read, so each file gets the real variable name
    // with its GUID.
    Files.push_back(File(Name + Global, Contents));
  }
  std::vector<std::string> Arguments = {"variable"};
  Arguments.insert(Arguments.end(), Files.begin(), Files.end());
  const ToolRun Result = Run(Arguments);
  EXPECT_EQ(Result.ExitCode, 0) << Result.Err;
  // One run covers all the files, in the order given, with a blank line between them. The heading
  // shows the name without the GUID.
  EXPECT_EQ(Result.Out,
            "ConOut: device paths, variable attributes NON_VOLATILE, BOOTSERVICE_ACCESS, "
            "RUNTIME_ACCESS\n"
            "  instance 0: Serial(0x0)\n"
            "  instance 1: PciRoot(0x0)/Pci(0x14,0x0)\n"
            "\nBootOrder: order, variable attributes NON_VOLATILE, BOOTSERVICE_ACCESS, "
            "RUNTIME_ACCESS\n"
            "  Boot0003, Boot0001, Boot000A\n"
            "\nTimeout: timeout, variable attributes NON_VOLATILE, BOOTSERVICE_ACCESS, "
            "RUNTIME_ACCESS\n"
            "  5 seconds\n"
            "\nBootCurrent: boot entry, variable attributes BOOTSERVICE_ACCESS, RUNTIME_ACCESS\n"
            "  Boot000A\n"
            "\nKey0001: hot key, variable attributes NON_VOLATILE, BOOTSERVICE_ACCESS, "
            "RUNTIME_ACCESS\n"
            "  boot option: Boot0001 (CRC32 of its data 0x12345678)\n"
            "  modifiers: Ctrl\n"
            "  keys: scan code 0x0000, character U+0063\n"
            "\nSecureBoot: other, variable attributes BOOTSERVICE_ACCESS, RUNTIME_ACCESS\n"
            "  1 byte: a UINT8: 1 while secure boot is enforced\n");
  // Index 1 is BootOrder. The JSON gives its numbers as numbers, 10 and not 000A.
  const ToolRun Json = Run({"variable", "--json", Files[1]});
  EXPECT_EQ(Json.Out, "{\"file\":\"" + Files[1] +
                          "\",\"name\":\"BootOrder\",\"kind\":\"order\",\"attributes\":7,"
                          "\"value\":{\"order\":[3,1,10]}}\n");
  // One byte after the attribute word is half an entry. The length 5 keeps the NULs in the string.
  const ToolRun Odd =
      Run({"variable", File("BootOrder" + std::string(Global), std::string("\x07\0\0\0\x01", 5))});
  EXPECT_EQ(Odd.ExitCode, 1);
  EXPECT_EQ(Odd.Err, "devpath: BootOrder: 1 byte of data, not a whole number of 2-byte entries\n");
}

TEST_F(CarelessInput, ExplainShowsASignatureAsAGuidAndAMacAsAnAddressAndAFaultOnce) {
  const ToolRun Hd =
      Run({"explain", "--node", "HD(1,GPT,0B6E8C9A-3F17-4B52-9E1D-6C2A7F0E5D41,0x800,0x100000)"});
  // The first three fields of a GUID are stored low byte first: 0B6E8C9A becomes 9a 8c 6e 0b, 3F17
  // becomes 17 3f and 4B52 becomes 52 4b. The other eight bytes stand as written.
  EXPECT_NE(Hd.Out.find("9a 8c 6e 0b 17 3f 52 4b 9e 1d 6c 2a 7f 0e 5d 41  GUID "
                        "0B6E8C9A-3F17-4B52-9E1D-6C2A7F0E5D41\n"),
            std::string::npos)
      << Hd.Out;
  const ToolRun Mac = Run({"explain", "--node", "MAC(54E1AD8F3C21,0x1)"});
  EXPECT_NE(Mac.Out.find("address 54:e1:ad:8f:3c:21\n"), std::string::npos) << Mac.Out;
  // Standard output and standard error into one file, as in a terminal.
  const std::string Together =
      Shell("'" + std::string(DEVPATH_PATH) + "' explain 7fff04 2>&1 || true");
  // 7fff04 is the end node without its last byte: 3 bytes where a header needs 4.
  const std::string Fault = "node header runs past the input at byte 0 (3 bytes left)";
  std::size_t Count = 0;
  // Counts how often the message occurs, each search starting one past the last find.
  for (std::size_t At = Together.find(Fault); At != std::string::npos;
       At = Together.find(Fault, At + 1)) {
    ++Count;
  }
  // A second copy would mean that the dump on standard output repeats what standard error already
  // says.
  EXPECT_EQ(Count, 1u) << Together;
  const ToolRun Json = Run({"explain", "--json", "--node", "Pci(0x1F,0x2)"});
  EXPECT_EQ(Json.ExitCode, 0);
  // Offset 5 follows the 4-byte header and the function at 4: the bytes hold the function first,
  // while the text writes the device first.
  EXPECT_NE(Json.Out.find("{\"offset\":5,\"width\":1,\"name\":\"Device\",\"hex\":\"1f\",\"value\":"
                          "\"0x1F (31)\"}"),
            std::string::npos)
      << Json.Out;
  EXPECT_NE(Json.Out.find("\"text\":\"Pci(0x1F,0x2)\""), std::string::npos) << Json.Out;
}

TEST_F(CarelessInput, HelpNamesPositionalsAndPointsToTheSubcommandsHelp) {
  const ToolRun Help = Run({"load-option", "--help"});
  EXPECT_NE(Help.Out.find("Usage: devpath load-option [OPTIONS] FILE..."), std::string::npos)
      << Help.Out;
  // The positional's name must stand alone, without a type word after it.
  EXPECT_EQ(Help.Out.find("FILE TEXT"), std::string::npos) << Help.Out;
  const ToolRun Missing = Run({"make-load-option", "--description"});
  // A mistake in the command line gives status 2, while the file that cannot be opened below gives
  // 1.
  EXPECT_EQ(Missing.ExitCode, 2);
  EXPECT_EQ(Missing.Err,
            "devpath: --description needs a value (see devpath make-load-option --help)\n");
  // A lambda called on the spot lets the links be made first and the result still be const.
  const ToolRun Loop = [&] {
    // A link may be made before its target exists, so the first can point to "b" while there is no
    // "b" yet.
    fs::create_symlink(At("b"), At("a"));
    fs::create_symlink(At("a"), At("b"));
    return Run({"load-option", At("a").string()});
  }();
  EXPECT_EQ(Loop.ExitCode, 1);
  // The message has to name the cause in plain words, not merely say that the file cannot be
  // opened.
  EXPECT_NE(Loop.Err.find("a loop of symbolic links"), std::string::npos) << Loop.Err;
}

} // namespace
