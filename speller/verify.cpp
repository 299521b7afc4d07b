// The text is cut at spaces, and each piece is trimmed and looked up in the lists before the engine is asked.
// The engine may see several tokens in a piece; the first that it rejects then becomes the word, and if that
// is excused, the rest of the piece is taken up afresh, just as when the host resumes after a reported word.
// A piece of plain letters, which the scanner would make one word of, goes to the checker at once.

#include "speller/verify.h"

#include <array>

#include "engine/checker.h"
#include "platform/encoding.h"

namespace speller {
namespace {

constexpr Text kCapitals = u"ABCDEFGHIJKLMNÑOPQRSTUVWXYZ";

constexpr Text kPunctuation = u" .,:;([{}]\"«»“”";
constexpr char16_t kFirstBeyondAscii = 0x80;

// A table for the ASCII units, which are nearly all that text has.
constexpr auto kIsAsciiPunctuation = [] {
  std::array<bool, kFirstBeyondAscii> table{};
  for (const char16_t c : kPunctuation) {
    if (c < kFirstBeyondAscii) table[c] = true;
  }
  return table;
}();

constexpr bool IsPunctuation(char16_t c) {
  if (c < kFirstBeyondAscii) return kIsAsciiPunctuation[c];
  return kPunctuation.find(c) != Text::npos;
}

// TrimPunctuation, here for the word loop to have it inline.
constexpr bool TrimEnds(Text& text) {
  const std::size_t length = text.size();
  while (!text.empty() && IsPunctuation(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsPunctuation(text.back())) text.remove_suffix(1);
  return text.size() != length;
}

bool IsCapital(char16_t c) { return IsCapitalLetter(c) || (c >= u'À' && c <= u'ß'); }

// Capitals only, none, or just the first are the patterns that a word may have.
bool HasMixedCapitals(Text word) {
  if (IsCapital(word.front())) word.remove_prefix(1);
  return std::ranges::any_of(word, IsCapital) && !std::ranges::all_of(word, IsCapital);
}

class TextVerifier {
 public:
  TextVerifier(SpellerSession& session, CallerLexicons lexicons, SpellerList spellers,
               std::size_t buffer_size)
      : session_(session),
        lexicons_(lexicons),
        spellers_(spellers),
        exclusion_list_(LockHandle<LexiconSlot>(session.exclusion_list)),
        buffer_size_(buffer_size),
        previous_(session.previous_word) {}

  Verdict Verify(Text text) {
    while (verdict_.status == SPELLER_STATUS_NO_ERRORS) {
      TrimEnds(text);
      if (text.empty()) break;
      Text word = ReadWord(text);
      TrimEnds(word);
      Judge(word);
      text = Text(verdict_.word.end(), text.end());
    }
    if (!verdict_.word.empty()) session_.previous_word = verdict_.word;
    return std::move(verdict_);
  }

 private:
  // The units up to the first space, but no more than a word and one unit. They are narrowed on the way,
  // which gives their Windows-1252 form when all of them are ASCII.
  Text ReadWord(Text text) {
    const std::size_t most = std::min(text.size(), kLongestWordRead);
    unsigned all_bits = 0;
    std::size_t length = 0;
    for (; length < most && text[length] != u' '; ++length) {
      narrowed_[length] = static_cast<char>(text[length]);
      all_bits |= text[length];
    }
    narrowed_from_ = all_bits < platform::kFirstWindows1252Extra ? text.data() : nullptr;
    return text.substr(0, length);
  }

  void Judge(Text word) {
    // A run of that length is no word, and passes.
    if (word.size() == kLongestWordRead) {
      Conclude(word, SPELLER_STATUS_NO_ERRORS);
    } else if (IsExcludedWord(exclusion_list_.get(), word)) {
      Conclude(word, SPELLER_STATUS_UNKNOWN_WORD);
    } else if (IsInCallerLexicons(lexicons_, word)) {
      Accept(word);
    } else {
      AskEngine(word);
    }
  }

  void AskEngine(Text word) {
    char converted[kLongestWord];
    const char* bytes = narrowed_from_ ? narrowed_ + (word.data() - narrowed_from_) : converted;
    if (!narrowed_from_ && !platform::to_windows_1252(word, converted)) return JudgeUnknown(word);
    TokenCheckStatus status = TokenCheckStatus::kNothingToCheck;
    static_assert(kTokenCapacity > kLongestPlainWord + 1, "the scanner's record holds a plain word whole");
    if (const std::optional<bool> correct = CheckPlainWord(spellers_, {bytes, word.size()}, status)) {
      return *correct ? Accept(word) : JudgeUnknown(word);
    }
    session_.scanner->Restart({bytes, word.size()});
    TokenRecord& token = *session_.token;
    do {
      const bool wrong = CheckNextToken(spellers_, *session_.scanner, token, status);
      const Text piece = word.substr(GetTokenOffset(token), GetTokenLength(token));
      if (wrong) return JudgeUnknown(piece);
      if (GetTokenType(token) == TokenType::UNKNOWN) {
        Conclude(piece, SPELLER_STATUS_NO_ERRORS);
      } else {
        Accept(piece);
      }
    } while (verdict_.status == SPELLER_STATUS_NO_ERRORS && verdict_.word.end() != word.end());
  }

  void JudgeUnknown(Text word) {
    verdict_ = LookupChangeLists(session_, word, buffer_size_);
    const bool unknown = verdict_.status == SPELLER_STATUS_UNKNOWN_WORD;
    if (verdict_.status == SPELLER_STATUS_NO_ERRORS ||
        (unknown && PassesOptionFilters(word, session_.options))) {
      Accept(word);
    } else if (unknown && HasMixedCapitals(word)) {
      verdict_.status = SPELLER_STATUS_CAPITALISATION;
    }
  }

  void Accept(Text word) {
    const bool repeated = session_.HasOption(SPELLER_OPT_FIND_REPEATED_WORDS) && word == previous_;
    Conclude(word, repeated ? SPELLER_STATUS_REPEATED_WORD : SPELLER_STATUS_NO_ERRORS);
  }

  void Conclude(Text word, SpellerStatus status) {
    previous_ = verdict_.word = word;
    verdict_.status = status;
  }

  SpellerSession& session_;
  const CallerLexicons lexicons_;
  const SpellerList spellers_;
  const Locked<LexiconSlot> exclusion_list_;
  const std::size_t buffer_size_;
  Text previous_;
  Verdict verdict_;
  // The last word read, from where it was read in the text when it is all ASCII, and null otherwise.
  char narrowed_[kLongestWordRead];
  const char16_t* narrowed_from_ = nullptr;
};

const ListEntry* FindInBuiltInList(const SpellerSession& session, std::size_t list, Text word) {
  const Match match = list == SPELLER_LIST_IGNORE_ALWAYS ? Match::kWholeWord : Match::kKey;
  return FindListEntry(*LockHandle<LexiconSlot>(session.built_in_lists[list]), word, match);
}

Verdict Replace(Text word, const ListEntry& entry, SpellerStatus status, std::size_t buffer_size) {
  std::u16string replacement(ReplacementOf(entry));
  if (replacement.size() + 2 >= buffer_size) return {SPELLER_STATUS_BUFFER_TOO_SMALL, word};
  const bool is_capital_letter = IsCapital(word.front()) && word.front() != u'×' && word.front() != u'ß';
  if (is_capital_letter && !replacement.empty()) replacement[0] = ToCapital(replacement[0]);
  return {status, word, std::move(replacement)};
}

}  // namespace

Verdict VerifyBuffer(SpellerSession& session, Text text, CallerLexicons lexicons, std::size_t buffer_size,
                     bool continued) {
  if (!continued) session.previous_word.clear();
  if (!session.scanner) session.scanner.reset(NewTokeniser({}));
  if (!session.token) session.token.reset(NewTokenRecord(kTokenCapacity));
  if (!session.scanner || !session.token) throw std::bad_alloc();
  const SpellersOfCheck spellers(lexicons);
  if (spellers.list().empty()) return {};
  return TextVerifier(session, lexicons, spellers.list(), buffer_size).Verify(text);
}

bool TrimPunctuation(Text& text) { return TrimEnds(text); }

bool IsExcludedWord(const LexiconSlot* exclusion_list, Text word) {
  return exclusion_list && FindListEntry(*exclusion_list, word, Match::kWholeWord);
}

bool IsInCallerLexicons(CallerLexicons lexicons, Text word) {
  return std::ranges::any_of(lexicons,
                             [&](const auto& slot) { return FindListEntry(*slot, word, Match::kWholeWord); });
}

Verdict LookupChangeLists(const SpellerSession& session, Text word, std::size_t buffer_size) {
  if (const ListEntry* entry = FindInBuiltInList(session, SPELLER_LIST_CHANGE_ALWAYS, word)) {
    return Replace(word, *entry, SPELLER_STATUS_CHANGE_ALWAYS, buffer_size);
  }
  if (const ListEntry* entry = FindInBuiltInList(session, SPELLER_LIST_CHANGE_ONCE, word)) {
    return Replace(word, *entry, SPELLER_STATUS_CHANGE_ONCE, buffer_size);
  }
  const bool ignored = FindInBuiltInList(session, SPELLER_LIST_IGNORE_ALWAYS, word) != nullptr;
  return {ignored ? SPELLER_STATUS_NO_ERRORS : SPELLER_STATUS_UNKNOWN_WORD, word};
}

bool PassesOptionFilters(Text word, SpellerOptions options) {
  const auto on = [&](SpellerOptions option) { return (options & option) != 0; };
  return (on(SPELLER_OPT_IGNORE_ALL_CAPITALS) && SpanWhileAny(word, kCapitals) == word.size()) ||
         (on(SPELLER_OPT_IGNORE_SINGLE_LETTERS) && word.size() == 1) ||
         (on(SPELLER_OPT_IGNORE_WORDS_WITH_DIGITS) && SpanUntilAny(word, u"0123456789") < word.size()) ||
         (on(SPELLER_OPT_IGNORE_ROMAN_NUMERALS) && SpanWhileAny(word, u"IVXLCDM") == word.size()) ||
         (on(SPELLER_OPT_IGNORE_CAPITAL_INITIAL) && SpanWhileAny(word, kCapitals, 1) == 1);
}

}  // namespace speller
