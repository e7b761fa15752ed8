// A loader on a disk as a boot entry's path: the partition read from the disk's own table (GPT
// or MBR, of a block device or an image file) through the system's partitioning library, as a
// hard drive node, then the loader's Linux path as a file path node, then the end node:
//
//   --disk disk.img --partition 1 --loader /EFI/debian/shimx64.efi
//   HD(1,GPT,0B6E8C9A-3F17-4B52-9E1D-6C2A7F0E5D41,0x800,0x100000)/\EFI\debian\shimx64.efi
//   04 01 2a 00  01 00 00 00  00 08 00 00 00 00 00 00  00 00 10 00 00 00 00 00
//   9a 8c 6e 0b 17 3f 52 4b 9e 1d 6c 2a 7f 0e 5d 41  02 02              (the hard drive node)
//   04 04 32 00  5c 00 45 00 46 00 49 00 ...  00 00                     (the file path node)
//   7f ff 04 00
//
// Start and size count the disk's logical blocks, as the table does; an MBR disk gives
// HD(N,MBR,0x<disk signature>,start,size).
#pragma once

#include "sim/Text.h"

#include <cstdint>
#include <string>
#include <variant>

namespace pathtool {

struct DiskPartition {
  unsigned Number = 0; // from 1, as the table numbers it (logical MBR partitions from 5)
  bool Gpt = false;
  std::uint64_t Start = 0; // in logical blocks
  std::uint64_t Size = 0;
  EFI_GUID PartitionGuid = {};     // GPT: the partition's own GUID
  std::uint32_t DiskSignature = 0; // MBR: the disk signature at byte 440
};

// Partition Number of the table on Disk, or one line saying why it cannot be used: no table, no
// such partition, a protective MBR whose GPT cannot be read, an extended partition.
[[nodiscard]] std::variant<DiskPartition, std::string> ReadDiskPartition(const std::string &Disk,
                                                                         unsigned Number);

// The 42 bytes of the partition's hard drive node.
[[nodiscard]] sim::Bytes HardDriveNodeBytes(const DiskPartition &Partition);

// "/EFI/debian/shimx64.efi" as a file path node holding "\EFI\debian\shimx64.efi" and its NUL; or
// why the text is no path from the root of a FAT file system (relative, "." or ".." or empty
// components, characters FAT does not allow, invalid UTF-8, too long for a node).
[[nodiscard]] std::variant<sim::Bytes, std::string> FilePathNodeBytes(const std::string &Loader);

// The whole path: hard drive node, file path node, end node.
[[nodiscard]] std::variant<sim::Bytes, std::string>
LoaderPathBytes(const std::string &Disk, unsigned Number, const std::string &Loader);

} // namespace pathtool
