// The text that fuzz input bytes stand for, as the text targets read them: UTF-8 where it is
// valid, and a byte that is not as the character of its value, so that every input is a text and
// a random byte costs no more than a letter. Header only, compiled into each target that reads
// text: the conversion's comparisons are then untraced with the target's own, as they are not
// the code under test.
#pragma once

#include <utf8.h>

#include <cstdint>
#include <iterator>
#include <span>
#include <string>

namespace fuzz_support {

inline std::u16string WideFromFuzzBytes(std::span<const std::uint8_t> Bytes) {
  std::u16string Wide;
  Wide.reserve(Bytes.size());
  const std::uint8_t *Valid = Bytes.data();
  const std::uint8_t *const End = Bytes.data() + Bytes.size();
  while (Valid != End) {
    const std::uint8_t *const Invalid = utf8::find_invalid(Valid, End);
    utf8::unchecked::utf8to16(Valid, Invalid, std::back_inserter(Wide));
    if (Invalid == End) {
      break;
    }
    Wide.push_back(*Invalid);
    Valid = Invalid + 1;
  }
  return Wide;
}

} // namespace fuzz_support
