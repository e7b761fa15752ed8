// The efivarfs directory is listed once; each variable is then read as a whole file, so a file
// that vanishes or cannot be read is reported on its own line like any other damage.
#include "BootEntries.h"

#include "sim/HostFiles.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>

namespace pathtool {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

// The number of a "Boot####" name: four upper-case hex digits, as the firmware writes them, so
// the name is the one EntryName gives its number.
std::optional<unsigned> EntryNumber(const std::string &Variable) {
  const auto Number = ParseEntryNumber(Variable);
  // The parse is looser than the firmware's spelling, so the number is turned back into a name and
  // compared: "Boot000a" parses to 10, but EntryName(10) is "Boot000A", so the variable is not
  // taken for a boot entry.
  if (!Number || EntryName(*Number) != Variable) {
    return std::nullopt;
  }
  return Number;
}

// A variable's attribute word and data, or why they cannot be had.
std::variant<VariableData, std::string> ReadVariable(const fs::path &Directory,
                                                     const std::string &Variable) {
  const sim::FileContents File =
      sim::ReadWholeFile((Directory / VariableFileName(Variable)).string(), VariableFileLimit);
  if (!File.Data) {
    return File.Error;
  }
  auto Split = SplitVariableFile(*File.Data);
  if (!Split) {
    return sim::ByteCount(File.Data->size()) + ", shorter than the 4-byte attribute word";
  }
  return *Split;
}

// BootCurrent, BootNext and Timeout: one UINT16.
void ReadWord(BootListing &Listing, const fs::path &Directory, const std::set<std::string> &Present,
              const std::string &Variable, std::optional<unsigned> &Value) {
  // An absent variable is not damage: Value stays null and nothing goes into Problems, which the
  // report shows as "not set".
  if (Present.count(Variable) == 0) {
    return;
  }
  auto Read = ReadVariable(Directory, Variable);
  if (const auto *Problem = std::get_if<std::string>(&Read)) {
    Listing.Problems.push_back({Variable, *Problem});
    return;
  }
  const sim::Bytes &Data = std::get<VariableData>(Read).Data;
  // The exact size also guarantees that LittleEndianWords returns one word, so index 0 below
  // exists.
  if (Data.size() != 2) {
    Listing.Problems.push_back(
        {Variable, sim::ByteCount(Data.size()) + " of data, not the 2 of a UINT16"});
    return;
  }
  Value = LittleEndianWords(Data)[0];
}

// Works like ReadWord but accepts an even length. Zero bytes of data give an empty vector rather
// than null, so the report can tell an empty order from one that is not set.
void ReadOrder(BootListing &Listing, const fs::path &Directory,
               const std::set<std::string> &Present) {
  if (Present.count("BootOrder") == 0) {
    return;
  }
  auto Read = ReadVariable(Directory, "BootOrder");
  if (const auto *Problem = std::get_if<std::string>(&Read)) {
    Listing.Problems.push_back({"BootOrder", *Problem});
    return;
  }
  const sim::Bytes &Data = std::get<VariableData>(Read).Data;
  if (Data.size() % 2 != 0) {
    Listing.Problems.push_back({"BootOrder", sim::ByteCount(Data.size()) +
                                                 " of data, not a whole number of 2-byte entries"});
    return;
  }
  Listing.BootOrder = LittleEndianWords(Data);
}

// Exists is false for a number that BootOrder names without a variable; nothing is read then. The
// entry still joins the listing, so whoever gets it from FindEntry has to look at State.
BootEntry ReadEntry(const fs::path &Directory, unsigned Number, bool Exists) {
  BootEntry Entry;
  Entry.Number = Number;
  const std::string Name = EntryName(Number);
  if (!Exists) {
    Entry.State = EntryState::Missing;
    Entry.Problem = Failure{"listed in BootOrder, but there is no variable " + Name};
    return Entry;
  }
  // Set before reading, so that both early returns below leave the entry Damaged with a Problem;
  // it becomes Ok once decoding has succeeded.
  Entry.State = EntryState::Damaged;
  auto Read = ReadVariable(Directory, Name);
  if (const auto *Problem = std::get_if<std::string>(&Read)) {
    Entry.Problem = Failure{*Problem};
    return Entry;
  }
  const VariableData &Variable = std::get<VariableData>(Read);
  // Stored ahead of decoding, so an entry whose load option is damaged still carries its attribute
  // word.
  Entry.VariableAttributes = Variable.Attributes;
  auto Decoded = DecodeLoadOption(Variable.Data);
  if (auto *Fault = std::get_if<Failure>(&Decoded)) {
    Entry.Problem = InFile(*Fault);
    return Entry;
  }
  Entry.State = EntryState::Ok;
  Entry.Option = std::move(std::get<DecodedOption>(Decoded));
  Entry.Data = Variable.Data;
  return Entry;
}

// "Boot0001", or "Boot0007 (no such entry)" when no variable of that name exists.
std::string EntryReference(const BootListing &Listing, unsigned Number) {
  const BootEntry *Entry = FindEntry(Listing, Number);
  // A number can lack a variable in two ways: it is not in the listing at all, or BootOrder names
  // it and its entry is Missing.
  const bool Exists = Entry != nullptr && Entry->State != EntryState::Missing;
  return EntryName(Number) + (Exists ? "" : " (no such entry)");
}

// Ok leaves the switch and reaches the last return. There is no default label, so a compiler that
// checks enum switches can point out a state added later.
const char *StateName(EntryState State) {
  switch (State) {
  case EntryState::Ok:
    break;
  case EntryState::Missing:
    return "missing";
  case EntryState::Damaged:
    return "damaged";
  }
  return "ok";
}

// A null BootOrder does not tell absent from damaged; Problems does. After damage InBootOrder is
// false merely because the order is unknown, so both outputs ask here before showing it.
bool BootOrderDamaged(const BootListing &Listing) {
  return std::any_of(
      Listing.Problems.begin(), Listing.Problems.end(),
      [](const VariableProblem &Problem) { return Problem.Variable == "BootOrder"; });
}

json Optional(const std::optional<unsigned> &Value) {
  return Value ? json(*Value) : json(nullptr);
}

} // namespace

std::string VariableFileName(const std::string &Variable) {
  return Variable + "-" + GlobalVariableGuidName;
}

std::string TimeoutText(unsigned Seconds) {
  return Seconds == 0xFFFF ? "65535 (wait for a key)" : std::to_string(Seconds) + " seconds";
}

std::string EntryName(unsigned Number) {
  char Name[16];
  // The mask keeps the number to four digits, so the name is 8 characters plus the terminator and
  // fits the buffer; 0x1000A would come out as "Boot000A".
  std::snprintf(Name, sizeof(Name), "Boot%04X", Number & 0xFFFF);
  return Name;
}

std::optional<unsigned> ParseEntryNumber(std::string_view Text) {
  if (Text.starts_with("Boot")) {
    Text.remove_prefix(4);
    // After the prefix exactly four digits are required, so "Boot3" is refused although a bare "3"
    // is accepted.
    if (Text.size() != 4) {
      return std::nullopt;
    }
  }
  if (Text.empty() || Text.size() > 4) {
    return std::nullopt;
  }
  unsigned Number = 0;
  for (char Digit : Text) {
    const bool Decimal = Digit >= '0' && Digit <= '9';
    // Setting bit 0x20 turns 'A' to 'F' into 'a' to 'f', so one range test covers both cases.
    const char Lower = static_cast<char>(Digit | 0x20);
    if (!Decimal && !(Lower >= 'a' && Lower <= 'f')) {
      return std::nullopt;
    }
    // The earlier digits move up four bits: "1F" gives 1, then 1 << 4 | 15 = 31. The length limit
    // above keeps the result within 0xFFFF.
    Number = Number << 4 | static_cast<unsigned>(Decimal ? Digit - '0' : Lower - 'a' + 10);
  }
  return Number;
}

std::variant<BootListing, std::string> ReadBootEntries(const std::string &Directory) {
  std::error_code Error;
  fs::directory_iterator Files(Directory, Error);
  if (Error) {
    return Directory + ": cannot read the directory: " + Error.message();
  }
  std::set<std::string> Present;
  for (fs::directory_iterator End; Files != End; Files.increment(Error)) {
    const std::string Name = Files->path().filename().string();
    // A length of 0 marks a file to skip. Otherwise just the leading name is stored;
    // VariableFileName adds the GUID part again for reading.
    if (const std::size_t Length = GlobalVariableNameLength(Name.data(), Name.size());
        Length != 0) {
      Present.insert(Name.substr(0, Length));
    }
  }
  // A failed increment makes the iterator equal to End, so the loop stops as if the directory were
  // finished. Without this second check a partial listing would pass for a complete one.
  if (Error) {
    return Directory + ": cannot read the directory: " + Error.message();
  }
  BootListing Listing;
  ReadWord(Listing, Directory, Present, "BootCurrent", Listing.BootCurrent);
  ReadWord(Listing, Directory, Present, "BootNext", Listing.BootNext);
  ReadWord(Listing, Directory, Present, "Timeout", Listing.Timeout);
  ReadOrder(Listing, Directory, Present);

  std::set<unsigned> Existing;
  for (const std::string &Variable : Present) {
    if (const auto Number = EntryNumber(Variable)) {
      Existing.insert(*Number);
    }
  }
  // Listed drops repeats and separates the two passes. With BootOrder 3, 1, 3 and variables
  // Boot0000 and Boot0001, the entries are Boot0003 (missing), Boot0001, then Boot0000 as not in
  // the order.
  std::set<unsigned> Listed;
  for (unsigned Number : Listing.BootOrder.value_or(std::vector<unsigned>{})) {
    if (Listed.insert(Number).second) {
      Listing.Entries.push_back(ReadEntry(Directory, Number, Existing.count(Number) != 0));
      Listing.Entries.back().InBootOrder = true;
    }
  }
  for (unsigned Number : Existing) {
    if (Listed.count(Number) == 0) {
      Listing.Entries.push_back(ReadEntry(Directory, Number, true));
    }
  }
  for (BootEntry &Entry : Listing.Entries) {
    // A null BootCurrent compares unequal to a number, so no entry is marked when it is absent or
    // damaged.
    Entry.Current = Listing.BootCurrent == Entry.Number;
  }
  return Listing;
}

std::vector<unsigned> LittleEndianWords(const sim::Bytes &Data) {
  std::vector<unsigned> Words;
  // Testing Index + 1 avoids subtracting from a size of 0. The low byte comes first: 34 12 gives
  // 0x1234.
  for (std::size_t Index = 0; Index + 1 < Data.size(); Index += 2) {
    Words.push_back(Data[Index] | Data[Index + 1] << 8);
  }
  return Words;
}

std::string EntryList(const std::vector<unsigned> &Numbers) {
  std::string Text;
  for (unsigned Number : Numbers) {
    Text += (Text.empty() ? "" : ", ") + EntryName(Number);
  }
  return Text.empty() ? "empty" : Text;
}

// The pointer leads into Listing.Entries, so it holds only while that vector lives unchanged.
// ReadBootEntries adds a number once, so the first match is the sole one.
const BootEntry *FindEntry(const BootListing &Listing, unsigned Number) {
  for (const BootEntry &Entry : Listing.Entries) {
    if (Entry.Number == Number) {
      return &Entry;
    }
  }
  return nullptr;
}

// A Missing entry does not count as damage; DamageMessages draws the same line.
bool HasDamage(const BootListing &Listing) {
  if (!Listing.Problems.empty()) {
    return true;
  }
  for (const BootEntry &Entry : Listing.Entries) {
    if (Entry.State == EntryState::Damaged) {
      return true;
    }
  }
  return false;
}

std::vector<std::string> DamageMessages(const BootListing &Listing) {
  std::vector<std::string> Messages;
  for (const VariableProblem &Problem : Listing.Problems) {
    Messages.push_back(Problem.Variable + ": " + Problem.Message);
  }
  for (const BootEntry &Entry : Listing.Entries) {
    if (Entry.State == EntryState::Damaged) {
      Messages.push_back(EntryName(Entry.Number) + ": " + Entry.Problem->Message);
    }
  }
  return Messages;
}

std::string BootListingReport(const BootListing &Listing) {
  std::map<std::string, std::string> Damaged;
  for (const VariableProblem &Problem : Listing.Problems) {
    Damaged[Problem.Variable] = "damaged: " + sim::EscapeForMessage(Problem.Message);
  }
  // A recorded fault wins over the value, and "not set" remains for a variable with neither. Value
  // is tested for presence only; the text comes from Shown.
  const auto Word = [&](const std::string &Variable, const std::optional<unsigned> &Value,
                        const std::string &Shown) {
    const auto Fault = Damaged.find(Variable);
    return Variable + ": " +
           (Fault != Damaged.end() ? Fault->second
            : Value                ? Shown
                                   : std::string("not set")) +
           "\n";
  };
  std::string Report;
  // Shown is evaluated before Word decides whether to use it, so the dereference needs its own
  // test.
  Report += Word("BootCurrent", Listing.BootCurrent,
                 Listing.BootCurrent ? EntryReference(Listing, *Listing.BootCurrent) : "");
  Report += Word("BootNext", Listing.BootNext,
                 Listing.BootNext ? EntryReference(Listing, *Listing.BootNext) : "");
  Report += Word("Timeout", Listing.Timeout, Listing.Timeout ? TimeoutText(*Listing.Timeout) : "");
  // BootOrder is a list, not a number, so a 0 is passed just to tell Word that a value is present.
  Report += Word("BootOrder", Listing.BootOrder ? std::optional<unsigned>(0) : std::nullopt,
                 Listing.BootOrder ? EntryList(*Listing.BootOrder) : "");
  for (const BootEntry &Entry : Listing.Entries) {
    std::string Marks;
    if (Entry.Current) {
      Marks = "current";
    }
    // Without a BootOrder that could be read, no entry is known to be outside it.
    if (!Entry.InBootOrder && !BootOrderDamaged(Listing)) {
      Marks += (Marks.empty() ? "" : ", ") + std::string("not in BootOrder");
    }
    Report += "\n" + EntryName(Entry.Number) + (Marks.empty() ? "" : " (" + Marks + ")");
    // An entry that is not Ok has no Option to report, so its problem takes the place of the
    // details and the loop moves on.
    if (Entry.State != EntryState::Ok) {
      Report += std::string(": ") + StateName(Entry.State) + ": " +
                sim::EscapeForMessage(Entry.Problem->Message) + "\n";
      continue;
    }
    Report += "\n" + OptionReport(*Entry.Option, Entry.VariableAttributes, "  ");
  }
  return Report;
}

json BootListingJson(const BootListing &Listing) {
  json Order = nullptr;
  if (Listing.BootOrder) {
    Order = *Listing.BootOrder;
  }
  json Entries = json::array();
  for (const BootEntry &Entry : Listing.Entries) {
    // Stays null for an Ok entry. The position is added only when it counts bytes.
    json Error = nullptr;
    if (Entry.Problem) {
      Error = {{"message", Entry.Problem->Message}};
      if (Entry.Problem->Kind == PositionKind::Byte) {
        Error["byte"] = Entry.Problem->At;
      }
    }
    Entries.push_back(
        {{"number", Entry.Number},
         {"name", EntryName(Entry.Number)},
         {"current", Entry.Current},
         {"in_boot_order", BootOrderDamaged(Listing) ? json(nullptr) : json(Entry.InBootOrder)},
         {"status", StateName(Entry.State)},
         {"error", Error},
         {"option",
          Entry.Option ? OptionJson(*Entry.Option, Entry.VariableAttributes) : json(nullptr)}});
  }
  json Problems = json::array();
  for (const VariableProblem &Problem : Listing.Problems) {
    Problems.push_back({{"variable", Problem.Variable}, {"message", Problem.Message}});
  }
  return {{"boot_current", Optional(Listing.BootCurrent)},
          {"boot_next", Optional(Listing.BootNext)},
          {"timeout", Optional(Listing.Timeout)},
          {"boot_order", Order},
          {"entries", Entries},
          {"problems", Problems}};
}

} // namespace pathtool
