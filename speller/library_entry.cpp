#include "speller/library_state.h"

#ifdef _WIN32

#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, void* process_is_ending) {
  if (reason == DLL_PROCESS_ATTACH) speller::OnLibraryLoaded();
  if (reason == DLL_PROCESS_DETACH && !process_is_ending) speller::OnLibraryUnloading();
  return TRUE;
}

#else

[[gnu::constructor]] static void OnLoad() { speller::OnLibraryLoaded(); }
[[gnu::destructor]] static void OnUnload() { speller::OnLibraryUnloading(); }

#endif
