// Paths of hundreds of bytes, both ways: the path builder starts with a 64-byte block and grows it
// as nodes arrive, and the text grows with them. The expected bytes are put together here from
// the node layouts, not by the library; the pool's guard bytes after every block report a node
// copied past the end of a block that did not grow in time.
#include "devicepath/PathText.h"

#include "base/ServiceTables.h"
#include "sim/Text.h"
#include "support/FirmwareTest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using sim::Bytes;

// What a path is made of: its text and its bytes, built side by side.
struct LongPath {
  std::string Text;
  Bytes Data;

  void Join(const std::string &NodeText, const Bytes &Node) {
    if (!Text.empty() && Text.back() != ',') {
      Text += "/";
    }
    Text += NodeText;
    Data.insert(Data.end(), Node.begin(), Node.end());
  }
  // Pci(0x1F,0x7): 01 01 06 00, then the function and the device.
  void Pci(UINT8 Device, UINT8 Function) {
    char Node[32];
    std::snprintf(Node, sizeof(Node), "Pci(0x%X,0x%X)", Device, Function);
    Join(Node, {0x01, 0x01, 0x06, 0x00, Function, Device});
  }
  // PciRoot(0x0): an ACPI node with the HID of a PCI root bridge and UID 0.
  void PciRoot() {
    Join("PciRoot(0x0)", {0x02, 0x01, 0x0C, 0x00, 0xD0, 0x41, 0x03, 0x0A, 0, 0, 0, 0});
  }
  // A hardware node of a subtype no converter knows, in the generic form of its type.
  void HardwareNode(UINT8 SubType, std::size_t DataSize) {
    const std::size_t Length = 4 + DataSize;
    Bytes Node = {0x01, SubType, static_cast<UINT8>(Length), static_cast<UINT8>(Length >> 8)};
    char Head[32];
    std::snprintf(Head, sizeof(Head), "HardwarePath(0x%X,", SubType);
    std::string NodeText = Head;
    for (std::size_t Index = 0; Index < DataSize; ++Index) {
      const auto Byte = static_cast<UINT8>(Index * 7 + SubType);
      char Digits[3];
      std::snprintf(Digits, sizeof(Digits), "%02X", Byte);
      NodeText += Digits;
      Node.push_back(Byte);
    }
    Join(NodeText + ")", Node);
  }
  // A DNS node of IPv4 servers: each slot of 16 bytes holds its address in the first four.
  void Dns(unsigned Servers) {
    const std::size_t Length = 5 + 16 * Servers;
    Bytes Node = {0x03, 0x1F, static_cast<UINT8>(Length), static_cast<UINT8>(Length >> 8), 0};
    std::string NodeText = "Dns(";
    for (unsigned Server = 0; Server < Servers; ++Server) {
      const UINT8 Address[4] = {10, static_cast<UINT8>(Server >> 8), static_cast<UINT8>(Server),
                                static_cast<UINT8>(Server * 3)};
      char Slot[24];
      std::snprintf(Slot, sizeof(Slot), "%s%u.%u.%u.%u", Server == 0 ? "" : ",", Address[0],
                    Address[1], Address[2], Address[3]);
      NodeText += Slot;
      Node.insert(Node.end(), Address, Address + 4);
      Node.insert(Node.end(), 12, 0);
    }
    Join(NodeText + ")", Node);
  }
  // An ACPI address node of Count entries of four bytes.
  void AcpiAdr(unsigned Count) {
    const std::size_t Length = 4 + 4 * Count;
    Bytes Node = {0x02, 0x03, static_cast<UINT8>(Length), static_cast<UINT8>(Length >> 8)};
    std::string NodeText = "AcpiAdr(";
    for (unsigned Entry = 0; Entry < Count; ++Entry) {
      const UINT32 Value = 0x80000000u + Entry * 0x10001u;
      char Digits[16];
      std::snprintf(Digits, sizeof(Digits), "%s0x%X", Entry == 0 ? "" : ",", Value);
      NodeText += Digits;
      for (unsigned Shift = 0; Shift < 32; Shift += 8) {
        Node.push_back(static_cast<UINT8>(Value >> Shift));
      }
    }
    Join(NodeText + ")", Node);
  }
  void EndInstance() {
    Text += ",";
    Data.insert(Data.end(), {0x7F, 0x01, 0x04, 0x00});
  }
  [[nodiscard]] Bytes Whole() const {
    Bytes Finished = Data;
    Finished.insert(Finished.end(), {0x7F, 0xFF, 0x04, 0x00});
    return Finished;
  }
};

class LongPaths : public FirmwareTest {
protected:
  // The text's path, its bytes up to the end node, and the text those bytes give.
  void ExpectRoundTrip(const LongPath &Path) {
    const Bytes Expected = Path.Whole();
    ASSERT_GT(Expected.size(), 256u) << "the path must outgrow several blocks";

    DevicePathNode *Built = nullptr;
    UINTN Position = 0;
    ASSERT_EQ(TextToPath(sim::WideFromUtf8(Path.Text).c_str(), &Built, &Position), EFI_SUCCESS);
    ASSERT_NE(Built, nullptr);
    EXPECT_EQ(Position, Expected.size());
    const auto *Start = reinterpret_cast<const UINT8 *>(Built);
    EXPECT_EQ(sim::FormatHex(Bytes(Start, Start + std::min<UINTN>(Position, Expected.size()))),
              sim::FormatHex(Expected));
    BootServicesPtr->FreePool(Built);
    ExpectText(Path);
  }
  // The path's bytes give its text; returns how many blocks the conversion took.
  UINT64 ExpectText(const LongPath &Path) {
    const Bytes Whole = Path.Whole();
    const UINT64 Before = Firmware.Pool().AllocationCount();
    PoolText Text = {};
    UINTN Position = 0;
    EXPECT_EQ(PathToText(Whole.data(), Whole.size(), FALSE, FALSE, &Text, &Position), EFI_SUCCESS);
    const UINT64 Blocks = Firmware.Pool().AllocationCount() - Before;
    EXPECT_EQ(Position, Whole.size());
    EXPECT_EQ(sim::Utf8FromWide(sim::WideFromPointer(Text.Str)), Path.Text);
    BootServicesPtr->FreePool(Text.Str);
    return Blocks;
  }
};

TEST_F(LongPaths, ManySmallNodesGrowThePathBlockByBlock) {
  LongPath Path;
  Path.PciRoot();
  for (UINT8 Index = 0; Index < 60; ++Index) {
    Path.Pci(static_cast<UINT8>(Index % 0x20), static_cast<UINT8>(Index % 8));
    if (Index % 17 == 16) {
      Path.EndInstance();
      Path.PciRoot();
    }
  }
  ExpectRoundTrip(Path);
}

TEST_F(LongPaths, NodesLongerThanTheBlockGrowItSeveralTimesAtOnce) {
  LongPath Path;
  Path.HardwareNode(0x50, 200); // 204 bytes into an empty builder: 64 doubles to 256
  for (UINT8 Index = 0; Index < 10; ++Index) {
    Path.Pci(Index, 0);
  }
  Path.HardwareNode(0x51, 600); // 604 bytes onto 264: 512 doubles to 1024
  Path.Pci(0x1F, 0x7);
  ExpectRoundTrip(Path);
}

// The working text makes room for each node before its converter writes. Grown by each piece
// alone, a text takes a new block, and copies all it holds, every piece or two: the blocks a
// text takes count its copies.
class LongTexts : public LongPaths {
protected:
  void ExpectFewBlocks(const LongPath &Path, UINT64 MostBlocks) {
    EXPECT_LE(ExpectText(Path), MostBlocks);
  }
};

TEST_F(LongTexts, ManyNodesDoubleTheBlockRatherThanGrowingItNodeByNode) {
  // 2,000 nodes write about 28,000 characters: over a thousand blocks piece by piece, eight
  // doubling from the working text's 256 characters.
  LongPath Path;
  Path.PciRoot();
  for (unsigned Index = 0; Index < 2000; ++Index) {
    Path.Pci(static_cast<UINT8>(Index % 0x20), static_cast<UINT8>(Index % 8));
  }
  ExpectFewBlocks(Path, 10);
}

TEST_F(LongTexts, ANodeOfThousandsOfPiecesHasItsRoomBeforeItsFirstPiece) {
  // One node of the largest Length writes tens of thousands of characters in thousands of
  // pieces, a server or an entry each, with a "," between.
  for (const bool Addresses : {true, false}) {
    SCOPED_TRACE(Addresses ? "DNS servers" : "ACPI address entries");
    LongPath Path;
    Path.PciRoot();
    if (Addresses) {
      Path.Dns(4095);
    } else {
      Path.AcpiAdr(16382);
    }
    Path.Pci(0x1F, 0x7);
    ExpectFewBlocks(Path, 3);
  }
}

} // namespace
