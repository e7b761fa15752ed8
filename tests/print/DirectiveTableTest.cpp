// The directive language, one row a case. Every row runs with the four pairings of CHAR8 and
// CHAR16 format and output; each checks the text, the result, that count-only mode agrees, and
// that every smaller buffer holds the text's beginning, terminated, with nothing written past it.
#include "FormatHarness.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <limits>
#include <map>
#include <string>

namespace print_test {
namespace {

// These objects have static storage duration, so a pointer to one stays valid however late a row
// that names it is run.
const CHAR16 Hello[] = u"hello";
const CHAR16 Ab[] = u"ab";
const CHAR8 NarrowHello[] = "hello";
// Each null pointer carries the type its conversion expects. The rows show that the conversion
// picks the placeholder: %s and %a print "<null string>", %g prints "<null guid>" and %t prints
// "<null time>".
const CHAR16 *const NullWide = nullptr;
const CHAR8 *const NullNarrow = nullptr;
const EFI_GUID *const NullGuid = nullptr;
const EFI_TIME *const NullTime = nullptr;

const EFI_GUID Guid = {
    0x8BE4DF61, 0x93CA, 0x11D2, {0xAA, 0x0D, 0x00, 0xE0, 0x98, 0x03, 0x2B, 0x8C}};
// The same GUID one byte into a buffer, as it sits in a packed node.
alignas(8) const UINT8 UnalignedGuidBytes[17] = {0,    0x61, 0xDF, 0xE4, 0x8B, 0xCA,
                                                 0x93, 0xD2, 0x11, 0xAA, 0x0D, 0x00,
                                                 0xE0, 0x98, 0x03, 0x2B, 0x8C};
// The array is aligned to 8, so adding 1 is certain to give an odd address. Byte 0 is only
// padding, and the first three fields follow low byte first, 61 DF E4 8B being 0x8BE4DF61. The
// pointer stays a VOID pointer because an EFI_GUID lvalue may not be used at this address.
const VOID *const UnalignedGuid = UnalignedGuidBytes + 1;
// Month, day, hour and minute are single digits here, so the expected "03/07/2024  09:05" proves
// the padding to two digits. The 30 seconds must not appear in the text.
const EFI_TIME Time = {2024, 3, 7, 9, 5, 30, 0, 0, 0, 0, 0};
// These are not real dates: they are the largest values the fields can store, and they give the
// longest time text, 22 characters.
const EFI_TIME LargeTime = {65535, 255, 255, 255, 255, 0, 0, 0, 0, 0, 0};
const EFI_TIME EarlyTime = {999, 1, 2, 3, 4, 59, 0, 0, 0, 0, 0};

// The magnitude of this value, 9223372036854775808, is one more than INT64 can hold, so negating
// it as a signed number would overflow.
constexpr INT64 SmallestInt64 = std::numeric_limits<INT64>::min();
// It has 20 digits, and grouping adds 6 commas. The 26 characters leave 4 blanks in the row with
// width 30.
constexpr UINT64 LargestUint64 = std::numeric_limits<UINT64>::max();
// Star widths are passed as UINTN, so a negative one arrives as a wrapped value that must be read
// as signed. Unlike in C's printf, it does not ask for left alignment: "%-*d|" with this width and
// 42 gives "42|", with no fill on either side.
constexpr UINTN MinusFive = static_cast<UINTN>(-5);

struct DirectiveCase {
  const char *Format;
  // The arguments of the row. Both tests use the same call again for each pairing and buffer size,
  // so running it must not use it up.
  FormatCall Call;
  // Its length is also the expected return value and count, so line ends have to be written out as
  // they are printed: "a\nb" expects the four characters of "a\r\nb".
  const char *Expected;
  // Shown only in the failure trace of the first test; it may be empty and has no effect on the
  // outcome.
  const char *Reason;
};

// The format as a C literal would spell it, so that a line end in it stays on one line.
void PrintTo(const DirectiveCase &Case, std::ostream *Out) {
  *Out << '"';
  // googletest finds this function by argument-dependent lookup when it prints a row; without it
  // the struct would be dumped as raw bytes.
  for (const char *Character = Case.Format; *Character != 0; ++Character) {
    if (*Character == '\n') {
      *Out << "\\n";
    } else if (*Character == '\r') {
      *Out << "\\r";
    } else {
      *Out << *Character;
    }
  }
  *Out << '"';
}

// Precision is applied first, then the sign, then the width: "%5.3d" with -7 grows from 7 to 007,
// to -007, and takes one blank to reach 5. For texts the precision both cuts and fills, so
// "%7.5s|" with "ab" gets three blanks from the precision and two from the width. Row order
// matters to the test names only: a row whose spelled name repeats an earlier one is numbered by
// its position among them, so inserting a row can rename later ones.
const DirectiveCase DirectiveCases[] = {
    // Numbers: width, alignment, zero fill, precision and sign prefixes.
    {"%5d", WITH(42), "   42", ""},
    {"%-5d|", WITH(42), "42   |", ""},
    {"%05d", WITH(-42), "-0042", "zero fill counts the sign in the width"},
    {"%.5d", WITH(-42), "-00042", "precision does not count the sign"},
    {"%+d", WITH(42), "+42", ""},
    {"% d", WITH(42), " 42", ""},
    {"%+ d", WITH(42), "+42", "plus wins over blank"},
    {"% +d", WITH(42), "+42", "plus wins over blank in either order"},
    {"%+d", WITH(-42), "-42", ""},
    {"%d", WITH(std::numeric_limits<INT32>::min()), "-2147483648", ""},
    {"%+u", WITH(5u), "5", "unsigned drops a plus request"},
    {"% u", WITH(5u), " 5", "unsigned keeps a blank request"},
    {"%+x", WITH(0x1Fu), "+1F", "hexadecimal keeps a plus request"},
    {"%x and %X", WITH(0x1Fu, 0x1Fu), "1F and 1F", "digits are always upper case"},
    {"%8X", WITH(0x1Fu), "0000001F", "X zero-fills its width"},
    {"%-8X|", WITH(0x1Fu), "1F      |", "left-aligned X fills with blanks"},
    {"%8.3X", WITH(0x1Fu), "     01F", "a precision replaces the zero fill of X"},
    {"%8x", WITH(0x1Fu), "      1F", ""},
    {"%08x", WITH(0x1Fu), "0000001F", ""},
    {"%x", WITH(-1), "FFFFFFFF", "32 bits without l"},
    {"%u", WITH(-1), "4294967295", ""},
    {"%lu", WITH(LargestUint64), "18446744073709551615", ""},
    {"%lx", WITH(UINT64{0x123456789ABCDEF0}), "123456789ABCDEF0", ""},
    {"%ld", WITH(SmallestInt64), "-9223372036854775808", ""},
    {"%Ld", WITH(INT64{-1}), "-1", "L is l"},
    {"%p", WITH(UINT64{0x1234}), "1234", ""},
    {"%16p", WITH(UINT64{0x1234}), "0000000000001234", "p zero-fills its width"},
    {"%+ p", WITH(UINT64{0x1234}), "1234", "p drops sign requests"},
    {"%p", WITH(UINT64{0xFEDCBA9876543210}), "FEDCBA9876543210", "p is always 64 bits"},
    {"%.0d", WITH(0), "", "zero precision and zero value print nothing"},
    {"%+.0d", WITH(0), "+", "the prefix survives an empty number"},
    {"%5.0d", WITH(0), "     ", ""},
    {"%.0x", WITH(0u), "", ""},
    {"%.0d", WITH(3), "3", ""},
    {"%.3d", WITH(7), "007", ""},
    {"%5.3d", WITH(-7), " -007", ""},
    {"%-6.3d|", WITH(7), "007   |", ""},
    {"%010.3d", WITH(7), "       007", "a precision turns the zero fill of the width off"},
    {"%-05d|", WITH(42), "42   |", "left-align turns zero fill off"},
    {"%0d", WITH(42), "42", "zero width"},
    {"%2d", WITH(12345), "12345", "a width smaller than the number"},
    // Grouping.
    {"%,d", WITH(1234567), "1,234,567", ""},
    {"%,d", WITH(-1234), "-1,234", ""},
    {"%,d", WITH(123), "123", "no separator in front"},
    {"%,d", WITH(123456), "123,456", "no separator in front of a full group"},
    {"%,u", WITH(1000u), "1,000", ""},
    {"%,010d", WITH(1234567), " 1,234,567", "blank fill, not zero fill"},
    {"%0,10d", WITH(1234567), " 1,234,567", "grouping turns zero fill off in either order"},
    {"%,5.3d", WITH(7), "    7", "precision ignored with grouping"},
    {"%,.0d", WITH(0), "0", "a zero precision is ignored with grouping too"},
    {"%,+d", WITH(1000), "+1,000", ""},
    {"%,x", WITH(0x12345u), "12345", "hexadecimal ignores grouping"},
    {"%,05x", WITH(0x1Fu), "0001F", "and keeps its zero fill"},
    {"%,lu", WITH(LargestUint64), "18,446,744,073,709,551,615", "the longest grouped number"},
    {"%,ld", WITH(SmallestInt64), "-9,223,372,036,854,775,808", "the longest with a sign"},
    {"%30,lu|", WITH(LargestUint64), "    18,446,744,073,709,551,615|", ""},
    // Texts.
    {"%s", WITH(Hello), "hello", ""},
    {"%S", WITH(Hello), "hello", ""},
    {"%a", WITH(NarrowHello), "hello", ""},
    {"%.2s", WITH(Hello), "he", ""},
    {"%.2a", WITH(NarrowHello), "he", ""},
    {"%.s", WITH(Hello), "h", "a bare dot leaves the precision at 1"},
    {"%.0s|", WITH(Hello), "|", ""},
    {"%.5s", WITH(Ab), "   ab", "a precision fills a text on the left"},
    {"%-5s|", WITH(Ab), "ab   |", ""},
    {"%5s", WITH(Ab), "   ab", ""},
    {"%-.5s|", WITH(Ab), "   ab|", "the precision fill comes before the text even left-aligned"},
    {"%7.5s|", WITH(Ab), "     ab|", ""},
    {"%-7.1s|", WITH(Ab), "a      |", ""},
    {"%s", WITH(NullWide), "<null string>", ""},
    {"%a", WITH(NullNarrow), "<null string>", ""},
    {"%.4s", WITH(NullWide), "<nul", "the placeholder is cut like any text"},
    {"%15s", WITH(NullWide), "  <null string>", ""},
    {"[%s]", WITH(u""), "[]", ""},
    {"[%3s]", WITH(u""), "[   ]", ""},
    // Characters.
    {"%c", WITH(0x41), "A", ""},
    {"%3c", WITH(0x41), "  A", ""},
    {"%.3c", WITH(0x41), "  A", ""},
    {"%-3c|", WITH(0x41), "A  |", ""},
    {"%c", WITH(0), " ", "a zero character is one blank"},
    {"%c", WITH(0x10041), "A", "only the low 16 bits count"},
    // Literal characters and the end of the format.
    {"%%", WITH(), "%", ""},
    {"%5%", WITH(), "    %", ""},
    {"%-3%|", WITH(), "%  |", ""},
    {"%q", WITH(), "q", "an unknown conversion prints itself"},
    {"ab%", WITH(), "ab", "a percent at the end prints nothing"},
    {"ab%5", WITH(), "ab     ", "only the width fill of an unfinished directive"},
    {"ab%-5", WITH(), "ab     ", ""},
    {"ab%.3", WITH(), "ab", "an unfinished directive has no body"},
    {"%d%%%d", WITH(1, 2), "1%2", ""},
    // Line ends.
    {"a\nb", WITH(), "a\r\nb", ""},
    {"a\r\nb", WITH(), "a\r\nb", ""},
    {"a\n\rb", WITH(), "a\r\nb", ""},
    {"a\rb", WITH(), "a\rb", ""},
    {"a\n\nb", WITH(), "a\r\n\r\nb", "two line feeds are two line ends"},
    {"a\r\rb", WITH(), "a\r\rb", ""},
    {"\n", WITH(), "\r\n", ""},
    {"%3\n|", WITH(), " \r\n|", "a line end in a directive takes its width"},
    {"%\r\n|", WITH(), "\r\n|", ""},
    // Widths and precisions from the arguments.
    {"%*d", WITH(UINTN{6}, 42), "    42", ""},
    {"%*d", WITH(MinusFive, 42), "42", "a negative width gives no fill"},
    {"%0*d", WITH(MinusFive, 42), "42", "nor zero fill"},
    {"%-*d|", WITH(MinusFive, 42), "42|", ""},
    {"%0*d", WITH(UINTN{6}, -42), "-00042", ""},
    {"%.*s", WITH(UINTN{3}, Hello), "hel", ""},
    {"%*.*d", WITH(UINTN{6}, UINTN{3}, 7), "   007", ""},
    {"%3*d", WITH(UINTN{6}, 42), "    42", "a later width replaces an earlier one"},
    {"%*3d", WITH(UINTN{6}, 42), " 42", ""},
    {"%.5.2s", WITH(Hello), "he", "a later precision replaces an earlier one"},
    // Status names.
    {"%r", WITH(EFI_SUCCESS), "Success", ""},
    {"%r", WITH(EFI_STATUS{1}), "Warning Unknown Glyph", ""},
    {"%r", WITH(EFI_STATUS{5}), "Warning Stale Data", ""},
    {"%r", WITH(EFI_STATUS{6}), "00000006", "a warning above 5 has no name"},
    {"%r", WITH(EFI_LOAD_ERROR), "Load Error", ""},
    {"%r", WITH(EFI_NOT_FOUND), "Not Found", ""},
    {"%r", WITH(EncodeError(13)), "Media changed", ""},
    {"%r", WITH(EncodeError(25)), "Incompatible Version", ""},
    {"%r", WITH(EncodeError(29)), "Reserved (29)", ""},
    {"%r", WITH(EncodeError(33)), "Compromised Data", ""},
    {"%r", WITH(EncodeError(34)), "00000022", ""},
    {"%r", WITH(MAX_BIT), "00000000", "a bare top bit has no name"},
    {"%r", WITH(EFI_STATUS{0x1234567890}), "34567890", "the low 32 bits of an unnamed status"},
    {"%-12r|", WITH(EFI_NOT_FOUND), "Not Found   |", ""},
    {"%.3r", WITH(EFI_NOT_FOUND), "Not", ""},
    // GUID and time.
    {"%g", WITH(&Guid), "8BE4DF61-93CA-11D2-AA0D-00E098032B8C", ""},
    {"%g", WITH(UnalignedGuid), "8BE4DF61-93CA-11D2-AA0D-00E098032B8C", "a GUID at an odd address"},
    {"%g", WITH(NullGuid), "<null guid>", ""},
    {"%.8g", WITH(&Guid), "8BE4DF61", ""},
    {"%40g|", WITH(&Guid), "    8BE4DF61-93CA-11D2-AA0D-00E098032B8C|", ""},
    {"%t", WITH(&Time), "03/07/2024  09:05", ""},
    {"%t", WITH(&LargeTime), "255/255/65535  255:255", "every field at its largest"},
    {"%t", WITH(&EarlyTime), "01/02/0999  03:04", "a year below 1000 still has four digits"},
    {"%t", WITH(NullTime), "<null time>", ""},
    {"%.5t", WITH(&Time), "03/07", ""},
    // Everything together, arguments taken in order.
    {"Pci(0x%x,0x%x)", WITH(0x1Fu, 7u), "Pci(0x1F,0x7)", ""},
    {"%a|%s|%c|%d|%r|%g", WITH(NarrowHello, Ab, 0x5A, -3, EFI_UNSUPPORTED, &Guid),
     "hello|ab|Z|-3|Unsupported|8BE4DF61-93CA-11D2-AA0D-00E098032B8C", ""},
};

class DirectiveTable : public ::testing::TestWithParam<DirectiveCase> {};

// Checks the uncut output. The fixture holds no state, so rows can run in any order or alone.
TEST_P(DirectiveTable, ProducesItsTextAndCountOnlyModeAgrees) {
  const DirectiveCase &Case = GetParam();
  const FormatText Format{std::string(Case.Format)};
  const std::u16string Expected = Widen(Case.Expected);
  for (UINTN Flags : EveryCharacterSize) {
    SCOPED_TRACE(testing::Message() << "flags 0x" << std::hex << Flags << ": " << Case.Reason);
    // 256 characters is more than any expected text in the table needs with its terminator, so
    // nothing is cut here.
    const Formatted Result = FormatGuarded(Case.Call, Flags, Format.For(Flags), 256);
    EXPECT_EQ(Result.Text, Expected);
    // The returned length leaves out the terminator.
    EXPECT_EQ(Result.Returned, Expected.size());
    EXPECT_TRUE(Result.Terminated);
    EXPECT_TRUE(Result.OutsideUntouched);
    // Count-only mode must report the same length, again without the terminator, so a caller
    // sizing a buffer from it has to add one.
    EXPECT_EQ(CountOnly(Case.Call, Flags, Format.For(Flags)), Expected.size());
  }
}

TEST_P(DirectiveTable, CutsItsTextAtEverySmallerBufferAndTerminatesIt) {
  const DirectiveCase &Case = GetParam();
  const FormatText Format{std::string(Case.Format)};
  const std::u16string Expected = Widen(Case.Expected);
  for (UINTN Flags : EveryCharacterSize) {
    // Size 0 is left out because the engine refuses it, and BufferSize - 1 would wrap. The last
    // size, equal to the text's length, is the largest that still loses a character to the
    // terminator. A row that expects an empty text makes no pass at all.
    for (UINTN BufferSize = 1; BufferSize <= Expected.size(); ++BufferSize) {
      // std::hex stays in force on the stream, so without std::dec a buffer size of 16 would be
      // shown as 10.
      SCOPED_TRACE(testing::Message() << "flags 0x" << std::hex << Flags << std::dec
                                      << ", buffer size " << BufferSize);
      const Formatted Result = FormatGuarded(Case.Call, Flags, Format.For(Flags), BufferSize);
      // The cut is made by characters, even inside a line end: the format "\n" with a buffer of 2
      // leaves only "\r" and the terminator.
      EXPECT_EQ(Result.Text, Expected.substr(0, BufferSize - 1));
      // A cut output returns what was written, not the length the whole text would have had; only
      // count-only mode gives that.
      EXPECT_EQ(Result.Returned, BufferSize - 1);
      EXPECT_TRUE(Result.Terminated);
      EXPECT_TRUE(Result.OutsideUntouched);
    }
  }
}

// A row's name in the test list: its format spelled out and the letters and digits of its
// text, "%-5d|" giving "42   |" is Pct_Minus_5d_Bar_Is_42; a name that an earlier row has
// already taken gets the count of its kind after it.
std::string SpelledName(const DirectiveCase &Case) {
  // googletest accepts only letters, digits and underscores in parameter names, so each other
  // character needs a word. One that is not in this map falls back to "Char" and its decimal code.
  static const std::map<char, std::string> Words = {
      {'%', "Pct"},         {'-', "Minus"},        {'+', "Plus"},      {' ', "Blank"},
      {'.', "Dot"},         {'*', "Star"},         {',', "Comma"},     {'|', "Bar"},
      {'\n', "LF"},         {'\r', "CR"},          {'(', "LeftParen"}, {')', "RightParen"},
      {'[', "LeftBracket"}, {']', "RightBracket"}, {'/', "Slash"},     {':', "Colon"},
      {'#', "Hash"},        {'=', "Equals"},
  };
  std::string Name;
  // True while the last thing added was a letter or digit of the format.
  bool InWord = false;
  for (const char *Character = Case.Format; *Character != 0; ++Character) {
    // The cast is needed because isalnum is undefined for negative values other than EOF, which a
    // signed char can hold.
    if (std::isalnum(static_cast<unsigned char>(*Character)) != 0) {
      Name += *Character;
      InWord = true;
      continue;
    }
    const auto Word = Words.find(*Character);
    // A symbol's word always leaves an underscore behind it, so one goes in front only after
    // letters or digits. For "%-5d|" the name grows as "Pct_", "Pct_Minus_", "Pct_Minus_5d",
    // "Pct_Minus_5d_Bar_", and the last underscore is removed after the loop.
    Name += (Name.empty() || !InWord ? "" : "_");
    Name += Word != Words.end() ? Word->second : "Char" + std::to_string(*Character);
    Name += "_";
    InWord = false;
  }
  if (!Name.empty() && Name.back() == '_') {
    Name.pop_back();
  }
  std::string Shown;
  // The limit counts kept characters, not those skipped, so the GUID text stops after 20
  // hexadecimal digits, as 8BE4DF6193CA11D2AA0D.
  for (const char *Character = Case.Expected; *Character != 0 && Shown.size() < 20; ++Character) {
    if (std::isalnum(static_cast<unsigned char>(*Character)) != 0) {
      Shown += *Character;
    }
  }
  // A text without letters or digits counts as blank, whether it is empty, all fill or a sign:
  // "%%" becomes Pct_Pct_Is_Blank.
  return Name + "_Is_" + (Shown.empty() ? "Blank" : Shown);
}

std::string RowName(const testing::TestParamInfo<DirectiveCase> &Info) {
  const std::string Name = SpelledName(Info.param);
  int Earlier = 0;
  // Info.index can index DirectiveCases directly only because the suite is instantiated from that
  // same array in its own order. The comparison uses the names before any number is added.
  for (size_t Index = 0; Index < Info.index; ++Index) {
    Earlier += SpelledName(DirectiveCases[Index]) == Name ? 1 : 0;
  }
  // The name drops signs, so "%+d" with 42 and with -42 both spell Pct_Plus_d_Is_42, and the
  // second becomes Pct_Plus_d_Is_42_2. googletest rejects duplicate names within a suite.
  return Earlier == 0 ? Name : Name + "_" + std::to_string(Earlier + 1);
}

INSTANTIATE_TEST_SUITE_P(Directives, DirectiveTable, ::testing::ValuesIn(DirectiveCases), RowName);

// Where the character sizes differ: CHAR16 text into CHAR8 output keeps the low bytes, CHAR8
// text into CHAR16 output gains a zero high byte.
struct SizeCase {
  // CHAR16 here, unlike in DirectiveCase, because one format contains a character that does not
  // fit in a CHAR8.
  const char16_t *Format;
  FormatCall Call;
  std::u16string Wide; // the CHAR16 output; CHAR8 output holds its low bytes
  const char *Reason;
};

// The low bytes are 0x41, 0x62 and 0x3A, so CHAR8 output reads "Ab:".
const CHAR16 Marks[] = u"\u0141b\u263A";
// The bytes are above 0x7F on purpose: widening by sign extension would turn 0xE9 into 0xFFE9
// instead of the expected 0x00E9.
const CHAR8 HighBytes[] = "\xE9t\xE9";

const SizeCase SizeCases[] = {
    {u"%s", WITH(Marks), u"\u0141b\u263A", "CHAR16 text keeps its low bytes in CHAR8 output"},
    {u"%c", WITH(0x263A), u"\u263A", ""},
    {u"%a", WITH(HighBytes), u"\u00E9t\u00E9", "CHAR8 text widens with a zero high byte"},
    {u"\u2041=%d", WITH(1), u"\u2041=1", "a CHAR16 format character is a CHAR16 item"},
};

TEST(CharacterSizes, ConvertEachCharacterToTheOutputSize) {
  for (const SizeCase &Case : SizeCases) {
    // Both choices have a CHAR16 format, since these formats cannot all be given as CHAR8; only
    // the output size changes between them.
    for (UINTN Flags : {FlagWideFormat, WideBoth}) {
      SCOPED_TRACE(testing::Message() << "flags 0x" << std::hex << Flags << ": " << Case.Reason);
      const FormatText Format{std::u16string(Case.Format)};
      const std::u16string Expected = AsOutput(Case.Wide, Flags);
      const Formatted Result = FormatGuarded(Case.Call, Flags, Format.For(Flags), 64);
      EXPECT_EQ(Result.Text, Expected);
      EXPECT_EQ(Result.Returned, Expected.size());
      EXPECT_TRUE(Result.OutsideUntouched);
      EXPECT_EQ(CountOnly(Case.Call, Flags, Format.For(Flags)), Expected.size());
    }
  }
}

} // namespace
} // namespace print_test
