#include "speller/dictionary_text.h"

#include <utility>

#include "platform/encoding.h"

namespace speller {
namespace {

constexpr Text kTagStart = u"|{mota:";
constexpr char16_t kHeaderMark = u'#';
constexpr std::size_t kLongestLineRead = 1023;

// Enough of a file to read a few lines of it.
constexpr std::size_t kPieceSize = 8192;

// Whoever may write a list decides its size, but not what a read of it costs. A list keeps a header and
// SPELLER_MAX_ENTRIES entries; a file is read as far as twice what those can fill, with their line ends,
// which leaves room for blank lines and notes among them. What lies beyond is ignored, as are the entries
// past the last that a list keeps.
constexpr std::size_t kLongestHeader = 1024;
constexpr std::uint64_t kCharactersRead =
    2 * (kLongestHeader + SPELLER_MAX_ENTRIES * (kLongestLineRead + kLineEnd.size()));

// Moves past the next character if it is one of these.
bool SkipOne(UdrFile& file, Text characters) {
  const std::optional c = ReadUdrChar(file);
  if (c && characters.find(*c) != Text::npos) return true;
  if (c) UnreadUdrChar(file);
  return false;
}

void SkipEmptyLines(UdrFile& file) {
  while (SkipOne(file, kLineEnd)) {
  }
}

// Keeps the first kLongestLine characters of the line.
bool ReadLine(UdrFile& file, std::u16string& line, LineSpan* span) {
  line.clear();
  const std::uint64_t start = file.offset();
  std::optional c = ReadUdrChar(file);
  if (!c) return false;
  std::uint64_t end = start;
  std::uint64_t end_before_last = start;
  char16_t last = 0;
  for (; c && *c != u'\n'; c = ReadUdrChar(file)) {
    if (line.size() <= kLongestLine) line += *c;
    last = *c;
    end_before_last = std::exchange(end, file.offset());
  }
  if (last == u'\r') {
    end = end_before_last;
    if (line.size() <= kLongestLine) line.pop_back();
  }
  line.resize(std::min(line.size(), kLongestLine));
  if (span) *span = {start, end};
  return true;
}

}  // namespace

ByteSource SourceOf(std::string_view bytes) {
  return [bytes](std::uint64_t offset, std::span<char> into) -> std::optional<std::size_t> {
    const std::string_view rest = bytes.substr(AtMost(bytes.size(), offset));
    return rest.copy(into.data(), into.size());
  };
}

UdrFile::UdrFile(ByteSource source) : source_(std::move(source)) {
  utf16_ = Fill() && std::string_view(piece_).starts_with(kByteOrderMark);
  if (utf16_) offset_ = kByteOrderMark.size();
  end_ = bound();
  // A file that fits in a piece ends before the bound.
  if (piece_.size() == kPieceSize) EndBeforeBound();
}

std::uint64_t UdrFile::bound() const { return kCharactersRead * UnitSize(); }

// Looks back from the bound for the last line end, when there is something at the bound. A read that fails,
// or finds less than the file had a moment ago, leaves nothing to read.
void UdrFile::EndBeforeBound() {
  const std::size_t unit = UnitSize();
  std::string piece(kPieceSize, '\0');
  const std::optional beyond = source_(end_, std::span(piece).first(unit));
  if (beyond && *beyond < unit) return;
  failed_ = !beyond;
  for (std::uint64_t stop = end_; !failed_ && stop > offset_;) {
    const std::uint64_t start = stop - std::min<std::uint64_t>(stop - offset_, kPieceSize);
    const std::span wanted = std::span(piece).first(AtMost(kPieceSize, stop - start));
    failed_ = source_(start, wanted) != wanted.size();
    for (std::size_t at = wanted.size(); !failed_ && at >= unit; at -= unit) {
      if (DecodeUdrUnit(std::string_view(piece).substr(at - unit, unit)) == u'\n') {
        end_ = start + at;
        return;
      }
    }
    stop = start;
  }
  // Else the bound takes in no whole line.
  end_ = offset_;
}

// Reads a piece from the unit before the next on, so that the last character read can be read again.
bool UdrFile::Fill() {
  piece_start_ = offset_ - std::min<std::uint64_t>(offset_, UnitSize());
  piece_.resize(kPieceSize);
  const std::optional count = source_(piece_start_, piece_);
  failed_ = failed_ || !count;
  piece_.resize(count.value_or(0));
  return count.has_value();
}

std::optional<char16_t> UdrFile::Read() {
  if (offset_ + UnitSize() > end_) return std::nullopt;
  const auto unit_at = [&] {
    return std::string_view(piece_).substr(AtMost(piece_.size(), offset_ - piece_start_), UnitSize());
  };
  std::string_view unit = unit_at();
  if (unit.size() < UnitSize() && !failed_ && Fill()) unit = unit_at();
  if (unit.size() < UnitSize()) return std::nullopt;
  offset_ += unit.size();
  return DecodeUdrUnit(unit);
}

char16_t DecodeUdrUnit(std::string_view unit) {
  if (unit.size() == 1) return platform::from_windows_1252(unit[0]);
  return static_cast<char16_t>(static_cast<unsigned char>(unit[0]) | static_cast<unsigned char>(unit[1])
                                                                         << 8);
}

void UdrFile::Unread() { offset_ -= UnitSize(); }

// A refill keeps the unit before the one it is for, so the start of a line read in two units is still there.
void UdrFile::SkipWholeEmptyLines() {
  for (std::uint64_t line_start = offset_;; line_start = offset_) {
    std::optional c = Read();
    if (c == u'\r') c = Read();
    if (c != u'\n') {
      offset_ = line_start;
      return;
    }
  }
}

bool IsUtf16File(const UdrFile& file) { return file.utf16(); }

std::optional<char16_t> ReadUdrChar(UdrFile& file) { return file.Read(); }

void UnreadUdrChar(UdrFile& file) { file.Unread(); }

bool WriteUdrText(UdrText& text, Text added) {
  if (text.utf16) {
    for (const char16_t unit : added) text.bytes += {static_cast<char>(unit), static_cast<char>(unit >> 8)};
    return true;
  }
  const auto [bytes, exact] = platform::to_windows_1252(added);
  if (!exact) return false;
  // At the very start, these two letters would pass for the mark.
  if (text.at_start && text.bytes.empty() && bytes.starts_with(kByteOrderMark)) {
    text.at_start = false;
    WriteUdrText(text, kLineEnd);
  }
  text.bytes += bytes;
  return true;
}

SpellerError WriteUdrLine(UdrText& text, Text line) {
  return WriteUdrText(text, line) && WriteUdrText(text, kLineEnd) ? SPELLER_OK : SPELLER_ERR_INVALID_ENTRY;
}

bool ReadLineFields(UdrFile& file, ListEntry& fields, LineSpan* span) {
  if (!ReadLine(file, fields.line, span)) return false;
  const Text line = Text(fields.line.c_str()).substr(0, kLongestLineRead);
  const std::size_t word_length = SpanUntilAny(line, kTagStart.substr(0, 1));
  fields.word = WithoutTrailingBlanks(line.substr(0, word_length));
  fields.tag = WithoutTrailingBlanks(line.substr(word_length));
  return true;
}

void SkipHeader(UdrFile& file) {
  SkipEmptyLines(file);
  for (std::u16string rest; SkipOne(file, {&kHeaderMark, 1});) ReadLine(file, rest, nullptr);
  SkipEmptyLines(file);
}

bool BeginsLikeHeader(Text line) { return line.starts_with(kHeaderMark) || line.starts_with(u'\r'); }

Text WithoutTrailingBlanks(Text text) { return text.substr(0, text.find_last_not_of(u" \t") + 1); }

bool CanBeStored(Text word) {
  return !WithoutTrailingBlanks(word).empty() && !word.starts_with(kHeaderMark) &&
         word.find_first_of(u"\r\n|") == Text::npos;
}

std::u16string TagFor(WordType type) {
  if (type == WordType::kUnknown) return {};
  return std::u16string(kTagStart) + static_cast<char16_t>(DigitOf(type)) + u'}';
}

WordType TypeOfTag(Text tag) {
  const bool has_digit = tag.starts_with(kTagStart) && tag.size() > kTagStart.size();
  const WordType type = has_digit ? TypeDigitToCode(tag[kTagStart.size()]) : WordType::kUnknown;
  return type == WordType::kUnknown ? WordType::kOther : type;
}

std::u16string AsStored(Text word, WordType type) {
  std::u16string stored(word);
  if (type == WordType::kCommonNoun || type == WordType::kAdjective || type == WordType::kVerb) {
    std::ranges::transform(stored, stored.begin(), ToSmall<char16_t>);
  }
  return stored;
}

bool DecodeLegacyEntry(std::string_view line, std::string& word, WordType& type) {
  // Without a digit in front, a word such as NASA would be taken for one with marks.
  if (line.empty() || line[0] < DigitOf(WordType::kUnknown) || line[0] > DigitOf(WordType::kOther))
    return false;
  word = line.substr(1);
  const bool has_marks = DecodeLegacyWord(word);
  const bool has_suffix_marks = DecodeLegacySuffix(word);
  DecodeLegacyWord(word);
  type = TypeDigitToCode(line[0]);
  if (type != WordType::kUnknown) return true;
  type = WordType::kOther;
  return has_marks || has_suffix_marks;
}

bool DecodeLegacyWord(std::string& text) {
  const bool marked =
      text.find(kCapitalMark) != std::string::npos || text.find(kNTildeMark) != std::string::npos;
  std::string decoded;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != kCapitalMark) {
      decoded += text[i] == '_' ? ' ' : LetterOf(text[i], false);
    } else if (++i < text.size()) {
      decoded += LetterOf(text[i], true);
    }
  }
  text = std::move(decoded);
  return marked;
}

bool DecodeLegacySuffix(std::string& word) {
  constexpr std::pair<char, std::string_view> kMarks[] = {
      {'1', ""}, {'R', "r"}, {'/', ""}, {'A', "a"}, {'R', "r"}};
  bool marked = false;
  for (const auto& [mark, replacement] : kMarks) {
    if (!word.ends_with(mark)) continue;
    word.replace(word.size() - 1, 1, replacement);
    marked = true;
  }
  return marked;
}

}  // namespace speller
