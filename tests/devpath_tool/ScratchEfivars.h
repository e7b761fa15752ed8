// Scratch efivarfs folders and disks for the boot-editing tests: variable files laid out by hand,
// a whole folder read back as one map so that "nothing changed" is one comparison, file systems
// mounted inside the scratch folder (tmpfs, ramfs, a read-only bind), and disk images made by
// sfdisk with its own --json reading of them.
#pragma once

#include "OptionBytes.h"

#include "support/ToolRun.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <sys/mount.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace scratchefivars {

namespace fs = std::filesystem;

inline void WriteFile(const fs::path &Path, const std::string &Contents) {
  fs::create_directories(Path.parent_path());
  std::ofstream(Path, std::ios::binary) << Contents;
}

// Every file of a folder (not below it) by name, with its contents.
inline std::map<std::string, std::string> Snapshot(const fs::path &Folder) {
  std::map<std::string, std::string> Files;
  for (const fs::directory_entry &Entry : fs::directory_iterator(Folder)) {
    Files[Entry.path().filename().string()] = testsupport::ReadFileText(Entry.path());
  }
  return Files;
}

// The folders a backup root holds, oldest first (their names begin with the moment).
inline std::vector<fs::path> BackupFolders(const fs::path &Root) {
  std::vector<fs::path> Folders;
  if (fs::exists(Root)) {
    for (const fs::directory_entry &Entry : fs::directory_iterator(Root)) {
      Folders.push_back(Entry.path());
    }
  }
  std::sort(Folders.begin(), Folders.end());
  return Folders;
}

// A file system mounted on a folder for the life of the object; Error says why it could not be
// (a test then skips, saying so).
class ScratchMount {
public:
  ScratchMount(const fs::path &Where, const char *Type, const std::string &Options) : At(Where) {
    fs::create_directories(Where);
    if (::mount(Type, Where.c_str(), Type, 0, Options.c_str()) != 0) {
      Error = std::string("cannot mount ") + Type + ": " + std::strerror(errno);
    }
  }
  // A read-only view of Source at Where.
  ScratchMount(const fs::path &Source, const fs::path &Where) : At(Where) {
    fs::create_directories(Where);
    if (::mount(Source.c_str(), Where.c_str(), nullptr, MS_BIND, nullptr) != 0) {
      Error = std::string("cannot bind-mount: ") + std::strerror(errno);
      return;
    }
    if (::mount(nullptr, Where.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
      Error = std::string("cannot make the bind mount read-only: ") + std::strerror(errno);
    }
  }
  ~ScratchMount() { ::umount2(At.c_str(), MNT_DETACH); }
  ScratchMount(const ScratchMount &) = delete;
  ScratchMount &operator=(const ScratchMount &) = delete;

  std::string Error;

private:
  fs::path At;
};

// A disk image of Sectors 512-byte sectors partitioned by sfdisk from Script, and sfdisk's own
// --json description of it ("partitiontable").
inline nlohmann::json MakeDisk(const fs::path &Image, std::size_t Sectors,
                               const std::string &Script) {
  fs::create_directories(Image.parent_path());
  { std::ofstream Stream(Image, std::ios::binary); }
  fs::resize_file(Image, Sectors * 512);
  const fs::path ScriptFile = Image.string() + ".sfdisk";
  WriteFile(ScriptFile, Script);
  const auto [Status, Output] =
      testsupport::Shell("sfdisk -q '" + Image.string() + "' < '" + ScriptFile.string() + "' 2>&1");
  EXPECT_EQ(Status, 0) << Output;
  const auto [Listed, Json] = testsupport::Shell("sfdisk --json '" + Image.string() + "'");
  EXPECT_EQ(Listed, 0) << Json;
  return Listed == 0 ? nlohmann::json::parse(Json)["partitiontable"] : nlohmann::json();
}

// "56168218-FFB0-044D-9CF4-D7F41A0E1111" as an EFI_GUID's bytes: the first three groups
// little-endian, the last two as written.
inline optionbytes::Bytes GuidBytes(const std::string &Text) {
  const optionbytes::Bytes Written =
      optionbytes::Hex(Text.substr(0, 8) + Text.substr(9, 4) + Text.substr(14, 4) +
                       Text.substr(19, 4) + Text.substr(24, 12));
  optionbytes::Bytes Guid = {Written[3], Written[2], Written[1], Written[0],
                             Written[5], Written[4], Written[7], Written[6]};
  Guid.insert(Guid.end(), Written.begin() + 8, Written.end());
  return Guid;
}

// The hard drive node of partition Number as sfdisk's reading of its table says it must be, laid
// out field by field.
inline optionbytes::Bytes PartitionNode(const nlohmann::json &Table,
                                        const nlohmann::json &Partition, unsigned Number) {
  using namespace optionbytes;
  Bytes Node = Hex("04 01 2a 00");
  PutLittleEndian(Node, Number, 4);
  PutLittleEndian(Node, Partition["start"].get<std::uint64_t>(), 8);
  PutLittleEndian(Node, Partition["size"].get<std::uint64_t>(), 8);
  if (Table["label"] == "gpt") {
    Append(Node, GuidBytes(Partition["uuid"].get<std::string>()));
    Append(Node, Hex("02 02"));
  } else {
    PutLittleEndian(Node, std::stoul(Table["id"].get<std::string>(), nullptr, 16), 4);
    Append(Node, Bytes(12, 0));
    Append(Node, Hex("01 01"));
  }
  return Node;
}

} // namespace scratchefivars
