#include "host/terminal_keys.h"

namespace host {

namespace {

constexpr char kEsc = '\x1b';

TerminalEvent Key(KeyKind kind) { return TerminalEvent{kind, {}, 0}; }

// The key of a CSI sequence (Esc [ parameters final) or an SS3 one
// (Esc O final), by its final byte and first parameter.
KeyKind SequenceKey(char final, int parameter) {
  switch (final) {
    case 'A':
      return KeyKind::kUp;
    case 'B':
      return KeyKind::kDown;
    case 'H':
      return KeyKind::kHome;
    case 'F':
      return KeyKind::kEnd;
    case '~':
      switch (parameter) {
        case 1:
        case 7:
          return KeyKind::kHome;
        case 4:
        case 8:
          return KeyKind::kEnd;
        case 5:
          return KeyKind::kPageUp;
        case 6:
          return KeyKind::kPageDown;
        default:
          return KeyKind::kOther;
      }
    default:
      return KeyKind::kOther;
  }
}

// The length of the UTF-8 character that `lead` starts; 0 for a byte that
// starts none.
std::size_t CharacterLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xc2 && lead <= 0xdf) return 2;
  if (lead >= 0xe0 && lead <= 0xef) return 3;
  if (lead >= 0xf0 && lead <= 0xf4) return 4;
  return 0;
}

TerminalEvent EscapeKey(std::string_view bytes, bool moreMayCome, std::size_t* used) {
  *used = 0;
  if (bytes.size() == 1) {
    if (moreMayCome) return Key(KeyKind::kOther);
    *used = 1;
    return Key(KeyKind::kEscape);
  }
  const char second = bytes[1];
  if (second == '[' || second == 'O') {
    int parameter = 0;
    for (std::size_t at = 2; at < bytes.size(); ++at) {
      const auto c = static_cast<unsigned char>(bytes[at]);
      if (c >= 0x40 && c <= 0x7e) {
        *used = at + 1;
        return Key(SequenceKey(static_cast<char>(c), parameter));
      }
      if (c >= '0' && c <= '9') {
        if (parameter < 1000) parameter = parameter * 10 + (c - '0');
      } else if (c < 0x20 || c > 0x3f) {
        // No sequence after all: the Esc alone was a key.
        *used = 1;
        return Key(KeyKind::kEscape);
      }
    }
    if (moreMayCome) return Key(KeyKind::kOther);
    *used = bytes.size();
    return Key(KeyKind::kOther);
  }
  if (second >= '1' && second <= '9') {
    *used = 2;
    return TerminalEvent{KeyKind::kAltDigit, {}, second - '0'};
  }
  // Esc Esc, or Alt with a key the picker has no use for: the Esc is a key
  // of its own only when the next byte starts another key.
  if (second == kEsc) {
    *used = 1;
    return Key(KeyKind::kEscape);
  }
  *used = 2;
  return Key(KeyKind::kOther);
}

}  // namespace

TerminalEvent DecodeKey(std::string_view bytes, bool moreMayCome, std::size_t* used) {
  *used = 0;
  if (bytes.empty()) return Key(KeyKind::kOther);
  const auto lead = static_cast<unsigned char>(bytes[0]);
  if (lead == static_cast<unsigned char>(kEsc)) return EscapeKey(bytes, moreMayCome, used);
  if (lead < 0x20 || lead == 0x7f) {
    *used = 1;
    switch (lead) {
      case 0x03:
        return Key(KeyKind::kInterrupt);
      case '\r':
      case '\n':
        return Key(KeyKind::kEnter);
      case 0x7f:
      case 0x08:
        return Key(KeyKind::kBackspace);
      case 0x10:
        return Key(KeyKind::kUp);
      case 0x0e:
        return Key(KeyKind::kDown);
      case 0x15:
        return Key(KeyKind::kClearLine);
      default:
        return Key(KeyKind::kOther);
    }
  }
  const std::size_t length = CharacterLength(lead);
  if (length == 0) {
    *used = 1;
    return Key(KeyKind::kOther);
  }
  if (bytes.size() < length) {
    if (moreMayCome) return Key(KeyKind::kOther);
    *used = bytes.size();
    return Key(KeyKind::kOther);
  }
  for (std::size_t i = 1; i < length; ++i) {
    if ((static_cast<unsigned char>(bytes[i]) & 0xc0) != 0x80) {
      *used = i;
      return Key(KeyKind::kOther);
    }
  }
  *used = length;
  return TerminalEvent{KeyKind::kText, std::string(bytes.substr(0, length)), 0};
}

}  // namespace host
