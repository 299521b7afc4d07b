/*
 * Allocates token records and fills their two text buffers. Every write ends in CopyBounded, which
 * cuts the text to fit and terminates it, so both buffers are valid C strings from creation on.
 */
#include "engine/token_record.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <string>

namespace {

void AppendBounded(std::span<char> buffer, std::string_view text) {
  // Starts at the present terminator, which the new text overwrites.
  CopyBounded(buffer.subspan(std::strlen(buffer.data())), text);
}

}  // namespace

TokenRecord* NewTokenRecord(std::uint32_t capacity) {
  capacity = std::max<std::uint32_t>(capacity, 1);
  // Keeps the two buffers together within the range of a signed 32-bit number.
  if (capacity > std::numeric_limits<std::int32_t>::max() / 2) return nullptr;
  void* block = operator new (sizeof(TokenRecord) + 2 * std::size_t{capacity}, std::nothrow);
  if (!block) return nullptr;
  char* text = static_cast<char*>(block) + sizeof(TokenRecord);
  text[0] = text[capacity] = '\0';
  // The fields not named become zero, so a new record has the type END_OF_TEXT.
  return new (block) TokenRecord{text, text + capacity, capacity};
}

TokenRecord* CloneTokenRecord(const TokenRecord& record) {
  TokenRecord* copy = NewTokenRecord(record.capacity);
  if (!copy) return nullptr;
  *copy = {copy->text, copy->norm, record.capacity, record.type, record.offset, record.length};
  // The copy keeps pointers into its own block; only the characters are taken over.
  SetTokenText(*copy, record.text);
  SetTokenNorm(*copy, record.norm);
  return copy;
}

// Matches the plain operator new above. The record has no destructor to run, and its buffers go
// with the block.
void FreeTokenRecord(TokenRecord* record) { operator delete(record); }

void SetTokenText(TokenRecord& record, std::string_view text) {
  CopyBounded({record.text, record.capacity}, text);
}

void SetTokenNorm(TokenRecord& record, std::string_view norm) {
  CopyBounded({record.norm, record.capacity}, norm);
}

void AppendTokenText(TokenRecord& record, std::string_view text) {
  AppendBounded({record.text, record.capacity}, text);
}

void AppendTokenNorm(TokenRecord& record, std::string_view norm) {
  AppendBounded({record.norm, record.capacity}, norm);
}

void CopyBounded(std::span<char> buffer, std::string_view text) {
  // An empty buffer would make the subtraction wrap around.
  const std::size_t length = std::min(text.size(), buffer.size() - 1);
  // A move, not a copy, so the text may overlap the buffer.
  std::char_traits<char>::move(buffer.data(), text.data(), length);
  buffer[length] = '\0';
}
