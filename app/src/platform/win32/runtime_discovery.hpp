#pragma once
// The WebView2 runtime for this process, found without Microsoft's loader: the portable
// discovery (webview/runtime_discovery.hpp) reading this process's environment, the
// registry and the disk, and the runtime's client DLL, which creates the environment.

#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/win32/webview2.hpp"

namespace ravelin {

// The program's own file.
std::optional<std::filesystem::path> program_file();

// The version of the runtime usable now ("a.b.c.d", followed by its channel's word for
// a preview channel), as the loader's presence check reports it; nothing when no
// runtime is usable.
std::optional<std::string> available_runtime_version();

// Finds the runtime afresh and asks its client DLL to create an environment in
// `data_folder` (or the folder an override imposes) with the program's options; the
// result arrives in `handler`. HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) when no runtime
// is usable.
HRESULT start_environment_creation(const wchar_t* data_folder, webview2::ICoreWebView2EnvironmentOptions* options,
                                   webview2::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);

}  // namespace ravelin
