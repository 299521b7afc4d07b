#include "speller/dictionary_text.h"

#include "platform/encoding.h"

namespace speller {
namespace {

constexpr Text kTagStart = u"|{mota:";
constexpr char16_t kHeaderMark = u'#';
constexpr std::size_t kLongestLineRead = 1023;

std::size_t UnitSize(const UdrFile& file) { return IsUtf16File(file) ? sizeof(char16_t) : 1; }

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

bool ReadLine(UdrFile& file, std::u16string& line) {
  line.clear();
  std::optional c = ReadUdrChar(file);
  if (!c) return false;
  for (; c && *c != u'\n'; c = ReadUdrChar(file)) line += *c;
  if (line.ends_with(u'\r')) line.pop_back();
  return true;
}

}  // namespace

UdrFile::UdrFile(std::string content)
    : bytes(std::move(content)), position(IsUtf16File(*this) ? kByteOrderMark.size() : 0) {}

bool IsUtf16File(const UdrFile& file) { return file.bytes.starts_with(kByteOrderMark); }

std::optional<char16_t> ReadUdrChar(UdrFile& file) {
  const std::string_view unit = std::string_view(file.bytes).substr(file.position, UnitSize(file));
  if (unit.size() < UnitSize(file)) return std::nullopt;
  file.position += unit.size();
  if (unit.size() == 1) return platform::from_windows_1252(unit[0]);
  return static_cast<char16_t>(static_cast<unsigned char>(unit[0]) | static_cast<unsigned char>(unit[1])
                                                                         << 8);
}

void UnreadUdrChar(UdrFile& file) { file.position -= UnitSize(file); }

bool WriteUdrText(UdrFile& file, Text text) {
  if (IsUtf16File(file)) {
    for (const char16_t unit : text) file.bytes += {static_cast<char>(unit), static_cast<char>(unit >> 8)};
    return true;
  }
  const auto [bytes, exact] = platform::to_windows_1252(text);
  if (!exact) return false;
  // At the very start, these two letters would pass for the mark.
  if (file.bytes.empty() && bytes.starts_with(kByteOrderMark)) WriteUdrText(file, kLineEnd);
  file.bytes += bytes;
  return true;
}

SpellerError WriteUdrLine(UdrFile& file, Text line) {
  return WriteUdrText(file, line) && WriteUdrText(file, kLineEnd) ? SPELLER_OK : SPELLER_ERR_INVALID_ENTRY;
}

bool ReadLineFields(UdrFile& file, ListEntry& fields) {
  if (!ReadLine(file, fields.line)) return false;
  const Text line = Text(fields.line.c_str()).substr(0, kLongestLineRead);
  const std::size_t word_length = SpanUntilAny(line, kTagStart.substr(0, 1));
  fields.word = WithoutTrailingBlanks(line.substr(0, word_length));
  fields.tag = WithoutTrailingBlanks(line.substr(word_length));
  return true;
}

void SkipHeader(UdrFile& file) {
  SkipEmptyLines(file);
  for (std::u16string rest; SkipOne(file, {&kHeaderMark, 1});) ReadLine(file, rest);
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
