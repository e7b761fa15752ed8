// Header checks, mapping and relocation of PE32+ images. The file is untrusted: every offset is
// checked against the file size or SizeOfImage before it is read, with sums that cannot
// overflow, and each refusal names the field that failed.
#include "sim/PeLoader.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace sim {
namespace {

// Offsets and values of the PE32+ format.
constexpr std::uint16_t DosMagic = 0x5A4D; // "MZ"
// Covers the four-byte field at 0x3C as well (0x3C + 4 = 64), so one size check allows both the
// signature and that field to be read.
constexpr std::size_t DosHeaderSize = 64;
constexpr std::size_t DosNewHeaderOffsetField = 0x3C;
constexpr std::uint32_t PeSignature = 0x00004550; // "PE\0\0"
constexpr std::size_t FileHeaderSize = 20;
constexpr std::uint16_t OptionalHeaderMagicPe32Plus = 0x20B;
// The part before the data directories. Its last field, the directory count, lies at offset 108,
// and 108 + 4 = 112.
constexpr std::size_t OptionalHeaderFixedSize = 112;
constexpr std::size_t DataDirectoryEntrySize = 8;
constexpr std::size_t SectionHeaderSize = 40;
constexpr std::uint16_t MaxSections = 96;

constexpr std::uint16_t FileRelocationsStripped = 0x0001;
constexpr std::uint16_t FileExecutableImage = 0x0002;

constexpr std::uint32_t DirectoryImport = 1;
constexpr std::uint32_t DirectoryBaseRelocation = 5;
constexpr std::uint32_t DirectoryDelayImport = 13;

constexpr std::uint32_t SectionCode = 0x00000020;
constexpr std::uint32_t SectionExecute = 0x20000000;
constexpr std::uint32_t SectionWrite = 0x80000000;

constexpr std::size_t RelocationBlockHeaderSize = 8;
constexpr std::uint16_t RelocationAbsolute = 0;
constexpr std::uint16_t RelocationDir64 = 10;

std::string Hex(std::uint64_t Value) {
  std::ostringstream Text;
  Text << "0x" << std::hex << Value;
  return Text.str();
}

// True when [Offset, Offset + Length) lies inside [0, Limit), without computing a sum that could
// wrap.
bool RangeInside(std::uint64_t Offset, std::uint64_t Length, std::uint64_t Limit) {
  // With Limit 100, Offset 90 and Length 20, the test compares 20 with the 10 bytes left and
  // fails. The first comparison keeps the subtraction from wrapping. An empty range at Offset ==
  // Limit passes.
  return Offset <= Limit && Length <= Limit - Offset;
}

// Copies instead of casting the pointer, because file offsets need not be aligned for T. There is
// no bounds check here: the caller must already have shown that Offset + sizeof(T) lies inside
// Bytes. The value is taken in host byte order, which suits the format on a little-endian host.
template <typename T> T ReadAt(std::span<const std::uint8_t> Bytes, std::size_t Offset) {
  T Value;
  std::memcpy(&Value, Bytes.data() + Offset, sizeof(T));
  return Value;
}

bool IsExecutable(const PeSection &Section) {
  // Either flag is enough: a section marked as code but not as executable still counts, both for
  // the entry point check and for page protection.
  return (Section.Characteristics & (SectionExecute | SectionCode)) != 0;
}

// The pieces of a file the parse has checked so far.
struct Headers {
  std::size_t FileHeaderOffset = 0;
  std::size_t OptionalHeaderOffset = 0;
  std::uint16_t SectionCount = 0;
  std::uint16_t OptionalHeaderSize = 0;
  std::uint16_t Characteristics = 0;
  std::uint32_t DirectoryCount = 0;
};

struct Directory {
  std::uint32_t Rva = 0;
  std::uint32_t Size = 0;
};

// Call this only after CheckOptionalHeader, which proves that DirectoryCount entries fit the
// optional header and the file. An index past the count yields a zero entry, so callers treat a
// directory the header leaves out like one that is present but empty. Index 5 is read at 112 + 5 *
// 8 = 152 bytes into the optional header.
Directory ReadDirectory(std::span<const std::uint8_t> File, const Headers &Found,
                        std::uint32_t Index) {
  if (Index >= Found.DirectoryCount) {
    return {};
  }
  const std::size_t Offset =
      Found.OptionalHeaderOffset + OptionalHeaderFixedSize + Index * DataDirectoryEntrySize;
  return {ReadAt<std::uint32_t>(File, Offset), ReadAt<std::uint32_t>(File, Offset + 4)};
}

// Like the other check functions, returns an empty string on success and the reason for refusal
// otherwise. It records in Found the offsets and counts that the later checks build on.
std::string CheckDosAndFileHeader(std::span<const std::uint8_t> File, Headers &Found) {
  if (File.size() < DosHeaderSize) {
    return "truncated file: " + std::to_string(File.size()) + " bytes, shorter than a DOS header";
  }
  if (ReadAt<std::uint16_t>(File, 0) != DosMagic) {
    return "not a PE image: no MZ signature";
  }
  const std::uint32_t PeOffset = ReadAt<std::uint32_t>(File, DosNewHeaderOffsetField);
  // Tests the signature and the file header as one range of 24 bytes, so the reads below, up to
  // the flags at file header offset 18, need no check of their own.
  if (!RangeInside(PeOffset, 4 + FileHeaderSize, File.size())) {
    return "truncated file: the PE header at " + Hex(PeOffset) + " lies past the end";
  }
  if (ReadAt<std::uint32_t>(File, PeOffset) != PeSignature) {
    return "not a PE image: no PE signature at " + Hex(PeOffset);
  }
  Found.FileHeaderOffset = PeOffset + 4;
  const std::uint16_t Machine = ReadAt<std::uint16_t>(File, Found.FileHeaderOffset);
  if (Machine != MachineX64) {
    return "machine " + Hex(Machine) + " is not x86-64 (0x8664)";
  }
  Found.SectionCount = ReadAt<std::uint16_t>(File, Found.FileHeaderOffset + 2);
  Found.OptionalHeaderSize = ReadAt<std::uint16_t>(File, Found.FileHeaderOffset + 16);
  Found.Characteristics = ReadAt<std::uint16_t>(File, Found.FileHeaderOffset + 18);
  if ((Found.Characteristics & FileExecutableImage) == 0) {
    return "not an executable image (an object file?)";
  }
  // The image goes wherever mmap places it, so without relocation records its absolute addresses
  // could not be adjusted.
  if ((Found.Characteristics & FileRelocationsStripped) != 0) {
    return "relocations stripped: the image cannot be moved from its link address";
  }
  if (Found.SectionCount == 0 || Found.SectionCount > MaxSections) {
    return "section count " + std::to_string(Found.SectionCount) + " is outside 1.." +
           std::to_string(MaxSections);
  }
  Found.OptionalHeaderOffset = Found.FileHeaderOffset + FileHeaderSize;
  return {};
}

std::string CheckOptionalHeader(std::span<const std::uint8_t> File, Headers &Found,
                                PeLayout &Layout) {
  const std::size_t Offset = Found.OptionalHeaderOffset;
  // The size field is the file's own claim, so it is tested twice: against the fixed part, which
  // makes the field reads below valid, and then against the file's end.
  if (Found.OptionalHeaderSize < OptionalHeaderFixedSize) {
    return "optional header of " + std::to_string(Found.OptionalHeaderSize) +
           " bytes is too short for PE32+";
  }
  if (!RangeInside(Offset, Found.OptionalHeaderSize, File.size())) {
    return "truncated file: the optional header runs past the end";
  }
  const std::uint16_t Magic = ReadAt<std::uint16_t>(File, Offset);
  if (Magic != OptionalHeaderMagicPe32Plus) {
    return "not PE32+: optional header magic " + Hex(Magic) + " (PE32+ is 0x20b)";
  }
  Layout.Subsystem = ReadAt<std::uint16_t>(File, Offset + 68);
  if (Layout.Subsystem != SubsystemEfiApplication &&
      Layout.Subsystem != SubsystemEfiBootServiceDriver &&
      Layout.Subsystem != SubsystemEfiRuntimeDriver) {
    return "subsystem " + std::to_string(Layout.Subsystem) +
           " is not an EFI application or driver (10, 11 or 12)";
  }
  Found.DirectoryCount = ReadAt<std::uint32_t>(File, Offset + 108);
  // The directories must fit the size the header claims, not just the file. Sixteen entries need
  // 112 + 16 * 8 = 240 bytes, so a header of 232 bytes may declare at most 15.
  if (Found.DirectoryCount > 16 ||
      OptionalHeaderFixedSize + Found.DirectoryCount * DataDirectoryEntrySize >
          Found.OptionalHeaderSize) {
    return std::to_string(Found.DirectoryCount) +
           " data directories do not fit the optional header";
  }
  Layout.Machine = MachineX64;
  Layout.EntryPointRva = ReadAt<std::uint32_t>(File, Offset + 16);
  Layout.ImageBase = ReadAt<std::uint64_t>(File, Offset + 24);
  Layout.SizeOfImage = ReadAt<std::uint32_t>(File, Offset + 56);
  Layout.SizeOfHeaders = ReadAt<std::uint32_t>(File, Offset + 60);
  // SizeOfImage decides how much memory LoadPeImage maps, so it is bounded here, before anything
  // is allocated. The later checks of sections and relocation slots use it as their limit.
  if (Layout.SizeOfImage == 0 || Layout.SizeOfImage > MaxImageSize) {
    return "SizeOfImage " + Hex(Layout.SizeOfImage) + " is outside 1.." + Hex(MaxImageSize);
  }
  // The section table starts after OptionalHeaderSize bytes, not after the directories that were
  // counted, so the header's claimed size takes part in the sum.
  const std::uint64_t SectionTableEnd = static_cast<std::uint64_t>(Offset) +
                                        Found.OptionalHeaderSize +
                                        std::uint64_t{Found.SectionCount} * SectionHeaderSize;
  if (SectionTableEnd > File.size()) {
    return "truncated file: the section table runs past the end";
  }
  // The upper bounds let LoadPeImage copy SizeOfHeaders bytes from the file into the mapping
  // without another test. The lower bound makes CheckSections, which starts at SizeOfHeaders, keep
  // sections clear of the section table.
  if (Layout.SizeOfHeaders < SectionTableEnd || Layout.SizeOfHeaders > Layout.SizeOfImage ||
      Layout.SizeOfHeaders > File.size()) {
    return "SizeOfHeaders " + Hex(Layout.SizeOfHeaders) +
           " does not cover the section table or exceeds the file or the image";
  }
  return {};
}

// Offset must point at a complete section header; CheckOptionalHeader has proved that for the
// whole table. Section is filled before the range tests, so its contents count only when the
// returned text is empty.
std::string ReadSection(std::span<const std::uint8_t> File, std::size_t Offset,
                        const PeLayout &Layout, PeSection &Section) {
  const char *Name = reinterpret_cast<const char *>(File.data() + Offset);
  // The name field is eight bytes and has no terminator when all eight are used, hence the bounded
  // length.
  Section.Name.assign(Name, strnlen(Name, 8));
  const std::uint32_t VirtualSize = ReadAt<std::uint32_t>(File, Offset + 8);
  const std::uint32_t RawSize = ReadAt<std::uint32_t>(File, Offset + 16);
  Section.VirtualAddress = ReadAt<std::uint32_t>(File, Offset + 12);
  Section.FileOffset = ReadAt<std::uint32_t>(File, Offset + 20);
  Section.Characteristics = ReadAt<std::uint32_t>(File, Offset + 36);
  // A zero VirtualSize means the section is as long as its file data.
  Section.MappedSize = VirtualSize != 0 ? VirtualSize : RawSize;
  // File data beyond the mapped size is padding and is not copied: VirtualSize 0x1234 with RawSize
  // 0x1400 copies 0x1234 bytes. The other way round, VirtualSize 0x3000 with RawSize 0x200 copies
  // 0x200 bytes, and the rest keeps the zeros of the fresh mapping.
  Section.FileSize = std::min(RawSize, Section.MappedSize);
  const std::string Label = "section '" + Section.Name + "'";
  if (RawSize != 0 && !RangeInside(Section.FileOffset, RawSize, File.size())) {
    return Label + " file data at " + Hex(Section.FileOffset) + " (+" + Hex(RawSize) +
           ") lies outside the file";
  }
  // Uses MappedSize, after the zero case is resolved, so a section that gives its length only
  // through its file data is held to the image's limit too.
  if (!RangeInside(Section.VirtualAddress, Section.MappedSize, Layout.SizeOfImage)) {
    return Label + " at RVA " + Hex(Section.VirtualAddress) + " (+" + Hex(Section.MappedSize) +
           ") lies outside the image";
  }
  return {};
}

// Sections lie above the headers, in ascending order, without overlapping: a later section
// never overwrites an earlier one.
std::string CheckSections(std::span<const std::uint8_t> File, const Headers &Found,
                          PeLayout &Layout) {
  std::size_t Offset = Found.OptionalHeaderOffset + Found.OptionalHeaderSize;
  std::uint64_t NextFree = Layout.SizeOfHeaders;
  for (std::uint16_t Index = 0; Index < Found.SectionCount; ++Index) {
    PeSection Section;
    if (std::string Error = ReadSection(File, Offset, Layout, Section); !Error.empty()) {
      return Error;
    }
    // Touching is allowed, overlapping is not. After a section at 0x1000 of 0x234 bytes, NextFree
    // is 0x1234: a section at 0x1234 passes and one at 0x1230 is refused. Page alignment is not
    // demanded, so two sections may share a page, which ProtectPages allows for.
    if (Section.VirtualAddress < NextFree) {
      return "section '" + Section.Name + "' at RVA " + Hex(Section.VirtualAddress) +
             " overlaps the headers or the section before it";
    }
    NextFree = std::uint64_t{Section.VirtualAddress} + Section.MappedSize;
    Layout.Sections.push_back(std::move(Section));
    Offset += SectionHeaderSize;
  }
  return {};
}

// Finds a section that holds the whole range; a range that runs from one section into the next
// gives null. With FileBackedOnly the range must lie in bytes copied from the file, not in the
// zero-filled tail.
const PeSection *SectionHolding(const PeLayout &Layout, std::uint32_t Rva, std::uint32_t Size,
                                bool FileBackedOnly) {
  for (const PeSection &Section : Layout.Sections) {
    const std::uint32_t Extent = FileBackedOnly ? Section.FileSize : Section.MappedSize;
    // The first comparison guards the unsigned subtraction, which would wrap for an Rva below the
    // section.
    if (Rva >= Section.VirtualAddress && RangeInside(Rva - Section.VirtualAddress, Size, Extent)) {
      return &Section;
    }
  }
  return nullptr;
}

std::string CheckDirectoriesAndEntry(std::span<const std::uint8_t> File, const Headers &Found,
                                     PeLayout &Layout) {
  // The loader resolves no imports, so calls through an import table would go through slots nobody
  // filled in. Either field being nonzero is enough to refuse the image.
  const Directory Import = ReadDirectory(File, Found, DirectoryImport);
  if (Import.Rva != 0 || Import.Size != 0) {
    return "the image has an import table: firmware images import nothing";
  }
  const Directory DelayImport = ReadDirectory(File, Found, DirectoryDelayImport);
  if (DelayImport.Rva != 0 || DelayImport.Size != 0) {
    return "the image has a delay-import table: firmware images import nothing";
  }
  const Directory Relocations = ReadDirectory(File, Found, DirectoryBaseRelocation);
  // The records must be real file data, hence the file-backed search. An empty directory is
  // accepted: the image then loads with no slots patched.
  if (Relocations.Size != 0 &&
      SectionHolding(Layout, Relocations.Rva, Relocations.Size, true) == nullptr) {
    return "base relocation directory at RVA " + Hex(Relocations.Rva) + " (+" +
           Hex(Relocations.Size) + ") lies outside the file data of every section";
  }
  Layout.RelocationRva = Relocations.Rva;
  Layout.RelocationSize = Relocations.Size;
  // One byte is enough to place the entry point in a section. RVA 0 is refused by name, though the
  // headers there belong to no section anyway.
  const PeSection *EntrySection = SectionHolding(Layout, Layout.EntryPointRva, 1, false);
  if (Layout.EntryPointRva == 0 || EntrySection == nullptr || !IsExecutable(*EntrySection)) {
    return "entry point RVA " + Hex(Layout.EntryPointRva) + " is not inside a code section";
  }
  return {};
}

// The RVAs of every DIR64 slot, or the reason the directory is refused.
struct RelocationTargets {
  std::vector<std::uint32_t> Slots;
  std::string Error;
};

// Walks the blocks and gathers the slots without patching anything. RelocateImage passes a view
// into the very image it will patch, so finishing the walk first keeps a patched slot from
// altering records still to be read. A refused directory also leaves the image untouched.
RelocationTargets CollectRelocations(const PeLayout &Layout,
                                     std::span<const std::uint8_t> Directory) {
  RelocationTargets Found;
  std::size_t Offset = 0;
  while (Offset < Directory.size()) {
    const std::string Where = "relocation block at directory offset " + Hex(Offset);
    if (Directory.size() - Offset < RelocationBlockHeaderSize) {
      Found.Error = Where + " is truncated";
      return Found;
    }
    const std::uint32_t PageRva = ReadAt<std::uint32_t>(Directory, Offset);
    const std::uint32_t BlockSize = ReadAt<std::uint32_t>(Directory, Offset + 4);
    // The minimum size makes the walk advance: a block of size 0 would be read again and again. An
    // even size keeps the last two-byte entry wholly inside its block.
    if (BlockSize < RelocationBlockHeaderSize || BlockSize > Directory.size() - Offset ||
        BlockSize % 2 != 0) {
      Found.Error = Where + " has size " + Hex(BlockSize) + ", outside the directory of " +
                    Hex(Directory.size()) + " bytes";
      return Found;
    }
    for (std::size_t Entry = Offset + RelocationBlockHeaderSize; Entry < Offset + BlockSize;
         Entry += 2) {
      const std::uint16_t Value = ReadAt<std::uint16_t>(Directory, Entry);
      // The top four bits are the type and the low twelve the offset in the page. With PageRva
      // 0x2000, the entry 0xA123 has type 10 (DIR64) and target 0x2123.
      const std::uint16_t Type = Value >> 12;
      const std::uint64_t Target = std::uint64_t{PageRva} + (Value & 0x0FFF);
      // ABSOLUTE entries are padding that fills a block up to its alignment; they patch nothing,
      // so their target is not checked.
      if (Type == RelocationAbsolute) {
        continue;
      }
      if (Type != RelocationDir64) {
        Found.Error = Where + " has relocation type " + std::to_string(Type) +
                      " (only DIR64 and ABSOLUTE are supported)";
        return Found;
      }
      // All eight bytes of the slot must lie inside the image, not just the first. Target is a
      // 64-bit sum, so a PageRva near the top of the 32-bit range cannot wrap to a small value.
      // Once it has passed, it fits the 32-bit cast below, as SizeOfImage does.
      if (!RangeInside(Target, sizeof(std::uint64_t), Layout.SizeOfImage)) {
        Found.Error = Where + " patches RVA " + Hex(Target) + ", outside the image";
        return Found;
      }
      Found.Slots.push_back(static_cast<std::uint32_t>(Target));
    }
    Offset += BlockSize;
  }
  return Found;
}

std::size_t PageSize() {
  return static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// Each page gets the union of what the sections on it need; headers and gaps are read-only.
std::string ProtectPages(std::uint8_t *Base, std::size_t MappedSize, const PeLayout &Layout,
                         MapMode Mode) {
  const std::size_t Page = PageSize();
  // MappedSize must be a whole number of pages, as LoadPeImage rounds it; otherwise the division
  // would leave out the last, partial page.
  std::vector<int> Protection(MappedSize / Page, PROT_READ);
  for (const PeSection &Section : Layout.Sections) {
    // An empty section needs no page, and the "- 1" in the Last computation relies on at least one
    // byte.
    if (Section.MappedSize == 0) {
      continue;
    }
    int Wanted = PROT_READ;
    if ((Section.Characteristics & SectionWrite) != 0) {
      Wanted |= PROT_WRITE;
    }
    // In other modes code pages stay without execute permission, which matches Entry returning
    // null for them.
    if (Mode == MapMode::Executable && IsExecutable(Section)) {
      Wanted |= PROT_EXEC;
    }
    const std::size_t First = Section.VirtualAddress / Page;
    // The last page is that of the section's last byte. With 0x1000-byte pages, a section at
    // 0x1800 of 0x1000 bytes ends at 0x27FF and covers pages 1 and 2. Without the "- 1", a section
    // ending exactly on a page boundary would also claim the next page, possibly past the end of
    // Protection.
    const std::size_t Last = (std::size_t{Section.VirtualAddress} + Section.MappedSize - 1) / Page;
    for (std::size_t Index = First; Index <= Last; ++Index) {
      Protection[Index] |= Wanted;
    }
  }
  // One call for each run of pages that want the same protection.
  for (std::size_t First = 0; First < Protection.size();) {
    // End is one past the run. Protections R, RX, RX, RW give three calls, for pages 0, 1 to 2,
    // and 3.
    std::size_t End = First + 1;
    while (End < Protection.size() && Protection[End] == Protection[First]) {
      ++End;
    }
    if (mprotect(Base + First * Page, (End - First) * Page, Protection[First]) != 0) {
      return std::string("cannot set page protection: ") + std::strerror(errno);
    }
    First = End;
  }
  return {};
}

} // namespace

// The order of the checks matters: each stage reads fields whose offsets or limits an earlier one
// has proved. The first refusal stops the parse, and Layout is handed out only when no stage
// objected, so callers can test it alone.
PeParseResult ParsePeImage(std::span<const std::uint8_t> File) {
  PeParseResult Result;
  Headers Found;
  PeLayout Layout;
  Result.Error = CheckDosAndFileHeader(File, Found);
  if (Result.Error.empty()) {
    Result.Error = CheckOptionalHeader(File, Found, Layout);
  }
  if (Result.Error.empty()) {
    Result.Error = CheckSections(File, Found, Layout);
  }
  if (Result.Error.empty()) {
    Result.Error = CheckDirectoriesAndEntry(File, Found, Layout);
  }
  if (Result.Error.empty()) {
    Result.Layout = std::move(Layout);
  }
  return Result;
}

// Patches Image in place, as laid out in memory by RVA rather than as in the file. LoadAddress is
// separate from Image.data(), so a copy can be relocated for an address other than the one it is
// held at.
RelocationResult RelocateImage(const PeLayout &Layout, std::span<std::uint8_t> Image,
                               std::uint64_t LoadAddress) {
  RelocationResult Result;
  // The span comes from the caller, so it is compared with the layout here: the slots are checked
  // only against SizeOfImage, and the subspan below needs a range inside Image.
  if (Image.size() < Layout.SizeOfImage ||
      !RangeInside(Layout.RelocationRva, Layout.RelocationSize, Image.size())) {
    Result.Error = "the mapped image is smaller than its headers say";
    return Result;
  }
  const RelocationTargets Targets =
      CollectRelocations(Layout, Image.subspan(Layout.RelocationRva, Layout.RelocationSize));
  if (!Targets.Error.empty()) {
    Result.Error = Targets.Error;
    return Result;
  }
  // Unsigned arithmetic wraps, which is what a move to a lower address needs.
  const std::uint64_t Delta = LoadAddress - Layout.ImageBase;
  // For example, ImageBase 0x10000 and LoadAddress 0x4000 give a Delta of minus 0xC000, wrapped;
  // adding it to a stored 0x11000 gives 0x5000. The slots go through memcpy because they need not
  // be aligned to eight bytes.
  for (std::uint32_t Slot : Targets.Slots) {
    std::uint64_t Value;
    std::memcpy(&Value, Image.data() + Slot, sizeof(Value));
    Value += Delta;
    std::memcpy(Image.data() + Slot, &Value, sizeof(Value));
  }
  Result.Applied = Targets.Slots.size();
  return Result;
}

// Takes over the mapping: the destructor unmaps it, so the caller must not. Size is the length
// given to mmap, rounded up to pages, not SizeOfImage.
LoadedImage::LoadedImage(std::uint8_t *MappedBase, std::size_t Size, PeLayout Parsed,
                         MapMode LoadMode, std::size_t RelocationsApplied)
    : Base(MappedBase), MappedSize(Size), ImageLayout(std::move(Parsed)), Mode(LoadMode),
      Relocations(RelocationsApplied) {}

LoadedImage::~LoadedImage() {
  // From here on the entry point, and any pointer into the image, is dead. Whoever runs the image
  // must keep this object alive until the last call into it.
  munmap(Base, MappedSize);
}

EFI_IMAGE_ENTRY_POINT LoadedImage::Entry() const {
  if (Mode != MapMode::Executable) {
    return nullptr;
  }
  return reinterpret_cast<EFI_IMAGE_ENTRY_POINT>(Base + ImageLayout.EntryPointRva);
}

LoadResult LoadPeImage(std::span<const std::uint8_t> File, MapMode Mode) {
  LoadResult Result;
  PeParseResult Parsed = ParsePeImage(File);
  if (!Parsed.Layout) {
    Result.Error = Parsed.Error;
    return Result;
  }
  const PeLayout &Layout = *Parsed.Layout;
  const std::size_t Page = PageSize();
  // Rounds up to whole pages: with 0x1000-byte pages, a SizeOfImage of 0x5001 maps 0x6000 bytes.
  const std::size_t MappedSize = (std::size_t{Layout.SizeOfImage} + Page - 1) / Page * Page;
  void *Mapping =
      mmap(nullptr, MappedSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (Mapping == MAP_FAILED) {
    Result.Error = std::string("cannot map the image: ") + std::strerror(errno);
    return Result;
  }
  auto *Base = static_cast<std::uint8_t *>(Mapping);
  // The mapping starts writable so that the headers, sections and relocations can be written;
  // ProtectPages comes last because it takes write access away from pages that do not ask for it.
  // Bytes not copied here stay zero, as anonymous memory starts out.
  std::memcpy(Base, File.data(), Layout.SizeOfHeaders);
  for (const PeSection &Section : Layout.Sections) {
    std::memcpy(Base + Section.VirtualAddress, File.data() + Section.FileOffset, Section.FileSize);
  }
  // The image is relocated for the address where it really lies, so absolute addresses inside it
  // hold once it runs.
  const RelocationResult Relocated =
      RelocateImage(Layout, {Base, Layout.SizeOfImage}, reinterpret_cast<std::uint64_t>(Base));
  std::string Error = Relocated.Error;
  if (Error.empty()) {
    Error = ProtectPages(Base, MappedSize, Layout, Mode);
  }
  // Relocation and protection failures share this cleanup: no LoadedImage owns the mapping yet, so
  // it has to be released by hand.
  if (!Error.empty()) {
    munmap(Base, MappedSize);
    Result.Error = Error;
    return Result;
  }
  // The move empties the object that the Layout reference names, so Layout must not be read after
  // this line.
  Result.Image = std::make_unique<LoadedImage>(Base, MappedSize, std::move(*Parsed.Layout), Mode,
                                               Relocated.Applied);
  return Result;
}

ImageFileResult ReadImageFile(const std::string &Path) {
  ImageFileResult Result;
  std::ifstream Stream(Path, std::ios::binary);
  if (!Stream) {
    Result.Error = Path + ": cannot open: " + std::strerror(errno);
    return Result;
  }
  Stream.seekg(0, std::ios::end);
  const std::streamoff Size = Stream.tellg();
  // tellg gives -1 on failure, which the first test catches before the cast to unsigned. The size
  // is bounded before the buffer is allocated. An empty file passes here and is refused by the
  // parse as shorter than a DOS header.
  if (Size < 0 || static_cast<std::uint64_t>(Size) > MaxImageSize) {
    Result.Error = Path + ": not a readable file of at most " + Hex(MaxImageSize) + " bytes";
    return Result;
  }
  std::vector<std::uint8_t> File(static_cast<std::size_t>(Size));
  Stream.seekg(0);
  Stream.read(reinterpret_cast<char *>(File.data()), Size);
  // A read that comes up short, for instance because the file shrank after it was measured, also
  // sets the failure state, so a partly filled buffer is not returned.
  if (!Stream) {
    Result.Error = Path + ": read failed";
    return Result;
  }
  Result.File = std::move(File);
  return Result;
}

LoadResult LoadPeImageFile(const std::string &Path, MapMode Mode) {
  LoadResult Result;
  const ImageFileResult Read = ReadImageFile(Path);
  if (!Read.File) {
    // ReadImageFile has already put the path into its message, while LoadPeImage knows no path;
    // hence the prefix is added only below.
    Result.Error = Read.Error;
    return Result;
  }
  Result = LoadPeImage(*Read.File, Mode);
  if (!Result.Error.empty()) {
    Result.Error = Path + ": " + Result.Error;
  }
  return Result;
}

} // namespace sim
