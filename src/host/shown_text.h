// Names as the terminal shows them: a directory name is untrusted data, and
// its control bytes would move the cursor, change colours or set the
// window's title. What goes to standard output stays byte for byte.
#ifndef VTRAIL_HOST_SHOWN_TEXT_H_
#define VTRAIL_HOST_SHOWN_TEXT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The length of the valid UTF-8 character at `at` of `text`, its code
// point in *codePoint; 0 when none starts there (overlong forms,
// surrogates and values past U+10FFFF are not valid).
std::size_t Utf8CharacterAt(std::string_view text, std::size_t at, uint32_t* codePoint);

// `text` with every control byte written visibly (\e, \n, \t, \r, \a, \b,
// \f, \v, or \xHH) and, where names are UTF-8, every byte that is not part
// of a valid character, and the C1 controls U+0080 to U+009F, as \xHH. All
// else stays.
std::string ShownSafely(std::string_view text);

// The same, with where each byte of `text` went: `starts` gets
// text.size() + 1 offsets into what is shown, the last its length.
std::string ShownSafely(std::string_view text, std::vector<std::size_t>* starts);

#endif  // VTRAIL_HOST_SHOWN_TEXT_H_
