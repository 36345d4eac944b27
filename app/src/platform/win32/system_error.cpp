/*
 * Turns Windows error codes into the program's errors and converts text between the system's
 * UTF-16 and UTF-8. system_error builds its message on system_message, which in turn uses narrow.
 */
#include "platform/win32/system_error.hpp"

#include <cstdio>

#include "base/utf16.hpp"

namespace ravelin {

std::string system_message(DWORD code) {
  // The system allocates the buffer and stores its address here, hence the cast below and
  // LocalFree. On failure it stays null, which LocalFree accepts.
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
      reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message = length ? narrow(text) : "unknown error";
  LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
    message.pop_back();
  return message;
}

Error system_error(std::string_view what, DWORD code) {
  // HRESULTs read better in hexadecimal, plain error codes in decimal.
  char number[16];
  // 5 prints as "5", 0x80070005 as "0x80070005"; the longest form takes 11 bytes with its
  // terminator.
  std::snprintf(number, sizeof number, code > 0xFFFF ? "0x%08lX" : "%lu", static_cast<unsigned long>(code));
  return {std::string(what) + ": " + system_message(code) + " (os error " + number + ")", code};
}

std::string narrow(const wchar_t* text) {
  if (!text) return {};
  return utf16_to_utf8(std::u16string_view(reinterpret_cast<const char16_t*>(text)));
}

std::wstring widen(std::string_view text) {
  const std::u16string wide = utf8_to_utf16(text);
  return std::wstring(wide.begin(), wide.end());
}

}  // namespace ravelin
