// Helpers for the device path tests: parse a keyword's arguments through the tables, convert node
// bytes held in a guarded block of exactly their size, and compare bytes as readable hex.
#pragma once

#include "devicepath/NodeModel.h"
#include "sim/Text.h"
#include "support/FirmwareTest.h"

#include <functional>
#include <optional>
#include <ostream>
#include <string>

namespace devicepath_test {

using sim::Bytes;

// "01 01 06 00" or "01010600": blanks are ignored.
Bytes HexBytes(std::string_view Hex);
// Upper case, a blank between bytes, for readable comparisons.
std::string SpacedHex(const Bytes &Data);

// The bytes of a pool node, which is then freed.
Bytes TakeNode(DevicePathNode *Node);

// The bytes of a pool path up to and including its end node, which is then freed.
Bytes TakePath(DevicePathNode *Path);

// The keyword's parser from TextToNodeTable on a writable copy of Arguments; the node's bytes, or
// nothing when the parser returned null.
std::optional<Bytes> ParseKeyword(const std::string &Keyword, const std::string &Arguments);

// The node's text through NodeToText, the node held in a block of exactly its size that ends
// against a page with no access, so that any read past it stops the test. The text block is
// freed.
std::string NodeText(const Bytes &Node, bool DisplayOnly = false, bool AllowShortcuts = false);

// The same through one converter.
std::string ConverterText(NodeConverter Converter, const Bytes &Node, bool DisplayOnly = false,
                          bool AllowShortcuts = false);

// The bytes of the node a text builds through TextToNode, or nothing when it is refused.
std::optional<Bytes> ParseNode(const std::string &Text);

// The bytes of the path a text builds through TextToPath, or nothing when it is refused (with
// no path handed out); on success the size it reports must be the path's.
std::optional<Bytes> ParsePath(const std::string &Text);

// The text of a path held in a guarded block of exactly its size, through PathToText; nothing when
// the walker fails. On success the position it reports must be the path's size.
std::optional<std::string> WalkPath(const Bytes &Path, bool DisplayOnly = false,
                                    bool AllowShortcuts = false);
// The same, for a path whose text must be written.
std::string PathText(const Bytes &Path, bool DisplayOnly = false, bool AllowShortcuts = false);

// Runs Operation with its 1st, 2nd, ... allocation failing until it succeeds. Operation returns
// its result, or nothing on failure, and frees what it made. Every failing run must give nothing
// and leave no block behind; the run that succeeds must give what an unfailed run gives. Returns
// the number of failing steps.
template <typename Result>
UINTN SweepAllocations(sim::Firmware &Firmware,
                       const std::function<std::optional<Result>()> &Operation) {
  const auto Expected = Operation();
  EXPECT_TRUE(Expected.has_value()) << "fails without a fault";
  for (UINTN Failing = 1; Failing <= 100000; ++Failing) {
    SCOPED_TRACE(::testing::Message() << "allocation " << Failing << " fails");
    const UINT64 Before = Firmware.Pool().AllocationCount();
    Firmware.Pool().FailAllocation(Failing);
    const auto Got = Operation();
    const bool Reached = Firmware.Pool().AllocationCount() - Before >= Failing;
    Firmware.Pool().FailAllocation(0);
    EXPECT_EQ(Firmware.Pool().LiveBlockCount(), 0u) << "leaked";
    if (!Reached) {
      EXPECT_EQ(Got, Expected);
      return Failing - 1;
    }
    EXPECT_FALSE(Got.has_value()) << "succeeded although an allocation failed";
  }
  ADD_FAILURE() << "no end to the sweep";
  return 0;
}

// The sweep on one parser: the keyword's arguments through its parser, each of its allocations
// failing in turn. Returns the number of allocations it makes.
UINTN SweepParser(sim::Firmware &Firmware, const std::string &Keyword,
                  const std::string &Arguments);

// The sweep on PathToText of a path held in a guarded block: a walk whose text could not take a
// piece fails with EFI_OUT_OF_RESOURCES and marks the text incomplete, and is never passed off
// as the path's whole text. Returns the number of failing steps.
UINTN SweepPathToText(sim::Firmware &Firmware, const Bytes &Path, bool DisplayOnly = false,
                      bool AllowShortcuts = false);

// The sweep on TextToPath: a text whose nodes or path could not be built gives
// EFI_OUT_OF_RESOURCES and no path. Returns the number of failing steps.
UINTN SweepTextToPath(sim::Firmware &Firmware, const std::string &Text);

// A pool text's characters as UTF-8; the block is freed.
std::string TakeText(PoolText &Text);

// One node kind both ways: the keyword's arguments give the node's bytes, the bytes give the text
// (and, for kinds that read DisplayOnly, the display text), and the text reads back.
struct RoundTripCase {
  const char *Keyword;
  const char *Arguments;
  const char *Node;        // hex, blanks allowed
  const char *Text;        // without DisplayOnly
  const char *DisplayText; // with DisplayOnly; null when the same as Text
  bool ReadsBack;          // false where the text form is known not to give the node again
  const char *Reason;
};

// A case's name for test listings: printable ASCII kept, anything else written as an escape, so
// that a name never carries raw bytes or line ends.
std::string CaseName(std::string_view Text);
std::string CaseName(std::u16string_view Text);

// Names the case in test output.
void PrintTo(const RoundTripCase &Case, std::ostream *Out);

// Checks all of the above, with both AllowShortcuts values.
void CheckRoundTrip(const RoundTripCase &Case);

// Bytes that no parser writes, held in a block of exactly their Length: their text, with and
// without DisplayOnly, and the text reads back (the generic form into the very same bytes).
struct NodeTextCase {
  const char *Node;
  const char *Text;
  const char *DisplayText; // null when the same as Text
  const char *Reason;
};

// Names the case in test output by its reason.
void PrintTo(const NodeTextCase &Case, std::ostream *Out);

// Checks all of the above.
void CheckNodeText(const NodeTextCase &Case);

// One whole path both ways: the text gives the bytes, the bytes give the text in each form, and
// the forms that keep every byte read back into the same bytes. The path test files instantiate
// PathCases with their rows (TEST_P(PathCases, ConvertBothWays) runs each).
struct PathCase {
  std::string Text;         // what is parsed
  std::string PathBytes;    // hex, blanks allowed, end node included
  std::string Back;         // the bytes' text; empty when the same as Text
  std::string DisplayText;  // with DisplayOnly (not read back); empty when the same as Back
  std::string ShortcutText; // with AllowShortcuts; empty when the same as Back
  const char *Reason;
};

// Names the case in test output by its reason.
void PrintTo(const PathCase &Case, std::ostream *Out);

class PathCases : public FirmwareTest, public ::testing::WithParamInterface<PathCase> {};

} // namespace devicepath_test
