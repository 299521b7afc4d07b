// A rewrite gives a list's file its lines anew: the header as it stood; then the first line of each word of
// the list, in the list's order; then the line being added, if there is one; then every other line as it
// stood, byte for byte. The lines of the word being deleted go, and so do blank lines. A clear keeps the
// header alone.
//
// The plan is what one pass over the file finds: where the header ends, where the line of each of the list's
// words stands, and whether the first of the others needs the header ended before it. The writer makes the
// new file from the plan, and reads the file again for the other lines as it goes, so that what is held is a
// span for each word of the list and not one for each line of the file, whose size whoever may write it
// decides. A rewrite that adds a line keeps the others only as far as a read reaches, so that every line up
// to the added one is read back; what lies past the reach of a read is gone from the new file anyway.

#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"
#include "speller/dictionary_text.h"

namespace speller {

// What a rewrite is for.
struct RewriteOf {
  // The lines of this word go; without one, every line but the header's goes. An empty word drops no line.
  std::optional<Text> without_word;
  std::optional<Text> added_line;
};

struct RewritePlan {
  RewriteOf what;
  bool utf16 = false;
  std::uint64_t header_end = 0;
  // A read reaches no further, so an added line and the lines before it must end within it.
  std::uint64_t bound = 0;
  // The first line of each word of the list, by the word's place in the list; none for a word without one.
  std::vector<std::optional<LineSpan>> moved;
  // The first of the other lines begins like a header line, and nothing else would end the header before it.
  bool ends_header_with_blank = false;
};

// The first pass. Gives nothing when the file cannot be read.
std::optional<RewritePlan> PlanRewrite(const LexiconSlot& slot, const platform::LockedFile& locked,
                                       RewriteOf what);

// The second pass, which writes the new file. Many short lines go out in few writes, through room that is
// taken beforehand, so that writing needs no memory. All three must outlive it.
class RewriteWriter {
 public:
  RewriteWriter(const LexiconSlot& slot, const platform::LockedFile& locked, const RewritePlan& plan);

  // Writes it all again at each call. Returns false once a read or a write failed.
  bool Write(const platform::ByteWriter& write);

 private:
  bool WriteHeader();
  bool WriteMoved();
  bool WriteAdded();
  bool WriteStaying();
  bool WriteLine(const LineSpan& line);
  bool Fits(std::uint64_t more) const;
  bool Send(std::string_view bytes);

  const LexiconSlot& slot_;
  const platform::LockedFile& locked_;
  const RewritePlan& plan_;
  const platform::ByteWriter* write_ = nullptr;
  platform::ByteWriter gather_;
  UdrText text_;
  std::string gathered_;
  std::uint64_t written_ = 0;
};

}  // namespace speller
