// Bounded lengths: the result is min(length, bound) and nothing past the bound is read. Strings
// end against a page with no access, so a read one character past the bound stops the test in
// every build.
#include "base/StringLength.h"
#include "support/GuardedBlock.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct WideCase {
  std::u16string Text; // stored without a terminator when Terminated is false
  bool Terminated;
  UINTN MaxCount;
  UINTN Expected;
};

TEST(WideLength, IsTheLengthCutToTheBoundAndReadsNoFurther) {
  const WideCase Cases[] = {
      {u"hello", true, 3, 3},  {u"hello", true, TextScanBound, 5},
      {u"hello", false, 5, 5}, {u"", true, 1, 0},
      {u"a", true, 1, 1},      {u"ab", false, 1, 1},
      {u"abc", true, 33, 3},   {u"abc", true, 4, 3},
  };
  for (const WideCase &Case : Cases) {
    SCOPED_TRACE(std::string(Case.Text.begin(), Case.Text.end()) + " bound " +
                 std::to_string(Case.MaxCount));
    const std::size_t Size = Case.Text.size() + (Case.Terminated ? 1 : 0);
    const testsupport::GuardedBlock Buffer(Size * sizeof(CHAR16));
    std::copy(Case.Text.begin(), Case.Text.end(), Buffer.As<CHAR16>());
    EXPECT_EQ(WideLength(Buffer.As<CHAR16>(), Case.MaxCount), Case.Expected);
  }
  EXPECT_EQ(WideLength(nullptr, 10), 0u);
}

TEST(NarrowLength, CountsUpToAMillionAndCapsBeyond) {
  for (UINTN Length : {UINTN{0}, UINTN{7}, MaxTextLength}) {
    SCOPED_TRACE(Length);
    std::string Text(Length, 'x');
    EXPECT_EQ(NarrowLength(Text.c_str()), Length);
  }
  // Unterminated and exactly the bound long: must stop at the last byte it may read.
  const testsupport::GuardedBlock Exact(TextScanBound, 'y');
  EXPECT_EQ(NarrowLength(Exact.As<CHAR8>()), TextScanBound);
  std::string Longer(TextScanBound + 10, 'z');
  EXPECT_EQ(NarrowLength(Longer.c_str()), TextScanBound);
  EXPECT_EQ(NarrowLength(nullptr), 0u);
}

using GuardedBlockDeathTest = ::testing::Test;

// The guard the tests above rely on: without it, an over-read would pass unseen in the plain
// build.
TEST_F(GuardedBlockDeathTest, AReadOneBytePastTheBlockStopsTheTest) {
  for (const std::size_t Size : {std::size_t{0}, std::size_t{7}, std::size_t{4096}}) {
    SCOPED_TRACE(Size);
    const testsupport::GuardedBlock Block(Size, 0x5A);
    const volatile std::uint8_t *Bytes = Block.Data();
    if (Size != 0) {
      EXPECT_EQ(Bytes[Size - 1], 0x5A);
    }
    EXPECT_DEATH(static_cast<void>(Bytes[Size]), "");
  }
}

} // namespace
