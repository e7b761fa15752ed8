// Each line is cut into its offset, its bytes and its text column by the rules of its form; the
// bytes are pairs of hex digits, and nothing else may stand where they do.
#include "HexDump.h"

#include <optional>

namespace hexdump {
namespace {

bool IsHex(char Character) {
  return (Character >= '0' && Character <= '9') || (Character >= 'a' && Character <= 'f') ||
         (Character >= 'A' && Character <= 'F');
}

int HexValue(char Character) {
  return Character <= '9' ? Character - '0' : (Character | 0x20) - 'a' + 10;
}

bool AllHex(std::string_view Text) {
  for (char Character : Text) {
    if (!IsHex(Character)) {
      return false;
    }
  }
  return !Text.empty();
}

std::optional<std::size_t> HexNumber(std::string_view Text) {
  if (!AllHex(Text) || Text.size() > 16) {
    return std::nullopt;
  }
  std::size_t Value = 0;
  for (char Character : Text) {
    Value = Value << 4 | static_cast<std::size_t>(HexValue(Character));
  }
  return Value;
}

std::vector<std::string_view> Words(std::string_view Text) {
  std::vector<std::string_view> Found;
  std::size_t At = 0;
  while (At < Text.size()) {
    while (At < Text.size() && (Text[At] == ' ' || Text[At] == '\t')) {
      ++At;
    }
    std::size_t End = At;
    while (End < Text.size() && Text[End] != ' ' && Text[End] != '\t') {
      ++End;
    }
    if (End > At) {
      Found.push_back(Text.substr(At, End - At));
    }
    At = End;
  }
  return Found;
}

// Hex digits with blanks anywhere between whole bytes' digits, appended as bytes.
bool AppendDigits(std::string_view Text, std::vector<std::uint8_t> &Bytes) {
  std::string Digits;
  for (char Character : Text) {
    if (Character == ' ' || Character == '\t') {
      continue;
    }
    if (!IsHex(Character)) {
      return false;
    }
    Digits.push_back(Character);
  }
  if (Digits.size() % 2 != 0) {
    return false;
  }
  for (std::size_t Index = 0; Index < Digits.size(); Index += 2) {
    Bytes.push_back(
        static_cast<std::uint8_t>(HexValue(Digits[Index]) << 4 | HexValue(Digits[Index + 1])));
  }
  return true;
}

// "00000010: " or "00000010  ": an offset of at least seven hex digits, then the separator.
std::optional<std::size_t> LeadingOffset(std::string_view Line, std::string_view Separator) {
  const std::size_t End = Line.find(Separator);
  if (End == std::string_view::npos || End < 7) {
    return std::nullopt;
  }
  return HexNumber(Line.substr(0, End));
}

bool IsOdLine(std::string_view Line) {
  if (Line.empty() || Line[0] != ' ') {
    return false;
  }
  const std::vector<std::string_view> Found = Words(Line);
  for (std::string_view Word : Found) {
    if (Word.size() != 2 || !AllHex(Word)) {
      return false;
    }
  }
  return !Found.empty();
}

std::string_view WithoutLineEnd(std::string_view Line) {
  while (!Line.empty() && (Line.back() == '\r' || Line.back() == '\n')) {
    Line.remove_suffix(1);
  }
  return Line;
}

std::string Offset(std::size_t Value) {
  return "0x" + [&] {
    std::string Text;
    do {
      Text.insert(Text.begin(), "0123456789abcdef"[Value & 0xF]);
      Value >>= 4;
    } while (Value != 0);
    return Text;
  }();
}

struct Reader {
  Form Shape;
  Dump Result;
  std::vector<std::uint8_t> Previous; // hexdump -C: the line a "*" repeats
  bool Repeating = false;
  bool Ended = false; // hexdump -C: the closing offset was read

  std::optional<std::string> OffsetAt(std::size_t Offset_) {
    if (Repeating) {
      // The lines a "*" stands for, up to this offset.
      if (Previous.empty() || Offset_ < Result.Bytes.size() ||
          (Offset_ - Result.Bytes.size()) % Previous.size() != 0) {
        return "the offset " + Offset(Offset_) + " does not follow the repeated line";
      }
      while (Result.Bytes.size() < Offset_) {
        Result.Bytes.insert(Result.Bytes.end(), Previous.begin(), Previous.end());
      }
      Repeating = false;
    }
    if (Offset_ != Result.Bytes.size()) {
      return "the offset " + Offset(Offset_) + " does not follow the " +
             std::to_string(Result.Bytes.size()) + " bytes before it";
    }
    return std::nullopt;
  }

  std::optional<std::string> Read(std::string_view Line) {
    if (Ended) {
      return std::string("a line after the closing offset");
    }
    const std::size_t Before = Result.Bytes.size();
    switch (Shape) {
    case Form::Plain:
      if (!AppendDigits(Line, Result.Bytes)) {
        return std::string("expected hex digits, two a byte");
      }
      return std::nullopt;
    case Form::Xxd: {
      const auto At = LeadingOffset(Line, ": ");
      if (!At) {
        return std::string("expected an offset and \": \" as xxd writes them");
      }
      if (auto Fault = OffsetAt(*At)) {
        return Fault;
      }
      // The bytes end where two blanks set off the text column.
      std::string_view Rest = Line.substr(Line.find(": ") + 2);
      Rest = Rest.substr(0, Rest.find("  "));
      if (!AppendDigits(Rest, Result.Bytes)) {
        return std::string("expected groups of hex digits after the offset");
      }
      return std::nullopt;
    }
    case Form::HexdumpCanonical: {
      if (Line == "*") {
        if (Previous.empty() || Repeating) {
          return std::string("a \"*\" without a line before it to repeat");
        }
        Repeating = true;
        return std::nullopt;
      }
      std::vector<std::string_view> Found = Words(Line.substr(0, Line.find('|')));
      if (Found.empty() || Found[0].size() < 7) {
        return std::string("expected an offset as hexdump -C writes it");
      }
      const auto At = HexNumber(Found[0]);
      if (!At) {
        return std::string("expected an offset as hexdump -C writes it");
      }
      if (auto Fault = OffsetAt(*At)) {
        return Fault;
      }
      if (Found.size() == 1) {
        Ended = true;
        return std::nullopt;
      }
      for (std::size_t Index = 1; Index < Found.size(); ++Index) {
        if (Found[Index].size() != 2 || !AppendDigits(Found[Index], Result.Bytes)) {
          return "expected a byte as two hex digits, not \"" + std::string(Found[Index]) + "\"";
        }
      }
      Previous.assign(Result.Bytes.begin() + static_cast<std::ptrdiff_t>(Before),
                      Result.Bytes.end());
      return std::nullopt;
    }
    case Form::OdBytes:
      if (Line == "*") {
        return std::string("a \"*\" stands for repeated lines od does not count without "
                           "offsets: run od -v -An -tx1");
      }
      if (!IsOdLine(Line)) {
        return std::string("expected bytes as od -An -tx1 writes them, two hex digits each");
      }
      AppendDigits(Line, Result.Bytes);
      return std::nullopt;
    }
    return std::nullopt;
  }
};

} // namespace

Form FormOfFirstLine(std::string_view Line) {
  Line = WithoutLineEnd(Line);
  if (LeadingOffset(Line, ": ")) {
    return Form::Xxd;
  }
  const std::vector<std::string_view> Found = Words(Line.substr(0, Line.find('|')));
  if (Found.size() >= 2 && Found[0].size() >= 7 && HexNumber(Found[0]) && Line.find("  ") == 8) {
    return Form::HexdumpCanonical;
  }
  if (IsOdLine(Line)) {
    return Form::OdBytes;
  }
  return Form::Plain;
}

std::variant<Dump, Fault> ReadHexDump(std::string_view Text) {
  std::optional<Reader> Lines;
  std::size_t Number = 0;
  while (!Text.empty()) {
    ++Number;
    const std::size_t End = Text.find('\n');
    const std::string_view Line = WithoutLineEnd(Text.substr(0, End));
    Text = End == std::string_view::npos ? std::string_view() : Text.substr(End + 1);
    if (Line.find_first_not_of(" \t") == std::string_view::npos) {
      continue;
    }
    if (!Lines) {
      Lines.emplace(Reader{FormOfFirstLine(Line), {}, {}, false, false});
      Lines->Result.Shape = Lines->Shape;
    }
    if (auto Problem = Lines->Read(Line)) {
      return Fault{Number, std::string(FormName(Lines->Shape)) + " dump: " + *Problem};
    }
  }
  if (!Lines) {
    return Dump{Form::Plain, {}};
  }
  if (Lines->Repeating) {
    return Fault{Number, "hexdump -C dump: a \"*\" without the offset that ends it"};
  }
  return std::move(Lines->Result);
}

const char *FormName(Form Shape) {
  switch (Shape) {
  case Form::Plain:
    break;
  case Form::Xxd:
    return "xxd";
  case Form::HexdumpCanonical:
    return "hexdump -C";
  case Form::OdBytes:
    return "od -An -tx1";
  }
  return "xxd -p";
}

} // namespace hexdump
