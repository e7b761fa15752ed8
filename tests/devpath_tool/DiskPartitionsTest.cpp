// Hard drive nodes from real disk images that sfdisk partitions in the scratch folder (GPT and
// MBR, several partitions, odd starts and sizes, logical partitions), each checked against
// sfdisk's own --json reading of the same image, byte by byte and as text; the disks and
// partitions that must be refused; and loader paths turned into file path nodes or refused.
#include "DiskPartitions.h"

#include "Conversions.h"
#include "ScratchEfivars.h"

#include "support/ToolRun.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <memory>

namespace {

using namespace optionbytes;
using namespace scratchefivars;
using testsupport::Shell;

// The partition's number from sfdisk's node name: "disk.img5" is 5.
unsigned NodeNumber(const nlohmann::json &Partition, const fs::path &Image) {
  // The digits start right after the image's path, so the name has to begin with exactly that
  // path. The number is taken from the name and not from the place in the list, because a table
  // may skip numbers: a GPT with entries 1 and 3 lists them one after the other.
  return static_cast<unsigned>(
      std::stoul(Partition["node"].get<std::string>().substr(Image.string().size())));
}

// Builds the text from sfdisk's values alone, so that the tool's own formatting is checked against
// an independent source. An MBR partition 1 with start 63, size 2047 and id 0xdeadbeef gives
// "HD(1,MBR,0xDEADBEEF,0x3F,0x7FF)".
std::string ExpectedText(const nlohmann::json &Table, const nlohmann::json &Partition,
                         unsigned Number) {
  char Text[160];
  const bool Gpt = Table["label"] == "gpt";
  // The path text writes hex digits in upper case, the MBR signature's eight of them too.
  std::string Signature = (Gpt ? Partition["uuid"] : Table["id"]).get<std::string>();
  // The MBR id starts with "0x", whose x has to stay in lower case, so the loop begins after it; a
  // GPT uuid has no prefix and is converted from its first character.
  for (std::size_t Index = Gpt ? 0 : 2; Index < Signature.size(); ++Index) {
    // toupper is defined only for values of unsigned char and EOF, hence the inner cast; the outer
    // one narrows its int result again.
    Signature[Index] =
        static_cast<char>(std::toupper(static_cast<unsigned char>(Signature[Index])));
  }
  // %llX asks for unsigned long long, which std::uint64_t need not be on each platform, hence the
  // casts.
  std::snprintf(Text, sizeof(Text), "HD(%u,%s,%s,0x%llX,0x%llX)", Number, Gpt ? "GPT" : "MBR",
                Signature.c_str(),
                static_cast<unsigned long long>(Partition["start"].get<std::uint64_t>()),
                static_cast<unsigned long long>(Partition["size"].get<std::uint64_t>()));
  return Text;
}

// One disk to partition and compare. Partitions counts what sfdisk lists, an extended partition
// included, although that one gives no node.
struct DiskCase {
  // Becomes part of the test's name, so it may hold only letters and digits and has to be unique
  // in the suite.
  const char *Name;
  std::size_t Sectors;
  std::string Script; // "%s" stands for the image's path
  std::size_t Partitions;
};

// GoogleTest finds this overload through the type's namespace and prints the case by its name, not
// as raw bytes.
void PrintTo(const DiskCase &Case, std::ostream *Out) {
  *Out << Case.Name;
}

class DiskImage : public ::testing::TestWithParam<DiskCase> {
protected:
  // A folder for each test: GoogleTest builds a new fixture object every time, and the unique_ptr
  // removes its ScratchFolder object along with it.
  void SetUp() override { Scratch = std::make_unique<testsupport::ScratchFolder>("disk"); }
  std::unique_ptr<testsupport::ScratchFolder> Scratch;
};

// Takes the script by value and edits that copy. Each search starts again from the front, so the
// path put in must not hold "%s" itself, or the loop would not end. A line "%s3 : start=8192"
// becomes the image's path followed by "3 : start=8192", which is how a script chooses the
// partition number.
std::string WithImage(std::string Script, const fs::path &Image) {
  for (std::size_t At; (At = Script.find("%s")) != std::string::npos;) {
    Script.replace(At, 2, Image.string());
  }
  return Script;
}

TEST_P(DiskImage, EveryPartitionGivesTheNodeSfdiskDescribes) {
  const DiskCase &Case = GetParam();
  const fs::path Image = Scratch->Path() / "disk.img";
  const nlohmann::json Table = MakeDisk(Image, Case.Sectors, WithImage(Case.Script, Image));
  ASSERT_TRUE(Table.contains("partitions"));
  // Counts the partitions that gave a node, so that a table with nothing but refused ones cannot
  // pass.
  std::size_t Checked = 0;
  for (const nlohmann::json &Partition : Table["partitions"]) {
    const unsigned Number = NodeNumber(Partition, Image);
    SCOPED_TRACE("partition " + std::to_string(Number) + ": " + Partition.dump());
    // The result holds either the path's bytes or, as a string, the reason for the refusal.
    const auto Path = pathtool::LoaderPathBytes(Image.string(), Number, "/EFI/debian/shimx64.efi");
    // The codes 5 and f mark an extended partition only in an MBR table; sfdisk writes them in hex
    // without a prefix. A GPT partition's type is a GUID.
    if (Table["label"] == "dos" && (Partition["type"] == "5" || Partition["type"] == "f")) {
      ASSERT_TRUE(std::holds_alternative<std::string>(Path));
      EXPECT_EQ(std::get<std::string>(Path),
                Image.string() + ": partition " + std::to_string(Number) +
                    " is an extended partition, which holds logical partitions (from 5) and no "
                    "file system");
      continue;
    }
    // The message after << is evaluated only when the assertion fails, and then the variant does
    // hold the string.
    ASSERT_TRUE(std::holds_alternative<Bytes>(Path)) << std::get<std::string>(Path);
    const Bytes &Built = std::get<Bytes>(Path);
    Bytes Expected = PartitionNode(Table, Partition, Number);
    // Header of the file path node: its Length 0x34 is 52, the 4 header bytes plus 2 for each of
    // the 23 characters and for the terminator. Another loader path here needs another Length.
    Append(Expected, Hex("04 04 34 00"));
    Append(Expected, Utf16(u"\\EFI\\debian\\shimx64.efi"));
    // The first two bytes are the terminator that the Length above already counts; the other four
    // are the end node of the whole path.
    Append(Expected, Hex("00 00  7f ff 04 00"));
    EXPECT_EQ(sim::FormatHex(Built), sim::FormatHex(Expected));
    // Turns the bytes just checked into text, which covers the way back through the tool's own
    // converter. The "/" in the expected text separates the two nodes, while the backslashes
    // belong to the file path.
    const pathtool::LineResult Text = pathtool::ToText(sim::FormatHex(Built), {});
    ASSERT_FALSE(Text.Error) << Text.Error->Message;
    EXPECT_EQ(*Text.Output, ExpectedText(Table, Partition, Number) + "/\\EFI\\debian\\shimx64.efi");
    ++Checked;
  }
  // Compared after the loop and without ending the test early, so a wrong count does not hide what
  // the single partitions gave.
  EXPECT_EQ(Table["partitions"].size(), Case.Partitions);
  EXPECT_GT(Checked, 0u);
}

// In the first table the one-sector partition begins right where the one before it ends (2048 +
// 4095 = 6143). In the third, sectors 4096 to 204095 are the extended partition 2; the last two
// entries lie inside it and so become the logical partitions 5 and 6. The fourth checks that the
// signature keeps its leading zeros, as 0x0000BEEF.
INSTANTIATE_TEST_SUITE_P(SfdiskImages, DiskImage,
                         ::testing::Values(DiskCase{"GptThreePartitionsOddStartsAndSizes", 200000,
                                                    "label: gpt\n"
                                                    "start=2048, size=4095, type=U\n"
                                                    "start=6143, size=1\n"
                                                    "start=10001, size=77777, type=L\n",
                                                    3},
                                           DiskCase{"GptNumberedWithAGap", 100000,
                                                    "label: gpt\n"
                                                    "%s1 : start=2048, size=2048, type=U\n"
                                                    "%s3 : start=8192, size=12345\n",
                                                    2},
                                           DiskCase{"MbrPrimaryExtendedAndLogicals", 300000,
                                                    "label: dos\n"
                                                    "label-id: 0xdeadbeef\n"
                                                    "start=63, size=2047, type=ef\n"
                                                    "start=4096, size=200000, type=5\n"
                                                    "start=6144, size=3333, type=83\n"
                                                    "start=12288, size=99999, type=83\n",
                                                    4},
                                           DiskCase{"MbrSignatureWithLeadingZeros", 50000,
                                                    "label: dos\n"
                                                    "label-id: 0x0000beef\n"
                                                    "start=2048, size=10000, type=ef\n",
                                                    1}),
                         [](const ::testing::TestParamInfo<DiskCase> &Info) {
                           return std::string(Info.param.Name);
                         });

class DiskRefusal : public ::testing::Test {
protected:
  void SetUp() override { Scratch = std::make_unique<testsupport::ScratchFolder>("disk"); }
  // Only names the file. Each test makes the image it needs, and the test of a missing disk relies
  // on nothing being there.
  fs::path Image() const { return Scratch->Path() / "disk.img"; }
  // Returns the error text, or "accepted" when a partition was found, so that a wrong acceptance
  // shows up as a plain difference between two strings.
  std::string Refusal(unsigned Number) const {
    const auto Found = pathtool::ReadDiskPartition(Image().string(), Number);
    if (const auto *Error = std::get_if<std::string>(&Found)) {
      return *Error;
    }
    return "accepted";
  }
  std::unique_ptr<testsupport::ScratchFolder> Scratch;
};

TEST_F(DiskRefusal, AnImageWithoutAPartitionTableIsRefused) {
  // Bytes that are no table, yet not zeros.
  WriteFile(Image(), std::string(1 << 20, '\x5a'));
  EXPECT_EQ(Refusal(1), Image().string() + ": no partition table (neither GPT nor MBR) found");
}

TEST_F(DiskRefusal, AFileSystemWithoutATableIsRefusedAsAPartition) {
  // resize_file needs an existing file, hence the empty one first; the 8 MiB it grows to read as
  // zeros.
  WriteFile(Image(), "");
  fs::resize_file(Image(), 8 << 20);
  // -F lets mkfs.ext4 work on a regular file without asking, and 2>&1 puts its complaints into
  // Output for the skip message.
  const auto [Status, Output] = Shell("mkfs.ext4 -q -F '" + Image().string() + "' 2>&1");
  if (Status != 0) {
    GTEST_SKIP() << "mkfs.ext4 cannot make a file system here: " << Output;
  }
  EXPECT_EQ(Refusal(1), Image().string() + ": holds a file system (ext4) and no partition table: "
                                           "name the whole disk, not a partition");
}

TEST_F(DiskRefusal, APartitionTheTableDoesNotHoldIsRefusedWithThoseItHolds) {
  // Each script comes with the end of the message it must lead to. In the dos table the third
  // entry starts inside the extended partition 2, so it is number 5 and not 3.
  const std::pair<std::string, std::string> Tables[] = {
      {"label: gpt\nstart=2048, size=2048\nstart=4096, size=2048\n", "GPT table holds 1, 2"},
      {"label: dos\nstart=2048, size=2048\nstart=4096, size=8192, type=5\n"
       "start=6144, size=100\n",
       "MBR table holds 1, 2, 5"},
  };
  for (const auto &[Script, Holds] : Tables) {
    SCOPED_TRACE(Script);
    fs::remove(Image());
    MakeDisk(Image(), 40000, Script);
    // Neither table holds one of these: 0 lies below the first number, 3 and 4 are primary slots
    // that the dos table leaves empty, and 129 is past the 128 entries of a usual GPT.
    for (unsigned Number : {0u, 3u, 4u, 129u}) {
      EXPECT_EQ(Refusal(Number), Image().string() + ": partition " + std::to_string(Number) +
                                     " does not exist (the " + Holds + ")");
    }
  }
}

TEST_F(DiskRefusal, AProtectiveMbrWithoutItsGptIsRefused) {
  MakeDisk(Image(), 40960, "label: gpt\nstart=2048, size=4096\n");
  // Both GPT headers and their entry arrays gone; the protective MBR stays.
  std::fstream Disk(Image(), std::ios::binary | std::ios::in | std::ios::out);
  // 33 sectors of 512 bytes: one for a GPT header and 32 for its 128 entries of 128 bytes.
  const std::string Zeros(33 * 512, '\0');
  // Skips sector 0, which holds the protective MBR, and clears the primary header and the entries
  // after it.
  Disk.seekp(512);
  Disk.write(Zeros.data(), static_cast<std::streamsize>(Zeros.size()));
  // The backup copy fills the last 33 sectors, so 40960 here has to match the size given to
  // MakeDisk.
  Disk.seekp((40960 - 33) * 512);
  Disk.write(Zeros.data(), static_cast<std::streamsize>(Zeros.size()));
  // Flushes the zeros to the file before the tool opens it by its path.
  Disk.close();
  EXPECT_EQ(Refusal(1), Image().string() +
                            ": partition 1 is the protective MBR entry (type 0xee) of a GPT "
                            "disk whose GPT headers cannot be read: the disk's GPT is missing "
                            "or damaged");
}

TEST_F(DiskRefusal, AMissingDiskIsRefused) {
  EXPECT_EQ(Refusal(1), Image().string() + ": cannot open: No such file or directory");
}

struct LoaderCase {
  const char *Name;
  std::string Loader;
  std::u16string Node; // the file path node's text; empty when refused
  // The part of the message after the quoted loader; the test adds the prefix.
  std::string Refusal;
};

void PrintTo(const LoaderCase &Case, std::ostream *Out) {
  *Out << Case.Name;
}

class LoaderPath : public ::testing::TestWithParam<LoaderCase> {};

TEST_P(LoaderPath, BecomesAFilePathNodeOrIsRefused) {
  const LoaderCase &Case = GetParam();
  const auto Built = pathtool::FilePathNodeBytes(Case.Loader);
  // An empty Node is what marks a case as a refusal.
  if (Case.Node.empty()) {
    ASSERT_TRUE(std::holds_alternative<std::string>(Built));
    EXPECT_EQ(std::get<std::string>(Built), "--loader \"" + Case.Loader + "\": " + Case.Refusal);
    return;
  }
  ASSERT_TRUE(std::holds_alternative<Bytes>(Built)) << std::get<std::string>(Built);
  Bytes Expected = Hex("04 04");
  // The Length covers the header, the characters and the terminator, stored as two bytes with the
  // low one first. "\vmlinuz" has 8 characters: 4 + 2 * 9 = 22, stored as 16 00.
  PutLittleEndian(Expected, static_cast<std::uint32_t>(4 + 2 * (Case.Node.size() + 1)), 2);
  Append(Expected, Utf16(Case.Node));
  Append(Expected, Hex("00 00"));
  EXPECT_EQ(std::get<Bytes>(Built), Expected);
}

// Columns count from 1, and a dot name is reported by the separator after it: in "/EFI/../.." the
// first ".." fills columns 6 and 7, so the message says column 8. The last two cases sit on either
// side of the 16-bit Length: 32764 characters with the separator give 4 + 2 * 32765 = 65534, and
// one more would give 65536.
INSTANTIATE_TEST_SUITE_P(
    Loaders, LoaderPath,
    ::testing::Values(
        LoaderCase{"LinuxSeparators", "/EFI/debian/shimx64.efi", u"\\EFI\\debian\\shimx64.efi", ""},
        LoaderCase{"FirmwareSeparators", "\\EFI\\BOOT\\BOOTX64.EFI", u"\\EFI\\BOOT\\BOOTX64.EFI",
                   ""},
        LoaderCase{"AtTheRoot", "/vmlinuz", u"\\vmlinuz", ""},
        LoaderCase{"NamesBeyondAscii", "/EFI/Caf\xc3\xa9/\xe2\x82\xac.efi",
                   u"\\EFI\\Caf\u00e9\\\u20ac.efi", ""},
        LoaderCase{"SpacesAndParentheses", "/EFI/My Linux (old)/grub.efi",
                   u"\\EFI\\My Linux (old)\\grub.efi", ""},
        LoaderCase{"Relative", "EFI/debian/shimx64.efi", u"",
                   "not a path from the root of the partition's file system (write it as "
                   "/EFI/debian/shimx64.efi)"},
        LoaderCase{"Empty", "", u"",
                   "not a path from the root of the partition's file system (write it as "
                   "/EFI/debian/shimx64.efi)"},
        LoaderCase{"GoingUp", "/EFI/../../etc/shadow", u"",
                   "\"..\" before column 8: the loader is named from the root of the partition, "
                   "without . or .."},
        LoaderCase{"Dot", "/EFI/./grub.efi", u"",
                   "\".\" before column 7: the loader is named from the root of the partition, "
                   "without . or .."},
        LoaderCase{"DoubleSeparator", "/EFI//grub.efi", u"", "an empty name at column 6"},
        LoaderCase{"AFolder", "/EFI/debian/", u"",
                   "ends with a separator: the loader is a file, not a folder"},
        LoaderCase{"TheRootAlone", "/", u"",
                   "ends with a separator: the loader is a file, not a folder"},
        LoaderCase{"AColon", "/EFI/a:b.efi", u"",
                   "a character that FAT does not allow in a name at column 7"},
        LoaderCase{"AControlCharacter", "/EFI/a\tb.efi", u"",
                   "a character that FAT does not allow in a name at column 7"},
        LoaderCase{"InvalidUtf8", "/EFI/\xff.efi", u"", "invalid UTF-8 at byte column 6"},
        LoaderCase{"LongestThatANodeHolds", "/" + std::string(32763, 'a'),
                   u"\\" + std::u16string(32763, u'a'), ""},
        LoaderCase{"TooLongForANode", "/" + std::string(32764, 'a'), u"",
                   "32765 characters, more than a file path node holds (32764)"}),
    [](const ::testing::TestParamInfo<LoaderCase> &Info) { return std::string(Info.param.Name); });

} // namespace
