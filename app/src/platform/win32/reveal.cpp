/*
 * Has the Windows shell open an item's folder with the item selected, with COM set up around the
 * calls, and returns a failed HRESULT as an error.
 */
#include "platform/win32/reveal.hpp"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include "platform/win32/system_error.hpp"

namespace ravelin {

Status reveal_with_file_manager(const std::filesystem::path& item) {
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  PIDLIST_ABSOLUTE list = nullptr;
  HRESULT result = SHParseDisplayName(item.c_str(), nullptr, &list, 0, nullptr);
  if (SUCCEEDED(result)) {
    result = SHOpenFolderAndSelectItems(list, 0, nullptr, 0);
    CoTaskMemFree(list);
  }
  // CoUninitialize balances successful set-ups only, S_FALSE (already set up) included.
  if (SUCCEEDED(com)) CoUninitialize();
  if (FAILED(result))
    return fail(os_error("cannot reveal " + narrow(item.c_str()) + ": " + system_message(static_cast<DWORD>(result)),
                         static_cast<long>(result)));
  return {};
}

}  // namespace ravelin
