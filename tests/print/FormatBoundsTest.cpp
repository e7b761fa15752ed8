// Bounds and modes of the format engine: refusals that write nothing, cut-off outputs, count-only
// mode with and without a buffer, huge widths and precisions, texts read no further than their
// precision, and the fill primitive.
#include "FormatHarness.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace print_test {
namespace {

constexpr UINTN Largest = 1000000;

TEST(FormatBounds, HelloWorldInSixCharactersKeepsHelloAndItsTerminator) {
  const FormatText Format{std::string("hello world")};
  for (UINTN Flags : EveryCharacterSize) {
    const Formatted Six = FormatGuarded(WITH(), Flags, Format.For(Flags), 6);
    EXPECT_EQ(Six.Text, u"hello");
    EXPECT_EQ(Six.Returned, 5u);
    EXPECT_TRUE(Six.Terminated && Six.OutsideUntouched);
    const Formatted One = FormatGuarded(WITH(), Flags, Format.For(Flags), 1);
    EXPECT_EQ(One.Returned, 0u);
    EXPECT_TRUE(One.Terminated && One.OutsideUntouched);
  }
}

// Calls the engine with a chosen buffer, size and format, and the argument 42.
struct RefusalCase {
  bool NullBuffer;
  UINTN BufferSize;
  UINTN Flags;
  bool NullFormat;
  const char *Reason;
};

const RefusalCase RefusalCases[] = {
    {false, 0, WideBoth, false, "no room for a terminator"},
    {false, Largest + 1, WideBoth, false, "buffer above the limit"},
    {false, Largest + 1, WideBoth | FlagCountOnly, false, "count-only with a size above the limit"},
    {true, 10, WideBoth, false, "writing mode with no buffer"},
    {false, 10, WideBoth, true, "no format"},
    {false, 0, WideBoth, true, "no format and no room"},
    {true, 0, WideBoth | FlagCountOnly, true, "count-only with no format"},
    {false, 10, FlagCountOnly, true, "count-only with a size and no format"},
};

TEST(FormatRefusals, ReturnZeroAndWriteNothing) {
  for (const RefusalCase &Case : RefusalCases) {
    SCOPED_TRACE(Case.Reason);
    const UINTN CharSize = (Case.Flags & FlagWideOutput) != 0 ? 2 : 1;
    std::vector<unsigned char> Bytes(32 * CharSize, GuardByte);
    static const CHAR16 WideFormat[] = u"%d";
    static const CHAR8 NarrowFormat[] = "%d";
    const VOID *Format = Case.NullFormat ? nullptr
                         : (Case.Flags & FlagWideFormat) != 0
                             ? static_cast<const VOID *>(WideFormat)
                             : NarrowFormat;
    // Sizes above the buffer are safe only because the engine must refuse them.
    const UINTN Result = FormatFlagged(Case.NullBuffer ? nullptr : Bytes.data(), Case.BufferSize,
                                       Case.Flags, Format, 42);
    EXPECT_EQ(Result, 0u);
    EXPECT_EQ(std::count(Bytes.begin(), Bytes.end(), GuardByte), std::ptrdiff_t(Bytes.size()));
  }
}

TEST(FormatRefusals, AFormatAboveTheLimitIsRefusedAndOneAtTheLimitIsNot) {
  for (UINTN Flags : EveryCharacterSize) {
    SCOPED_TRACE(Flags);
    const FormatText AtLimit{std::string(Largest, 'x')};
    const FormatText AboveLimit{std::string(Largest + 1, 'x')};
    EXPECT_EQ(CountOnly(WITH(), Flags, AtLimit.For(Flags)), Largest);
    EXPECT_EQ(CountOnly(WITH(), Flags, AboveLimit.For(Flags)), 0u);
    const Formatted Refused = FormatGuarded(WITH(), Flags, AboveLimit.For(Flags), 16);
    EXPECT_EQ(Refused.Returned, 0u);
    EXPECT_FALSE(Refused.Terminated);
    EXPECT_TRUE(Refused.OutsideUntouched);
    const Formatted Written = FormatGuarded(WITH(), Flags, AtLimit.For(Flags), Largest);
    EXPECT_EQ(Written.Returned, Largest - 1);
    EXPECT_TRUE(Written.Terminated && Written.OutsideUntouched);
  }
}

TEST(FormatCountOnly, MeasuresTheWholeTextAndWritesNothingEvenWithABuffer) {
  std::vector<CHAR16> Buffer(8, 0xA5A5);
  const UINTN Length =
      FormatFlagged(Buffer.data() + 1, 4, WideBoth | FlagCountOnly, u"ab%5s|%d", u"x", 12345);
  EXPECT_EQ(Length, 13u);
  EXPECT_EQ(std::count(Buffer.begin(), Buffer.end(), CHAR16{0xA5A5}), 8);
}

// Huge widths and precisions cost no more than the largest output could hold, and count-only
// mode still agrees with what a writing pass emits.
struct HugeFieldCase {
  const char *Format;
  FormatCall Call;
  UINTN Counted;
  const char *Reason;
};

const HugeFieldCase HugeFieldCases[] = {
    {"%*d", WITH(UINTN{1} << 62, 42), Largest, "width held at the largest buffer"},
    {"%0*d", WITH(UINTN{1} << 62, 42), Largest, "zero-filled width"},
    {"%-*d", WITH(UINTN{1} << 62, 42), Largest, "left-aligned width"},
    {"%0*d", WITH(static_cast<UINTN>(INT64_MIN), 42), 2, "the most negative width fills nothing"},
    {"%0*d", WITH(MAX_UINTN, 42), 2, "width -1 fills nothing"},
    {"%.*d", WITH(MAX_UINTN, 42), Largest, "precision held at the largest buffer"},
    {"%+.*d", WITH(MAX_UINTN, 42), Largest + 1, "with the sign beyond the precision"},
    {"%.*s", WITH(MAX_UINTN, u"hello"), Largest, "text precision"},
    {"%99999999999999999999999d", WITH(42), Largest, "a width in the format held too"},
    {"%.99999999999999999999999d", WITH(42), Largest, "a precision in the format held too"},
    {"%*d%*d", WITH(MAX_UINTN >> 1, 1, MAX_UINTN >> 1, 2), 2 * Largest, "two huge widths"},
};

TEST(FormatHugeFields, AreHeldAtTheLargestBufferInBothModes) {
  for (const HugeFieldCase &Case : HugeFieldCases) {
    for (UINTN Flags : {UINTN{0}, WideBoth}) {
      SCOPED_TRACE(testing::Message() << Case.Format << " flags " << Flags << ": " << Case.Reason);
      const FormatText Format{std::string(Case.Format)};
      const UINTN Counted = CountOnly(Case.Call, Flags, Format.For(Flags));
      EXPECT_EQ(Counted, Case.Counted);
      // The largest buffer takes all the text it can hold.
      const Formatted Written = FormatGuarded(Case.Call, Flags, Format.For(Flags), Largest);
      EXPECT_EQ(Written.Returned, std::min(Counted, Largest - 1));
      EXPECT_TRUE(Written.Terminated && Written.OutsideUntouched);
    }
  }
}

// A text placed so that its last character ends a readable page: reading one character past it
// faults, in every build.
class PageEndText {
public:
  PageEndText(const void *Characters, size_t Size) {
    PageSize = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    Mapping = static_cast<unsigned char *>(
        mmap(nullptr, 2 * PageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    EXPECT_NE(Mapping, MAP_FAILED);
    mprotect(Mapping + PageSize, PageSize, PROT_NONE);
    Start = Mapping + PageSize - Size;
    std::memcpy(Start, Characters, Size);
  }
  ~PageEndText() { munmap(Mapping, 2 * PageSize); }
  [[nodiscard]] const VOID *Text() const { return Start; }

private:
  size_t PageSize;
  unsigned char *Mapping;
  unsigned char *Start;
};

TEST(FormatTextPrecision, ReadsNoCharacterPastThePrecision) {
  const CHAR16 Wide[3] = {u'a', u'b', u'c'};
  const CHAR8 Narrow[3] = {'a', 'b', 'c'};
  const PageEndText WideText(Wide, sizeof(Wide));
  const PageEndText NarrowText(Narrow, sizeof(Narrow));
  struct Row {
    const CHAR16 *Format;
    const VOID *Text;
    const char16_t *Expected;
  };
  const Row Rows[] = {
      {u"%.3s", WideText.Text(), u"abc"},     {u"%5.3s", WideText.Text(), u"  abc"},
      {u"%-5.3s", WideText.Text(), u"abc  "}, {u"%.2s", WideText.Text(), u"ab"},
      {u"%.3a", NarrowText.Text(), u"abc"},   {u"%5.3a", NarrowText.Text(), u"  abc"},
  };
  for (const Row &Case : Rows) {
    SCOPED_TRACE(testing::Message() << std::u16string(Case.Format).size());
    CHAR16 Buffer[16];
    EXPECT_EQ(FormatFlagged(Buffer, 16, WideBoth, Case.Format, Case.Text),
              std::u16string(Case.Expected).size());
    EXPECT_EQ(std::u16string(Buffer), Case.Expected);
    EXPECT_EQ(FormatFlagged(nullptr, 0, WideBoth | FlagCountOnly, Case.Format, Case.Text),
              std::u16string(Case.Expected).size());
  }
  CHAR16 Buffer[16];
  EXPECT_EQ(FormatFlagged(Buffer, 16, WideBoth, u"%.*s", UINTN{3}, WideText.Text()), 3u);
  EXPECT_EQ(std::u16string(Buffer), u"abc");
}

// Texts and formats are measured sixteen bytes at a time, up to the aligned block that holds
// their terminator. Here that block is the last one of a readable page: the terminator sits at
// each place in it, after texts of every length from empty to several blocks and at both
// parities of a CHAR16 text, and the block's bytes after the terminator are letters that would
// show up if the terminator were missed. Reading the next block faults.
constexpr UINTN BlockSize = 16;

struct BlockEndCase {
  const char16_t *Format;
  UINTN BufferSize;
  const char *Reason;
};

const BlockEndCase BlockEndCases[] = {
    {u"%s", 256, "copied as it is measured"},
    {u"[%-40s]", 256, "measured, then filled after"},
    {u"[%40s]", 256, "measured, then filled before"},
    {u"%s", 6, "copied until the buffer is full, the rest measured"},
};

// Body, a terminator Place characters into the page's last block, then letters to the end of
// the page, as bytes of CharSize each; with Odd one letter byte more, so that CHAR16 characters
// sit at odd addresses and straddle blocks.
std::vector<unsigned char> EndingAtPageEnd(const std::u16string &Body, UINTN Place, UINTN CharSize,
                                           bool Odd = false) {
  std::u16string Characters = Body;
  Characters.push_back(0);
  Characters.append(BlockSize / CharSize - 1 - Place, u'Z');
  std::vector<unsigned char> Bytes;
  for (char16_t Character : Characters) {
    Bytes.push_back(static_cast<unsigned char>(Character));
    if (CharSize == 2) {
      Bytes.push_back(static_cast<unsigned char>(Character >> 8));
    }
  }
  if (Odd) {
    Bytes.push_back('Z');
  }
  return Bytes;
}

std::u16string Letters(UINTN Length) {
  std::u16string Text;
  for (UINTN Index = 0; Index < Length; ++Index) {
    Text.push_back(static_cast<char16_t>(u'a' + Index % 26));
  }
  return Text;
}

TEST(FormatBlockReads, StopAtTheBlockThatHoldsTheTerminator) {
  // Character size 3 stands for CHAR16 at odd addresses.
  for (UINTN Layout : {UINTN{1}, UINTN{2}, UINTN{3}}) {
    const UINTN CharSize = Layout == 1 ? 1 : 2;
    for (UINTN Place = 0; Place < BlockSize / CharSize; ++Place) {
      for (UINTN Length = 0; Length <= 40; ++Length) {
        const std::u16string Expected = Letters(Length);
        const std::vector<unsigned char> Bytes =
            EndingAtPageEnd(Expected, Place, CharSize, Layout == 3);
        const PageEndText Text(Bytes.data(), Bytes.size());
        const std::u16string Blanks(40 - Length, u' ');
        for (const BlockEndCase &Case : BlockEndCases) {
          SCOPED_TRACE(testing::Message() << "layout " << Layout << ", terminator at " << Place
                                          << ", length " << Length << ": " << Case.Reason);
          std::u16string Format = Case.Format;
          if (CharSize == 1) {
            Format[Format.find(u's')] = u'a';
          }
          const std::u16string Shown = Format.size() <= 2 ? Expected
                                       : Format.find(u'-') != Format.npos
                                           ? u"[" + Expected + Blanks + u"]"
                                           : u"[" + Blanks + Expected + u"]";
          std::vector<CHAR16> Buffer(Case.BufferSize, 0xA5A5);
          const UINTN Written =
              FormatFlagged(Buffer.data(), Case.BufferSize, WideBoth, Format.c_str(), Text.Text());
          const UINTN Fits = std::min<UINTN>(Shown.size(), Case.BufferSize - 1);
          EXPECT_EQ(Written, Fits);
          EXPECT_EQ(std::u16string(Buffer.data(), Written), Shown.substr(0, Fits));
          EXPECT_EQ(
              FormatFlagged(nullptr, 0, WideBoth | FlagCountOnly, Format.c_str(), Text.Text()),
              Shown.size());
        }
      }
    }
  }
}

// Once the buffer is full nothing more can show, so a text is read no further than the buffer
// holds: here a text with no terminator ends a readable page, one character after what fits.
TEST(FormatBlockReads, AWrittenTextIsReadNoFurtherThanTheBufferHolds) {
  for (UINTN Flags : EveryCharacterSize) {
    const UINTN CharSize = (Flags & FlagWideFormat) != 0 ? 2 : 1;
    for (UINTN Length = 1; Length <= 40; ++Length) {
      SCOPED_TRACE(testing::Message() << "flags " << Flags << ", length " << Length);
      std::vector<unsigned char> Bytes;
      for (char16_t Character : Letters(Length)) {
        Bytes.push_back(static_cast<unsigned char>(Character));
        if (CharSize == 2) {
          Bytes.push_back(0);
        }
      }
      const PageEndText Text(Bytes.data(), Bytes.size());
      const FormatText Format{std::string(CharSize == 2 ? "<%s" : "<%a")};
      // "<" and all but the text's last character fit.
      const UINTN OutputSize = (Flags & FlagWideOutput) != 0 ? 2 : 1;
      std::vector<unsigned char> Buffer((Length + 1) * OutputSize, GuardByte);
      EXPECT_EQ(FormatFlagged(Buffer.data(), Length + 1, Flags, Format.For(Flags), Text.Text()),
                Length);
      std::u16string Written;
      for (UINTN Index = 0; Index < Length; ++Index) {
        Written.push_back(OutputSize == 1 ? Buffer[Index]
                                          : static_cast<char16_t>(Buffer[2 * Index] |
                                                                  (Buffer[2 * Index + 1] << 8)));
      }
      EXPECT_EQ(Written, AsOutput(u"<" + Letters(Length - 1), Flags));
    }
  }
}

TEST(FormatBlockReads, StopAtTheBlockThatHoldsTheFormatsTerminator) {
  for (UINTN Flags : EveryCharacterSize) {
    const UINTN CharSize = (Flags & FlagWideFormat) != 0 ? 2 : 1;
    for (UINTN Place = 0; Place < BlockSize / CharSize; ++Place) {
      for (UINTN Length = 0; Length <= 40; ++Length) {
        SCOPED_TRACE(testing::Message()
                     << "flags " << Flags << ", terminator at " << Place << ", length " << Length);
        // Literal characters, then a directive just before the terminator.
        const std::u16string Body = Letters(Length) + u"%d";
        const std::vector<unsigned char> Bytes = EndingAtPageEnd(Body, Place, CharSize);
        const PageEndText Format(Bytes.data(), Bytes.size());
        const std::u16string Expected = Letters(Length) + u"7";
        const Formatted Result = FormatGuarded(WITH(7), Flags, Format.Text(), 64);
        EXPECT_EQ(Result.Text, AsOutput(Expected, Flags));
        EXPECT_TRUE(Result.Terminated && Result.OutsideUntouched);
        EXPECT_EQ(CountOnly(WITH(7), Flags, Format.Text()), Expected.size());
      }
    }
  }
}

struct FillCase {
  INTN Count;
  UINTN CharSize;
  UINTN Room; // characters before End
  UINTN Written;
  const char *Reason;
};

const FillCase FillCases[] = {
    {3, 1, 8, 3, ""},
    {3, 2, 8, 3, "two bytes a character, low byte first"},
    {8, 1, 8, 8, "exactly the room"},
    {12, 2, 8, 8, "stops before End"},
    {0, 1, 8, 0, "zero writes nothing"},
    {-4, 2, 8, 0, "negative writes nothing"},
    {INT64_MAX, 1, 8, 8, "a huge count stops before End too"},
    {5, 1, 0, 0, "no room"},
};

TEST(FillChars, WritesCountCharactersButNothingAtOrPastEnd) {
  for (const FillCase &Case : FillCases) {
    SCOPED_TRACE(Case.Reason);
    std::vector<UINT8> Bytes((Case.Room + 4) * Case.CharSize, GuardByte);
    UINT8 *Start = Bytes.data() + Case.CharSize;
    UINT8 *End = Start + Case.Room * Case.CharSize;
    UINT8 *Position = FillChars(Start, End, Case.Count, 0x2A41, Case.CharSize);
    EXPECT_EQ(Position, Start + Case.Written * Case.CharSize);
    for (UINTN Offset = 0; Offset < Bytes.size(); ++Offset) {
      const bool Filled = Offset >= Case.CharSize && Offset < (1 + Case.Written) * Case.CharSize;
      const bool HighByte = Case.CharSize == 2 && Offset % 2 == 1;
      const UINT8 Expected = !Filled ? GuardByte : HighByte ? 0x2A : 0x41;
      ASSERT_EQ(Bytes[Offset], Expected) << Offset;
    }
  }
}

} // namespace
} // namespace print_test
