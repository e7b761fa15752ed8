// Fill and copy: overlaps in both directions, zero lengths and word/tail splits, each checked
// against a reference copy with guard bytes around the destination. The reference is a volatile
// byte loop through a temporary: a C library call could be the code under test itself (the image
// takes its memcpy from CopyBuffer), and the compiler may turn a plain loop into such a call.
#include "base/Memory.h"

#include <gtest/gtest.h>

#include <array>
#include <numeric>

namespace {

constexpr UINT8 Guard = 0xA5;

std::array<UINT8, 64> Pattern() {
  std::array<UINT8, 64> Bytes;
  std::iota(Bytes.begin(), Bytes.end(), UINT8{1});
  return Bytes;
}

// Copies Length bytes one at a time through a temporary, so any overlap copies the source as it
// was before the copy began.
void ReferenceCopy(std::array<UINT8, 64> &Bytes, int To, int From, UINTN Length) {
  volatile UINT8 Temporary[64];
  volatile UINT8 *Data = Bytes.data();
  for (UINTN Index = 0; Index < Length; ++Index) {
    Temporary[Index] = Data[From + Index];
  }
  for (UINTN Index = 0; Index < Length; ++Index) {
    Data[To + Index] = Temporary[Index];
  }
}

struct OverlapCase {
  const char *Name;
  int DestinationOffset;
  int SourceOffset;
  UINTN Length;
};

void PrintTo(const OverlapCase &Case, std::ostream *Out) {
  *Out << Case.Name;
}

class CopyBufferOverlap : public ::testing::TestWithParam<OverlapCase> {};

TEST_P(CopyBufferOverlap, MatchesACopyThroughATemporary) {
  const OverlapCase &Case = GetParam();
  auto Actual = Pattern();
  auto Expected = Pattern();
  ReferenceCopy(Expected, Case.DestinationOffset, Case.SourceOffset, Case.Length);
  ASSERT_NE(Expected, Pattern()) << "the case must move bytes that differ";

  VOID *Result = CopyBuffer(Actual.data() + Case.DestinationOffset,
                            Actual.data() + Case.SourceOffset, Case.Length);

  EXPECT_EQ(Result, Actual.data() + Case.DestinationOffset);
  EXPECT_EQ(Actual, Expected);
}

// The destination starting on the source's last byte is the smallest overlap: one byte is both
// the last read and the first written, so a forward copy overwrites it before reading it.
INSTANTIATE_TEST_SUITE_P(Cases, CopyBufferOverlap,
                         ::testing::Values(OverlapCase{"OneByteAboveTheSource", 9, 8, 16},
                                           OverlapCase{"OneByteBelowTheSource", 8, 9, 16},
                                           OverlapCase{"FarAboveWithWordsAndATail", 20, 4, 23},
                                           OverlapCase{"FarBelowWithWordsAndATail", 4, 20, 23},
                                           OverlapCase{"OnTheLastSourceByteOfTwo", 9, 8, 2},
                                           OverlapCase{"OnTheLastSourceByteOfThree", 10, 8, 3},
                                           OverlapCase{"OnTheLastSourceByteOfNine", 16, 8, 9},
                                           OverlapCase{"OnTheLastSourceByteOfSixteen", 23, 8, 16},
                                           OverlapCase{"JustPastTheLastSourceByte", 24, 8, 16},
                                           OverlapCase{"DisjointRanges", 40, 0, 17},
                                           OverlapCase{"ShortOverlapWithNoWholeWord", 12, 8, 4},
                                           OverlapCase{"SingleByte", 1, 0, 1}),
                         [](const auto &Info) { return std::string(Info.param.Name); });

TEST(CopyBuffer, TheSameRangeKeepsItsBytes) {
  auto Bytes = Pattern();
  EXPECT_EQ(CopyBuffer(Bytes.data() + 8, Bytes.data() + 8, 16), Bytes.data() + 8);
  EXPECT_EQ(Bytes, Pattern());
}

TEST(CopyBuffer, ZeroLengthTouchesNothing) {
  // Null pointers would fault at once if a zero-length copy touched memory.
  EXPECT_EQ(CopyBuffer(nullptr, nullptr, 0), nullptr);
  auto Bytes = Pattern();
  CopyBuffer(Bytes.data() + 1, Bytes.data(), 0);
  EXPECT_EQ(Bytes, Pattern());
}

TEST(ZeroBuffer, ClearsExactlyLengthBytesForEveryWordAndTailSplit) {
  for (UINTN Length = 0; Length <= 33; ++Length) {
    SCOPED_TRACE(Length);
    std::array<UINT8, 40> Bytes;
    Bytes.fill(Guard);
    EXPECT_EQ(ZeroBuffer(Bytes.data() + 1, Length), Bytes.data() + 1);
    EXPECT_EQ(Bytes[0], Guard);
    for (UINTN Index = 1; Index <= Length; ++Index) {
      ASSERT_EQ(Bytes[Index], 0) << Index;
    }
    EXPECT_EQ(Bytes[1 + Length], Guard);
  }
  EXPECT_EQ(ZeroBuffer(nullptr, 0), nullptr);
}

} // namespace
