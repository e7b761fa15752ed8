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
  const UINTN Steps = Sweep([]() -> std::optional<Bytes> {
    DevicePathNode *Path = nullptr;
    UINTN Position = 0;
    const EFI_STATUS Status =
        TextToPath(u"PciRoot(0x0)/Pci(0x1F,0x2),AcpiAdr(1,2,3)/\\EFI\\BOOT", &Path, &Position);
    if (Status != EFI_SUCCESS) {
      EXPECT_EQ(Status, EFI_OUT_OF_RESOURCES);
      EXPECT_EQ(Path, nullptr);
      return std::nullopt;
    }
    return TakePath(Path);
  });
  EXPECT_GE(Steps, 5u);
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
  for (UINTN Failing = 1; Failing <= 8; ++Failing) {
    SCOPED_TRACE(::testing::Message() << "allocation " << Failing << " fails");
    Firmware.Pool().FailAllocation(Failing);
    PoolText Text = {};
    UINTN Position = 0;
    const EFI_STATUS Status = PathToText(Path.data(), Path.size(), FALSE, FALSE, &Text, &Position);
    Firmware.Pool().FailAllocation(0);
    EXPECT_TRUE(Status == EFI_SUCCESS || Status == EFI_OUT_OF_RESOURCES);
    // This guards PathToText's look at Incomplete: a piece refused in the middle of the walk
    // must not come back as success.
    EXPECT_EQ(Status == EFI_SUCCESS, Text.Str != nullptr && !Text.Incomplete);
    const std::string Written = TakeText(Text);
    if (Status == EFI_SUCCESS) {
      EXPECT_EQ(Written, "PciRoot(0x0)/Pci(0x1F,0x2)");
    } else {
      EXPECT_LE(Written.size(), std::string("PciRoot(0x0)/Pci(0x1F,0x2)").size());
    }
    EXPECT_EQ(Firmware.Pool().LiveBlockCount(), 0u);
  }
}

} // namespace
