// The growing pool text: its growth sequence, its invariants after random appends, failed
// growth at every allocation, pieces too long to write, and the fixed-buffer entry point.
#include "print/PoolText.h"

#include "support/FirmwareTest.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

// Drives AppendFormatted on one PoolText whose block comes from the simulated pool, then
// FormatWide on plain arrays. A typical test appends pieces, compares Contents with the text
// expected so far and calls ExpectSound, which holds Str, Count and Capacity against the pool
// block behind them. Failures planned in Firmware.Pool() make a chosen growth fail. Text is
// carried from step to step, so a test that frees Str itself must reset Text before going on, or
// TearDown would free the same block again.
class PoolTextTest : public FirmwareTest {
protected:
  void TearDown() override {
    if (Text.Str != nullptr) {
      Firmware.SystemTable()->BootServices->FreePool(Text.Str);
    }
    FirmwareTest::TearDown();
  }

  [[nodiscard]] std::u16string Contents() const {
    return Text.Str == nullptr ? std::u16string() : std::u16string(Text.Str, Text.Count);
  }

  // Str holds Count characters and a terminator, within Capacity bytes of one pool block,
  // and every byte after the terminator is zero.
  void ExpectSound() const {
    // A fatal check leaves only this helper, not the test that called it. It still keeps the byte
    // scan below from reading through a null or unknown pointer.
    ASSERT_NE(Text.Str, nullptr);
    EXPECT_LE(2 * Text.Count + 2, Text.Capacity);
    const sim::PoolBlock *Block = Firmware.Pool().FindBlock(Text.Str);
    ASSERT_NE(Block, nullptr);
    EXPECT_EQ(Block->Size, Text.Capacity);
    EXPECT_EQ(std::char_traits<char16_t>::length(Text.Str), Text.Count);
    const auto *Bytes = reinterpret_cast<const UINT8 *>(Text.Str);
    // The scan starts at the terminator itself: with 3 characters in 16 bytes it reads offsets 6
    // to 15.
    for (UINTN Offset = 2 * Text.Count; Offset < Text.Capacity; ++Offset) {
      ASSERT_EQ(Bytes[Offset], 0) << Offset;
    }
  }

  PoolText Text = {};
};

TEST_F(PoolTextTest, GrowsOnlyWhenThePieceAndATerminatorDoNotFit) {
  AppendFormatted(&Text, u"%s", u"abc");
  // The sizes expected in these tests fit 2 * Count + 4 * (piece length + 1), with Count taken
  // before the append: here 0 + 4 * 4 = 16.
  EXPECT_EQ(Text.Capacity, 16u);
  EXPECT_EQ(Text.Count, 3u);
  const CHAR16 *First = Text.Str;
  AppendFormatted(&Text, u"de");
  EXPECT_EQ(Text.Capacity, 16u);
  EXPECT_EQ(Text.Count, 5u);
  // 5 characters and a terminator take 12 of the 16 bytes, so the block must stay where it is.
  EXPECT_EQ(Text.Str, First);
  CHAR16 *Result = AppendFormatted(&Text, u"%x", 0xF9Au);
  // 8 characters and a terminator need 18 bytes, more than 16, so the text grows to 2 * 5 + 4 * 4
  // = 26. Growth may move the block, so the result is compared with the current Str, not with
  // First.
  EXPECT_EQ(Text.Capacity, 26u);
  EXPECT_EQ(Text.Count, 8u);
  EXPECT_EQ(Result, Text.Str);
  EXPECT_EQ(Contents(), u"abcdeF9A");
  ExpectSound();
  // One live block after a growth shows that the outgrown block was given back.
  EXPECT_EQ(Firmware.Pool().LiveBlockCount(), 1u);
}

// A piece is written into the room first and measured only when it did not fit: the piece that
// fills the room to its last slot must not grow the text, and one character more must.
TEST_F(PoolTextTest, APieceThatFillsTheRoomExactlyDoesNotGrowAndOneMoreCharacterDoes) {
  AppendFormatted(&Text, u"abc");
  ASSERT_EQ(Text.Capacity, 16u);
  AppendFormatted(&Text, u"%s", u"defg");
  EXPECT_EQ(Text.Capacity, 16u) << "7 characters and the terminator fill 16 bytes";
  EXPECT_EQ(Contents(), u"abcdefg");
  ExpectSound();
  AppendFormatted(&Text, u"%x", 0xAu);
  // The ninth slot needs 18 bytes; the new size is 2 * 7 + 4 * 2 = 22.
  EXPECT_EQ(Text.Capacity, 22u);
  EXPECT_EQ(Contents(), u"abcdefgA");
  ExpectSound();
}

TEST_F(PoolTextTest, AnEmptyPieceOnAnEmptyTextStillGetsATerminatedBlock) {
  AppendFormatted(&Text, u"");
  EXPECT_EQ(Text.Capacity, 4u);
  EXPECT_EQ(Text.Count, 0u);
  ExpectSound();
}

TEST_F(PoolTextTest, ANullFormatWritesNothingButAnEmptyTextGetsItsFirstBlock) {
  AppendFormatted(&Text, nullptr);
  EXPECT_EQ(Text.Capacity, 4u);
  ExpectSound();
  AppendFormatted(&Text, u"ab");
  AppendFormatted(&Text, nullptr);
  EXPECT_EQ(Contents(), u"ab");
  ExpectSound();
}

TEST_F(PoolTextTest, APieceWiderThanItsFieldAdvancesByItsWholeText) {
  // Count must advance by 5, not by the field width of 2, or the next piece would land on top of
  // the last three digits.
  AppendFormatted(&Text, u"%2d", 12345);
  EXPECT_EQ(Contents(), u"12345");
  ExpectSound();
}

TEST_F(PoolTextTest, RandomAppendsKeepTheConcatenationAndTheInvariants) {
  for (unsigned Seed = 1; Seed <= 20; ++Seed) {
    SCOPED_TRACE(Seed);
    std::mt19937 Random(Seed);
    std::u16string Expected;
    for (int Step = 0; Step < 60; ++Step) {
      switch (Random() % 4) {
      case 0: {
        // The cast turns large draws into negative numbers, so the minus sign is covered too.
        const auto Value = static_cast<INT32>(Random());
        AppendFormatted(&Text, u"%d", Value);
        for (char Digit : std::to_string(Value)) {
          Expected.push_back(static_cast<unsigned char>(Digit));
        }
        break;
      }
      case 1: {
        const std::u16string Piece(Random() % 40, static_cast<char16_t>(u'a' + Random() % 26));
        AppendFormatted(&Text, u"%s", Piece.c_str());
        Expected += Piece;
        break;
      }
      case 2: {
        // An empty string in a field of Width gives Width spaces. A width of 0 leaves the bar
        // alone, and 299 makes a piece of 300 characters.
        const UINTN Width = Random() % 300;
        AppendFormatted(&Text, u"%*s|", Width, u"");
        Expected += std::u16string(Width, u' ') + u"|";
        break;
      }
      default:
        AppendFormatted(&Text, u"");
        break;
      }
      ASSERT_EQ(Contents(), Expected);
      ExpectSound();
    }
    Firmware.SystemTable()->BootServices->FreePool(Text.Str);
    // Without the reset the next seed would append to the freed block, and its Expected would not
    // start out equal to the text.
    Text = {};
  }
}

// Fails the first, second, ... allocation of a sequence of appends. A failed append leaves the
// text exactly as it was; the others append their piece; nothing is written through null.
TEST_F(PoolTextTest, AFailedGrowthLeavesTheTextAsItWasAtEveryAllocation) {
  const char16_t *const Pieces[] = {u"Pci(", u"0x1F", u",", u"0x7)", u"/", u"Ata(Primary,Master)"};
  for (std::uint64_t FailAt = 1;; ++FailAt) {
    SCOPED_TRACE(FailAt);
    const std::uint64_t Before = Firmware.Pool().AllocationCount();
    Firmware.Pool().FailAllocation(FailAt);
    std::u16string Expected;
    for (const char16_t *Piece : Pieces) {
      const PoolText Was = Text;
      const std::u16string WasContents = Contents();
      AppendFormatted(&Text, u"%s", Piece);
      // An unchanged Count marks a dropped piece only because no entry of Pieces is empty.
      if (Text.Count == Was.Count) {
        EXPECT_EQ(Text.Str, Was.Str);
        EXPECT_EQ(Text.Capacity, Was.Capacity);
        EXPECT_EQ(Contents(), WasContents);
        EXPECT_TRUE(Text.Incomplete) << "a dropped piece is on record";
      } else {
        Expected += Piece;
      }
      ASSERT_EQ(Contents(), Expected);
      if (Text.Str != nullptr) {
        ExpectSound();
      }
    }
    // In the last round the planned failure has not come due, so it is cancelled before anything
    // else allocates.
    Firmware.Pool().FailAllocation(0);
    EXPECT_EQ(Firmware.Pool().LiveBlockCount(), Text.Str != nullptr ? 1u : 0u);
    if (Text.Str != nullptr) {
      Firmware.SystemTable()->BootServices->FreePool(Text.Str);
    }
    Text = {};
    // Fewer allocations than FailAt means that nothing failed in this round, so the whole text
    // must be there and there is no later allocation left to try.
    if (Firmware.Pool().AllocationCount() - Before < FailAt) {
      EXPECT_EQ(Expected, u"Pci(0x1F,0x7)/Ata(Primary,Master)");
      break;
    }
  }
}

TEST_F(PoolTextTest, AfterAFailedFirstGrowthTheNextAppendSucceeds) {
  Firmware.Pool().FailAllocation(1);
  EXPECT_EQ(AppendFormatted(&Text, u"abc"), nullptr);
  EXPECT_EQ(Text.Count, 0u);
  EXPECT_EQ(Text.Capacity, 0u);
  EXPECT_TRUE(Text.Incomplete);
  AppendFormatted(&Text, u"de");
  EXPECT_EQ(Contents(), u"de");
  EXPECT_TRUE(Text.Incomplete) << "the lost piece stays on record";
  ExpectSound();
}

TEST_F(PoolTextTest, APieceTooLongForTheEngineIsRefusedWithoutTouchingTheText) {
  AppendFormatted(&Text, u"abc");
  const PoolText Was = Text;
  const std::uint64_t Allocations = Firmware.Pool().AllocationCount();
  for (UINTN Width : {UINTN{500000}, UINTN{750000}, UINTN{1000000}}) {
    SCOPED_TRACE(Width);
    // The width travels as a variable argument, hence UINTN and not a plain int. The call still
    // returns the old Str, so the result alone does not tell a refusal from a success; Incomplete
    // does.
    EXPECT_EQ(AppendFormatted(&Text, u"%*d", Width, 7), Was.Str);
    EXPECT_EQ(Text.Count, Was.Count);
    EXPECT_EQ(Text.Capacity, Was.Capacity);
    EXPECT_EQ(Contents(), u"abc");
    EXPECT_TRUE(Text.Incomplete);
  }
  EXPECT_EQ(Firmware.Pool().AllocationCount(), Allocations);
  ExpectSound();
  // The longest piece taken is written whole.
  AppendFormatted(&Text, u"%*d", UINTN{499999}, 7);
  EXPECT_EQ(Text.Count, 3u + 499999u);
  EXPECT_EQ(Text.Str[Text.Count - 1], u'7');
  EXPECT_EQ(Text.Str[3], u' ');
  ExpectSound();
}

TEST(FormatWide, TakesItsSizeInBytesAndKeepsRoomForTheTerminator) {
  // 22 bytes are Buffer[1] to Buffer[11]; the filled elements 0 and 12 show a write outside them.
  CHAR16 Buffer[13];
  std::fill(std::begin(Buffer), std::end(Buffer), CHAR16{0xA5A5});
  // A 12-character result into 22 bytes: 10 characters and the terminator.
  EXPECT_EQ(FormatWide(Buffer + 1, 22, u"%s", u"PNP0A03,0x1F"), 10u);
  EXPECT_EQ(std::u16string(Buffer + 1), u"PNP0A03,0x");
  EXPECT_EQ(Buffer[0], 0xA5A5);
  EXPECT_EQ(Buffer[12], 0xA5A5);
  CHAR16 Odd[4];
  // 7 / 2 rounds down to 3, which leaves room for two digits and the terminator.
  EXPECT_EQ(FormatWide(Odd, 7, u"%d", 12345), 2u) << "7 bytes hold three characters";
}

} // namespace
