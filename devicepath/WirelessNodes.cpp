// Messaging wireless and naming nodes both ways. The two Bluetooth kinds, an address in hex digits
// without separators, are descriptions (in the header) alone; the others keep their own code: an
// SSID cut at 32 bytes, a list of name servers of one family, and a URI. The narrow texts are
// printed with a precision that stops at the node's end, so no converter needs a terminated copy of
// its node.
//
//   Bluetooth(001122334455)         03 1B 0A 00 00 11 22 33 44 55
//   BluetoothLE(001122334455,0x01)  03 1E 0B 00 00 11 22 33 44 55 01
//   Wi-Fi(home)                     03 1C 24 00 686F6D65, 28 zero bytes
//   Dns(10.0.0.1,10.0.0.2)          03 1F 25 00 00 0A000001 + 12 zero bytes, 0A000002 + 12 zero
//                                   bytes (IsIpv6 0; slots of 16 bytes)
//   Uri(urn:x)                      03 18 09 00 75726E3A78 (no terminator)
#include "devicepath/WirelessNodes.h"

#include "base/Pool.h"
#include "base/ServiceTables.h"
#include "base/StringLength.h"
#include "devicepath/CheckedFormat.h"
#include "devicepath/NetworkNodes.h"
#include "devicepath/Scanners.h"

// ---- Helpers -----------------------------------------------------------------------------------

namespace {

// 5 + 16 x 4,095 = 65,525 is the longest node of whole slots.
constexpr UINTN MaxDnsServers = (MaxNodeLength - sizeof(DnsNode)) / DnsSlotSize;
static_assert(MaxDnsServers == 4095);
constexpr UINTN MaxUriLength = MaxNodeLength - sizeof(UriNode);

// Narrow characters before the first NUL, at most Count: a text that may fill its field.
[[nodiscard]] UINTN NarrowTextLength(const UINT8 *Text, UINTN Count) {
  UINTN Length = 0;
  while (Length < Count && Text[Length] != 0) {
    ++Length;
  }
  return Length;
}

// The servers are counted on a copy, which NextParameter splits: the family is decided from the
// whole list afterwards. "a,,b" is three, "a," one, "" none. A copy that cannot be had is no node.
[[nodiscard]] bool CountServers(const CHAR16 *Text, UINTN *Count) {
  const UINTN Length = WideLength(Text, TextScanBound);
  auto *Copy = static_cast<CHAR16 *>(AllocateCopy((Length + 1) * sizeof(CHAR16), Text));
  if (Copy == nullptr) {
    return false;
  }
  Copy[Length] = 0;
  *Count = 0;
  for (CHAR16 *Cursor = Copy; *Cursor != 0; ++*Count) {
    static_cast<VOID>(NextParameter(&Cursor));
  }
  BootServicesPtr->FreePool(Copy);
  return true;
}

// The first '.' or ':' of the whole list decides the family of every server: IPv4 without
// either.
[[nodiscard]] bool ListsIpv6Servers(const CHAR16 *Text) {
  for (; *Text != 0; ++Text) {
    if (*Text == u'.' || *Text == u':') {
      return *Text == u':';
    }
  }
  return false;
}

} // namespace

// ---- Parsers -----------------------------------------------------------------------------------

DevicePathNode *ParseWiFiNode(CHAR16 *Arguments) {
  CHAR16 *Parameter[1];
  auto *Node = CreateKindNode<WiFiNode>(Arguments, Parameter, WiFiDescription);
  if (Node == nullptr) {
    return nullptr;
  }
  // A longer SSID is cut to its first 32 characters; the zero-filled node ends a shorter one.
  StoreNarrowText(Node->Ssid, Parameter[0], WideLength(Parameter[0], sizeof(Node->Ssid)));
  return &Node->Header;
}

DevicePathNode *ParseDnsNode(CHAR16 *Arguments) {
  UINTN Servers = 0;
  // No server is no node; neither are more than the Length holds, which a 16-bit sum would wrap
  // into a short node with the servers written past it.
  if (!CountServers(Arguments, &Servers) || Servers == 0 || Servers > MaxDnsServers) {
    return nullptr;
  }
  auto *Node = reinterpret_cast<DnsNode *>(
      CreateNode(DnsDescription.Type, DnsDescription.SubType,
                 static_cast<UINT16>(sizeof(DnsNode) + DnsSlotSize * Servers)));
  if (Node == nullptr) {
    return nullptr;
  }
  Node->IsIpv6 = ListsIpv6Servers(Arguments) ? 1 : 0;
  UINT8 *Slot = reinterpret_cast<UINT8 *>(Node) + sizeof(DnsNode);
  CHAR16 *Cursor = Arguments;
  // A server the scanner refuses, an empty one too, leaves its slot zero.
  for (UINTN Server = 0; Server < Servers; ++Server, Slot += DnsSlotSize) {
    const CHAR16 *Address = NextParameter(&Cursor);
    if (Node->IsIpv6 != 0) {
      static_cast<VOID>(ParseIpv6Text(Address, reinterpret_cast<EFI_IPv6_ADDRESS *>(Slot)));
    } else {
      static_cast<VOID>(ParseIpv4Text(Address, reinterpret_cast<EFI_IPv4_ADDRESS *>(Slot)));
    }
  }
  return &Node->Header;
}

DevicePathNode *ParseUriNode(CHAR16 *Arguments) {
  CHAR16 *Parameter[1];
  TakeParameters(Arguments, Parameter, 1);
  // Characters past what the 16-bit Length holds are dropped.
  const UINTN Length = WideLength(Parameter[0], MaxUriLength);
  DevicePathNode *Node = CreateNode(UriDescription.Type, UriDescription.SubType,
                                    static_cast<UINT16>(sizeof(UriNode) + Length));
  if (Node == nullptr) {
    return nullptr;
  }
  StoreNarrowText(reinterpret_cast<UINT8 *>(Node) + sizeof(UriNode), Parameter[0], Length);
  return Node;
}

// ---- Converters --------------------------------------------------------------------------------

VOID WiFiNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN, BOOLEAN) {
  const auto *WiFi = FixedNodeOrGeneric<WiFiNode>(Text, Node);
  if (WiFi == nullptr) {
    return;
  }
  // Up to the first zero byte, and never past the 32 bytes.
  AppendChecked(Text, "Wi-Fi(%.*a)", NarrowTextLength(WiFi->Ssid, sizeof(WiFi->Ssid)),
                reinterpret_cast<const CHAR8 *>(WiFi->Ssid));
}

VOID DnsNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN, BOOLEAN) {
  if (!NodeHoldsOrGeneric(Text, Node, DnsDescription.Length)) {
    return;
  }
  // Whole slots only: a remainder of fewer than 16 bytes is not read.
  const UINTN Servers = (Node->Length - sizeof(DnsNode)) / DnsSlotSize;
  const bool Ipv6 = reinterpret_cast<const DnsNode *>(Node)->IsIpv6 != 0;
  const UINT8 *Slot = NodeBytes(Node) + sizeof(DnsNode);
  AppendNarrowText(Text, "Dns(");
  for (UINTN Server = 0; Server < Servers; ++Server, Slot += DnsSlotSize) {
    if (Server != 0) {
      AppendNarrowText(Text, ",");
    }
    if (Ipv6) {
      AppendIpv6Address(Text, Slot);
    } else {
      AppendIpv4Address(Text, Slot);
    }
  }
  AppendNarrowText(Text, ")");
}

VOID UriNodeToText(PoolText *Text, const DevicePathNode *Node, BOOLEAN, BOOLEAN) {
  if (!NodeHoldsOrGeneric(Text, Node, UriDescription.Length)) {
    return;
  }
  // The precision ends the text at the node's end; a zero byte inside the URI ends it earlier.
  const UINT8 *Uri = NodeBytes(Node) + sizeof(UriNode);
  AppendChecked(Text, "Uri(%.*a)", NarrowTextLength(Uri, Node->Length - sizeof(UriNode)),
                reinterpret_cast<const CHAR8 *>(Uri));
}
