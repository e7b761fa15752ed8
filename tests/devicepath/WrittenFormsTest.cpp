// Where the library's text departs from the written forms of the node kinds, one row for each row
// of the README's table: the node, the text its written form would give, and ours. Each of ours
// reads back into its node, and the written one does not, which is why ours is printed.
#include "devicepath/PathText.h"

#include "DevicePathSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace devicepath_test;

struct PrintedForm {
  const char *Node;
  bool AllowShortcuts;
  const char *Written; // null where the written forms have none for the node
  const char *Ours;
  const char *Reason;
};

void PrintTo(const PrintedForm &Case, std::ostream *Out) {
  *Out << CaseName(Case.Reason);
}

class PrintedForms : public FirmwareTest, public ::testing::WithParamInterface<PrintedForm> {};

TEST_P(PrintedForms, CarryEveryByteWhereTheWrittenFormWouldNot) {
  const PrintedForm &Case = GetParam();
  SCOPED_TRACE(Case.Reason);
  const Bytes Node = HexBytes(Case.Node);
  EXPECT_EQ(NodeText(Node, false, Case.AllowShortcuts), Case.Ours);
  const auto Ours = ParseNode(Case.Ours);
  ASSERT_TRUE(Ours.has_value());
  EXPECT_EQ(SpacedHex(*Ours), SpacedHex(Node));
  if (Case.Written != nullptr) {
    const auto Written = ParseNode(Case.Written);
    EXPECT_TRUE(!Written.has_value() || *Written != Node) << Case.Written << " reads back";
  }
}

#define FLOW_CONTROL_GUID "9D 9A 49 37 2F 54 89 4C A0 26 35 DA 14 20 94 E4"

INSTANTIATE_TEST_SUITE_P(
    Rows, PrintedForms,
    ::testing::Values(
        PrintedForm{"01 01 07 00 02 1F AA", false, "Pci(0x1F,0x2)", "HardwarePath(0x1,021FAA)",
                    "a kind of fixed length at another Length"},
        PrintedForm{"7F 01 06 00 AA BB", false, ",", "Path(0x7F,0x1,AABB)",
                    "an end of instance with data"},
        PrintedForm{"04 04 06 00 00 00", false, "", "MediaPath(0x4,0000)", "an empty file path"},
        PrintedForm{"04 04 0A 00 41 00 00 00 42 00", false, "A", "MediaPath(0x4,410000004200)",
                    "bytes after a file path's terminator"},
        PrintedForm{"05 01 0B 00 02 00 00 00 61 00 62", false, "BBS(HD,a,0x0)",
                    "BbsPath(0x1,02000000610062)", "bytes after a BBS description's terminator"},
        PrintedForm{"03 1F 05 00 00", false, "Dns()", "Msg(0x1F,00)", "a DNS node with no slot"},
        PrintedForm{"03 0A 18 00 " FLOW_CONTROL_GUID " 03 00 00 00", true, nullptr,
                    "VenMsg(37499A9D-542F-4C89-A026-35DA142094E4,03000000)",
                    "UART flow control with bits 0-1 equal to 3"},
        PrintedForm{"04 01 2A 00  00 00 00 80  00 00 00 00 00 00 00 00  00 00 00 00 00 00 00 00"
                    "  41 07 00 00 00 00 00 00 00 00 00 00 00 00 00 00  01 01",
                    false, "HD(-2147483648,MBR,0x00000741,0x0,0x0)",
                    "HD(2147483648,MBR,0x00000741,0x0,0x0)", "an HD partition number of 2^31"},
        PrintedForm{"03 0E 13 00  00 00 00 00  00 00 00 00 00 00 00 80  08 01 01", false,
                    "Uart(-9223372036854775808,8,N,1)", "Uart(9223372036854775808,8,N,1)",
                    "a UART baud rate of 2^63"}));

// Texts the parsers read otherwise than the written forms say (the README gives what those
// build), and texts beside them that are read as written. What ours build prints as a text that
// reads back into it.
struct ReadForm {
  const char *Text;
  bool WholePath;
  const char *Ours; // null when the text is refused
  const char *Reason;
};

void PrintTo(const ReadForm &Case, std::ostream *Out) {
  *Out << CaseName(Case.Reason);
}

class ReadForms : public FirmwareTest, public ::testing::WithParamInterface<ReadForm> {};

TEST_P(ReadForms, BuildWhatReadsBack) {
  const ReadForm &Case = GetParam();
  SCOPED_TRACE(Case.Reason);
  const std::optional<Bytes> Built = Case.WholePath ? ParsePath(Case.Text) : ParseNode(Case.Text);
  if (Case.Ours == nullptr) {
    EXPECT_FALSE(Built.has_value());
    return;
  }
  ASSERT_TRUE(Built.has_value());
  EXPECT_EQ(SpacedHex(*Built), SpacedHex(HexBytes(Case.Ours)));
  const std::string Text = NodeText(*Built);
  EXPECT_EQ(ParseNode(Text), Built) << Text;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ReadForms,
    ::testing::Values(ReadForm{"Acpi(0x12345678,0x0)", false, "02 01 0C 00 78 56 34 12 00 00 00 00",
                               "an ACPI HID written with 0x is a number"},
                      ReadForm{"Acpi(0X12345678,0x0)", false, "02 01 0C 00 78 56 34 12 00 00 00 00",
                               "with 0X too"},
                      ReadForm{"Acpi(0x123456789,0x0)", false,
                               "02 01 0C 00 89 67 45 23 00 00 00 00",
                               "a HID number over 32 bits keeps its low 32 bits"},
                      ReadForm{"Acpi( 0x12345678,0x0)", false,
                               "02 01 0C 00 18 02 78 56 00 00 00 00",
                               "a leading blank packs as an ID text"},
                      ReadForm{"Acpi(00x1,0x0)", false, "02 01 0C 00 18 42 01 00 00 00 00 00",
                               "a leading zero packs as an ID text"},
                      ReadForm{"Pci(0x0,0x0)/Path(0x7F,0xFF)", true, nullptr,
                               "the end of a whole path inside a path text"}));

} // namespace
