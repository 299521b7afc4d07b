/*
 * Calls Run with the executable's full path and the console set to UTF-8 output.
 */
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tools/tzelko_check/check.h"

int wmain(int argc, wchar_t** argv) {
  std::wstring program(UNICODE_STRING_MAX_CHARS, L'\0');
  program.resize(GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size())));

  // In text mode, a Ctrl-Z in piped text would end it.
  if (!_isatty(_fileno(stdin))) _setmode(_fileno(stdin), _O_BINARY);

  // The console can outlive this process, so its former code page is put back after Run.
  const UINT code_page = GetConsoleOutputCP();
  SetConsoleOutputCP(CP_UTF8);
  const int status = Run(program, std::vector<std::filesystem::path>(argv + 1, argv + argc));
  SetConsoleOutputCP(code_page);
  return status;
}
