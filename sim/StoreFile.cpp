// Strict reading and atomic writing of the JSON variable store.
#include "sim/StoreFile.h"

#include "sim/HostFiles.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <vector>

namespace sim {
namespace {

using nlohmann::json;

// The message of a JSON library error without its "[json.exception...] " tag.
std::string ParseErrorText(const json::exception &Error) {
  std::string Text = Error.what();
  // The tag is cut only when the text opens with it: "[json.exception.parse_error.101] parse
  // error" becomes "parse error", and any other text passes unchanged.
  if (const auto End = Text.find("] "); Text.starts_with("[json.exception") && End != Text.npos) {
    Text.erase(0, End + 2);
  }
  return Text;
}

// The first key that appears twice in one object, found while parsing: the library itself
// would keep the last value and say nothing.
struct DuplicateKeyFinder {
  // A stack with one key set per object still open, the innermost at the back, so the same key in
  // a nested or neighbouring object is not a duplicate.
  std::vector<std::set<std::string>> OpenObjects;
  std::optional<std::string> Duplicate;

  bool operator()(int, json::parse_event_t Event, json &Parsed) {
    if (Event == json::parse_event_t::object_start) {
      OpenObjects.emplace_back();
    } else if (Event == json::parse_event_t::object_end && !OpenObjects.empty()) {
      OpenObjects.pop_back();
    } else if (Event == json::parse_event_t::key && !OpenObjects.empty()) {
      const std::string Key = Parsed.get<std::string>();
      if (!OpenObjects.back().insert(Key).second && !Duplicate) {
        Duplicate = Key;
      }
    }
    // False would make the parser drop the value from the document, so every event answers true,
    // even after a duplicate.
    return true;
  }
};

// Object must already be known to be a JSON object. An empty result means its keys are exactly
// those in Expected, which the later lookups with [] on a const object rely on, since they may not
// name an absent key. Unknown keys are reported before missing ones.
std::string CheckKeys(const json &Object, const std::set<std::string> &Expected) {
  for (const auto &[Key, Value] : Object.items()) {
    if (!Expected.contains(Key)) {
      return "unknown key \"" + Key + "\"";
    }
  }
  for (const std::string &Key : Expected) {
    if (!Object.contains(Key)) {
      return "missing \"" + Key + "\"";
    }
  }
  return {};
}

std::string StringField(const json &Object, const char *Key, std::string &Out) {
  if (!Object[Key].is_string()) {
    return std::string("\"") + Key + "\" is not a string";
  }
  Out = Object[Key].get<std::string>();
  return {};
}

// The reason leaves out which variable it concerns; ParseStoreJson puts the number in front. Out
// is assigned only after every check has passed.
std::string ReadVariable(const json &Entry, Variable &Out) {
  if (!Entry.is_object()) {
    return "is not an object";
  }
  if (std::string Error = CheckKeys(Entry, {"name", "guid", "attributes", "hex"}); !Error.empty()) {
    return Error;
  }
  std::string Name, Guid, Hex;
  for (auto [Key, Field] : {std::pair{"name", &Name}, {"guid", &Guid}, {"hex", &Hex}}) {
    if (std::string Error = StringField(Entry, Key, *Field); !Error.empty()) {
      return Error;
    }
  }
  if (Name.empty() || Name.find('\0') != std::string::npos) {
    return "\"name\" is empty or holds a NUL character";
  }
  const std::optional<EFI_GUID> ParsedGuid = ParseGuid(Guid);
  if (!ParsedGuid) {
    return "\"guid\" \"" + Guid + "\" is not in registry form (8-4-4-4-12 hex digits)";
  }
  const json &Attributes = Entry["attributes"];
  // The type test comes first because get throws on a string; it also rejects negative and
  // fractional values. The range is compared in 64 bits before the narrowing to UINT32 below,
  // which would turn 4294967297 into 1.
  if (!Attributes.is_number_unsigned() || Attributes.get<std::uint64_t>() > 0xFFFFFFFFu ||
      Attributes.get<std::uint64_t>() == 0) {
    return "\"attributes\" is not a non-zero 32-bit unsigned number";
  }
  const std::optional<Bytes> Data = ParseHex(Hex);
  // ParseHex turns a text of no digits into zero bytes rather than a refusal, so emptiness needs
  // its own test.
  if (!Data || Data->empty()) {
    return "\"hex\" is not a non-empty run of hex digit pairs";
  }
  if (Data->size() > MaxVariableSize) {
    return "holds " + std::to_string(Data->size()) + " bytes, more than a variable may (" +
           std::to_string(MaxVariableSize) + ")";
  }
  Out = Variable{WideFromUtf8(Name), *ParsedGuid, Attributes.get<UINT32>(), *Data};
  return {};
}

// A refusal is one line: a key, name or GUID that carries a line end or another control
// character is written with escapes.
StoreReadResult Refuse(const std::string &Error) {
  // Store stays empty here, and that is how callers tell a refusal from a store with no variables.
  StoreReadResult Result;
  Result.Error = EscapeForMessage(Error);
  return Result;
}

} // namespace

nlohmann::ordered_json VariablesToJson(const VariableStore &Store) {
  nlohmann::ordered_json Variables = nlohmann::ordered_json::array();
  for (const Variable &Entry : Store.Variables()) {
    Variables.push_back({{"name", Utf8FromWide(Entry.Name)},
                         {"guid", FormatGuid(Entry.Guid)},
                         {"attributes", Entry.Attributes},
                         {"hex", FormatHex(Entry.Data)}});
  }
  return Variables;
}

nlohmann::ordered_json StoreToJson(const VariableStore &Store) {
  return nlohmann::ordered_json{{"variables", VariablesToJson(Store)}};
}

StoreReadResult ParseStoreJson(std::string_view Text) {
  json Document;
  DuplicateKeyFinder Duplicates;
  try {
    // The parser takes its callback by value, so without std::ref the duplicate would be recorded
    // in a copy and Duplicates would stay empty.
    Document = json::parse(Text, std::ref(Duplicates));
  } catch (const json::exception &Error) {
    return Refuse("not JSON: " + ParseErrorText(Error));
  }
  if (Duplicates.Duplicate) {
    return Refuse("key \"" + *Duplicates.Duplicate + "\" appears twice in one object");
  }
  if (!Document.is_object()) {
    return Refuse("the top level is not an object");
  }
  if (std::string Error = CheckKeys(Document, {"variables"}); !Error.empty()) {
    return Refuse("top level: " + Error);
  }
  if (!Document["variables"].is_array()) {
    return Refuse("\"variables\" is not an array");
  }
  VariableStore Store;
  std::size_t Number = 0;
  for (const json &Entry : Document["variables"]) {
    ++Number;
    Variable Parsed;
    if (std::string Error = ReadVariable(Entry, Parsed); !Error.empty()) {
      return Refuse("variable " + std::to_string(Number) + ": " + Error);
    }
    if (Store.Find(Parsed.Name, Parsed.Guid) != nullptr) {
      return Refuse("variable " + std::to_string(Number) + ": a second \"" +
                    Utf8FromWide(Parsed.Name) + "\" under the same GUID");
    }
    Store.Put(std::move(Parsed));
  }
  if (std::string Error = CheckStoreSize(Store); !Error.empty()) {
    return Refuse(Error);
  }
  StoreReadResult Result;
  Result.Store = std::move(Store);
  return Result;
}

std::string CheckStoreSize(const VariableStore &Store) {
  for (const Variable &Entry : Store.Variables()) {
    if (Entry.Data.size() > MaxVariableSize) {
      return "variable \"" + EscapeForMessage(Utf8FromWide(Entry.Name)) + "\" holds " +
             std::to_string(Entry.Data.size()) + " bytes, more than a variable may (" +
             std::to_string(MaxVariableSize) + ")";
    }
  }
  if (const std::size_t Total = Store.DataSize(); Total > MaxStoreSize) {
    return "the variables hold " + std::to_string(Total) + " bytes, more than a store may (" +
           std::to_string(MaxStoreSize) + ")";
  }
  return {};
}

StoreReadResult ReadStoreFile(const std::string &Path) {
  std::error_code Code;
  // With an error code, status does not throw: a failed query gives a type that is neither
  // not_found nor regular and is refused below. It follows links, so a link whose target is
  // missing reads as an empty store.
  const auto Status = std::filesystem::status(Path, Code);
  if (Status.type() == std::filesystem::file_type::not_found) {
    StoreReadResult Empty;
    Empty.Store.emplace();
    return Empty;
  }
  if (Status.type() != std::filesystem::file_type::regular) {
    return Refuse(Path + ": not a regular file");
  }
  const FileContents File = ReadWholeFile(Path, MaxStoreFileSize);
  if (!File.Data) {
    return Refuse(File.Error);
  }
  // A file of no bytes is what mktemp leaves: an empty store, not malformed JSON.
  if (File.Data->empty()) {
    StoreReadResult Empty;
    Empty.Store.emplace();
    return Empty;
  }
  StoreReadResult Result = ParseStoreJson(*File.Data);
  if (!Result.Store) {
    Result.Error = Path + ": " + Result.Error;
  }
  return Result;
}

std::variant<StoreLock, std::string> StoreLock::Take(const std::string &Path) {
  std::string Error;
  const std::optional<std::string> Target = FollowLinks(Path, Error);
  if (!Target) {
    return Error;
  }
  std::string LockPath = *Target + ".lock";
  for (;;) {
    const int File = open(LockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (File < 0) {
      return EscapeForMessage(LockPath + ": cannot open the store's lock: " + std::strerror(errno));
    }
    if (flock(File, LOCK_EX | LOCK_NB) != 0) {
      const int Reason = errno;
      close(File);
      return EscapeForMessage(Reason == EWOULDBLOCK
                                  ? Path + ": in use by another run (" + LockPath +
                                        " is locked); run again when it has ended"
                                  : LockPath + ": cannot lock: " + std::strerror(Reason));
    }
    // The run before may have removed the lock file between our open and our lock: a lock on
    // a file no longer at the path locks nothing, so take the one that is there.
    struct stat Held {
    }, Named{};
    if (fstat(File, &Held) == 0 && stat(LockPath.c_str(), &Named) == 0 &&
        Held.st_dev == Named.st_dev && Held.st_ino == Named.st_ino) {
      return StoreLock(File, std::move(LockPath));
    }
    close(File);
  }
}

StoreLock::~StoreLock() {
  if (File >= 0) {
    // Removed while still held, so the next run finds either this file locked or none.
    unlink(LockPath.c_str());
    close(File);
  }
}

std::string WriteStoreFile(const std::string &Path, const VariableStore &Store) {
  // Checked before ReplaceFile is called, so a refused store leaves the file at Path as it was.
  if (std::string Error = CheckStoreSize(Store); !Error.empty()) {
    return Path + ": not written: " + Error;
  }
  // Indents by two and leaves non-ASCII characters unescaped. The replace handler writes U+FFFD
  // for malformed UTF-8, where the default handler would throw.
  const std::string Text =
      StoreToJson(Store).dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) +
      "\n";
  return ReplaceFile(Path, Text);
}

} // namespace sim
