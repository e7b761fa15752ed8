// The pool text's other appends: from a CHAR8 format, of bare characters, of a CHAR8 text and of
// slots to fill. Each must grow the text exactly as AppendFormatted does for the same piece, keep
// the text's invariants, and refuse a piece it cannot take without touching the text.
#include "print/PoolText.h"

#include "support/FirmwareTest.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

class PoolTextPieces : public FirmwareTest {
protected:
  void TearDown() override {
    for (PoolText *Each : {&Text, &Twin}) {
      if (Each->Str != nullptr) {
        Firmware.SystemTable()->BootServices->FreePool(Each->Str);
      }
    }
    FirmwareTest::TearDown();
  }

  // Str holds Count characters and a terminator in one pool block of Capacity bytes, and every
  // byte past the terminator is zero.
  void ExpectSound(const PoolText &Checked) const {
    ASSERT_NE(Checked.Str, nullptr);
    const sim::PoolBlock *Block = Firmware.Pool().FindBlock(Checked.Str);
    ASSERT_NE(Block, nullptr);
    EXPECT_EQ(Block->Size, Checked.Capacity);
    EXPECT_EQ(std::char_traits<char16_t>::length(Checked.Str), Checked.Count);
    const auto *Bytes = reinterpret_cast<const UINT8 *>(Checked.Str);
    for (UINTN Offset = 2 * Checked.Count; Offset < Checked.Capacity; ++Offset) {
      ASSERT_EQ(Bytes[Offset], 0) << Offset;
    }
  }

  PoolText Text = {};
  PoolText Twin = {}; // the same pieces through AppendFormatted
};

// Each way to append a piece, given the piece as the text it stands for.
struct Way {
  const char *Name;
  std::function<void(PoolText *, const std::string &)> Append;
};

const Way Ways[] = {
    {"NarrowFormat",
     [](PoolText *Text, const std::string &Piece) {
       AppendNarrowFormatted(Text, "%a", Piece.c_str());
     }},
    {"NarrowFormatOfAWideText",
     [](PoolText *Text, const std::string &Piece) {
       const std::u16string Wide(Piece.begin(), Piece.end());
       AppendNarrowFormatted(Text, "%s", Wide.c_str());
     }},
    {"NarrowLiterals",
     [](PoolText *Text, const std::string &Piece) { AppendNarrowFormatted(Text, Piece.c_str()); }},
    {"Characters",
     [](PoolText *Text, const std::string &Piece) {
       const std::u16string Wide(Piece.begin(), Piece.end());
       AppendCharacters(Text, Wide.data(), Wide.size());
     }},
    {"NarrowText",
     [](PoolText *Text, const std::string &Piece) { AppendNarrowText(Text, Piece.c_str()); }},
    {"Slots",
     [](PoolText *Text, const std::string &Piece) {
       CHAR16 *Slots = AppendSlots(Text, Piece.size());
       ASSERT_NE(Slots, nullptr);
       for (char Character : Piece) {
         *Slots++ = static_cast<unsigned char>(Character);
       }
     }},
};

TEST_F(PoolTextPieces, EveryWayGrowsAsAppendFormattedDoes) {
  // An empty first piece, pieces that fit, that fill the room exactly, and that outgrow it.
  const std::vector<std::string> Pieces = {
      "", "abc", "de", "fgh", "ijklmnopq", "r", std::string(40, 's'), "", "tu", "v"};
  for (const Way &Each : Ways) {
    SCOPED_TRACE(Each.Name);
    std::u16string Expected;
    for (const std::string &Piece : Pieces) {
      SCOPED_TRACE(Piece);
      Each.Append(&Text, Piece);
      AppendFormatted(&Twin, u"%a", Piece.c_str());
      Expected += std::u16string(Piece.begin(), Piece.end());
      ASSERT_EQ(Text.Count, Twin.Count);
      ASSERT_EQ(Text.Capacity, Twin.Capacity);
      EXPECT_EQ(std::u16string(Text.Str, Text.Count), Expected);
      ExpectSound(Text);
    }
    EXPECT_FALSE(Text.Incomplete);
    Firmware.SystemTable()->BootServices->FreePool(Text.Str);
    Firmware.SystemTable()->BootServices->FreePool(Twin.Str);
    Text = {};
    Twin = {};
  }
}

TEST_F(PoolTextPieces, ANarrowFormatReadsItsDirectivesAsAWideOneDoes) {
  AppendNarrowFormatted(&Text, "Pci(0x%x,0x%x)/%s/%a/%g", 0x1Fu, 7u, u"wide", "narrow", nullptr);
  EXPECT_EQ(std::u16string(Text.Str, Text.Count), u"Pci(0x1F,0x7)/wide/narrow/<null guid>");
  ExpectSound(Text);
}

TEST_F(PoolTextPieces, AFailedGrowthLeavesTheTextAsItWasWhicheverWay) {
  for (const Way &Each : Ways) {
    SCOPED_TRACE(Each.Name);
    AppendNarrowText(&Text, "abc");
    const PoolText Was = Text;
    Firmware.Pool().FailAllocation(1);
    if (std::string(Each.Name) == "Slots") {
      EXPECT_EQ(AppendSlots(&Text, 20), nullptr);
    } else {
      Each.Append(&Text, std::string(20, 'x'));
    }
    Firmware.Pool().FailAllocation(0);
    EXPECT_EQ(Text.Str, Was.Str);
    EXPECT_EQ(Text.Count, Was.Count);
    EXPECT_EQ(Text.Capacity, Was.Capacity);
    EXPECT_TRUE(Text.Incomplete) << "a dropped piece is on record";
    EXPECT_EQ(std::u16string(Text.Str, Text.Count), u"abc");
    ExpectSound(Text);
    Firmware.SystemTable()->BootServices->FreePool(Text.Str);
    Text = {};
  }
}

TEST_F(PoolTextPieces, APieceTooLongIsRefusedWithoutAnAllocation) {
  AppendNarrowText(&Text, "abc");
  const PoolText Was = Text;
  const std::uint64_t Allocations = Firmware.Pool().AllocationCount();
  EXPECT_EQ(AppendSlots(&Text, 500000), nullptr);
  AppendCharacters(&Text, u"", 750000);
  EXPECT_EQ(Firmware.Pool().AllocationCount(), Allocations);
  EXPECT_EQ(Text.Count, Was.Count);
  EXPECT_EQ(Text.Capacity, Was.Capacity);
  EXPECT_TRUE(Text.Incomplete);
  ExpectSound(Text);
}

} // namespace
