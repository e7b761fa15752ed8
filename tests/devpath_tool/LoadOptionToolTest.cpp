// Load options as the tool shows and builds them: real layouts of odd sizes with several paths,
// with and without optional data; each kind of damage named with its byte, in the data and in
// the file; optional data read as text only when it is text; and options built from text that
// match a layout written by hand and read back into the same fields.
#include "LoadOptions.h"

#include "OptionBytes.h"

#include <gtest/gtest.h>

#include <variant>

namespace {

using namespace optionbytes;
using pathtool::DecodedOption;
using pathtool::Failure;

// The data in a block of exactly their size, so that a read past them is caught by the
// sanitizer build.
std::variant<DecodedOption, Failure> Decode(const Bytes &Data) {
  const Bytes Exact(Data.begin(), Data.end());
  return pathtool::DecodeLoadOption(Exact);
}

DecodedOption Decoded(const Bytes &Data) {
  auto Result = Decode(Data);
  if (const auto *Fault = std::get_if<Failure>(&Result)) {
    ADD_FAILURE() << "refused: " << Fault->Message;
    return {};
  }
  return std::get<DecodedOption>(Result);
}

TEST(LoadOptionTool, DecodesAnEntryOfOddSizeWithOptionalData) {
  // "ini" is three bytes: the whole option has an odd size.
  const Bytes Data = Option(0x1, u"Linux Boot Manager", SataPath, Hex("69 6E 69"));
  ASSERT_EQ(Data.size() % 2, 1u);
  const DecodedOption Entry = Decoded(Data);
  EXPECT_EQ(Entry.Attributes, 0x1u);
  EXPECT_EQ(Entry.Description, u"Linux Boot Manager");
  EXPECT_EQ(Entry.Paths,
            std::vector<std::string>{"PciRoot(0x0)/Pci(0x1F,0x2)/Sata(0x0,0xFFFF,0x0)"});
  EXPECT_EQ(Entry.OptionalData, Hex("69 6E 69"));
}

TEST(LoadOptionTool, GivesOneTextForEachPathOfTheList) {
  Bytes List = PciPath;
  // A path of two instances is one entry of the list.
  Append(List, Hex("01 01 06 00 00 02  7F 01 04 00  01 01 06 00 00 03  7F FF 04 00"));
  Append(List, EndOfPath);
  const DecodedOption Entry = Decoded(Option(0x10B, u"", List, {}));
  EXPECT_EQ(Entry.Attributes, 0x10Bu);
  EXPECT_EQ(Entry.Description, u"");
  EXPECT_EQ(Entry.Paths, (std::vector<std::string>{"PciRoot(0x0)/Pci(0x1F,0x2)",
                                                   "Pci(0x2,0x0),Pci(0x3,0x0)", ""}));
  EXPECT_TRUE(Entry.OptionalData.empty());
}

struct Damage {
  const char *Name;
  Bytes Data;
  const char *Message;
  std::size_t At;
};

void PrintTo(const Damage &Case, std::ostream *Out) {
  *Out << Case.Name;
}

class DamagedOptions : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedOptions, AreRefusedWithWhatIsWrongAndItsByte) {
  const Damage &Case = GetParam();
  auto Result = Decode(Case.Data);
  ASSERT_TRUE(std::holds_alternative<Failure>(Result));
  const Failure &Fault = std::get<Failure>(Result);
  EXPECT_EQ(Fault.Message, Case.Message);
  EXPECT_EQ(Fault.Kind, pathtool::PositionKind::Byte);
  EXPECT_EQ(Fault.At, Case.At);
  // In an efivarfs file the same byte lies four bytes further.
  EXPECT_EQ(pathtool::InFile(Fault).Message,
            std::string(Case.Message) + " (byte " + std::to_string(Case.At + 4) + " of the file)");
}

// The list starts at byte 10, after the description "A" and its NUL. Each damaged list is
// followed by bytes that would complete it if the walk went past its end.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedOptions,
    ::testing::Values(
        Damage{"Empty",
               {},
               "the load option is 0 bytes, too short for Attributes and FilePathListLength (6 "
               "bytes) at byte 0 of the load option",
               0},
        Damage{"CutInsideTheListLength", Hex("01 00 00 00 04"),
               "the load option is 5 bytes, too short for Attributes and FilePathListLength (6 "
               "bytes) at byte 5 of the load option",
               5},
        // "A", "B" and half a character: an odd last byte is no character.
        Damage{"DescriptionWithoutItsNul", Hex("01 00 00 00 04 00 41 00 42 00 00"),
               "the description has no NUL before the data end at byte 11 of the load option", 11},
        Damage{"ListLengthPastTheData", Option(1, u"A", EndOfPath, {}, 6),
               "FilePathListLength 6 runs past the data (4 bytes after the description) at byte 4 "
               "of the load option",
               4},
        Damage{"EmptyList", Option(1, u"A", {}, EndOfPath),
               "the path list is empty (FilePathListLength 0) at byte 10 of the load option", 10},
        Damage{"ListEndingBeforeItsEndNode", Option(1, u"A", Hex("01 01 06 00 02 1F"), EndOfPath),
               "the path list ends without the end node of its last path at byte 16 of the load "
               "option",
               16},
        Damage{"NodeRunningPastTheList",
               Option(1, u"A", Hex("01 01 0C 00 02 1F 7F FF 04 00"), Hex("AA BB 7F FF 04 00")),
               "a node runs past the path list (Length 12, 10 bytes left in it) at byte 10 of the "
               "load option",
               10},
        Damage{"HeaderRunningPastTheList", Option(1, u"A", Hex("7F FF 04 00 7F FF"), Hex("04 00")),
               "a node header runs past the path list (2 bytes left in it) at byte 14 of the load "
               "option",
               14},
        Damage{"NodeLengthBelowItsHeader",
               Option(1, u"A", Hex("01 01 02 00 06 00 02 1F 7F FF 04 00"), {}),
               "node Length 2 is below 4 at byte 10 of the load option", 10}));

TEST(LoadOptionTool, NamesTheAttributeFlags) {
  const std::pair<std::uint32_t, const char *> Options[] = {
      {0x0, "CATEGORY_BOOT"},
      {0x1, "ACTIVE, CATEGORY_BOOT"},
      {0x10B, "ACTIVE, FORCE_RECONNECT, HIDDEN, CATEGORY_APP"},
      {0x200, "CATEGORY 0x00000200"},
      {0x80000004, "unnamed bits 0x80000004, CATEGORY_BOOT"},
  };
  for (const auto &[Attributes, Names] : Options) {
    EXPECT_EQ(pathtool::OptionAttributeNames(Attributes), Names);
  }
  const std::pair<std::uint32_t, const char *> Variables[] = {
      {0x0, "none"},
      {0x7, "NON_VOLATILE, BOOTSERVICE_ACCESS, RUNTIME_ACCESS"},
      {0x27, "NON_VOLATILE, BOOTSERVICE_ACCESS, RUNTIME_ACCESS, "
             "TIME_BASED_AUTHENTICATED_WRITE_ACCESS"},
      {0x102, "BOOTSERVICE_ACCESS, unnamed bits 0x00000100"},
  };
  for (const auto &[Attributes, Names] : Variables) {
    EXPECT_EQ(pathtool::VariableAttributeNames(Attributes), Names);
  }
}

struct DataCase {
  const char *Name;
  Bytes Data;
  const char *Encoding; // null: not text
  std::u16string Text;
};

void PrintTo(const DataCase &Case, std::ostream *Out) {
  *Out << Case.Name;
}

class OptionalData : public ::testing::TestWithParam<DataCase> {};

TEST_P(OptionalData, ReadsAsTextOnlyWhenItIsText) {
  const DataCase &Case = GetParam();
  const auto Text = pathtool::OptionalDataText(Case.Data);
  if (Case.Encoding == nullptr) {
    EXPECT_FALSE(Text) << Text->Encoding;
    return;
  }
  ASSERT_TRUE(Text);
  EXPECT_STREQ(Text->Encoding, Case.Encoding);
  EXPECT_EQ(Text->Text, Case.Text);
}

Bytes WithNul(Bytes Data, int Width) {
  Data.insert(Data.end(), static_cast<std::size_t>(Width), 0);
  return Data;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OptionalData,
    ::testing::Values(
        DataCase{"Utf16", Utf16(u"initrd=\\initramfs.img"), "UTF-16", u"initrd=\\initramfs.img"},
        DataCase{"Utf16WithItsNul", WithNul(Utf16(u"quiet"), 2), "UTF-16", u"quiet"},
        // One of two characters ASCII: exactly half, which is enough.
        DataCase{"Utf16ExactlyHalfAscii", Utf16(u"a\u00e9"), "UTF-16", u"a\u00e9"},
        DataCase{"Utf16LessThanHalfAscii", Utf16(u"a\u00e9\u00e8"), nullptr, u""},
        DataCase{"Utf16BeyondAscii", Utf16(u"\u00c9t\u00e9 \u00e0 Paris \U0001F600"), "UTF-16",
                 u"\u00c9t\u00e9 \u00e0 Paris \U0001F600"},
        // A GUID, as firmware often keeps there: printable UTF-16 of rare scripts, yet no text.
        DataCase{"Guid", Hex("4E AC 08 81 11 9F 59 4D 85 0E E2 1A 52 2C 59 B2"), nullptr, u""},
        DataCase{"MostlyBeyondAscii", Utf16(u"\u4e2d\u6587a"), nullptr, u""},
        DataCase{"Ascii", Hex("72 6F 6F 74 3D 2F"), "ASCII", u"root=/"},
        DataCase{"AsciiWithItsNul", Hex("72 6F 00"), "ASCII", u"ro"},
        // Two bytes that are both one UTF-16 character and one ASCII one with its NUL.
        DataCase{"OneCharacter", Hex("41 00"), "ASCII", u"A"}, DataCase{"Empty", {}, nullptr, u""},
        DataCase{"NulAlone", Hex("00 00"), nullptr, u""},
        // A binary blob that starts like text.
        DataCase{"TextThenBinary", Hex("57 49 4E 00 01 00 00 00 88 00"), nullptr, u""},
        DataCase{"LoneSurrogate", Hex("41 00 00 D8 42 00"), nullptr, u""},
        DataCase{"ControlCharacter", Utf16(u"a\u001Bb"), nullptr, u""},
        DataCase{"OddUtf16", Hex("41 00 42"), nullptr, u""}));

TEST(LoadOptionTool, ReportsEveryFieldWithItsTextMadeSafe) {
  DecodedOption Option;
  Option.Attributes = 0x9;
  Option.Description = u"Boot\u001B[2J";
  Option.Paths = {"PciRoot(0x0)", "Pci(0x1,0x0)"};
  Option.OptionalData = Utf16(u"quiet");
  EXPECT_EQ(pathtool::OptionReport(Option, 0x7, "  "),
            "  attributes: 0x00000009 (ACTIVE, HIDDEN, CATEGORY_BOOT)\n"
            "  description (escaped): \"Boot\\x1B[2J\"\n"
            "  path 0: PciRoot(0x0)\n"
            "  path 1: Pci(0x1,0x0)\n"
            "  optional data: 10 bytes: 71 00 75 00 69 00 65 00 74 00\n"
            "  optional data as UTF-16: quiet\n"
            "  variable attributes: 0x00000007 (NON_VOLATILE, BOOTSERVICE_ACCESS, "
            "RUNTIME_ACCESS)\n");
  Option.OptionalData.clear();
  const std::string Report = pathtool::OptionReport(Option, std::nullopt);
  EXPECT_NE(Report.find("optional data: none\n"), std::string::npos) << Report;
  EXPECT_EQ(Report.find("variable attributes"), std::string::npos) << Report;
}

TEST(LoadOptionTool, BuildsTheLayoutOfTheFieldsGiven) {
  const pathtool::OptionRequest Request{.Attributes = 0x109,
                                        .Description = "Setup \xc3\xa9",
                                        .Paths = {"PciRoot(0x0)/Pci(0x1F,0x2)", "Pci(0x2,0x0)"},
                                        .OptionalData = Hex("01 02 03")};
  auto Built = pathtool::BuildLoadOption(Request);
  ASSERT_TRUE(std::holds_alternative<Bytes>(Built)) << std::get<Failure>(Built).Message;
  Bytes List = PciPath;
  Append(List, Hex("01 01 06 00 00 02 7F FF 04 00"));
  EXPECT_EQ(std::get<Bytes>(Built), Option(0x109, u"Setup \u00e9", List, Hex("01 02 03")));

  // And the tool reads back the same fields.
  const DecodedOption Again = Decoded(std::get<Bytes>(Built));
  EXPECT_EQ(Again.Attributes, Request.Attributes);
  EXPECT_EQ(Again.Description, u"Setup \u00e9");
  EXPECT_EQ(Again.Paths, Request.Paths);
  EXPECT_EQ(Again.OptionalData, Request.OptionalData);
}

TEST(LoadOptionTool, ReadsBackAShortcutKeywordAsItWasGiven) {
  // A console entry: its vendor node is written with the shortcut keyword, as load-option shows.
  const pathtool::OptionRequest Request{
      .Description = "Serial console",
      .Paths = {"PciRoot(0x0)/Pci(0x1F,0x0)/Serial(0x0)/Uart(115200,8,N,1)/VenPcAnsi()"},
      .Strict = true};
  auto Built = pathtool::BuildLoadOption(Request);
  ASSERT_TRUE(std::holds_alternative<Bytes>(Built)) << std::get<Failure>(Built).Message;
  EXPECT_EQ(Decoded(std::get<Bytes>(Built)).Paths, Request.Paths);
}

TEST(LoadOptionTool, WritesOptionalTextAsUtf16WithoutATerminator) {
  EXPECT_EQ(pathtool::TextAsOptionalData("a\xc3\xa9"), Hex("61 00 E9 00"));
  EXPECT_FALSE(pathtool::TextAsOptionalData("a\xc3"));
  EXPECT_EQ(pathtool::ParseSpacedHex("01 0a\tFF"), Hex("01 0A FF"));
  EXPECT_FALSE(pathtool::ParseSpacedHex("01 0"));
  EXPECT_FALSE(pathtool::ParseSpacedHex("0x01"));
}

TEST(LoadOptionTool, RefusesFieldsThatCannotBeBuilt) {
  const std::string LongFile = "\\" + std::string(19000, 'a'); // a node of 38008 bytes
  const std::pair<pathtool::OptionRequest, const char *> Cases[] = {
      {{.Description = "A", .Paths = {"Pci(0x0,0x0)", "Pci(0x0,0x0)/Foo(1)"}},
       "--path 2: unknown keyword \"Foo\" at column 14 (devpath keywords lists them)"},
      {{.Description = "A", .Paths = {" "}},
       "--path 1: an empty path (it would hold its end node alone)"},
      {{.Description = "A", .Paths = {LongFile, LongFile}},
       "the paths take 76024 bytes, more than FilePathListLength holds (65535)"},
      {{.Description = "A\xff", .Paths = {"Pci(0x0,0x0)"}},
       "--description: invalid UTF-8 at byte column 2"},
      {{.Description = "A", .Paths = {"Pci(zz,0x2)"}},
       "--path 1: Pci argument 1 (Device) \"zz\" at column 5 is not read whole: expected a "
       "number, decimal or 0x hex"},
      {{.Description = "A", .Paths = {"Ata(2,0,0)"}, .Strict = true},
       "--path 1: the bytes print as \"Ata(Primary,Master,0x0)\", which reads back as "
       "03010800000000007fff0400 (they differ from byte 4)"},
  };
  for (const auto &[Request, Message] : Cases) {
    SCOPED_TRACE(Message);
    auto Built = pathtool::BuildLoadOption(Request);
    ASSERT_TRUE(std::holds_alternative<Failure>(Built));
    EXPECT_EQ(std::get<Failure>(Built).Message, Message);
  }
  // Without --strict the bytes need not read back: what was typed was read whole.
  EXPECT_TRUE(std::holds_alternative<Bytes>(
      pathtool::BuildLoadOption({.Description = "A", .Paths = {"Ata(2,0,0)"}})));
}

TEST(LoadOptionTool, SplitsAnEfivarfsFileAfterItsAttributeWord) {
  const auto Split = pathtool::SplitVariableFile(std::string("\x07\x00\x00\x80\x41", 5));
  ASSERT_TRUE(Split);
  EXPECT_EQ(Split->Attributes, 0x80000007u);
  EXPECT_EQ(Split->Data, Hex("41"));
  EXPECT_FALSE(pathtool::SplitVariableFile(std::string("\x07\x00\x00", 3)));
}

} // namespace
