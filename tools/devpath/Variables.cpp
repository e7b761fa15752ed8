// A variable's kind comes from its name alone: a name and its digits, or one of the fixed names.
// Every kind's data are checked for their size before they are read.
#include "Variables.h"

#include "BootEntries.h"
#include "LibraryText.h"

#include "base/ServiceTables.h"
#include "base/StringLength.h"
#include "devicepath/LoadOptionText.h"
#include "devicepath/PathFaults.h"
#include "devicepath/PathText.h"
#include "devicepath/PrintableText.h"
#include "devicepath/VariableNames.h"
#include "sim/HostFiles.h"
#include "sim/MallocPool.h"

#include <cstdio>
#include <filesystem>

namespace pathtool {
namespace {

using json = nlohmann::ordered_json;

// Builds a variable's name from its prefix and number: "Boot" and 26 give "Boot001A". The mask
// keeps the number to 16 bits, so there are exactly four digits.
std::string Numbered(const std::string &Prefix, unsigned Number) {
  char Text[32];
  std::snprintf(Text, sizeof(Text), "%s%04X", Prefix.c_str(), Number & 0xFFFF);
  return Text;
}

// Reads two bytes, low byte first: 34 12 gives 0x1234. It doesn't check the range, so callers must
// have made sure that At + 1 is inside Data.
unsigned Word(const sim::Bytes &Data, std::size_t At) {
  return Data[At] | Data[At + 1] << 8;
}

// Two words, the low one first: 01 00 00 80 gives 0x80000001. It needs four bytes from At, again
// checked by the caller.
std::uint32_t DoubleWord(const sim::Bytes &Data, std::size_t At) {
  return Word(Data, At) | static_cast<std::uint32_t>(Word(Data, At + 2)) << 16;
}

// Wanted finishes the sentence after "not", so callers pass a phrase such as "the 2 of a UINT16"
// and not a bare number.
Failure SizeFault(const std::string &Name, std::size_t Size, const std::string &Wanted) {
  return Failure{Name + ": " + sim::ByteCount(Size) + " of data, not " + Wanted};
}

// The kinds other than those decoded, as the globally defined variables lay them out.
struct OtherVariable {
  const char *Name;
  const char *Format;
};
// Consulted only for names that KindOfVariable calls Other. Names are compared whole and with
// case, so "Lang" doesn't match "LangCodes" and the order of the rows has no effect.
// OsRecoveryOrder belongs here despite its name, because it holds GUIDs and not 2-byte numbers.
constexpr OtherVariable OtherVariables[] = {
    {"AuditMode", "a UINT8: 1 while the platform is in audit mode"},
    {"BootOptionSupport", "a UINT32 of bits: the boot manager's support for hot keys and more"},
    {"DeployedMode", "a UINT8: 1 while the platform is in deployed mode"},
    {"DevAuthBoot", "a UINT8: 1 when device authentication is on at boot"},
    {"HwErrRecSupport", "a UINT16: the level of hardware error record persistence"},
    {"KEK", "EFI_SIGNATURE_LIST entries: the key exchange keys"},
    {"KEKDefault", "EFI_SIGNATURE_LIST entries: the default key exchange keys"},
    {"Lang", "an ISO 639-2 language code, three ASCII letters (deprecated)"},
    {"LangCodes", "ISO 639-2 language codes, three ASCII letters each (deprecated)"},
    {"OsIndications", "a UINT64 of bits: what the OS asks the firmware to do at the next boot"},
    {"OsIndicationsSupported", "a UINT64 of bits: the OS indications the firmware supports"},
    {"OsRecoveryOrder", "EFI_GUIDs: the vendors of the OS recovery options, in order"},
    {"PK", "an EFI_SIGNATURE_LIST: the platform key"},
    {"PKDefault", "an EFI_SIGNATURE_LIST: the default platform key"},
    {"PlatformLang", "an RFC 4646 language tag, ASCII, NUL-terminated"},
    {"PlatformLangCodes", "RFC 4646 language tags, ASCII, separated by \";\""},
    {"SecureBoot", "a UINT8: 1 while secure boot is enforced"},
    {"SetupMode", "a UINT8: 1 while the platform is in setup mode"},
    {"SignatureSupport", "EFI_GUIDs: the signature types the firmware supports"},
    {"VendorKeys", "a UINT8: 1 while the keys are the platform vendor's"},
    {"dbDefault", "EFI_SIGNATURE_LIST entries: the default allowed signatures"},
    {"dbrDefault", "EFI_SIGNATURE_LIST entries: the default OS recovery signatures"},
    {"dbtDefault", "EFI_SIGNATURE_LIST entries: the default time-stamp signatures"},
    {"dbxDefault", "EFI_SIGNATURE_LIST entries: the default forbidden signatures"},
};

// Like the other functions for a kind, it takes a Variable that already has its Name and
// Attributes, fills in Kind, Report and Value, and hands it back; on bad data it returns a Failure
// instead.
std::variant<DecodedVariable, Failure> LoadOptionVariable(DecodedVariable Variable,
                                                          const sim::Bytes &Data) {
  const auto Decoded = DecodeLoadOption(Data);
  if (const auto *Fault = std::get_if<Failure>(&Decoded)) {
    return InFile(*Fault);
  }
  const DecodedOption &Option = std::get<DecodedOption>(Decoded);
  Variable.Kind = "load option";
  // No attributes are passed on, as Data starts after the attribute word; the caller has stored
  // that word in Variable.Attributes.
  Variable.Report = OptionReport(Option, std::nullopt, "  ");
  Variable.Value = OptionJson(Option, std::nullopt);
  // The attributes are a field of DecodedVariable, so the key is dropped here and the value
  // describes the option's data alone.
  Variable.Value.erase("variable_attributes");
  return Variable;
}

std::variant<DecodedVariable, Failure> PathsVariable(DecodedVariable Variable,
                                                     const sim::Bytes &Data) {
  // Instances end in an end-of-instance node, the last in the end of the whole path.
  sim::MallocPool Pool;
  UINTN Size = 0;
  // The path must fill the data exactly. One that ends early, with bytes left after its end node,
  // is refused just like one that is malformed.
  if (MeasurePath(Data.data(), Data.size(), &Size) != EFI_SUCCESS || Size != Data.size()) {
    // Called for its failure message, not for its text: it tells what is wrong with the bytes. If
    // it finds no fault, the general message is used.
    const auto Text = PrintablePathText(Data, true);
    const auto *Fault = std::get_if<Failure>(&Text);
    return Failure{Variable.Name + ": " +
                   (Fault != nullptr ? Fault->Message : std::string("not a device path"))};
  }
  // Each instance on its own, closed as a whole path is.
  std::vector<std::string> Instances;
  // Nothing in the loop header advances At; AppendInstanceText moves it past the instance it has
  // written. The check above comes first so that the walk runs over a path already known to be
  // well formed and to end where the data do.
  for (UINTN At = 0; At < Data.size();) {
    const std::u16string Text = LibraryWideText([&](PoolText *Written) {
      static_cast<VOID>(AppendInstanceText(Written, Data.data(), &At, FALSE, TRUE));
    });
    // The limit applies to each instance, not to their sum. The failing one has not been stored
    // yet, so Instances.size() is its index, counted from 0 as in the report.
    if (Text.size() > MaxTextLength) {
      return Failure{
          Variable.Name + ": instance " + std::to_string(Instances.size()) + ": " +
          LibraryText([&](PoolText *Message) { AppendTextTooLong(Message, Text.size()); })};
    }
    Instances.push_back(sim::Utf8FromWide(Text));
  }
  Variable.Kind = "device paths";
  for (std::size_t Index = 0; Index < Instances.size(); ++Index) {
    Variable.Report += "  instance " + std::to_string(Index) + ": " + Instances[Index] + "\n";
  }
  Variable.Value = {{"paths", Instances}};
  return Variable;
}

// Entries is the prefix of the names listed. For "Boot", the data 01 00 00 00 give "Boot0001,
// Boot0000" in the report and [1, 0] in the JSON, in the order stored; repeated numbers are kept.
std::variant<DecodedVariable, Failure>
OrderVariable(DecodedVariable Variable, const sim::Bytes &Data, const std::string &Entries) {
  // An odd size would make the last Word read one byte past the end.
  if (Data.size() % 2 != 0) {
    return SizeFault(Variable.Name, Data.size(), "a whole number of 2-byte entries");
  }
  std::string Names;
  json Numbers = json::array();
  for (std::size_t At = 0; At < Data.size(); At += 2) {
    Names += (Names.empty() ? "" : ", ") + Numbered(Entries, Word(Data, At));
    Numbers.push_back(Word(Data, At));
  }
  Variable.Kind = "order";
  // An order list with no entries is valid: the report says "empty" and the JSON has an empty
  // array.
  Variable.Report = "  " + (Names.empty() ? std::string("empty") : Names) + "\n";
  Variable.Value = {{"order", Numbers}};
  return Variable;
}

// Serves both kinds that hold a single UINT16. The size must be exactly 2, and the name decides
// whether the number is a time or the number of a boot entry.
std::variant<DecodedVariable, Failure> WordVariable(DecodedVariable Variable,
                                                    const sim::Bytes &Data) {
  if (Data.size() != 2) {
    return SizeFault(Variable.Name, Data.size(), "the 2 of a UINT16");
  }
  const unsigned Value = Word(Data, 0);
  if (Variable.Name == "Timeout") {
    Variable.Kind = "timeout";
    Variable.Report = "  " + TimeoutText(Value) + "\n";
    Variable.Value = {{"seconds", Value}};
  } else {
    Variable.Kind = "boot entry";
    Variable.Report = "  " + Numbered("Boot", Value) + "\n";
    Variable.Value = {{"number", Value}, {"name", Numbered("Boot", Value)}};
  }
  return Variable;
}

// EFI_KEY_OPTION: KeyData (its input key count in bits 30 and 31), BootOptionCrc, BootOption,
// then that many EFI_INPUT_KEYs of a scan code and a character.
std::variant<DecodedVariable, Failure> KeyVariable(DecodedVariable Variable,
                                                   const sim::Bytes &Data) {
  // The fixed part is 4 bytes of KeyData, 4 of CRC and 2 of option number. This check has to
  // precede the exact one, since the number of keys is itself read from the data.
  if (Data.size() < 10) {
    return SizeFault(Variable.Name, Data.size(), "the 10 or more of a key option");
  }
  const std::uint32_t KeyData = DoubleWord(Data, 0);
  // The top two bits, so 0 to 3 keys; the shift leaves nothing else to mask off.
  const std::size_t Keys = KeyData >> 30;
  // Each key takes 4 bytes, so two keys need 10 + 8 = 18. Requiring the exact size also keeps the
  // reads in the loop over the keys inside the data.
  if (Data.size() != 10 + 4 * Keys) {
    return SizeFault(Variable.Name, Data.size(),
                     "the " + std::to_string(10 + 4 * Keys) + " of a key option of " +
                         std::to_string(Keys) + (Keys == 1 ? " key" : " keys"));
  }
  // In the order of KeyData's bits 8 to 13, which the loop below relies on. KeyData 0x40000300 has
  // bits 8 and 9 set and a key count of 1, so it reads "Shift+Ctrl" with one key.
  static constexpr const char *Shifts[] = {"Shift", "Ctrl", "Alt", "Logo", "Menu", "SysReq"};
  std::string Held;
  for (std::size_t Bit = 0; Bit < 6; ++Bit) {
    if ((KeyData >> (8 + Bit) & 1) != 0) {
      Held += (Held.empty() ? "" : "+") + std::string(Shifts[Bit]);
    }
  }
  char Crc[16];
  // The stored CRC is shown as it is; it isn't compared with the boot option it belongs to.
  std::snprintf(Crc, sizeof(Crc), "0x%08X", DoubleWord(Data, 4));
  json KeyList = json::array();
  std::string KeyText;
  for (std::size_t Index = 0; Index < Keys; ++Index) {
    // Keys start at offset 10, the scan code first: the key at Index 1 has its scan code at 14 and
    // its character at 16.
    const unsigned Scan = Word(Data, 10 + 4 * Index), Character = Word(Data, 12 + 4 * Index);
    char Key[48];
    std::snprintf(Key, sizeof(Key), "scan code 0x%04X, character U+%04X", Scan, Character);
    KeyText += (KeyText.empty() ? "" : "; ") + std::string(Key);
    KeyList.push_back({{"scan_code", Scan}, {"unicode_char", Character}});
  }
  const std::string Boot = Numbered("Boot", Word(Data, 8));
  Variable.Kind = "hot key";
  Variable.Report = "  boot option: " + Boot + " (CRC32 of its data " + Crc + ")\n" +
                    "  modifiers: " + (Held.empty() ? std::string("none") : Held) + "\n" +
                    "  keys: " + (KeyText.empty() ? std::string("none") : KeyText) + "\n";
  // KeyData goes out whole, so a JSON reader takes the modifiers from its bits; only the report
  // spells them out.
  Variable.Value = {{"boot_option", Word(Data, 8)},
                    {"boot_option_crc", DoubleWord(Data, 4)},
                    {"key_data", KeyData},
                    {"keys", KeyList}};
  return Variable;
}

} // namespace

// Checks the file name before it opens anything, then splits the attribute word from the data and
// hands the data to the function for the variable's kind. Each step that fails returns its own
// message.
std::variant<DecodedVariable, Failure> DecodeVariableFile(const std::string &Path) {
  const std::string File = std::filesystem::path(Path).filename().string();
  // The length of the part before the GUID, or 0 when the name doesn't have the expected form.
  // Only the last component of Path counts, so the directory can be any.
  const std::size_t NameLength = GlobalVariableNameLength(File.data(), File.size());
  if (NameLength == 0) {
    return Failure{Path + ": not a file of the global variables (its name is not <Name>-" +
                   std::string(GlobalVariableGuidName) + ")"};
  }
  const sim::FileContents Contents = sim::ReadWholeFile(Path, VariableFileLimit);
  if (!Contents.Data) {
    return Failure{Contents.Error};
  }
  const auto Split = SplitVariableFile(*Contents.Data);
  // A file too short to be split is refused here, before its attributes are read.
  if (!Split) {
    return Failure{Path + ": " + LibraryText([&](PoolText *Message) {
                     AppendShortVariableFile(Message, Contents.Data->size());
                   })};
  }
  DecodedVariable Variable;
  Variable.Name = File.substr(0, NameLength);
  Variable.Attributes = *Split->Attributes;
  const sim::Bytes &Data = Split->Data;
  // A reference into Variable, so it must not be used once Variable has been moved into one of the
  // calls below.
  const std::string &Name = Variable.Name;
  switch (KindOfVariable(Name.data(), Name.size())) {
  case VariableKind::LoadOption:
    return LoadOptionVariable(std::move(Variable), Data);
  case VariableKind::HotKey:
    return KeyVariable(std::move(Variable), Data);
  case VariableKind::DevicePaths:
    return PathsVariable(std::move(Variable), Data);
  case VariableKind::Order: {
    // Cuts the 5 letters of "Order", so "DriverOrder" gives "Driver". It is a copy made before
    // Variable, which Name refers to, is moved.
    const std::string Entries = Name.substr(0, Name.size() - 5);
    return OrderVariable(std::move(Variable), Data, Entries);
  }
  case VariableKind::Entry:
  case VariableKind::Timeout:
    return WordVariable(std::move(Variable), Data);
  case VariableKind::Other:
    break;
  }
  // Stays in place when the table has no row for the name, so an unknown variable is still
  // reported and isn't an error.
  std::string Format = "not one of the globally defined variables";
  for (const OtherVariable &Other : OtherVariables) {
    if (Name == Other.Name) {
      Format = Other.Format;
    }
  }
  Variable.Kind = "other";
  Variable.Report = "  " + sim::ByteCount(Data.size()) + ": " + Format + "\n";
  // The bytes themselves are in the JSON only; the report gives their number and the format.
  Variable.Value = {{"format", Format}, {"hex", sim::FormatHex(Data)}};
  return Variable;
}

} // namespace pathtool
