// Commas come before every member but a level's first; a key's value follows it with none.
#include "web/PageJson.h"

#include "devicepath/CheckedFormat.h"
#include "devicepath/NodeExplain.h"

namespace {

// Before a value or a key: the comma, unless it is the first of its level (or the whole JSON's
// one value).
VOID Separate(Json *Out) {
  const UINT32 Bit = 1U << Out->Depth;
  if (Out->Depth != 0 && (Out->First & Bit) == 0) {
    AppendNarrowText(&Out->Text, ",");
  }
  Out->First &= ~Bit;
}

VOID Begin(Json *Out, bool Object) {
  Separate(Out);
  AppendNarrowText(&Out->Text, Object ? "{" : "[");
  ++Out->Depth;
  const UINT32 Bit = 1U << Out->Depth;
  Out->First |= Bit;
  Out->Objects = Object ? Out->Objects | Bit : Out->Objects & ~Bit;
}

// A key's value is no member of its own: no comma before it.
VOID AfterKey(Json *Out) {
  Out->First |= 1U << Out->Depth;
}

} // namespace

VOID BeginObject(Json *Out) {
  Begin(Out, true);
}

VOID BeginArray(Json *Out) {
  Begin(Out, false);
}

VOID End(Json *Out) {
  AppendNarrowText(&Out->Text, (Out->Objects >> Out->Depth & 1) != 0 ? "}" : "]");
  --Out->Depth;
}

VOID Key(Json *Out, const CHAR8 *Name) {
  Separate(Out);
  AppendChecked(&Out->Text, "\"%a\":", Name);
  AfterKey(Out);
}

VOID String(Json *Out, const CHAR16 *Characters, UINTN Count) {
  Separate(Out);
  AppendNarrowText(&Out->Text, "\"");
  for (UINTN Index = 0; Index < Count;) {
    // The run of characters that go out as they are, as one piece.
    UINTN End = Index;
    for (; End < Count; ++End) {
      const CHAR16 Unit = Characters[End];
      const bool Pair = Unit >= 0xD800 && Unit < 0xDC00 && End + 1 < Count &&
                        Characters[End + 1] >= 0xDC00 && Characters[End + 1] < 0xE000;
      if (Pair) {
        ++End;
      } else if (Unit < 0x20 || Unit == u'"' || Unit == u'\\' ||
                 (Unit >= 0xD800 && Unit < 0xE000)) {
        break;
      }
    }
    AppendCharacters(&Out->Text, Characters + Index, End - Index);
    if (End < Count) {
      const UINT32 Unit = Characters[End];
      if (Unit == u'"' || Unit == u'\\') {
        const CHAR16 Escaped[2] = {u'\\', static_cast<CHAR16>(Unit)};
        AppendCharacters(&Out->Text, Escaped, 2);
      } else {
        AppendChecked(&Out->Text, "\\u%04X", Unit);
      }
      ++End;
    }
    Index = End;
  }
  AppendNarrowText(&Out->Text, "\"");
}

VOID NarrowString(Json *Out, const CHAR8 *Characters) {
  Separate(Out);
  AppendChecked(&Out->Text, "\"%a\"", Characters);
}

VOID Number(Json *Out, UINT64 Value) {
  Separate(Out);
  AppendChecked(&Out->Text, "%lu", Value);
}

VOID Boolean(Json *Out, bool Value) {
  Separate(Out);
  AppendNarrowText(&Out->Text, Value ? "true" : "false");
}

VOID Null(Json *Out) {
  Separate(Out);
  AppendNarrowText(&Out->Text, "null");
}

VOID HexString(Json *Out, const UINT8 *Bytes, UINTN Count) {
  Separate(Out);
  AppendNarrowText(&Out->Text, "\"");
  AppendLowerHex(&Out->Text, Bytes, Count);
  AppendNarrowText(&Out->Text, "\"");
}

VOID Embed(Json *Out, const Json *Value) {
  Separate(Out);
  AppendCharacters(&Out->Text, Value->Text.Str, Value->Text.Count);
  if (Value->Text.Incomplete) {
    Out->Text.Incomplete = TRUE;
  }
}
