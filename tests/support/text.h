// Facts about texts that the tests of the shells need.
#ifndef VTRAIL_TESTS_SUPPORT_TEXT_H_
#define VTRAIL_TESTS_SUPPORT_TEXT_H_

#include <string>

// Whether the bytes are UTF-8 as a strict decoder takes them: no overlong
// forms, no surrogates, nothing past U+10FFFF.
bool IsUtf8(const std::string& text);

#endif  // VTRAIL_TESTS_SUPPORT_TEXT_H_
