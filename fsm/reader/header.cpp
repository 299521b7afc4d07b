/*
 * Reads the header at the start of a network file: a fixed part of 20 bytes, two texts and a table
 * of locations. GET_HEADER fills one shared work area and, after a complete full read, copies it
 * to the current header. In checking mode it stops at the first fault, passes over the texts and
 * leaves the current header alone. Both headers sit in one allocation made on first use, so
 * free_headers invalidates pointers and references to either.
 */
#include "fsm/reader/header.h"

#include <algorithm>
#include <memory>

#include "fsm/support/errors.h"
#include "platform/file.h"
#include "platform/immortal.h"

namespace fsm {
namespace {

constexpr std::size_t kFixedLength = 20;
constexpr std::int64_t kLocationLength = 4;
constexpr std::uint32_t kSecondsFrom1900To1970 = 2208988800;
constexpr std::size_t kSmallestTextBuffer = 256;

struct Headers {
  HEADER being_read;
  HEADER current;
};
constinit platform::Immortal<std::unique_ptr<Headers>> headers;

Headers& all_headers() {
  if (!*headers && !allocating("MAKE_HEADER", [] { *headers = std::make_unique<Headers>(); })) throw Error();
  return **headers;
}

// Returns false at the first fault when only checking.
bool read_fixed_part(ByteSource& source, HeaderMode mode, HEADER& header) {
  // In full mode a fault goes to raise_error and, if that returns, reading carries on, so later
  // steps must cope with lengths that failed their test.
  const auto stops_at = [&](bool fault, const char* message, std::int64_t value) {
    if (fault && mode == HeaderMode::full) raise_error(message, "GET_HEADER", value);
    return fault && mode == HeaderMode::check_only;
  };

  header.file_length = read_u32_be(source);
  if (stops_at(header.file_length == 0, "Bad file length", header.file_length)) return false;
  header.file_type = FileType{read_u8(source)};
  header.byte_5 = read_u8(source);
  header.copyright_location = read_u8(source);
  header.date = read_u32_be(source) - kSecondsFrom1900To1970;

  const std::uint16_t length = header.header_length = read_u16_be(source);
  const bool bad_length =
      length < kFixedLength || length > header.file_length || header.copyright_location > length;
  if (stops_at(bad_length, "Bad header length", length)) return false;

  header.network_count = read_u24_be(source);
  // Dropped, but it must be taken to keep in step: 4+1+1+1+4+2+3+1+3 bytes make up the fixed 20.
  read_u8(source);
  header.reserved = read_u24_be(source);
  const bool bad_location = header.copyright_location > 0 && header.copyright_location <= kFixedLength;
  return !stops_at(header.reserved != 0, "Reserved header bytes not zeros", header.reserved) &&
         !stops_at(bad_location, "Bad copyright location", header.copyright_location);
}

bool read_text(ByteSource& source, std::size_t length, std::string& text) {
  if (!adjust_string_buffer(length + 1, text)) return false;
  text.resize(length);
  if (std::fread(text.data(), 1, length, source.stream) != length) unexpected_end_of_file();
  source.count += static_cast<std::int64_t>(length);
  return true;
}

bool read_locations(ByteSource& source, HEADER& header) {
  header.locations.clear();
  if (!has_locations(header.file_type)) return true;
  // Compared with the file before space is reserved, so a false count cannot ask for memory the
  // file could never fill. A count of 1000 needs 4000 bytes to follow.
  if (header.network_count * kLocationLength > bytes_left(source)) unexpected_end_of_file();
  if (!ensure_loc_space(header, header.network_count)) return false;
  while (header.locations.size() < header.network_count) header.locations.push_back(read_u32_be(source));
  return true;
}

}  // namespace

FileTypeResult get_file_type(const char* file_name, FileType& type) {
  type = FileType::none;
  const platform::File file = platform::open_for_reading(file_name);
  if (!file) {
    io_fprintf(stderr, "Cannot open '%s'\n", file_name);
    return FileTypeResult::cannot_open;
  }
  ByteSource source{file.get()};
  read_u32_be(source);
  type = FileType{read_u8(source)};
  if (is_readable(type) || type == FileType::unsupported) return FileTypeResult::ok;
  io_fprintf(stderr, "Unknown file type %d\n", static_cast<int>(type));
  return FileTypeResult::unknown_type;
}

const HEADER* GET_HEADER(ByteSource& source, HeaderMode mode) {
  HEADER& header = all_headers().being_read;
  source.count = 0;
  if (!read_fixed_part(source, mode, header)) return nullptr;

  // Keeps the subtractions below from wrapping round when a header length under 20 was reported
  // and reading went on.
  const std::size_t end = std::max<std::size_t>(header.header_length, kFixedLength);
  if (mode == HeaderMode::check_only) {
    return std::fseek(source.stream, static_cast<long>(end - kFixedLength), SEEK_CUR) == 0 ? &header
                                                                                           : nullptr;
  }
  const std::size_t location = header.copyright_location;
  const std::size_t copyright_start = location > kFixedLength ? std::min(location, end) : end;
  // The order is that of the file. copy_header comes last, so a read that fails before it leaves
  // the current header as it was.
  const bool complete = read_text(source, copyright_start - kFixedLength, header.leading_text) &&
                        read_text(source, end - copyright_start, header.copyright_text) &&
                        read_locations(source, header) && copy_header(header);
  return complete ? &header : nullptr;
}

const HEADER* read_file_header(ByteSource& source) {
  return GET_HEADER(source, HeaderMode::full) ? &current_header() : nullptr;
}

const HEADER* peek_file_header(ByteSource& source) { return GET_HEADER(source, HeaderMode::check_only); }

bool check_file_header(std::FILE* stream) {
  ByteSource source{stream};
  const bool sound = peek_file_header(source) != nullptr;
  // The seek stands before the verdict so that the stream is rewound after an unsound header too.
  return std::fseek(stream, 0, SEEK_SET) == 0 && sound;
}

const HEADER& current_header() { return all_headers().current; }

bool copy_header(const HEADER& header) {
  // file_name is copied along with the rest, so a name set earlier is lost with each full read.
  return allocating("adjust_string_buffer", [&] { all_headers().current = header; });
}

bool set_header_file_name(const char* name) {
  return copy_to_string_buffer(name ? name : "", all_headers().current.file_name);
}

void free_headers() { headers->reset(); }

HEADER* MAKE_HEADER() {
  return allocating("MAKE_HEADER", [] { return new HEADER; });
}

bool ensure_loc_space(HEADER& header, std::size_t count) {
  return allocating("ensure_loc_space", [&] { header.locations.reserve(count); });
}

bool adjust_string_buffer(std::size_t size, std::string& buffer) {
  // The size includes a terminator that reserve does not count: a request for 10 is raised to 256
  // and reserves 255.
  return allocating("adjust_string_buffer", [&] { buffer.reserve(std::max(size, kSmallestTextBuffer) - 1); });
}

bool copy_to_string_buffer(std::string_view text, std::string& buffer) {
  if (!adjust_string_buffer(text.size() + 1, buffer)) return false;
  buffer = text;
  return true;
}

}  // namespace fsm
