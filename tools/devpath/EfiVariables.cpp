// The efivarfs file operations, each a short sequence of calls through FileCalls whose every
// failure becomes one line naming the file and the reason.
#include "EfiVariables.h"

#include "BootEntries.h"

#include "devicepath/LoadOptionText.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace pathtool {
namespace {

// Takes the error number as an argument instead of reading errno itself, so a caller can save the
// number before a later call overwrites it, as Write does around Close. The std::string result is
// a copy, because strerror may reuse its buffer on the next call.
std::string Reason(int Error) {
  return std::strerror(Error);
}

// The errors FS_IOC_GETFLAGS gives on a file system that keeps no inode flags.
bool NoInodeFlags(int Error) {
  // On these four ClearImmutable goes on with the write or removal, since there is no flag to
  // clear; another error, such as EACCES or EIO, stops it.
  return Error == ENOTTY || Error == EOPNOTSUPP || Error == ENOSYS || Error == EINVAL;
}

// The first byte at which two texts differ.
std::size_t FirstDifference(const std::string &A, const std::string &B) {
  // When one text is the start of the other, the result is the shorter length: "ab" against "abc"
  // gives 2. Equal texts would give their common length, so Write asks only once it knows they
  // differ.
  std::size_t Index = 0;
  while (Index < A.size() && Index < B.size() && A[Index] == B[Index]) {
    ++Index;
  }
  return Index;
}

} // namespace

const FileCalls &SystemFileCalls() {
  // Built on the first call and kept until the program ends, so a VariableFolder may hold a
  // reference to it. The initializers have to stay in the order in which FileCalls declares its
  // members.
  static const FileCalls Calls = {
      .Open = [](const std::string &Path, int Flags,
                 mode_t Mode) { return ::open(Path.c_str(), Flags, Mode); },
      .Write = [](int File, const void *Data,
                  std::size_t Size) { return ::write(File, Data, Size); },
      .Read = [](int File, void *Data, std::size_t Size) { return ::read(File, Data, Size); },
      .Close = [](int File) { return ::close(File); },
      .Sync = [](int File) { return ::fsync(File); },
      .InodeFlags =
          [](int File, bool Set, int &Flags) {
            return ::ioctl(File, Set ? FS_IOC_SETFLAGS : FS_IOC_GETFLAGS, &Flags);
          },
      .Unlink = [](const std::string &Path) { return ::unlink(Path.c_str()); },
      .MakeDirectory = [](const std::string &Path,
                          mode_t Mode) { return ::mkdir(Path.c_str(), Mode); },
  };
  return Calls;
}

std::string VariableFileBytes(const VariableValue &Value) {
  std::string Contents;
  // Shifting and then casting keeps one byte a turn, lowest first, whatever the host's byte order:
  // Attributes 0x7 becomes 07 00 00 00.
  for (std::size_t Shift = 0; Shift < 8 * VariableAttributeWordSize; Shift += 8) {
    Contents.push_back(static_cast<char>(Value.Attributes >> Shift));
  }
  Contents.append(Value.Data.begin(), Value.Data.end());
  return Contents;
}

FileRead ReadFileThrough(const FileCalls &Calls, const std::string &Path) {
  FileRead Result;
  const int File = Calls.Open(Path, O_RDONLY | O_CLOEXEC, 0);
  if (File < 0) {
    // A file that is not there sets both Missing and Error, so a caller for whom absence is no
    // failure has to test Missing first.
    Result.Missing = errno == ENOENT;
    Result.Error = Path + ": cannot open: " + Reason(errno);
    return Result;
  }
  std::string Data;
  std::vector<char> Chunk(64 * 1024);
  for (;;) {
    const ssize_t Count = Calls.Read(File, Chunk.data(), Chunk.size());
    if (Count < 0 && errno == EINTR) {
      continue;
    }
    if (Count < 0) {
      Result.Error = Path + ": cannot read: " + Reason(errno);
      break;
    }
    // Only a count of 0 is the end of the file; a short read just goes round again. Data is set
    // here alone, so a failed read cannot pass for a short file, and an empty file gives an empty
    // string rather than no value.
    if (Count == 0) {
      Result.Data = std::move(Data);
      break;
    }
    // Tested before the append, so Data never outgrows the limit; a file of exactly
    // VariableFileLimit bytes is still accepted.
    if (Data.size() + static_cast<std::size_t>(Count) > VariableFileLimit) {
      Result.Error = Path + ": larger than " + std::to_string(VariableFileLimit) + " bytes";
      break;
    }
    Data.append(Chunk.data(), static_cast<std::size_t>(Count));
  }
  Calls.Close(File);
  return Result;
}

std::string WriteWholeFile(const FileCalls &Calls, const std::string &Path,
                           std::string_view Contents) {
  // O_EXCL makes the open fail with EEXIST when the path already exists, even as a symbolic link.
  // Mode 0600 keeps the new file to its owner. A failure further down leaves the file in place, so
  // the caller decides what becomes of it.
  const int File = Calls.Open(Path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (File < 0) {
    return Path + ": cannot create: " + Reason(errno);
  }
  std::string Error;
  for (std::size_t Written = 0; Written < Contents.size() && Error.empty();) {
    const ssize_t Count = Calls.Write(File, Contents.data() + Written, Contents.size() - Written);
    if (Count < 0 && errno == EINTR) {
      continue;
    }
    // A write that returns 0 sets no errno, and trying it again could loop forever, so it is
    // reported as EIO. A short but positive count resumes the loop at Written.
    if (Count <= 0) {
      Error = Path + ": cannot write: " + Reason(Count < 0 ? errno : EIO);
    } else {
      Written += static_cast<std::size_t>(Count);
    }
  }
  if (Error.empty() && Calls.Sync(File) != 0) {
    Error = Path + ": cannot flush to disk: " + Reason(errno);
  }
  // Close is the left operand so that it runs whatever happened before; its own error is told only
  // when there is no earlier one.
  if (Calls.Close(File) != 0 && Error.empty()) {
    Error = Path + ": cannot close: " + Reason(errno);
  }
  return Error;
}

// The table is kept by reference, so a FileCalls passed in must outlive the folder.
VariableFolder::VariableFolder(std::string Directory, const FileCalls &Calls)
    : Folder(std::move(Directory)), Calls(Calls) {}

std::string VariableFolder::FilePath(const std::string &Name) const {
  return Folder + "/" + VariableFileName(Name);
}

FileRead VariableFolder::ReadFile(const std::string &Name) const {
  return ReadFileThrough(Calls, FilePath(Name));
}

VariableFolder::Unlocked VariableFolder::ClearImmutable(const std::string &Path) {
  Unlocked Found;
  // Read-only, because an immutable file refuses to be opened for writing, and the flags can be
  // read and set through such a descriptor. O_NONBLOCK keeps the open from waiting should the path
  // be a FIFO. A missing file is no error here: Exists stays false and Write creates it.
  const int File = Calls.Open(Path, O_RDONLY | O_NONBLOCK | O_CLOEXEC, 0);
  if (File < 0) {
    if (errno != ENOENT) {
      Found.Error = Path + ": cannot open to read its attributes: " + Reason(errno);
    }
    return Found;
  }
  Found.Exists = true;
  int Flags = 0;
  if (Calls.InodeFlags(File, false, Flags) != 0) {
    if (!NoInodeFlags(errno)) {
      Found.Error = Path + ": cannot read its attributes: " + Reason(errno);
    } else if (Notice.empty()) {
      Notice = Folder + ": the file system has no immutable attribute (" + Reason(errno) +
               "), so none is cleared before a write";
    }
  } else if ((Flags & FS_IMMUTABLE_FL) != 0) {
    // Only the immutable bit (0x10) goes: flags 0x18 become 0x08.
    int Cleared = Flags & ~FS_IMMUTABLE_FL;
    if (Calls.InodeFlags(File, true, Cleared) != 0) {
      Found.Error = Path + ": cannot clear the immutable attribute: " + Reason(errno);
    } else {
      // The original flags, immutable bit included, are kept only when it was really cleared, so
      // an empty Flags tells Write and Remove that there is nothing to restore.
      Found.Flags = Flags;
    }
  }
  Calls.Close(File);
  return Found;
}

// Opens the file anew, as ClearImmutable closed its descriptor. A file that is gone by now has no
// flags to restore and counts as success.
std::string VariableFolder::RestoreFlags(const std::string &Path, int Flags) {
  const int File = Calls.Open(Path, O_RDONLY | O_NONBLOCK | O_CLOEXEC, 0);
  if (File < 0) {
    return errno == ENOENT
               ? std::string()
               : Path + ": cannot open to set the immutable attribute again: " + Reason(errno);
  }
  std::string Error;
  if (Calls.InodeFlags(File, true, Flags) != 0) {
    Error = Path + ": cannot set the immutable attribute again: " + Reason(errno);
  }
  Calls.Close(File);
  return Error;
}

// The order matters: clear the attribute, write, close, restore the attribute even after a failed
// write, and only then read back. The read-back is reached only when each earlier step succeeded.
std::string VariableFolder::Write(const std::string &Name, const std::string &Contents) {
  const std::string Path = FilePath(Name);
  const Unlocked Before = ClearImmutable(Path);
  if (!Before.Error.empty()) {
    return Before.Error;
  }
  std::string Error;
  const int File = Calls.Open(Path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (File < 0) {
    Error = Path + ": cannot open for writing: " + Reason(errno);
  } else {
    // One call: a second would be a second, partial, variable.
    const ssize_t Count = Calls.Write(File, Contents.data(), Contents.size());
    // Saved at once, because the Close below may change errno. Close runs on each outcome, so the
    // descriptor does not leak.
    const int WriteError = errno;
    const bool Closed = Calls.Close(File) == 0;
    if (Count < 0) {
      Error = Path + ": cannot write: " + Reason(WriteError);
    } else if (static_cast<std::size_t>(Count) != Contents.size()) {
      Error = Path + ": the write took " + std::to_string(Count) + " of " +
              std::to_string(Contents.size()) + " bytes";
    } else if (!Closed) {
      Error = Path + ": cannot close after writing: " + Reason(errno);
    }
    // A file this write made, that holds no variable, goes again (efivarfs drops it itself).
    if (!Error.empty() && !Before.Exists && Count <= 0) {
      // The result is ignored: the write's own failure, already in Error, is what the caller has
      // to see.
      Calls.Unlink(Path);
    }
  }
  if (Before.Flags) {
    if (std::string Restored = RestoreFlags(Path, *Before.Flags); !Restored.empty()) {
      Error += (Error.empty() ? "" : "; ") + Restored;
    }
  }
  if (!Error.empty()) {
    return Error;
  }
  const FileRead Back = ReadFile(Name);
  if (Back.Missing) {
    return Path + ": read back: the file is gone after the write";
  }
  if (!Back.Data) {
    return "read back: " + Back.Error;
  }
  // Example: 8 bytes written, of which only the first 4 come back, give "4 bytes that differ from
  // the 8 written, from byte 4".
  if (*Back.Data != Contents) {
    return Path + ": read back: " + std::to_string(Back.Data->size()) +
           " bytes that differ from the " + std::to_string(Contents.size()) +
           " written, from byte " + std::to_string(FirstDifference(*Back.Data, Contents));
  }
  return {};
}

std::string VariableFolder::Remove(const std::string &Name) {
  const std::string Path = FilePath(Name);
  const Unlocked Before = ClearImmutable(Path);
  if (!Before.Error.empty()) {
    return Before.Error;
  }
  // Removing a variable that does not exist is an error: ClearImmutable lets it pass, then Unlink
  // fails with ENOENT.
  if (Calls.Unlink(Path) != 0) {
    std::string Error = Path + ": cannot remove: " + Reason(errno);
    if (Before.Flags) {
      if (std::string Restored = RestoreFlags(Path, *Before.Flags); !Restored.empty()) {
        Error += "; " + Restored;
      }
    }
    return Error;
  }
  const FileRead Back = ReadFile(Name);
  // Only a missing file proves the removal; a file that exists but cannot be read is reported with
  // its read error.
  if (!Back.Missing) {
    return Back.Data ? Path + ": read back: the file is still there after its removal"
                     : "read back: " + Back.Error;
  }
  return {};
}

std::optional<std::string> VariableFolder::WriteRefusal() const {
  struct statvfs Status {};
  // A failing statvfs is no refusal: the write that follows reports its own reason.
  if (statvfs(Folder.c_str(), &Status) == 0 && (Status.f_flag & ST_RDONLY) != 0) {
    return Folder + ": the file system is mounted read-only (as root, mount -o remount,rw " +
           Folder + " makes it writable)";
  }
  return std::nullopt;
}

} // namespace pathtool
