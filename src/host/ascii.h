// Case folding for A to Z alone, and the dot names. Every part of vtrail
// that is blind to case is blind to it this way: other bytes, including
// every byte of a multibyte character, stay as they are.
#ifndef VTRAIL_HOST_ASCII_H_
#define VTRAIL_HOST_ASCII_H_

#include <cstddef>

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

// "." and "..", which a listing may hold and which name no subdirectory.
inline bool IsDotName(const char* name, std::size_t length) {
  return (length == 1 && name[0] == '.') || (length == 2 && name[0] == '.' && name[1] == '.');
}

inline bool IsDotName(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

}  // namespace ascii

#endif  // VTRAIL_HOST_ASCII_H_
