/*
 * Sorts a listing's names into NTFS order and answers single comparisons in that order. Each name
 * gets a 64-bit key from its first eight bytes, upper-cased and big-endian, so comparing keys as
 * integers compares those bytes; names whose keys agree are compared from byte eight on.
 */
#include "host/ntfs_order.h"

#include <algorithm>
#include <cstring>

#include "host/ascii.h"

namespace host {

namespace {

uint64_t KeyOf(const char* name, std::size_t length) {
  uint64_t key = 0;
  for (std::size_t i = 0; i < 8; ++i)
    key = key << 8 | (i < length ? ascii::Upper(static_cast<unsigned char>(name[i])) : 0);
  return key;
}

// The comparison past the keys, which hold the first eight bytes.
bool BeforeFrom(std::size_t from, const char* a, std::size_t aLength, const char* b,
                std::size_t bLength) {
  const auto* x = reinterpret_cast<const unsigned char*>(a);
  const auto* y = reinterpret_cast<const unsigned char*>(b);
  const std::size_t common = std::min(aLength, bLength);
  for (std::size_t i = from; i < common; ++i) {
    if (ascii::Upper(x[i]) != ascii::Upper(y[i])) return ascii::Upper(x[i]) < ascii::Upper(y[i]);
  }
  // When the names are equal case-blind over their common length, the shorter comes first; at
  // equal length plain bytes decide, so "A" comes before "a".
  if (aLength != bLength) return aLength < bLength;
  return std::memcmp(x, y, aLength) < 0;
}

}  // namespace

bool ListedBefore(const char* a, std::size_t aLength, const char* b, std::size_t bLength) {
  return BeforeFrom(0, a, aLength, b, bLength);
}

void NtfsOrderedNames::Add(const char* name, std::size_t length,
                           const DirectoryIdentity* linkTarget) {
  const auto offset = static_cast<uint32_t>(text.size());
  // Text only grows, so targets arrive in rising offset order, as lower_bound in LinkTargetOf
  // needs; Sort moves names, not targets.
  if (linkTarget) linkTargets.push_back({offset, *linkTarget});
  names.push_back({KeyOf(name, length), offset, static_cast<uint32_t>(length)});
  // The terminating NUL is copied too, so name[length] must be readable.
  text.insert(text.end(), name, name + length + 1);
}

const DirectoryIdentity* NtfsOrderedNames::LinkTargetOf(const Name& name) const {
  if (linkTargets.empty()) return nullptr;
  const auto found = std::lower_bound(
      linkTargets.begin(), linkTargets.end(), name.offset,
      [](const LinkTarget& target, uint32_t offset) { return target.offset < offset; });
  return found != linkTargets.end() && found->offset == name.offset ? &found->identity : nullptr;
}

void NtfsOrderedNames::Clear() {
  text.clear();
  names.clear();
  linkTargets.clear();
}

// A large directory is sorted on its keys by four counting passes over 16
// bits each, which costs a few operations a name where comparing costs some
// dozens; only names whose first eight bytes agree are then compared whole.
void NtfsOrderedNames::Sort() {
  const auto before = [this](const Name& a, const Name& b) {
    if (a.key != b.key) return a.key < b.key;
    return BeforeFrom(8, At(a), a.length, At(b), b.length);
  };
  if (names.size() < 4096) {
    std::sort(names.begin(), names.end(), before);
    return;
  }
  sorted.resize(names.size());
  for (int shift = 0; shift < 64; shift += 16) {
    // Digit d is counted at d + 1, so after the prefix sums counts[d] is the first slot for d:
    // with three names of digit 0, digit 1 starts at 3.
    counts.assign(65537, 0);
    for (const Name& name : names) ++counts[((name.key >> shift) & 0xffff) + 1];
    for (std::size_t digit = 1; digit < counts.size(); ++digit) counts[digit] += counts[digit - 1];
    // Each pass keeps the order of equal digits, so the last pass leaves the keys fully sorted,
    // and four swaps leave them in names.
    for (const Name& name : names) sorted[counts[(name.key >> shift) & 0xffff]++] = name;
    names.swap(sorted);
  }
  for (std::size_t start = 0; start < names.size();) {
    std::size_t end = start + 1;
    while (end < names.size() && names[end].key == names[start].key) ++end;
    if (end - start > 1) std::sort(names.begin() + start, names.begin() + end, before);
    start = end;
  }
}

}  // namespace host
