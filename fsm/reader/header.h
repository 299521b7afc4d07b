// The header of a network file (docs/file-formats.md).

#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "fsm/reader/byte_source.h"

namespace fsm {

struct HEADER {
  std::uint32_t file_length = 0;
  FileType file_type = FileType::none;
  std::uint8_t byte_5 = 0;
  std::uint8_t copyright_location = 0;
  std::uint32_t date = 0;  // In seconds since 1970.
  std::uint16_t header_length = 0;
  std::uint32_t network_count = 0;
  std::uint32_t reserved = 0;
  std::string leading_text;
  std::string copyright_text;
  std::string file_name;
  std::vector<std::uint32_t> locations;  // One for each network, 0 where it is absent; some types have none.
};

enum class FileTypeResult { ok = 0, cannot_open = 9, unknown_type = 10 };

// File names are Windows-1252. A failure has been explained on stderr.
FileTypeResult get_file_type(const char* file_name, FileType& type);

enum class HeaderMode {
  full,        // Faults go to the error hook; the result becomes the current header.
  check_only,  // A fault silently gives null; the texts are skipped and the locations not read.
};

// Counts from 0. The result is valid until the next call.
const HEADER* GET_HEADER(ByteSource& source, HeaderMode mode);
// A full read that gives the current header, and a check.
const HEADER* read_file_header(ByteSource& source);
const HEADER* peek_file_header(ByteSource& source);
// Leaves the stream at its start.
bool check_file_header(std::FILE* stream);

// The header that was last read in full.
const HEADER& current_header();
// Both return false when out of memory. A null name is the empty one.
bool copy_header(const HEADER& header);
bool set_header_file_name(const char* name);
void free_headers();

// These fail, with null or false, only for lack of memory.
HEADER* MAKE_HEADER();
bool ensure_loc_space(HEADER& header, std::size_t count);
// Makes room for `size` bytes, the terminator included.
bool adjust_string_buffer(std::size_t size, std::string& buffer);
bool copy_to_string_buffer(std::string_view text, std::string& buffer);

}  // namespace fsm
