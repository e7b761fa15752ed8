// The partition table is read with util-linux's libfdisk, read-only; the nodes are laid out from
// the library's own layouts and descriptions (devicepath/MediaNodes.h).
#include "DiskPartitions.h"

#include "devicepath/MediaNodes.h"
#include "devicepath/NodeModel.h"

#include <libfdisk.h>

#include <bit>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace pathtool {
namespace {

// Turns a partition of a disk and the name of a loader on it into the bytes of a device path.
// LoaderPathBytes runs the whole sequence: it checks and encodes the loader's name, reads the
// partition's entry through libfdisk, then joins a hard drive node, a file path node and an end
// node. The reading half passes its findings to the encoding half only as a plain DiskPartition,
// so no libfdisk object outlives the read. Failures travel as the string alternative of a variant,
// already worded for the user.
static_assert(std::endian::native == std::endian::little, "the nodes are copied out as they lie");

constexpr std::uint8_t HardDriveSubType = HardDriveDescription.SubType;
constexpr std::uint8_t FilePathSubType = FilePathDescription.SubType;
// Format and signature type are separate fields of the node, written together in
// HardDriveNodeBytes: 1 with 1 for MBR, 2 with 2 for GPT.
constexpr std::uint8_t FormatMbr = 1, FormatGpt = 2;
constexpr std::uint8_t SignatureMbr = 1, SignatureGuid = 2;
constexpr unsigned ProtectiveMbrType = 0xEE;

// A node's Length is 16 bits: the longest path a file path node holds, its NUL not counted.
constexpr std::size_t MaxLoaderCharacters = (0xFFFF - sizeof(DevicePathNode)) / 2 - 1;

// libfdisk counts references on contexts, partitions and tables, so these deleters drop the one
// reference held here instead of freeing the object outright. unique_ptr skips the deleter for
// null, so a failed allocation can be wrapped as it is.
struct ContextDeleter {
  void operator()(fdisk_context *Context) const { fdisk_unref_context(Context); }
};
struct PartitionDeleter {
  void operator()(fdisk_partition *Partition) const { fdisk_unref_partition(Partition); }
};
struct TableDeleter {
  void operator()(fdisk_table *Table) const { fdisk_unref_table(Table); }
};
// Iterators carry no reference count and are freed directly.
struct IteratorDeleter {
  void operator()(fdisk_iter *Iterator) const { fdisk_free_iter(Iterator); }
};
using Context = std::unique_ptr<fdisk_context, ContextDeleter>;
using Partition = std::unique_ptr<fdisk_partition, PartitionDeleter>;

// "1, 2, 5", the partitions the table holds, or "none".
std::string PartitionNumbers(fdisk_context *Disk) {
  // Left null so that libfdisk allocates the table itself; the caller then owns it.
  fdisk_table *Raw = nullptr;
  if (fdisk_get_partitions(Disk, &Raw) != 0) {
    return "none that can be read";
  }
  const std::unique_ptr<fdisk_table, TableDeleter> Table(Raw);
  const std::unique_ptr<fdisk_iter, IteratorDeleter> Iterator(fdisk_new_iter(FDISK_ITER_FORWARD));
  std::string Numbers;
  // Borrowed from the table, which keeps its own reference: wrapping it in Partition would release
  // it twice.
  fdisk_partition *Entry = nullptr;
  while (Iterator && fdisk_table_next_partition(Table.get(), Iterator.get(), &Entry) == 0) {
    if (fdisk_partition_is_used(Entry) != 0) {
      // libfdisk counts partitions from 0 and users from 1, so partno 0 is listed as "1".
      Numbers +=
          (Numbers.empty() ? "" : ", ") + std::to_string(fdisk_partition_get_partno(Entry) + 1);
    }
  }
  return Numbers.empty() ? "none" : Numbers;
}

// Number counts from 1. Disk stays owned by the caller, and what is returned holds copies of the
// values read. A GPT entry is identified by its own GUID, an MBR one by the signature of the whole
// disk, hence the two separate endings.
std::variant<DiskPartition, std::string> Describe(fdisk_context *Disk, const std::string &Name,
                                                  unsigned Number, bool Gpt) {
  const std::string Where = Name + ": partition " + std::to_string(Number);
  fdisk_partition *Raw = nullptr;
  // Zero is tested first because Number - 1 would wrap to the largest unsigned value. The order
  // also keeps Raw from being examined unless the lookup succeeded.
  if (Number == 0 || fdisk_get_partition(Disk, Number - 1, &Raw) != 0 ||
      fdisk_partition_is_used(Raw) == 0) {
    // The lookup may have succeeded with an unused entry, so Raw can hold a reference that has to
    // be dropped on this way out too.
    const Partition Unused(Raw);
    return Where + " does not exist (the " + (Gpt ? "GPT" : "MBR") + " table holds " +
           PartitionNumbers(Disk) + ")";
  }
  const Partition Entry(Raw);
  if (fdisk_partition_is_container(Entry.get()) != 0) {
    return Where + " is an extended partition, which holds logical partitions (from 5) and no "
                   "file system";
  }
  if (fdisk_partition_has_start(Entry.get()) == 0 || fdisk_partition_has_size(Entry.get()) == 0) {
    return Where + " has no start or size in the table";
  }
  DiskPartition Found;
  Found.Number = Number;
  Found.Gpt = Gpt;
  Found.Start = fdisk_partition_get_start(Entry.get());
  Found.Size = fdisk_partition_get_size(Entry.get());
  if (Gpt) {
    const char *Guid = fdisk_partition_get_uuid(Entry.get());
    const auto Parsed = Guid != nullptr ? sim::ParseGuid(Guid) : std::nullopt;
    if (!Parsed) {
      return Where + " has no partition GUID that can be read";
    }
    Found.PartitionGuid = *Parsed;
    return Found;
  }
  // Reached only when libfdisk took the label for MBR, so a protective entry here means that it
  // did not recognise a GPT behind it. Without this test the entry would be described as an
  // ordinary partition.
  const fdisk_parttype *Type = fdisk_partition_get_type(Entry.get());
  if (Type != nullptr && fdisk_parttype_get_code(Type) == ProtectiveMbrType) {
    return Where + " is the protective MBR entry (type 0xee) of a GPT disk whose GPT headers "
                   "cannot be read: the disk's GPT is missing or damaged";
  }
  char *Identifier = nullptr;
  if (fdisk_get_disklabel_id(Disk, &Identifier) != 0 || Identifier == nullptr) {
    return Name + ": the MBR's disk signature cannot be read";
  }
  // libfdisk hands over a malloc'ed string, so it goes back through free. Owned lives until the
  // function returns, after the error below has copied the text.
  const std::unique_ptr<char, decltype(&std::free)> Owned(Identifier, &std::free);
  char *End = nullptr;
  // Base 16 accepts the "0x" prefix: "0x90abcdef" gives 0x90ABCDEF with End at the closing NUL.
  // End still at the start means no digits; any other character at End means trailing text.
  const unsigned long Signature = std::strtoul(Identifier, &End, 16);
  if (End == Identifier || *End != '\0' || Signature > 0xFFFFFFFFul) {
    return Name + ": the MBR's disk signature \"" + Identifier + "\" is not a 32-bit number";
  }
  Found.DiskSignature = static_cast<std::uint32_t>(Signature);
  return Found;
}

// Both slashes are absent from the list because FilePathNodeBytes treats them as separators before
// it asks.
bool AllowedInFatName(char32_t Character) {
  return Character >= 0x20 && Character != 0x7F &&
         std::strchr("\"*:<>?|", static_cast<int>(Character)) == nullptr;
}

} // namespace

std::variant<DiskPartition, std::string> ReadDiskPartition(const std::string &Disk,
                                                           unsigned Number) {
  const Context Table(fdisk_new_context());
  if (!Table) {
    return Disk + ": out of memory";
  }
  // The 1 opens the device read-only. Failure comes back as a negative errno, so the sign is
  // turned for strerror.
  if (const int Status = fdisk_assign_device(Table.get(), Disk.c_str(), 1); Status != 0) {
    return Disk + ": cannot open: " + std::strerror(-Status);
  }
  if (fdisk_has_label(Table.get()) == 0) {
    // With no label found, a collision names the other signature that libfdisk met, which is how a
    // partition given in place of its disk is told from a blank disk.
    const char *FileSystem = fdisk_get_collision(Table.get());
    if (FileSystem != nullptr) {
      return Disk + ": holds a file system (" + FileSystem +
             ") and no partition table: name the whole disk, not a partition";
    }
    return Disk + ": no partition table (neither GPT nor MBR) found";
  }
  const bool Gpt = fdisk_is_labeltype(Table.get(), FDISK_DISKLABEL_GPT) != 0;
  if (!Gpt && fdisk_is_labeltype(Table.get(), FDISK_DISKLABEL_DOS) == 0) {
    const fdisk_label *Label = fdisk_get_label(Table.get(), nullptr);
    return Disk + ": a " + (Label != nullptr ? fdisk_label_get_name(Label) : "unknown") +
           " partition table, neither GPT nor MBR";
  }
  return Describe(Table.get(), Disk, Number, Gpt);
}

sim::Bytes HardDriveNodeBytes(const DiskPartition &Partition) {
  // Zeroed first because an MBR signature fills just the first 4 bytes of the 16-byte field; the
  // other 12 must stay zero.
  HardDriveNode Node = {};
  Node.Header = {MediaType, HardDriveSubType, sizeof(HardDriveNode)};
  Node.PartitionNumber = Partition.Number;
  Node.PartitionStart = Partition.Start;
  Node.PartitionSize = Partition.Size;
  if (Partition.Gpt) {
    std::memcpy(Node.Signature, &Partition.PartitionGuid, sizeof(EFI_GUID));
    Node.PartitionFormat = FormatGpt;
    Node.SignatureType = SignatureGuid;
  } else {
    std::memcpy(Node.Signature, &Partition.DiskSignature, sizeof(Partition.DiskSignature));
    Node.PartitionFormat = FormatMbr;
    Node.SignatureType = SignatureMbr;
  }
  const auto *Start = reinterpret_cast<const std::uint8_t *>(&Node);
  return sim::Bytes(Start, Start + sizeof(Node));
}

std::variant<sim::Bytes, std::string> FilePathNodeBytes(const std::string &Loader) {
  const std::string Given = "--loader \"" + Loader + "\"";
  std::size_t Invalid = 0;
  const auto Text = sim::DecodeUtf8(Loader, &Invalid);
  if (!Text) {
    return Given + ": invalid UTF-8 at byte column " + std::to_string(Invalid + 1);
  }
  // The empty test comes first, since front() needs a character.
  if (Text->empty() || (Text->front() != u'/' && Text->front() != u'\\')) {
    return Given + ": not a path from the root of the partition's file system (write it as "
                   "/EFI/debian/shimx64.efi)";
  }
  // Each name ends at a separator; the text's end is one more.
  std::u16string Path, Name;
  // Starts at 1 because the leading separator is already checked. In "/EFI//x" the name EFI ends
  // at index 4, and index 5 finds Name empty, reported as column 6. A lone "/" goes straight to
  // the text's end with no name, so it counts as ending with a separator.
  for (std::size_t Index = 1; Index <= Text->size(); ++Index) {
    const char16_t Character = Index < Text->size() ? (*Text)[Index] : u'/';
    const std::string Column = " at column " + std::to_string(Index + 1);
    if (Character != u'/' && Character != u'\\') {
      if (!AllowedInFatName(Character)) {
        return Given + ": a character that FAT does not allow in a name" + Column;
      }
      Name.push_back(Character);
      continue;
    }
    if (Name.empty()) {
      return Given +
             (Index == Text->size()
                  ? std::string(": ends with a separator: the loader is a file, not a folder")
                  : ": an empty name" + Column);
    }
    if (Name == u"." || Name == u"..") {
      return Given + ": \"" + sim::Utf8FromWide(Name) + "\" before column " +
             std::to_string(Index + 1) +
             ": the loader is named from the root of the partition, without . or ..";
    }
    // The separator is written ahead of each name, so either slash comes out as a backslash and
    // the path keeps its leading one: "/EFI/x.efi" becomes "\EFI\x.efi".
    Path += u'\\';
    Path += Name;
    Name.clear();
  }
  // Must precede the Length computation, which is cut to two bytes. The limit is (65535 - 4) / 2 -
  // 1 = 32764, giving a Length of at most 65534.
  if (Path.size() > MaxLoaderCharacters) {
    return Given + ": " + std::to_string(Path.size()) +
           " characters, more than a file path "
           "node holds (" +
           std::to_string(MaxLoaderCharacters) + ")";
  }
  // The extra 1 is the closing NUL. "/EFI/debian/shimx64.efi" has 23 characters, so Length is 4 +
  // 2 * 24 = 52, stored low byte first as 0x34, 0x00.
  const std::size_t Length = sizeof(DevicePathNode) + 2 * (Path.size() + 1);
  sim::Bytes Node = {MediaType, FilePathSubType, static_cast<std::uint8_t>(Length),
                     static_cast<std::uint8_t>(Length >> 8)};
  for (char16_t Character : Path) {
    Node.push_back(static_cast<std::uint8_t>(Character));
    Node.push_back(static_cast<std::uint8_t>(Character >> 8));
  }
  Node.push_back(0);
  Node.push_back(0);
  return Node;
}

std::variant<sim::Bytes, std::string> LoaderPathBytes(const std::string &Disk, unsigned Number,
                                                      const std::string &Loader) {
  // The loader is checked before the disk is opened, so a malformed name is reported even when the
  // disk cannot be read.
  auto File = FilePathNodeBytes(Loader);
  if (const auto *Error = std::get_if<std::string>(&File)) {
    return *Error;
  }
  const auto Partition = ReadDiskPartition(Disk, Number);
  if (const auto *Error = std::get_if<std::string>(&Partition)) {
    return *Error;
  }
  sim::Bytes Path = HardDriveNodeBytes(std::get<DiskPartition>(Partition));
  const sim::Bytes &Node = std::get<sim::Bytes>(File);
  Path.insert(Path.end(), Node.begin(), Node.end());
  // The end node is a bare header: its Length of 4, low byte first, covers just itself.
  Path.insert(Path.end(), {EndType, EndEntireSubType, 4, 0});
  return Path;
}

} // namespace pathtool
