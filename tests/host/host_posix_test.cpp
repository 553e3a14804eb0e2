// The POSIX host's directory services on real directories: what a listing
// reports, and that entering directories one after another, in the order
// a search does, always lists the directory that was asked for.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "host/host.h"
#include "tests/host/ntfs_ordered_names.h"
#include "tests/support/scratch.h"

namespace {

// name -> whether the listing called it a directory
using Listing = std::map<std::string, bool>;

Listing listing;
std::vector<std::string> listingOrder;

void Collect(const char* name, std::size_t length, bool isDirectory,
             const host::DirectoryIdentity*) {
  const std::string text(name, length);
  EXPECT_EQ(text.size(), std::char_traits<char>::length(name)) << "length and terminator agree";
  EXPECT_EQ(listing.count(text), 0u) << text << " listed twice";
  listing[text] = isDirectory;
  listingOrder.push_back(text);
}

// The current directory's entries, "." and ".." left out; with `taken`,
// those the search would take for that abbreviation.
Listing ListHere(const char* taken = nullptr) {
  listing.clear();
  listingOrder.clear();
  host::ListCurrentDirectory(Collect, taken);
  listing.erase(".");
  listing.erase("..");
  return listing;
}

class PosixHost : public testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(getcwd(saved_, sizeof(saved_)), nullptr); }
  void TearDown() override { ASSERT_EQ(chdir(saved_), 0); }
  void MakeDirectory(const std::string& relative) {
    ASSERT_EQ(mkdir((root_ + "/" + relative).c_str(), 0755), 0) << relative;
  }
  // Enters root_ + relative. What the host then lists is what it takes
  // as current; the process's working directory need not move.
  void Enter(const std::string& relative) {
    const std::string path = root_ + relative;
    ASSERT_TRUE(host::MakePathCurrent(path.c_str())) << path;
  }

  ScratchDirectory scratch_{"vtrail-host"};
  const std::string root_ = scratch_.path();
  char saved_[PATH_MAX];
};

// Only directories are handed on, links to directories among them; files,
// links to anything else and the like are not.
TEST_F(PosixHost, HandsOnDirectoriesOnly) {
  MakeDirectory("dir");
  MakeDirectory("Mixed Case 12");
  std::ofstream(root_ + "/file") << "x";
  ASSERT_EQ(symlink("dir", (root_ + "/link to dir").c_str()), 0);
  ASSERT_EQ(symlink("file", (root_ + "/link to file").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", (root_ + "/dangling").c_str()), 0);
  ASSERT_EQ(mkfifo((root_ + "/fifo").c_str(), 0644), 0);
  Enter("");
  const Listing expected = {{"dir", true}, {"Mixed Case 12", true}, {"link to dir", true}};
  EXPECT_EQ(ListHere(), expected);
}

// With an abbreviation, only the names that hold it, A to Z either case
// and every other byte as it is, links among them; the order stays NTFS
// order.
TEST_F(PosixHost, HandsOnOnlyWhatTheAbbreviationTakes) {
  for (const char* name : {"xAbY", "ab", "cab", "a b", "AB", "ba",
                           "\xc3\x84"
                           "b",
                           "\xc3\xa4"
                           "b"})
    MakeDirectory(name);
  std::ofstream(root_ + "/ab file") << "x";
  ASSERT_EQ(symlink("ba", (root_ + "/Lab link").c_str()), 0);
  ASSERT_EQ(symlink("ba", (root_ + "/other link").c_str()), 0);
  Enter("");
  ListHere("ab");
  EXPECT_EQ(listingOrder, (std::vector<std::string>{"AB", "ab", "cab", "Lab link", "xAbY"}));
  ListHere("\xc3\xa4");
  EXPECT_EQ(listingOrder, (std::vector<std::string>{"\xc3\xa4"
                                                    "b"}));
  EXPECT_EQ(ListHere("abc"), Listing{});
  EXPECT_EQ(ListHere("").size(), 10u);
}

// In the order NTFS lists a directory, whatever order the file system
// keeps: bytes compared with a to z read as A to Z, ties in byte order.
TEST_F(PosixHost, ListsInNtfsOrder) {
  const std::vector<std::string>& ordered = kNtfsOrderedNames;
  // Made in an order of their own, so that no file system hands them back
  // sorted by chance.
  for (std::size_t i = 0; i < ordered.size(); ++i) MakeDirectory(ordered[(i * 7) % ordered.size()]);
  std::ofstream(root_ + "/a file") << "x";
  Enter("");
  ListHere();
  EXPECT_EQ(listingOrder, ordered);
}

// Down, sideways, back up to a directory entered before, the same
// directory twice, and a name that begins with a name entered before: each
// listing is that of the directory just entered, in full.
TEST_F(PosixHost, ListsTheDirectoryEnteredLast) {
  for (const char* dir : {"a", "a/a1", "a/a1/deep", "a/a2", "a/b", "ab", "ab/x", "b", "b/b1"})
    MakeDirectory(dir);
  const Listing top = {{"a", true}, {"ab", true}, {"b", true}};
  const struct {
    const char* path;
    Listing entries;
  } steps[] = {
      {"", top},
      {"/a", {{"a1", true}, {"a2", true}, {"b", true}}},
      {"/a/a1", {{"deep", true}}},
      {"/a/a1/deep", {}},
      {"/a/a2", {}},
      {"/ab", {{"x", true}}},
      {"/b", {{"b1", true}}},
      {"/b", {{"b1", true}}},
      {"", top},
      {"/a/a1", {{"deep", true}}},
      {"", top},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(std::string("entered ") + step.path);
    Enter(step.path);
    EXPECT_EQ(ListHere(), step.entries);
    // A second listing without entering anything in between.
    EXPECT_EQ(ListHere(), step.entries);
  }
}

TEST_F(PosixHost, FailingToEnterKeepsTheCurrentDirectory) {
  MakeDirectory("a");
  MakeDirectory("a/inner");
  std::ofstream(root_ + "/file") << "x";
  Enter("/a");
  for (const char* missing : {"/gone", "/file", "/a/inner/gone", "/a/gone/deeper"}) {
    SCOPED_TRACE(missing);
    EXPECT_FALSE(host::MakePathCurrent((root_ + missing).c_str()));
    EXPECT_EQ(ListHere(), (Listing{{"inner", true}}));
  }
}

// A directory whose entries take many reads of the kernel's buffer, and
// are many enough to be sorted by their keys first: still every one, in
// NTFS order, also where the first eight bytes agree.
TEST_F(PosixHost, ListsEveryEntryOfALargeDirectory) {
  MakeDirectory("big");
  Listing expected;
  std::vector<std::string> names;
  const std::string padding(100, 'x');
  for (int i = 0; i < 6000; ++i) {
    // Names that differ from the first byte on, and many that agree in
    // their first eight.
    const std::string name = std::string(1, static_cast<char>((i % 3 ? 'a' : 'A') + i % 7)) +
                             (i % 2 ? "ntry " : "NTRY ") + std::to_string(i % 4000) +
                             (i < 4000 ? " " : "_") + padding;
    MakeDirectory("big/" + name);
    expected[name] = true;
    names.push_back(name);
  }
  std::ofstream(root_ + "/big/a file") << "x";
  Enter("/big");
  EXPECT_EQ(ListHere(), expected);
  const auto folded = [](std::string text) {
    for (char& c : text)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return text;
  };
  std::sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
    const std::string x = folded(a), y = folded(b);
    return x != y ? x < y : a < b;
  });
  EXPECT_EQ(listingOrder, names);
}

// Deeper than the host keeps directories open for.
TEST_F(PosixHost, EntersDeepPaths) {
  std::string path;
  for (int depth = 0; depth < 80; ++depth) {
    path += "/d" + std::to_string(depth);
    MakeDirectory(path.substr(1));
  }
  std::string at;
  for (int depth = 0; depth < 80; ++depth) {
    at += "/d" + std::to_string(depth);
    Enter(at);
    const Listing expected =
        depth + 1 < 80 ? Listing{{"d" + std::to_string(depth + 1), true}} : Listing{};
    ASSERT_EQ(ListHere(), expected) << at;
  }
  Enter("/d0/d1");
  EXPECT_EQ(ListHere(), (Listing{{"d2", true}}));
}

// /proc lies on a mount of its own below /; entered from /, it still lists
// as empty, for every name or for a fragment that some of its names hold.
TEST(PosixHostKernelFileSystems, ListAsEmptyWhenEnteredFromTheRoot) {
  char saved[PATH_MAX];
  ASSERT_NE(getcwd(saved, sizeof(saved)), nullptr);
  ASSERT_TRUE(host::MakePathCurrent("/"));
  EXPECT_EQ(ListHere().count("proc"), 1u);
  for (const char* path : {"/proc", "/proc/self", "/sys", "/sys/kernel"}) {
    for (const char* taken : {static_cast<const char*>(nullptr), "s", "1"}) {
      SCOPED_TRACE(std::string(path) + " taking " + (taken ? taken : "every name"));
      ASSERT_TRUE(host::MakePathCurrent(path));
      EXPECT_EQ(ListHere(taken), Listing{});
    }
  }
  ASSERT_TRUE(host::MakePathCurrent("/"));
  EXPECT_EQ(ListHere().count("proc"), 1u);
  ASSERT_EQ(chdir(saved), 0);
}

}  // namespace
