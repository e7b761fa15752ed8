// Fill and copy: overlaps in both directions, zero lengths and word/tail splits, each checked
// against a plain reference copy with guard bytes around the destination.
#include "base/Memory.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <numeric>

namespace {

constexpr UINT8 Guard = 0xA5;

std::array<UINT8, 64> Pattern() {
  std::array<UINT8, 64> Bytes;
  std::iota(Bytes.begin(), Bytes.end(), UINT8{1});
  return Bytes;
}

struct OverlapCase {
  int DestinationOffset;
  int SourceOffset;
  UINTN Length;
  const char *Reason;
};

class CopyBufferOverlap : public ::testing::TestWithParam<OverlapCase> {};

TEST_P(CopyBufferOverlap, MatchesACopyThroughATemporary) {
  const OverlapCase &Case = GetParam();
  auto Actual = Pattern();
  auto Expected = Pattern();
  std::array<UINT8, 64> Temporary{};
  std::memcpy(Temporary.data(), Expected.data() + Case.SourceOffset, Case.Length);
  std::memcpy(Expected.data() + Case.DestinationOffset, Temporary.data(), Case.Length);

  VOID *Result = CopyBuffer(Actual.data() + Case.DestinationOffset,
                            Actual.data() + Case.SourceOffset, Case.Length);

  EXPECT_EQ(Result, Actual.data() + Case.DestinationOffset);
  EXPECT_EQ(Actual, Expected) << Case.Reason;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CopyBufferOverlap,
    ::testing::Values(OverlapCase{9, 8, 16, "destination one byte above the source"},
                      OverlapCase{8, 9, 16, "destination one byte below the source"},
                      OverlapCase{20, 4, 23, "destination far above, words and a tail"},
                      OverlapCase{4, 20, 23, "destination far below, words and a tail"},
                      OverlapCase{40, 0, 17, "disjoint ranges"},
                      OverlapCase{8, 8, 16, "same range"},
                      OverlapCase{12, 8, 4, "short overlap, no whole word"},
                      OverlapCase{1, 0, 1, "single byte"}));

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
