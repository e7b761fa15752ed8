// Allocation-failure sweeps: the 1st, 2nd, ... allocation of an operation fails until it
// succeeds. Every failing step must give no node and leave no block behind; the step that
// succeeds must give what an unfailed run gives.
#include "devicepath/PathText.h"
#include "devicepath/Tables.h"

#include "DevicePathSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace devicepath_test;

class AllocationFailure : public FirmwareTest {
protected:
  UINTN Sweep(const std::function<std::optional<Bytes>()> &Operation) {
    return SweepAllocations(Firmware, Operation);
  }
};

TEST_F(AllocationFailure, EveryParserReturnsNullAndLeaksNothing) {
  for (const TextToNodeRow *Row = TextToNodeTable; Row->Keyword != nullptr; ++Row) {
    SCOPED_TRACE(sim::Utf8FromWide(Row->Keyword));
    const UINTN Steps = Sweep([Row] {
      std::u16string Arguments = u"1,2,3,4,5,6";
      DevicePathNode *Node = Row->Parser(Arguments.data());
      return Node == nullptr ? std::nullopt : std::optional<Bytes>(TakeNode(Node));
    });
    EXPECT_GE(Steps, 1u);
  }
}

TEST_F(AllocationFailure, AGrowingAddressListFreesWhatItBuiltWhenAGrowthFails) {
  // One allocation for the node, then one for each address after the first.
  const UINTN Steps = Sweep([] { return ParseKeyword("AcpiAdr", "1,2,3,4,5"); });
  EXPECT_EQ(Steps, 5u);
}

TEST_F(AllocationFailure, WholeTextsGiveNoPathAndLeakNothing) {
  EXPECT_GE(SweepTextToPath(Firmware, "PciRoot(0x0)/Pci(0x1F,0x2),AcpiAdr(1,2,3)/\\EFI\\BOOT"), 5u);
  // A text that begins with the end of an instance: the path's first block is taken for it.
  EXPECT_GE(SweepTextToPath(Firmware, ",PciRoot(0x0)"), 2u);
}

TEST_F(AllocationFailure, SingleNodeTextsGiveNoNodeAndLeakNothing) {
  for (const char16_t *Text : {u"AcpiAdr(1,2)", u",", u"\\EFI"}) {
    Sweep([Text]() -> std::optional<Bytes> {
      DevicePathNode *Node = nullptr;
      UINTN Position = 0;
      if (TextToNode(Text, &Node, &Position) != EFI_SUCCESS) {
        EXPECT_EQ(Node, nullptr);
        return std::nullopt;
      }
      return TakeNode(Node);
    });
  }
}

TEST_F(AllocationFailure, PathTextLeaksNothingWhenItsTextCannotGrow) {
  // A piece the text cannot grow for is dropped and marks the text incomplete: the walker must
  // then report the failure, never pass a text with a piece missing as a success.
  const Bytes Path = HexBytes("02 01 0C 00 D0 41 03 0A 00 00 00 00 01 01 06 00 02 1F 7F FF 04 00");
  EXPECT_EQ(PathText(Path), "PciRoot(0x0)/Pci(0x1F,0x2)");
  EXPECT_GE(SweepPathToText(Firmware, Path), 1u);
}

} // namespace
