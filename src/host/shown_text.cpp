/*
 * Makes text fit to show on a terminal. ShownSafely walks it a byte at a time and escapes control
 * bytes. Where host::TextIsUtf8 says names are UTF-8, it lets through only whole valid characters,
 * checked by Utf8CharacterAt, and escapes every other byte above 0x7f and the C1 controls. With
 * `starts`, it also records where each input byte landed in the output.
 */
#include "host/shown_text.h"

#include <cstdint>
#include <cstring>

#include "host/host.h"

namespace {

// The control bytes with a name of their own, and their letters.
const char kNamedControls[] = "\a\b\t\n\v\f\r\x1b";
const char kControlLetters[] = "abtnvfre";

void AppendEscaped(std::string* shown, unsigned char byte) {
  // Byte 0 is left out because strchr would find the string's own terminating NUL. It comes out as
  // \x00 instead.
  const char* named = byte != 0 ? std::strchr(kNamedControls, byte) : nullptr;
  *shown += '\\';
  if (named) {
    *shown += kControlLetters[named - kNamedControls];
    return;
  }
  const char* digits = "0123456789abcdef";
  *shown += 'x';
  *shown += digits[byte >> 4];
  *shown += digits[byte & 15];
}

bool IsControl(unsigned char byte) { return byte < 0x20 || byte == 0x7f; }

}  // namespace

std::size_t Utf8CharacterAt(std::string_view text, std::size_t at, uint32_t* codePoint) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const unsigned char lead = byte(0);
  std::size_t length;
  uint32_t value;
  if (lead < 0x80) {
    *codePoint = lead;
    return 1;
  }
  // Leads 0xc0 and 0xc1 are absent because they could only start overlong two-byte forms. Example:
  // c3 a9 gives 0x03 << 6 | 0x29 = 0xe9.
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
    value = lead & 0x1f;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    value = lead & 0x0f;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    value = lead & 0x07;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xc0) != 0x80) return 0;
    value = value << 6 | (byte(i) & 0x3f);
  }
  // Indexed by length, these are the smallest values each length may carry; anything below is
  // overlong.
  const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < least[length] || (value >= 0xd800 && value <= 0xdfff) || value > 0x10ffff) return 0;
  *codePoint = value;
  return length;
}

std::string ShownSafely(std::string_view text) { return ShownSafely(text, nullptr); }

std::string ShownSafely(std::string_view text, std::vector<std::size_t>* starts) {
  const bool utf8 = host::TextIsUtf8();
  std::string shown;
  shown.reserve(text.size());
  if (starts) starts->assign(text.size() + 1, 0);
  for (std::size_t at = 0; at < text.size();) {
    if (starts) (*starts)[at] = shown.size();
    const auto lead = static_cast<unsigned char>(text[at]);
    if (IsControl(lead)) {
      AppendEscaped(&shown, lead);
      ++at;
      continue;
    }
    if (lead < 0x80 || !utf8) {
      shown += text[at++];
      continue;
    }
    uint32_t codePoint;
    const std::size_t length = Utf8CharacterAt(text, at, &codePoint);
    // U+0080 to U+009F are C1 controls, which some terminals obey.
    const bool c1 = length == 2 && lead == 0xc2 && static_cast<unsigned char>(text[at + 1]) < 0xa0;
    // Only the lead is escaped. The bytes after it are taken again on their own, so c2 85 comes
    // out as \xc2 then \x85.
    if (length == 0 || c1) {
      AppendEscaped(&shown, lead);
      ++at;
      continue;
    }
    // The continuation bytes of a kept character get the offset of its lead. For e followed by c3
    // a9, the starts are 0, 1, 1, then 3 at the end.
    if (starts)
      for (std::size_t i = 1; i < length; ++i) (*starts)[at + i] = shown.size();
    shown.append(text, at, length);
    at += length;
  }
  if (starts) starts->back() = shown.size();
  return shown;
}
