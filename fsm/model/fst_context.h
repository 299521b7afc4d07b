// The library's context. Of what it holds, only the encoding of 8-bit names is ever consulted.

#pragma once

#include <array>
#include <memory>
#include <span>
#include <vector>

#include "fsm/reader/header.h"
#include "fsm/support/fat_string.h"

namespace fsm {

enum class Encoding { utf8 = 1, bytes = 2 };

inline constexpr std::size_t kHeaderPropertyCount = 7;

struct FST_CONTEXT {
  const char* holder_name = "Tzelko2";
  Encoding encoding = Encoding::bytes;
  std::vector<char> work_buffer;
  std::vector<FAT_CHAR> fat_work_buffer;
  std::array<std::unique_ptr<HEADER>, 2> default_headers;
  std::unique_ptr<const char*[]> header_property_names;
  std::size_t header_property_count = 0;
};

// The default context is the one that free_default_fst_context frees; the current one is consulted.
inline constinit FST_CONTEXT* default_fst_context = nullptr;
inline constinit FST_CONTEXT* current_fst_context = nullptr;

inline FST_CONTEXT* get_current_fst_context() { return current_fst_context; }
inline Encoding current_encoding() {
  return current_fst_context ? current_fst_context->encoding : Encoding::bytes;
}
inline bool names_are_utf8() { return current_encoding() == Encoding::utf8; }

// These return null on failure.
FST_CONTEXT* MAKE_FST_CONTEXT();
HEADER* MAKE_DEFAULT_HEADER();
FST_CONTEXT* make_default_fst_context();

void fill_default_header_names(std::span<const char*, kHeaderPropertyCount> names);
void set_context_byte_encoding(FST_CONTEXT& context);
// The caller owns the new context.
void set_current_fst_context_default();

void free_current_fst_context_buffers();
void free_default_fst_context();

}  // namespace fsm
