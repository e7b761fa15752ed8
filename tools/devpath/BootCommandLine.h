// "devpath boot": the boot configuration of a machine, read and changed through its efivarfs
// folder. Its subcommands:
//
//   list                 BootCurrent, BootNext, Timeout, BootOrder and every entry (boot-entries)
//   show ENTRY           one entry field by field, or as JSON (load-option on its file)
//   order                BootOrder: shown, set whole, an entry put first or last, or taken out
//   next                 BootNext: shown, set or cleared
//   timeout              Timeout: shown or set
//   create               a new entry at the lowest free number, then put into BootOrder
//   edit ENTRY           an entry's description, paths, attributes or optional data, in place
//   delete ENTRY         an entry, out of BootOrder (and BootNext) first
//   activate ENTRY       the entry's ACTIVE attribute set
//   deactivate ENTRY     ... or cleared
//   restore FOLDER       a backup put back
//
// Every change goes through RunChanges (BootEdit.h): checked, saved, written and read back.
#pragma once

#include <CLI/CLI.hpp>

#include <optional>
#include <string>
#include <vector>

namespace pathtool {

// Where each run's backup folder goes unless --backup-dir (or DEVPATH_BACKUP_DIR) names another.
constexpr const char *DefaultBackupRoot = "/var/backups/devpath";

class BootCommandLine {
public:
  // Adds "boot" and its subcommands to the tool's command line.
  explicit BootCommandLine(CLI::App &Tool);
  BootCommandLine(const BootCommandLine &) = delete;
  BootCommandLine &operator=(const BootCommandLine &) = delete;

  [[nodiscard]] bool Given() const;
  // Runs the subcommand given (list when none is); the exit status.
  [[nodiscard]] int Run() const;

private:
  [[nodiscard]] int Usage(const std::string &Message) const;
  [[nodiscard]] int RunShow() const;
  [[nodiscard]] int RunOrder() const;
  [[nodiscard]] int RunNext() const;
  [[nodiscard]] int RunTimeout() const;
  [[nodiscard]] int RunEntryCommand(const CLI::App *Which) const;
  [[nodiscard]] int RunRestore() const;

  CLI::App *Boot = nullptr;
  CLI::App *List = nullptr, *Show = nullptr, *Order = nullptr, *Next = nullptr, *Timeout = nullptr,
           *Create = nullptr, *Edit = nullptr, *Delete = nullptr, *Activate = nullptr,
           *Deactivate = nullptr, *Restore = nullptr;

  std::string Directory;
  std::string BackupRoot;
  bool DryRun = false;
  bool Force = false;
  bool Json = false;
  std::string Entry; // ENTRY of show, edit, delete, activate, deactivate

  std::optional<std::string> SetOrder, First, Last, Remove; // order
  std::optional<std::string> NextEntry;                     // next
  bool Clear = false;
  std::optional<std::string> Seconds; // timeout

  std::optional<std::string> FromJson; // create, edit
  std::optional<std::string> Description;
  std::vector<std::string> Paths;
  std::optional<std::string> Disk, Partition, Loader;
  std::optional<std::string> Attributes;
  std::optional<std::string> OptionalDataHex, OptionalDataText;
  bool NoOptionalData = false;
  bool AddLast = false, NotInOrder = false;

  std::string BackupFolder; // restore
};

} // namespace pathtool
