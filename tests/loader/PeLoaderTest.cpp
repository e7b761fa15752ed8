// The PE32+ loader on the real driver image and on broken copies of it made here: the image maps
// with every relocation slot moved by exactly the load delta, and each broken copy is refused
// with a message naming what is wrong.
#include "sim/PeLoader.h"
#include "support/RealImage.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies the bytes out because a field in the file need not be aligned for T. The caller must keep
// Offset + sizeof(T) within File.
template <typename T> T Get(const Bytes &File, std::size_t Offset) {
  T Value;
  std::memcpy(&Value, File.data() + Offset, sizeof(T));
  return Value;
}

// T sets how many bytes are written, so callers with a literal name it: a plain 3 would be taken
// as an int and overwrite the two bytes after a 16-bit field.
template <typename T> void Put(Bytes &File, std::size_t Offset, T Value) {
  std::memcpy(File.data() + Offset, &Value, sizeof(T));
}

// Where the headers of a (well-formed) image put things, found the long way round so that the
// tests do not lean on the loader they test.
struct Offsets {
  std::size_t FileHeader;
  std::size_t OptionalHeader;
  std::size_t SectionTable;
  std::uint16_t SectionCount;

  // The word at 0x3C gives the offset of the 4-byte PE signature, which the 20-byte file header
  // follows. That header holds the section count at +2 and the optional header's size at +16; the
  // section table starts where the optional header ends.
  explicit Offsets(const Bytes &File) {
    const auto PeOffset = Get<std::uint32_t>(File, 0x3C);
    FileHeader = PeOffset + 4;
    OptionalHeader = FileHeader + 20;
    SectionCount = Get<std::uint16_t>(File, FileHeader + 2);
    SectionTable = OptionalHeader + Get<std::uint16_t>(File, FileHeader + 16);
  }
  // In PE32+ the data directories start 112 bytes into the optional header. Each takes 8 bytes, an
  // RVA and then a size, so Directory(5), the base relocations, is at 152 and its size at 156.
  std::size_t Directory(int Index) const { return OptionalHeader + 112 + 8 * Index; }
  // A section header is 40 bytes. The tests use its VirtualSize at +8, address at +12, file data
  // size at +16 and file data offset at +20.
  std::size_t Section(int Index) const { return SectionTable + 40 * Index; }

  // The file offset of an RVA that lies in some section's file data.
  std::size_t FileOffsetOf(const Bytes &File, std::uint32_t Rva) const {
    for (int Index = 0; Index < SectionCount; ++Index) {
      const auto Address = Get<std::uint32_t>(File, Section(Index) + 12);
      const auto RawSize = Get<std::uint32_t>(File, Section(Index) + 16);
      // Bounded by the file data size, not VirtualSize, since zero fill has no place in the file.
      // With a section at 0x2000 whose data starts at file offset 0x600, RVA 0x2010 gives 0x610.
      if (Rva >= Address && Rva < Address + RawSize) {
        return Get<std::uint32_t>(File, Section(Index) + 20) + (Rva - Address);
      }
    }
    ADD_FAILURE() << "RVA " << Rva << " is in no section's file data";
    return 0;
  }
  // A block starts with its page RVA, has its size in bytes at +4 and its 16-bit entries from +8.
  // The cases below patch these fields.
  std::size_t FirstRelocationBlock(const Bytes &File) const {
    return FileOffsetOf(File, Get<std::uint32_t>(File, Directory(5)));
  }
};

class LoadingTheRealImage : public testsupport::RealImageTest {};

TEST_F(LoadingTheRealImage, MapsItAsAnExecutableBootServiceDriver) {
  const sim::LoadResult Loaded = sim::LoadPeImage(ImageBytes);
  ASSERT_TRUE(Loaded.Image) << Loaded.Error;
  const sim::LoadedImage &Image = *Loaded.Image;
  const Offsets At(ImageBytes);

  EXPECT_EQ(Image.Layout().Subsystem, sim::SubsystemEfiBootServiceDriver);
  EXPECT_EQ(Image.Layout().SizeOfImage, Get<std::uint32_t>(ImageBytes, At.OptionalHeader + 56));
  EXPECT_EQ(Image.Layout().Sections.size(), At.SectionCount);
  const auto EntryRva = Get<std::uint32_t>(ImageBytes, At.OptionalHeader + 16);
  EXPECT_EQ(reinterpret_cast<std::uint64_t>(Image.Entry()), Image.LoadAddress() + EntryRva);
  // Page permissions can only follow the sections if the image starts on a page boundary.
  EXPECT_EQ(Image.LoadAddress() % 4096, 0u);
}

// The permissions of the mapping that holds Address, as /proc/self/maps shows them ("r-xp").
std::string PagePermissions(std::uint64_t Address) {
  std::ifstream Maps("/proc/self/maps");
  for (std::string Line; std::getline(Maps, Line);) {
    std::uint64_t Start = 0, End = 0;
    char Permissions[5] = {};
    // The width in %4s leaves room for the terminator in the five-byte buffer. End is the first
    // address after the mapping, hence the strict comparison.
    if (std::sscanf(Line.c_str(), "%" SCNx64 "-%" SCNx64 " %4s", &Start, &End, Permissions) == 3 &&
        Address >= Start && Address < End) {
      return Permissions;
    }
  }
  // Cut to three characters by the callers this is "unm", which equals no permission string, so an
  // unmapped address fails the comparison.
  return "unmapped";
}

TEST_F(LoadingTheRealImage, GivesEachSectionOnlyThePermissionsItAsksFor) {
  // A data-only mapping must drop the execute right even from sections that ask for it, while
  // their write right stays as in the other mode.
  for (sim::MapMode Mode : {sim::MapMode::Executable, sim::MapMode::DataOnly}) {
    const sim::LoadResult Loaded = sim::LoadPeImage(ImageBytes, Mode);
    ASSERT_TRUE(Loaded.Image) << Loaded.Error;
    const sim::LoadedImage &Image = *Loaded.Image;
    EXPECT_EQ(PagePermissions(Image.LoadAddress()).substr(0, 3), "r--") << "headers";
    for (const sim::PeSection &Section : Image.Layout().Sections) {
      SCOPED_TRACE(Section.Name);
      const bool Write = (Section.Characteristics & 0x80000000u) != 0;
      const bool Execute =
          Mode == sim::MapMode::Executable && (Section.Characteristics & 0x20000000u) != 0;
      const std::string Expected = std::string("r") + (Write ? "w" : "-") + (Execute ? "x" : "-");
      // The first three characters are read, write and execute; the fourth only tells private from
      // shared mappings.
      EXPECT_EQ(PagePermissions(Image.LoadAddress() + Section.VirtualAddress).substr(0, 3),
                Expected);
    }
  }
}

// Every byte of every section is the file's, except the relocation slots, which differ by the
// distance between the load address and the link address. The slots are found by comparing
// aligned words (the linker aligns pointers), not by reading the relocation table again.
TEST_F(LoadingTheRealImage, MovesEveryRelocationSlotByTheLoadDelta) {
  const sim::LoadResult Loaded = sim::LoadPeImage(ImageBytes, sim::MapMode::DataOnly);
  ASSERT_TRUE(Loaded.Image) << Loaded.Error;
  const sim::LoadedImage &Image = *Loaded.Image;
  // Unsigned arithmetic wraps, so this also works when the image lands below its link address:
  // linked at 0x10000 and loaded at 0x4000, Delta is 2^64 - 0xC000, and Now - Before wraps to the
  // same value.
  const std::uint64_t Delta = Image.LoadAddress() - Image.Layout().ImageBase;
  // With no delta a moved slot looks like an untouched one, and the comparison below would find
  // nothing.
  ASSERT_NE(Delta, 0u) << "the image happened to land at its link address";
  EXPECT_EQ(Image.Entry(), nullptr) << "a data-only image must offer nothing to call";

  std::size_t MovedSlots = 0;
  for (const sim::PeSection &Section : Image.Layout().Sections) {
    SCOPED_TRACE(Section.Name);
    const std::uint8_t *Mapped = Image.Bytes().data() + Section.VirtualAddress;
    const std::uint8_t *Original = ImageBytes.data() + Section.FileOffset;
    for (std::size_t Offset = 0; Offset + 8 <= Section.FileSize; Offset += 8) {
      std::uint64_t Now, Before;
      std::memcpy(&Now, Mapped + Offset, 8);
      std::memcpy(&Before, Original + Offset, 8);
      if (Now != Before) {
        // A slot patched twice would differ by twice the delta and fail here, although it counts
        // as one slot.
        EXPECT_EQ(Now - Before, Delta) << "at section offset " << Offset;
        ++MovedSlots;
      }
    }
    // Memory past the file data is zero fill. It has no bytes in the file to compare with, so it
    // is checked on its own.
    for (std::size_t Offset = Section.FileSize; Offset < Section.MappedSize; ++Offset) {
      ASSERT_EQ(Mapped[Offset], 0) << "uninitialised part not zero at " << Offset;
    }
  }
  EXPECT_GT(MovedSlots, 0u);
  // Ties the slots found by comparison to the loader's own count: a relocation that was counted
  // but changed no compared word would make the two differ.
  EXPECT_EQ(MovedSlots, Image.RelocationsApplied());
}

// A section's file data may be longer than its VirtualSize (it is padded to the file alignment);
// only VirtualSize bytes are the section's. Here the padding is filled with a pattern: none of it
// may reach the image, whose bytes past each section stay zero up to the next one.
TEST_F(LoadingTheRealImage, CopiesNoFileDataPastASectionsVirtualSize) {
  const Offsets At(ImageBytes);
  Bytes File = ImageBytes;
  std::size_t Padded = 0;
  for (int Index = 0; Index < At.SectionCount; ++Index) {
    const auto VirtualSize = Get<std::uint32_t>(File, At.Section(Index) + 8);
    const auto RawSize = Get<std::uint32_t>(File, At.Section(Index) + 16);
    const auto RawOffset = Get<std::uint32_t>(File, At.Section(Index) + 20);
    // Runs only where the file data is longer than the section: VirtualSize 0x1F4 with RawSize
    // 0x200 fills 12 bytes. The headers stay as they were, so the copy must still load.
    for (std::uint32_t Offset = VirtualSize; Offset < RawSize; ++Offset) {
      File[RawOffset + Offset] = 0xCC;
      ++Padded;
    }
  }
  // Without any padding to fill, the zero checks below would pass whatever the loader copied.
  ASSERT_GT(Padded, 0u) << "no section has file data past its VirtualSize";
  const sim::LoadResult Loaded = sim::LoadPeImage(File, sim::MapMode::DataOnly);
  ASSERT_TRUE(Loaded.Image) << Loaded.Error;
  const std::span<const std::uint8_t> Mapped = Loaded.Image->Bytes();
  const std::vector<sim::PeSection> &Sections = Loaded.Image->Layout().Sections;
  for (std::size_t Index = 0; Index < Sections.size(); ++Index) {
    SCOPED_TRACE(Sections[Index].Name);
    const std::size_t End =
        std::size_t{Sections[Index].VirtualAddress} + Sections[Index].MappedSize;
    // Takes the sections to be in ascending address order, so the gap ends at the next one's
    // start; after the last section it ends with the image.
    const std::size_t Next =
        Index + 1 < Sections.size() ? Sections[Index + 1].VirtualAddress : Mapped.size();
    for (std::size_t Offset = End; Offset < Next; ++Offset) {
      ASSERT_EQ(Mapped[Offset], 0) << "file data copied past the section, at RVA " << Offset;
    }
  }
}

TEST_F(LoadingTheRealImage, RefusesEveryTruncatedCopy) {
  for (std::size_t Length = 0; Length < ImageBytes.size(); ++Length) {
    // A view of the first Length bytes, so trying every length copies nothing. The longest prefix
    // lacks just the last byte and must be refused too.
    const std::span<const std::uint8_t> Prefix(ImageBytes.data(), Length);
    const sim::LoadResult Loaded = sim::LoadPeImage(Prefix, sim::MapMode::DataOnly);
    // ASSERT stops at the first length that loads; carrying on could report thousands of lengths
    // with the same cause.
    ASSERT_FALSE(Loaded.Image) << "a copy cut to " << Length << " bytes was loaded";
    ASSERT_FALSE(Loaded.Error.empty());
  }
}

TEST(LoadingAFile, NamesAMissingFile) {
  const sim::LoadResult Loaded = sim::LoadPeImageFile("/nonexistent/driver.efi");
  EXPECT_FALSE(Loaded.Image);
  EXPECT_NE(Loaded.Error.find("/nonexistent/driver.efi"), std::string::npos) << Loaded.Error;
}

// Break receives a copy of the real image to damage, and ExpectedError is a part of the message
// the loader must give. Name becomes the end of the test's name, so it must be unique and fit for
// an identifier.
struct BrokenImage {
  const char *Name;
  std::function<void(Bytes &, const Offsets &)> Break;
  const char *ExpectedError;
};

void PrintTo(const BrokenImage &Case, std::ostream *Out) {
  *Out << Case.Name;
}

class ABrokenImage : public testsupport::RealImageTest,
                     public ::testing::WithParamInterface<BrokenImage> {};

TEST_P(ABrokenImage, IsRefusedWithAClearError) {
  Bytes File = ImageBytes;
  // The offsets come from the intact image, so a case that cuts the file or spoils a header still
  // has valid positions to work from.
  GetParam().Break(File, Offsets(ImageBytes));
  // The mode may change how an image is mapped, but not whether it is accepted or why it is
  // refused.
  for (sim::MapMode Mode : {sim::MapMode::DataOnly, sim::MapMode::Executable}) {
    const sim::LoadResult Loaded = sim::LoadPeImage(File, Mode);
    EXPECT_FALSE(Loaded.Image);
    EXPECT_NE(Loaded.Error.find(GetParam().ExpectedError), std::string::npos)
        << "error: " << Loaded.Error;
    EXPECT_EQ(Loaded.Error.find('\n'), std::string::npos) << "not one line: " << Loaded.Error;
  }
}

const BrokenImage BrokenImages[] = {
    {"TruncatedToTheDosHeader", [](Bytes &F, const Offsets &) { F.resize(40); }, "truncated file"},
    {"TruncatedInsideTheSectionTable",
     [](Bytes &F, const Offsets &At) { F.resize(At.Section(1) + 10); }, "truncated file"},
    {"TruncatedInsideTheCode",
     [](Bytes &F, const Offsets &At) { F.resize(Get<std::uint32_t>(F, At.Section(0) + 20) + 16); },
     "lies outside the file"},
    {"NoMzSignature", [](Bytes &F, const Offsets &) { F[0] = 'X'; }, "no MZ signature"},
    {"PeHeaderOffsetPastTheEnd",
     [](Bytes &F, const Offsets &) { Put<std::uint32_t>(F, 0x3C, 0xFFFFFFF0); }, "truncated file"},
    {"WrongMachine",
     [](Bytes &F, const Offsets &At) { Put<std::uint16_t>(F, At.FileHeader, 0x014C); },
     "is not x86-64"},
    {"Pe32Magic",
     [](Bytes &F, const Offsets &At) { Put<std::uint16_t>(F, At.OptionalHeader, 0x10B); },
     "not PE32+"},
    {"ConsoleSubsystem",
     [](Bytes &F, const Offsets &At) { Put<std::uint16_t>(F, At.OptionalHeader + 68, 3); },
     "is not an EFI application or driver"},
    {"RomSubsystem",
     [](Bytes &F, const Offsets &At) { Put<std::uint16_t>(F, At.OptionalHeader + 68, 13); },
     "is not an EFI application or driver"},
    {"AnImportDirectory",
     [](Bytes &F, const Offsets &At) {
       Put<std::uint32_t>(F, At.Directory(1), 0x2000);
       Put<std::uint32_t>(F, At.Directory(1) + 4, 40);
     },
     "import table"},
    {"ADelayImportDirectory",
     [](Bytes &F, const Offsets &At) { Put<std::uint32_t>(F, At.Directory(13) + 4, 64); },
     "delay-import table"},
    {"TooManyDataDirectories",
     [](Bytes &F, const Offsets &At) { Put<std::uint32_t>(F, At.OptionalHeader + 108, 17); },
     "data directories"},
    {"HugeSizeOfImage",
     [](Bytes &F, const Offsets &At) { Put<std::uint32_t>(F, At.OptionalHeader + 56, 0xFFFFF000); },
     "SizeOfImage"},
    {"SizeOfImageCuttingTheLastSection",
     [](Bytes &F, const Offsets &At) {
       const std::size_t Last = At.Section(At.SectionCount - 1);
       // The image now ends four bytes into its last section, while the section's own header is
       // unchanged.
       Put<std::uint32_t>(F, At.OptionalHeader + 56, Get<std::uint32_t>(F, Last + 12) + 4);
     },
     "lies outside the image"},
    {"SectionFileDataPastTheEnd",
     [](Bytes &F, const Offsets &At) { Put<std::uint32_t>(F, At.Section(1) + 20, 0xFFFFFE00); },
     "lies outside the file"},
    {"SectionAddressWrappingAround",
     [](Bytes &F, const Offsets &At) { Put<std::uint32_t>(F, At.Section(1) + 12, 0xFFFFFF00); },
     "lies outside the image"},
    {"OverlappingSections",
     [](Bytes &F, const Offsets &At) {
       Put<std::uint32_t>(F, At.Section(1) + 12, Get<std::uint32_t>(F, At.Section(0) + 12));
     },
     "overlaps"},
    {"EntryPointInData",
     [](Bytes &F, const Offsets &At) {
       // The start of section 1 lies inside the image, so a range check alone would let it pass;
       // the refusal has to come from the kind of section it is in.
       Put<std::uint32_t>(F, At.OptionalHeader + 16, Get<std::uint32_t>(F, At.Section(1) + 12));
     },
     "entry point"},
    {"EntryPointOutsideTheImage",
     [](Bytes &F, const Offsets &At) { Put<std::uint32_t>(F, At.OptionalHeader + 16, 0x7FFFFFFF); },
     "entry point"},
    {"RelocationDirectoryOutsideTheFile",
     [](Bytes &F, const Offsets &At) { Put<std::uint32_t>(F, At.Directory(5), 0x00F00000); },
     "relocation directory"},
    {"RelocationDirectoryInZeroFill",
     [](Bytes &F, const Offsets &At) {
       // Inside a section's memory, but where it has no file data: the loader would read zeros
       // the file never held.
       for (int Index = 0; Index < At.SectionCount; ++Index) {
         const auto VirtualSize = Get<std::uint32_t>(F, At.Section(Index) + 8);
         const auto RawSize = Get<std::uint32_t>(F, At.Section(Index) + 16);
         // The fill must hold the whole 16-byte directory. With Address 0x3000, RawSize 0x200 and
         // VirtualSize 0x300, the directory becomes 0x3200 to 0x320F, within the section's memory
         // but past its file data.
         if (VirtualSize >= RawSize + 16) {
           const auto Address = Get<std::uint32_t>(F, At.Section(Index) + 12);
           Put<std::uint32_t>(F, At.Directory(5), Address + RawSize);
           Put<std::uint32_t>(F, At.Directory(5) + 4, 16);
           return;
         }
       }
       ADD_FAILURE() << "the image has no section with zero fill";
     },
     "lies outside the file data of every section"},
    {"RelocationBlockLongerThanTheDirectory",
     [](Bytes &F, const Offsets &At) {
       // Only the block's size changes, so the case relies on the real directory being shorter
       // than 0x1000 bytes.
       Put<std::uint32_t>(F, At.FirstRelocationBlock(F) + 4, 0x1000);
     },
     "outside the directory"},
    {"RelocationBlockOfSizeZero",
     [](Bytes &F, const Offsets &At) { Put<std::uint32_t>(F, At.FirstRelocationBlock(F) + 4, 0); },
     "has size 0x0"},
    {"RelocationDirectoryEndingInsideABlockHeader",
     [](Bytes &F, const Offsets &At) {
       // The directory ends four bytes into the second block's header.
       const auto First = Get<std::uint32_t>(F, At.FirstRelocationBlock(F) + 4);
       // If the first block takes 0x20 bytes the directory becomes 0x24 long, which leaves 4 bytes
       // where a block header needs 8.
       Put<std::uint32_t>(F, At.Directory(5) + 4, First + 4);
     },
     "is truncated"},
    {"RelocationPatchingPastTheImage",
     [](Bytes &F, const Offsets &At) {
       // With the page set to SizeOfImage, even an entry with offset 0 points past the last byte
       // of the image.
       Put<std::uint32_t>(F, At.FirstRelocationBlock(F),
                          Get<std::uint32_t>(F, At.OptionalHeader + 56));
     },
     "outside the image"},
    {"RelocationOfAnUnsupportedType",
     [](Bytes &F, const Offsets &At) {
       const std::size_t FirstEntry = At.FirstRelocationBlock(F) + 8;
       // An entry keeps its type in the top four bits and the offset in its page in the low
       // twelve. Only the type changes, as from 0xA010 to 0x3010, so the address stays good and
       // cannot be the reason for the refusal.
       Put<std::uint16_t>(F, FirstEntry, (3 << 12) | (Get<std::uint16_t>(F, FirstEntry) & 0xFFF));
     },
     "relocation type 3"},
    {"RelocationsStripped",
     [](Bytes &F, const Offsets &At) {
       // Bit 0 of the file header's characteristics says that relocations were stripped; the
       // others are kept.
       Put<std::uint16_t>(F, At.FileHeader + 18, Get<std::uint16_t>(F, At.FileHeader + 18) | 1);
     },
     "relocations stripped"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ABrokenImage, ::testing::ValuesIn(BrokenImages),
                         [](const auto &Info) { return std::string(Info.param.Name); });

// The last slot of the image is the furthest a DIR64 may reach; one byte further is refused.
TEST_F(LoadingTheRealImage, AcceptsARelocationInTheLastSlotOnly) {
  const Offsets At(ImageBytes);
  const auto SizeOfImage = Get<std::uint32_t>(ImageBytes, At.OptionalHeader + 56);
  const std::size_t Block = At.FirstRelocationBlock(ImageBytes);
  for (std::uint32_t Overshoot : {0u, 1u}) {
    SCOPED_TRACE(Overshoot);
    Bytes File = ImageBytes;
    // A DIR64 patches 8 bytes. For an image of 0x5000 bytes the target is 0x4FF8, whose slot ends
    // at 0x4FFF, and one further is 0x4FF9, whose slot would take in 0x5000.
    const std::uint32_t Target = SizeOfImage - 8 + Overshoot;
    // One block with a single DIR64, the rest ABSOLUTE padding.
    Put<std::uint32_t>(File, Block, Target & ~0xFFFu);
    // The block keeps its size so that the blocks after it are still found. Type 0 entries patch
    // nothing, which leaves the one written next as the only relocation in this block.
    for (std::size_t Entry = 8; Entry < Get<std::uint32_t>(File, Block + 4); Entry += 2) {
      Put<std::uint16_t>(File, Block + Entry, 0);
    }
    // Written after the clearing loop, which also covers this first entry. Type 10 is DIR64, so
    // target 0x4FF8 gives page 0x4000 and entry 0xAFF8.
    Put<std::uint16_t>(File, Block + 8, (10 << 12) | (Target & 0xFFF));
    const sim::LoadResult Loaded = sim::LoadPeImage(File, sim::MapMode::DataOnly);
    EXPECT_EQ(Loaded.Image != nullptr, Overshoot == 0) << Loaded.Error;
  }
}

} // namespace
