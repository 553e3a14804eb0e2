// Texts on Win32: the ANSI code page (UTF-8 wherever the manifest is
// honoured) and UTF-16.
#ifndef VTRAIL_HOST_TEXT_WIN32_H_
#define VTRAIL_HOST_TEXT_WIN32_H_

#include <windows.h>

#include <string>
#include <string_view>

namespace host {

inline bool IsAscii(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// A text in the ANSI code page as UTF-16; empty when it is not valid there
// and `flags` holds MB_ERR_INVALID_CHARS.
inline std::wstring Widened(std::string_view text, DWORD flags = 0) {
  const int length = static_cast<int>(text.size());
  const int units = MultiByteToWideChar(CP_ACP, flags, text.data(), length, nullptr, 0);
  if (units <= 0) return L"";
  std::wstring wide(static_cast<std::size_t>(units), L'\0');
  MultiByteToWideChar(CP_ACP, flags, text.data(), length, wide.data(), units);
  return wide;
}

}  // namespace host

#endif  // VTRAIL_HOST_TEXT_WIN32_H_
