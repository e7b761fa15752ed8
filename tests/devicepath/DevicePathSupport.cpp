// Helpers for the device path tests.
#include "DevicePathSupport.h"

#include "base/ServiceTables.h"
#include "devicepath/PathText.h"
#include "devicepath/Tables.h"
#include "support/GuardedBlock.h"

#include <cstdio>

namespace devicepath_test {

// Spaces may stand anywhere, since they are dropped before parsing. Bad hex marks the test as
// failed but does not stop it; the caller goes on with no bytes.
Bytes HexBytes(std::string_view Hex) {
  std::string Digits;
  for (char Character : Hex) {
    if (Character != ' ') {
      Digits.push_back(Character);
    }
  }
  auto Parsed = sim::ParseHex(Digits);
  if (!Parsed) {
    ADD_FAILURE() << "bad hex in a test: " << Hex;
    return {};
  }
  return *Parsed;
}

// Writes the form that the test cases use, such as "02 01 0C", so that a failed comparison of two
// nodes shows them byte by byte.
std::string SpacedHex(const Bytes &Data) {
  static const char Digits[] = "0123456789ABCDEF";
  std::string Text;
  for (std::uint8_t Byte : Data) {
    if (!Text.empty()) {
      Text.push_back(' ');
    }
    Text.push_back(Digits[Byte >> 4]);
    Text.push_back(Digits[Byte & 0xF]);
  }
  return Text;
}

// Takes over Node, which must not be null: the bytes are copied out first and the block is then
// freed. Length counts the header as well.
Bytes TakeNode(DevicePathNode *Node) {
  const auto *Start = reinterpret_cast<const std::uint8_t *>(Node);
  Bytes Data(Start, Start + Node->Length);
  BootServicesPtr->FreePool(Node);
  return Data;
}

// A path does not record its total size, so it is found by stepping from node to node up to the
// end node. Path must therefore be complete, with no node of length 0, and it is freed here.
Bytes TakePath(DevicePathNode *Path) {
  const auto *Start = reinterpret_cast<const std::uint8_t *>(Path);
  const std::uint8_t *Node = Start;
  while (!(Node[0] == EndType && Node[1] == EndEntireSubType)) {
    // The length is stored low byte first, so 0C 00 moves on by 12.
    Node += Node[2] | Node[3] << 8;
  }
  // Node stands at the start of the end node, whose header belongs to the path too.
  Bytes Data(Start, Node + NodeHeaderSize);
  BootServicesPtr->FreePool(Path);
  return Data;
}

// Nothing comes back in two cases: an unknown keyword, which also fails the test, and a parser
// that gives no node, which does not, so that tests can expect a refusal.
std::optional<Bytes> ParseKeyword(const std::string &Keyword, const std::string &Arguments) {
  const NodeParser Parser = FindNodeParser(sim::WideFromUtf8(Keyword).c_str());
  if (Parser == nullptr) {
    ADD_FAILURE() << "no parser for " << Keyword;
    return std::nullopt;
  }
  // Parsers take a pointer to writable text, so each call gets a copy of its own.
  std::u16string Writable = sim::WideFromUtf8(Arguments);
  DevicePathNode *Node = Parser(Writable.data());
  if (Node == nullptr) {
    return std::nullopt;
  }
  return TakeNode(Node);
}

// Empties Text after freeing its buffer, so that a second call cannot free the same block again.
std::string TakeText(PoolText &Text) {
  std::string Result = sim::Utf8FromWide(sim::WideFromPointer(Text.Str));
  if (Text.Str != nullptr) {
    BootServicesPtr->FreePool(Text.Str);
  }
  Text = {};
  return Result;
}

std::string NodeText(const Bytes &Node, bool DisplayOnly, bool AllowShortcuts) {
  const testsupport::GuardedBlock Block(Node);
  PoolText Text = {};
  NodeToText(&Text, Block.As<const DevicePathNode>(), DisplayOnly, AllowShortcuts);
  return TakeText(Text);
}

std::string ConverterText(NodeConverter Converter, const Bytes &Node, bool DisplayOnly,
                          bool AllowShortcuts) {
  const testsupport::GuardedBlock Block(Node);
  PoolText Text = {};
  Converter(&Text, Block.As<const DevicePathNode>(), DisplayOnly, AllowShortcuts);
  return TakeText(Text);
}

std::string CaseName(std::string_view Text) {
  std::string Name;
  // As unsigned char, a byte of 0x80 or more stays positive; a negative value would be widened and
  // printed as eight hex digits instead of two.
  for (const unsigned char Character : Text) {
    if (Character >= 0x20 && Character < 0x7F) {
      Name += static_cast<char>(Character);
    } else {
      char Escape[8];
      std::snprintf(Escape, sizeof(Escape), "\\x%02X", Character);
      Name += Escape;
    }
  }
  return Name.empty() ? "empty" : Name;
}

std::string CaseName(std::u16string_view Text) {
  std::string Name;
  for (const char16_t Character : Text) {
    if (Character >= 0x20 && Character < 0x7F) {
      Name += static_cast<char>(Character);
    } else {
      char Escape[8];
      // Six characters and the NUL fit into the eight bytes, since a UTF-16 unit never needs more
      // than four hex digits.
      std::snprintf(Escape, sizeof(Escape), "\\u%04X", static_cast<unsigned>(Character));
      Name += Escape;
    }
  }
  return Name.empty() ? "empty" : Name;
}

std::optional<Bytes> ParseNode(const std::string &Text) {
  DevicePathNode *Node = nullptr;
  UINTN Position = 0;
  if (TextToNode(sim::WideFromUtf8(Text).c_str(), &Node, &Position) != EFI_SUCCESS) {
    return std::nullopt;
  }
  return TakeNode(Node);
}

std::optional<Bytes> ParsePath(const std::string &Text) {
  DevicePathNode *Path = nullptr;
  UINTN Position = 0;
  if (TextToPath(sim::WideFromUtf8(Text).c_str(), &Path, &Position) != EFI_SUCCESS) {
    // A failed call must leave the pointer null, or a path would be left that nobody frees.
    EXPECT_EQ(Path, nullptr);
    return std::nullopt;
  }
  Bytes Data = TakePath(Path);
  EXPECT_EQ(Position, Data.size()) << "the size TextToPath reports";
  return Data;
}

std::optional<std::string> WalkPath(const Bytes &Path, bool DisplayOnly, bool AllowShortcuts) {
  const testsupport::GuardedBlock Block(Path);
  PoolText Text = {};
  UINTN Position = 0;
  const EFI_STATUS Status =
      PathToText(Block.Data(), Path.size(), DisplayOnly, AllowShortcuts, &Text, &Position);
  std::string Written = TakeText(Text);
  if (Status != EFI_SUCCESS) {
    return std::nullopt;
  }
  EXPECT_EQ(Position, Path.size()) << "the size PathToText reports";
  return Written;
}

// For tests that expect success: a failure is recorded along with the path's bytes, and the empty
// text lets the test go on.
std::string PathText(const Bytes &Path, bool DisplayOnly, bool AllowShortcuts) {
  const auto Written = WalkPath(Path, DisplayOnly, AllowShortcuts);
  EXPECT_TRUE(Written.has_value()) << "PathToText failed on " << SpacedHex(Path);
  return Written.value_or("");
}

void PrintTo(const RoundTripCase &Case, std::ostream *Out) {
  *Out << CaseName(std::string(Case.Keyword) + "(" + Case.Arguments + ")");
}

void CheckRoundTrip(const RoundTripCase &Case) {
  SCOPED_TRACE(std::string(Case.Keyword) + "(" + Case.Arguments + ") " + Case.Reason);
  const auto Node = ParseKeyword(Case.Keyword, Case.Arguments);
  ASSERT_TRUE(Node.has_value());
  EXPECT_EQ(SpacedHex(*Node), SpacedHex(HexBytes(Case.Node)));
  const char *DisplayText = Case.DisplayText != nullptr ? Case.DisplayText : Case.Text;
  // The keyword's text must come out the same with and without shortcuts, so both settings are
  // checked against the same expectation in both forms.
  for (bool AllowShortcuts : {false, true}) {
    EXPECT_EQ(NodeText(*Node, false, AllowShortcuts), Case.Text);
    EXPECT_EQ(NodeText(*Node, true, AllowShortcuts), DisplayText);
  }
  // Some texts leave out a field of the node, so reading them would give other bytes.
  if (!Case.ReadsBack) {
    return;
  }
  DevicePathNode *Again = nullptr;
  UINTN Position = 0;
  ASSERT_EQ(TextToNode(sim::WideFromUtf8(Case.Text).c_str(), &Again, &Position), EFI_SUCCESS);
  // Compared with the bytes the parser made, so text and node must agree in both directions.
  // TakeNode also frees the second node.
  EXPECT_EQ(SpacedHex(TakeNode(Again)), SpacedHex(*Node)) << "read back from " << Case.Text;
}

void PrintTo(const NodeTextCase &Case, std::ostream *Out) {
  *Out << CaseName(Case.Reason);
}

void CheckNodeText(const NodeTextCase &Case) {
  SCOPED_TRACE(Case.Reason);
  const Bytes Node = HexBytes(Case.Node);
  ASSERT_EQ(Node.size(), size_t(Node[2] | Node[3] << 8)) << "the case's Length is its size";
  EXPECT_EQ(NodeText(Node), Case.Text);
  EXPECT_EQ(NodeText(Node, true), Case.DisplayText != nullptr ? Case.DisplayText : Case.Text);
  // Every text reads back; the generic form into the very same bytes.
  DevicePathNode *Again = nullptr;
  UINTN Position = 0;
  ASSERT_EQ(TextToNode(sim::WideFromUtf8(Case.Text).c_str(), &Again, &Position), EFI_SUCCESS);
  const Bytes Back = TakeNode(Again);
  if (std::string_view(Case.Text).starts_with("Msg(")) {
    EXPECT_EQ(SpacedHex(Back), SpacedHex(Node));
  }
}

UINTN SweepParser(sim::Firmware &Firmware, const std::string &Keyword,
                  const std::string &Arguments) {
  SCOPED_TRACE(Keyword + "(" + Arguments + ")");
  return SweepAllocations<Bytes>(Firmware, [&] { return ParseKeyword(Keyword, Arguments); });
}

UINTN SweepPathToText(sim::Firmware &Firmware, const Bytes &Path, bool DisplayOnly,
                      bool AllowShortcuts) {
  const testsupport::GuardedBlock Block(Path);
  return SweepAllocations<std::string>(Firmware, [&]() -> std::optional<std::string> {
    PoolText Text = {};
    UINTN Position = 0;
    const EFI_STATUS Status =
        PathToText(Block.Data(), Path.size(), DisplayOnly, AllowShortcuts, &Text, &Position);
    const bool Incomplete = Text.Incomplete != FALSE;
    std::string Written = TakeText(Text);
    if (Status != EFI_SUCCESS) {
      EXPECT_EQ(Status, EFI_OUT_OF_RESOURCES);
      EXPECT_TRUE(Incomplete) << "a failed walk's text must say it lacks a piece: " << Written;
      return std::nullopt;
    }
    EXPECT_FALSE(Incomplete);
    EXPECT_EQ(Position, Path.size());
    return Written;
  });
}

UINTN SweepTextToPath(sim::Firmware &Firmware, const std::string &Text) {
  const std::u16string Wide = sim::WideFromUtf8(Text);
  return SweepAllocations<Bytes>(Firmware, [&]() -> std::optional<Bytes> {
    DevicePathNode *Path = nullptr;
    UINTN Position = 0;
    const EFI_STATUS Status = TextToPath(Wide.c_str(), &Path, &Position);
    if (Status != EFI_SUCCESS) {
      EXPECT_EQ(Status, EFI_OUT_OF_RESOURCES);
      EXPECT_EQ(Path, nullptr);
      return std::nullopt;
    }
    Bytes Data = TakePath(Path);
    EXPECT_EQ(Position, Data.size());
    return Data;
  });
}

void PrintTo(const PathCase &Case, std::ostream *Out) {
  *Out << CaseName(Case.Reason);
}

TEST_P(PathCases, ConvertBothWays) {
  const PathCase &Case = GetParam();
  SCOPED_TRACE(Case.Reason);
  const auto Path = ParsePath(Case.Text);
  ASSERT_TRUE(Path.has_value()) << Case.Text;
  EXPECT_EQ(SpacedHex(*Path), SpacedHex(HexBytes(Case.PathBytes)));
  const std::string &Back = Case.Back.empty() ? Case.Text : Case.Back;
  const std::string &Display = Case.DisplayText.empty() ? Back : Case.DisplayText;
  const std::string &Shortcut = Case.ShortcutText.empty() ? Back : Case.ShortcutText;
  EXPECT_EQ(PathText(*Path), Back);
  EXPECT_EQ(PathText(*Path, true, false), Display) << "with DisplayOnly";
  EXPECT_EQ(PathText(*Path, false, true), Shortcut) << "with AllowShortcuts";
  EXPECT_EQ(ParsePath(Back), Path) << "read back from " << Back;
  EXPECT_EQ(ParsePath(Shortcut), Path) << "read back from " << Shortcut;
}

} // namespace devicepath_test
