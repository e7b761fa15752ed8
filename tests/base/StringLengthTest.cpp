// Bounded lengths: the result is min(length, bound) and nothing past the bound is read. Strings
// are placed at the very end of an exact-size allocation so that the sanitizer sees any
// over-read.
#include "base/StringLength.h"

#include <gtest/gtest.h>

#include <memory>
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
    auto Buffer = std::make_unique<CHAR16[]>(Size);
    std::copy(Case.Text.begin(), Case.Text.end(), Buffer.get());
    EXPECT_EQ(WideLength(Buffer.get(), Case.MaxCount), Case.Expected);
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
  auto Exact = std::make_unique<CHAR8[]>(TextScanBound);
  std::fill(Exact.get(), Exact.get() + TextScanBound, 'y');
  EXPECT_EQ(NarrowLength(Exact.get()), TextScanBound);
  std::string Longer(TextScanBound + 10, 'z');
  EXPECT_EQ(NarrowLength(Longer.c_str()), TextScanBound);
  EXPECT_EQ(NarrowLength(nullptr), 0u);
}

} // namespace
