// Case folding for A to Z alone, and the dot names.
#include "host/ascii.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

namespace {

TEST(Ascii, LowerInPlaceChangesOnlyAToZ) {
  char text[] = "AZaz@[`{\xc4\xe4";
  ascii::LowerInPlace(text, sizeof(text) - 1);
  EXPECT_STREQ(text, "azaz@[`{\xc4\xe4");
}

TEST(Ascii, EqualIgnoringCase) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  };
  const Case cases[] = {
      {"Program Files", "program files", true},
      {"", "", true},
      {"ab", "abc", false},
      {"@", "`", false},  // 0x40 and 0x60 are no letters
      {"\xc4", "\xe4", false},
      {"[", "{", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ascii::EqualIgnoringCase(c.a, std::strlen(c.a), c.b, std::strlen(c.b)), c.equal)
        << c.a << " and " << c.b;
  }
}

TEST(Ascii, ContainsLowered) {
  struct Case {
    const char* text;
    const char* fragment;
    bool contains;
  };
  const Case cases[] = {
      {"Program Files", "files", true},
      {"Program Files", "", true},
      {"", "", true},
      {"", "a", false},
      {"ab", "abc", false},
      {"0123456789ABCDEFxyz", "xyz", true},  // in the block that overlaps
      {"0123456789ABCDEFxyz", "fxy", true},  // across two blocks
      {"0123456789ABCDEFxyz", "0123456789abcdefxyz", true},
      {"0123456789ABCDEFxy", "xyz", false},
      {"`", "@", false},  // 0x40 and 0x60 are no letters
      {"[", "{", false},
      {"\xc4", "\xe4", false},
      {"a b", "ab", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ascii::ContainsLowered(c.text, std::strlen(c.text), c.fragment), c.contains)
        << c.text << " and " << c.fragment;
  }
}

// Against lower-casing the text and looking for the fragment in it, on
// texts of every length up to 40 made of a few bytes that differ only in
// bit 5 or in case, so that near-matches are everywhere.
TEST(Ascii, ContainsLoweredAgreesWithLowerCasingFirst) {
  const char alphabet[] = {'a', 'A', 'b', 'B', '@', '`', ' ', '\xc4', '\xe4', '['};
  std::mt19937 random(7);
  const auto pick = [&] { return alphabet[random() % sizeof(alphabet)]; };
  for (int round = 0; round < 20000; ++round) {
    std::string text(random() % 41, ' ');
    for (char& c : text) c = pick();
    std::string fragment(1 + random() % 4, ' ');
    for (char& c : fragment) c = ascii::Lower(pick());
    std::string lower = text;
    ascii::LowerInPlace(lower.data(), lower.size());
    ASSERT_EQ(ascii::ContainsLowered(text.data(), text.size(), fragment),
              lower.find(fragment) != std::string::npos)
        << '"' << text << "\" and \"" << fragment << '"';
  }
}

TEST(Ascii, DotNames) {
  for (const char* name : {".", ".."}) {
    EXPECT_TRUE(ascii::IsDotName(name)) << name;
    EXPECT_TRUE(ascii::IsDotName(name, std::strlen(name))) << name;
  }
  for (const char* name : {"...", ".a", "a.", "", ". "}) {
    EXPECT_FALSE(ascii::IsDotName(name)) << name;
    EXPECT_FALSE(ascii::IsDotName(name, std::strlen(name))) << name;
  }
}

}  // namespace
