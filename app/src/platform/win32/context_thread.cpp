#include <windows.h>

#include <process.h>

#include <cerrno>
#include <system_error>

#include "port/context_thread.hpp"

namespace ravelin {

namespace {
unsigned __stdcall trampoline(void* arg) {
  (*static_cast<const std::function<void()>*>(arg))();
  return 0;
}
}  // namespace

Status run_on_context_thread(const std::function<void()>& work) {
  // The size is the thread's reserved stack, not only its first commit.
  auto handle = reinterpret_cast<HANDLE>(
      _beginthreadex(nullptr, static_cast<unsigned>(context_thread_stack), trampoline,
                     const_cast<std::function<void()>*>(&work), STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
  if (!handle)  // _beginthreadex reports through errno
    return fail("unable to create thread with 8MiB stack: " + std::generic_category().message(errno));
  // Thread names exist from Windows 10 1607 on; older systems simply have none.
  using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
  if (auto set = reinterpret_cast<SetDescription>(
          reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetThreadDescription"))))
    set(handle, L"embedded-context");
  WaitForSingleObject(handle, INFINITE);
  CloseHandle(handle);
  return {};
}

}  // namespace ravelin
