#include "speller/check.h"

#include "platform/scope_exit.h"
#include "speller/host_memory.h"
#include "speller/suggest.h"
#include "speller/verify.h"

namespace speller {
namespace {

// The most that one call looks at.
constexpr std::size_t kWindow = 256;
constexpr Text kEmptyList{u"\0", 1};

// Without a branch, as IsOneOf, so that a loop over a text can take many units at a time.
constexpr bool SeparatesWords(char16_t c) {
  return (c <= u' ') | IsOneOf<u'\'', u'\x91', u'\x92', u'\x94'>(c);
}

// Every unit that cleaning changes is below U+0028 and no space, or from U+0091 to U+00AD, where the Windows
// apostrophes and the optional hyphens are. Text has few such units, and a test for the ranges, branch free,
// takes many units at a time.
bool MayChangeInCleaning(Text text) {
  constexpr char16_t kFirstPlainAscii = u'(';
  constexpr char16_t kFirstMarked = u'\x91';
  constexpr char16_t kLastMarked = u'\xAD';
  // A count as wide as the units, which the compiler takes as many at a time as a register holds; a window is
  // far too short to wrap it.
  char16_t marked = 0;
  for (const char16_t c : text) {
    const bool low = c < kFirstPlainAscii && c != u' ';
    const bool high = static_cast<char16_t>(c - kFirstMarked) <= kLastMarked - kFirstMarked;
    marked = static_cast<char16_t>(marked + (low | high));
  }
  return marked != 0;
}

bool IsWithin(std::int64_t value, std::int64_t lowest, std::int64_t highest) {
  return value >= lowest && value <= highest;
}

bool IsValid(const CheckInputRecord& input) {
  return input.text && input.lexicons && IsWithin(input.text_length, 0, SPELLER_MAX_TEXT_LENGTH) &&
         IsWithin(input.range_start, 0, input.text_length) &&
         IsWithin(input.range_length, 0, input.text_length - input.range_start) &&
         IsWithin(input.lexicon_count, 1, SPELLER_MAX_LEXICONS) &&
         (input.state <= SPELLER_STATE_STARTS_SENTENCE || input.state == SPELLER_STATE_EDITED);
}

bool IsValid(const CheckStatusRecord& status) {
  return status.buffer && status.items && IsWithin(status.items_available, 1, SPELLER_MAX_ITEMS) &&
         IsWithin(status.buffer_available, SPELLER_MIN_BUFFER_SIZE, SPELLER_MAX_BUFFER_SIZE);
}

std::uint32_t Narrow(std::size_t count) { return static_cast<std::uint32_t>(count); }

// One valid request, and the status that is being prepared for it.
class Request {
 public:
  Request(SpellerSession& session, const CheckInputRecord& input, CheckStatusRecord& status)
      : session_(session), input_(input), status_(status), range_length_(input.range_length) {}

  // Returns false when a handle is not open.
  bool LockLexicons() {
    LexiconHandle storage[SPELLER_MAX_LEXICONS];
    const std::span handles(storage, input_.lexicon_count);
    ReadFromHost(handles, input_.lexicons);
    for (const LexiconHandle handle : handles) {
      if (handle == session_.main_lexicon) continue;
      if (!lexicons_.emplace_back(LockHandle<LexiconSlot>(handle))) return false;
    }
    return true;
  }

  SpellerError Run(std::uint32_t command) {
    const std::size_t window_length = std::min(range_length_, kWindow);
    text_ = ReadHostText({text_storage_, window_length}, input_.text + input_.range_start);
    ends_early_ = text_.size() < window_length;
    status_.error_start = status_.processed_start = input_.range_start;
    status_.error_length = 0;
    status_.processed_length = Narrow(window_length);
    ReportList(kEmptyList, 0);

    switch (command) {
      case SPELLER_CMD_VERIFY:
        Verify();
        return SPELLER_OK;
      case SPELLER_CMD_SUGGEST:
        Suggest();
        return SPELLER_OK;
      case SPELLER_CMD_SUGGEST_MORE:
        status_.status = SPELLER_STATUS_NO_MORE_SUGGESTIONS;
        return SPELLER_OK;
      case SPELLER_CMD_RANGE_LENGTH:
        status_.error_length = Narrow(range_length_);
        return SPELLER_OK;
      case SPELLER_CMD_UNSUPPORTED_6:
      case SPELLER_CMD_UNSUPPORTED_7:
        status_.status = SPELLER_STATUS_NO_ERRORS;
        status_.buffer_used = 0;
        [[fallthrough]];
      default:
        return SPELLER_ERR_UNSUPPORTED;
    }
  }

 private:
  // Leaves for the next call a word that the window may have cut in two. Returns false, with the whole range
  // counted as done, when no text is left.
  bool CutBack() {
    status_.status = SPELLER_STATUS_NO_ERRORS;
    if (range_length_ > kWindow && !ends_early_) text_ = text_.substr(0, text_.rfind(u' ') + 1);
    status_.processed_length = Narrow(text_.empty() || ends_early_ ? range_length_ : text_.size());
    return !text_.empty();
  }

  void Verify() {
    if (!CutBack()) {
      status_.error_length = Narrow(range_length_);
      return;
    }
    const Text cleaned = CleanCheckText(text_, cleaned_storage_);
    Verdict verdict = VerifyBuffer(session_, cleaned, lexicons_, status_.buffer_available,
                                   input_.state == SPELLER_STATE_CONTINUED);
    if (verdict.word.empty()) return;

    Span word{static_cast<std::size_t>(verdict.word.data() - cleaned.data()), verdict.word.size()};
    if (cleaned.size() != text_.size()) word = MapErrorToCallerText(text_, word);
    status_.status = verdict.status;
    status_.error_start += Narrow(word.start);
    status_.error_length = Narrow(word.length);
    status_.processed_length = Narrow(word.start + word.length);
    if (verdict.status == SPELLER_STATUS_CHANGE_ALWAYS || verdict.status == SPELLER_STATUS_CHANGE_ONCE) {
      ReportList(verdict.replacement.append(2, u'\0'), 1, 1);
    }
  }

  void Suggest() {
    if (!CutBack()) return;
    Text cleaned = CleanCheckText(text_, cleaned_storage_);
    if (cleaned.size() != text_.size()) {
      cleaned = cleaned.substr(0, cleaned.find_last_not_of(u' ') + 1);
      status_.processed_length = Narrow(cleaned.size());
    }
    const Handle handle = AllocHandle(SPELLER_SUGGESTION_BUFFER_SIZE * sizeof(char16_t));
    const platform::ScopeExit free_block([&] { FreeHandle(handle); });
    const Locked<MemoryBlock> block = LockHandle<MemoryBlock>(handle);
    const SuggestionCounts counts =
        block ? SuggestWord(session_, cleaned, lexicons_, *block) : SuggestionCounts();

    if (counts.items > status_.items_available || counts.units > status_.buffer_available) {
      status_.status = SPELLER_STATUS_BUFFER_TOO_SMALL;
      status_.item_count = counts.items;
      status_.buffer_used = counts.units;
    } else if (counts.units > 0) {
      ReportList({block->data(), counts.units}, counts.items, status_.items_available);
    }
  }

  // Gives the host a list of strings, and items for as many as `most_items` of them, the closing empty one
  // included when the list has it.
  void ReportList(Text list, std::uint32_t count, std::size_t most_items = 1) {
    CopySuggestions(status_.buffer, status_.buffer_available, list);
    std::size_t offset = 0;
    for (std::size_t i = 0; offset < list.size() && i < most_items; ++i) {
      const std::size_t length = list.find(u'\0', offset) - offset;
      WriteToHost(status_.items + i,
                  SuggestionItem{status_.buffer + offset, Narrow(offset), Narrow(length), 0});
      offset += length + 1;
    }
    status_.item_count = count;
    status_.buffer_used = Narrow(list.size());
  }

  SpellerSession& session_;
  const CheckInputRecord& input_;
  CheckStatusRecord& status_;
  const std::size_t range_length_;
  std::vector<Locked<LexiconSlot>> lexicons_;
  Text text_;
  bool ends_early_ = false;  // At a terminator.
  char16_t text_storage_[kWindow];
  char16_t cleaned_storage_[kWindow];
};

}  // namespace

SpellerError Check(SpellerSession& session, std::uint32_t command, const CheckInputRecord* host_input,
                   CheckStatusRecord* host_status) {
  const CheckInputRecord input = ReadFromHost(host_input);
  CheckStatusRecord status = ReadFromHost(host_status);
  if (!IsValid(input) || !IsValid(status) || session.main_lexicon == kNoHandle)
    return SPELLER_ERR_BAD_ARGUMENT;
  Request request(session, input, status);
  if (!request.LockLexicons()) return SPELLER_ERR_BAD_ARGUMENT;
  const SpellerError answer = request.Run(command);
  WriteToHost(host_status, status);
  return answer;
}

Text CleanCheckText(Text text, std::span<char16_t> buffer) {
  // A text with nothing to change is its own clean copy.
  if (!MayChangeInCleaning(text)) return text;

  // Hyphens are rare and are taken out afterwards, which lets the compiler do this loop many units at a time.
  char16_t hyphens = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    hyphens += IsOptionalHyphenInText(c);
    buffer[i] = SeparatesWords(c) ? u' ' : c;
  }
  if (hyphens == 0) return {buffer.data(), text.size()};

  std::size_t length = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!IsOptionalHyphenInText(text[i])) buffer[length++] = buffer[i];
  }
  return {buffer.data(), length};
}

Span MapErrorToCallerText(Text text, Span cleaned) {
  const auto position_of = [&](std::size_t cleaned_position) {
    return std::ranges::find_if(
               text, [&](char16_t c) { return !IsOptionalHyphenInText(c) && cleaned_position-- == 0; }) -
           text.begin();
  };
  const std::size_t first = position_of(cleaned.start);
  return {first, position_of(cleaned.start + cleaned.length - 1) + 1 - first};
}

bool CopySuggestions(char16_t* host_buffer, std::size_t size, Text list) {
  WriteToHost(host_buffer, list.size() <= size ? list : kEmptyList);
  return list.size() <= size;
}

}  // namespace speller
