// Short and malformed nodes through every converter of the tables. Each node is held in a block
// of exactly its Length, so a read past it is caught by the sanitizer build; every text must read
// back, and a node too short for its kind must come out in the generic form of its bytes.
#include "devicepath/NodeDescription.h"
#include "devicepath/NodeModel.h"
#include "devicepath/PathText.h"
#include "devicepath/Tables.h"

#include "DevicePathSupport.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using namespace devicepath_test;

// What each node kind's own form needs, from its layout: the least Length, and whether the kind is
// its layout alone (any other Length prints generic). For the expanded ACPI node the layout and
// three empty strings; for IPv4 and IPv6 the fields every node shows.
struct KindLength {
  UINT8 Type;
  UINT8 SubType;
  UINTN Length;
  bool Exact;
};

const KindLength KindLengths[] = {
    {0x01, 0x01, 6, true},   {0x01, 0x02, 5, true},   {0x01, 0x03, 24, true},
    {0x01, 0x04, 20, false}, {0x01, 0x05, 8, true},   {0x01, 0x06, 13, true},
    {0x02, 0x01, 12, true},  {0x02, 0x02, 19, false}, {0x02, 0x03, 8, false},
    {0x03, 0x01, 8, true},   {0x03, 0x02, 8, true},   {0x03, 0x03, 24, true},
    {0x03, 0x04, 16, true},  {0x03, 0x05, 6, true},   {0x03, 0x06, 8, true},
    {0x03, 0x09, 48, true},  {0x03, 0x0A, 20, false}, {0x03, 0x0B, 37, true},
    {0x03, 0x0C, 19, false}, {0x03, 0x0D, 43, false}, {0x03, 0x0E, 19, true},
    {0x03, 0x0F, 11, true},  {0x03, 0x10, 10, false}, {0x03, 0x11, 5, true},
    {0x03, 0x12, 10, true},  {0x03, 0x13, 19, false}, {0x03, 0x14, 6, true},
    {0x03, 0x15, 24, true},  {0x03, 0x16, 24, true},  {0x03, 0x17, 16, true},
    {0x03, 0x18, 4, false},  {0x03, 0x19, 6, true},   {0x03, 0x1A, 5, true},
    {0x03, 0x1B, 10, true},  {0x03, 0x1C, 36, true},  {0x03, 0x1D, 5, true},
    {0x03, 0x1E, 11, true},  {0x03, 0x1F, 21, false}, {0x04, 0x01, 42, true},
    {0x04, 0x02, 24, true},  {0x04, 0x03, 20, false}, {0x04, 0x04, 8, false},
    {0x04, 0x05, 20, true},  {0x04, 0x06, 20, true},  {0x04, 0x07, 20, true},
    {0x04, 0x08, 24, true},  {0x04, 0x09, 38, true},  {0x05, 0x01, 9, false},
    {0x7F, 0x01, 4, true},
};

const KindLength *FindKindLength(UINT8 Type, UINT8 SubType) {
  for (const KindLength &Kind : KindLengths) {
    if (Kind.Type == Type && Kind.SubType == SubType) {
      return &Kind;
    }
  }
  return nullptr;
}

// The least Length of the row's kind: this test's own, or for a kind it does not know, what the
// description says.
UINTN MinimumLength(const NodeToTextRow &Row) {
  const KindLength *Known = FindKindLength(Row.Type, Row.SubType);
  return Known != nullptr ? Known->Length : Row.Description->Length;
}

// A node of the row's kind, Length bytes long, its data a run of capital letters.
Bytes LetterNode(UINT8 Type, UINT8 SubType, UINTN Length) {
  Bytes Node(Length);
  Node[0] = Type;
  Node[1] = SubType;
  Node[2] = static_cast<UINT8>(Length);
  Node[3] = static_cast<UINT8>(Length >> 8);
  for (UINTN Index = 4; Index < Length; ++Index) {
    Node[Index] = static_cast<UINT8>('A' + Index % 26);
  }
  return Node;
}
Bytes LetterNode(const NodeToTextRow &Row, UINTN Length) {
  return LetterNode(Row.Type, Row.SubType, Length);
}

class ShortNodes : public FirmwareTest {};

TEST_F(ShortNodes, EveryConverterWritesTheGenericFormBelowWhatItReads) {
  for (const NodeToTextRow *Row = NodeToTextTable; Row->Converter != nullptr; ++Row) {
    for (UINTN Length = NodeHeaderSize; Length < MinimumLength(*Row); ++Length) {
      SCOPED_TRACE(::testing::Message()
                   << int(Row->Type) << "/" << int(Row->SubType) << " of Length " << Length);
      const Bytes Node = LetterNode(*Row, Length);
      const std::string Text = ConverterText(Row->Converter, Node);
      EXPECT_EQ(sim::Utf8FromWide(GenericTypeName(Row->Type)), Text.substr(0, Text.find('(')));
      const auto Again = ParseNode(Text);
      ASSERT_TRUE(Again.has_value()) << Text;
      EXPECT_EQ(SpacedHex(*Again), SpacedHex(Node)) << Text;
    }
  }
}

TEST_F(ShortNodes, EveryKindHasTheLengthItsLayoutGives) {
  for (const KindLength &Kind : KindLengths) {
    SCOPED_TRACE(::testing::Message() << int(Kind.Type) << "/" << int(Kind.SubType));
    const NodeDescription *Description = FindNodeDescription(Kind.Type, Kind.SubType);
    ASSERT_NE(Description, nullptr);
    EXPECT_EQ(Description->Length, Kind.Length);
    EXPECT_EQ((Description->Flags & KindExactLength) != 0, Kind.Exact);
  }
}

TEST_F(ShortNodes, AKindOfFixedLengthPrintsGenericWhenTheNodeIsLonger) {
  // The bytes past the layout would be lost in the kind's own text; in the generic form they
  // read back. A few extra bytes, and one more than the layout's largest field.
  for (const KindLength &Kind : KindLengths) {
    if (!Kind.Exact || Kind.Type == EndType) {
      continue;
    }
    const NodeConverter Converter = FindNodeConverter(Kind.Type, Kind.SubType);
    ASSERT_NE(Converter, nullptr) << int(Kind.Type) << "/" << int(Kind.SubType);
    for (UINTN Extra : {1, 2, 9}) {
      SCOPED_TRACE(::testing::Message() << int(Kind.Type) << "/" << int(Kind.SubType) << " with "
                                        << Extra << " bytes more");
      const Bytes Node = LetterNode(Kind.Type, Kind.SubType, Kind.Length + Extra);
      for (bool DisplayOnly : {false, true}) {
        const std::string Text = ConverterText(Converter, Node, DisplayOnly, TRUE);
        EXPECT_EQ(sim::Utf8FromWide(GenericTypeName(Kind.Type)), Text.substr(0, Text.find('(')));
        const auto Again = ParseNode(Text);
        ASSERT_TRUE(Again.has_value()) << Text;
        EXPECT_EQ(SpacedHex(*Again), SpacedHex(Node)) << Text;
      }
    }
  }
}

TEST_F(ShortNodes, EveryConverterReadsOnlyInsideNodesOfAnyLength) {
  // Lengths from the header alone to well past every layout, with letters (no terminator for
  // any string) and with zeros (every string empty).
  for (const NodeToTextRow *Row = NodeToTextTable; Row->Converter != nullptr; ++Row) {
    for (UINTN Length = NodeHeaderSize; Length <= 80; ++Length) {
      SCOPED_TRACE(::testing::Message()
                   << int(Row->Type) << "/" << int(Row->SubType) << " of Length " << Length);
      Bytes Zeros = LetterNode(*Row, Length);
      std::fill(Zeros.begin() + 4, Zeros.end(), 0);
      for (const Bytes &Node : {LetterNode(*Row, Length), Zeros}) {
        for (bool DisplayOnly : {false, true}) {
          const std::string Text = ConverterText(Row->Converter, Node, DisplayOnly, TRUE);
          ASSERT_FALSE(Text.empty());
          EXPECT_TRUE(ParseNode(Text).has_value()) << Text;
        }
      }
    }
  }
}

TEST_F(ShortNodes, ALengthBelowTheHeaderPrintsTheHeaderAlone) {
  // The four header bytes are there, but the Length claims fewer: no data byte is read.
  for (const NodeToTextRow *Row = NodeToTextTable; Row->Converter != nullptr; ++Row) {
    if (Row->Type == EndType) {
      continue;
    }
    Bytes Node = LetterNode(*Row, NodeHeaderSize);
    Node[2] = 2;
    const std::string Text = ConverterText(Row->Converter, Node);
    std::ostringstream Expected;
    Expected << sim::Utf8FromWide(GenericTypeName(Row->Type)) << "(0x" << std::uppercase << std::hex
             << int(Row->SubType) << ")";
    EXPECT_EQ(Text, Expected.str());
  }
}

struct MalformedCase {
  const char *Node;
  const char *Text;
  const char *Reason;
};

void PrintTo(const MalformedCase &Case, std::ostream *Out) {
  *Out << CaseName(Case.Reason);
}

class MalformedNodes : public FirmwareTest, public ::testing::WithParamInterface<MalformedCase> {};

TEST_P(MalformedNodes, PrintWithoutReadingPastTheirLength) {
  const MalformedCase &Case = GetParam();
  SCOPED_TRACE(Case.Reason);
  EXPECT_EQ(NodeText(HexBytes(Case.Node)), Case.Text);
  EXPECT_EQ(NodeText(HexBytes(Case.Node), true), Case.Text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedNodes,
    ::testing::Values(MalformedCase{"02 02 10 00 D0 41 03 0A 00 00 00 00 00 00 00 00",
                                    "AcpiPath(0x2,D041030A0000000000000000)",
                                    "expanded ACPI node without its strings"},
                      MalformedCase{"02 02 12 00 D0 41 03 0A 00 00 00 00 00 00 00 00 00 00",
                                    "AcpiPath(0x2,D041030A00000000000000000000)",
                                    "two of the three terminators"},
                      MalformedCase{"02 02 14 00 D0 41 03 0A 00 00 00 00 00 00 00 00 41 00 42 43",
                                    "AcpiPath(0x2,D041030A000000000000000041004243)",
                                    "the last string runs to the node's end"},
                      MalformedCase{"02 03 0B 00 01 00 00 00 02 00 00", "AcpiAdr(0x1)",
                                    "a partial second address is not read"},
                      MalformedCase{"02 03 0F 00 01 00 00 00 02 00 00 00 03 00 00",
                                    "AcpiAdr(0x1,0x2)", "whole entries only"},
                      MalformedCase{"01 01 07 00 07 1F EE", "HardwarePath(0x1,071FEE)",
                                    "a byte past a fixed layout makes it generic"},
                      MalformedCase{"02 01 0D 00 D0 41 03 0A 00 00 00 00 AA",
                                    "AcpiPath(0x1,D041030A00000000AA)",
                                    "an ACPI node one byte long"}));

} // namespace
