#pragma once
// Windows failures as the program's errors: "<what>: <the system's text> (os error N)".

#include <windows.h>

#include <string>
#include <string_view>

#include "base/error.hpp"

namespace ravelin {

// The system's description of an error code or HRESULT, without its line break.
std::string system_message(DWORD code);

Error system_error(std::string_view what, DWORD code);
inline Error last_error(std::string_view what) { return system_error(what, GetLastError()); }
inline Error hresult_error(std::string_view what, HRESULT hr) { return system_error(what, static_cast<DWORD>(hr)); }

// Text from the system's UTF-16 strings and back.
std::string narrow(const wchar_t* text);
std::wstring widen(std::string_view text);

}  // namespace ravelin
