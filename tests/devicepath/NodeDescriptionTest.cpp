// The described parser and converter on a test kind that uses every way a field can be stored
// and read, and the compile-time checks that refuse a description that does not match its layout
// or its format.
#include "devicepath/DescribedRecords.h"
#include "devicepath/Tables.h"

#include "DevicePathSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace devicepath_test;

#pragma pack(push, 1)
// The packing is what makes the offsets below hold. With natural alignment Wwn would move from
// offset 6 to 8 and everything after it would shift, so the bytes the tests spell out would no
// longer match.
struct SampleNode {
  DevicePathNode Header;
  UINT16 Port;     // offset 4: 0xFFFF when its argument is empty
  UINT64 Wwn;      // offset 6: big-endian
  EFI_GUID Name;   // offset 14
  INT32 Delta;     // offset 30: signed
  UINT32 Preset;   // offset 34: not from the text
  UINT32 Reserved; // offset 38: stays zero
  UINT64 Base;     // offset 42: always hexadecimal
};
#pragma pack(pop)
// 4 + 2 + 8 + 16 + 4 + 4 + 4 + 8 = 50, or 0x32, which is the Length "32 00" in the expected nodes
// below.
static_assert(sizeof(SampleNode) == 50);

// Arguments are handed out in the order of these rows, and a Fixed or None field takes none.
// Preset and Reserved are passed over, so the fifth argument of the text lands in Base.
constexpr NodeField SampleFields[] = {
    NODE_FIELD(SampleNode, Port, Unsigned, Number, FieldPrinted | FieldEmptyValue, 0xFFFF),
    NODE_FIELD(SampleNode, Wwn, BigEndian, Number64, FieldPrinted, 0),
    NODE_FIELD(SampleNode, Name, Guid, Guid, FieldPrinted, 0),
    NODE_FIELD(SampleNode, Delta, Unsigned, Number, FieldPrinted | FieldSigned, 0),
    NODE_FIELD(SampleNode, Preset, Unsigned, Fixed, 0, 0xA5A5A5A5),
    NODE_FIELD(SampleNode, Reserved, Unsigned, None, 0, 0),
    NODE_FIELD(SampleNode, Base, Unsigned, Hex, FieldPrinted, 0),
};
// The format has one directive for each field marked FieldPrinted, in row order: Port, Wwn, Name,
// Delta, Base. Delta carries FieldSigned and so takes "%ld". Preset and Reserved are not printed
// and have no directive.
constexpr NodeDescription SampleKind =
    DescribeNode(u"Sample", 0x03, 0x7E, sizeof(SampleNode), KindExactLength, SampleFields,
                 "Sample(0x%lx,0x%016lx,%g,%ld,0x%lx)");
CHECK_NODE_DESCRIPTION(SampleKind, SampleNode);

// The parser works on a private copy, so the caller's text stays as it was whatever happens in the
// buffer.
Bytes ParseSample(const std::u16string &Arguments) {
  std::u16string Writable = Arguments;
  return TakeNode(ParseDescribedNode<SampleKind>(Writable.data()));
}

// Uses the same SampleKind as ParseSample, so one description drives both directions and a change
// to it shows up in both.
std::string SampleText(const Bytes &Node) {
  return ConverterText(DescribedNodeToText<SampleKind>, Node);
}

class DescribedKind : public FirmwareTest {};

TEST_F(DescribedKind, StoresEachFieldAsItsDescriptionSays) {
  // The sixth argument has no field left to go to and must not disturb the node.
  const Bytes Node = ParseSample(u"7,0x1122334455667788,8BE4DF61-93CA-11D2-AA0D-00E098032B8C,"
                                 u"4294967295,10,ignored");
  // Port 7 is stored low byte first as 07 00, while Wwn keeps the order it is written in. The
  // first three groups of the GUID are stored low byte first, so 8BE4DF61 becomes 61 DF E4 8B, and
  // its last eight bytes stay in text order. The last argument, "10", has no prefix and still
  // gives 0x10, because Base is read as hexadecimal.
  EXPECT_EQ(SpacedHex(Node), SpacedHex(HexBytes("03 7E 32 00  07 00  11 22 33 44 55 66 77 88"
                                                "  61 DF E4 8B CA 93 D2 11 AA 0D 00 E0 98 03 2B 8C"
                                                "  FF FF FF FF  A5 A5 A5 A5  00 00 00 00"
                                                "  10 00 00 00 00 00 00 00")));
}

TEST_F(DescribedKind, PrintsWhatTheOriginalDirectivesWouldPrint) {
  // A signed 32-bit field prints under "%ld" as under "%d": 0xFFFFFFFF is -1.
  const Bytes Node = ParseSample(u"7,0x1122334455667788,8BE4DF61-93CA-11D2-AA0D-00E098032B8C,"
                                 u"4294967295,10");
  // Preset holds 0xA5A5A5A5 in the node but leaves no trace in the text, since it is not marked as
  // printed.
  EXPECT_EQ(SampleText(Node),
            "Sample(0x7,0x1122334455667788,8BE4DF61-93CA-11D2-AA0D-00E098032B8C,-1,0x10)");
}

TEST_F(DescribedKind, EmptyArgumentsGiveTheirValuesAndARefusedGuidStaysZero) {
  // The first two arguments are empty, the third is no GUID, and the fourth and fifth are missing
  // altogether. Only Port has FieldEmptyValue, so it alone becomes 0xFFFF where the others become
  // zero. Preset does not depend on the text and is filled in as usual.
  const Bytes Node = ParseSample(u",,not-a-guid");
  EXPECT_EQ(SpacedHex(Node), SpacedHex(HexBytes("03 7E 32 00  FF FF  00 00 00 00 00 00 00 00"
                                                "  00000000000000000000000000000000"
                                                "  00 00 00 00  A5 A5 A5 A5  00 00 00 00"
                                                "  00 00 00 00 00 00 00 00")));
  // "%016lx" pads the zero Wwn to sixteen digits, whereas the plain "%lx" of Base prints a single
  // 0.
  EXPECT_EQ(SampleText(Node),
            "Sample(0xFFFF,0x0000000000000000,00000000-0000-0000-0000-000000000000,0,0x0)");
}

TEST_F(DescribedKind, ANodeOfAnotherLengthPrintsGeneric) {
  Bytes Node = ParseSample(u"1,2");
  Node.push_back(0xEE);
  // The header has to agree with the buffer: 51 bytes, 0x33. Writing the low byte is enough
  // because the size stays under 256.
  Node[2] = static_cast<UINT8>(Node.size());
  // SampleKind demands its exact length, so 51 bytes fall back to the generic form of type 3. The
  // data begins with Port, 1 stored as 01 00.
  EXPECT_EQ(SampleText(Node).rfind("Msg(0x7E,0100", 0), 0u);
  EXPECT_EQ(SampleText(Node).substr(SampleText(Node).size() - 3), "EE)");
  // The short case ends inside the GUID: 20 bytes less the header leave 16 data bytes, or 32
  // digits. They are Port (0100), Wwn (0000000000000002) and the first six bytes of Name.
  Node.resize(20);
  Node[2] = 20;
  EXPECT_EQ(SampleText(Node), "Msg(0x7E,01000000000000000002000000000000)");
}

TEST_F(DescribedKind, EveryKeywordDescribesTheNodeItsParserBuilds) {
  // The table ends at the row whose Keyword is null.
  for (const TextToNodeRow *Row = TextToNodeTable; Row->Keyword != nullptr; ++Row) {
    SCOPED_TRACE(sim::Utf8FromWide(Row->Keyword));
    const NodeDescription *Kind = Row->Description;
    // An ASSERT leaves the whole test, so rows after a missing description are not looked at. The
    // EXPECT checks below let the loop go on.
    ASSERT_NE(Kind, nullptr);
    std::u16string Empty;
    // The string holds one explicit NUL, which gives the parser a writable buffer with empty
    // argument text.
    Empty.push_back(0);
    DevicePathNode *Built = Row->Parser(Empty.data());
    if (Built == nullptr) {
      // A list of name servers with no entry builds no node.
      EXPECT_EQ(sim::Utf8FromWide(Row->Keyword), "Dns");
      continue;
    }
    const Bytes Node = TakeNode(Built);
    ASSERT_GE(Node.size(), NodeHeaderSize);
    // When the type or subtype is read from the text, the description cannot foretell it, so the
    // comparison is left out. Path with empty arguments, for one, builds type 0.
    if ((Kind->Flags & KindTypeFromText) == 0) {
      EXPECT_EQ(Node[0], Kind->Type);
    }
    if ((Kind->Flags & KindSubTypeFromText) == 0) {
      EXPECT_EQ(Node[1], Kind->SubType);
    }
    // Length is a lower bound for every kind, since some carry data of varying size after the
    // fixed part. Only KindExactLength turns it into an equality.
    EXPECT_GE(Node.size(), Kind->Length);
    if ((Kind->Flags & KindExactLength) != 0) {
      EXPECT_EQ(Node.size(), Kind->Length);
    }
  }
}

// ---- Descriptions the build refuses ------------------------------------------------------------

using node_description_checks::Consistent;

#pragma pack(push, 1)
// The smallest useful layout: Low at offset 4, High at offset 5, 6 bytes in all.
struct PairNode {
  DevicePathNode Header;
  UINT8 Low;
  UINT8 High;
};
#pragma pack(pop)

// High comes before Low although it lies behind it in the node. This is accepted below, so rows
// follow the order of the text and need not follow the layout.
constexpr NodeField PairFields[] = {
    NODE_FIELD(PairNode, High, Unsigned, Number, FieldPrinted, 0),
    NODE_FIELD(PairNode, Low, Unsigned, Number, FieldPrinted, 0),
};
// "Both" spans offsets 4 and 5, so byte 4 is described twice. It is not printed, which keeps the
// single directive of its format correct and leaves the overlap as the only mismatch.
constexpr NodeField OverlappingFields[] = {
    NODE_FIELD(PairNode, Low, Unsigned, Number, FieldPrinted, 0),
    NodeField{DEVICEPATH_NAME("Both") 4, 2, FieldKind::Unsigned, FieldSource::Number, 0, 0},
};
// Offset 5, High, is described by no row.
constexpr NodeField UncoveredFields[] = {
    NODE_FIELD(PairNode, Low, Unsigned, Number, FieldPrinted, 0),
};
// These rows cover all of SampleNode and print only Name, so a format with one directive has the
// right count and can fail only on the kind of that directive.
constexpr NodeField GuidAsNumberFields[] = {
    NODE_FIELD(SampleNode, Port, Unsigned, Number, 0, 0),
    NODE_FIELD(SampleNode, Wwn, Unsigned, Number64, 0, 0),
    NODE_FIELD(SampleNode, Name, Guid, Guid, FieldPrinted, 0),
    NODE_FIELD(SampleNode, Delta, Unsigned, Number, 0, 0),
    NODE_FIELD(SampleNode, Preset, Unsigned, Fixed, 0, 0),
    NODE_FIELD(SampleNode, Reserved, Unsigned, None, 0, 0),
    NODE_FIELD(SampleNode, Base, Unsigned, Hex, 0, 0),
};

// Binds to arrays of exactly two fields. A description with another number of rows, such as
// UncoveredFields, has to call DescribeNode itself.
constexpr auto Pair = [](const NodeField (&Fields)[2], const CHAR8 *Format, UINT16 Length) {
  return DescribeNode(u"Pair", 1, 0x70, Length, KindExactLength, Fields, Format);
};

// The accepted baseline. The refusals on PairFields below each change one thing from it, the
// format or the Length, so that change is what gets them refused.
static_assert(Consistent(Pair(PairFields, "Pair(0x%lx,0x%lx)", 6), sizeof(PairNode)));
static_assert(!Consistent(Pair(PairFields, "Pair(0x%x,0x%lx)", 6), sizeof(PairNode)),
              "a 32-bit directive would read a 64-bit value");
static_assert(!Consistent(Pair(PairFields, "Pair(0x%lx)", 6), sizeof(PairNode)),
              "fewer directives than printed fields");
static_assert(!Consistent(Pair(PairFields, "Pair(0x%lx,0x%lx,%g)", 6), sizeof(PairNode)),
              "more directives than printed fields");
static_assert(Consistent(Pair(PairFields, "Pair(100%%,0x%lx,0x%lx)", 6), sizeof(PairNode)),
              "%% is no directive");
static_assert(!Consistent(Pair(PairFields, "Pair(0x%lx,0x%lx)", 7), sizeof(PairNode)),
              "a Length that is not the layout's");
static_assert(!Consistent(Pair(OverlappingFields, "Pair(0x%lx)", 6), sizeof(PairNode)),
              "overlapping fields");
static_assert(!Consistent(DescribeNode(u"Pair", 1, 0x70, 6, KindExactLength, UncoveredFields,
                                       "Pair(0x%lx)"),
                          sizeof(PairNode)),
              "a byte of the layout that no field describes");
static_assert(!Consistent(DescribeNode(u"Sample", 3, 0x7E, sizeof(SampleNode), KindExactLength,
                                       GuidAsNumberFields, "S(0x%lx)"),
                          sizeof(SampleNode)),
              "a GUID under a number directive");

// A GUID's "%g" stands where its field prints.
constexpr auto SampleWith = [](const CHAR8 *Format) {
  return DescribeNode(u"Sample", 3, 0x7E, sizeof(SampleNode), KindExactLength, SampleFields,
                      Format);
};
// Name is the third printed field, so "%g" has to be the third directive.
static_assert(Consistent(SampleWith("S(0x%lx,0x%lx,%g,%ld,0x%lx)"), sizeof(SampleNode)));
static_assert(!Consistent(SampleWith("S(0x%lx,0x%lx,%ld,%g,0x%lx)"), sizeof(SampleNode)),
              "a GUID's directive after the number that follows it");
// The same rows as GuidAsNumberFields. With "%g" they are accepted, which shows that the refusal
// above came from the directive and not from the rows.
constexpr NodeField GuidOnlyFields[] = {
    NODE_FIELD(SampleNode, Port, Unsigned, Number, 0, 0),
    NODE_FIELD(SampleNode, Wwn, Unsigned, Number64, 0, 0),
    NODE_FIELD(SampleNode, Name, Guid, Guid, FieldPrinted, 0),
    NODE_FIELD(SampleNode, Delta, Unsigned, Number, 0, 0),
    NODE_FIELD(SampleNode, Preset, Unsigned, Fixed, 0, 0),
    NODE_FIELD(SampleNode, Reserved, Unsigned, None, 0, 0),
    NODE_FIELD(SampleNode, Base, Unsigned, Hex, 0, 0),
};
static_assert(Consistent(DescribeNode(u"Sample", 3, 0x7E, sizeof(SampleNode), KindExactLength,
                                      GuidOnlyFields, "S(%g)"),
                         sizeof(SampleNode)),
              "a format whose GUID comes first");

// A signed directive prints a signed field, or an unsigned one of fewer than 32 bits, which is
// never negative; an unsigned field of 32 bits or more needs an unsigned directive, since from
// 2^31 up it would print negative and read back as something else.
#pragma pack(push, 1)
struct NumbersNode {
  DevicePathNode Header;
  UINT16 Short;
  UINT32 Long;
};
#pragma pack(pop)
// One field below the 32-bit limit and one exactly on it, to test both sides of the rule.
constexpr NodeField NumbersFields[] = {
    NODE_FIELD(NumbersNode, Short, Unsigned, Number, FieldPrinted, 0),
    NODE_FIELD(NumbersNode, Long, Unsigned, Number, FieldPrinted, 0),
};
constexpr auto Numbers = [](const CHAR8 *Format) {
  return DescribeNode(u"Numbers", 3, 0x7B, sizeof(NumbersNode), KindExactLength, NumbersFields,
                      Format);
};
// Short reaches 65535 at most and may stand under "%ld"; Long needs "%lu" or "%lx".
static_assert(Consistent(Numbers("N(%ld,%lu)"), sizeof(NumbersNode)));
static_assert(Consistent(Numbers("N(%lu,0x%lx)"), sizeof(NumbersNode)));
static_assert(!Consistent(Numbers("N(%ld,%ld)"), sizeof(NumbersNode)),
              "a UINT32 under a signed directive");
static_assert(!Consistent(SampleWith("S(0x%lx,0x%lx,%g,%lu,0x%lx)"), sizeof(SampleNode)),
              "a signed field under an unsigned directive");

// A run of bytes prints its hex digits where its "%a" stands.
#pragma pack(push, 1)
struct AddressNode {
  // 4 + 6 + 1 = 11 bytes, the Length 0B 00 of the node printed at the end of the file.
  DevicePathNode Header;
  UINT8 Address[6];
  UINT8 Kind;
};
struct WideAddressNode {
  DevicePathNode Header;
  // One byte past the limit, the smallest run that must be refused. Its offset, coverage and "%a"
  // are otherwise in order.
  UINT8 Address[MaxPrintedBytes + 1];
};
#pragma pack(pop)
constexpr NodeField AddressFields[] = {
    NODE_FIELD(AddressNode, Address, Bytes, HexBytes, FieldPrinted, 0),
    NODE_FIELD(AddressNode, Kind, Unsigned, Number, FieldPrinted, 0),
};
constexpr NodeField WideAddressFields[] = {
    NODE_FIELD(WideAddressNode, Address, Bytes, HexBytes, FieldPrinted, 0),
};
constexpr auto Address = [](const CHAR8 *Format) {
  return DescribeNode(u"Address", 3, 0x7D, sizeof(AddressNode), KindExactLength, AddressFields,
                      Format);
};
static_assert(Consistent(Address("A(%a,0x%lx)"), sizeof(AddressNode)));
static_assert(!Consistent(Address("A(%g,0x%lx)"), sizeof(AddressNode)),
              "bytes under a GUID directive");
static_assert(!Consistent(Address("A(0x%lx,%a)"), sizeof(AddressNode)),
              "the bytes' directive after the number that follows them");
static_assert(!Consistent(DescribeNode(u"Wide", 3, 0x7C, sizeof(WideAddressNode), KindExactLength,
                                       WideAddressFields, "W(%a)"),
                          sizeof(WideAddressNode)),
              "more bytes than the converter prints");

// ---- Records -----------------------------------------------------------------------------------

// The record keeps the format split with a NUL at the directive that takes a pointer, and the
// whole format of a kind that prints numbers only.
template <UINTN Size, UINTN ExpectedSize>
constexpr bool FormatIs(const CHAR8 (&Format)[Size], const char (&Expected)[ExpectedSize]) {
  // Both sizes count the closing NUL of a literal. Comparing them first also keeps the loop from
  // reading past the end of the shorter array.
  if (Size != ExpectedSize) {
    return false;
  }
  // Every element is compared, NULs included. A comparison that stopped at the first NUL would not
  // see anything after the split.
  for (UINTN Index = 0; Index < Size; ++Index) {
    if (Format[Index] != Expected[Index]) {
      return false;
    }
  }
  return true;
}

// The split adds one character, so the stored array is one longer than the format given to
// DescribeNode. The "%g" begins the second part and the number directives after it stay in that
// part.
static_assert(FormatIs(DescribedRecordOf<SampleKind>.Format,
                       "Sample(0x%lx,0x%016lx,\0%g,%ld,0x%lx)"));
constexpr NodeDescription AddressKind = Address("A(%a,0x%02lx)");
static_assert(FormatIs(DescribedRecordOf<AddressKind>.Format, "A(\0%a,0x%02lx)"));
// No directive here takes a pointer, so the format is kept unsplit and at its own size.
constexpr NodeDescription PairKind = Pair(PairFields, "Pair(0x%lx,0x%lx)", 6);
static_assert(FormatIs(DescribedRecordOf<PairKind>.Format, "Pair(0x%lx,0x%lx)"));

std::string AddressText(const Bytes &Node) {
  return ConverterText(DescribedNodeToText<AddressKind>, Node);
}

TEST_F(DescribedKind, PrintsARunOfBytesWhereItsDirectiveStands) {
  // The six bytes print in stored order with two digits each, so the leading 00 is kept. The Kind
  // byte 07 then prints as 0x07 through "%02lx".
  EXPECT_EQ(AddressText(HexBytes("03 7D 0B 00  00 1A 2B 3C 4D FF  07")), "A(001A2B3C4DFF,0x07)");
}

} // namespace
