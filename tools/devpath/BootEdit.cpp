// RunChanges and what it needs: building each variable's bytes, the check that they decode as
// meant, the dry run's listing, the backup folder and the report of a run that stopped.
#include "BootEdit.h"

#include "devicepath/LoadOption.h"
#include "devicepath/PathText.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>

namespace pathtool {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;
using sim::Bytes;

constexpr const char *ManifestName = "manifest.json";

void PutLittleEndian(Bytes &Data, std::uint32_t Value, std::size_t Width) {
  for (std::size_t Index = 0; Index < Width; ++Index) {
    Data.push_back(static_cast<std::uint8_t>(Value >> (8 * Index)));
  }
}

Bytes Words(const std::vector<unsigned> &Numbers) {
  Bytes Data;
  for (unsigned Number : Numbers) {
    PutLittleEndian(Data, Number, 2);
  }
  return Data;
}

std::string Hex32(std::uint32_t Value) {
  char Text[16];
  std::snprintf(Text, sizeof(Text), "0x%08X", Value);
  return Text;
}

// "Boot" and four hex digits: ParseEntryNumber reads exactly four after the prefix.
bool IsEntryName(const std::string &Name) {
  return Name.starts_with("Boot") && ParseEntryNumber(Name).has_value();
}

// A variable's file decoded as its name says, for the dry run: one text, lines after the first
// starting with Indent.
std::string Decoded(const std::string &Name, const std::string &File, const std::string &Indent) {
  const auto Split = SplitVariableFile(File);
  if (!Split) {
    return "damaged: " + sim::ByteCount(File.size()) + ", shorter than the 4-byte attribute word\n";
  }
  const Bytes &Data = Split->Data;
  if (IsEntryName(Name)) {
    const auto Option = DecodeLoadOption(Data);
    if (const auto *Fault = std::get_if<Failure>(&Option)) {
      return "damaged: " + Fault->Message + "\n";
    }
    return "\n" + OptionReport(std::get<DecodedOption>(Option), std::nullopt, Indent);
  }
  if (Name == "BootOrder") {
    return Data.size() % 2 != 0 ? "damaged: an odd number of bytes\n"
                                : EntryList(LittleEndianWords(Data)) + "\n";
  }
  if (Data.size() != 2) {
    return "damaged: " + sim::ByteCount(Data.size()) + ", not the 2 of a UINT16\n";
  }
  const unsigned Number = LittleEndianWords(Data)[0];
  return (Name == "Timeout" ? std::to_string(Number) + " seconds" : EntryName(Number)) + "\n";
}

// The first field in which two entries differ, or empty.
std::string EntryDifference(const EntryMeaning &Meant, const EntryMeaning &Found) {
  if (Meant.Attributes != Found.Attributes) {
    return "attributes " + Hex32(Found.Attributes) + ", not " + Hex32(Meant.Attributes);
  }
  if (Meant.Description != Found.Description) {
    return "the description reads back as \"" + sim::Utf8FromWide(Found.Description) + "\"";
  }
  if (Meant.Paths.size() != Found.Paths.size()) {
    return std::to_string(Found.Paths.size()) + " paths, not " + std::to_string(Meant.Paths.size());
  }
  for (std::size_t Index = 0; Index < Meant.Paths.size(); ++Index) {
    if (Meant.Paths[Index] != Found.Paths[Index]) {
      return "path " + std::to_string(Index) + " reads back as other bytes";
    }
  }
  if (Meant.OptionalData != Found.OptionalData) {
    return "the optional data reads back as " + std::to_string(Found.OptionalData.size()) +
           " other bytes";
  }
  return {};
}

// A variable's bytes, built from what was meant and checked by decoding them again; or why not.
struct Built {
  std::optional<std::string> File; // the efivarfs file's bytes; none: the variable is removed
};

std::variant<Built, std::string> Build(const VariableChange &Change) {
  const auto Check = [&](const Bytes &Data, const std::string &Difference) {
    return Difference.empty()
               ? std::variant<Built, std::string>(
                     Built{VariableFileBytes({BootVariableAttributes, Data})})
               : std::variant<Built, std::string>(
                     Change.Name + ": the bytes built do not decode as meant: " + Difference);
  };
  if (const auto *Entry = std::get_if<EntryMeaning>(&Change.Meant)) {
    std::size_t ListSize = 0;
    for (const Bytes &Path : Entry->Paths) {
      ListSize += Path.size();
    }
    if (ListSize > 0xFFFF) {
      return Change.Name + ": the paths take " + std::to_string(ListSize) +
             " bytes, more than FilePathListLength holds (65535)";
    }
    const Bytes Data = ComposeLoadOption(*Entry);
    const auto Split = SplitEntry(Data);
    if (const auto *Fault = std::get_if<std::string>(&Split)) {
      return Check(Data, "they do not split: " + *Fault);
    }
    return Check(Data, EntryDifference(*Entry, std::get<EntryMeaning>(Split)));
  }
  if (const auto *List = std::get_if<NumberListMeaning>(&Change.Meant)) {
    const Bytes Data = Words(List->Numbers);
    return Check(Data,
                 LittleEndianWords(Data) == List->Numbers ? "" : "an entry number above 0xFFFF");
  }
  if (const auto *Number = std::get_if<NumberMeaning>(&Change.Meant)) {
    const Bytes Data = Words({Number->Number});
    return Check(Data, LittleEndianWords(Data)[0] == Number->Number ? "" : "a number above 0xFFFF");
  }
  if (const auto *Exact = std::get_if<ExactMeaning>(&Change.Meant)) {
    return Built{Exact->File};
  }
  return Built{};
}

// A variable's file before the run and after it, whole.
struct Step {
  std::string Name;
  std::optional<std::string> Old, New;
};

bool Unchanged(const Step &Change) {
  return Change.Old == Change.New;
}

std::string What(const Step &Change) {
  if (!Change.New) {
    return "removed";
  }
  return Change.Old ? "replaced" : "new";
}

std::string DryRunListing(const VariableFolder &Folder, const std::vector<Step> &Steps) {
  std::string Text = "dry run: nothing is written\n";
  for (const Step &Change : Steps) {
    Text += Change.Name + ": " + (Unchanged(Change) ? "unchanged" : What(Change)) + "\n";
    if (Unchanged(Change) || !Change.New) {
      continue;
    }
    Text += "  file: " + Folder.FilePath(Change.Name) + "\n";
    if (const auto Value = SplitVariableFile(*Change.New)) {
      Text += "  attributes: " + Hex32(*Value->Attributes) + " (" +
              VariableAttributeNames(*Value->Attributes) + ")\n";
      Text += "  hex: " + SpacedHex(Value->Data.data(), Value->Data.size()) + "\n";
    }
    const std::string Form = Decoded(Change.Name, *Change.New, "    ");
    Text += "  decoded:" + (Form.starts_with("\n") ? Form : " " + Form);
  }
  return Text;
}

// "20260102-101500.123": local time to the millisecond, so that the folders of a session sort
// in the order of its runs.
std::string Stamp() {
  timespec Now = {};
  clock_gettime(CLOCK_REALTIME, &Now);
  std::tm Local = {};
  localtime_r(&Now.tv_sec, &Local);
  char Text[32];
  const std::size_t Length = std::strftime(Text, sizeof(Text), "%Y%m%d-%H%M%S", &Local);
  std::snprintf(Text + Length, sizeof(Text) - Length, ".%03ld", Now.tv_nsec / 1000000);
  return Text;
}

std::string FlushFolder(const FileCalls &Calls, const std::string &Folder) {
  const int File = Calls.Open(Folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (File < 0) {
    return Folder + ": cannot open to flush: " + std::strerror(errno);
  }
  std::string Error;
  if (Calls.Sync(File) != 0) {
    Error = Folder + ": cannot flush to disk: " + std::strerror(errno);
  }
  Calls.Close(File);
  return Error;
}

struct Backup {
  std::string Folder;
  std::string Error;
};

// A new folder in the root, named after the moment and the command, holding each variable that
// exists as its efivarfs file, and a manifest of every variable the run changes.
Backup SaveBackup(const FileCalls &Calls, const RunSettings &Settings,
                  const std::vector<Step> &Steps) {
  Backup Saved;
  fs::path Root;
  for (const fs::path &Part : fs::path(Settings.BackupRoot)) {
    Root /= Part;
    if (Calls.MakeDirectory(Root.string(), 0700) != 0 && errno != EEXIST) {
      Saved.Error = Root.string() + ": cannot make the backup folder: " + std::strerror(errno);
      return Saved;
    }
  }
  const std::string Base = (Root / (Stamp() + "-" + Settings.Command)).string();
  for (int Try = 1; Saved.Folder.empty(); ++Try) {
    const std::string Name = Try == 1 ? Base : Base + "-" + std::to_string(Try);
    if (Calls.MakeDirectory(Name, 0700) == 0) {
      Saved.Folder = Name;
    } else if (errno != EEXIST || Try == 1000) {
      Saved.Error = Name + ": cannot make the backup folder: " + std::strerror(errno);
      return Saved;
    }
  }
  std::error_code Ignored;
  const fs::path Directory = fs::weakly_canonical(fs::absolute(Settings.Directory), Ignored);
  json Variables = json::array();
  for (const Step &Change : Steps) {
    json Entry = {{"name", Change.Name}, {"existed", Change.Old.has_value()}};
    if (Change.Old) {
      const std::string File = VariableFileName(Change.Name);
      Saved.Error = WriteWholeFile(Calls, Saved.Folder + "/" + File, *Change.Old);
      if (!Saved.Error.empty()) {
        return Saved;
      }
      Entry["file"] = File;
      Entry["file_hex"] = sim::FormatHex(Bytes(Change.Old->begin(), Change.Old->end()));
    }
    Variables.push_back(Entry);
  }
  const json Manifest = {
      {"efivars", Directory.string()}, {"command", Settings.Command}, {"variables", Variables}};
  Saved.Error = WriteWholeFile(Calls, Saved.Folder + "/" + ManifestName, Manifest.dump(2) + "\n");
  if (Saved.Error.empty()) {
    Saved.Error = FlushFolder(Calls, Saved.Folder);
  }
  return Saved;
}

// What a variable holds now, next to what it held before the run and what the run meant.
std::string StateOf(const VariableFolder &Folder, const Step &Change) {
  const FileRead Now = Folder.ReadFile(Change.Name);
  if (!Now.Data && !Now.Missing) {
    return "cannot be read: " + Now.Error;
  }
  if (Now.Data == Change.Old) {
    return Change.Old ? "holds its value from before the run" : "does not exist, as before the run";
  }
  if (Now.Data == Change.New) {
    return Change.New ? "holds the new value" : "removed";
  }
  if (!Now.Data) {
    return "does not exist";
  }
  return "holds " + std::to_string(Now.Data->size()) +
         " bytes that are neither its old value nor the new one";
}

} // namespace

Bytes ComposeLoadOption(const EntryMeaning &Entry) {
  Bytes List;
  for (const Bytes &Path : Entry.Paths) {
    List.insert(List.end(), Path.begin(), Path.end());
  }
  return LoadOptionBytes(Entry.Attributes, Entry.Description, List, Entry.OptionalData);
}

std::variant<EntryMeaning, std::string> SplitEntry(const Bytes &Data) {
  LoadOptionFields Fields = {};
  UINTN Position = 0;
  if (ParseLoadOption(Data.data(), Data.size(), &Fields, &Position) != EFI_SUCCESS) {
    const auto Decoded = DecodeLoadOption(Data);
    const auto *Fault = std::get_if<Failure>(&Decoded);
    return Fault != nullptr ? Fault->Message : "the load option does not split";
  }
  EntryMeaning Entry;
  Entry.Attributes = Fields.Attributes;
  for (UINTN Index = 0; Index < Fields.DescriptionLength; ++Index) {
    Entry.Description.push_back(LoadOptionDescriptionCharacter(Data.data(), Index));
  }
  for (UINTN Offset = Fields.FilePathListOffset; Offset < Fields.OptionalDataOffset;) {
    UINTN Size = 0;
    if (MeasurePath(Data.data() + Offset, Fields.OptionalDataOffset - Offset, &Size) !=
        EFI_SUCCESS) {
      return "path " + std::to_string(Entry.Paths.size()) + " cannot be walked";
    }
    Entry.Paths.emplace_back(Data.begin() + static_cast<std::ptrdiff_t>(Offset),
                             Data.begin() + static_cast<std::ptrdiff_t>(Offset + Size));
    Offset += Size;
  }
  Entry.OptionalData.assign(Data.begin() + static_cast<std::ptrdiff_t>(Fields.OptionalDataOffset),
                            Data.end());
  return Entry;
}

RunResult RunChanges(const RunSettings &Settings, const Plan &Planned, const FileCalls &Calls) {
  RunResult Result;
  for (const std::string &Warning : Planned.Warnings) {
    Result.Messages.push_back("warning: " + Warning);
  }
  const auto Refuse = [&Result](const std::string &Why) {
    Result.Messages.push_back(Why + "; nothing is written");
    Result.Status = 1;
    return Result;
  };

  VariableFolder Folder(Settings.Directory, Calls);
  std::vector<Step> Steps;
  for (const VariableChange &Change : Planned.Changes) {
    const auto Made = Build(Change);
    if (const auto *Why = std::get_if<std::string>(&Made)) {
      return Refuse(*Why);
    }
    // Whatever the file holds, even damage, is saved and can be put back.
    const FileRead Now = Folder.ReadFile(Change.Name);
    if (!Now.Data && !Now.Missing) {
      return Refuse(Now.Error + " (so it cannot be saved before the change)");
    }
    Steps.push_back({Change.Name, Now.Data, std::get<Built>(Made).File});
  }
  if (Settings.DryRun) {
    Result.Output = DryRunListing(Folder, Steps);
    return Result;
  }
  bool AnyChange = false;
  for (const Step &Change : Steps) {
    AnyChange = AnyChange || !Unchanged(Change);
  }
  if (!AnyChange) {
    for (const Step &Change : Steps) {
      Result.Output += Change.Name + ": unchanged\n";
    }
    return Result;
  }
  if (const auto Why = Folder.WriteRefusal()) {
    return Refuse(*Why);
  }
  const Backup Saved = SaveBackup(Calls, Settings, Steps);
  if (!Saved.Error.empty()) {
    return Refuse("backup: " + Saved.Error);
  }
  Result.BackupFolder = Saved.Folder;
  Result.Output = "backup: " + Saved.Folder + "\n";

  bool NoticeSaid = false;
  for (std::size_t Index = 0; Index < Steps.size(); ++Index) {
    const Step &Change = Steps[Index];
    if (Unchanged(Change)) {
      Result.Output += Change.Name + ": unchanged\n";
      continue;
    }
    const std::string Error =
        Change.New ? Folder.Write(Change.Name, *Change.New) : Folder.Remove(Change.Name);
    if (!NoticeSaid && !Folder.ImmutableNotice().empty()) {
      Result.Messages.push_back("note: " + Folder.ImmutableNotice());
      NoticeSaid = true;
    }
    if (Error.empty()) {
      Result.Output += Change.Name + ": " + (Change.New ? "written" : "removed") + "\n";
      continue;
    }
    Result.Status = 1;
    Result.Messages.push_back(Change.Name + ": " + Error);
    Result.Output += Change.Name + ": failed: " + StateOf(Folder, Change) + "\n";
    for (std::size_t Later = Index + 1; Later < Steps.size(); ++Later) {
      Result.Output += Steps[Later].Name + ": not reached: " + StateOf(Folder, Steps[Later]) + "\n";
    }
    Result.Messages.push_back("the run stopped at " + Change.Name +
                              "; devpath boot restore --efivars " + Settings.Directory + " " +
                              Saved.Folder + " puts back what the variables held before it");
    return Result;
  }
  return Result;
}

} // namespace pathtool
