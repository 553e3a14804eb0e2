// The configuration's skip patterns against whole paths: names at any
// level, anchored and unanchored paths, * and ? within one name, ** across
// names, and case as the platform resolves names.
#include "host/skip_patterns.h"

#include <gtest/gtest.h>

#include "host/host.h"

namespace {

struct Case {
  const char* pattern;
  const char* path;
  bool matches;
};

TEST(SkipPatterns, OnPosixPaths) {
  const Case cases[] = {
      {"node_modules", "/home/u/app/node_modules", true},
      {"node_modules", "/node_modules", true},
      {"node_modules", "/home/u/node_modules2", false},
      {"node_*", "/a/node_x", true},
      {"node_?", "/a/node_xy", false},
      {"*", "/a/b", true},
      {"/mnt/*", "/mnt/nas", true},
      {"/mnt/*", "/mnt/nas/deep", false},  // below it: never entered anyway
      {"/mnt/*", "/home/mnt/nas", false},
      {"*/deadmnt", "/mnt/deadmnt", true},
      {"*/deadmnt", "/a/b/deadmnt", true},
      {"*/deadmnt", "/deadmnt", false},
      {"/srv/**/cache", "/srv/cache", false},
      {"/srv/**/cache", "/srv/a/cache", true},
      {"/srv/**/cache", "/srv/a/b/c/cache", true},
      {"/srv/**", "/srv/a/b", true},
      {"a/*/c", "/x/a/b/c", true},
      {"a/*/c", "/x/a/b/d/c", false},
      {"a/**/c", "/x/a/b/d/c", true},
      {"Cache", "/home/cache", false},  // POSIX names keep their case
      {"/a/b?", "/a/b/", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(host::PatternMatches(c.pattern, c.path, '/', false), c.matches)
        << c.pattern << " against " << c.path;
}

TEST(SkipPatterns, OnWindowsPaths) {
  const Case cases[] = {
      {"D:\\backup", "D:\\backup", true},
      {"d:\\BACKUP", "D:\\backup", true},  // case-blind for A to Z
      {"D:\\backup", "E:\\backup", false},
      {"D:\\backup", "D:\\backup\\x", false},
      {"\\backup", "D:\\backup", false},  // anchored at a separator: a path with no drive
      {"backup", "E:\\data\\Backup", true},
      {"*\\obj", "C:\\src\\obj", true},
      {"C:\\**\\bin", "C:\\a\\b\\bin", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(host::PatternMatches(c.pattern, c.path, '\\', true), c.matches)
        << c.pattern << " against " << c.path;
}

}  // namespace

// The platform facts the patterns' own list reads, for this test alone.
namespace host {
const char kPathSeparator = '/';
const bool kNamesKeepCase = true;
}  // namespace host
