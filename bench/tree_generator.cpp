/*
 * Builds directory trees that come out the same every run. GenerateTree and GenerateRootShapedTree
 * make a root, then Populate recurses through fanOuts holding an open descriptor per level and
 * creates children with mkdirat under names from GeneratedName. Each child's seed comes from its
 * parent's seed and its index, so the names depend only on the fan-outs. Any failed call ends the
 * process through Fail.
 */
#include "bench/tree_generator.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// splitmix64: small, fast, and the same on every machine.
unsigned long long NextRandom(unsigned long long* state) {
  // The state grows by a fixed odd step on every call, so one seed always yields the same
  // sequence.
  unsigned long long z = (*state += 0x9e3779b97f4a7c15ull);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}

// Prints the errno of the failed call together with the name, then exits with status 1, so callers
// need no error path.
[[noreturn]] void Fail(const char* what, const std::string& name) {
  std::fprintf(stderr, "tree generator: %s \"%s\": %s\n", what, name.c_str(), std::strerror(errno));
  std::exit(1);
}

// Builds the levels below the open directory `parentFd`; with
// `leafLinks`, the deepest directories get their two links.
void Populate(int parentFd, const std::string& parentName, const std::vector<int>& fanOuts,
              std::size_t depth, unsigned long long seed, bool leafLinks) {
  // A leaf. With empty fanOuts the root itself is the leaf.
  if (depth == fanOuts.size()) {
    if (leafLinks &&
        (symlinkat(".", parentFd, "X11") != 0 || symlinkat("../..", parentFd, "up") != 0))
      Fail("cannot link in", parentName);
    return;
  }
  for (int i = 0; i < fanOuts[depth]; ++i) {
    // Unsigned arithmetic wraps without error. From the root's seed 1, child 0 gets 1000004 and
    // child 1 gets 1000005.
    const unsigned long long childSeed = seed * 1000003ull + static_cast<unsigned long long>(i) + 1;
    const std::string name = GeneratedName(childSeed, i);
    if (mkdirat(parentFd, name.c_str(), 0755) != 0) Fail("cannot make", parentName + "/" + name);
    // Nothing goes below a last-level directory unless links are wanted, so it is not opened.
    if (depth + 1 == fanOuts.size() && !leafLinks) continue;
    const int fd = openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) Fail("cannot open", parentName + "/" + name);
    Populate(fd, parentName + "/" + name, fanOuts, depth + 1, childSeed, leafLinks);
    close(fd);
  }
}

}  // namespace

std::string GeneratedName(unsigned long long seed, int index) {
  static const char* const kSyllables[] = {"ba", "ke", "lo", "mi", "nu",  "ra",  "so",  "ti",
                                           "ve", "wa", "do", "fe", "gu",  "hi",  "py",  "ce",
                                           "an", "el", "or", "us", "ter", "mon", "dal", "vin"};
  constexpr int kSyllableCount = sizeof(kSyllables) / sizeof(kSyllables[0]);
  unsigned long long state = seed;
  std::string name;
  // Words and syllables per word each range from 1 to 3. Bits 8 and up of `shape` choose the case:
  // 0 means all small, 1 or 2 a capital first letter, 3 all capitals.
  const int words = 1 + static_cast<int>(NextRandom(&state) % 3);
  for (int w = 0; w < words; ++w) {
    if (w > 0) name += ' ';
    const unsigned long long shape = NextRandom(&state);
    const int syllables = 1 + static_cast<int>(shape % 3);
    const std::size_t start = name.size();
    for (int s = 0; s < syllables; ++s) name += kSyllables[NextRandom(&state) % kSyllableCount];
    // Capitalised, all capitals, or all small letters.
    const int capitals = static_cast<int>((shape >> 8) % 4);
    for (std::size_t k = start; k < name.size(); ++k) {
      const bool upper = capitals == 3 || (capitals >= 1 && k == start);
      // Every syllable is ASCII small letters, and subtracting 32 gives the capital.
      if (upper) name[k] = static_cast<char>(name[k] - 32);
    }
  }
  // A digit or two inside some names; the index, last and after a blank,
  // keeps siblings apart.
  if (NextRandom(&state) % 2) name += std::to_string(NextRandom(&state) % 100);
  // The index is the last word, so two siblings cannot share a name even when their random parts
  // match.
  name += ' ';
  name += std::to_string(index);
  return name;
}

void GenerateTree(const std::string& root, const std::vector<int>& fanOuts) {
  // mkdir fails when `root` exists, so a tree is never built into an existing directory.
  if (mkdir(root.c_str(), 0755) != 0) Fail("cannot make", root);
  const int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) Fail("cannot open", root);
  Populate(fd, root, fanOuts, 0, 1, false);
  close(fd);
}

void GenerateRootShapedTree(const std::string& root, const std::vector<int>& fanOuts) {
  if (mkdir(root.c_str(), 0755) != 0) Fail("cannot make", root);
  const std::string usr = root + "/usr";
  if (mkdir(usr.c_str(), 0755) != 0) Fail("cannot make", usr);
  // The relative target resolves inside `root`, so lib leads to the same subtree as usr.
  if (symlink("usr", (root + "/lib").c_str()) != 0) Fail("cannot link", root + "/lib");
  const int fd = open(usr.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) Fail("cannot open", usr);
  Populate(fd, usr, fanOuts, 0, 1, true);
  close(fd);
}
