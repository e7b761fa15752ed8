// A machine's boot configuration read from an efivarfs directory: BootCurrent, BootNext, Timeout,
// BootOrder and every Boot#### entry under the global-variable GUID, the entries of BootOrder
// first and in its order, then the rest by number. A damaged variable is reported with what is
// wrong and does not stop the listing.
#pragma once

#include "LoadOptions.h"

#include "devicepath/VariableNames.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pathtool {

constexpr const char *DefaultVariableDirectory = "/sys/firmware/efi/efivars";

// The most bytes an efivarfs file is read with: far above any variable a platform's flash holds,
// yet a bound on what a damaged file costs.
constexpr std::size_t VariableFileLimit = 1 << 20;

// "Boot0001-8be4df61-93ca-11d2-aa0d-00e098032b8c": the efivarfs file name of a global variable.
[[nodiscard]] std::string VariableFileName(const std::string &Variable);

enum class EntryState { Ok, Missing, Damaged };

struct BootEntry {
  unsigned Number = 0;
  bool InBootOrder = false;
  bool Current = false;
  EntryState State = EntryState::Ok;
  std::optional<DecodedOption> Option; // when Ok
  sim::Bytes Data;                     // when Ok: the load option's bytes, as read
  std::optional<std::uint32_t> VariableAttributes;
  std::optional<Failure> Problem; // when Missing or Damaged
};

// A damaged global variable (BootCurrent, BootNext, Timeout, BootOrder): its value is left out.
struct VariableProblem {
  std::string Variable;
  std::string Message;
};

struct BootListing {
  std::optional<unsigned> BootCurrent;
  std::optional<unsigned> BootNext;
  std::optional<unsigned> Timeout;
  std::optional<std::vector<unsigned>> BootOrder;
  std::vector<VariableProblem> Problems;
  std::vector<BootEntry> Entries;
};

// The listing, or one line saying why the directory cannot be read.
[[nodiscard]] std::variant<BootListing, std::string> ReadBootEntries(const std::string &Directory);

// "5 seconds", or "65535 (wait for a key)": a Timeout as the listing shows it.
[[nodiscard]] std::string TimeoutText(unsigned Seconds);

// "Boot000A": the four upper-case hex digits a boot entry's name carries.
[[nodiscard]] std::string EntryName(unsigned Number);

// "Boot0003", "0003", "3" or "a": an entry number (hex, 1 to 4 digits); null otherwise.
[[nodiscard]] std::optional<unsigned> ParseEntryNumber(std::string_view Text);

// The UINT16 values of a variable's data (BootOrder, BootNext, ...), little-endian; a last odd
// byte is left out.
[[nodiscard]] std::vector<unsigned> LittleEndianWords(const sim::Bytes &Data);

// "Boot0003, Boot0001": the entries' names joined with commas, or "empty" for none.
[[nodiscard]] std::string EntryList(const std::vector<unsigned> &Numbers);

// The listing's entry of that number (one BootOrder names without a variable among them), or
// null.
[[nodiscard]] const BootEntry *FindEntry(const BootListing &Listing, unsigned Number);

// True when the listing holds a damaged variable or entry.
[[nodiscard]] bool HasDamage(const BootListing &Listing);
// One line a damaged variable or entry, for standard error: "Boot0002: ...".
[[nodiscard]] std::vector<std::string> DamageMessages(const BootListing &Listing);

[[nodiscard]] std::string BootListingReport(const BootListing &Listing);
[[nodiscard]] nlohmann::ordered_json BootListingJson(const BootListing &Listing);

} // namespace pathtool
