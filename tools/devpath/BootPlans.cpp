// What each boot command changes, worked out from the configuration as read, before anything is
// written: which variables, in which order, holding what. A create writes its entry before the
// BootOrder that names it; a delete takes the entry out of BootOrder (and BootNext) before it
// removes it; so a run that stops halfway never leaves an order naming nothing it did not name
// before.
#include "BootEdit.h"

#include "DiskPartitions.h"

#include "devicepath/LoadOption.h"
#include "sim/HostFiles.h"

#include <algorithm>
#include <filesystem>
#include <set>

namespace pathtool {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using sim::Bytes;

// One past the highest number: names run from Boot0000 to BootFFFF. PlanCreate takes reaching this
// value as "none free".
constexpr unsigned EntryCount = 0x10000;
// Far above any manifest a run writes.
constexpr std::size_t ManifestLimit = 1 << 24;

// FindEntry also returns entries that BootOrder names without a variable, so finding one is not
// enough. A damaged entry does count: its variable exists, and PlanDelete can remove it.
bool HasVariable(const BootListing &Listing, unsigned Number) {
  const BootEntry *Entry = FindEntry(Listing, Number);
  return Entry != nullptr && Entry->State != EntryState::Missing;
}

// Null means no damage was recorded, which holds both for a variable that was read and for one
// that is absent.
std::optional<std::string> ProblemOf(const BootListing &Listing, const std::string &Variable) {
  for (const VariableProblem &Problem : Listing.Problems) {
    if (Problem.Variable == Variable) {
      return Problem.Message;
    }
  }
  return std::nullopt;
}

// The order as it stands (none is empty), or why it cannot be changed.
std::variant<std::vector<unsigned>, std::string> CurrentOrder(const BootListing &Listing) {
  // Has to come before the value is used: a damaged BootOrder is null in the listing, and value_or
  // would turn it into an empty order, so a later change would overwrite whatever the variable
  // holds.
  if (const auto Problem = ProblemOf(Listing, "BootOrder")) {
    return "BootOrder is damaged (" + *Problem + "); devpath boot order --set replaces it whole";
  }
  return Listing.BootOrder.value_or(std::vector<unsigned>{});
}

std::vector<std::string> MissingWarnings(const std::vector<unsigned> &Order,
                                         const BootListing &Listing) {
  std::vector<std::string> Warnings;
  std::set<unsigned> Said;
  for (unsigned Number : Order) {
    // Said makes a number that occurs twice warn once.
    if (!HasVariable(Listing, Number) && Said.insert(Number).second) {
      Warnings.push_back("BootOrder names " + EntryName(Number) +
                         ", which has no variable; it is kept");
    }
  }
  return Warnings;
}

// Works on its own copy, so the caller's order stays as it was. Repeats go too and the rest keep
// their sequence: {3, 1, 3, 2} without 3 is {1, 2}.
std::vector<unsigned> Without(std::vector<unsigned> Order, unsigned Number) {
  std::erase(Order, Number);
  return Order;
}

VariableChange OrderChange(std::vector<unsigned> Order) {
  return {"BootOrder", NumberListMeaning{std::move(Order)}};
}

// Which names where the text came from, such as "--path 2", so the message points at the right
// input.
std::variant<Bytes, std::string> PathBytes(const std::string &Text, const std::string &Which) {
  auto Path = OptionPathBytes(Text, true);
  if (const auto *Fault = std::get_if<Failure>(&Path)) {
    return Which + ": " + Fault->Message;
  }
  return std::move(std::get<Bytes>(Path));
}

std::variant<std::u16string, std::string> DescriptionText(const std::string &Text,
                                                          const std::string &Which) {
  std::size_t Invalid = 0;
  const auto Wide = sim::DecodeUtf8(Text, &Invalid);
  if (!Wide) {
    // Invalid counts from zero and the message from one: a bad byte at offset 4 is reported as
    // column 5.
    return Which + ": invalid UTF-8 at byte column " + std::to_string(Invalid + 1);
  }
  if (Wide->find(u'\0') != std::u16string::npos) {
    return Which + ": a NUL character, which would end the description early";
  }
  return *Wide;
}

// The fields of load-option --json's object that differ from the entry's own (all of them for
// a new entry), taken into Entry.
std::optional<std::string> TakeJson(const json &Given, const std::optional<json> &Current,
                                    EntryMeaning &Entry, bool &HasDescription, bool &HasPaths) {
  // Fields are stored as they are accepted, so after an error Entry may hold part of the JSON.
  // Resolve passes its own copy and gives that up on an error.
  if (!Given.is_object()) {
    return std::string("the JSON is not an object (load-option --json prints one)");
  }
  static const std::set<std::string> Known = {"attributes", "description", "paths",
                                              "optional_data_hex", "variable_attributes"};
  for (const auto &[Key, Value] : Given.items()) {
    // An unknown key is an error, so a misspelt one cannot leave a field quietly unchanged.
    if (Known.count(Key) == 0) {
      return "the JSON key \"" + Key +
             "\" is not a load option field (attributes, description, paths, "
             "optional_data_hex, variable_attributes)";
    }
  }
  // Current is null for a new entry; nothing counts as unchanged then.
  const auto Same = [&](const char *Key) {
    return Current && Current->contains(Key) && (*Current)[Key] == Given[Key];
  };
  if (Given.contains("attributes")) {
    const json &Value = Given["attributes"];
    // The JSON library parses a non-negative integer as unsigned, so -1 and 1.0 fail the first
    // test. The range is checked on 64 bits, before the value is narrowed to 32.
    if (!Value.is_number_unsigned() || Value.get<std::uint64_t>() > 0xFFFFFFFF) {
      return std::string("\"attributes\": not a number from 0 to 4294967295");
    }
    Entry.Attributes = Value.get<std::uint32_t>();
  }
  if (Given.contains("description")) {
    HasDescription = true;
    if (!Given["description"].is_string()) {
      return std::string("\"description\": not a string");
    }
    // An unchanged description keeps the stored UTF-16 units instead of being converted from UTF-8
    // again.
    if (!Same("description")) {
      auto Text = DescriptionText(Given["description"].get<std::string>(), "\"description\"");
      if (const auto *Error = std::get_if<std::string>(&Text)) {
        return *Error;
      }
      Entry.Description = std::get<std::u16string>(Text);
    }
  }
  if (Given.contains("paths")) {
    HasPaths = true;
    const json &Paths = Given["paths"];
    if (!Paths.is_array() || Paths.empty()) {
      return std::string("\"paths\": not an array of one or more path texts");
    }
    // Collected apart from Entry.Paths, because the loop still copies stored paths from there by
    // index; they are replaced once the whole array is accepted. The comparison is by position, so
    // a path moved from index 0 to 1 is normally built from its text again.
    std::vector<Bytes> Built;
    for (std::size_t Index = 0; Index < Paths.size(); ++Index) {
      const std::string Which = "\"paths\" " + std::to_string(Index);
      if (!Paths[Index].is_string()) {
        return Which + ": not a string";
      }
      // A path the entry already holds, unchanged, keeps its very bytes.
      if (Current && Index < Entry.Paths.size() && (*Current)["paths"].size() > Index &&
          (*Current)["paths"][Index] == Paths[Index]) {
        Built.push_back(Entry.Paths[Index]);
        continue;
      }
      auto Path = PathBytes(Paths[Index].get<std::string>(), Which);
      if (const auto *Error = std::get_if<std::string>(&Path)) {
        return *Error;
      }
      Built.push_back(std::get<Bytes>(Path));
    }
    Entry.Paths = std::move(Built);
  }
  if (Given.contains("optional_data_hex")) {
    const json &Value = Given["optional_data_hex"];
    const auto Data = Value.is_string() ? ParseSpacedHex(Value.get<std::string>()) : std::nullopt;
    if (!Data) {
      return std::string("\"optional_data_hex\": not hex (two digits a byte, blanks allowed)");
    }
    Entry.OptionalData = *Data;
  }
  if (Given.contains("variable_attributes")) {
    const json &Value = Given["variable_attributes"];
    // The key is accepted, so the object load-option --json prints can be given back, but its
    // value is just checked and does not change Entry.
    if (!Value.is_null() && Value != BootVariableAttributes) {
      return "\"variable_attributes\": " + Value.dump() +
             ", but boot entries are written with 7 (non-volatile, boot-service and runtime "
             "access); give 7 or null";
    }
  }
  return std::nullopt;
}

// The entry a create or an edit writes: Base (the entry edited, or a new active one), then the
// JSON's fields, then the options given.
std::variant<EntryMeaning, std::string> Resolve(const EntryRequest &Request, EntryMeaning Entry,
                                                const std::optional<json> &Current, bool New) {
  // These record that a field was given, by the JSON or by an option, which the field's own value
  // would not show. The checks for a new entry below rest on them.
  bool HasDescription = false, HasPaths = false;
  // The sources are applied one over the other, so the sequence of these steps sets which wins:
  // with attributes 9 in the JSON and 1 in Request.Attributes, the entry gets 1.
  if (Request.Json) {
    if (auto Error = TakeJson(*Request.Json, Current, Entry, HasDescription, HasPaths)) {
      return *Error;
    }
  }
  if (Request.Description) {
    HasDescription = true;
    auto Text = DescriptionText(*Request.Description, "--description");
    if (const auto *Error = std::get_if<std::string>(&Text)) {
      return *Error;
    }
    Entry.Description = std::get<std::u16string>(Text);
  }
  if (!Request.PathTexts.empty()) {
    HasPaths = true;
    // The given paths replace the whole list: an entry with two paths and one --path ends up with
    // one. The option count in messages starts at 1, while JSON elements are counted from 0.
    Entry.Paths.clear();
    for (std::size_t Index = 0; Index < Request.PathTexts.size(); ++Index) {
      auto Path = PathBytes(Request.PathTexts[Index], "--path " + std::to_string(Index + 1));
      if (const auto *Error = std::get_if<std::string>(&Path)) {
        return *Error;
      }
      Entry.Paths.push_back(std::get<Bytes>(Path));
    }
  }
  // Applied after the other path sources, so a disk request replaces the paths taken from the JSON
  // or from PathTexts.
  if (Request.Disk) {
    HasPaths = true;
    auto Path = LoaderPathBytes(Request.Disk->Disk, Request.Disk->Partition, Request.Disk->Loader);
    if (const auto *Error = std::get_if<std::string>(&Path)) {
      return *Error;
    }
    Entry.Paths = {std::get<Bytes>(Path)};
  }
  if (Request.Attributes) {
    Entry.Attributes = *Request.Attributes;
  }
  if (Request.OptionalData) {
    Entry.OptionalData = *Request.OptionalData;
  }
  // An edit skips this check and the next one, because a field not given keeps its stored value.
  if (New && !HasDescription) {
    return std::string("a new entry needs a description (--description, or \"description\" in "
                       "the JSON)");
  }
  if (New && !HasPaths) {
    return std::string("a new entry needs a path (--path, --disk with --partition and --loader, "
                       "or \"paths\" in the JSON)");
  }
  return Entry;
}

// An existing, readable entry: its stored fields and its load-option --json object.
struct StoredEntry {
  EntryMeaning Fields;
  json Shown;
};

// Doing is the word that completes the refusal, such as "edited" or "activated".
std::variant<StoredEntry, std::string> ReadStoredEntry(const BootListing &Listing, unsigned Number,
                                                       const char *Doing) {
  const std::string Name = EntryName(Number);
  const BootEntry *Entry = FindEntry(Listing, Number);
  if (Entry == nullptr || Entry->State == EntryState::Missing) {
    return "there is no entry " + Name;
  }
  // Without decoded fields there is nothing to start a change from. Past this check the state is
  // Ok, which is what makes the dereference of Option below valid.
  if (Entry->State == EntryState::Damaged) {
    return Name + " is damaged (" + Entry->Problem->Message + "), so it cannot be " + Doing +
           " (devpath boot delete removes it)";
  }
  // The bytes the listing read and decoded moments ago.
  auto Split = SplitEntry(Entry->Data);
  if (const auto *Error = std::get_if<std::string>(&Split)) {
    return Name + ": " + *Error;
  }
  // The object is converted to this file's json type, so that TakeJson can compare its values with
  // those of the given JSON.
  return StoredEntry{std::get<EntryMeaning>(Split),
                     json(OptionJson(*Entry->Option, Entry->VariableAttributes))};
}

} // namespace

// An error at any step returns without a plan. With OrderPlace::None, BootOrder is neither
// consulted through CurrentOrder nor changed, so a create can go ahead while that variable is
// damaged.
std::variant<Plan, std::string> PlanCreate(const BootListing &Listing, const EntryRequest &Request,
                                           OrderPlace Place) {
  Plan Made;
  std::vector<unsigned> Order;
  if (Place != OrderPlace::None) {
    auto Current = CurrentOrder(Listing);
    if (const auto *Error = std::get_if<std::string>(&Current)) {
      return *Error;
    }
    Order = std::get<std::vector<unsigned>>(Current);
    // Worked out before the new number joins Order: Listing has no variable for it yet, so it
    // would be reported as missing.
    Made.Warnings = MissingWarnings(Order, Listing);
  }
  EntryMeaning Fresh;
  // Set before Resolve, so a new entry is active unless the JSON or the options give other
  // attributes.
  Fresh.Attributes = LoadOptionActive;
  auto Entry = Resolve(Request, Fresh, std::nullopt, true);
  if (const auto *Error = std::get_if<std::string>(&Entry)) {
    return *Error;
  }
  // A number BootOrder or BootNext still names is not free: a new entry there would be booted
  // in the place of the one that went missing.
  std::set<unsigned> Taken(Order.begin(), Order.end());
  // The listing also holds the missing entries BootOrder names, so their numbers are taken even
  // when Order was left empty above.
  for (const BootEntry &Existing : Listing.Entries) {
    Taken.insert(Existing.Number);
  }
  // BootCurrent counts as well: the listing marks an entry as current by its number alone, so a
  // new entry under that number would be shown as the one this boot came from.
  for (const auto &Named : {Listing.BootNext, Listing.BootCurrent}) {
    if (Named) {
      Taken.insert(*Named);
    }
  }
  unsigned Number = 0;
  // Finds the lowest free number: with 0, 1 and 3 taken it stops at 2. The bound ends the search
  // when the whole range is taken.
  while (Number < EntryCount && Taken.count(Number) != 0) {
    ++Number;
  }
  if (Number == EntryCount) {
    return std::string("no free Boot#### number: Boot0000 to BootFFFF are all taken (by a "
                       "variable, BootOrder, BootNext or BootCurrent)");
  }
  Made.Changes.push_back({EntryName(Number), std::get<EntryMeaning>(Entry)});
  if (Place == OrderPlace::First) {
    Order.insert(Order.begin(), Number);
  } else if (Place == OrderPlace::Last) {
    Order.push_back(Number);
  }
  if (Place != OrderPlace::None) {
    Made.Changes.push_back(OrderChange(Order));
  }
  return Made;
}

// The change carries the whole entry, with the fields the request does not mention copied from the
// stored one. The number stays the same, so BootOrder and BootNext need no change.
std::variant<Plan, std::string> PlanEdit(const BootListing &Listing, unsigned Number,
                                         const EntryRequest &Request) {
  auto Stored = ReadStoredEntry(Listing, Number, "edited");
  if (const auto *Error = std::get_if<std::string>(&Stored)) {
    return *Error;
  }
  const StoredEntry &Current = std::get<StoredEntry>(Stored);
  auto Entry = Resolve(Request, Current.Fields, Current.Shown, false);
  if (const auto *Error = std::get_if<std::string>(&Entry)) {
    return *Error;
  }
  return Plan{{{EntryName(Number), std::get<EntryMeaning>(Entry)}}, {}};
}

std::variant<Plan, std::string> PlanActive(const BootListing &Listing, unsigned Number,
                                           bool Active) {
  auto Stored = ReadStoredEntry(Listing, Number, Active ? "activated" : "deactivated");
  if (const auto *Error = std::get_if<std::string>(&Stored)) {
    return *Error;
  }
  EntryMeaning Entry = std::get<StoredEntry>(Stored).Fields;
  // Just the active bit changes. In UEFI it is 1, so deactivating turns 0x00000009 into 0x00000008
  // and activating turns it back. The change is planned even if the bit already has the wanted
  // value.
  Entry.Attributes =
      Active ? Entry.Attributes | LoadOptionActive : Entry.Attributes & ~LoadOptionActive;
  return Plan{{{EntryName(Number), Entry}}, {}};
}

std::variant<Plan, std::string> PlanDelete(const BootListing &Listing, unsigned Number,
                                           bool Force) {
  const std::string Name = EntryName(Number);
  if (!Force) {
    // Damage is asked about first because a damaged BootCurrent is null, and null equals no
    // number, so the comparison below would let the delete through. An absent BootCurrent does
    // pass.
    if (const auto Problem = ProblemOf(Listing, "BootCurrent")) {
      return "BootCurrent is damaged (" + *Problem +
             "), so the entry this boot came from is "
             "unknown; give --force to delete " +
             Name + " all the same";
    }
    if (Listing.BootCurrent == Number) {
      return Name + " is the entry this boot came from (BootCurrent); give --force to delete it";
    }
  }
  Plan Made;
  const bool Exists = HasVariable(Listing, Number);
  auto Current = CurrentOrder(Listing);
  // Order points into Current and is null when BootOrder is damaged. With Force the plan then goes
  // on and leaves BootOrder alone.
  const auto *Order = std::get_if<std::vector<unsigned>>(&Current);
  if (Order == nullptr && !Force) {
    return std::get<std::string>(Current) + " (or give --force to delete " + Name +
           " and leave BootOrder as it is)";
  }
  const bool InOrder = Order != nullptr && std::count(Order->begin(), Order->end(), Number) > 0;
  // A number that only BootOrder names can still be deleted; it is refused when it has no variable
  // and is not in the order either.
  if (!Exists && !InOrder) {
    return "there is no entry " + Name;
  }
  if (InOrder) {
    Made.Changes.push_back(OrderChange(Without(*Order, Number)));
    // Computed on the order after the removal, so the deleted number is not itself reported as
    // kept.
    Made.Warnings = MissingWarnings(Without(*Order, Number), Listing);
  }
  // Otherwise BootNext would go on naming an entry that is gone. A null BootNext matches no
  // number, so no change is planned for it.
  if (Listing.BootNext == Number) {
    Made.Changes.push_back({"BootNext", RemovalMeaning{}});
  }
  if (Exists) {
    Made.Changes.push_back({Name, RemovalMeaning{}});
  } else {
    Made.Warnings.push_back(Name + " has no variable; it is only taken out of BootOrder");
  }
  return Made;
}

std::variant<Plan, std::string> PlanOrder(const BootListing &Listing, const OrderRequest &Request) {
  // Gives the refusal for a number without a variable, or null when it may be named. Force turns
  // the test off.
  const auto Known = [&](unsigned Number) -> std::optional<std::string> {
    if (Request.Force || HasVariable(Listing, Number)) {
      return std::nullopt;
    }
    return "there is no entry " + EntryName(Number) + " (give --force to name it all the same)";
  };
  // A full replacement needs nothing from the present order, so it is handled before CurrentOrder
  // and works on a damaged BootOrder. Repeated numbers are refused even with Force.
  if (Request.Set) {
    std::set<unsigned> Seen;
    for (unsigned Number : *Request.Set) {
      if (!Seen.insert(Number).second) {
        return EntryName(Number) + " is named twice";
      }
      if (auto Error = Known(Number)) {
        return *Error;
      }
    }
    return Plan{{OrderChange(*Request.Set)}, {}};
  }
  auto Current = CurrentOrder(Listing);
  if (const auto *Error = std::get_if<std::string>(&Current)) {
    return *Error;
  }
  std::vector<unsigned> Order = std::get<std::vector<unsigned>>(Current);
  if (Request.Remove) {
    // Known is not asked here, so a number whose variable is missing can be taken out of the order
    // without Force.
    if (std::count(Order.begin(), Order.end(), *Request.Remove) == 0) {
      return EntryName(*Request.Remove) + " is not in BootOrder (" +
             (Order.empty() ? std::string("which is empty") : "which holds " + EntryList(Order)) +
             ")";
    }
    Order = Without(Order, *Request.Remove);
  } else {
    // The caller has to give Last when Set, Remove and First are all absent, since it is
    // dereferenced without a test.
    const unsigned Number = Request.First ? *Request.First : *Request.Last;
    if (auto Error = Known(Number)) {
      return *Error;
    }
    // Taking the number out first makes this a move rather than a second mention: {3, 1, 2} with
    // First 2 becomes {2, 3, 1}. The insert position must be taken after this assignment, which
    // can invalidate iterators.
    Order = Without(Order, Number);
    Order.insert(Request.First ? Order.begin() : Order.end(), Number);
  }
  // The final order is checked, so a number forced in without a variable gets a warning too.
  return Plan{{OrderChange(Order)}, MissingWarnings(Order, Listing)};
}

std::variant<Plan, std::string> PlanNext(const BootListing &Listing, std::optional<unsigned> Number,
                                         bool Force) {
  // No number means BootNext is to be cleared; the removal is planned whether or not the listing
  // has a BootNext.
  if (!Number) {
    return Plan{{{"BootNext", RemovalMeaning{}}}, {}};
  }
  if (!Force && !HasVariable(Listing, *Number)) {
    return "there is no entry " + EntryName(*Number) + " (give --force to name it all the same)";
  }
  return Plan{{{"BootNext", NumberMeaning{*Number}}}, {}};
}

// The caller has to pass a value that fits the variable's UINT16, 0 to 65535.
Plan PlanTimeout(unsigned Seconds) {
  return Plan{{{"Timeout", NumberMeaning{Seconds}}}, {}};
}

std::variant<Plan, std::string> PlanRestore(const std::string &BackupFolder,
                                            const std::string &Directory, bool Force) {
  const std::string ManifestPath = BackupFolder + "/manifest.json";
  const sim::FileContents File = sim::ReadWholeFile(ManifestPath, ManifestLimit);
  if (!File.Data) {
    return File.Error + " (a backup folder holds one; without it the backup is incomplete)";
  }
  json Manifest;
  try {
    Manifest = json::parse(*File.Data);
  } catch (const json::parse_error &Error) {
    return ManifestPath + ": not JSON: " + Error.what();
  }
  // The types are tested before the values are fetched, because get throws on a value of the wrong
  // type.
  if (!Manifest.is_object() || !Manifest.contains("efivars") || !Manifest["efivars"].is_string() ||
      !Manifest.contains("variables") || !Manifest["variables"].is_array()) {
    return ManifestPath + ": not a backup manifest (\"efivars\" and \"variables\" expected)";
  }
  std::error_code Ignored;
  // Directory is made absolute, with links and dots resolved, before the comparison: "./vars"
  // given in /tmp matches a backup of "/tmp/vars". Saved is compared as written in the manifest.
  const fs::path Target = fs::weakly_canonical(fs::absolute(Directory), Ignored);
  const std::string Saved = Manifest["efivars"].get<std::string>();
  if (!Force && fs::path(Saved) != Target) {
    return BackupFolder + " was taken of " + Saved + ", not of " + Target.string() +
           " (give --force to restore it there)";
  }
  Plan Made;
  const json &Variables = Manifest["variables"];
  // Walked from last to first, so a manifest listing Boot0004 and then BootOrder has BootOrder put
  // back before Boot0004 is removed, and the order does not name a removed entry in between.
  for (auto Entry = Variables.rbegin(); Entry != Variables.rend(); ++Entry) {
    // The message gives the position in the manifest, not in this reversed walk: of three
    // variables, the first one visited is reported as 2.
    const std::string Where =
        ManifestPath + ": variable " +
        std::to_string(Variables.size() - 1 - static_cast<std::size_t>(Entry - Variables.rbegin()));
    if (!Entry->is_object() || !Entry->contains("name") || !(*Entry)["name"].is_string() ||
        !Entry->contains("existed") || !(*Entry)["existed"].is_boolean()) {
      return Where + ": \"name\" and \"existed\" expected";
    }
    const std::string Name = (*Entry)["name"].get<std::string>();
    // The name becomes part of a file name below, so characters such as '/' and '.' are refused
    // and the path stays directly inside the backup folder.
    if (Name.empty() ||
        Name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                               "0123456789_") != std::string::npos) {
      return Where + ": \"" + Name + "\" is no variable name";
    }
    // A variable that did not exist when the backup was taken is restored by removing it, and no
    // saved contents are looked for.
    if (!(*Entry)["existed"].get<bool>()) {
      Made.Changes.push_back({Name, RemovalMeaning{}});
      continue;
    }
    const json &Hex = (*Entry)["file_hex"];
    const auto Contents = Hex.is_string() ? sim::ParseHex(Hex.get<std::string>()) : std::nullopt;
    if (!Contents) {
      return Where + ": \"file_hex\" expected";
    }
    const std::string Value(Contents->begin(), Contents->end());
    const std::string SavedFile = BackupFolder + "/" + VariableFileName(Name);
    const sim::FileContents Copy = sim::ReadWholeFile(SavedFile, ManifestLimit);
    if (!Copy.Data) {
      return Copy.Error;
    }
    // The contents are held twice, as hex in the manifest and as a file in the folder. A mismatch
    // stops the whole restore while it is still a plan.
    if (*Copy.Data != Value) {
      return SavedFile + " differs from what the manifest says it holds; the backup has been "
                         "changed since it was made";
    }
    Made.Changes.push_back({Name, ExactMeaning{Value}});
  }
  return Made;
}

} // namespace pathtool
