/*
 * Gives the tests child processes, temporary streams and fenced memory through the Windows API.
 * Isolating mutexes does nothing here, and a child is this same program, started with a task's
 * name as its argument.
 */
#include "tests/support/system.h"

#include <windows.h>

namespace test {

// On Windows the tests run one after the other, in one program.
void IsolateNamedMutexes() {}
void SeparateNamedMutexes(int) {}

std::filesystem::path ProgramPath() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return path;
}

bool RunInChildProcess(const ChildTask& task) {
  // The quotes keep a program path with spaces together as one argument.
  std::string command = '"' + ProgramPath().string() + "\" " + task.name;
  STARTUPINFOA startup{sizeof startup};
  PROCESS_INFORMATION child;
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &child)) {
    return false;
  }
  // Starts as a failure, so that an exit code that cannot be read does not pass for success.
  DWORD status = 1;
  WaitForSingleObject(child.hProcess, INFINITE);
  GetExitCodeProcess(child.hProcess, &status);
  CloseHandle(child.hThread);
  CloseHandle(child.hProcess);
  return status == 0;
}

// tmpfile() wants to write to the root of the drive.
std::FILE* OpenTemporaryStream() {
  wchar_t path[MAX_PATH];
  // The 0 makes the system pick a unique name and create the file; the D in the mode below deletes
  // it when the stream is closed.
  GetTempFileNameW(std::filesystem::temp_directory_path().c_str(), L"tz", 0, path);
  return _wfopen(path, L"w+bD");
}

FencedMemory::FencedMemory()
    : pages_(
          static_cast<char*>(VirtualAlloc(nullptr, 3 * kPageSize, MEM_RESERVE | MEM_COMMIT, PAGE_NOACCESS))) {
  DWORD before = 0;
  VirtualProtect(pages_, kPageSize, PAGE_READWRITE, &before);
  VirtualProtect(ReadOnly(), kPageSize, PAGE_READONLY, &before);
}

// MEM_RELEASE demands a size of 0 and frees the whole reservation.
FencedMemory::~FencedMemory() { VirtualFree(pages_, 0, MEM_RELEASE); }

}  // namespace test
