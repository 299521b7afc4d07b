#include "platform/file.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <utility>
#include <vector>

#include "platform/retry.h"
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

bool write_durably(HANDLE file, std::string_view bytes) {
  DWORD written = 0;
  return WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
         written == bytes.size() && FlushFileBuffers(file);
}

bool append_durably(HANDLE file, std::string_view bytes) {
  LARGE_INTEGER old_size;
  if (!SetFilePointerEx(file, {}, &old_size, FILE_END)) return false;
  if (write_durably(file, bytes)) return true;
  if (SetFilePointerEx(file, old_size, nullptr, FILE_BEGIN)) SetEndOfFile(file);
  return false;
}

// Gives the new file, still open, or null after a failure.
FileHandle create(const std::wstring& name, std::string_view bytes, DWORD attributes,
                  SECURITY_ATTRIBUTES* security) {
  FileHandle file = open_regular(name, GENERIC_READ | GENERIC_WRITE, CREATE_NEW, attributes, security);
  if (!file || write_durably(file.get(), bytes)) return file;
  file.reset();
  DeleteFileW(name.c_str());
  return nullptr;
}

// The name of an open file once every link has been followed.
std::wstring final_name_of(HANDLE file, Path path) {
  const std::wstring name = query_path(
      [&](wchar_t* buffer, DWORD size) { return GetFinalPathNameByHandleW(file, buffer, size, 0); });
  // Some drivers cannot tell, and have no links either.
  return name.empty() ? to_wide(path) : name;
}

// Empty when there is no such file.
std::wstring final_name(Path path) {
  const FileHandle file = open_regular(to_wide(path), GENERIC_READ);
  return file ? final_name_of(file.get(), path) : std::wstring();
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
  return static_cast<bool>(create(to_wide(path), bytes, FILE_ATTRIBUTE_NORMAL, nullptr));
}

bool append_to_file(Path path, std::string_view bytes) {
  const FileHandle file = open_regular(to_wide(path), GENERIC_WRITE);
  return file && append_durably(file.get(), bytes);
}

// Gives the draft, still open, which takes the target's name once `rename` is done. The draft has the
// target's attributes and access list. A failed rename removes the draft.
template <class Rename>
FileHandle replace_by(const std::wstring& target, const std::wstring& draft, std::string_view bytes,
                      Rename rename) {
  const DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return nullptr;
  std::vector<BYTE> access_list = access_list_of(target);
  SECURITY_ATTRIBUTES security{sizeof security, access_list.empty() ? nullptr : access_list.data(), FALSE};
  FileHandle file = create(draft, bytes, attributes & ~FILE_ATTRIBUTE_READONLY, &security);
  if (!file || rename(file.get())) return file;
  DeleteFileW(draft.c_str());
  return nullptr;
}

bool move_over(const std::wstring& from, const std::wstring& to) {
  return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
}

// ReplaceFileW would carry the permissions over by itself, but it can fail with neither file under the name.
bool replace_file(Path path, std::string_view bytes) {
  const std::wstring target = final_name(path);
  const std::wstring draft = target.substr(0, target.find_last_of(L"\\/") + 1) + L"tzelko2-" +
                             std::to_wstring(GetCurrentThreadId()) + L'-' + std::to_wstring(GetTickCount());
  return static_cast<bool>(
      replace_by(target, draft, bytes, [&](HANDLE) { return move_over(draft, target); }));
}

// Windows renames no file over one that any process has open, and a lock needs an open handle. So a change
// that replaces its file first puts the new one, locked, under the old name and kReplacementSuffix, where
// the others see that it is coming. Then it lets go of the old file and renames the new one over it as soon
// as nobody has the old one open. Whoever gets the lock on the old file meanwhile lets go of it again.
namespace {

constexpr std::wstring_view kReplacementSuffix = L".tzelko2-next";
constexpr std::chrono::seconds kLongestRenameWait{5};

// One byte far past the end of any file: the bytes that a lock covers cannot be read or written by others.
constexpr DWORD kLockedByteHigh = 0x7FFFFFFF;
constexpr DWORD kLockedByteLow = 0xFFFFFFFE;

HANDLE held(std::intptr_t native) { return reinterpret_cast<HANDLE>(native); }

Attempt try_lock(HANDLE file, LockedFile::Mode mode) {
  OVERLAPPED place{};
  place.Offset = kLockedByteLow;
  place.OffsetHigh = kLockedByteHigh;
  const DWORD flags =
      LOCKFILE_FAIL_IMMEDIATELY | (mode == LockedFile::Mode::change ? LOCKFILE_EXCLUSIVE_LOCK : 0);
  if (LockFileEx(file, flags, 0, 1, 0, &place)) return Attempt::done;
  return GetLastError() == ERROR_LOCK_VIOLATION || GetLastError() == ERROR_IO_PENDING ? Attempt::busy
                                                                                      : Attempt::failed;
}

// One that a process which died half way left behind is not locked.
bool is_being_replaced(const std::wstring& name) {
  const FileHandle next = open_regular(name + std::wstring(kReplacementSuffix), GENERIC_READ);
  return next && try_lock(next.get(), LockedFile::Mode::read) != Attempt::done;
}

bool is_named(HANDLE file, const std::wstring& name) {
  const FileHandle named = open_regular(name, 0);
  BY_HANDLE_FILE_INFORMATION held_file;
  BY_HANDLE_FILE_INFORMATION named_file;
  return named && GetFileInformationByHandle(file, &held_file) &&
         GetFileInformationByHandle(named.get(), &named_file) &&
         held_file.dwVolumeSerialNumber == named_file.dwVolumeSerialNumber &&
         held_file.nFileIndexHigh == named_file.nFileIndexHigh &&
         held_file.nFileIndexLow == named_file.nFileIndexLow;
}

}  // namespace

std::optional<LockedFile> LockedFile::open(Path path, Mode mode, std::chrono::milliseconds limit) {
  const std::wstring name = to_wide(path);
  const DWORD access = mode == Mode::read ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
  // Allocated first, so that nothing can fail once the lock is held.
  std::u16string owned_path(path);
  const auto deadline = std::chrono::steady_clock::now() + limit;
  do {
    FileHandle file;
    // Between tries the file stays closed, so that a replacement waiting for it can be renamed.
    const bool locked = retry_until(deadline, [&] {
      file = open_regular(name, access);
      Attempt attempt = file ? try_lock(file.get(), mode) : Attempt::failed;
      if (attempt == Attempt::done && is_being_replaced(final_name_of(file.get(), path)))
        attempt = Attempt::busy;
      if (attempt != Attempt::done) file.reset();
      return attempt;
    });
    if (!locked) return std::nullopt;
    if (is_named(file.get(), name))
      return LockedFile(std::move(owned_path), reinterpret_cast<std::intptr_t>(file.release()));
  } while (std::chrono::steady_clock::now() < deadline);
  return std::nullopt;
}

LockedFile::LockedFile(LockedFile&& other) noexcept
    : path_(std::move(other.path_)), native_(std::exchange(other.native_, 0)) {}

LockedFile::~LockedFile() {
  if (native_) CloseHandle(held(native_));
}

std::optional<std::string> LockedFile::read() const {
  if (!SetFilePointerEx(held(native_), {}, nullptr, FILE_BEGIN)) return std::nullopt;
  std::string bytes;
  char piece[4096];
  for (DWORD count = sizeof piece; count == sizeof piece;) {
    if (!ReadFile(held(native_), piece, sizeof piece, &count, nullptr)) return std::nullopt;
    bytes.append(piece, count);
  }
  return bytes;
}

bool LockedFile::append(std::string_view bytes) const { return append_durably(held(native_), bytes); }

bool LockedFile::replace(std::string_view bytes) {
  const std::wstring target = final_name_of(held(native_), path_);
  const std::wstring next = target + std::wstring(kReplacementSuffix);
  // The lock is held, so one found there was left by a process that died half way.
  DeleteFileW(next.c_str());
  FileHandle file = replace_by(target, next, bytes, [&](HANDLE next_file) {
    if (try_lock(next_file, Mode::change) != Attempt::done) return false;
    CloseHandle(held(std::exchange(native_, 0)));
    return retry_until(std::chrono::steady_clock::now() + kLongestRenameWait, [&] {
      if (move_over(next, target)) return Attempt::done;
      return GetLastError() == ERROR_ACCESS_DENIED || GetLastError() == ERROR_SHARING_VIOLATION
                 ? Attempt::busy
                 : Attempt::failed;
    });
  });
  // Others may now have the new file; this one keeps the lock on it until it is destroyed.
  native_ = reinterpret_cast<std::intptr_t>(file.release());
  return native_ != 0;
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
