// Host files for the tools: a whole file (or standard input, named "-") read with a size limit
// and a one-line error, and a file replaced atomically, through any symbolic links to it, with
// its mode kept.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace sim {

struct FileContents {
  std::optional<std::string> Data;
  std::string Error; // one line naming the file
};

// "-" reads standard input. A missing file is an error here; callers that take a missing file
// as empty ask first with FileExists.
[[nodiscard]] FileContents ReadWholeFile(const std::string &Path, std::size_t Limit);
// What a message calls the file: its path, or "standard input" for "-".
[[nodiscard]] std::string FileLabel(const std::string &Path);

// The file a path finally names once every symbolic link on the way is followed (the last link
// may point at a file that does not exist yet). Null with Error set when the chain cannot be
// followed.
[[nodiscard]] std::optional<std::string> FollowLinks(const std::string &Path, std::string &Error);

// Why the file Path names cannot be replaced, or empty: an empty name; a path that leads to
// something other than a regular file (a device, a pipe, a folder), which a new file must not
// take the place of; a file this process may not write, as a shell's redirection would find it;
// a folder that does not exist or cannot take the temporary file. Checked by ReplaceFile, and by
// callers that must know before they do the work whose result they write.
[[nodiscard]] std::string CheckReplaceable(const std::string &Path);

// Writes Text to a temporary file beside the file Path finally names, flushes it to disk and
// renames it over that file, so that the file holds either its old contents or the new ones,
// whole, and a link to it stays a link. The file keeps its mode (and, where allowed, its owner);
// a new file gets 0666 less the umask. What CheckReplaceable refuses is refused. Returns an error
// text, or empty.
[[nodiscard]] std::string ReplaceFile(const std::string &Path, std::string_view Text);

} // namespace sim
