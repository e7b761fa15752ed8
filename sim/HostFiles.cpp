// Whole-file reads and atomic replacement with POSIX calls, so that every failure is a status
// with its errno rather than a stream exception.
#include "sim/HostFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <vector>

namespace sim {
namespace {

// errno in words; ELOOP, which the C library calls "too many levels", is most often a loop.
std::string Reason() {
  if (errno == ELOOP) {
    return "a loop of symbolic links (or a chain of more than the system follows)";
  }
  return std::strerror(errno);
}

// Writes all of Text, retrying short writes and interruptions.
bool WriteAll(int File, std::string_view Text) {
  for (std::size_t Written = 0; Written < Text.size();) {
    const ssize_t Count = write(File, Text.data() + Written, Text.size() - Written);
    if (Count < 0 && errno == EINTR) {
      continue;
    }
    // A count of zero is a failure too: retrying it could loop without progress. Empty Text skips
    // the loop and succeeds without a write.
    if (Count <= 0) {
      return false;
    }
    Written += static_cast<std::size_t>(Count);
  }
  return true;
}

// What a file that is not a regular one is, for a message.
std::string FileKind(mode_t Mode) {
  if (S_ISDIR(Mode)) {
    return "a folder";
  }
  if (S_ISCHR(Mode)) {
    return "a character device";
  }
  if (S_ISBLK(Mode)) {
    return "a block device";
  }
  if (S_ISFIFO(Mode)) {
    return "a named pipe";
  }
  if (S_ISSOCK(Mode)) {
    return "a socket";
  }
  return "not a regular file";
}

} // namespace

std::string FileLabel(const std::string &Path) {
  return Path == "-" ? std::string("standard input") : Path;
}

FileContents ReadWholeFile(const std::string &Path, std::size_t Limit) {
  FileContents Result;
  const std::string Label = FileLabel(Path);
  const bool Standard = Path == "-";
  const int File = Standard ? STDIN_FILENO : open(Path.c_str(), O_RDONLY | O_CLOEXEC);
  if (File < 0) {
    Result.Error = Label + ": cannot open: " + Reason();
    return Result;
  }
  std::string Data;
  std::vector<char> Chunk(64 * 1024);
  for (;;) {
    const ssize_t Count = read(File, Chunk.data(), Chunk.size());
    if (Count < 0 && errno == EINTR) {
      continue;
    }
    if (Count < 0) {
      Result.Error = Label + ": cannot read: " + Reason();
      break;
    }
    if (Count == 0) {
      Result.Data = std::move(Data);
      break;
    }
    // Tested before the append, so Data stays within Limit and a file of exactly Limit bytes is
    // still accepted. Result.Data is set only at end of file, so an error leaves it without a
    // value rather than with partial contents.
    if (Data.size() + static_cast<std::size_t>(Count) > Limit) {
      Result.Error = Label + ": larger than " + std::to_string(Limit) + " bytes";
      break;
    }
    Data.append(Chunk.data(), static_cast<std::size_t>(Count));
  }
  if (!Standard) {
    close(File);
  }
  return Result;
}

std::optional<std::string> FollowLinks(const std::string &Path, std::string &Error) {
  std::filesystem::path Current = Path;
  // As many links as the kernel itself follows before it gives up.
  for (int Links = 0; Links < 40; ++Links) {
    struct stat Status {};
    if (lstat(Current.c_str(), &Status) != 0) {
      if (errno == ENOENT) {
        return Current.string();
      }
      Error = Path + ": " + Reason();
      return std::nullopt;
    }
    if (!S_ISLNK(Status.st_mode)) {
      return Current.string();
    }
    std::vector<char> Target(PATH_MAX + 1);
    const ssize_t Length = readlink(Current.c_str(), Target.data(), PATH_MAX);
    if (Length < 0) {
      Error = Path + ": cannot read the link " + Current.string() + ": " + Reason();
      return std::nullopt;
    }
    const std::filesystem::path Next(std::string(Target.data(), static_cast<std::size_t>(Length)));
    Current = Next.is_absolute() ? Next : Current.parent_path() / Next;
  }
  Error = Path + ": a loop of symbolic links (or more than 40 of them in a chain)";
  return std::nullopt;
}

namespace {

// The file Path finally names, or nullopt and in Error why it cannot be replaced (what
// CheckReplaceable says).
std::optional<std::string> ReplaceableTarget(const std::string &Path, std::string &Error) {
  if (Path.empty()) {
    Error = "the file name is empty";
    return std::nullopt;
  }
  std::optional<std::string> Target = FollowLinks(Path, Error);
  if (!Target) {
    return std::nullopt;
  }
  const auto Refuse = [&Error](std::string Why) {
    Error = std::move(Why);
    return std::nullopt;
  };
  struct stat Existing {};
  if (stat(Target->c_str(), &Existing) == 0) {
    if (!S_ISREG(Existing.st_mode)) {
      return Refuse(Path + ": not a regular file (" + FileKind(Existing.st_mode) +
                    "); only a regular file is replaced");
    }
    if (faccessat(AT_FDCWD, Target->c_str(), W_OK, AT_EACCESS) != 0) {
      return Refuse(Path + ": cannot write: " + Reason());
    }
  } else if (errno != ENOENT) {
    return Refuse(Path + ": " + Reason());
  }
  std::filesystem::path Folder = std::filesystem::path(*Target).parent_path();
  if (Folder.empty()) {
    Folder = ".";
  }
  struct stat FolderStatus {};
  if (stat(Folder.c_str(), &FolderStatus) != 0) {
    return Refuse(Path + ": the folder " + Folder.string() + " cannot be used: " + Reason());
  }
  if (!S_ISDIR(FolderStatus.st_mode)) {
    return Refuse(Path + ": " + Folder.string() + " is not a folder");
  }
  if (faccessat(AT_FDCWD, Folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    return Refuse(Path + ": cannot create a file in " + Folder.string() + ": " + Reason());
  }
  return Target;
}

} // namespace

std::string CheckReplaceable(const std::string &Path) {
  std::string Error;
  static_cast<void>(ReplaceableTarget(Path, Error));
  return Error;
}

std::string ReplaceFile(const std::string &Path, std::string_view Text) {
  std::string Error;
  const std::optional<std::string> Target = ReplaceableTarget(Path, Error);
  if (!Target) {
    return Error;
  }
  struct stat Existing {};
  const bool Exists = stat(Target->c_str(), &Existing) == 0;
  std::string Temporary = *Target + ".XXXXXX";
  const int File = mkstemp(Temporary.data());
  if (File < 0) {
    return Path + ": cannot create a temporary file beside " + *Target + ": " + Reason();
  }
  const auto Fail = [&](const char *What) {
    const std::string Message = Path + ": " + What + ": " + Reason();
    close(File);
    unlink(Temporary.c_str());
    return Message;
  };
  if (!WriteAll(File, Text)) {
    return Fail("cannot write the temporary file");
  }
  // mkstemp makes the file private: give it the mode the file had, or the one a new file gets.
  mode_t Mode = 0;
  if (Exists) {
    Mode = Existing.st_mode & 07777;
    if ((Existing.st_uid != geteuid() || Existing.st_gid != getegid()) &&
        fchown(File, Existing.st_uid, Existing.st_gid) != 0) {
      // Only the owner's own processes (or root) may give a file away; the data matter more.
      errno = 0;
    }
  } else {
    const mode_t Mask = umask(0);
    umask(Mask);
    Mode = 0666 & ~Mask;
  }
  if (fchmod(File, Mode) != 0) {
    return Fail("cannot set the temporary file's mode");
  }
  if (fsync(File) != 0) {
    return Fail("cannot flush the temporary file");
  }
  if (close(File) != 0) {
    const std::string Message = Path + ": cannot close the temporary file: " + Reason();
    unlink(Temporary.c_str());
    return Message;
  }
  if (rename(Temporary.c_str(), Target->c_str()) != 0) {
    const std::string Message = Path + ": cannot replace " + *Target + ": " + Reason();
    unlink(Temporary.c_str());
    return Message;
  }
  return {};
}

} // namespace sim
