// The NTFS order as a pure unit: names in, names out.
#include "host/ntfs_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "tests/host/ntfs_ordered_names.h"
#include "tests/support/text.h"

namespace {

std::vector<std::string> Sorted(const std::vector<std::string>& names) {
  host::NtfsOrderedNames ordered;
  for (const std::string& name : names) ordered.Add(name.data(), name.size());
  ordered.Sort();
  std::vector<std::string> out;
  for (const auto& name : ordered.names) out.emplace_back(ordered.At(name), name.length);
  return out;
}

// The order written out plainly: every byte with a to z read as A to Z,
// then plain bytes.
bool ReferenceBefore(const std::string& a, const std::string& b) {
  const auto folded = [](std::string text) {
    for (char& c : text)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return text;
  };
  const std::string x = folded(a), y = folded(b);
  const auto bytes = [](const std::string& text) {
    return std::vector<unsigned char>(text.begin(), text.end());
  };
  return x != y ? bytes(x) < bytes(y) : bytes(a) < bytes(b);
}

const std::vector<std::string>& kOrdered = kNtfsOrderedNames;

TEST(NtfsOrder, SortsATable) {
  std::vector<std::string> shuffled = kOrdered;
  std::mt19937 random(7);
  for (int round = 0; round < 20; ++round) {
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    EXPECT_EQ(Sorted(shuffled), kOrdered);
  }
  EXPECT_EQ(Sorted({}), std::vector<std::string>{});
}

TEST(NtfsOrder, ListedBeforeAgreesWithTheTable) {
  for (std::size_t i = 0; i < kOrdered.size(); ++i) {
    for (std::size_t j = 0; j < kOrdered.size(); ++j) {
      const std::string& a = kOrdered[i];
      const std::string& b = kOrdered[j];
      EXPECT_EQ(host::ListedBefore(a.data(), a.size(), b.data(), b.size()), i < j)
          << a << " and " << b;
    }
  }
}

// A directory large enough to be sorted by its keys first, with many names
// that agree in their first eight bytes and some that differ only in case.
TEST(NtfsOrder, LargeListingsSortedByKeysAgree) {
  const unsigned seed = TestSeed();
  SCOPED_TRACE("VTRAIL_TEST_SEED=" + std::to_string(seed));
  std::mt19937 random(seed);
  const std::string alphabet = "aAbB_zZ\x7f\x80\xff";
  std::vector<std::string> names;
  for (int i = 0; i < 9000; ++i) {
    std::string name = i % 2 ? "Project " : "PROJECT ";
    if (i % 3 == 0) name.clear();
    for (int n = 1 + static_cast<int>(random() % 12); n > 0; --n)
      name += alphabet[random() % alphabet.size()];
    names.push_back(name);
  }
  std::vector<std::string> expected = names;
  std::stable_sort(expected.begin(), expected.end(), ReferenceBefore);
  EXPECT_EQ(Sorted(names), expected);
}

}  // namespace
