#include "platform/file.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <vector>

#include "platform/windows/wide.h"

namespace platform {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

using FileHandle = std::unique_ptr<void, decltype([](HANDLE handle) { CloseHandle(handle); })>;

FileHandle open_regular(const std::wstring& name, DWORD access, DWORD disposition = OPEN_EXISTING,
                        DWORD attributes = FILE_ATTRIBUTE_NORMAL, SECURITY_ATTRIBUTES* security = nullptr) {
  HANDLE handle = CreateFileW(name.c_str(), access, kShareAll, security, disposition, attributes, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  FileHandle file(handle);
  if (GetFileType(handle) != FILE_TYPE_DISK) return nullptr;
  return file;
}

HANDLE handle_of(std::FILE* file) { return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file))); }

bool write_durably(const FileHandle& file, std::string_view bytes) {
  DWORD written = 0;
  return WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
         written == bytes.size() && FlushFileBuffers(file.get());
}

bool create(const std::wstring& name, std::string_view bytes, DWORD attributes,
            SECURITY_ATTRIBUTES* security) {
  FileHandle file = open_regular(name, GENERIC_WRITE, CREATE_NEW, attributes, security);
  if (!file) return false;
  if (write_durably(file, bytes)) return true;
  file.reset();
  DeleteFileW(name.c_str());
  return false;
}

// The name of an existing file once every link has been followed; empty when there is no such file.
std::wstring final_name(Path path) {
  const FileHandle file = open_regular(to_wide(path), GENERIC_READ);
  if (!file) return {};
  const std::wstring name = query_path(
      [&](wchar_t* buffer, DWORD size) { return GetFinalPathNameByHandleW(file.get(), buffer, size, 0); });
  // Some drivers cannot tell, and have no links either.
  return name.empty() ? to_wide(path) : name;
}

// Empty on a file system without access lists.
std::vector<BYTE> access_list_of(const std::wstring& name) {
  DWORD size = 0;
  GetFileSecurityW(name.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &size);
  std::vector<BYTE> descriptor(size);
  if (!GetFileSecurityW(name.c_str(), DACL_SECURITY_INFORMATION, descriptor.data(), size, &size)) return {};
  return descriptor;
}

}  // namespace

constinit const std::u16string_view kFolderSeparators = u"\\/";

std::u16string absolute_path(Path path) {
  const std::wstring name = to_wide(path);
  const std::wstring full = query_path(
      [&](wchar_t* buffer, DWORD size) { return GetFullPathNameW(name.c_str(), size, buffer, nullptr); });
  return from_wide(full.empty() ? name : full);
}

bool file_exists(Path path) { return GetFileAttributesW(to_wide(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

Access file_access(Path path) {
  const std::wstring name = to_wide(path);
  const DWORD attributes = GetFileAttributesW(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return Access::none;
  // A file that another program has open just now has not lost its rights.
  const auto permits = [&](DWORD access) {
    return open_regular(name, access) || GetLastError() == ERROR_SHARING_VIOLATION;
  };
  if (!(attributes & FILE_ATTRIBUTE_READONLY) && permits(GENERIC_WRITE)) return Access::write;
  return permits(GENERIC_READ) ? Access::read : Access::none;
}

File open_for_reading(Path path) {
  FileHandle handle = open_regular(to_wide(path), GENERIC_READ);
  if (!handle) return nullptr;
  const int descriptor =
      _open_osfhandle(reinterpret_cast<std::intptr_t>(handle.get()), _O_RDONLY | _O_NOINHERIT);
  if (descriptor < 0) return nullptr;
  static_cast<void>(handle.release());
  File file(_fdopen(descriptor, "rb"));
  if (!file) _close(descriptor);
  return file;
}

std::optional<std::uint64_t> file_size(std::FILE* file) {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(handle_of(file), &size)) return std::nullopt;
  return size.QuadPart;
}

bool create_file(Path path, std::string_view bytes) {
  return create(to_wide(path), bytes, FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool append_to_file(Path path, std::string_view bytes) {
  const FileHandle file = open_regular(to_wide(path), GENERIC_WRITE);
  LARGE_INTEGER old_size;
  if (!file || !SetFilePointerEx(file.get(), {}, &old_size, FILE_END)) return false;
  if (write_durably(file, bytes)) return true;
  if (SetFilePointerEx(file.get(), old_size, nullptr, FILE_BEGIN)) SetEndOfFile(file.get());
  return false;
}

// ReplaceFileW would carry the permissions over by itself, but it can fail with neither file under the name.
bool replace_file(Path path, std::string_view bytes) {
  const std::wstring target = final_name(path);
  const DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  std::vector<BYTE> access_list = access_list_of(target);
  SECURITY_ATTRIBUTES security{sizeof security, access_list.empty() ? nullptr : access_list.data(), FALSE};

  const std::wstring draft = target.substr(0, target.find_last_of(L"\\/") + 1) + L"tzelko2-" +
                             std::to_wstring(GetCurrentThreadId()) + L'-' + std::to_wstring(GetTickCount());
  if (!create(draft, bytes, attributes & ~FILE_ATTRIBUTE_READONLY, &security)) return false;
  if (MoveFileExW(draft.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return true;
  DeleteFileW(draft.c_str());
  return false;
}

std::span<const std::uint8_t> map_file(std::FILE* file, std::size_t length) {
  const FileHandle mapping(CreateFileMappingW(handle_of(file), nullptr, PAGE_READONLY, 0, 0, nullptr));
  const void* view = mapping ? MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, length) : nullptr;
  if (view) return {static_cast<const std::uint8_t*>(view), length};
  errno = GetLastError() == ERROR_NOT_ENOUGH_MEMORY ? ENOMEM : EIO;
  return {};
}

bool unmap_file(std::span<const std::uint8_t> view) { return UnmapViewOfFile(view.data()) != FALSE; }

}  // namespace platform
