// The library's entry and exit, and the C++ runtime's record of each thread's exceptions. The runtime is
// linked in, and a host that brings none of its own would otherwise have that record made at a thread's first
// exception, which may be the one of exhausted memory: when the record cannot be made, the process ends
// before any handler is looked for. So every thread has it before a call can run short.

#include "speller/library_state.h"

#ifdef _WIN32

#include <windows.h>

#include <exception>

// MinGW keeps the record in emulated thread-local storage, allocated when a thread first asks for it. This
// asks for it in the thread that loads the library and in each one started after. The runtime declares the
// question pure, so the answer has to be kept for the call to stay.
static void MakeExceptionRecord() {
  [[maybe_unused]] const volatile int uncaught = std::uncaught_exceptions();
}

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, void* process_is_ending) {
  if (reason == DLL_PROCESS_ATTACH || reason == DLL_THREAD_ATTACH) MakeExceptionRecord();
  if (reason == DLL_PROCESS_ATTACH) speller::OnLibraryLoaded();
  if (reason == DLL_PROCESS_DETACH && !process_is_ending) speller::OnLibraryUnloading();
  return TRUE;
}

#else

// NOLINTBEGIN(bugprone-reserved-identifier): a name of the runtime.
namespace __gnu_cxx {
// Gives back the runtime's reserve of memory for exceptions that find none.
void __freeres() noexcept;
}  // namespace __gnu_cxx
// NOLINTEND(bugprone-reserved-identifier)

[[gnu::constructor]] static void OnLoad() { speller::OnLibraryLoaded(); }

// The reserve of the runtime linked in would otherwise stay behind each time the library is unloaded.
[[gnu::destructor]] static void OnUnload() {
  speller::OnLibraryUnloading();
  __gnu_cxx::__freeres();
}

// This record takes the place of the runtime's own, so as to be in the initial-exec model, in which the
// loader makes it with every thread and, on loading the library, for those already running. The runtime's own
// is reached through the loader, which may have to allocate on a thread's first exception. The layout is the
// one of the C++ ABI.
namespace {

struct ExceptionRecord {
  void* caught_exceptions;
  unsigned int uncaught_exceptions;
};

[[gnu::tls_model("initial-exec")]] constinit thread_local ExceptionRecord exception_record{};

}  // namespace

// NOLINTBEGIN(bugprone-reserved-identifier): names of the runtime.
extern "C" void* __cxa_get_globals() noexcept { return &exception_record; }
extern "C" void* __cxa_get_globals_fast() noexcept { return &exception_record; }
// NOLINTEND(bugprone-reserved-identifier)

#endif
