// The JSON text the module hands the page: objects, arrays, strings and numbers written one after
// another into a pool text, commas put where they belong.
//
//   Json Out = {};
//   BeginObject(&Out);
//   Key(&Out, "offset"); Number(&Out, 12);          {"offset":12,"kind":"Pci"}
//   Key(&Out, "kind"); NarrowString(&Out, "Pci");
//   End(&Out);
//
// A string's characters go out as they are, but for the quote, the backslash, the C0 controls
// and a lone surrogate, which are escaped (\u001b, \ud800): JSON.parse gives back every CHAR16.
#pragma once

#include "print/PoolText.h"

// Levels are bits of a word: 32 deep at most, far more than the page's texts nest.
struct Json {
  PoolText Text;
  UINT32 Depth;
  UINT32 First;   // a bit a level: nothing written in it yet
  UINT32 Objects; // a bit a level: an object, not an array
};

VOID BeginObject(Json *Out);
VOID BeginArray(Json *Out);
VOID End(Json *Out); // the object or array last begun
VOID Key(Json *Out, const CHAR8 *Name);
VOID String(Json *Out, const CHAR16 *Characters, UINTN Count);
VOID NarrowString(Json *Out, const CHAR8 *Characters);
VOID Number(Json *Out, UINT64 Value);
VOID Boolean(Json *Out, bool Value);
VOID Null(Json *Out);
// A string of the text Write appends to a pool text of its own.
template <typename Writer> VOID WrittenString(Json *Out, Writer &&Write) {
  PoolText Written = {};
  Write(&Written);
  String(Out, Written.Str, Written.Count);
  if (Written.Incomplete) {
    Out->Text.Incomplete = TRUE;
  }
  ReleaseText(&Written);
}
// A whole value written into a JSON of its own (Value's text), as the next value.
VOID Embed(Json *Out, const Json *Value);
// Lowercase hex of the bytes, as a string.
VOID HexString(Json *Out, const UINT8 *Bytes, UINTN Count);
