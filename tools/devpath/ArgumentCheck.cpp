// The node texts are found as the library's path walker finds them ("/" joins nodes, a lone ","
// is an end of instance, parentheses nest), and the arguments are split at every "," as the
// library's argument splitter splits them.
#include "ArgumentCheck.h"

#include "LibraryText.h"

#include "base/ServiceTables.h"
#include "devicepath/PathText.h"
#include "devicepath/Scanners.h"
#include "devicepath/Tables.h"
#include "sim/Text.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

namespace pathtool {
namespace {

struct Argument {
  std::u16string Text;
  std::size_t Index; // in the whole text
};

struct NodeText {
  std::u16string Keyword;
  std::vector<Argument> Arguments;
  std::size_t Start;
  std::size_t End;
};

bool IsKeywordCharacter(char16_t Character) {
  return (Character >= u'A' && Character <= u'Z') || (Character >= u'a' && Character <= u'z') ||
         (Character >= u'0' && Character <= u'9') || Character == u'-';
}

// The keyword nodes of a text the library has read, each with its arguments.
std::vector<NodeText> KeywordNodes(const std::u16string &Text) {
  std::vector<NodeText> Nodes;
  std::size_t Index = 0;
  bool AfterSlash = false;
  while (Index < Text.size()) {
    if (!AfterSlash && Text[Index] == u',') {
      ++Index;
      continue;
    }
    std::size_t Open = Index;
    while (Open < Text.size() && IsKeywordCharacter(Text[Open])) {
      ++Open;
    }
    std::size_t End = Open;
    if (Open > Index && Open < Text.size() && Text[Open] == u'(') {
      std::size_t Depth = 0;
      do {
        Depth += Text[End] == u'(' ? 1 : 0;
        Depth -= Text[End] == u')' ? 1 : 0;
        ++End;
      } while (Depth != 0 && End < Text.size());
      NodeText Node{Text.substr(Index, Open - Index), {}, Index, End};
      std::size_t From = Open + 1;
      for (std::size_t At = From; At <= End - 1; ++At) {
        if (At == End - 1 || Text[At] == u',') {
          Node.Arguments.push_back({Text.substr(From, At - From), From});
          From = At + 1;
        }
      }
      Nodes.push_back(std::move(Node));
    } else {
      while (End < Text.size() && Text[End] != u'/' && Text[End] != u',') {
        ++End;
      }
    }
    Index = End;
    AfterSlash = Index < Text.size() && Text[Index] == u'/';
    Index += AfterSlash ? 1 : 0;
  }
  return Nodes;
}

// A keyword and its arguments as the converter wrote them; no keyword for a text without "(".
struct Written {
  std::u16string Keyword;
  std::vector<std::u16string> Arguments;
};

Written SplitWritten(const std::u16string &Text) {
  Written Result;
  const std::size_t Open = Text.find(u'(');
  if (Open == std::u16string::npos || Text.empty() || Text.back() != u')') {
    return Result;
  }
  Result.Keyword = Text.substr(0, Open);
  std::size_t From = Open + 1;
  for (std::size_t At = From; At < Text.size(); ++At) {
    if (At == Text.size() - 1 || Text[At] == u',') {
      Result.Arguments.push_back(Text.substr(From, At - From));
      From = At + 1;
    }
  }
  return Result;
}

std::u16string ConvertNode(const std::vector<std::uint8_t> &Node, bool Shortcuts) {
  PoolText Text = {};
  NodeToText(&Text, reinterpret_cast<const DevicePathNode *>(Node.data()), FALSE,
             Shortcuts ? TRUE : FALSE);
  return TakeText(Text);
}

// A number as TextToNumber reads it (decimal, or hexadecimal after 0x), read to its end but for
// blanks after it, without overflow.
std::optional<UINTN> WholeNumber(const std::u16string &Text) {
  std::size_t Ahead = 0;
  while (Ahead < Text.size() && Text[Ahead] == u' ') {
    ++Ahead;
  }
  while (Ahead < Text.size() && Text[Ahead] == u'0') {
    ++Ahead;
  }
  const bool Hex = Ahead < Text.size() && (Text[Ahead] == u'x' || Text[Ahead] == u'X');
  // A number begins with a digit; blanks alone are an empty argument.
  const std::size_t First = Text.find_first_not_of(u" \t");
  if (First == std::u16string::npos || !IsDecimalDigit(Text[First])) {
    return std::nullopt;
  }
  const CHAR16 *End = nullptr;
  UINTN Value = 0;
  const EFI_STATUS Status =
      Hex ? ScanHex(Text.c_str(), &End, &Value) : ScanDecimal(Text.c_str(), &End, &Value);
  if (Status != EFI_SUCCESS || End == nullptr) {
    return std::nullopt;
  }
  for (const CHAR16 *Rest = End; *Rest != 0; ++Rest) {
    if (!IsBlank(*Rest)) {
      return std::nullopt;
    }
  }
  return Value;
}

// A hexadecimal number as HexTextValue reads it, read to its end but for blanks after it.
std::optional<UINTN> WholeHexNumber(const std::u16string &Text) {
  const CHAR16 *End = nullptr;
  UINTN Value = 0;
  if (ScanHex(Text.c_str(), &End, &Value) != EFI_SUCCESS || End == nullptr || End == Text.c_str()) {
    return std::nullopt;
  }
  for (const CHAR16 *Rest = End; *Rest != 0; ++Rest) {
    if (!IsBlank(*Rest)) {
      return std::nullopt;
    }
  }
  return Value;
}

// Blanks alone, like nothing at all, are an argument not given.
bool IsEmpty(const std::u16string &Text) {
  return Text.find_first_not_of(u" \t") == std::u16string::npos;
}

bool OnlyOf(const std::u16string &Text, std::u16string_view Allowed) {
  return Text.find_first_not_of(Allowed) == std::u16string::npos;
}

bool IsHexRun(const std::u16string &Text) {
  return !Text.empty() && OnlyOf(Text, u"0123456789abcdefABCDEF");
}

bool LooksLikeGuid(const std::u16string &Text) {
  return Text.size() == 36 && Text[8] == u'-' && Text[13] == u'-' && Text[18] == u'-' &&
         Text[23] == u'-';
}

std::optional<EFI_GUID> WholeGuid(const std::u16string &Text) {
  EFI_GUID Guid = {};
  if (Text.size() != 36 || ParseGuidText(Text.c_str(), &Guid) != EFI_SUCCESS) {
    return std::nullopt;
  }
  return Guid;
}

constexpr std::u16string_view Ipv4Characters = u"0123456789./";
constexpr std::u16string_view Ipv6Characters = u"0123456789abcdefABCDEF:/";

std::optional<EFI_IPv4_ADDRESS> WholeIpv4(const std::u16string &Text) {
  EFI_IPv4_ADDRESS Address = {};
  if (!OnlyOf(Text, Ipv4Characters) || ParseIpv4Text(Text.c_str(), &Address) != EFI_SUCCESS) {
    return std::nullopt;
  }
  return Address;
}

std::optional<EFI_IPv6_ADDRESS> WholeIpv6(const std::u16string &Text) {
  EFI_IPv6_ADDRESS Address = {};
  if (!OnlyOf(Text, Ipv6Characters) || Text.find(u':') == std::u16string::npos ||
      ParseIpv6Text(Text.c_str(), &Address) != EFI_SUCCESS) {
    return std::nullopt;
  }
  return Address;
}

bool EqualIgnoringCase(const std::u16string &Left, const std::u16string &Right) {
  if (Left.size() != Right.size()) {
    return false;
  }
  for (std::size_t Index = 0; Index < Left.size(); ++Index) {
    const auto Fold = [](char16_t Character) {
      return Character >= u'a' && Character <= u'z' ? static_cast<char16_t>(Character - 32)
                                                    : Character;
    };
    if (Fold(Left[Index]) != Fold(Right[Index])) {
      return false;
    }
  }
  return true;
}

// A word the converter writes in place of a number (UDP, DHCP, GPT, PNP0A03): a letter that is no
// hex digit makes it so.
bool IsWordLike(const std::u16string &Text) {
  bool Letter = false;
  for (char16_t Character : Text) {
    if (!IsKeywordCharacter(Character)) {
      return false;
    }
    Letter = Letter || (!IsHexDigit(Character) && !IsDecimalDigit(Character) && Character != u'-');
  }
  return Letter;
}

std::string Narrow(const std::u16string &Text) {
  return sim::Utf8FromWide(Text);
}

std::string Upper(const std::u16string &Text) {
  std::string Result;
  for (char16_t Character : Text) {
    Result.push_back(
        static_cast<char>(Character >= u'a' && Character <= u'z' ? Character - 32 : Character));
  }
  return Result;
}

// A field whose argument is bytes in hex (an address, a serial number, a generic node's data).
bool IsByteField(const NodeField *Field) {
  return Field != nullptr &&
         (Field->Source == FieldSource::HexBytes ||
          (Field->Source == FieldSource::Custom &&
           (Field->Kind == FieldKind::Bytes || Field->Kind == FieldKind::BytesRest)));
}

// What an argument should have been, judged from what the converter wrote for it.
std::string Expected(const std::u16string &Given, const std::u16string &Wrote,
                     const NodeField *Field) {
  std::u16string Digits;
  for (char16_t Character : Given) {
    if (Character != u':' && Character != u'-') {
      Digits.push_back(Character);
    }
  }
  if (IsHexRun(Wrote) && Digits.size() != Given.size() && IsHexRun(Digits) &&
      Digits.size() == Wrote.size()) {
    return "write it as " + std::to_string(Wrote.size()) + " hex digits, " + Upper(Digits);
  }
  if (LooksLikeGuid(Wrote)) {
    if (!Given.empty() && Given.front() == u'{') {
      return "expected a GUID, 8-4-4-4-12 hex digits, without braces";
    }
    return "expected a GUID, 8-4-4-4-12 hex digits";
  }
  if (WholeIpv4(Wrote)) {
    return "expected an IPv4 address, four numbers from 0 to 255 joined by dots";
  }
  if (WholeIpv6(Wrote)) {
    return "expected an IPv6 address, groups of hex digits joined by colons";
  }
  if (Field != nullptr && Field->Source == FieldSource::Hex) {
    return "expected a hex number, with or without 0x (it reads as " + Narrow(Wrote) + ")";
  }
  if (IsByteField(Field)) {
    return Field->Width != 0 && Field->Source == FieldSource::HexBytes
               ? "expected " + std::to_string(2 * Field->Width) + " hex digits"
               : std::string("expected hex digits, two a byte");
  }
  if (WholeNumber(Wrote)) {
    if (WholeNumber(Given)) {
      return "the number does not fit its field: it reads as " + Narrow(Wrote);
    }
    return "expected a number, decimal or 0x hex";
  }
  if (IsHexRun(Wrote)) {
    return "expected " + std::to_string(Wrote.size()) + " hex digits";
  }
  if (IsWordLike(Wrote)) {
    return "expected a number or a word as devpath writes it (it reads as \"" + Narrow(Wrote) +
           "\")";
  }
  return "it reads as \"" + Narrow(Wrote) + "\"";
}

// Whether Given, the argument typed, means what the converter wrote back for it.
bool SameArgument(const std::u16string &Given, const std::u16string &Wrote,
                  const NodeField *Field) {
  if (IsEmpty(Given) || EqualIgnoringCase(Given, Wrote)) {
    return true;
  }
  // A text the converter writes between quotes (a serial number) is read without them too.
  if (Wrote.size() >= 2 && Wrote.front() == u'"' && Wrote.back() == u'"' &&
      Given == Wrote.substr(1, Wrote.size() - 2)) {
    return true;
  }
  // Bytes in hex are their digits: 010 is not 10.
  if (IsByteField(Field)) {
    return false;
  }
  // A field read as hexadecimal takes 1000 as 0x1000.
  const bool Hex = Field != nullptr && Field->Source == FieldSource::Hex;
  if (const auto Number = Hex ? WholeHexNumber(Given) : WholeNumber(Given)) {
    if (const auto Back = WholeNumber(Wrote)) {
      return *Number == *Back;
    }
    return IsWordLike(Wrote);
  }
  if (const auto Guid = WholeGuid(Given)) {
    const auto Back = WholeGuid(Wrote);
    return Back && std::memcmp(&*Guid, &*Back, sizeof(EFI_GUID)) == 0;
  }
  if (const auto Address = WholeIpv4(Given)) {
    const auto Back = WholeIpv4(Wrote);
    return Back && std::memcmp(Address->Addr, Back->Addr, sizeof(Address->Addr)) == 0;
  }
  if (const auto Address = WholeIpv6(Given)) {
    const auto Back = WholeIpv6(Wrote);
    return Back && std::memcmp(Address->Addr, Back->Addr, sizeof(Address->Addr)) == 0;
  }
  return false;
}

// The name of argument Index of a keyword, from its description; empty when it has none.
std::string ArgumentName(const NodeDescription *Kind, std::size_t Index) {
  if (Kind == nullptr) {
    return {};
  }
  const std::vector<std::string> Names = ArgumentNames(*Kind);
  if (Index < Names.size()) {
    return Names[Index];
  }
  // A list ("ADR...") takes every argument from its place on.
  if (!Names.empty() && Names.back().ends_with("...")) {
    return Names.back().substr(0, Names.back().size() - 3);
  }
  return {};
}

// How many arguments a keyword reads, when its description says; a list reads any number.
std::optional<std::size_t> ArgumentCount(const NodeDescription *Kind) {
  if (Kind == nullptr) {
    return std::nullopt;
  }
  if (Kind->Arguments != nullptr) {
    const std::string_view All = Kind->Arguments;
    if (All.ends_with("...")) {
      return std::nullopt;
    }
    return All.empty() ? 0 : static_cast<std::size_t>(std::count(All.begin(), All.end(), ',')) + 1;
  }
  std::size_t Count = 0;
  for (std::size_t Field = 0; Field < Kind->FieldCount; ++Field) {
    Count += node_description_checks::ReadsArgument(Kind->Fields[Field].Source) ? 1 : 0;
  }
  return Count;
}

// The field argument Index fills, where the description says: the fields read from the text, in
// order, or the field of the argument's name.
const NodeField *FieldAt(const NodeDescription *Kind, std::size_t Index) {
  if (Kind == nullptr) {
    return nullptr;
  }
  const std::string Name = ArgumentName(Kind, Index);
  std::size_t Reading = 0;
  for (std::size_t Field = 0; Field < Kind->FieldCount; ++Field) {
    const NodeField &Each = Kind->Fields[Field];
    if (Kind->Arguments != nullptr
            ? Name == Each.Name
            : node_description_checks::ReadsArgument(Each.Source) && Reading++ == Index) {
      return &Each;
    }
  }
  return nullptr;
}

std::string Describe(const NodeText &Node, const NodeDescription *Kind, std::size_t Index) {
  const std::string Name = ArgumentName(Kind, Index);
  return Narrow(Node.Keyword) + " argument " + std::to_string(Index + 1) +
         (Name.empty() ? "" : " (" + Name + ")") + " \"" + Narrow(Node.Arguments[Index].Text) +
         "\"";
}

std::optional<UINTN> LargestOf(std::size_t Width) {
  return Width >= 8 ? ~UINTN{0} : (UINTN{1} << (8 * Width)) - 1;
}

// An argument held to the field its description says it fills, for a node whose text the
// converter writes under another keyword. Fields whose text the kind's own code reads (words,
// names, lists) are judged by that code alone.
std::optional<std::string> FieldFault(const NodeField &Field, const std::u16string &Given) {
  switch (Field.Source) {
  case FieldSource::Number:
  case FieldSource::Number64:
  case FieldSource::Hex: {
    const auto Value =
        Field.Source == FieldSource::Hex ? WholeHexNumber(Given) : WholeNumber(Given);
    if (!Value) {
      return Field.Source == FieldSource::Hex ? "expected a hex number"
                                              : "expected a number, decimal or 0x hex";
    }
    const std::size_t Width = Field.Source == FieldSource::Number64 ? 8 : Field.Width;
    if (*Value > *LargestOf(Width)) {
      return "the number does not fit its " + std::to_string(Width) + "-byte field";
    }
    return std::nullopt;
  }
  case FieldSource::Guid:
    if (!WholeGuid(Given)) {
      return "expected a GUID, 8-4-4-4-12 hex digits";
    }
    return std::nullopt;
  case FieldSource::HexBytes:
    if (!IsHexRun(Given) || Given.size() != 2 * std::size_t{Field.Width}) {
      return "expected " + std::to_string(2 * Field.Width) + " hex digits";
    }
    return std::nullopt;
  default:
    return std::nullopt;
  }
}

// The generic keywords: a type and a subtype of one byte each, then the data in hex.
std::optional<std::string> GenericFault(const NodeDescription &Kind, std::size_t Index,
                                        const std::u16string &Given) {
  const std::size_t Numbers = (Kind.Flags & KindTypeFromText) != 0 ? 2 : 1;
  if (Index < Numbers) {
    const auto Value = WholeNumber(Given);
    if (!Value) {
      return "expected a number, decimal or 0x hex";
    }
    return *Value > 0xFF ? std::optional<std::string>("the number does not fit its 1-byte field")
                         : std::nullopt;
  }
  if (Index == Numbers && (!IsHexRun(Given) || Given.size() % 2 != 0)) {
    return "expected hex digits, two a byte";
  }
  return std::nullopt;
}

std::optional<ArgumentFault> CheckByDescription(const NodeText &Node, const NodeDescription *Kind) {
  if (Kind == nullptr) {
    return std::nullopt;
  }
  std::vector<const NodeField *> Fields;
  if (Kind->Arguments == nullptr) {
    for (std::size_t Field = 0; Field < Kind->FieldCount; ++Field) {
      if (node_description_checks::ReadsArgument(Kind->Fields[Field].Source)) {
        Fields.push_back(&Kind->Fields[Field]);
      }
    }
  }
  const bool Generic = (Kind->Flags & KindSubTypeFromText) != 0;
  for (std::size_t Index = 0; Index < Node.Arguments.size(); ++Index) {
    const std::u16string &Given = Node.Arguments[Index].Text;
    if (IsEmpty(Given)) {
      continue;
    }
    std::optional<std::string> Fault;
    if (Generic) {
      Fault = GenericFault(*Kind, Index, Given);
    } else if (Index < Fields.size()) {
      Fault = FieldFault(*Fields[Index], Given);
    }
    if (Fault) {
      return ArgumentFault{Node.Arguments[Index].Index, Describe(Node, Kind, Index),
                           "is not read whole: " + *Fault};
    }
  }
  return std::nullopt;
}

std::optional<ArgumentFault> CheckNode(const std::u16string &Text, const NodeText &Node) {
  const std::u16string Alone = Text.substr(Node.Start, Node.End - Node.Start);
  DevicePathNode *Built = nullptr;
  UINTN Position = 0;
  if (TextToNode(Alone.c_str(), &Built, &Position) != EFI_SUCCESS) {
    return std::nullopt;
  }
  const auto *Start = reinterpret_cast<const std::uint8_t *>(Built);
  const std::vector<std::uint8_t> Bytes(Start, Start + Position);
  BootServicesPtr->FreePool(Built);
  const NodeDescription *Kind = FindKeywordDescription(Node.Keyword.c_str());
  // The converter's text under the keyword given, with shortcuts or without.
  std::optional<Written> Back;
  for (const bool Shortcuts : {false, true}) {
    Written Candidate = SplitWritten(ConvertNode(Bytes, Shortcuts));
    if (Candidate.Keyword == Node.Keyword) {
      Back = std::move(Candidate);
      break;
    }
  }
  if (!Back) {
    return CheckByDescription(Node, Kind);
  }
  const std::optional<std::size_t> Reads = ArgumentCount(Kind);
  for (std::size_t Index = 0; Index < Node.Arguments.size(); ++Index) {
    const std::u16string &Given = Node.Arguments[Index].Text;
    if (IsEmpty(Given)) {
      continue;
    }
    if (Index >= Back->Arguments.size()) {
      const std::size_t Count = Reads.value_or(Back->Arguments.size());
      const std::string Arguments =
          std::to_string(Count) + (Count == 1 ? " argument" : " arguments");
      return ArgumentFault{
          Node.Arguments[Index].Index, Describe(Node, Kind, Index),
          "is not read: " + Narrow(Node.Keyword) +
              (Reads ? " takes " + Arguments : " reads no more than " + Arguments + " here")};
    }
    const std::u16string &Wrote = Back->Arguments[Index];
    const NodeField *Field = FieldAt(Kind, Index);
    if (!SameArgument(Given, Wrote, Field)) {
      return ArgumentFault{Node.Arguments[Index].Index, Describe(Node, Kind, Index),
                           "is not read whole: " + Expected(Given, Wrote, Field)};
    }
  }
  return std::nullopt;
}

} // namespace

std::vector<std::string> ArgumentNames(const NodeDescription &Kind) {
  std::vector<std::string> Names;
  if (Kind.Arguments != nullptr) {
    std::string_view All = Kind.Arguments;
    while (!All.empty()) {
      const std::size_t Comma = All.find(',');
      Names.emplace_back(All.substr(0, Comma));
      All = Comma == std::string_view::npos ? std::string_view() : All.substr(Comma + 1);
    }
    return Names;
  }
  for (std::size_t Field = 0; Field < Kind.FieldCount; ++Field) {
    if (node_description_checks::ReadsArgument(Kind.Fields[Field].Source)) {
      Names.emplace_back(Kind.Fields[Field].Name);
    }
  }
  return Names;
}

std::optional<ArgumentFault> CheckArguments(const std::u16string &Text) {
  for (const NodeText &Each : KeywordNodes(Text)) {
    if (auto Fault = CheckNode(Text, Each)) {
      return Fault;
    }
  }
  return std::nullopt;
}

} // namespace pathtool
