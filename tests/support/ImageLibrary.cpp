// Reading the link map, and finding the image's entry points and globals in the loaded image. The
// map is checked against the image before anything is called: each symbol's section and offset
// must give its RVA in the image's own section table, functions must lie in code and globals in
// writable data.
#include "support/ImageLibrary.h"

#include <fstream>
#include <sstream>

namespace testsupport {
namespace {

// The names the image's linker gives the entry points: C names for the path walkers, the
// compiler's decorated names (which spell each argument's type) for the engine, and for the
// firmware globals. A signature that changes changes its name, so an entry point is never called
// with arguments it does not take.
constexpr const char *FormatCoreName = "?FormatCore@@YA_KPEAX_K1PEBXPEAD@Z";
constexpr const char *AppendFormattedName = "?AppendFormatted@@YAPEA_SPEAUPoolText@@PEB_SZZ";
constexpr const char *SystemTableName = "?SystemTablePtr@@3PEAUEFI_SYSTEM_TABLE@@EA";
constexpr const char *BootServicesName = "?BootServicesPtr@@3PEAUEFI_BOOT_SERVICES@@EA";
constexpr const char *RuntimeServicesName = "?RuntimeServicesPtr@@3PEAUEFI_RUNTIME_SERVICES@@EA";

constexpr std::uint32_t SectionCode = 0x00000020;
constexpr std::uint32_t SectionExecute = 0x20000000;
constexpr std::uint32_t SectionWrite = 0x80000000;

bool ParseHexNumber(const std::string &Text, std::uint64_t &Value) {
  if (Text.empty() || Text.size() > 16) {
    return false;
  }
  Value = 0;
  for (const char Character : Text) {
    const int Digit = Character >= '0' && Character <= '9'   ? Character - '0'
                      : Character >= 'a' && Character <= 'f' ? Character - 'a' + 10
                      : Character >= 'A' && Character <= 'F' ? Character - 'A' + 10
                                                             : -1;
    if (Digit < 0) {
      return false;
    }
    Value = Value << 4 | static_cast<std::uint64_t>(Digit);
  }
  return true;
}

} // namespace

LinkMapResult ReadLinkMap(const std::string &Path) {
  LinkMapResult Result;
  std::ifstream Stream(Path);
  if (!Stream) {
    Result.Error = "the link map " + Path + " cannot be read: build the image with `make image`";
    return Result;
  }
  const std::string BaseLine = "Preferred load address is ";
  std::uint64_t Base = 0;
  bool HaveBase = false;
  for (std::string Line; std::getline(Stream, Line);) {
    if (const auto At = Line.find(BaseLine); At != std::string::npos) {
      HaveBase = ParseHexNumber(Line.substr(At + BaseLine.size()), Base);
      continue;
    }
    // "SSSS:OOOOOOOO  Name  AAAAAAAAAAAAAAAA  Object": four words, the first a section and
    // offset, the third the address at the preferred base.
    std::istringstream Words(Line);
    std::string Place, Name, Address, Object;
    if (!(Words >> Place >> Name >> Address >> Object) || Place.size() != 13 || Place[4] != ':') {
      continue;
    }
    std::uint64_t Section = 0, Offset = 0, Value = 0;
    if (!HaveBase || !ParseHexNumber(Place.substr(0, 4), Section) ||
        !ParseHexNumber(Place.substr(5), Offset) || !ParseHexNumber(Address, Value) ||
        Value < Base || Value - Base > 0xFFFFFFFFu || Section == 0) {
      continue;
    }
    Result.Map.Symbols[Name] =
        LinkMapSymbol{static_cast<std::uint16_t>(Section), static_cast<std::uint32_t>(Offset),
                      static_cast<std::uint32_t>(Value - Base)};
  }
  if (!HaveBase) {
    Result.Error = Path + " names no preferred load address: not a link map";
    return Result;
  }
  Result.Map.PreferredBase = Base;
  return Result;
}

ImageLibrary::LoadResult ImageLibrary::Load(const std::string &ImagePath,
                                            const std::string &MapPath) {
  LoadResult Result;
  sim::LoadResult Loaded = sim::LoadPeImageFile(ImagePath, sim::MapMode::Executable);
  if (!Loaded.Image) {
    Result.Error = Loaded.Error;
    return Result;
  }
  const LinkMapResult Read = ReadLinkMap(MapPath);
  if (!Read.Error.empty()) {
    Result.Error = Read.Error;
    return Result;
  }
  const sim::PeLayout &Layout = Loaded.Image->Layout();
  if (Read.Map.PreferredBase != Layout.ImageBase) {
    Result.Error = MapPath + " is the map of an image linked for another address";
    return Result;
  }
  // The mapping is the image's to write: its globals live in it.
  auto *Base = const_cast<std::uint8_t *>(Loaded.Image->Bytes().data());
  std::unique_ptr<ImageLibrary> Library(new ImageLibrary(std::move(Loaded.Image)));

  // The symbol's address in the loaded image, once the map and the image agree on where it is and
  // its section is of the kind it must be.
  const auto Find = [&](const char *Name, std::uint32_t Needed, std::size_t Size) -> void * {
    if (!Result.Error.empty()) {
      return nullptr;
    }
    const auto Found = Read.Map.Symbols.find(Name);
    if (Found == Read.Map.Symbols.end()) {
      Result.Error = MapPath + " lists no " + Name;
      return nullptr;
    }
    const LinkMapSymbol &Symbol = Found->second;
    if (Symbol.Section > Layout.Sections.size()) {
      Result.Error = Name + std::string(" is in section ") + std::to_string(Symbol.Section) +
                     ", which the image does not have";
      return nullptr;
    }
    const sim::PeSection &Section = Layout.Sections[Symbol.Section - 1];
    if (Section.VirtualAddress + std::uint64_t{Symbol.Offset} != Symbol.Rva ||
        std::uint64_t{Symbol.Offset} + Size > Section.MappedSize ||
        (Section.Characteristics & Needed) == 0) {
      Result.Error = MapPath + " does not describe " + ImagePath + ": " + Name +
                     " is not where the map says, or not in the section it needs";
      return nullptr;
    }
    return Base + Symbol.Rva;
  };
  const std::uint32_t Code = SectionCode | SectionExecute;
  Library->FormatCore = reinterpret_cast<FormatCoreEntry>(Find(FormatCoreName, Code, 1));
  Library->AppendFormatted =
      reinterpret_cast<AppendFormattedEntry>(Find(AppendFormattedName, Code, 1));
  Library->NodeToText = reinterpret_cast<NodeToTextEntry>(Find("NodeToText", Code, 1));
  Library->PathToText = reinterpret_cast<PathToTextEntry>(Find("PathToText", Code, 1));
  Library->TextToPath = reinterpret_cast<TextToPathEntry>(Find("TextToPath", Code, 1));
  Library->TextToNode = reinterpret_cast<TextToNodeEntry>(Find("TextToNode", Code, 1));
  Library->SystemTableSlot =
      static_cast<EFI_SYSTEM_TABLE **>(Find(SystemTableName, SectionWrite, sizeof(VOID *)));
  Library->BootServicesSlot =
      static_cast<EFI_BOOT_SERVICES **>(Find(BootServicesName, SectionWrite, sizeof(VOID *)));
  Library->RuntimeServicesSlot =
      static_cast<EFI_RUNTIME_SERVICES **>(Find(RuntimeServicesName, SectionWrite, sizeof(VOID *)));
  if (!Result.Error.empty()) {
    return Result;
  }
  Result.Library = std::move(Library);
  return Result;
}

void ImageLibrary::Attach(EFI_SYSTEM_TABLE *SystemTable) const {
  *SystemTableSlot = SystemTable;
  *BootServicesSlot = SystemTable != nullptr ? SystemTable->BootServices : nullptr;
  *RuntimeServicesSlot = SystemTable != nullptr ? SystemTable->RuntimeServices : nullptr;
}

} // namespace testsupport
