// A machine's boot configuration from efivarfs directories the tests build: BootOrder's entries
// first and in its order, then the rest by number; the current entry marked; a missing entry and
// each kind of damaged variable reported without stopping the listing; files of other GUIDs and
// names that are not Boot#### left out.
#include "BootEntries.h"

#include "OptionBytes.h"

#include "support/ToolRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace {

using namespace optionbytes;
using pathtool::BootEntry;
using pathtool::BootListing;
using pathtool::EntryState;

namespace fs = std::filesystem;

// GoogleTest builds a new fixture object for each test, so a test starts with a new ScratchFolder
// object and writes its variables there before it calls Read.
class BootEntries : public ::testing::Test {
protected:
  void SetUp() override { Scratch = std::make_unique<testsupport::ScratchFolder>("efivars"); }

  // Takes the file name and contents as they are, for files that Variable cannot make, such as
  // another GUID or a file too short for its attribute word. The temporary stream closes at the
  // end of the statement, so the file is complete before a later Read.
  void Write(const std::string &FileName, const std::string &Contents) const {
    std::ofstream(Scratch->Path() / FileName, std::ios::binary) << Contents;
  }
  // Data excludes the attribute word, which VariableFile puts in front. An empty Data therefore
  // still makes a 4-byte file.
  void Variable(const std::string &Name, const Bytes &Data) const {
    Write(Name + Global, VariableFile(0x7, Data));
  }
  void Entry(const std::string &Name, std::u16string_view Description, const Bytes &List) const {
    Variable(Name, Option(0x1, Description, List, {}));
  }

  // ReadBootEntries gives either a listing or one message. A message is recorded with ADD_FAILURE
  // because ASSERT macros need a function returning void, and this one returns a listing.
  BootListing Read() const {
    auto Read = pathtool::ReadBootEntries(Scratch->Path().string());
    if (const auto *Problem = std::get_if<std::string>(&Read)) {
      ADD_FAILURE() << *Problem;
      return {};
    }
    return std::get<BootListing>(Read);
  }

  std::unique_ptr<testsupport::ScratchFolder> Scratch;
};

// Leaves the state out, so missing and damaged entries are named too, and one comparison checks
// both which entries are listed and in what order.
std::vector<std::string> Names(const BootListing &Listing) {
  std::vector<std::string> All;
  for (const BootEntry &Entry : Listing.Entries) {
    All.push_back(pathtool::EntryName(Entry.Number));
  }
  return All;
}

TEST_F(BootEntries, ListBootOrderFirstThenTheRestByNumber) {
  // Numbers are stored little-endian: 0A 00 is 0x000A.
  Variable("BootCurrent", Hex("0A 00"));
  Variable("BootNext", Hex("03 00"));
  Variable("Timeout", Hex("05 00"));
  // Four entries in 8 bytes: 000A, 0000, 0004 and 000A again. Boot0004 gets no variable below, and
  // Boot0001 and Boot0003 are left out of the order.
  Variable("BootOrder", Hex("0A 00  00 00  04 00  0A 00"));
  Entry("Boot000A", u"Linux Boot Manager", SataPath);
  Entry("Boot0000", u"UEFI Shell", PciPath);
  Entry("Boot0003", u"Setup", PciPath);
  Entry("Boot0001", u"Network", PciPath);
  // Not boot entries: another GUID, hex digits in lower case, a name too long.
  Write("Boot0002-12345678-93ca-11d2-aa0d-00e098032b8c",
        VariableFile(7, Option(1, u"X", PciPath, {})));
  // Entry adds the usual GUID suffix, so here and in the next line the digits alone are the reason
  // to leave the file out.
  Entry("Boot000b", u"lower case", PciPath);
  Entry("Boot00001", u"five digits", PciPath);

  const BootListing Listing = Read();
  EXPECT_EQ(Listing.BootCurrent, 0xAu);
  EXPECT_EQ(Listing.BootNext, 3u);
  EXPECT_EQ(Listing.Timeout, 5u);
  // The order is kept as stored, with the repeated 000A. The repeat is dropped from Entries, not
  // from here.
  EXPECT_EQ(Listing.BootOrder, (std::vector<unsigned>{0xA, 0, 4, 0xA}));
  EXPECT_TRUE(Listing.Problems.empty());
  // A number BootOrder repeats is listed once, at its first place.
  EXPECT_EQ(Names(Listing),
            (std::vector<std::string>{"Boot000A", "Boot0000", "Boot0004", "Boot0001", "Boot0003"}));
  const BootEntry &Current = Listing.Entries[0];
  EXPECT_TRUE(Current.Current);
  EXPECT_TRUE(Current.InBootOrder);
  // An assertion, since the next lines dereference the option and must not run without one.
  ASSERT_TRUE(Current.Option);
  EXPECT_EQ(Current.Option->Description, u"Linux Boot Manager");
  EXPECT_EQ(Current.Option->Paths,
            std::vector<std::string>{"PciRoot(0x0)/Pci(0x1F,0x2)/Sata(0x0,0xFFFF,0x0)"});
  // This is the attribute word at the head of the file, not the load option's own attributes,
  // which Entry sets to 0x1.
  EXPECT_EQ(Current.VariableAttributes, 0x7u);
  // Index 2 is Boot0004, third in BootOrder and without a variable. Index 3 is Boot0001, the first
  // entry from outside the order.
  EXPECT_EQ(Listing.Entries[2].State, EntryState::Missing);
  EXPECT_TRUE(Listing.Entries[2].InBootOrder);
  EXPECT_FALSE(Listing.Entries[3].InBootOrder);
  EXPECT_FALSE(Listing.Entries[3].Current);
  EXPECT_FALSE(pathtool::HasDamage(Listing)) << "a missing entry is no damage";
}

TEST_F(BootEntries, ReportADamagedEntryAndGoOn) {
  Variable("BootOrder", Hex("02 00 00 00 01 00"));
  // FilePathListLength 200, and the bytes after the description would make a path.
  Variable("Boot0002", Option(1, u"A", PciPath, {}, 200));
  Entry("Boot0000", u"Shell", PciPath);
  // The length 3 is given because the text holds NULs; without it the string would end after its
  // first byte.
  Write(std::string("Boot0001") + Global, std::string("\x07\x00\x00", 3));
  // A directory under a variable's name can be listed but not read as a file, and that holds for
  // root too, which a permission bit would not.
  fs::create_directory(Scratch->Path() / (std::string("Boot0003") + Global));

  const BootListing Listing = Read();
  ASSERT_EQ(Names(Listing),
            (std::vector<std::string>{"Boot0002", "Boot0000", "Boot0001", "Boot0003"}));
  EXPECT_EQ(Listing.Entries[0].State, EntryState::Damaged);
  // The 22 bytes are PciPath: 12 for PciRoot, 6 for Pci and 4 for the end node. The length field
  // follows the option's 4-byte attributes, so it is at byte 4, and at 8 in the file after the
  // attribute word.
  EXPECT_EQ(Listing.Entries[0].Problem->Message,
            "FilePathListLength 200 runs past the data (22 bytes after the description) at byte 4 "
            "of the load option (byte 8 of the file)");
  EXPECT_EQ(Listing.Entries[1].State, EntryState::Ok);
  EXPECT_EQ(Listing.Entries[2].State, EntryState::Damaged);
  EXPECT_EQ(Listing.Entries[2].Problem->Message, "3 bytes, shorter than the 4-byte attribute word");
  EXPECT_EQ(Listing.Entries[3].State, EntryState::Damaged);
  // Checks a fragment, leaving the rest of the message free; the whole message is printed on
  // failure.
  EXPECT_NE(Listing.Entries[3].Problem->Message.find("cannot read"), std::string::npos)
      << Listing.Entries[3].Problem->Message;
  EXPECT_TRUE(pathtool::HasDamage(Listing));
  const std::vector<std::string> Messages = pathtool::DamageMessages(Listing);
  // Three messages for four entries: Boot0000 is sound and adds none.
  ASSERT_EQ(Messages.size(), 3u);
  EXPECT_TRUE(Messages[0].starts_with("Boot0002: FilePathListLength 200")) << Messages[0];
}

TEST_F(BootEntries, LeaveOutTheValueOfADamagedGlobalVariable) {
  // One byte too many is refused as well; the value is not cut down to 1.
  Variable("BootCurrent", Hex("01 00 00"));
  Variable("Timeout", {});
  // Odd: not a whole number of entries, so no order is guessed from it.
  Variable("BootOrder", Hex("01 00 00"));
  // The file is a single byte, so it fails on the attribute word before any data is looked at.
  Write(std::string("BootNext") + Global, "\x07");
  Entry("Boot0001", u"B", PciPath);
  Entry("Boot0000", u"A", PciPath);

  const BootListing Listing = Read();
  EXPECT_FALSE(Listing.BootCurrent);
  EXPECT_FALSE(Listing.BootNext);
  EXPECT_FALSE(Listing.Timeout);
  EXPECT_FALSE(Listing.BootOrder);
  ASSERT_EQ(Listing.Problems.size(), 4u);
  // The problems come as BootCurrent, BootNext, Timeout, BootOrder, which is not the order the
  // files were written in.
  EXPECT_EQ(Listing.Problems[0].Variable, "BootCurrent");
  EXPECT_EQ(Listing.Problems[0].Message, "3 bytes of data, not the 2 of a UINT16");
  EXPECT_EQ(Listing.Problems[1].Variable, "BootNext");
  EXPECT_EQ(Listing.Problems[1].Message, "1 byte, shorter than the 4-byte attribute word");
  EXPECT_EQ(Listing.Problems[2].Message, "0 bytes of data, not the 2 of a UINT16");
  EXPECT_EQ(Listing.Problems[3].Message, "3 bytes of data, not a whole number of 2-byte entries");
  // Without an order the entries come by number, though Boot0001 was written first.
  EXPECT_EQ(Names(Listing), (std::vector<std::string>{"Boot0000", "Boot0001"}));
  // With no BootOrder to go by, no entry is said to be outside it.
  const std::string Report = pathtool::BootListingReport(Listing);
  EXPECT_EQ(Report.find("not in BootOrder"), std::string::npos) << Report;
  EXPECT_NE(Report.find("\nBoot0000\n"), std::string::npos) << Report;
  // Null keeps "unknown" apart from false, which would claim that an order exists and lacks the
  // entry.
  EXPECT_TRUE(pathtool::BootListingJson(Listing)["entries"][0]["in_boot_order"].is_null());
}

TEST_F(BootEntries, ReportEachEntryFieldByField) {
  Variable("BootCurrent", Hex("01 00"));
  Variable("BootNext", Hex("07 00"));
  Variable("Timeout", Hex("FF FF"));
  Variable("BootOrder", Hex("01 00 04 00 02 00"));
  Entry("Boot0001", u"Shell", PciPath);
  Variable("Boot0002", Option(1, u"A", PciPath, {}, 200));
  Entry("Boot0003", u"Setup", PciPath);
  // The whole report is compared, blank lines included. Boot0007 is named by BootNext alone, so it
  // is marked in that line and gets no section, while Boot0004, named by BootOrder, gets one.
  EXPECT_EQ(pathtool::BootListingReport(Read()),
            "BootCurrent: Boot0001\n"
            "BootNext: Boot0007 (no such entry)\n"
            "Timeout: 65535 (wait for a key)\n"
            "BootOrder: Boot0001, Boot0004, Boot0002\n"
            "\n"
            "Boot0001 (current)\n"
            "  attributes: 0x00000001 (ACTIVE, CATEGORY_BOOT)\n"
            "  description: Shell\n"
            "  path 0: PciRoot(0x0)/Pci(0x1F,0x2)\n"
            "  optional data: none\n"
            "  variable attributes: 0x00000007 (NON_VOLATILE, BOOTSERVICE_ACCESS, "
            "RUNTIME_ACCESS)\n"
            "\n"
            "Boot0004: missing: listed in BootOrder, but there is no variable Boot0004\n"
            "\n"
            "Boot0002: damaged: FilePathListLength 200 runs past the data (22 bytes after the "
            "description) at byte 4 of the load option (byte 8 of the file)\n"
            "\n"
            "Boot0003 (not in BootOrder)\n"
            "  attributes: 0x00000001 (ACTIVE, CATEGORY_BOOT)\n"
            "  description: Setup\n"
            "  path 0: PciRoot(0x0)/Pci(0x1F,0x2)\n"
            "  optional data: none\n"
            "  variable attributes: 0x00000007 (NON_VOLATILE, BOOTSERVICE_ACCESS, "
            "RUNTIME_ACCESS)\n");
}

TEST_F(BootEntries, GiveEveryEntryItsStatusInJson) {
  Variable("BootOrder", Hex("01 00 04 00 02 00"));
  Entry("Boot0001", u"Shell", PciPath);
  Variable("Boot0002", Option(1, u"A", PciPath, {}, 200));
  // Dumping and parsing again checks the text a reader of the output would get, not just the
  // object in memory.
  const nlohmann::json Json = nlohmann::json::parse(pathtool::BootListingJson(Read()).dump());
  EXPECT_EQ(Json["boot_current"], nullptr);
  EXPECT_EQ(Json["boot_order"], nlohmann::json::parse("[1, 4, 2]"));
  ASSERT_EQ(Json["entries"].size(), 3u);
  EXPECT_EQ(Json["entries"][0]["status"], "ok");
  EXPECT_EQ(Json["entries"][0]["option"]["paths"][0], "PciRoot(0x0)/Pci(0x1F,0x2)");
  EXPECT_EQ(Json["entries"][1]["status"], "missing");
  EXPECT_EQ(Json["entries"][1]["option"], nullptr);
  EXPECT_EQ(Json["entries"][2]["status"], "damaged");
  // The offset counts from the start of the load option; the file's attribute word is not
  // included, or this would be 8.
  EXPECT_EQ(Json["entries"][2]["error"]["byte"], 4);
  // The damaged entry carries its own error, so the list for the other variables stays an empty
  // array.
  EXPECT_EQ(Json["problems"], nlohmann::json::array());
}

TEST_F(BootEntries, RefuseADirectoryThatCannotBeRead) {
  const std::string Missing = (Scratch->Path() / "none").string();
  // Calls the function directly, because the fixture's Read would turn the expected message into a
  // test failure.
  auto Read = pathtool::ReadBootEntries(Missing);
  ASSERT_TRUE(std::holds_alternative<std::string>(Read));
  EXPECT_EQ(std::get<std::string>(Read),
            Missing + ": cannot read the directory: No such file or directory");
}

} // namespace
