// Case folding for A to Z alone, and the dot names. Every part of vtrail
// that is blind to case is blind to it this way: other bytes, including
// every byte of a multibyte character, stay as they are.
#ifndef VTRAIL_HOST_ASCII_H_
#define VTRAIL_HOST_ASCII_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace ascii {

inline char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

inline unsigned char Upper(unsigned char c) {
  return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : c;
}

inline void LowerInPlace(char* text, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) text[i] = Lower(text[i]);
}

inline bool EqualIgnoringCase(const char* a, std::size_t aLength, const char* b,
                              std::size_t bLength) {
  if (aLength != bLength) return false;
  for (std::size_t i = 0; i < aLength; ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

// Whether `text`, with A to Z read as a to z, contains `lowerFragment`
// (already lower-cased that way). Called for every name a search lists,
// most of which do not contain it: eight bytes at a time are tested for
// the fragment's first byte, and a place is compared whole only where that
// byte is found.
inline bool ContainsLowered(const char* text, std::size_t length, std::string_view lowerFragment) {
  if (lowerFragment.empty()) return true;
  if (lowerFragment.size() > length) return false;
  const auto first = static_cast<unsigned char>(lowerFragment[0]);
  // Setting bit 5 makes A to Z a to z; only a letter may be compared so.
  const unsigned char caseBit = first >= 'a' && first <= 'z' ? 0x20 : 0;
  const std::size_t last = length - lowerFragment.size();  // the last place it may start
  const auto foundIn = [&](std::size_t from, std::size_t to) {
    for (std::size_t at = from; at < to; ++at) {
      if ((static_cast<unsigned char>(text[at]) | caseBit) != first) continue;
      std::size_t i = 1;
      while (i < lowerFragment.size() && Lower(text[at + i]) == lowerFragment[i]) ++i;
      if (i == lowerFragment.size()) return true;
    }
    return false;
  };
  if (length < 8) return foundIn(0, last + 1);
  constexpr uint64_t kOnes = 0x0101010101010101u;
  constexpr uint64_t kHighs = 0x8080808080808080u;
  const uint64_t caseBits = caseBit * kOnes;
  const uint64_t firsts = first * kOnes;
  for (std::size_t block = 0; block <= last; block += 8) {
    // The last eight bytes overlap the block before rather than run past
    // the end.
    const std::size_t at = block + 8 <= length ? block : length - 8;
    uint64_t bytes;
    std::memcpy(&bytes, text + at, 8);
    const uint64_t differ = (bytes | caseBits) ^ firsts;
    if (((differ - kOnes) & ~differ & kHighs) == 0) continue;  // no byte equal
    if (foundIn(at, at + 8 <= last + 1 ? at + 8 : last + 1)) return true;
  }
  return false;
}

// "." and "..", which a listing may hold and which name no subdirectory.
inline bool IsDotName(const char* name, std::size_t length) {
  return (length == 1 && name[0] == '.') || (length == 2 && name[0] == '.' && name[1] == '.');
}

inline bool IsDotName(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

}  // namespace ascii

#endif  // VTRAIL_HOST_ASCII_H_
