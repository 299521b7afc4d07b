// The layout that the reports on heaps and on stacks share, and the global lists they walk.

#pragma once

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "fsm/support/io.h"

namespace fsm {

inline constexpr long kKilobyte = 1024;

inline void print_run(char c, std::size_t count, std::FILE* stream) {
  for (; count > 0; --count) std::fputc(c, stream);
}

// Prints a line for each record of a list, under a title and above the total, which it returns.
template <class Record>
long print_memory_report(const Record* first, const char* title, std::size_t rule_length,
                         void (*print_line)(const Record&, std::FILE*, long&), std::FILE* stream) {
  if (!first) return 0;
  std::size_t margin = sizeof first->name - 1;
  for (const Record* record = first; record; record = record->next) {
    margin = std::min(margin, sizeof record->name - 1 - std::strlen(record->name));
  }

  print_run(' ', margin, stream);
  io_fprintf(stream, "* %s *\n", title);
  long total = 0;
  for (const Record* record = first; record; record = record->next) print_line(*record, stream, total);
  print_run(' ', margin, stream);
  print_run('=', rule_length, stream);
  std::fputc('\n', stream);
  print_run(' ', margin, stream);
  io_fprintf(stream, "Total: %ld Kbytes.\n", total / kKilobyte);
  return total;
}

template <class Record>
void unlink_record(Record*& first, const Record* record) {
  Record** link = &first;
  while (*link && *link != record) link = &(*link)->next;
  if (*link) *link = record->next;
}

}  // namespace fsm
