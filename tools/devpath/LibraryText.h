// Texts the device path library writes into a pool text (its explanations, its faults' words), as
// the tool prints them. Each call takes a pool of its own on the C library for the text, so it
// may be called with or without a simulated firmware in place; TakeText is for a caller that
// already has a pool in place.
#pragma once

#include "print/PoolText.h"
#include "sim/MallocPool.h"
#include "sim/Text.h"

#include <new>
#include <string>

namespace pathtool {

// The CHAR16 text Writer writes into the pool text it is given.
template <typename Writer> std::u16string LibraryWideText(Writer &&Write) {
  sim::MallocPool Pool;
  PoolText Text = {};
  Write(&Text);
  std::u16string Written(Text.Str != nullptr ? Text.Str : u"", Text.Count);
  const bool Incomplete = Text.Incomplete != FALSE;
  ReleaseText(&Text);
  if (Incomplete) {
    throw std::bad_alloc();
  }
  return Written;
}

// The same as UTF-8.
template <typename Writer> std::string LibraryText(Writer &&Write) {
  return sim::Utf8FromWide(LibraryWideText(Write));
}

// What a library call wrote into Text, up to its first NUL; Text's block is freed.
inline std::u16string TakeText(PoolText &Text) {
  std::u16string Result = sim::WideFromPointer(Text.Str);
  ReleaseText(&Text);
  return Result;
}

// A piece of a pool text as UTF-8.
inline std::string PieceText(const PoolText &Text, UINTN Start, UINTN Count) {
  return sim::Utf8FromWide(std::u16string_view(Text.Str + Start, Count));
}

} // namespace pathtool
