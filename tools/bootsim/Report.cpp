// Renders a boot's report: the flag the driver read, the hand-back, the lock, the driver's
// writes, the store after the boot and, on request, every firmware call in order.
#include "tools/bootsim/Report.h"

#include "sim/StoreFile.h"

#include <algorithm>
#include <cstring>
#include <iomanip>
#include <sstream>

namespace bootsim {
namespace {

using json = nlohmann::ordered_json;

// Whether the flag read is the driver's own word: four bytes with the attributes it writes.
bool FlagIsOwn(const sim::BootReport &Report) {
  // Both tests must hold: four bytes stored with other attributes are not the driver's word, nor
  // is a longer value with the right ones. FlagTaken relies on the size test before it copies.
  return Report.FlagReadAttributes == CacheVariableAttributes &&
         Report.FlagReadData.size() == sizeof(UINT32);
}

// The flag as the driver takes it: 1 when the read failed (or never happened) or gave another
// word than the driver's own (planted with other attributes, or of another size), else the word.
UINT32 FlagTaken(const sim::BootReport &Report) {
  // The order matters. The optional is tested before it is dereferenced, since reading an empty
  // one is undefined, and the data is judged only once the read is known to have succeeded.
  if (!Report.FlagReadStatus || EFI_ERROR(*Report.FlagReadStatus) || !FlagIsOwn(Report)) {
    return ConfigurationUnknown;
  }
  UINT32 Flag = 0;
  // The bytes are copied rather than read through a cast pointer, which would break the aliasing
  // rules. FlagIsOwn has already fixed the size at four, so the copy stays in bounds. The host's
  // byte order applies: 02 00 00 00 gives 2 on a little-endian machine.
  std::memcpy(&Flag, Report.FlagReadData.data(), sizeof(Flag));
  return Flag;
}

// Only two values have a meaning of their own. Every other word, 0xFFFFFFFF as much as 2, falls to
// the default unless it is one of those two constants.
const char *FlagMeaning(UINT32 Flag) {
  switch (Flag) {
  case ConfigurationCurrent:
    return "saved results current";
  case ConfigurationUnknown:
    return "unknown, treated as changed";
  default:
    return "configuration changed";
  }
}

// At most Limit bytes as hex, with the full size when some are left out.
std::string HexPreview(const sim::Bytes &Data, std::size_t Limit) {
  // The smaller of the two lengths keeps the end iterator inside the data. With a Limit of 32, 40
  // bytes show the first 32 and then the full count of 40, while 10 bytes show whole with no
  // count.
  const sim::Bytes Shown(Data.begin(), Data.begin() + std::min(Limit, Data.size()));
  std::string Text = sim::FormatHex(Shown);
  if (Shown.size() < Data.size()) {
    Text += "... (" + sim::ByteCount(Data.size()) + ")";
  }
  return Text;
}

// PrintWrites and PrintStore both build their lines here, so a write and the variable it left
// behind can be compared by eye. The text is put together in a local stream, so the hex setting
// never touches the caller's.
std::string VariableLine(std::u16string_view Name, const EFI_GUID &Guid, UINT32 Attributes,
                         const sim::Bytes &Data) {
  std::ostringstream Line;
  Line << sim::ShownName(Name) << " {" << sim::FormatGuid(Guid) << "} attributes 0x" << std::hex
       << Attributes << std::dec << ", " << sim::ByteCount(Data.size()) << ": "
       << HexPreview(Data, 32);
  return Line.str();
}

// The store as its file holds it, but for each name exactly (for sim::DumpJson).
json VariablesJson(const sim::VariableStore &Store) {
  json Variables = sim::VariablesToJson(Store);
  // Names are matched to entries by position alone, so VariablesToJson must give one array element
  // for each variable, in the order of Store.Variables().
  for (std::size_t Index = 0; Index < Store.Variables().size(); ++Index) {
    Variables[Index]["name"] = sim::Wtf8FromWide(Store.Variables()[Index].Name);
  }
  return Variables;
}

// Details go in as recorded, without the GUID names and the escaping that PrintTrace adds.
// Platform entries have the same keys as calls and are told apart by "platform".
json TraceJson(const std::vector<sim::TraceEntry> &Trace) {
  json Entries = json::array();
  for (const sim::TraceEntry &Entry : Trace) {
    Entries.push_back({{"service", Entry.Service},
                       {"detail", Entry.Detail},
                       {"result", Entry.Result},
                       {"status", sim::StatusName(Entry.Status)},
                       {"injected", Entry.Injected},
                       {"platform", Entry.Platform},
                       {"depth", Entry.Depth}});
  }
  return Entries;
}

// The GUIDs the driver works with, by name, so that a trace reads without a lookup table. The
// raw GUID stays beside its name: a wrong GUID in the driver's own header would otherwise be
// named after the constant that holds it and look right.
const std::pair<const EFI_GUID &, const char *> KnownGuids[] = {
    {ResultsProtocolGuid, "ResultsProtocol"},
    {ResultsReadyProtocolGuid, "ResultsReadyProtocol"},
    {ConfigChangeProtocolGuid, "ConfigChangeProtocol"},
    {VariableLockProtocolGuid, "VariableLockProtocol"},
    {ConfigChangeVariableGuid, "ConfigChangeVariableGuid"},
    {ResultsVariableGuid, "ResultsVariableGuid"},
};

std::string NameKnownGuids(std::string Detail) {
  // Detail is taken by value, so the replacements change a copy and the recorded trace keeps its
  // text.
  for (const auto &[Guid, Name] : KnownGuids) {
    const std::string Text = sim::FormatGuid(Guid);
    const std::string Named = std::string(Name) + " {" + Text + "}";
    // The replacement contains the text searched for, so the search must go on behind it or it
    // would find the same GUID forever. For ResultsProtocol a 36-character GUID found at 10 grows
    // to 54 characters, and the next search starts at 64.
    for (std::size_t At = Detail.find(Text); At != std::string::npos;
         At = Detail.find(Text, At + Named.size())) {
      Detail.replace(At, Text.size(), Named);
    }
  }
  return Detail;
}

// "ResultsReadyProtocol {0F500BE6-...}", or the bare GUID of one without a name.
std::string GuidWithName(const EFI_GUID &Guid) {
  return NameKnownGuids(sim::FormatGuid(Guid));
}

// A fault on the second SetVariable call reads "SetVariable:2=" and then the status name.
std::string FaultText(const sim::FiredFault &Fault) {
  return Fault.Service + ":" + std::to_string(Fault.Nth) + "=" + sim::StatusName(Fault.Status);
}

void PrintTrace(std::ostream &Out, const std::vector<sim::TraceEntry> &Trace) {
  Out << "  firmware calls:\n";
  int Number = 0;
  for (const sim::TraceEntry &Entry : Trace) {
    // The width holds for the number alone, as setw is spent on the next item. Nested calls move
    // right by two spaces a level, so depth 2 adds four.
    Out << "    " << std::setw(3) << ++Number << "  " << std::string(2 * Entry.Depth, ' ');
    // A platform entry uses up a number like any call, but its line has no service, result or
    // status.
    if (Entry.Platform) {
      Out << "platform " << sim::EscapeForMessage(Entry.Detail) << "\n";
      continue;
    }
    // A variable name in the details may hold any character: none reaches the terminal raw.
    Out << Entry.Service << "(" << sim::EscapeForMessage(NameKnownGuids(Entry.Detail)) << ") -> "
        << sim::StatusName(Entry.Status) << (Entry.Result.empty() ? "" : ", " + Entry.Result)
        << (Entry.Injected ? "  [injected fault]" : "") << "\n";
  }
}

void PrintFlagRead(std::ostream &Out, const sim::BootReport &Report) {
  const UINT32 Flag = FlagTaken(Report);
  Out << "  flag read:    ";
  // The same order of tests as in FlagTaken: no read, then a failed read, and only then the data.
  if (!Report.FlagReadStatus) {
    Out << "no read";
  } else if (EFI_ERROR(*Report.FlagReadStatus)) {
    Out << sim::StatusName(*Report.FlagReadStatus);
  } else {
    Out << sim::FormatHex(Report.FlagReadData);
    if (!FlagIsOwn(Report)) {
      // The hex setting would stay on the caller's stream, so decimal is restored here; without
      // that the flag below and later numbers would print in hex.
      Out << " (attributes 0x" << std::hex << Report.FlagReadAttributes << std::dec
          << ", not the driver's own four-byte word)";
    }
  }
  // The flag shown is the one taken, not the bytes read: after a failed read it is 1, beside the
  // status that caused it.
  Out << " -> flag " << Flag << " (" << FlagMeaning(Flag) << ")\n";
}

void PrintPublished(std::ostream &Out, const sim::BootOptions &Options) {
  Out << "  published:    ";
  // The producer is tested first because Options may hold results that no producer publishes.
  // Results that are present but empty are a third case, shown as a byte count without a colon.
  if (!Options.ResultsProducer) {
    Out << "no producer (ResultsProtocol not installed)\n";
  } else if (!Options.Results) {
    Out << "no results (ResultsData null)\n";
  } else {
    Out << sim::ByteCount(Options.Results->size()) << (Options.Results->empty() ? "" : ": ")
        << HexPreview(*Options.Results, 16) << "\n";
  }
}

void PrintHandBackAndLock(std::ostream &Out, const sim::BootReport &Report) {
  Out << "  handed back:  ";
  if (!Report.HandedBack) {
    Out << "no\n";
  } else {
    Out << "yes, " << sim::ByteCount(Report.HandedBackData.size()) << ": "
        << HexPreview(Report.HandedBackData, 16) << "\n";
  }
  Out << "  lock:         ";
  // LockStatus is shown only after a request, as in BootJson, where it is null otherwise. Whether
  // the variable ended up locked comes from Locked and is not inferred from the status.
  if (!Report.LockRequested) {
    Out << "not requested\n";
  } else {
    Out << "requested -> " << sim::StatusName(Report.LockStatus)
        << (Report.Locked ? ", HSTI_RESULTS locked" : ", not locked") << "\n";
  }
}

void PrintWrites(std::ostream &Out, const sim::BootReport &Report) {
  Out << "  writes:" << (Report.Writes.empty() ? "       none\n" : "\n");
  // Failed writes are listed too, so a line here does not mean that the store changed; the status
  // at its end tells.
  for (const sim::VariableAccess &Write : Report.Writes) {
    Out << "    " << VariableLine(Write.Name, Write.Guid, Write.Attributes, Write.Data) << " -> "
        << sim::StatusName(Write.Status) << "\n";
  }
}

void PrintWaitingAndFaults(std::ostream &Out, const sim::BootOptions &Options,
                           const sim::BootReport &Report) {
  Out << "  waiting for:  ";
  std::string Separator;
  for (const EFI_GUID &Guid : Report.AwaitedProtocols) {
    Out << Separator << GuidWithName(Guid);
    Separator = ", ";
  }
  Out << (Report.AwaitedProtocols.empty() ? "nothing\n" : "\n");
  // The line is left out when no fault was planned, so "none" means that faults were planned and
  // none of them fired.
  if (Options.Faults.empty()) {
    return;
  }
  Out << "  faults fired: ";
  // The separator still holds a comma if protocols were listed above, and the first fault must
  // start without one.
  Separator.clear();
  for (const sim::FiredFault &Fault : Report.FaultsFired) {
    Out << Separator << FaultText(Fault);
    Separator = ", ";
  }
  Out << (Report.FaultsFired.empty() ? "none\n" : "\n");
}

// Writes the store refused for want of room: an EFI_OUT_OF_RESOURCES no planned fault gave.
std::vector<const sim::VariableAccess *> RefusedForRoom(const sim::BootReport &Report) {
  // A fired fault is not matched to a particular write. One planned EFI_OUT_OF_RESOURCES on
  // SetVariable therefore leaves the list empty for the whole boot.
  const bool Planned =
      std::any_of(Report.FaultsFired.begin(), Report.FaultsFired.end(), [](const auto &Fault) {
        return Fault.Service == "SetVariable" && Fault.Status == EFI_OUT_OF_RESOURCES;
      });
  std::vector<const sim::VariableAccess *> Refused;
  for (const sim::VariableAccess &Write : Report.Writes) {
    if (Write.Status == EFI_OUT_OF_RESOURCES && !Planned) {
      // These pointers lead into Report.Writes, so the list is good only while the report lives
      // and its writes are left unchanged.
      Refused.push_back(&Write);
    }
  }
  return Refused;
}

void PrintStore(std::ostream &Out, const sim::VariableStore &Store) {
  Out << "  store after:" << (Store.Variables().empty() ? "  empty\n" : "\n");
  for (const sim::Variable &Entry : Store.Variables()) {
    Out << "    " << VariableLine(Entry.Name, Entry.Guid, Entry.Attributes, Entry.Data) << "\n";
  }
}

} // namespace

json BootJson(const ReportedBoot &Boot, bool WithTrace) {
  const sim::BootReport &Report = Boot.Report;
  const sim::BootOptions &Options = Boot.Options;
  json Writes = json::array();
  for (const sim::VariableAccess &Write : Report.Writes) {
    Writes.push_back({{"name", sim::Wtf8FromWide(Write.Name)},
                      {"guid", sim::FormatGuid(Write.Guid)},
                      {"attributes", Write.Attributes},
                      {"hex", sim::FormatHex(Write.Data)},
                      {"status", sim::StatusName(Write.Status)}});
  }
  json Awaited = json::array();
  for (const EFI_GUID &Guid : Report.AwaitedProtocols) {
    Awaited.push_back(sim::FormatGuid(Guid));
  }
  json Fired = json::array();
  for (const sim::FiredFault &Fault : Report.FaultsFired) {
    Fired.push_back({{"service", Fault.Service},
                     {"call", Fault.Nth},
                     {"status", sim::StatusName(Fault.Status)}});
  }
  // Keys come out in the order given here, as the type is ordered_json. Null marks what did not
  // happen, such as no read or no hand-back, and so differs from the hex of empty data. Both arms
  // of each conditional are wrapped in json to give them one type.
  json Object = {
      {"boot", Boot.Number},
      {"producer", Options.ResultsProducer},
      {"published_hex", Options.ResultsProducer && Options.Results
                            ? json(sim::FormatHex(*Options.Results))
                            : json(nullptr)},
      {"entry_status", sim::StatusName(Report.EntryStatus)},
      {"flag_read_status",
       Report.FlagReadStatus ? json(sim::StatusName(*Report.FlagReadStatus)) : json(nullptr)},
      {"flag_read_hex", Report.FlagReadStatus && !EFI_ERROR(*Report.FlagReadStatus)
                            ? json(sim::FormatHex(Report.FlagReadData))
                            : json(nullptr)},
      {"flag_read_attributes", Report.FlagReadStatus && !EFI_ERROR(*Report.FlagReadStatus)
                                   ? json(Report.FlagReadAttributes)
                                   : json(nullptr)},
      {"flag", FlagTaken(Report)},
      {"handed_back", Report.HandedBack},
      {"handed_back_hex",
       Report.HandedBack ? json(sim::FormatHex(Report.HandedBackData)) : json(nullptr)},
      {"lock_requested", Report.LockRequested},
      {"lock_status",
       Report.LockRequested ? json(sim::StatusName(Report.LockStatus)) : json(nullptr)},
      {"locked", Report.Locked},
      {"writes", Writes},
      {"variables", VariablesJson(Boot.StoreAfter)},
      {"store_full", !RefusedForRoom(Report).empty()},
      {"hob_list_hex", Boot.HobList ? json(sim::FormatHex(*Boot.HobList)) : json(nullptr)},
      {"open_notify_events", Report.OpenNotifyEvents},
      {"awaited_protocols", Awaited},
      {"faults_fired", Fired},
      {"live_pool_blocks", Report.LiveBlocks.size()},
      {"firmware_calls", Report.FirmwareCalls},
      {"violations", Report.Violations},
  };
  // Without the request the key is absent, not null or empty.
  if (WithTrace) {
    Object["trace"] = TraceJson(Report.Trace);
  }
  return Object;
}

void PrintBootText(std::ostream &Out, const ReportedBoot &Boot, bool WithTrace) {
  const sim::BootReport &Report = Boot.Report;
  Out << "boot " << Boot.Number << ": entry returned " << sim::StatusName(Report.EntryStatus)
      << "\n";
  PrintPublished(Out, Boot.Options);
  PrintFlagRead(Out, Report);
  PrintHandBackAndLock(Out, Report);
  PrintWrites(Out, Report);
  PrintWaitingAndFaults(Out, Boot.Options, Report);
  // The size shown is that of the store after the boot, which need not be its size when the write
  // was refused.
  for (const sim::VariableAccess *Write : RefusedForRoom(Report)) {
    Out << "  store full:   " << sim::ShownName(Write->Name) << " ("
        << sim::ByteCount(Write->Data.size())
        << ") not written: EFI_OUT_OF_RESOURCES, the store holds "
        << sim::ByteCount(Boot.StoreAfter.DataSize()) << " of " << sim::MaxStoreSize << "\n";
  }
  PrintStore(Out, Boot.StoreAfter);
  for (const std::string &Problem : Report.Violations) {
    Out << "  problem:      " << sim::EscapeForMessage(Problem) << "\n";
  }
  // The HOB list is printed only along with the trace, whereas BootJson includes it every time.
  if (WithTrace) {
    Out << "  HOB list:     "
        << (Boot.HobList
                ? sim::ByteCount(Boot.HobList->size()) + ": " + sim::FormatHex(*Boot.HobList)
                : std::string("none published"))
        << "\n";
    PrintTrace(Out, Report.Trace);
  }
}

} // namespace bootsim
