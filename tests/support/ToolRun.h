// Runs a built command-line tool as a user would: its arguments, what it reads on standard
// input, and where its standard output goes; gives back its exit status and both outputs.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

struct ToolRun {
  int ExitCode = -1; // -1 when the tool did not exit normally (a crash, an abort)
  std::string Out;
  std::string Err;
};

struct ToolInput {
  std::string Stdin;      // written to a file the tool reads as standard input
  std::string StdoutPath; // where standard output goes instead of a file read back (/dev/full)
};

// Runs Program with Arguments, using Scratch (an existing folder) for the redirections.
ToolRun RunTool(const std::string &Program, const std::vector<std::string> &Arguments,
                const std::filesystem::path &Scratch, const ToolInput &Input = {});

// What a shell command line printed on standard output, and its exit status (-1 when it did not
// exit normally or could not be started).
std::pair<int, std::string> Shell(const std::string &Command);

// The lines of a text, without their line ends.
std::vector<std::string> Lines(const std::string &Text);

std::string ReadFileText(const std::filesystem::path &Path);

// A fresh empty folder for one test, named after it, removed by the destructor.
class ScratchFolder {
public:
  explicit ScratchFolder(const std::string &Prefix);
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder &) = delete;
  ScratchFolder &operator=(const ScratchFolder &) = delete;
  [[nodiscard]] const std::filesystem::path &Path() const { return Folder; }

private:
  std::filesystem::path Folder;
};

} // namespace testsupport
