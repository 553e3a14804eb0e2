#include "tests/support/text.h"

#include <cstdlib>

bool IsUtf8(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    unsigned low = 0x80, high = 0xbf;  // the range of the second byte
    if (byte < 0x80) {
      length = 1;
    } else if (byte >= 0xc2 && byte <= 0xdf) {
      length = 2;
    } else if (byte >= 0xe0 && byte <= 0xef) {
      length = 3;
      if (byte == 0xe0) low = 0xa0;
      if (byte == 0xed) high = 0x9f;
    } else if (byte >= 0xf0 && byte <= 0xf4) {
      length = 4;
      if (byte == 0xf0) low = 0x90;
      if (byte == 0xf4) high = 0x8f;
    } else {
      return false;
    }
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if (k == 1 ? (next < low || next > high) : (next >> 6) != 2) return false;
    }
    i += length;
  }
  return true;
}

unsigned TestSeed() {
  const char* seedText = std::getenv("VTRAIL_TEST_SEED");
  return seedText ? static_cast<unsigned>(std::strtoul(seedText, nullptr, 10))
                  : std::random_device{}();
}

std::string RandomName(std::mt19937& random, const std::string& special, int maxLength) {
  std::string name;
  const int length = 1 + static_cast<int>(random() % static_cast<unsigned>(maxLength));
  for (int k = 0; k < length; ++k) {
    const char c =
        random() % 2 ? special[random() % special.size()] : static_cast<char>(1 + random() % 255);
    name += c == '/' ? '_' : c;
  }
  if (name == "." || name == "..") name += "x";
  return name;
}
