// Whole device paths both ways, on the malloc pool. BM_PathText/<Name>/ours is PathToText of the
// path's bytes into an empty pool text; BM_PathText/<Name>/snprintf is one snprintf call that
// writes the same text from the same field values, the pair bench/pairs.py prints a ratio for.
// BM_TextPath/<Name> is TextToPath of that text, with the time per node as a counter.
//
// Each path is built here byte by byte from its field values, and the set-up checks that both
// sides of a pair write the same text and that the text reads back into the same bytes, so a
// benchmark never measures a wrong result.
#include "devicepath/PathText.h"
#include "sim/MallocPool.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// ---- Field values ------------------------------------------------------------------------------
// In globals the compiler cannot see through, read by both sides.

struct GuidFields {
  // The integers go into a node least significant byte first, while Data4 keeps its order; the
  // text shows each integer with its highest digits first.
  UINT32 Data1;
  UINT16 Data2;
  UINT16 Data3;
  UINT8 Data4[8];
};

UINT32 RootUid = 0;
UINT8 NvmeDevice = 0x1D, NvmeFunction = 0x0;
UINT32 NamespaceId = 1;
UINT8 Eui64[8] = {0x00, 0x25, 0x38, 0x5B, 0x71, 0xA2, 0x04, 0x11}; // in text order
UINT32 PartitionNumber = 1;
GuidFields PartitionGuid = {
    0x9A1C3B7E, 0x24D1, 0x4F3A, {0x8E, 0x5C, 0x1B, 0x2D, 0x3E, 0x4F, 0x50, 0x61}};
UINT64 PartitionStart = 0x800, PartitionSize = 0x100000;
const char BootFile[] = "\\EFI\\BOOT\\BOOTX64.EFI";

UINT8 SataDevice = 0x1F, SataFunction = 0x2;
UINT16 HbaPort = 0, MultiplierPort = 0xFFFF, SataLun = 0;
// The text keeps the leading zeros: "0x%08X" gives 0x0001E240.
UINT32 MbrSignature = 0x0001E240;
UINT64 MbrStart = 0x800, MbrSize = 0x3A38000;

UINT8 XhciDevice = 0x14, XhciFunction = 0x0;
UINT8 HubPort = 0x2, DevicePort = 0x1, UsbInterface = 0x0;

UINT8 BridgeDevice = 0x1C, BridgeFunction = 0x0;
UINT8 Mac[6] = {0x00, 0x1B, 0x21, 0xA1, 0xB2, 0xC3};
UINT8 IfType = 1;
UINT8 RemoteIp[4] = {192, 168, 1, 1}, LocalIp[4] = {192, 168, 1, 20};
UINT8 GatewayIp[4] = {192, 168, 1, 1}, SubnetMask[4] = {255, 255, 255, 0};
UINT16 Protocol = 6; // TCP
const char BootUri[] = "http://192.168.1.1/boot/bootx64.efi";

UINT8 LpcDevice = 0x1F, LpcFunction = 0x0;
UINT32 SerialUid = 0;
UINT64 BaudRate = 115200;
UINT8 DataBits = 8, Parity = 1, StopBits = 1; // N, 1
GuidFields PcAnsiGuid = {
    0xE0C14753, 0xF9BE, 0x11D2, {0x9A, 0x0C, 0x00, 0x90, 0x27, 0x3F, 0xC1, 0x4D}};

// ---- Node bytes --------------------------------------------------------------------------------

class PathBytes {
public:
  // Appends one node: type, subtype, a 16-bit length with its low byte first, then the data. The
  // length includes the four header bytes, so a PCI node with two data bytes stores 06 00. Data
  // can hold at most 65531 bytes before the length no longer fits.
  PathBytes &Node(UINT8 Type, UINT8 SubType, const std::vector<UINT8> &Data) {
    const size_t Length = 4 + Data.size();
    Bytes.insert(Bytes.end(),
                 {Type, SubType, static_cast<UINT8>(Length), static_cast<UINT8>(Length >> 8)});
    Bytes.insert(Bytes.end(), Data.begin(), Data.end());
    ++Count;
    return *this;
  }
  // The end node closes the path; it has no text and is not counted.
  std::vector<UINT8> End() {
    Node(0x7F, 0xFF, {});
    // Node has counted the end node too; taking it back keeps the time per node an average over
    // nodes that have a text.
    --Count;
    // Returns a copy. End has to be the last call on a path, because a node added later would lie
    // behind the end node.
    return Bytes;
  }
  size_t Nodes() const { return Count; }

private:
  std::vector<UINT8> Bytes;
  size_t Count = 0;
};

// Writes a number least significant byte first, in as many bytes as its type has: UINT16 0x0501
// becomes 01 05. The type decides the field's width, so callers cast constants, as in
// static_cast<UINT16>(0) for a two-byte zero.
template <typename Value> void Put(std::vector<UINT8> &To, Value Number) {
  for (size_t Index = 0; Index < sizeof(Value); ++Index) {
    To.push_back(static_cast<UINT8>(static_cast<uint64_t>(Number) >> (8 * Index)));
  }
}

// PartitionGuid, 9A1C3B7E-24D1-4F3A-8E5C-..., becomes 7E 3B 1C 9A D1 24 3A 4F 8E 5C and so on.
std::vector<UINT8> GuidBytes(const GuidFields &Guid) {
  std::vector<UINT8> Data;
  Put(Data, Guid.Data1);
  Put(Data, Guid.Data2);
  Put(Data, Guid.Data3);
  Data.insert(Data.end(), Guid.Data4, Guid.Data4 + 8);
  return Data;
}

std::vector<UINT8> PnpData(UINT16 Product, UINT32 Uid) {
  std::vector<UINT8> Data;
  // The product number fills the upper half and the PNP letters the lower: 0x0A03 gives
  // 0x0A0341D0, stored as D0 41 03 0A.
  Put(Data, static_cast<UINT32>(Product) << 16 | 0x41D0);
  Put(Data, Uid);
  return Data;
}

PathBytes &PciRoot(PathBytes &Path) {
  return Path.Node(0x02, 0x01, PnpData(0x0A03, RootUid));
}

PathBytes &Pci(PathBytes &Path, UINT8 Device, UINT8 Function) {
  // The node stores the function before the device, the reverse of the text: Pci(0x1D,0x0) holds
  // 00 1D.
  return Path.Node(0x01, 0x01, {Function, Device});
}

// Builds the 38 data bytes of a hard drive node. Type serves as both the partition format and the
// signature type, so it must agree with the kind of Signature passed in.
std::vector<UINT8> HardDrive(UINT32 Number, UINT64 Start, UINT64 Size,
                             const std::vector<UINT8> &Signature, UINT8 Type) {
  std::vector<UINT8> Data;
  Put(Data, Number);
  Put(Data, Start);
  Put(Data, Size);
  Data.insert(Data.end(), Signature.begin(), Signature.end());
  // Fills the signature field up to 16 bytes: a four-byte MBR signature gets twelve zeros, a GUID
  // none. The two type bytes must land right behind it, at offsets 36 and 37.
  Data.resize(4 + 8 + 8 + 16, 0);
  Data.push_back(Type); // the partition format: 1 MBR, 2 GPT
  Data.push_back(Type); // the signature type, the same
  return Data;
}

std::vector<UINT8> WideText(const char *Text) {
  std::vector<UINT8> Data;
  for (const char *Character = Text; *Character != 0; ++Character) {
    // Widens one char to one CHAR16, which is right for ASCII text only.
    Put(Data, static_cast<UINT16>(*Character));
  }
  // The terminator is part of the node's data: the 21 characters of BootFile take 44 bytes.
  Put(Data, static_cast<UINT16>(0));
  return Data;
}

// ---- The six paths -----------------------------------------------------------------------------

struct PathCase {
  // Becomes the middle part of the benchmark names, so it has to be unique among the cases.
  std::string Name;
  // The whole path, end node included, since PathToText and the read-back comparison work on its
  // full size.
  std::vector<UINT8> Bytes;
  size_t Nodes;
  // One snprintf call writing the path's text from the field values above.
  std::function<int(char *, size_t)> Library;
};

// A string literal, so that it joins the literals around it into one format. GUID_VALUES must
// supply its eleven values in the same order.
#define GUID_FORMAT "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X"
#define GUID_VALUES(Guid)                                                                          \
  (Guid).Data1, (Guid).Data2, (Guid).Data3, (Guid).Data4[0], (Guid).Data4[1], (Guid).Data4[2],     \
      (Guid).Data4[3], (Guid).Data4[4], (Guid).Data4[5], (Guid).Data4[6], (Guid).Data4[7]

// The path reads
// "PciRoot(0x0)/Pci(0x1D,0x0)/NVMe(0x1,00-25-38-5B-71-A2-04-11)/HD(1,GPT,9A1C3B7E-24D1-4F3A-8E5C-1B2D3E4F5061,0x800,0x100000)/\EFI\BOOT\BOOTX64.EFI".
PathCase NvmeDisk() {
  PathBytes Path;
  PciRoot(Path);
  Pci(Path, NvmeDevice, NvmeFunction);
  std::vector<UINT8> Nvme;
  Put(Nvme, NamespaceId);
  // The node holds the identifier in the reverse of its text order: 11 04 A2 71 5B 38 25 00.
  for (int Index = 7; Index >= 0; --Index) {
    Nvme.push_back(Eui64[Index]);
  }
  Path.Node(0x03, 0x17, Nvme);
  Path.Node(0x04, 0x01,
            HardDrive(PartitionNumber, PartitionStart, PartitionSize, GuidBytes(PartitionGuid), 2));
  // A file path node has no keyword; its text is the path itself.
  Path.Node(0x04, 0x04, WideText(BootFile));
  // The callable captures nothing and reads the globals whenever it is called, so the library side
  // loads its field values at run time as PathToText loads the bytes.
  return {"NvmeDisk", Path.End(), Path.Nodes(), [](char *Buffer, size_t Size) {
            return std::snprintf(
                Buffer, Size,
                "PciRoot(0x%X)/Pci(0x%X,0x%X)/NVMe(0x%X,%02X-%02X-%02X-%02X-%02X-%02X-%02X-%02X)/"
                "HD(%d,GPT," GUID_FORMAT ",0x%llX,0x%llX)/%s",
                RootUid, NvmeDevice, NvmeFunction, NamespaceId, Eui64[0], Eui64[1], Eui64[2],
                Eui64[3], Eui64[4], Eui64[5], Eui64[6], Eui64[7], PartitionNumber,
                GUID_VALUES(PartitionGuid), static_cast<unsigned long long>(PartitionStart),
                static_cast<unsigned long long>(PartitionSize), BootFile);
          }};
}

PathCase SataMbr() {
  PathBytes Path;
  PciRoot(Path);
  Pci(Path, SataDevice, SataFunction);
  std::vector<UINT8> Sata;
  Put(Sata, HbaPort);
  Put(Sata, MultiplierPort);
  Put(Sata, SataLun);
  Path.Node(0x03, 0x12, Sata);
  // Only the four signature bytes are given here; HardDrive pads them to the field's size.
  std::vector<UINT8> Signature;
  Put(Signature, MbrSignature);
  Path.Node(0x04, 0x01, HardDrive(PartitionNumber, MbrStart, MbrSize, Signature, 1));
  return {"SataMbr", Path.End(), Path.Nodes(), [](char *Buffer, size_t Size) {
            return std::snprintf(
                Buffer, Size,
                "PciRoot(0x%X)/Pci(0x%X,0x%X)/Sata(0x%X,0x%X,0x%X)/HD(%d,MBR,0x%08X,0x%llX,0x%llX)",
                RootUid, SataDevice, SataFunction, HbaPort, MultiplierPort, SataLun,
                PartitionNumber, MbrSignature, static_cast<unsigned long long>(MbrStart),
                static_cast<unsigned long long>(MbrSize));
          }};
}

PathCase UsbStick() {
  PathBytes Path;
  PciRoot(Path);
  Pci(Path, XhciDevice, XhciFunction);
  // Port first, then interface, in bytes and text alike. The two nodes give
  // "USB(0x2,0x0)/USB(0x1,0x0)", the hub's port before the device's.
  Path.Node(0x03, 0x05, {HubPort, UsbInterface});
  Path.Node(0x03, 0x05, {DevicePort, UsbInterface});
  std::vector<UINT8> Signature;
  Put(Signature, MbrSignature);
  Path.Node(0x04, 0x01, HardDrive(PartitionNumber, MbrStart, MbrSize, Signature, 1));
  return {"UsbStick", Path.End(), Path.Nodes(), [](char *Buffer, size_t Size) {
            return std::snprintf(Buffer, Size,
                                 "PciRoot(0x%X)/Pci(0x%X,0x%X)/USB(0x%X,0x%X)/USB(0x%X,0x%X)/"
                                 "HD(%d,MBR,0x%08X,0x%llX,0x%llX)",
                                 RootUid, XhciDevice, XhciFunction, HubPort, UsbInterface,
                                 DevicePort, UsbInterface, PartitionNumber, MbrSignature,
                                 static_cast<unsigned long long>(MbrStart),
                                 static_cast<unsigned long long>(MbrSize));
          }};
}

// The network interface and its IPv4 settings, shared by the PXE and the HTTP boot paths.
PathBytes NetworkPath() {
  // The path is returned still open, without an end node, so that HttpBoot can add its URI node
  // before closing it.
  PathBytes Path;
  PciRoot(Path);
  Pci(Path, BridgeDevice, BridgeFunction);
  Pci(Path, 0, 0);
  std::vector<UINT8> Address(Mac, Mac + 6);
  // The address field has a fixed 32 bytes, and the interface type must follow it at offset 32.
  // The text shows just the six bytes of the MAC.
  Address.resize(32, 0);
  Address.push_back(IfType);
  Path.Node(0x03, 0x0B, Address);
  std::vector<UINT8> Ip;
  // The node stores the local address before the remote one; the text gives the remote address
  // first, so NETWORK_VALUES lists them the other way round.
  Ip.insert(Ip.end(), LocalIp, LocalIp + 4);
  Ip.insert(Ip.end(), RemoteIp, RemoteIp + 4);
  // The local and remote ports, two bytes each. They have no place in the text, so the library
  // side does not print them.
  Put(Ip, static_cast<UINT16>(0));
  Put(Ip, static_cast<UINT16>(0));
  Put(Ip, Protocol);
  Ip.push_back(0); // DHCP
  Ip.insert(Ip.end(), GatewayIp, GatewayIp + 4);
  Ip.insert(Ip.end(), SubnetMask, SubnetMask + 4);
  Path.Node(0x03, 0x0C, Ip);
  return Path;
}

// TCP and DHCP are fixed words here, while the node stores them as Protocol and a zero byte.
// Changing either value means changing this format too, or CheckedText stops the program.
#define NETWORK_FORMAT                                                                             \
  "PciRoot(0x%X)/Pci(0x%X,0x%X)/Pci(0x%X,0x%X)/MAC(%02X%02X%02X%02X%02X%02X,0x%X)/"                \
  "IPv4(%d.%d.%d.%d,TCP,DHCP,%d.%d.%d.%d,%d.%d.%d.%d,%d.%d.%d.%d)"
// The two plain zeros are the device and function of the second Pci node, which NetworkPath adds
// with the same constants.
#define NETWORK_VALUES                                                                             \
  RootUid, BridgeDevice, BridgeFunction, 0, 0, Mac[0], Mac[1], Mac[2], Mac[3], Mac[4], Mac[5],     \
      IfType, RemoteIp[0], RemoteIp[1], RemoteIp[2], RemoteIp[3], LocalIp[0], LocalIp[1],          \
      LocalIp[2], LocalIp[3], GatewayIp[0], GatewayIp[1], GatewayIp[2], GatewayIp[3],              \
      SubnetMask[0], SubnetMask[1], SubnetMask[2], SubnetMask[3]

PathCase NetworkIpv4() {
  PathBytes Path = NetworkPath();
  return {"NetworkIpv4", Path.End(), Path.Nodes(), [](char *Buffer, size_t Size) {
            return std::snprintf(Buffer, Size, NETWORK_FORMAT, NETWORK_VALUES);
          }};
}

PathCase HttpBoot() {
  PathBytes Path = NetworkPath();
  // The URI goes in without a terminator, unlike the file path: its end follows from the node's
  // length.
  std::vector<UINT8> Uri(BootUri, BootUri + std::strlen(BootUri));
  Path.Node(0x03, 0x18, Uri);
  return {"HttpBoot", Path.End(), Path.Nodes(), [](char *Buffer, size_t Size) {
            return std::snprintf(Buffer, Size, NETWORK_FORMAT "/Uri(%s)", NETWORK_VALUES, BootUri);
          }};
}

PathCase SerialConsole() {
  PathBytes Path;
  PciRoot(Path);
  Pci(Path, LpcDevice, LpcFunction);
  // A second ACPI node, told apart from the root by its product number alone; 0x0501 is written as
  // "Serial(0x0)".
  Path.Node(0x02, 0x01, PnpData(0x0501, SerialUid));
  std::vector<UINT8> Uart;
  // Four zero bytes come before the baud rate and do not appear in the text.
  Put(Uart, static_cast<UINT32>(0));
  Put(Uart, BaudRate);
  Uart.insert(Uart.end(), {DataBits, Parity, StopBits});
  Path.Node(0x03, 0x0E, Uart);
  // The text names this GUID by the word "VenPcAnsi()", so PcAnsiGuid is missing from the
  // library's values.
  Path.Node(0x03, 0x0A, GuidBytes(PcAnsiGuid));
  return {"SerialConsole", Path.End(), Path.Nodes(), [](char *Buffer, size_t Size) {
            // Parity and StopBits index these tables and must stay below 6 and 4. With 1 and 1
            // they pick "N" and "1", giving "Uart(115200,8,N,1)".
            static const char ParityLetters[] = "DNEOMS";
            static const char *const StopBitsWords[] = {"D", "1", "1.5", "2"};
            return std::snprintf(Buffer, Size,
                                 "PciRoot(0x%X)/Pci(0x%X,0x%X)/Serial(0x%X)/Uart(%llu,%d,%c,%s)/"
                                 "VenPcAnsi()",
                                 RootUid, LpcDevice, LpcFunction, SerialUid,
                                 static_cast<unsigned long long>(BaudRate), DataBits,
                                 ParityLetters[Parity], StopBitsWords[StopBits]);
          }};
}

// ---- Benchmarks --------------------------------------------------------------------------------

// Forms with shortcuts ("VenPcAnsi()"), and every field shown.
constexpr BOOLEAN DisplayOnly = FALSE;
constexpr BOOLEAN AllowShortcuts = TRUE;
// Must hold the longest path text and its terminator. snprintf returns the full length even when
// it cuts the text, and CheckedText reads that many characters, so a longer path needs a larger
// buffer.
constexpr size_t LibraryBufferSize = 512;

// Ends the whole program, since the checks run during registration: one bad case means no
// benchmark runs at all. Nothing needs releasing before the call.
[[noreturn]] void Refuse(const PathCase &Case, const std::string &Why) {
  std::fprintf(stderr, "BM_PathText/%s: %s\n", Case.Name.c_str(), Why.c_str());
  std::abort();
}

// Both sides write the same text, and the text reads back into the path's bytes.
std::u16string CheckedText(const PathCase &Case) {
  sim::MallocPool Pool;
  PoolText Text = {};
  UINTN Position = 0;
  if (PathToText(Case.Bytes.data(), Case.Bytes.size(), DisplayOnly, AllowShortcuts, &Text,
                 &Position) != EFI_SUCCESS) {
    Refuse(Case, "PathToText failed");
  }
  const std::u16string Ours(Text.Str, Text.Count);
  Pool.Release(Text.Str);
  char Library[LibraryBufferSize];
  const int Length = Case.Library(Library, sizeof(Library));
  if (Length < 0 || std::u16string(Library, Library + Length) != Ours) {
    std::string Narrow(Ours.begin(), Ours.end());
    Refuse(Case, "the texts differ: " + Narrow + " and " + Library);
  }
  DevicePathNode *Path = nullptr;
  if (TextToPath(Ours.c_str(), &Path, &Position) != EFI_SUCCESS || Position != Case.Bytes.size() ||
      std::memcmp(Path, Case.Bytes.data(), Position) != 0) {
    Refuse(Case, "the text does not read back into the path");
  }
  Pool.Release(Path);
  return Ours;
}

void Ours(benchmark::State &State, const PathCase &Case) {
  sim::MallocPool Pool;
  for (auto _ : State) {
    PoolText Text = {};
    UINTN Position = 0;
    benchmark::DoNotOptimize(PathToText(Case.Bytes.data(), Case.Bytes.size(), DisplayOnly,
                                        AllowShortcuts, &Text, &Position));
    benchmark::DoNotOptimize(Text.Str);
    Pool.Release(Text.Str);
  }
}

// Needs no pool, because snprintf writes only into the local buffer.
void Library(benchmark::State &State, const PathCase &Case) {
  char Buffer[LibraryBufferSize];
  for (auto _ : State) {
    benchmark::DoNotOptimize(Case.Library(Buffer, sizeof(Buffer)));
    benchmark::ClobberMemory();
  }
}

void TextToPathOf(benchmark::State &State, const std::u16string &Text, size_t Nodes) {
  sim::MallocPool Pool;
  for (auto _ : State) {
    DevicePathNode *Path = nullptr;
    UINTN Position = 0;
    benchmark::DoNotOptimize(TextToPath(Text.c_str(), &Path, &Position));
    benchmark::DoNotOptimize(Path);
    Pool.Release(Path);
  }
  // Seconds per node, shown in ns; "nodes" lets bench/pairs.py divide the median by it.
  State.counters["per_node"] =
      benchmark::Counter(static_cast<double>(Nodes), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
  State.counters["nodes"] = static_cast<double>(Nodes);
}

// Runs during static initialization, so each path is built and checked once, outside any timed
// loop.
const int Registered = [] {
  for (const PathCase &Case :
       {NvmeDisk(), SataMbr(), UsbStick(), NetworkIpv4(), HttpBoot(), SerialConsole()}) {
    // Checking comes before registering, so a case that fails never gets a benchmark. The returned
    // text is also the input of the TextToPath benchmark.
    const std::u16string Text = CheckedText(Case);
    const std::string Prefix = "BM_PathText/" + Case.Name + "/";
    // Case is captured by copy, as the list it refers to is gone once the loop ends, before the
    // benchmarks run.
    benchmark::RegisterBenchmark((Prefix + "ours").c_str(),
                                 [Case](benchmark::State &State) { Ours(State, Case); });
    benchmark::RegisterBenchmark((Prefix + "snprintf").c_str(),
                                 [Case](benchmark::State &State) { Library(State, Case); });
    benchmark::RegisterBenchmark(
        ("BM_TextPath/" + Case.Name).c_str(),
        [Text, Nodes = Case.Nodes](benchmark::State &State) { TextToPathOf(State, Text, Nodes); });
  }
  return 0;
}();

} // namespace
