#include "platform/file.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <utility>
#include <vector>

#include "platform/retry.h"
#include "platform/say_once.h"
#include "platform/scope_exit.h"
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

bool write_all(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), MAXDWORD));
    if (!WriteFile(file, bytes.data(), wanted, &written, nullptr) || written == 0) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

bool append_durably(HANDLE file, std::string_view bytes) {
  LARGE_INTEGER old_size;
  if (!SetFilePointerEx(file, {}, &old_size, FILE_END)) return false;
  if (write_all(file, bytes) && FlushFileBuffers(file)) return true;
  if (SetFilePointerEx(file, old_size, nullptr, FILE_BEGIN)) SetEndOfFile(file);
  return false;
}

// The name of an open file once every link has been followed.
std::wstring final_name_of(HANDLE file, const std::wstring& opened_as) {
  const std::wstring name = query_path(
      [&](wchar_t* buffer, DWORD size) { return GetFinalPathNameByHandleW(file, buffer, size, 0); });
  // Some drivers cannot tell, and have no links either.
  return name.empty() ? opened_as : name;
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
  if (!(attributes & FILE_ATTRIBUTE_READONLY) && permits(GENERIC_READ | GENERIC_WRITE)) return Access::write;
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

// Windows renames no file over one that any process has open, and a lock needs an open handle. So a change
// that replaces its file puts the new one beside it, under the old name and kReplacementSuffix, and renames
// it over the old one as soon as nobody has that open. What a waiter sees meanwhile:
//  1. The draft is written and flushed while the old file is still locked: waiters keep waiting.
//  2. The draft is locked, and the old file let go of and closed. Whoever gets the old file's lock now finds
//     the locked draft beside it, lets go and closes the old file again, so that the rename can happen.
//  3. The rename is tried for as long as the caller allows, while other programs may still have the old file
//     open. Done, the name holds the new file, which stays locked until the LockedFile is destroyed; waiters
//     then take it. Failed, the draft is removed and nothing is held: the old file is as it was, the change
//     answers a failure, and waiters get the old file.
namespace {

constexpr std::wstring_view kReplacementSuffix = L".tzelko2-next";

// One byte far past the end of any file: the bytes that a lock covers cannot be read or written by others.
constexpr DWORD kLockedByteHigh = 0x7FFFFFFF;
constexpr DWORD kLockedByteLow = 0xFFFFFFFE;

OVERLAPPED locked_byte() {
  OVERLAPPED place{};
  place.Offset = kLockedByteLow;
  place.OffsetHigh = kLockedByteHigh;
  return place;
}

// Shares that keep no locks answer the call as unknown to them.
bool keeps_no_locks(DWORD error) {
  return error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION ||
         error == ERROR_CALL_NOT_IMPLEMENTED;
}

Attempt try_lock(HANDLE file, LockedFile::Mode mode) {
  OVERLAPPED place = locked_byte();
  const DWORD flags =
      LOCKFILE_FAIL_IMMEDIATELY | (mode == LockedFile::Mode::change ? LOCKFILE_EXCLUSIVE_LOCK : 0);
  if (LockFileEx(file, flags, 0, 1, 0, &place)) return Attempt::done;
  return GetLastError() == ERROR_LOCK_VIOLATION || GetLastError() == ERROR_IO_PENDING ? Attempt::busy
                                                                                      : Attempt::failed;
}

// The system drops a lock of a closed handle only when it comes to it.
void unlock(HANDLE file) {
  OVERLAPPED place = locked_byte();
  UnlockFileEx(file, 0, 1, 0, &place);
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

constinit SayOnce tell_of_missing_locks;

// Gives the draft, open and locked, or null after a failure, when it is removed again. The draft has the
// target's attributes and access list.
FileHandle write_draft(const std::wstring& target, const std::wstring& draft,
                       const std::function<bool(const ByteWriter&)>& produce) {
  const DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return nullptr;
  std::vector<BYTE> access_list = access_list_of(target);
  SECURITY_ATTRIBUTES security{sizeof security, access_list.empty() ? nullptr : access_list.data(), FALSE};
  FileHandle file = open_regular(draft, GENERIC_READ | GENERIC_WRITE, CREATE_NEW,
                                 attributes & ~FILE_ATTRIBUTE_READONLY, &security);
  if (!file) return nullptr;
  // Also when `produce` throws.
  ScopeExit remove([&] {
    file.reset();
    DeleteFileW(draft.c_str());
  });
  const ByteWriter write = [&](std::string_view bytes) { return write_all(file.get(), bytes); };
  if (!produce(write) || !FlushFileBuffers(file.get()) ||
      try_lock(file.get(), LockedFile::Mode::change) != Attempt::done) {
    return nullptr;
  }
  remove.dismiss();
  return file;
}

bool move_over(const std::wstring& from, const std::wstring& to) {
  return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
}

}  // namespace

bool create_file(Path path, std::string_view bytes) {
  const std::wstring name = to_wide(path);
  // It takes the folder's access list, which in the user's profile grants the user alone.
  FileHandle file = open_regular(name, GENERIC_READ | GENERIC_WRITE, CREATE_NEW);
  if (!file) return false;
  if (write_all(file.get(), bytes) && FlushFileBuffers(file.get())) return true;
  file.reset();
  DeleteFileW(name.c_str());
  return false;
}

struct LockedFile::Held {
  std::wstring name;
  FileHandle file;
  bool locked = false;

  ~Held() {
    if (locked && file) unlock(file.get());
  }
};

std::optional<LockedFile> LockedFile::open(Path path, Mode mode, std::chrono::milliseconds limit,
                                           Outcome* outcome) {
  Outcome ignored = Outcome::locked;
  Outcome& told = outcome ? *outcome : ignored;
  auto held = std::make_unique<Held>(to_wide(path));
  const std::wstring& name = held->name;
  const DWORD access = mode == Mode::read ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    bool unsupported = false;
    Attempt last = Attempt::failed;
    // Between tries the file stays closed, so that a replacement waiting for it can be renamed.
    held->locked = retry_until(deadline, [&] {
      held->file = open_regular(name, access);
      Attempt attempt = held->file ? try_lock(held->file.get(), mode) : Attempt::failed;
      unsupported = attempt == Attempt::failed && held->file && keeps_no_locks(GetLastError());
      if (attempt == Attempt::done && is_being_replaced(final_name_of(held->file.get(), name))) {
        unlock(held->file.get());
        attempt = Attempt::busy;
      }
      if (attempt != Attempt::done && !unsupported) held->file.reset();
      return last = attempt;
    });
    if (unsupported) {
      tell_of_missing_locks(
          "the file system of %ls keeps no file locks; its lists are read and changed without them",
          name.c_str());
    }
    told = unsupported             ? Outcome::unsupported
           : held->locked          ? Outcome::locked
           : last == Attempt::busy ? Outcome::busy
                                   : Outcome::cannot_open;
    // A reader is not held up by whoever holds the file for long: it takes the file as it stands.
    if (!held->locked && (unsupported || mode == Mode::read)) {
      if (!held->file) held->file = open_regular(name, access);
      if (!held->file) told = Outcome::cannot_open;
      return held->file ? std::optional(LockedFile(std::move(held))) : std::nullopt;
    }
    if (!held->locked) return std::nullopt;
    // A process that held the lock may have put a new file in its place, which is the one to work on. A
    // reader that finds one past its deadline reads the old one, which was whole when it was replaced.
    if (is_named(held->file.get(), name)) return LockedFile(std::move(held));
    if (std::chrono::steady_clock::now() >= deadline) {
      if (mode == Mode::read) return LockedFile(std::move(held));
      told = Outcome::busy;
      return std::nullopt;
    }
    unlock(held->file.get());
    held->locked = false;
  }
}

LockedFile::LockedFile(std::unique_ptr<Held> held) : held_(std::move(held)) {}
LockedFile::LockedFile(LockedFile&& other) noexcept = default;
LockedFile::~LockedFile() = default;

bool LockedFile::is_locked() const { return held_->locked; }

std::optional<std::uint64_t> LockedFile::size() const {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(held_->file.get(), &size)) return std::nullopt;
  return size.QuadPart;
}

std::optional<std::size_t> LockedFile::read(std::uint64_t offset, std::span<char> into) const {
  std::size_t done = 0;
  while (done < into.size()) {
    OVERLAPPED place{};
    place.Offset = static_cast<DWORD>(offset + done);
    place.OffsetHigh = static_cast<DWORD>((offset + done) >> 32);
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(into.size() - done, MAXDWORD));
    DWORD count = 0;
    if (!ReadFile(held_->file.get(), into.data() + done, wanted, &count, &place)) {
      if (GetLastError() == ERROR_HANDLE_EOF) break;
      return std::nullopt;
    }
    if (count == 0) break;
    done += count;
  }
  return done;
}

bool LockedFile::append(std::string_view bytes) const { return append_durably(held_->file.get(), bytes); }

bool LockedFile::replace(const std::function<bool(const ByteWriter&)>& produce,
                         std::chrono::milliseconds limit) {
  HANDLE old = held_->file.get();
  const std::wstring target = final_name_of(old, held_->name);
  const std::wstring next = target + std::wstring(kReplacementSuffix);
  // The lock is held, so one found there was left by a process that died half way.
  DeleteFileW(next.c_str());
  FileHandle file = write_draft(target, next, produce);
  if (!file) return false;
  if (!is_named(old, target)) {
    file.reset();
    DeleteFileW(next.c_str());
    return false;
  }
  if (held_->locked) unlock(old);
  held_->file = std::move(file);
  held_->locked = true;
  const bool renamed = retry_until(std::chrono::steady_clock::now() + limit, [&] {
    if (move_over(next, target)) return Attempt::done;
    return GetLastError() == ERROR_ACCESS_DENIED || GetLastError() == ERROR_SHARING_VIOLATION
               ? Attempt::busy
               : Attempt::failed;
  });
  if (renamed) return true;
  unlock(held_->file.get());
  held_->file.reset();
  held_->locked = false;
  DeleteFileW(next.c_str());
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
