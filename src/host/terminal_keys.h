// Keys as a POSIX terminal sends them: bytes, escape sequences for the
// keys that type nothing, UTF-8 for those that do.
#ifndef VTRAIL_HOST_TERMINAL_KEYS_H_
#define VTRAIL_HOST_TERMINAL_KEYS_H_

#include <cstddef>
#include <string_view>

#include "host/terminal.h"

namespace host {

// The first key in `bytes`, with the number of bytes it took in *used.
// While `moreMayCome`, a beginning that could still grow into a longer key
// (a lone Esc, part of a sequence or of a character) takes nothing: *used
// is 0 and the caller reads on. Bytes that make no key are taken as kOther.
TerminalEvent DecodeKey(std::string_view bytes, bool moreMayCome, std::size_t* used);

}  // namespace host

#endif  // VTRAIL_HOST_TERMINAL_KEYS_H_
