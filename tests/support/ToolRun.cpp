// The tool runner: a shell command line with every argument quoted, and the outputs captured
// through files in the scratch folder.
#include "support/ToolRun.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace testsupport {
namespace {

namespace fs = std::filesystem;

// Wraps the argument in single quotes, inside which the shell expands nothing. A quote within
// closes the string, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
std::string Quoted(const std::string &Argument) {
  std::string Text = "'";
  for (char Character : Argument) {
    Text += Character == '\'' ? std::string("'\\''") : std::string(1, Character);
  }
  return Text + "'";
}

} // namespace

// A file that cannot be opened gives an empty string, just as an empty file does.
std::string ReadFileText(const fs::path &Path) {
  std::ifstream Stream(Path, std::ios::binary);
  std::ostringstream Text;
  Text << Stream.rdbuf();
  return Text.str();
}

// Blank lines are kept, but a final line end adds no extra entry: "a\n\nb\n" gives "a", "" and
// "b".
std::vector<std::string> Lines(const std::string &Text) {
  std::vector<std::string> Found;
  std::istringstream Stream(Text);
  for (std::string Line; std::getline(Stream, Line);) {
    Found.push_back(Line);
  }
  return Found;
}

ToolRun RunTool(const std::string &Program, const std::vector<std::string> &Arguments,
                const fs::path &Scratch, const ToolInput &Input) {
  std::string Command = Quoted(Program);
  for (const std::string &Argument : Arguments) {
    Command += " " + Quoted(Argument);
  }
  const fs::path In = Scratch / ".stdin", Out = Scratch / ".stdout", Err = Scratch / ".stderr";
  // The temporary stream is closed at the end of this statement, so the input is on disk before
  // the command starts.
  std::ofstream(In, std::ios::binary) << Input.Stdin;
  Command += " <" + Quoted(In) + " >" +
             Quoted(Input.StdoutPath.empty() ? Out.string() : Input.StdoutPath) + " 2>" +
             Quoted(Err);
  const int Status = std::system(Command.c_str());
  ToolRun Result;
  Result.ExitCode = WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
  Result.Out = Input.StdoutPath.empty() ? ReadFileText(Out) : "";
  Result.Err = ReadFileText(Err);
  // When StdoutPath is set, .stdout is not created here; fs::remove just returns false for a
  // missing file.
  fs::remove(In);
  fs::remove(Out);
  fs::remove(Err);
  return Result;
}

std::pair<int, std::string> Shell(const std::string &Command) {
  std::string Output;
  FILE *Pipe = ::popen(Command.c_str(), "r");
  if (Pipe == nullptr) {
    return {-1, ""};
  }
  char Chunk[4096];
  // Appending by count keeps zero bytes in the output.
  for (std::size_t Count; (Count = std::fread(Chunk, 1, sizeof(Chunk), Pipe)) > 0;) {
    Output.append(Chunk, Count);
  }
  const int Status = ::pclose(Pipe);
  return {WIFEXITED(Status) ? WEXITSTATUS(Status) : -1, Output};
}

// The process id keeps test processes running at the same time apart. Two folders with the same
// prefix in one test share a path, and the second empties the first.
ScratchFolder::ScratchFolder(const std::string &Prefix) {
  const auto *Test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string Name = Prefix + "-" + std::to_string(::getpid());
  if (Test != nullptr) {
    Name += std::string("-") + Test->test_suite_name() + "-" + Test->name();
  }
  // Parameterized test names contain slashes, which would make nested folders whose parents the
  // destructor would leave behind.
  for (char &Character : Name) {
    if (Character == '/') {
      Character = '_';
    }
  }
  Folder = fs::temp_directory_path() / Name;
  fs::remove_all(Folder);
  fs::create_directories(Folder);
}

ScratchFolder::~ScratchFolder() {
  // The error_code overload is used because an exception leaving a destructor would end the test
  // program.
  std::error_code Ignored;
  fs::remove_all(Folder, Ignored);
}

} // namespace testsupport
