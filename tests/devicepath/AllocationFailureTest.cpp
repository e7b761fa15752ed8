// Allocation-failure sweeps: the 1st, 2nd, ... allocation of an operation fails until it
// succeeds. Every failing step must give no node and leave no block behind; the step that
// succeeds must give what an unfailed run gives.
#include "base/ServiceTables.h"
#include "devicepath/HexInput.h"
#include "devicepath/NodeExplain.h"
#include "devicepath/PathText.h"
#include "devicepath/PrintableText.h"
#include "devicepath/Tables.h"

#include "DevicePathSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// Every text of an explanation, one after another, for comparing two runs.
std::string ExplanationText(const NodeExplanation &Explained) {
  const auto Piece = [&](TextPiece Text) {
    return sim::Utf8FromWide(std::u16string_view(Explained.Texts.Str + Text.Start, Text.Count));
  };
  std::string Text = Piece(Explained.Kind) + "|" + Explained.TypeName;
  for (UINTN Index = 0; Index < Explained.NoteCount; ++Index) {
    Text += "|" + Piece(Explained.Notes[Index]);
  }
  for (UINTN Index = 0; Index < Explained.FieldCount; ++Index) {
    const ExplainedField &Field = Explained.Fields[Index];
    Text += "|" + std::string(Field.Name) + "@" + std::to_string(Field.At) + "+" +
            std::to_string(Field.Held) + "=" + Piece(Field.Value);
  }
  return Text;
}

TEST_F(AllocationFailure, AnExplanationOfAnyKindFailsWholeAndLeaksNothing) {
  // Each kind at the least Length its description gives, and cut short by the input, with bytes
  // that give every text and list something to hold.
  for (const NodeToTextRow *Row = NodeToTextTable; Row->Converter != nullptr; ++Row) {
    const NodeDescription *Kind = Row->Description;
    Bytes Node(std::max<UINTN>(Kind->Length, 40), 0x41);
    Node[0] = Row->Type;
    Node[1] = Row->SubType;
    Node[2] = static_cast<UINT8>(Node.size());
    Node[3] = 0;
    for (const UINTN Visible : {Node.size(), Node.size() - 3}) {
      SCOPED_TRACE(sim::Utf8FromWide(Kind->Keyword) + ", " + std::to_string(Visible) + " bytes");
      Sweep([&]() -> std::optional<Bytes> {
        NodeExplanation Explained = {};
        const EFI_STATUS Status = ExplainNode(Node.data(), Node.size(), Visible, Kind, &Explained);
        const std::string Text = Status == EFI_SUCCESS ? ExplanationText(Explained) : "";
        FreeNodeExplanation(&Explained);
        if (Status != EFI_SUCCESS) {
          EXPECT_EQ(Status, EFI_OUT_OF_RESOURCES);
          return std::nullopt;
        }
        return Bytes(Text.begin(), Text.end());
      });
    }
  }
}

TEST_F(AllocationFailure, APrintablePathFailsWholeAndLeaksNothing) {
  // A file name with a line feed in it is written again, in its generic form, node by node; a
  // path of two instances gives each instance's text from a copy of its nodes.
  for (const char *Hex : {"02010C00D041030A00000000 04040C0061000A0062000000 7FFF0400",
                          "02010C00D041030A00000000 7F010400 01010600021F 7FFF0400"}) {
    SCOPED_TRACE(Hex);
    const Bytes Path = HexBytes(Hex);
    Sweep([&]() -> std::optional<Bytes> {
      PoolText Text = {}, Own = {};
      UINTN Position = 0;
      GenericNode First = {};
      EFI_STATUS Status = AppendPrintablePath(&Text, Path.data(), Path.size(), FALSE, TRUE,
                                              &Position, &Own, &First);
      std::string Written = TakeText(Text) + "|" + TakeText(Own);
      for (UINTN At = 0; Status == EFI_SUCCESS && At < Path.size();) {
        PoolText Instance = {};
        Status = AppendInstanceText(&Instance, Path.data(), &At, FALSE, TRUE);
        Written += "|" + TakeText(Instance);
      }
      if (Status != EFI_SUCCESS) {
        EXPECT_EQ(Status, EFI_OUT_OF_RESOURCES);
        return std::nullopt;
      }
      return Bytes(Written.begin(), Written.end());
    });
  }
}

TEST_F(AllocationFailure, ADumpFailsWholeAndLeaksNothing) {
  // A squeezed run grows the bytes past their first block; a refused line writes its message.
  for (const char *Dump :
       {"00000000  41 41 41 41 41 41 41 41  41 41 41 41 41 41 41 41  |AAAAAAAAAAAAAAAA|\n*\n"
        "00000100  7f ff 04 00                                       |....|\n00000104\n",
        "00000000: 4141 4141  AA\n00000008: 7fff 0400  ..\n"}) {
    SCOPED_TRACE(Dump);
    const std::string Text = Dump;
    Sweep([&]() -> std::optional<Bytes> {
      DumpReading Read = {};
      const EFI_STATUS Status = ReadHexDump(Text.data(), Text.size(), &Read);
      Bytes Got(Read.Bytes, Read.Bytes + Read.Size);
      const std::string Fault = TakeText(Read.Fault);
      if (Read.Bytes != nullptr) {
        BootServicesPtr->FreePool(Read.Bytes);
      }
      if (Status == EFI_OUT_OF_RESOURCES) {
        return std::nullopt;
      }
      Got.insert(Got.end(), Fault.begin(), Fault.end());
      return Got;
    });
  }
}

} // namespace
