// The engine at its edges: numbers in wide fields and around the zeros the scratch area holds,
// digits on either side of every power of the radix, and literal runs and texts of characters
// that a careless word test would take for special ones or for terminators. Every row runs with
// the four pairings of CHAR8 and CHAR16 format and output, with a large buffer and with every
// smaller one, and count-only mode must agree.
#include "FormatHarness.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <sstream>
#include <string>

namespace print_test {
namespace {

struct EdgeCase {
  std::string Format;
  FormatCall Call;
  std::string Expected;
  const char *Reason;
};

std::string Blanks(size_t Count) {
  return std::string(Count, ' ');
}

std::string Zeros(size_t Count) {
  return std::string(Count, '0');
}

constexpr INT64 SmallestInt64 = std::numeric_limits<INT64>::min();
constexpr UINT64 LargestUint64 = std::numeric_limits<UINT64>::max();

const EdgeCase NumberFieldCases[] = {
    {"%32d", WITH(-42), Blanks(29) + "-42", "a field much wider than its number"},
    {"%33d", WITH(-42), Blanks(30) + "-42", ""},
    {"%032d", WITH(-42), "-" + Zeros(29) + "42", "zero fill after the sign"},
    {"%033d", WITH(-42), "-" + Zeros(30) + "42", ""},
    {"%-32x|", WITH(0x1Fu), "1F" + Blanks(30) + "|", ""},
    {"%-33x|", WITH(0x1Fu), "1F" + Blanks(31) + "|", ""},
    {"%32X", WITH(0x1Fu), Zeros(30) + "1F", "X zero-fills a wide field too"},
    {"%-32X|", WITH(0x1Fu), "1F" + Blanks(30) + "|", "left-aligned X fills with blanks"},
    {"%032lx", WITH(UINT64{0xFEDCBA9876543210}), Zeros(16) + "FEDCBA9876543210",
     "the longest hexadecimal digits with the most zeros before them"},
    {"%-32lx|", WITH(UINT64{0xFEDCBA9876543210}), "FEDCBA9876543210" + Blanks(16) + "|",
     "and the most blanks after them"},
    {"%32lu", WITH(LargestUint64), Blanks(12) + "18446744073709551615",
     "the longest decimal digits"},
    {"%-32ld|", WITH(SmallestInt64), "-9223372036854775808" + Blanks(12) + "|",
     "the longest signed number left-aligned"},
    {"%032ld", WITH(SmallestInt64), "-" + Zeros(12) + "9223372036854775808", ""},
    {"%1d", WITH(-42), "-42", "a width narrower than the number"},
    {"%0d", WITH(7), "7", "a zero width"},
    {"%063d", WITH(7), Zeros(62) + "7", "zeros that still fit the scratch area"},
    {"%064d", WITH(7), Zeros(63) + "7", "one zero more goes in pieces"},
    {"%+064d", WITH(7), "+" + Zeros(62) + "7", "and with a sign"},
    {"%-64d|", WITH(-7), "-7" + Blanks(62) + "|", ""},
    {"%lu|%ld", WITH(LargestUint64, SmallestInt64), "18446744073709551615|-9223372036854775808",
     "the longest plain decimal numbers"},
    {"%08x|%08X|%08x|%08x", WITH(0x1E240u, 0xFFFFFFFFu, 0u, 0xABCu),
     "0001E240|FFFFFFFF|00000000|00000ABC", "eight zero-filled hexadecimal digits of 32 bits"},
    {"%08lx|%8p|%08d", WITH(UINT64{0x123456789}, reinterpret_cast<VOID *>(0x1E240), 0x1E240),
     "123456789|0001E240|00123456",
     "more than 32 bits, a pointer and a decimal number in the same width"},
    {"%-08x|%8x|%07x", WITH(0x1E240u, 0x1E240u, 0x1E240u), "1E240   |   1E240|001E240",
     "left-aligned, blank-filled and one digit narrower"},
    {"%.32d", WITH(-42), "-" + Zeros(30) + "42", "a long precision"},
    {"%.33d", WITH(-42), "-" + Zeros(31) + "42", ""},
    {"%.32lx", WITH(UINT64{0xFEDCBA9876543210}), Zeros(16) + "FEDCBA9876543210",
     "the longest hexadecimal digits with the most zeros of a precision"},
    {"%.3d", WITH(-12345), "-12345", "a precision below the digits"},
    {"%.5lu|%.6lu|%.5d|%.6d", WITH(UINT64{12345}, UINT64{12345}, -12345, -12345),
     "12345|012345|-12345|-012345", "five digits and a precision on either side of their count"},
    {"%.5X|%.2p", WITH(0x1Fu, nullptr), "0001F|00", "p fills with zeros only a width"},
    {"<%.*lu,%.*d>", WITH(UINTN{0}, UINT64{0}, UINTN{0}, 0), "<,>",
     "a precision of 0 prints no digit for 0"},
    {"<%.*lu,%.*d>", WITH(UINTN{1}, UINT64{115200}, UINTN{1}, 8), "<115200,8>", ""},
    {"%.0x|%.0u", WITH(0u, 3u), "|3", ""},
    {"%c%c|%c", WITH(UINT32{'N'}, UINT32{0}, UINT32{0x10041}), "N |A",
     "a zero character is a blank, and only the low half of the argument counts"},
};

// Characters at and above the quick tests' alarms: CHAR8 bytes from 0xA6 (0x80 plus "&") and
// above 0x80, CHAR16 characters from 0x8026; and characters below "&" that are no special ones.
const std::u16string HighLiterals = u"\u00A6\u00FF\u00E9!\"#$ \u0080\u00A5wxyz";
const std::u16string WideHighLiterals = u"\u8026\uFFFF\u8000!#\u80A6 abc\u8001\u7FFFd";
const std::string HighNarrowText(40, '\xE9');
const std::u16string HighWideText(40, u'\u8080');

struct WideEdgeCase {
  std::u16string Format;
  FormatCall Call;
  std::u16string Wide; // the CHAR16 output; CHAR8 output holds its low bytes
  UINTN Flags;         // the pairings the row runs in
  const char *Reason;
};

const WideEdgeCase AlarmCases[] = {
    {HighLiterals + u"%d" + HighLiterals, WITH(5), HighLiterals + u"5" + HighLiterals, 0,
     "literal words with high bytes and low characters"},
    {WideHighLiterals + u"%d" + WideHighLiterals, WITH(5),
     WideHighLiterals + u"5" + WideHighLiterals, FlagWideFormat,
     "literal words with high CHAR16 characters"},
    {u"PciRoot(0x%x)/Pci(0x1F,0x2)/Sata(0x0,0xFFFF,0x0)/HD(1,MBR,%%\r\nABCDEFGHIJK LMNOPQRSTU%d",
     WITH(0u, 5),
     u"PciRoot(0x0)/Pci(0x1F,0x2)/Sata(0x0,0xFFFF,0x0)/HD(1,MBR,%\r\nABCDEFGHIJK LMNOPQRSTU5", 0,
     "long literal runs ended by each special character at several places in a word"},
    {u"<%s|%s|%s|%s>", WITH(u"", u"1", u"12", u"\u80A6"), u"<|1|12|\u80A6>", FlagWideFormat,
     "CHAR16 texts of no, one and two characters"},
    {u"<%a|%a|%a>", WITH("", "1", "12"), u"<|1|12>", 0, "the same for CHAR8 texts"},
    {u"<%a>", WITH(HighNarrowText.c_str()), u"<" + std::u16string(40, u'\u00E9') + u">", 0,
     "a text of high bytes, none of them a terminator"},
    {u"<%s>", WITH(reinterpret_cast<const CHAR16 *>(HighWideText.c_str())),
     u"<" + HighWideText + u">", FlagWideFormat, "the same for CHAR16 text"},
};

// The values of the power-of-ten rows, read by a call without captures.
UINT64 CurrentUnsigned = 0;
INT64 CurrentSigned = 0;

void CheckEverywhere(const std::u16string &Expected, FormatCall Call, UINTN Flags,
                     const VOID *Format) {
  const Formatted Whole = FormatGuarded(Call, Flags, Format, 256);
  EXPECT_EQ(Whole.Text, Expected);
  EXPECT_EQ(Whole.Returned, Expected.size());
  EXPECT_TRUE(Whole.Terminated && Whole.OutsideUntouched);
  EXPECT_EQ(CountOnly(Call, Flags, Format), Expected.size());
  for (UINTN BufferSize = 1; BufferSize <= Expected.size(); ++BufferSize) {
    SCOPED_TRACE(testing::Message() << "buffer size " << BufferSize);
    const Formatted Cut = FormatGuarded(Call, Flags, Format, BufferSize);
    EXPECT_EQ(Cut.Text, Expected.substr(0, BufferSize - 1));
    EXPECT_EQ(Cut.Returned, BufferSize - 1);
    EXPECT_TRUE(Cut.Terminated && Cut.OutsideUntouched);
  }
}

TEST(FormatEdges, NumberFieldsFollowTheFillRulesOnEitherSideOfEachLimit) {
  for (const EdgeCase &Case : NumberFieldCases) {
    const FormatText Format{Case.Format};
    for (UINTN Flags : EveryCharacterSize) {
      SCOPED_TRACE(testing::Message()
                   << Case.Format << " flags 0x" << std::hex << Flags << ": " << Case.Reason);
      CheckEverywhere(Widen(Case.Expected), Case.Call, Flags, Format.For(Flags));
    }
  }
}

// Decimal numbers on either side of every power of ten, where the count of digits changes, with
// and without a sign.
TEST(FormatEdges, DecimalDigitsAroundEachPowerOfTen) {
  const FormatText Format{std::string("%lu|%ld|")};
  auto Call = [](VOID *Buffer, UINTN BufferSize, UINTN Flags, const VOID *Text) -> UINTN {
    return FormatFlagged(Buffer, BufferSize, Flags, Text, CurrentUnsigned, CurrentSigned);
  };
  UINT64 Power = 1;
  for (int Digits = 1; Digits <= 20; ++Digits, Power *= 10) {
    for (const UINT64 Value : {Power - 1, Power, Power + 1}) {
      CurrentUnsigned = Value;
      CurrentSigned = -static_cast<INT64>(Value & 0x7FFFFFFFFFFFFFFF);
      const std::string Expected =
          std::to_string(CurrentUnsigned) + "|" + std::to_string(CurrentSigned) + "|";
      for (UINTN Flags : EveryCharacterSize) {
        SCOPED_TRACE(testing::Message() << Expected << " flags 0x" << std::hex << Flags);
        CheckEverywhere(Widen(Expected), Call, Flags, Format.For(Flags));
      }
    }
  }
}

// Hexadecimal numbers on either side of every power of sixteen, where the count of digits
// changes, as 32-bit and as 64-bit arguments.
TEST(FormatEdges, HexadecimalDigitsAroundEachPowerOfSixteen) {
  const FormatText Format{std::string("%x|%lX|")};
  auto Call = [](VOID *Buffer, UINTN BufferSize, UINTN Flags, const VOID *Text) -> UINTN {
    return FormatFlagged(Buffer, BufferSize, Flags, Text, static_cast<UINT32>(CurrentUnsigned),
                         CurrentUnsigned);
  };
  UINT64 Power = 1;
  for (int Digits = 1; Digits <= 16; ++Digits, Power <<= 4) {
    for (const UINT64 Value : {Power - 1, Power, Power + 1}) {
      CurrentUnsigned = Value;
      std::ostringstream Expected;
      Expected << std::uppercase << std::hex << static_cast<UINT32>(Value) << "|" << Value << "|";
      for (UINTN Flags : EveryCharacterSize) {
        SCOPED_TRACE(testing::Message() << Expected.str() << " flags 0x" << std::hex << Flags);
        CheckEverywhere(Widen(Expected.str()), Call, Flags, Format.For(Flags));
      }
    }
  }
}

TEST(FormatEdges, CharactersThatRaiseTheQuickAlarmsAreCopiedAsTheyAre) {
  for (const WideEdgeCase &Case : AlarmCases) {
    const FormatText Format{Case.Format};
    const UINTN Pairings[] = {Case.Flags, Case.Flags | FlagWideOutput};
    for (UINTN Flags : Pairings) {
      SCOPED_TRACE(testing::Message() << "flags 0x" << std::hex << Flags << ": " << Case.Reason);
      CheckEverywhere(AsOutput(Case.Wide, Flags), Case.Call, Flags, Format.For(Flags));
    }
  }
}

} // namespace
} // namespace print_test
