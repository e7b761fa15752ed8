// Variable files of an efivarfs folder, one global variable a file named "<Name>-<guid>": read
// whole, written in the one write(2) the kernel turns into one SetVariable call (the 4-byte
// attribute word, then the data), and removed. efivarfs marks many of its files immutable, so a
// write or a removal first clears that attribute on its one file, and puts it back after when
// the file is still there. Every system call goes through a FileCalls table, so that a test can
// make any one of them fail, or hand back bytes that differ from those on disk.
#pragma once

#include "sim/Text.h"

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>

namespace pathtool {

// The calls the variable files go through; each returns -1 with errno set on failure, as the
// system call it stands for does.
struct FileCalls {
  std::function<int(const std::string &Path, int Flags, mode_t Mode)> Open;
  std::function<ssize_t(int File, const void *Data, std::size_t Size)> Write;
  std::function<ssize_t(int File, void *Data, std::size_t Size)> Read;
  std::function<int(int File)> Close;
  std::function<int(int File)> Sync;
  // FS_IOC_GETFLAGS when Set is false, FS_IOC_SETFLAGS when it is true.
  std::function<int(int File, bool Set, int &Flags)> InodeFlags;
  std::function<int(const std::string &Path)> Unlink;
  std::function<int(const std::string &Path, mode_t Mode)> MakeDirectory;
};

// The system's own calls.
[[nodiscard]] const FileCalls &SystemFileCalls();

// A variable as efivarfs holds it: the attribute word and the data.
struct VariableValue {
  std::uint32_t Attributes = 0;
  sim::Bytes Data;

  friend bool operator==(const VariableValue &, const VariableValue &) = default;
};

// The bytes of an efivarfs file: the little-endian attribute word, then the data.
[[nodiscard]] std::string VariableFileBytes(const VariableValue &Value);

// A whole file read through the calls: its bytes, or Missing (no such file), or an error.
struct FileRead {
  std::optional<std::string> Data;
  bool Missing = false;
  std::string Error; // one line naming the file
};

class VariableFolder {
public:
  explicit VariableFolder(std::string Directory, const FileCalls &Calls = SystemFileCalls());

  [[nodiscard]] const std::string &Directory() const { return Folder; }
  // "<Directory>/<Name>-8be4df61-93ca-11d2-aa0d-00e098032b8c".
  [[nodiscard]] std::string FilePath(const std::string &Name) const;

  // The variable's file as it is, whatever it holds.
  [[nodiscard]] FileRead ReadFile(const std::string &Name) const;

  // Writes a variable's file (VariableFileBytes) in one write(2) call and reads it back; an
  // error text, or empty. A short write is an error: efivarfs takes each write call as a whole
  // variable.
  [[nodiscard]] std::string Write(const std::string &Name, const std::string &Contents);
  // Removes the variable's file and checks that it is gone; an error text, or empty.
  [[nodiscard]] std::string Remove(const std::string &Name);

  // The one line said when the file system has no immutable attribute (empty while it has
  // one); said once a folder, not once a file.
  [[nodiscard]] const std::string &ImmutableNotice() const { return Notice; }

  // Null when the folder can be written; else why not (read-only file system).
  [[nodiscard]] std::optional<std::string> WriteRefusal() const;

private:
  // What was found before a write or a removal: whether the file is there, and the flags to put
  // back once the immutable attribute is cleared.
  struct Unlocked {
    bool Exists = false;
    std::optional<int> Flags;
    std::string Error;
  };
  [[nodiscard]] Unlocked ClearImmutable(const std::string &Path);
  [[nodiscard]] std::string RestoreFlags(const std::string &Path, int Flags);

  std::string Folder;
  const FileCalls &Calls;
  std::string Notice;
};

[[nodiscard]] FileRead ReadFileThrough(const FileCalls &Calls, const std::string &Path);

// Writes a new file (replacing one) whole and flushes it to disk; an error text, or empty.
[[nodiscard]] std::string WriteWholeFile(const FileCalls &Calls, const std::string &Path,
                                         std::string_view Contents);

} // namespace pathtool
