// Argument scanners: the number grammars with their ends and statuses, argument splitting, hex
// bytes, GUIDs and IPv4 and IPv6 addresses. Outputs are prefilled with guard bytes, so a scanner
// that writes on failure, or past its output, is caught.
#include "devicepath/Scanners.h"

#include "base/StringLength.h"

#include "DevicePathSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

namespace {

using devicepath_test::CaseName;

using devicepath_test::HexBytes;
using devicepath_test::SpacedHex;

// Fills outputs before a call, so a byte the scanner did not write still reads A5.
constexpr UINT8 Guard = 0xA5;
// Differs from every expected value, including 0 and MAX_UINTN, so a result of 0 has to be written
// to pass.
constexpr UINTN Untouched = 0x5A5A5A5A5A5A5A5AULL;

using ScanFunction = EFI_STATUS (*)(const CHAR16 *, const CHAR16 **, UINTN *);

struct ScanCase {
  // Becomes part of the test's name through the generator at the end of the table, so it must be
  // unique and hold only letters, digits and underscores.
  const char *Name;
  ScanFunction Scan;
  std::u16string Text;
  UINTN Value;
  // Index in Text of the character at which the scan must leave its end pointer.
  UINTN EndIndex;
  EFI_STATUS Status;
  const char *Reason;
};

void PrintTo(const ScanCase &Case, std::ostream *Out) {
  *Out << CaseName(Case.Name);
}

class NumberScan : public ::testing::TestWithParam<ScanCase> {};

// Runs each row twice, with and without an end pointer, because the end is optional while the
// value is not.
TEST_P(NumberScan, GivesTheValueTheEndAndTheStatus) {
  const ScanCase &Case = GetParam();
  SCOPED_TRACE(Case.Reason);
  UINTN Value = Untouched;
  const CHAR16 *End = nullptr;
  EXPECT_EQ(Case.Scan(Case.Text.c_str(), &End, &Value), Case.Status);
  EXPECT_EQ(Value, Case.Value);
  EXPECT_EQ(End - Case.Text.c_str(), static_cast<std::ptrdiff_t>(Case.EndIndex));
  // Without an end place the value is the same.
  UINTN Again = Untouched;
  EXPECT_EQ(Case.Scan(Case.Text.c_str(), nullptr, &Again), Case.Status);
  EXPECT_EQ(Again, Case.Value);
}

// In the first row two blanks and two zeros are skipped, 7 is read at index 4 and the end is 5. On
// overflow the value is MAX_UINTN and the end stays on the digit that did not fit: index 19 of the
// 20 digits of 2^64. When no digit is found after a blank, as in " x1F", the end goes back to 0,
// but zeros count as read, so "  00" ends at 4.
INSTANTIATE_TEST_SUITE_P(
    Cases, NumberScan,
    ::testing::Values(
        ScanCase{"DecimalBlanksAndZeros", ScanDecimal, u"  007abc", 7, 5, EFI_SUCCESS,
                 "blanks and zeros skipped, ends at the letter"},
        ScanCase{"DecimalLargest", ScanDecimal, u"18446744073709551615", MAX_UINTN, 20, EFI_SUCCESS,
                 "2^64 - 1 fits (the one row that guards the overflow test's exact bound)"},
        ScanCase{"DecimalOverflow", ScanDecimal, u"18446744073709551616", MAX_UINTN, 19,
                 EFI_UNSUPPORTED, "2^64 overflows at its last digit"},
        ScanCase{"DecimalTab", ScanDecimal, u"\t12", 12, 3, EFI_SUCCESS, "a tab is a blank"},
        ScanCase{"DecimalNoDigits", ScanDecimal, u"  00", 0, 4, EFI_SUCCESS,
                 "no digit: 0, the end after the zeros"},
        ScanCase{"DecimalSign", ScanDecimal, u"-1", 0, 0, EFI_SUCCESS, "no sign"},
        ScanCase{"DecimalEmpty", ScanDecimal, u"", 0, 0, EFI_SUCCESS, "empty"},
        ScanCase{"HexPrefix", ScanHex, u"0x1F", 31, 4, EFI_SUCCESS, ""},
        ScanCase{"HexXOpens", ScanHex, u"x1F", 0, 0, EFI_SUCCESS,
                 "an x opening the text is no prefix"},
        ScanCase{"HexBlankX", ScanHex, u" x1F", 0, 0, EFI_SUCCESS,
                 "an x after a blank is no prefix"},
        ScanCase{"HexTabUpperPrefix", ScanHex, u"\t0X00ff", 255, 7, EFI_SUCCESS,
                 "tab, 0X and zeros after it"},
        ScanCase{"HexZerosBeforePrefix", ScanHex, u"000x1F", 31, 6, EFI_SUCCESS,
                 "zeros before the prefix do not matter"},
        ScanCase{"HexWithoutPrefix", ScanHex, u"1000", 0x1000, 4, EFI_SUCCESS, ""},
        ScanCase{"HexOverflow", ScanHex, u"10000000000000000", MAX_UINTN, 16, EFI_UNSUPPORTED,
                 "1 and sixteen zeros overflow at the last digit"},
        ScanCase{"HexLargest", ScanHex, u"ffffffffffffffff", MAX_UINTN, 16, EFI_SUCCESS, ""}),
    [](const ::testing::TestParamInfo<ScanCase> &Info) { return Info.param.Name; });

// Shares its suite name with the fixture above without a clash, since the parameterized cases run
// under the name Cases/NumberScan.
TEST(NumberScan, RefusesMissingTextOrValueAndTextsOverTheLimit) {
  for (ScanFunction Scan : {ScanDecimal, ScanHex}) {
    // Value and End are set once and stay in use through all the refusals, so the two checks after
    // them cover every call that was given a place to write.
    UINTN Value = Untouched;
    const CHAR16 *End = nullptr;
    EXPECT_EQ(Scan(nullptr, &End, &Value), EFI_INVALID_PARAMETER);
    EXPECT_EQ(Scan(u"1", &End, nullptr), EFI_INVALID_PARAMETER);
    // A run of ones is a valid number in both grammars, so only the length can decide between the
    // two texts.
    const std::u16string Longest(MaxTextLength, u'1');
    const std::u16string TooLong(MaxTextLength + 1, u'1');
    EXPECT_EQ(Scan(TooLong.c_str(), &End, &Value), EFI_INVALID_PARAMETER);
    EXPECT_EQ(Value, Untouched) << "value written for a refused text";
    EXPECT_EQ(End, nullptr) << "end written for a refused text";
    // A text of exactly the limit is read (and overflows).
    EXPECT_EQ(Scan(Longest.c_str(), &End, &Value), EFI_UNSUPPORTED);
    EXPECT_EQ(Value, MAX_UINTN);
  }
}

// The expected results for readers that return no status: a text without a number gives 0 and an
// overflow gives MAX_UINTN.
struct ValueCase {
  std::u16string Text;
  UINTN Number;   // TextToNumber and TextToNumber64
  UINTN HexValue; // HexTextValue
  const char *Reason;
};

void PrintTo(const ValueCase &Case, std::ostream *Out) {
  *Out << CaseName(Case.Text);
}

class StatusFreeReaders : public ::testing::TestWithParam<ValueCase> {};

// TextToNumber and TextToNumber64 choose between decimal and hex by the prefix and must agree with
// each other; HexTextValue reads hex always, so "10" is 10 for the first two and 16 for the last.
TEST_P(StatusFreeReaders, AgreeWithTheirGrammars) {
  const ValueCase &Case = GetParam();
  SCOPED_TRACE(Case.Reason);
  EXPECT_EQ(TextToNumber(Case.Text.c_str()), Case.Number);
  UINT64 Wide = Untouched;
  TextToNumber64(Case.Text.c_str(), &Wide);
  EXPECT_EQ(Wide, Case.Number);
  EXPECT_EQ(HexTextValue(Case.Text.c_str()), Case.HexValue);
}

// The tab row shows two steps at work. The look-ahead stops at the tab and chooses decimal; the
// decimal scan then skips the tab, reads 0 and ends at the x, giving 0. HexTextValue skips the tab
// itself, accepts the prefix and gives 16. In "12abc" decimal ends at the a, while hex takes all
// five digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, StatusFreeReaders,
    ::testing::Values(ValueCase{u"0x10", 16, 16, "prefix"}, ValueCase{u"10", 10, 16, "decimal"},
                      ValueCase{u"", 0, 0, "empty"}, ValueCase{u"-1", 0, 0, "no sign"},
                      ValueCase{u" 0x10", 16, 16, "the look-ahead skips a space"},
                      ValueCase{u"\t0x10", 0, 16, "but not a tab: read as decimal"},
                      ValueCase{u"12abc", 12, 0x12ABC, "text after the number"},
                      ValueCase{u"99999999999999999999", MAX_UINTN, MAX_UINTN, "overflow"},
                      ValueCase{u"0x", 0, 0, "prefix alone"}));

// ScanDecimal and ScanHex leave their output alone for a text over the limit, but TextToNumber64
// must overwrite it with 0, since its caller has no status to look at.
TEST(StatusFreeReaders, GiveZeroForAMissingTextOrOneOverTheLimit) {
  const std::u16string TooLong(MaxTextLength + 1, u'7');
  EXPECT_EQ(TextToNumber(nullptr), 0u);
  EXPECT_EQ(HexTextValue(nullptr), 0u);
  EXPECT_EQ(TextToNumber(TooLong.c_str()), 0u);
  EXPECT_EQ(HexTextValue(TooLong.c_str()), 0u);
  UINT64 Wide = Untouched;
  TextToNumber64(TooLong.c_str(), &Wide);
  EXPECT_EQ(Wide, 0u);
}

// Once the text is used up the cursor rests on the terminator and further calls give the same
// empty text. A caller can thus ask for more arguments than were written and read the missing ones
// as empty.
TEST(NextParameter, SplitsAtEveryCommaAndThenGivesEmptyTexts) {
  std::u16string Text = u"a,,b c";
  // The cursor is not const, so the text sits in a string of its own and not in a literal, which
  // must not be written to.
  CHAR16 *Cursor = Text.data();
  EXPECT_EQ(std::u16string(NextParameter(&Cursor)), u"a");
  EXPECT_EQ(std::u16string(NextParameter(&Cursor)), u"");
  EXPECT_EQ(std::u16string(NextParameter(&Cursor)), u"b c") << "blanks are kept";
  const CHAR16 *End = NextParameter(&Cursor);
  EXPECT_EQ(*End, 0);
  EXPECT_EQ(NextParameter(&Cursor), End) << "the same empty text again";
  EXPECT_EQ(Cursor, End);
}

// The second result is the same as a call after the last argument would give, so a caller cannot
// tell "1," from "1".
TEST(NextParameter, GivesAnEmptyLastArgumentAfterATrailingComma) {
  std::u16string Text = u"1,";
  CHAR16 *Cursor = Text.data();
  EXPECT_EQ(std::u16string(NextParameter(&Cursor)), u"1");
  EXPECT_EQ(std::u16string(NextParameter(&Cursor)), u"");
}

// Each word is a literal of its own because "\0" directly followed by a digit would be read as one
// octal escape: "\01" is a single character. The last word needs no "\0", as the array's own
// terminator ends it.
TEST(WordLists, FindAWholeWordCaseSensitivelyAndGiveTheWordAtAPosition) {
  // The words follow one another, each with its terminator; "1" must not match "1.5".
  constexpr CHAR16 Words[] = u"D\0"
                             u"1\0"
                             u"1.5\0"
                             u"2";
  // Found is the word's index, or the count of words, here 4, when there is no match; a prefix
  // such as "1.", a trailing blank and an empty text all count as no match.
  const struct {
    const char16_t *Text;
    UINTN Found;
  } Cases[] = {{u"D", 0},  {u"1", 1}, {u"1.5", 2}, {u"2", 3},
               {u"1.", 4}, {u"d", 4}, {u"", 4},    {u"2 ", 4}};
  for (const auto &Case : Cases) {
    SCOPED_TRACE(CaseName(std::u16string_view(Case.Text)));
    EXPECT_EQ(FindWord(Case.Text, Words, 4), Case.Found);
  }
  // The word stands at index 3, outside the three that are searched, so this 3 means not found.
  EXPECT_EQ(FindWord(u"2", Words, 3), 3u) << "only the first Count words are looked at";
  // WordAt is given no count, so the caller has to keep the index within the list.
  EXPECT_EQ(std::u16string(WordAt(Words, 0)), u"D");
  EXPECT_EQ(std::u16string(WordAt(Words, 2)), u"1.5");
  EXPECT_EQ(std::u16string(WordAt(Words, 3)), u"2");
}

// A result of 0 stands for the digit 0 as well as for a character that is no digit, so a caller
// who needs to tell them apart must test the character separately, as the refusal of "0aG5" below
// requires.
TEST(HexDigitValue, ReadsBothCasesAndGivesZeroForOtherCharacters) {
  EXPECT_EQ(HexDigitValue(u'0'), 0u);
  EXPECT_EQ(HexDigitValue(u'9'), 9u);
  EXPECT_EQ(HexDigitValue(u'a'), 10u);
  EXPECT_EQ(HexDigitValue(u'F'), 15u);
  EXPECT_EQ(HexDigitValue(u'g'), 0u);
  EXPECT_EQ(HexDigitValue(0), 0u);
}

struct BytesCase {
  std::u16string Text;
  // Count is in hex digits and Size below is in bytes, so a full conversion needs Size to be at
  // least Count / 2.
  UINTN Count;
  UINTN Size;
  EFI_STATUS Status;
  const char *Written; // the buffer afterwards, guards included
  const char *Reason;
};

void PrintTo(const BytesCase &Case, std::ostream *Out) {
  *Out << CaseName(Case.Reason);
}

class HexBytesConversion : public ::testing::TestWithParam<BytesCase> {};

TEST_P(HexBytesConversion, WritesOnlyOnSuccessAndOnlyCountOverTwoBytes) {
  const BytesCase &Case = GetParam();
  SCOPED_TRACE(Case.Reason);
  // The output starts at index 1, which leaves one guard byte in front and, even for the largest
  // Size of 4, one behind.
  std::array<UINT8, 6> Buffer;
  Buffer.fill(Guard);
  EXPECT_EQ(HexTextToBytes(Case.Text.c_str(), Case.Count, Buffer.data() + 1, Case.Size),
            Case.Status);
  EXPECT_EQ(SpacedHex({Buffer.begin(), Buffer.end()}), Case.Written);
}

// In "0aF5" the digits 0 and a give 0 * 16 + 10 = 0A, then F and 5 give F5. With "0aG5" even the
// valid first pair must stay unwritten, so a failure never leaves half a result. A Size larger
// than needed does not cause the rest to be cleared.
INSTANTIATE_TEST_SUITE_P(
    Cases, HexBytesConversion,
    ::testing::Values(
        BytesCase{u"0aF5", 4, 2, EFI_SUCCESS, "A5 0A F5 A5 A5 A5", "first digit high"},
        BytesCase{u"0aF5", 2, 4, EFI_SUCCESS, "A5 0A A5 A5 A5 A5", "bytes after count/2 kept"},
        BytesCase{u"0aF5", 0, 0, EFI_SUCCESS, "A5 A5 A5 A5 A5 A5", "count 0 writes nothing"},
        BytesCase{u"0aF", 3, 2, EFI_INVALID_PARAMETER, "A5 A5 A5 A5 A5 A5", "odd count"},
        BytesCase{u"0aF5", 4, 1, EFI_BUFFER_TOO_SMALL, "A5 A5 A5 A5 A5 A5", "size 1"},
        BytesCase{u"0aG5", 4, 2, EFI_UNSUPPORTED, "A5 A5 A5 A5 A5 A5", "not a hex digit"},
        BytesCase{u"0a", 4, 2, EFI_UNSUPPORTED, "A5 A5 A5 A5 A5 A5",
                  "the terminator counts as a non-digit; nothing past it is read"}));

TEST(HexBytesConversion, RefusesMissingPointersAndHugeCounts) {
  UINT8 Byte = Guard;
  EXPECT_EQ(HexTextToBytes(nullptr, 2, &Byte, 1), EFI_INVALID_PARAMETER);
  EXPECT_EQ(HexTextToBytes(u"00", 2, nullptr, 1), EFI_INVALID_PARAMETER);
  // Size is MAX_UINTN so that the output cannot be what is too small. The status also shows that
  // the count is refused before the digits are read, as a two-digit text would otherwise end in
  // EFI_UNSUPPORTED.
  EXPECT_EQ(HexTextToBytes(u"00", MaxTextLength + 2, &Byte, MAX_UINTN), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Byte, Guard);
}

// Shared by the GUID, IPv4 and IPv6 tables, whose parsers have the same shape and the same status
// for a text they cannot read.
struct AddressCase {
  std::u16string Text;
  const char *Bytes; // null: EFI_UNSUPPORTED with the output untouched
  const char *Reason;
};

void PrintTo(const AddressCase &Case, std::ostream *Out) {
  *Out << CaseName(Case.Text);
}

// Runs one parser and returns the bytes of its output as hex. Address is deduced from the parser
// passed in, so the size follows the type. The status is checked here, which leaves the callers
// only the bytes to compare.
template <typename Address>
std::string ParseAddress(EFI_STATUS (*Parse)(const CHAR16 *, Address *), const AddressCase &Case) {
  std::array<UINT8, sizeof(Address) + 2> Buffer;
  Buffer.fill(Guard);
  Address Parsed;
  // Filled before the call, so after a refusal the result has to equal GuardedBytes of the same
  // size.
  std::memset(&Parsed, Guard, sizeof(Parsed));
  const EFI_STATUS Status = Parse(Case.Text.c_str(), &Parsed);
  std::memcpy(Buffer.data() + 1, &Parsed, sizeof(Parsed));
  EXPECT_EQ(Status, Case.Bytes != nullptr ? EFI_SUCCESS : EFI_UNSUPPORTED);
  return SpacedHex({Buffer.begin() + 1, Buffer.end() - 1});
}

// What an untouched output of Count bytes looks like, in the same format ParseAddress returns.
std::string GuardedBytes(UINTN Count) {
  return SpacedHex(sim::Bytes(Count, Guard));
}

class GuidText : public ::testing::TestWithParam<AddressCase> {};

// Expected bytes go through HexBytes and SpacedHex, so their spacing in a table does not matter.
TEST_P(GuidText, GivesTheRegistryBytesOrLeavesTheOutputUntouched) {
  const AddressCase &Case = GetParam();
  SCOPED_TRACE(Case.Reason);
  const std::string Expected =
      Case.Bytes != nullptr ? SpacedHex(HexBytes(Case.Bytes)) : GuardedBytes(16);
  EXPECT_EQ(ParseAddress(ParseGuidText, Case), Expected);
}

// The first three fields are little-endian, so 8BE4DF61 becomes 61 DF E4 8B, 93CA becomes CA 93
// and 11D2 becomes D2 11; the last eight bytes keep the order of the text.
constexpr const char *EfiGuidBytes = "61 DF E4 8B CA 93 D2 11 AA 0D 00 E0 98 03 2B 8C";

// Reading stops after the 36 characters of the GUID, so text behind it is accepted, while a brace
// in front fails as the first character.
INSTANTIATE_TEST_SUITE_P(
    Cases, GuidText,
    ::testing::Values(
        AddressCase{u"8BE4DF61-93CA-11D2-AA0D-00E098032B8C", EfiGuidBytes, "upper case"},
        AddressCase{u"8be4df61-93ca-11d2-aa0d-00e098032b8c", EfiGuidBytes, "lower case"},
        AddressCase{u"8BE4DF61-93CA-11D2-AA0D-00E098032B8Cxyz", EfiGuidBytes, "text after it"},
        AddressCase{u"{8BE4DF61-93CA-11D2-AA0D-00E098032B8C}", nullptr, "braces"},
        AddressCase{u"8BE4DF61-93CA-11D2-AA0D-00E098032B8", nullptr, "one digit short"},
        AddressCase{u"8BE4DF61-93CA-11D2+AA0D-00E098032B8C", nullptr, "wrong separator"},
        AddressCase{u"8BE4", nullptr, "short text: nothing past its end is read"},
        AddressCase{u"", nullptr, "empty"}));

class Ipv4Text : public ::testing::TestWithParam<AddressCase> {};

TEST_P(Ipv4Text, GivesTheAddressOrLeavesTheOutputUntouched) {
  const AddressCase &Case = GetParam();
  SCOPED_TRACE(Case.Reason);
  const std::string Expected =
      Case.Bytes != nullptr ? SpacedHex(HexBytes(Case.Bytes)) : GuardedBytes(4);
  EXPECT_EQ(ParseAddress(ParseIpv4Text, Case), Expected);
}

// The prefix length is checked against 32 although it is then dropped, so /24 passes and /33 is
// refused. Blanks are refused even though ScanDecimal on its own would skip them. A number that
// overflows is refused like any part above 255.
INSTANTIATE_TEST_SUITE_P(
    Cases, Ipv4Text,
    ::testing::Values(AddressCase{u"192.168.0.1/24", "C0 A8 00 01", "prefix length dropped"},
                      AddressCase{u"010.1.1.1", "0A 01 01 01", "leading zero is decimal"},
                      AddressCase{u"1.2.3.4.5", "01 02 03 04", "a fifth part ends the scan"},
                      AddressCase{u"192.168.0.1/", "C0 A8 00 01", "a / without digits ends it"},
                      AddressCase{u"1.2.3.4/8/16", "01 02 03 04", "two prefix lengths"},
                      // The one row that guards the 255 bound of a part.
                      AddressCase{u"192.168.0.256", nullptr, "part above 255"},
                      AddressCase{u"192.168.0.1/33", nullptr, "prefix above 32"},
                      AddressCase{u"1.2.3", nullptr, "three parts"},
                      AddressCase{u" 1.2.3.4", nullptr, "a blank where a number starts"},
                      AddressCase{u"1. 2.3.4", nullptr, "a blank inside"},
                      AddressCase{u"99999999999999999999.1.1.1", nullptr, "overflow"}));

class Ipv6Text : public ::testing::TestWithParam<AddressCase> {};

TEST_P(Ipv6Text, GivesTheAddressOrLeavesTheOutputUntouched) {
  const AddressCase &Case = GetParam();
  SCOPED_TRACE(Case.Reason);
  const std::string Expected =
      Case.Bytes != nullptr ? SpacedHex(HexBytes(Case.Bytes)) : GuardedBytes(16);
  EXPECT_EQ(ParseAddress(ParseIpv6Text, Case), Expected);
}

// Groups before the gap fill the address from the front and groups after it from the back, with
// zeros between: 1::2 gives 0001, six zero groups and 0002. A group may have four characters, the
// x of a prefix included, so 0x1 passes and 12345 does not. Unlike in IPv4, a slash without digits
// is refused. A single colon may follow the eighth group, but not end a shorter address.
INSTANTIATE_TEST_SUITE_P(
    Cases, Ipv6Text,
    ::testing::Values(
        AddressCase{u"::", "00000000000000000000000000000000", "all zero"},
        AddressCase{u"1::2", "00010000000000000000000000000002", ""},
        AddressCase{u"fe80::1/64", "FE800000000000000000000000000001", "prefix dropped"},
        AddressCase{u"1:2:3:4:5:6:7:8", "00010002000300040005000600070008", "full"},
        AddressCase{u"1:2:3:4:5:6:7:8:", "00010002000300040005000600070008",
                    "a colon after a full address ends it"},
        AddressCase{u"::1", "00000000000000000000000000000001", "gap first"},
        AddressCase{u"1::", "00010000000000000000000000000000", "gap last"},
        AddressCase{u"0x1::", "00010000000000000000000000000000", "an x counts as a character"},
        AddressCase{u"1::2.3", "00010000000000000000000000000002", "a dot ends the scan"},
        AddressCase{u"::/0", "00000000000000000000000000000000", "prefix after the gap"},
        AddressCase{u"1:2:3:4:5:6:7::8", nullptr, "a gap in a full address"},
        AddressCase{u"1:2:3", nullptr, "short without a gap"},
        AddressCase{u"1::2::3", nullptr, "two gaps"},
        AddressCase{u"12345::", nullptr, "a group of five characters"},
        AddressCase{u"::/129", nullptr, "prefix above 128"},
        AddressCase{u"1:2:3:4:5:6:7:8/", nullptr, "a / without digits"},
        AddressCase{u"::/a", nullptr, "a prefix of no decimal digit"},
        AddressCase{u":1", nullptr, "a single leading colon"},
        AddressCase{u"1:", nullptr, "a colon and then the end"},
        AddressCase{u"", nullptr, "empty"}));

TEST(AddressTexts, RefuseMissingPointers) {
  // Left uninitialized on purpose of the calls alone: each one here must be refused, and nothing
  // reads these afterwards.
  EFI_IPv4_ADDRESS Four;
  EFI_IPv6_ADDRESS Six;
  EFI_GUID Guid;
  EXPECT_EQ(ParseIpv4Text(nullptr, &Four), EFI_INVALID_PARAMETER);
  EXPECT_EQ(ParseIpv4Text(u"1.2.3.4", nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(ParseIpv6Text(nullptr, &Six), EFI_INVALID_PARAMETER);
  EXPECT_EQ(ParseIpv6Text(u"::", nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(ParseGuidText(nullptr, &Guid), EFI_INVALID_PARAMETER);
  // An empty text by itself gives EFI_UNSUPPORTED, so this status shows that the pointers are
  // checked before the text.
  EXPECT_EQ(ParseGuidText(u"", nullptr), EFI_INVALID_PARAMETER);
}

} // namespace
