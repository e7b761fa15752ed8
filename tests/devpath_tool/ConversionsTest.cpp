// The devpath tool's conversions: round trips through hex, and one clear message naming the
// position for each kind of bad input.
#include "Conversions.h"

#include <gtest/gtest.h>

namespace {

std::string Output(const pathtool::Result &Result) {
  if (const auto *Fault = std::get_if<pathtool::Failure>(&Result)) {
    ADD_FAILURE() << "failed: " << Fault->Message;
    return {};
  }
  return std::get<std::string>(Result);
}

std::string Message(const pathtool::Result &Result) {
  if (const auto *Fault = std::get_if<pathtool::Failure>(&Result)) {
    return Fault->Message;
  }
  ADD_FAILURE() << "succeeded: " << std::get<std::string>(Result);
  return {};
}

TEST(DevpathTool, GivesBackTheTextItsHexCameFrom) {
  const std::string Hex = Output(pathtool::TextToHex("PciRoot(0x0)/Pci(0x1F,0x2)", false));
  EXPECT_EQ(Hex, "02010c00d041030a0000000001010600021f7fff0400");
  EXPECT_EQ(Output(pathtool::HexToText(Hex, {})), "PciRoot(0x0)/Pci(0x1F,0x2)");
}

TEST(DevpathTool, ReadsHexWithBlanksAndPassesTheFlags) {
  const std::string Hex = "02 02 13 00  d0 41 03 0a  05 00 00 00  00 00 00 00  00 00 00\t7fff0400";
  EXPECT_EQ(Output(pathtool::HexToText(Hex, {})), "AcpiEx(PNP0A03,@@@0000,0x5,,,)");
  EXPECT_EQ(Output(pathtool::HexToText(Hex, {.DisplayOnly = true})), "PciRoot(0x5)");
}

TEST(DevpathTool, ConvertsSingleNodes) {
  EXPECT_EQ(Output(pathtool::TextToHex("Pci(0x1F,0x2)", true)), "01010600021f");
  EXPECT_EQ(Output(pathtool::TextToHex(",", true)), "7f010400");
  EXPECT_EQ(Output(pathtool::HexToText("01010600021f", {.Node = true})), "Pci(0x1F,0x2)");
  EXPECT_EQ(Output(pathtool::HexToText("7fff0400", {.Node = true})), "Path(0x7F,0xFF)");
}

TEST(DevpathTool, NamesThePositionOfEveryTextFault) {
  const std::pair<const char *, const char *> Cases[] = {
      {"PciRoot(0)/Foo(1)", "unknown keyword \"Foo\" at column 12"},
      {"Pci(0,0", "\"(\" without its \")\" at column 4"},
      {"Pci(0,0)x", "unexpected text after \")\" at column 9"},
      {"Pci(0,0)//Pci(1,1)", "empty node at column 10"},
      {"\xC3\xA9/Foo(1)", "unknown keyword \"Foo\" at column 3"},
  };
  for (const auto &[Text, Expected] : Cases) {
    EXPECT_EQ(Message(pathtool::TextToHex(Text, false)), Expected) << Text;
  }
  EXPECT_EQ(Message(pathtool::TextToHex("Pci(1,2)/Pci(3,4)", true)),
            "a second node after the first at column 9");
}

TEST(DevpathTool, NamesThePositionOfEveryByteFault) {
  const std::pair<const char *, const char *> Cases[] = {
      {"01 01 06 00 00 1f", "missing end node (7f ff 04 00): the input ends at byte 6"},
      {"01 01 06 00 00 1f 7f ff", "node header runs past the input at byte 6 (2 bytes left)"},
      {"01 01 09 00 00 1f 7f ff", "node runs past the input at byte 0 (Length 9, 8 bytes left)"},
      {"01 01 02 00 7f ff 04 00", "node Length 2 is below 4 at byte 0"},
      {"7f ff 04 00 aa", "1 byte after the end node, from byte 4"},
      {"7f ff 0g 00", "malformed hex: \"g\" at column 8"},
      {"7f ff 04 0", "malformed hex: an odd number of digits (7)"},
  };
  for (const auto &[Hex, Expected] : Cases) {
    EXPECT_EQ(Message(pathtool::HexToText(Hex, {})), Expected) << Hex;
  }
  EXPECT_EQ(Message(pathtool::HexToText("0101060000", {.Node = true})),
            "node Length 6 at byte 0, but 5 bytes given");
}

} // namespace
