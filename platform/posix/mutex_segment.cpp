#include "platform/posix/mutex_segment.h"

#include <fcntl.h>
#include <sys/ipc.h>
#include <sys/random.h>
#include <sys/shm.h>
#include <sys/stat.h>

#include <array>
#include <cstring>
#include <new>

#include "platform/posix/byte_hash.h"
#include "platform/posix/mutex_file_map.h"
#include "platform/retry.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint64_t kSegmentMagic = 0x316e7275'54326b54;  // "Tk2Turn1", read as little-endian.
constexpr std::array<char, 8> kRecordMagic = {'T', 'z', '2', 'T', 'u', 'r', 'n', '\n'};
constexpr mode_t kSegmentMode = S_IRUSR | S_IWUSR;
constexpr mode_t kPermissionBits = 0777;
constexpr const char* kIpcNamespace = "/proc/self/ns/ipc";
constexpr auto kLongestMend = std::chrono::milliseconds(20);

enum class Kind : std::uint32_t { segment = 1, file_lock = 2 };

// Where a segment's id means something: a boot of a machine, and an IPC namespace in it.
struct Place {
  std::uint64_t boot = 0;
  std::uint64_t ipc_device = 0;
  std::uint64_t ipc_inode = 0;

  bool operator==(const Place&) const = default;
};

struct RecordBytes {
  std::array<char, 8> magic = kRecordMagic;
  Kind kind = Kind::file_lock;
  std::int32_t id = -1;
  std::uint64_t cookie = 0;
  Place place;
  std::uint64_t sum = 0;  // Of the bytes before it, so that a record overwritten in part is not taken.
};
static_assert(sizeof(RecordBytes) == 56, "32-bit and 64-bit processes share the record");
static_assert(sizeof(RecordBytes) == mutex_file::kRecordSize);
constexpr off_t kRecordSize = mutex_file::kRecordSize;

std::uint64_t sum_of(const RecordBytes& record) { return hash_of(&record, offsetof(RecordBytes, sum)); }

RecordBytes sealed(RecordBytes record) {
  record.sum = sum_of(record);
  return record;
}

// Nothing where /proc does not tell, as in some sandboxes: a segment there could not be told from another's.
std::optional<Place> this_place() {
  struct stat ipc {};
  if (stat(kIpcNamespace, &ipc) != 0) return std::nullopt;
  const std::optional<std::uint64_t> boot = boot_of_machine();
  if (!boot) return std::nullopt;
  return Place{*boot, ipc.st_dev, ipc.st_ino};
}

std::optional<RecordBytes> read_record(int file) {
  RecordBytes record;
  if (uninterrupted([&] { return pread(file, &record, sizeof record, mutex_file::kRecordOffset); }) !=
      kRecordSize)
    return std::nullopt;
  const bool known_kind = record.kind == Kind::segment || record.kind == Kind::file_lock;
  if (record.magic != kRecordMagic || !known_kind || record.sum != sum_of(record)) return std::nullopt;
  return record;
}

// A record that could not be written costs the next process a search for the segment.
void write_record(int file, const RecordBytes& record) {
  const RecordBytes bytes = sealed(record);
  uninterrupted([&] { return pwrite(file, &bytes, sizeof bytes, mutex_file::kRecordOffset); });
}

RecordBytes record_of(const Attachment& attachment, const Place& place) {
  return {.kind = Kind::segment, .id = attachment.id, .cookie = attachment.segment->cookie, .place = place};
}

bool records(const RecordBytes& record, const Attachment& attachment) {
  if (!attachment.segment) return record.kind == Kind::file_lock;
  return record.kind == Kind::segment && record.id == attachment.id &&
         record.cookie == attachment.segment->cookie;
}

// A lock on the record's bytes, apart from the bytes of the tokens, while one process reads and mends it. It
// is a lock of the open file description: another copy of this library in the process has a description of
// its own, and is kept out as another process is, which a lock of the process would not do. A child forked
// meanwhile shares it, which matters only should the parent die before it lets go: the child's first call
// closes the parent's descriptors.
class RecordLock {
 public:
  RecordLock(int file, Clock::time_point deadline) : file_(file) {
    struct flock lock = range(F_WRLCK);
    held_ = retry_until(deadline, [&] {
      if (fcntl(file_, F_OFD_SETLK, &lock) == 0) return Attempt::done;
      return errno == EAGAIN || errno == EACCES || errno == EINTR ? Attempt::busy : Attempt::failed;
    });
  }
  RecordLock(const RecordLock&) = delete;
  RecordLock& operator=(const RecordLock&) = delete;
  ~RecordLock() {
    struct flock unlock = range(F_UNLCK);
    if (held_) fcntl(file_, F_OFD_SETLK, &unlock);
  }

  explicit operator bool() const { return held_; }

 private:
  static struct flock range(short type) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = mutex_file::kRecordOffset;
    lock.l_len = kRecordSize;
    return lock;
  }

  int file_;
  bool held_ = false;
};

// Made and owned by the user, and of our size, so that no other user's processes can write it.
bool is_ours(const shmid_ds& status) {
  return status.shm_perm.cuid == geteuid() && status.shm_perm.uid == geteuid() &&
         (status.shm_perm.mode & kPermissionBits) == kSegmentMode && status.shm_segsz == sizeof(Segment);
}

// A live segment of the user's, whatever file it belongs to.
std::optional<Attachment> attach(int id, const shmid_ds& status) {
  if (!is_ours(status)) return std::nullopt;
  void* address = shmat(id, nullptr, 0);
  if (address == reinterpret_cast<void*>(-1)) return std::nullopt;
  auto* segment = static_cast<Segment*>(address);
  if (segment->magic == kSegmentMagic && segment->retired.load() == 0) return Attachment{segment, id};
  shmdt(address);
  return std::nullopt;
}

bool belongs_to(const Segment& segment, FileIdentity file) {
  return segment.file_device == file.device && segment.file_inode == file.inode;
}

std::uint64_t hash_of(std::string_view name) { return platform::hash_of(name.data(), name.size()); }

bool was_under_name(const Segment& segment, const SegmentOwner& owner) {
  return segment.folder_device == owner.folder.device && segment.folder_inode == owner.folder.inode &&
         segment.name_hash == hash_of(owner.name);
}

std::optional<Attachment> attach_recorded(const RecordBytes& record, FileIdentity file) {
  shmid_ds status{};
  if (shmctl(record.id, IPC_STAT, &status) != 0) return std::nullopt;
  std::optional attachment = attach(record.id, status);
  if (attachment && (!belongs_to(*attachment->segment, file) || attachment->segment->cookie != record.cookie))
    detach(*attachment);
  return attachment && attachment->segment ? attachment : std::nullopt;
}

// Goes through the user's segments, when the record names none that is live: finds the file's own, and
// retires those of a file that had its name before. A process that took a turn of one of those before it was
// retired still has it: that turn is waited for. A search that may not retire any gives up, saying so in
// `retiring`, when it finds one to retire.
std::optional<Attachment> survey_segments(const SegmentOwner& owner, Clock::time_point deadline,
                                          Search search, bool& retiring) {
  std::optional<Attachment> found;
  retiring = false;
  shm_info info{};
  const int highest = shmctl(0, SHM_INFO, reinterpret_cast<shmid_ds*>(&info));
  for (int index = 0; index <= highest; ++index) {
    shmid_ds status{};
    const int id = shmctl(index, SHM_STAT, &status);
    std::optional attachment = id < 0 ? std::nullopt : attach(id, status);
    if (!attachment) continue;
    if (!found && belongs_to(*attachment->segment, owner.file)) {
      found = attachment;
      continue;
    }
    if (!belongs_to(*attachment->segment, owner.file) && was_under_name(*attachment->segment, owner)) {
      retiring = search == Search::without_retiring;
      if (retiring) {
        detach(*attachment);
        if (found) detach(*found);
        return std::nullopt;
      }
      retire(*attachment);
      wait_until_given_back(attachment->segment->turn, deadline);
    }
    detach(*attachment);
  }
  return found;
}

std::uint64_t random_cookie() {
  std::uint64_t cookie = 0;
  if (getrandom(&cookie, sizeof cookie, GRND_NONBLOCK) != sizeof cookie)
    cookie = static_cast<std::uint64_t>(Clock::now().time_since_epoch().count());
  return cookie;
}

std::optional<Attachment> make_segment(const SegmentOwner& owner) {
  const int id = shmget(IPC_PRIVATE, sizeof(Segment), IPC_CREAT | IPC_EXCL | kSegmentMode);
  if (id < 0) return std::nullopt;
  void* address = shmat(id, nullptr, 0);
  // Attached or not, it goes with its last user.
  shmctl(id, IPC_RMID, nullptr);
  if (address == reinterpret_cast<void*>(-1)) return std::nullopt;
  auto* segment = new (address) Segment{.magic = kSegmentMagic,
                                        .cookie = random_cookie(),
                                        .file_device = owner.file.device,
                                        .file_inode = owner.file.inode,
                                        .folder_device = owner.folder.device,
                                        .folder_inode = owner.folder.inode,
                                        .name_hash = hash_of(owner.name),
                                        .turn = {},
                                        .retired = 0,
                                        .unused = 0};
  return Attachment{segment, id};
}

Settlement move_to_file_lock(int file, const std::optional<Place>& place, bool others_may_be_in) {
  write_record(file, {.kind = Kind::file_lock, .place = place.value_or(Place{})});
  return {.scheme = Scheme::file_lock, .attachment = {}, .moved_place = others_may_be_in};
}

}  // namespace

std::optional<Settlement> settle_place(const MutexFile& file, const SegmentOwner& owner, Token token,
                                       Clock::time_point deadline, Search search) {
  const int descriptor = file.descriptor.get();
  const RecordLock lock(descriptor, deadline);
  if (!lock) return std::nullopt;
  const std::optional<Place> place = this_place();
  const std::optional<RecordBytes> record = read_record(descriptor);
  // A record of processes that are all gone, as after a restart, binds nobody.
  const bool others_live = is_any_other_token_alive(descriptor, token);
  if (record && others_live && record->kind == Kind::file_lock) return Settlement{};
  const bool segment_recorded = record && record->kind == Kind::segment;
  const bool recorded_here = segment_recorded && place && record->place == *place;
  if (segment_recorded && !recorded_here && others_live) return move_to_file_lock(descriptor, place, true);

  std::optional<Attachment> live = recorded_here ? attach_recorded(*record, file.identity) : std::nullopt;
  bool retiring = false;
  if (!live) live = survey_segments(owner, deadline, search, retiring);
  if (retiring) return std::nullopt;
  // A process that had this token and died in its turn would pass for this one: its turn is let go of.
  if (live && holder_of(live->segment->turn.word.load()) == token) live->segment->turn.word.store(0);
  // Others of the place may be inside a turn of a segment that this process cannot reach, or cannot tell.
  if (!place) {
    Attachment found = live.value_or(Attachment{});
    detach(found);
    return move_to_file_lock(descriptor, place, others_live);
  }
  if (!live) live = make_segment(owner);
  if (!live) return move_to_file_lock(descriptor, place, others_live);
  if (!record || !records(*record, *live)) write_record(descriptor, record_of(*live, *place));
  return Settlement{.scheme = Scheme::segment, .attachment = *live, .moved_place = false};
}

Record check_record(const MutexFile& file, const Attachment& attachment) {
  const int descriptor = file.descriptor.get();
  if (const std::optional record = read_record(descriptor)) {
    return records(*record, attachment) ? Record::current : Record::changed;
  }
  const RecordLock lock(descriptor, Clock::now() + kLongestMend);
  if (!lock) return Record::current;
  if (const std::optional record = read_record(descriptor)) {
    return records(*record, attachment) ? Record::current : Record::changed;
  }
  const std::optional<Place> place = this_place();
  if (attachment.segment && !place) return Record::changed;
  write_record(descriptor, attachment.segment
                               ? record_of(attachment, *place)
                               : RecordBytes{.kind = Kind::file_lock, .place = place.value_or(Place{})});
  return Record::mended;
}

void retire(const Attachment& attachment) {
  if (!attachment.segment) return;
  attachment.segment->retired.store(1);
  wake_all(attachment.segment->turn);
}

void detach(Attachment& attachment) {
  if (attachment.segment) shmdt(attachment.segment);
  attachment = {};
}

}  // namespace platform
