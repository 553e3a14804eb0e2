// Names in the order NTFS lists them: bytes compared with a to z read as
// A to Z, ties in byte order. Shared by the unit test of the order and the
// POSIX host's test on real directories.
#ifndef VTRAIL_TESTS_HOST_NTFS_ORDERED_NAMES_H_
#define VTRAIL_TESTS_HOST_NTFS_ORDERED_NAMES_H_

#include <string>
#include <vector>

inline const std::vector<std::string> kNtfsOrderedNames = {"!bang",
                                                           "1",
                                                           "AB",
                                                           "Ab",
                                                           "ab",
                                                           "abc",
                                                           "abcdefgh",
                                                           "abcdefghI",
                                                           "abcdefghi",
                                                           "abcdefghij",
                                                           "B",
                                                           "b2",
                                                           "project1",
                                                           "project2",
                                                           "Z",
                                                           "zz",
                                                           "_under",
                                                           "{",
                                                           "\xc3\xa9t\xc3\xa9",
                                                           "\xff"};

#endif  // VTRAIL_TESTS_HOST_NTFS_ORDERED_NAMES_H_
