// The format engine against the C library, text for text: BM_Format/<Name>/ours8 pairs with
// BM_Format/<Name>/snprintf (CHAR8 format and output), BM_Format/<Name>/ours16 with
// BM_Format/<Name>/swprintf (CHAR16 against wchar_t). The C formats are written to give the
// same text (upper-case hexadecimal, the GUID spelled out). Then a ten-piece pool text built
// from empty with AppendFormatted on the malloc pool. Other benchmark files join the same program;
// bench/pairs.py pairs any BM_<Family>/<Name>/ours with BM_<Family>/<Name>/snprintf as well.
#include "print/Format.h"
#include "print/PoolText.h"
#include "sim/MallocPool.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cwchar>
#include <functional>
#include <string>

namespace {

// Passed by the CHAR16 side, where both the format and the output are wide; the CHAR8 side passes
// 0.
constexpr UINTN WideFlags = FlagWideFormat | FlagWideOutput;
// Counted in characters, not bytes. The longest text, 200 characters and its terminator, must fit:
// swprintf fails instead of cutting a text short, so a pair would no longer do equal work.
constexpr size_t BufferCharacters = 256;

// Arguments live in globals the compiler cannot see through.
UINT32 Device = 0x1F;
UINT32 Function = 7;
UINT32 MemoryType = 11;
UINT64 StartAddress = 0x80000000;
UINT64 EndAddress = 0xFFFFFFFFF;
EFI_GUID Guid = {0x8BE4DF61, 0x93CA, 0x11D2, {0xAA, 0x0D, 0x00, 0xE0, 0x98, 0x03, 0x2B, 0x8C}};
INT32 Address[4] = {192, 168, 0, 1};
INT32 Padded = 42;
const std::string Narrow200(200, 'n');
const std::u16string Wide200(200, u'w');
// wchar_t may be wider than CHAR16, so the library needs its own copy of the wide text.
const std::wstring Library200(200, L'w');

using Narrow = std::function<int(char *, size_t)>;
using Wide = std::function<int(void *, size_t)>;

// Times one formatter on a stack buffer of the given character type. Ours16 takes a void pointer,
// to which both the CHAR16 buffer and the call convert without a cast.
template <typename CharType, typename Call> void Run(benchmark::State &State, Call &&Format) {
  CharType Buffer[BufferCharacters];
  for (auto _ : State) {
    // Keeps the returned count alive, while the clobber below makes the characters written to
    // Buffer count as used. Without the two, the compiler could drop formatting whose result
    // nobody reads.
    benchmark::DoNotOptimize(Format(Buffer, BufferCharacters));
    benchmark::ClobberMemory();
  }
}

// Registers the four benchmarks of one text.
void RegisterPair(const std::string &Name, Narrow Ours8, Narrow Snprintf, Wide Ours16,
                  std::function<int(wchar_t *, size_t)> Swprintf) {
  const std::string Prefix = "BM_Format/" + Name + "/";
  // The callables are captured by value, since the benchmarks run long after RegisterPair has
  // returned and its parameters are gone.
  benchmark::RegisterBenchmark((Prefix + "ours8").c_str(),
                               [=](benchmark::State &State) { Run<char>(State, Ours8); });
  benchmark::RegisterBenchmark((Prefix + "snprintf").c_str(),
                               [=](benchmark::State &State) { Run<char>(State, Snprintf); });
  benchmark::RegisterBenchmark((Prefix + "ours16").c_str(),
                               [=](benchmark::State &State) { Run<CHAR16>(State, Ours16); });
  benchmark::RegisterBenchmark((Prefix + "swprintf").c_str(),
                               [=](benchmark::State &State) { Run<wchar_t>(State, Swprintf); });
}

// The lambda captures nothing: its arguments are globals, read again on each call. The count is
// cast to int so that both sides of a pair have the same signature.
#define OURS8(Format, ...)                                                                         \
  [](char *Buffer, size_t Size) {                                                                  \
    return static_cast<int>(FormatFlagged(Buffer, Size, 0, Format, __VA_ARGS__));                  \
  }
#define OURS16(Format, ...)                                                                        \
  [](void *Buffer, size_t Size) {                                                                  \
    return static_cast<int>(FormatFlagged(Buffer, Size, WideFlags, Format, __VA_ARGS__));          \
  }
#define LIBRARY8(Format, ...)                                                                      \
  [](char *Buffer, size_t Size) { return std::snprintf(Buffer, Size, Format, __VA_ARGS__); }
#define LIBRARY16(Format, ...)                                                                     \
  [](wchar_t *Buffer, size_t Size) { return std::swprintf(Buffer, Size, Format, __VA_ARGS__); }

// Eleven values for the eleven conversions of the GUID formats below: three integers, then the
// eight bytes of Data4, two before the last dash and six after it.
#define GUID_FIELDS                                                                                \
  Guid.Data1, Guid.Data2, Guid.Data3, Guid.Data4[0], Guid.Data4[1], Guid.Data4[2], Guid.Data4[3],  \
      Guid.Data4[4], Guid.Data4[5], Guid.Data4[6], Guid.Data4[7]

// The initializer registers the pairs during static initialization, before main runs them; the 0
// only gives the constant a value.
const int Registered = [] {
  // The text is "Pci(0x1F,0x7)". The engine's "%x" gives upper-case digits, so its C partner has
  // to be "%X".
  RegisterPair("Pci", OURS8("Pci(0x%x,0x%x)", Device, Function),
               LIBRARY8("Pci(0x%X,0x%X)", Device, Function),
               OURS16(u"Pci(0x%x,0x%x)", Device, Function),
               LIBRARY16(L"Pci(0x%X,0x%X)", Device, Function));
  // "%lx" takes a 64-bit value in the engine, where the C formats need "%llX". EndAddress has nine
  // hex digits, so it would not survive a 32-bit read: "MemoryMapped(0xB,0x80000000,0xFFFFFFFFF)".
  RegisterPair(
      "MemoryMapped", OURS8("MemoryMapped(0x%x,0x%lx,0x%lx)", MemoryType, StartAddress, EndAddress),
      LIBRARY8("MemoryMapped(0x%X,0x%llX,0x%llX)", MemoryType, StartAddress, EndAddress),
      OURS16(u"MemoryMapped(0x%x,0x%lx,0x%lx)", MemoryType, StartAddress, EndAddress),
      LIBRARY16(L"MemoryMapped(0x%X,0x%llX,0x%llX)", MemoryType, StartAddress, EndAddress));
  // "%g" takes a pointer to the GUID, and the library takes its fields one by one. Both write
  // "8BE4DF61-93CA-11D2-AA0D-00E098032B8C".
  RegisterPair("Guid", OURS8("%g", &Guid),
               LIBRARY8("%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", GUID_FIELDS),
               OURS16(u"%g", &Guid),
               LIBRARY16(L"%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", GUID_FIELDS));
  RegisterPair("Ipv4", OURS8("%d.%d.%d.%d", Address[0], Address[1], Address[2], Address[3]),
               LIBRARY8("%d.%d.%d.%d", Address[0], Address[1], Address[2], Address[3]),
               OURS16(u"%d.%d.%d.%d", Address[0], Address[1], Address[2], Address[3]),
               LIBRARY16(L"%d.%d.%d.%d", Address[0], Address[1], Address[2], Address[3]));
  // Covers right-aligned, left-aligned and zero-filled fields of width five: "   42|-42  |00042".
  RegisterPair("Padded", OURS8("%5d|%-5d|%05d", Padded, -Padded, Padded),
               LIBRARY8("%5d|%-5d|%05d", Padded, -Padded, Padded),
               OURS16(u"%5d|%-5d|%05d", Padded, -Padded, Padded),
               LIBRARY16(L"%5d|%-5d|%05d", Padded, -Padded, Padded));
  // A 200-character text: CHAR8 text ("%a") into CHAR8 output, CHAR16 text into CHAR16.
  RegisterPair("Text200", OURS8("%a", Narrow200.c_str()), LIBRARY8("%s", Narrow200.c_str()),
               OURS16(u"%s", Wide200.c_str()), LIBRARY16(L"%ls", Library200.c_str()));
  return 0;
}();

// A device-path-like text of ten pieces, built from an empty pool text and released.
void BM_AppendFormatted_TenPieces(benchmark::State &State) {
  sim::MallocPool Pool;
  for (auto _ : State) {
    PoolText Text = {};
    AppendFormatted(&Text, u"PciRoot(0x%x)", 0u);
    AppendFormatted(&Text, u"/Pci(0x%x,0x%x)", Device, Function);
    AppendFormatted(&Text, u"/Pci(0x%x,0x%x)", 0u, 0u);
    AppendFormatted(&Text, u"/Sata(0x%x,0x%x,0x%x)", 0u, 0xFFFFu, 0u);
    AppendFormatted(&Text, u"/HD(%d,GPT,%g,0x%lx,0x%lx)", 1, &Guid, StartAddress, EndAddress);
    AppendFormatted(&Text, u"/MAC(%02x%02x%02x%02x%02x%02x,0x%x)", 0u, 0x15u, 0x5Du, 1u, 2u, 3u,
                    1u);
    AppendFormatted(&Text, u"/IPv4(%d.%d.%d.%d)", Address[0], Address[1], Address[2], Address[3]);
    AppendFormatted(&Text, u"/Uri(%s)", u"http://boot.example/image.efi");
    AppendFormatted(&Text, u"/VenHw(%g)", &Guid);
    AppendFormatted(&Text, u"/\\EFI\\BOOT\\%s", u"BOOTX64.EFI");
    benchmark::DoNotOptimize(Text.Str);
    Pool.Release(Text.Str);
  }
}
BENCHMARK(BM_AppendFormatted_TenPieces);

} // namespace
