// Case folding for A to Z alone, and the dot names.
#include "host/ascii.h"

#include <gtest/gtest.h>

#include <cstring>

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
