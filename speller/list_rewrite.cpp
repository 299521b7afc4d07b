#include "speller/list_rewrite.h"

#include <algorithm>
#include <utility>

#include "speller/file_lines.h"

namespace speller {
namespace {

using platform::LockedFile;

constexpr std::size_t kGatheredSize = 64 * 1024;

// The list's entry whose line this is, when the line may move to the list's place for it. One that begins
// like a header line stays where it stood, after other entries, or a read would take it into the header.
const ListEntry* MovableEntryOf(const LexiconSlot& slot, const ListEntry& line) {
  const ListEntry* known = FindListEntry(slot, line.word, Match::kWholeWord);
  return known && !BeginsLikeHeader(line.line) ? known : nullptr;
}

// Calls `visit` with the span and the entry of each line after the header that the rewrite keeps, moved or
// not; stops when `visit` returns false.
template <class Visit>
bool ForEachKeptLine(UdrFile& file, const LexiconSlot& slot, const RewriteOf& what, Visit visit) {
  if (!what.without_word) return true;
  LineSpan span;
  for (ListEntry entry; ReadEntry(file, slot, entry, &span);) {
    const bool dropped =
        entry.line.empty() || (!entry.word.empty() && CompareWords(entry.word, *what.without_word) == 0);
    if (!dropped && !visit(span, entry)) return false;
  }
  return !file.failed();
}

std::size_t PlaceOf(const LexiconSlot& slot, const ListEntry& entry) { return &entry - slot.entries.data(); }

bool HasMoved(const RewritePlan& plan) {
  return std::ranges::any_of(plan.moved, [](const auto& line) { return line.has_value(); });
}

}  // namespace

std::optional<RewritePlan> PlanRewrite(const LexiconSlot& slot, const LockedFile& locked, RewriteOf what) {
  RewritePlan plan{.what = what, .moved = std::vector<std::optional<LineSpan>>(slot.entries.size())};
  UdrFile file = OpenUdrFile(locked);
  plan.utf16 = file.utf16();
  plan.header_end = file.offset();
  plan.bound = file.bound();
  bool has_other = false;
  bool first_other_begins_like_header = false;
  const bool read = ForEachKeptLine(file, slot, what, [&](const LineSpan& span, const ListEntry& entry) {
    const ListEntry* known = MovableEntryOf(slot, entry);
    if (std::optional<LineSpan>* moved = known ? &plan.moved[PlaceOf(slot, *known)] : nullptr;
        moved && !*moved) {
      *moved = span;
    } else if (!std::exchange(has_other, true)) {
      first_other_begins_like_header = BeginsLikeHeader(entry.line);
    }
    return true;
  });
  if (!read) return std::nullopt;
  plan.ends_header_with_blank = !HasMoved(plan) && !what.added_line && first_other_begins_like_header;
  return plan;
}

RewriteWriter::RewriteWriter(const LexiconSlot& slot, const LockedFile& locked, const RewritePlan& plan)
    : slot_(slot),
      locked_(locked),
      plan_(plan),
      gather_([this](std::string_view bytes) { return Send(bytes); }) {
  gathered_.reserve(kGatheredSize);
}

bool RewriteWriter::Write(const platform::ByteWriter& write) {
  write_ = &write;
  text_ = {.utf16 = plan_.utf16, .at_start = plan_.header_end == 0, .bytes = {}};
  gathered_.clear();
  written_ = 0;
  return WriteHeader() && WriteMoved() && WriteAdded() && WriteStaying() && Send(text_.bytes) &&
         (gathered_.empty() || write(gathered_));
}

bool RewriteWriter::WriteHeader() {
  if (!CopyBytes(locked_, {0, plan_.header_end}, gather_)) return false;
  // A line with only a blank is no entry, but ends the header.
  if (plan_.ends_header_with_blank) WriteUdrLine(text_, u" ");
  return true;
}

bool RewriteWriter::WriteMoved() {
  return std::ranges::all_of(plan_.moved, [&](const auto& line) { return !line || WriteLine(*line); });
}

bool RewriteWriter::WriteAdded() {
  if (!plan_.what.added_line) return true;
  if (!HasMoved(plan_) && !EndLineBefore(locked_, plan_.header_end, text_)) return false;
  if (WriteUdrLine(text_, *plan_.what.added_line) != SPELLER_OK || !Fits(0)) return false;
  text_.at_start = false;
  return true;
}

// The others follow only as far as a read reaches, after an added line: one that ended past it would be one
// that no read sees, and so would the added line be, were they to push it out.
bool RewriteWriter::WriteStaying() {
  const std::size_t line_end_size = kLineEnd.size() * (plan_.utf16 ? sizeof(char16_t) : 1);
  UdrFile file = OpenUdrFile(locked_);
  return ForEachKeptLine(file, slot_, plan_.what, [&](const LineSpan& span, const ListEntry& entry) {
    const ListEntry* known = MovableEntryOf(slot_, entry);
    if (known && plan_.moved[PlaceOf(slot_, *known)]->start == span.start) return true;
    const bool fits = !plan_.what.added_line || Fits(span.end - span.start + line_end_size);
    return !fits || WriteLine(span);
  });
}

// The text in hand goes first, so that the line follows what came before it.
bool RewriteWriter::WriteLine(const LineSpan& line) {
  if (text_.at_start && !text_.utf16) {
    // Copied to the very start, these two letters would pass for the mark.
    char start[kByteOrderMark.size()] = {};
    if (!locked_.read(line.start, std::span(start).first(AtMost(sizeof start, line.end - line.start))))
      return false;
    if (std::string_view(start, sizeof start) == kByteOrderMark) WriteUdrText(text_, kLineEnd);
  }
  const bool written = Send(text_.bytes) && CopyBytes(locked_, line, gather_);
  text_ = {.utf16 = text_.utf16, .at_start = false, .bytes = {}};
  return written && WriteUdrText(text_, kLineEnd);
}

// Whether what has been written, the text in hand and as many bytes more end within the bound.
bool RewriteWriter::Fits(std::uint64_t more) const {
  return written_ + text_.bytes.size() + more <= plan_.bound;
}

bool RewriteWriter::Send(std::string_view bytes) {
  written_ += bytes.size();
  if (gathered_.size() + bytes.size() <= gathered_.capacity()) {
    gathered_ += bytes;
    return true;
  }
  const bool sent = (gathered_.empty() || (*write_)(gathered_)) && (*write_)(bytes);
  gathered_.clear();
  return sent;
}

}  // namespace speller
