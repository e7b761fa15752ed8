// Changes to a machine's boot configuration, and the one routine that writes them all.
//
// A command turns what the user asked for into a plan: the variables to change, each with what
// it must hold afterwards in the user's own terms (an entry's fields, a list of entry numbers, a
// number, a backup's exact bytes, or nothing). RunChanges then, for the whole plan:
//   1. builds each variable's bytes and decodes them again with the load-option splitter (or the
//      word reader), refusing the run on any difference from what was meant;
//   2. with a dry run, prints each variable (name, attributes, hex, decoded form) and stops;
//   3. saves every variable it will change or remove, as it is now, into a new backup folder;
//   4. writes the variables in the plan's order, each in one write(2), reading it back;
//   5. stops at the first failure and says which variable is in which state, and how the backup
//      puts back the state before the run.
// Nothing is written before every variable of the plan is built, checked and saved.
#pragma once

#include "BootEntries.h"
#include "EfiVariables.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace pathtool {

// The variable attributes of every boot variable this tool writes: those make-load-option gives
// an efivarfs file, non-volatile, boot-service and runtime access.
constexpr std::uint32_t BootVariableAttributes = DefaultVariableAttributes;

// What a variable must hold after the change.
struct EntryMeaning { // a Boot#### variable: a load option
  std::uint32_t Attributes = 0;
  std::u16string Description;
  std::vector<sim::Bytes> Paths; // each a whole path, end node included
  sim::Bytes OptionalData;
};
struct NumberListMeaning { // BootOrder
  std::vector<unsigned> Numbers;
};
struct NumberMeaning { // BootNext, Timeout
  unsigned Number = 0;
};
struct ExactMeaning { // a backup put back byte for byte, even one that was damaged
  std::string File;   // the efivarfs file's bytes: the attribute word, then the data
};
struct RemovalMeaning {};
using Meaning =
    std::variant<EntryMeaning, NumberListMeaning, NumberMeaning, ExactMeaning, RemovalMeaning>;

struct VariableChange {
  std::string Name; // "Boot0005", "BootOrder"
  Meaning Meant;
};

// What a command plans: the changes in the order they are written, and what the user should
// know about the state found (a BootOrder entry with no variable, kept).
struct Plan {
  std::vector<VariableChange> Changes;
  std::vector<std::string> Warnings;
};

struct RunSettings {
  std::string Directory;  // the efivarfs folder
  std::string BackupRoot; // a folder per run is made in it
  std::string Command;    // names the run's backup folder: "20260102-101500.123-create"
  bool DryRun = false;
};

struct RunResult {
  int Status = 0;                    // 0, or 1 when the run was refused or stopped
  std::string Output;                // for standard output
  std::vector<std::string> Messages; // for standard error, one line each
  std::string BackupFolder;          // empty when nothing was saved
};

// The one routine every change goes through.
[[nodiscard]] RunResult RunChanges(const RunSettings &Settings, const Plan &Planned,
                                   const FileCalls &Calls = SystemFileCalls());

// The load option's bytes for an entry; the splitter must give the same fields back.
[[nodiscard]] sim::Bytes ComposeLoadOption(const EntryMeaning &Entry);

// An entry's stored bytes as its fields, each path as the bytes it has; or what is wrong.
[[nodiscard]] std::variant<EntryMeaning, std::string> SplitEntry(const sim::Bytes &Data);

// The fields a create or an edit gives; what is not given is taken from the entry edited (or,
// for a create, must be given). JSON is load-option --json's object; the options given beside
// it win over its fields.
struct LoaderOnDisk {
  std::string Disk;
  unsigned Partition = 0;
  std::string Loader;
};
struct EntryRequest {
  std::optional<nlohmann::json> Json;
  std::optional<std::string> Description; // UTF-8
  std::vector<std::string> PathTexts;     // none: not given
  std::optional<LoaderOnDisk> Disk;
  std::optional<std::uint32_t> Attributes;
  std::optional<sim::Bytes> OptionalData;
};

enum class OrderPlace { First, Last, None };

// Each returns the plan, or one line saying why the command cannot go on (nothing written).
[[nodiscard]] std::variant<Plan, std::string>
PlanCreate(const BootListing &Listing, const EntryRequest &Request, OrderPlace Place);
[[nodiscard]] std::variant<Plan, std::string> PlanEdit(const BootListing &Listing, unsigned Number,
                                                       const EntryRequest &Request);
[[nodiscard]] std::variant<Plan, std::string> PlanDelete(const BootListing &Listing,
                                                         unsigned Number, bool Force);
[[nodiscard]] std::variant<Plan, std::string> PlanActive(const BootListing &Listing,
                                                         unsigned Number, bool Active);

struct OrderRequest {
  std::optional<std::vector<unsigned>> Set;
  std::optional<unsigned> First, Last, Remove;
  bool Force = false; // allow numbers that have no variable
};
[[nodiscard]] std::variant<Plan, std::string> PlanOrder(const BootListing &Listing,
                                                        const OrderRequest &Request);
// None: remove BootNext.
[[nodiscard]] std::variant<Plan, std::string> PlanNext(const BootListing &Listing,
                                                       std::optional<unsigned> Number, bool Force);
[[nodiscard]] Plan PlanTimeout(unsigned Seconds);

// The backup folder's changes put back, newest first; Force allows a backup of another folder.
[[nodiscard]] std::variant<Plan, std::string> PlanRestore(const std::string &BackupFolder,
                                                          const std::string &Directory, bool Force);

} // namespace pathtool
