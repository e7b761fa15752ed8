// Text to path, path to text, and that text to a path again, twice over. The walkers and every
// parser and converter run under the sanitizers; the text the converters write must read back,
// and a second round must give the bytes of the first wherever the converters' forms carry every
// field. Nothing may leak.
#include "base/ServiceTables.h"
#include "devicepath/PathText.h"
#include "devicepath/Tables.h"
#include "fuzz/AbortingPool.h"
#include "fuzz/InputText.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace {

// A block of the pool, freed with it.
struct PoolFree {
  void operator()(void *Block) const { BootServicesPtr->FreePool(Block); }
};
using PoolBytes = std::unique_ptr<UINT8, PoolFree>;
using PoolChars = std::unique_ptr<CHAR16, PoolFree>;

// A path built from a text, in the pool block the library gave it.
struct BuiltPath {
  PoolBytes Block;
  UINTN Size = 0;

  [[nodiscard]] std::span<const UINT8> Bytes() const { return {Block.get(), Size}; }
  friend bool operator==(const BuiltPath &Left, const BuiltPath &Right) {
    return std::ranges::equal(Left.Bytes(), Right.Bytes());
  }
};

// The path a text builds: its nodes, then the one end node, which closes the block. A node text
// that would build the end of the whole path inside the text is refused.
std::optional<BuiltPath> ParsePath(const CHAR16 *Text) {
  DevicePathNode *Path = nullptr;
  UINTN Size = 0;
  if (TextToPath(Text, &Path, &Size) != EFI_SUCCESS) {
    return std::nullopt;
  }
  BuiltPath Built{PoolBytes(reinterpret_cast<UINT8 *>(Path)), Size};
  const UINT8 *const Data = Built.Block.get();
  for (size_t Offset = 0; Offset + 4 <= Size;) {
    const bool End = Data[Offset] == 0x7F && Data[Offset + 1] == 0xFF;
    if (End != (Offset + 4 == Size)) {
      std::abort();
    }
    Offset += Data[Offset + 2] | Data[Offset + 3] << 8;
  }
  return Built;
}

// The text of a path, in the pool block the library wrote it into.
PoolChars PathText(const BuiltPath &Path, BOOLEAN DisplayOnly, BOOLEAN AllowShortcuts) {
  PoolText Text = {};
  UINTN Position = 0;
  if (PathToText(Path.Block.get(), Path.Size, DisplayOnly, AllowShortcuts, &Text, &Position) !=
      EFI_SUCCESS) {
    std::abort();
  }
  return PoolChars(Text.Str);
}

// Whether a file path's characters, written bare, split differently: a "/" or "," separates
// nodes, and a run of keyword characters right before a "(" makes a keyword node of it.
bool FilePathSplits(const UINT8 *Node, size_t Length) {
  std::u16string Path;
  for (size_t Offset = 4; Offset + 2 <= Length && (Node[Offset] | Node[Offset + 1]) != 0;
       Offset += 2) {
    Path.push_back(static_cast<char16_t>(Node[Offset] | Node[Offset + 1] << 8));
  }
  const auto IsKeyword = [](char16_t C) {
    return (C >= u'A' && C <= u'Z') || (C >= u'a' && C <= u'z') || (C >= u'0' && C <= u'9') ||
           C == u'-';
  };
  const size_t Run = std::find_if_not(Path.begin(), Path.end(), IsKeyword) - Path.begin();
  return Path.find_first_of(u"/,") != std::u16string::npos ||
         (Run != 0 && Run < Path.size() && Path[Run] == u'(');
}

// Whether a hard drive node's text leaves out some of its bits: the text shows the signature type
// alone, so the format (which the MBR and GPT words set, and a number leaves 0) and any signature
// byte the type does not show are lost.
bool HardDriveTextLosesBits(const UINT8 *Node, size_t Length) {
  if (Length != 42) {
    return false;
  }
  const UINT8 Format = Node[40], SignatureType = Node[41];
  const size_t Shown = SignatureType == 1 ? 4 : SignatureType == 2 ? 16 : 0;
  const bool Hidden =
      std::any_of(Node + 24 + Shown, Node + 40, [](UINT8 Byte) { return Byte != 0; });
  return Hidden || Format != (SignatureType == 1 || SignatureType == 2 ? SignatureType : 0);
}

// Whether a SAS Ex node's text shows every bit of its topology: the number form (bits 0-3 above
// 2, or bit 7 set) does, and so does the word form with a drive bay (bits 0-3 equal to 2); the
// word form without a bay (1) leaves out bits 8-15, and "NoTopology" (bits 0-3 and 7 clear)
// leaves out them all.
bool SasTopologyShown(UINT16 Topology) {
  const UINT16 Low = Topology & 0xF;
  if (Low > 2 || (Topology & 0x80) != 0 || Low == 2) {
    return true;
  }
  return Low == 1 ? (Topology >> 8) == 0 : Topology == 0;
}

// ---- Forms known not to carry their node ------------------------------------------------------
// Each tells whether a node of its kind (the bytes at Node, Length long) prints in a form that does
// not read back into it.

// The strings of an expanded ACPI node are written as they are: a "(", ")", "," or "/" in them,
// or a NUL from a narrowed character, changes how the text splits.
bool AcpiStringsSplit(const UINT8 *Node, size_t Length) {
  if (Length <= 16) {
    return false;
  }
  const std::string Strings(Node + 16, Node + Length);
  return Strings.find_first_of("(),/") != std::string::npos ||
         std::count(Strings.begin(), Strings.end(), '\0') != 3;
}

// An ACPI address node shows whole entries only, so a partial last one is not written.
bool AcpiAddressEntryPartial(const UINT8 *, size_t Length) {
  return Length >= 8 && (Length - 8) % 4 != 0;
}

// A narrow text written as it is up to its first NUL: a "(", ")" or "," in it changes how the
// text splits, and what follows that NUL is not shown unless the form's own rest is.
bool NarrowTextSplits(const UINT8 *Node, size_t Offset, size_t Length,
                      bool (*RestShown)(const std::string &Rest)) {
  const std::string Narrow(Node + Offset, Node + Length);
  const std::string Shown = Narrow.substr(0, Narrow.find('\0'));
  return Shown.find_first_of("(),") != std::string::npos || !RestShown(Narrow.substr(Shown.size()));
}

// A URI has no terminator: nothing follows its text.
bool UriSplits(const UINT8 *Node, size_t Length) {
  return Length >= 4 &&
         NarrowTextSplits(Node, 4, Length, [](const std::string &Rest) { return Rest.empty(); });
}

// An SSID is followed by its zero fill.
bool SsidSplits(const UINT8 *Node, size_t Length) {
  return Length == 36 && NarrowTextSplits(Node, 4, Length, [](const std::string &Rest) {
           return Rest.find_first_not_of('\0') == std::string::npos;
         });
}

// An iSCSI target name is followed by its own terminator alone.
bool TargetNameSplits(const UINT8 *Node, size_t Length) {
  return Length >= 19 && NarrowTextSplits(Node, 18, Length,
                                          [](const std::string &Rest) { return Rest.size() == 1; });
}

// A UART baud rate or data bit count of 0 is written "DEFAULT", which reads as 115200 or 8; a
// parity or stop bit value without a letter or word is written "x", which reads as 0.
bool UartWordsReadOtherwise(const UINT8 *Node, size_t Length) {
  return Length == 19 && (std::all_of(Node + 8, Node + 16, [](UINT8 Byte) { return Byte == 0; }) ||
                          Node[16] == 0 || Node[17] > 5 || Node[18] > 3);
}

// A USB WWID serial number is written between quotes as it is: a "(" or ")" in it changes where
// the node's text ends. It is written up to its first zero character, and an odd last byte is no
// character: what follows is not shown.
bool SerialNumberCut(const UINT8 *Node, size_t Length) {
  if (Length >= 10 && (Length - 10) % 2 != 0) {
    return true;
  }
  for (size_t Serial = 10; Serial + 2 <= Length; Serial += 2) {
    const bool Zero = Node[Serial] == 0 && Node[Serial + 1] == 0;
    if (Zero || (Node[Serial + 1] == 0 && (Node[Serial] == '(' || Node[Serial] == ')'))) {
      return true;
    }
  }
  return false;
}

// A SAS Ex node's topology may show only some of its bits, as above.
bool SasTopologyHidden(const UINT8 *Node, size_t Length) {
  return Length == 24 && !SasTopologyShown(static_cast<UINT16>(Node[20] | Node[21] << 8));
}

// An ATA node writes every channel but 1 as "Primary" and every drive but 1 as "Master", which
// read back as 0.
bool AtaWordsReadAsZero(const UINT8 *Node, size_t Length) {
  return Length == 8 && (Node[4] > 1 || Node[5] > 1);
}

// A BBS node's description is written as it is: a "(", ")" or "," in it changes how the text
// splits.
bool BbsDescriptionSplits(const UINT8 *Node, size_t Length) {
  if (Length <= 8) {
    return false;
  }
  const std::string Description(Node + 8, Node + Length);
  return Description.find_first_of("(),") != std::string::npos;
}

// An IPv4 node of another Length than 27, or an IPv6 node of another Length than 60, is written
// without its gateway and mask (or prefix length and gateway) and whatever follows.
bool Ipv4WrittenShort(const UINT8 *, size_t Length) {
  return Length != 27;
}
bool Ipv6WrittenShort(const UINT8 *, size_t Length) {
  return Length != 60;
}

// A DNS node prints (Length - 5) / 16 whole slots, an IPv4 slot by its first four bytes, and any
// non-zero IsIpv6 as IPv6: bytes past the last whole slot, the rest of an IPv4 slot and the IsIpv6
// value itself are not shown.
bool DnsShowsLess(const UINT8 *Node, size_t Length) {
  if (Length < 5) {
    return false;
  }
  if ((Length - 5) % 16 != 0 || Node[4] > 1) {
    return true;
  }
  for (size_t Slot = 5; Node[4] == 0 && Slot + 16 <= Length; Slot += 16) {
    if (std::any_of(Node + Slot + 4, Node + Slot + 16, [](UINT8 Byte) { return Byte != 0; })) {
      return true;
    }
  }
  return false;
}

// Of the kinds the library's tables name, those that may print a form which does not read back
// into their node. Every other form carries all of its node's bytes; an ACPI node of another
// manufacturer is written with its HID as a number, which reads back as one.
struct LossyForm {
  const NodeDescription &Kind;
  bool (*Loses)(const UINT8 *Node, size_t Length);
};

const LossyForm LossyForms[] = {
    {AcpiExDescription, AcpiStringsSplit}, {AcpiAdrDescription, AcpiAddressEntryPartial},
    {UriDescription, UriSplits},           {WiFiDescription, SsidSplits},
    {IscsiDescription, TargetNameSplits},  {UartDescription, UartWordsReadOtherwise},
    {UsbWwidDescription, SerialNumberCut}, {SasExDescription, SasTopologyHidden},
    {AtaDescription, AtaWordsReadAsZero},  {HardDriveDescription, HardDriveTextLosesBits},
    {FilePathDescription, FilePathSplits}, {BbsDescription, BbsDescriptionSplits},
    {Ipv4Description, Ipv4WrittenShort},   {Ipv6Description, Ipv6WrittenShort},
    {DnsDescription, DnsShowsLess},
};

// Whether every node of the path prints in a form that reads back into it.
bool ReadsBack(std::span<const UINT8> Path) {
  for (size_t Offset = 0; Offset + 4 <= Path.size();) {
    const UINT8 *Node = Path.data() + Offset;
    const size_t Length = Node[2] | Node[3] << 8;
    if (Node[0] == EndType && Node[1] == EndEntireSubType) {
      break;
    }
    for (const LossyForm &Form : LossyForms) {
      if (Node[0] == Form.Kind.Type && Node[1] == Form.Kind.SubType && Form.Loses(Node, Length)) {
        return false;
      }
    }
    Offset += Length;
  }
  return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size) {
  // Aborts at the end of the input if a block is still live.
  const fuzz_support::AbortingPool Pool;
  {
    const std::u16string Text = fuzz_support::WideFromFuzzBytes({Data, Size});
    const auto First = ParsePath(reinterpret_cast<const CHAR16 *>(Text.c_str()));
    if (First) {
      // Every flag combination writes some text; the plain form is the one that reads back.
      PathText(*First, TRUE, TRUE);
      const auto Second = ParsePath(PathText(*First, FALSE, FALSE).get());
      if (ReadsBack(First->Bytes()) && !Second) {
        std::abort();
      }
      // When the text read back into the same bytes, another round would only repeat this one:
      // the walkers keep no state, so the same bytes give the same text.
      if (Second && ReadsBack(Second->Bytes()) && !(*Second == *First)) {
        const auto Third = ParsePath(PathText(*Second, FALSE, FALSE).get());
        if (!Third || !(*Third == *Second)) {
          std::abort();
        }
      }
    }
  }
  return 0;
}
