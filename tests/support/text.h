// Facts about texts that the tests of the shells need.
#ifndef VTRAIL_TESTS_SUPPORT_TEXT_H_
#define VTRAIL_TESTS_SUPPORT_TEXT_H_

#include <random>
#include <string>

// Whether the bytes are UTF-8 as a strict decoder takes them: no overlong
// forms, no surrogates, nothing past U+10FFFF.
bool IsUtf8(const std::string& text);

// The seed of a property test: VTRAIL_TEST_SEED when set, so that a run
// can be repeated, else a fresh one. The test shows it on failure.
unsigned TestSeed();

// A directory name of 1 to maxLength bytes: half of them from `special`,
// the bytes that mean something to a shell, half any byte but NUL; '/' is
// written as '_', and a name of dots gets an x.
std::string RandomName(std::mt19937& random, const std::string& special, int maxLength);

#endif  // VTRAIL_TESTS_SUPPORT_TEXT_H_
