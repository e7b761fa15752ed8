// The dump reader on dumps as the usual tools write them, and on dumps damaged in the ways a copy
// and paste damages them: a line lost, a line doubled, a squeezed run without its end.
#include "HexDump.h"

#include "sim/Text.h"

#include <gtest/gtest.h>

namespace {

struct DumpCase {
  const char *Name;
  const char *Text;
  const char *Bytes;   // hex of what it holds; null when it is refused
  const char *Refusal; // the start of the message, with its line
  std::size_t Line;
};

void PrintTo(const DumpCase &Case, std::ostream *Out) {
  *Out << Case.Name;
}

class HexDumps : public ::testing::TestWithParam<DumpCase> {};

TEST_P(HexDumps, ReadAsOneInputOrRefuseWithTheLine) {
  const DumpCase &Case = GetParam();
  const auto Read = hexdump::ReadHexDump(Case.Text);
  if (Case.Bytes != nullptr) {
    ASSERT_TRUE(std::holds_alternative<hexdump::Dump>(Read))
        << std::get<hexdump::Fault>(Read).Message;
    EXPECT_EQ(sim::FormatHex(std::get<hexdump::Dump>(Read).Bytes), Case.Bytes);
    return;
  }
  ASSERT_TRUE(std::holds_alternative<hexdump::Fault>(Read));
  const hexdump::Fault &Fault = std::get<hexdump::Fault>(Read);
  EXPECT_EQ(Fault.Line, Case.Line);
  EXPECT_TRUE(Fault.Message.starts_with(Case.Refusal)) << Fault.Message;
}

// Runs of 0x41 bytes, then an end node (7f ff 04 00).
INSTANTIATE_TEST_SUITE_P(
    AsToolsWriteThem, HexDumps,
    ::testing::Values(
        DumpCase{"XxdPlain",
                 "4141414141414141414141414141414141414141414141414141414141\n41\n7fff0400\n",
                 "414141414141414141414141414141414141414141414141414141414141"
                 "7fff0400",
                 nullptr, 0},
        DumpCase{"Xxd",
                 "00000000: 4141 4141 4141 4141 4141 4141 4141 4141  AAAAAAAAAAAAAAAA\n"
                 "00000010: 7fff 0400                                ....\n",
                 "41414141414141414141414141414141"
                 "7fff0400",
                 nullptr, 0},
        DumpCase{"HexdumpWithASqueezedRun",
                 "00000000  41 41 41 41 41 41 41 41  41 41 41 41 41 41 41 41  |AAAAAAAAAAAAAAAA|\n"
                 "*\n"
                 "00000020  7f ff 04 00                                       |....|\n"
                 "00000024\n",
                 "4141414141414141414141414141414141414141414141414141414141414141"
                 "7fff0400",
                 nullptr, 0},
        DumpCase{"OdBytes", " 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 41\n 7f ff 04 00\n",
                 "41414141414141414141414141414141"
                 "7fff0400",
                 nullptr, 0},
        DumpCase{"XxdWithALineLost",
                 "00000000: 4141 4141 4141 4141 4141 4141 4141 4141  AAAAAAAAAAAAAAAA\n"
                 "00000020: 7fff 0400                                ....\n",
                 nullptr, "xxd dump: the offset 0x20 does not follow the 16 bytes before it", 2},
        DumpCase{"HexdumpWithALineTwice",
                 "00000000  41 41 41 41 41 41 41 41  41 41 41 41 41 41 41 41  |AAAAAAAAAAAAAAAA|\n"
                 "00000000  41 41 41 41 41 41 41 41  41 41 41 41 41 41 41 41  |AAAAAAAAAAAAAAAA|\n",
                 nullptr, "hexdump -C dump: the offset 0x0 does not follow the 16 bytes", 2},
        DumpCase{"HexdumpSqueezedWithoutItsEnd",
                 "00000000  41 41 41 41 41 41 41 41  41 41 41 41 41 41 41 41  |AAAAAAAAAAAAAAAA|\n"
                 "*\n",
                 nullptr, "hexdump -C dump: a \"*\" without the offset that ends it", 2},
        // The repeated line would be 2^44 bytes: refused before any of them is made.
        DumpCase{"HexdumpSqueezedPastWhatADumpHolds",
                 "00000000  41 41 41 41 41 41 41 41  41 41 41 41 41 41 41 41  |AAAAAAAAAAAAAAAA|\n"
                 "*\n"
                 "100000000000\n",
                 nullptr,
                 "hexdump -C dump: the offset 0x100000000000 is past the 16777216 bytes a dump may "
                 "hold",
                 3},
        // The repeated line reaches the most a dump may hold; the line after it has one byte
        // more.
        DumpCase{"HexdumpOneBytePastWhatADumpHolds",
                 "00000000  41 41 41 41 41 41 41 41  41 41 41 41 41 41 41 41  |AAAAAAAAAAAAAAAA|\n"
                 "*\n"
                 "01000000  7f                                                |.|\n",
                 nullptr, "hexdump -C dump: the bytes run past the 16777216 a dump may hold", 3},
        DumpCase{"OdSqueezed", " 41 41 41 41\n*\n", nullptr,
                 "od -An -tx1 dump: a \"*\" stands for repeated lines", 2},
        DumpCase{"PlainWithAStrayCharacter", "4141\n41g1\n", nullptr,
                 "xxd -p dump: expected hex digits, two a byte", 2},
        DumpCase{"OdWithAWideGroup", " 41 41\n 4141\n", nullptr,
                 "od -An -tx1 dump: expected bytes as od -An -tx1 writes them", 2}),
    [](const ::testing::TestParamInfo<DumpCase> &Info) { return std::string(Info.param.Name); });

TEST(HexDumpForms, TheFirstLineTellsTheForm) {
  EXPECT_EQ(hexdump::FormOfFirstLine("00000000: 0201 0c00  ...."), hexdump::Form::Xxd);
  EXPECT_EQ(hexdump::FormOfFirstLine("00000000  02 01 0c 00  |....|"),
            hexdump::Form::HexdumpCanonical);
  EXPECT_EQ(hexdump::FormOfFirstLine(" 02 01 0c 00"), hexdump::Form::OdBytes);
  EXPECT_EQ(hexdump::FormOfFirstLine("02010c00d041030a"), hexdump::Form::Plain);
  EXPECT_EQ(hexdump::FormOfFirstLine("PciRoot(0x0)"), hexdump::Form::Plain);
}

} // namespace
