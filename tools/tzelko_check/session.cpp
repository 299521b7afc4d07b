/*
 * Keeps one library session: the constructor starts it, Open adds dictionaries, and the destructor
 * closes them before it ends the session. Verify and Suggest both go through Check, which hands
 * the library the text, the opened lexicons and the caller's Answer to fill. Verify repeats that
 * call until the text is used up; Suggest makes it once. Failures outside the destructor pass
 * through Require and leave as exceptions worded by Explain.
 */
#include "tools/tzelko_check/session.h"

#include <stdexcept>

#include "tools/tzelko_check/utf8.h"

namespace {

std::string Explain(SpellerError error) {
  switch (error) {
    case SPELLER_ERR_MAIN_LEXICON:
      return "cannot load the lexicon: it must be a network file with Tzelko2a.lex and Tzelko2b.lex "
             "beside it, and its path may have only Windows-1252 characters";
    case SPELLER_ERR_FILE_ACCESS:
      return "cannot open the dictionary";
    case SPELLER_ERR_CANNOT_READ:
      return "not a valid dictionary";
    case SPELLER_ERR_READ_ONLY:
      return "the dictionary is read-only";
    case SPELLER_ERR_LIST_FULL:
      return "the dictionary is full";
    case SPELLER_ERR_EMPTY_WORD:
      return "the word is empty";
    case SPELLER_ERR_WORD_TOO_LONG:
      return "the word is too long";
    case SPELLER_ERR_INVALID_ENTRY:
      return "the word cannot be written to the dictionary";
    case SPELLER_ERR_NO_DIALOG:
      return "there is no terminal or window in which to ask for the word's type";
    case SPELLER_ERR_MUTEX:
      return "another program holds the library, or has died while holding it";
    case SPELLER_ERR_BAD_ARGUMENT:
      return "the library refused an argument or ran out of memory";
    default:
      return "the library answered with error " + std::to_string(error);
  }
}

void Require(SpellerError error, std::u16string_view subject) {
  if (error != SPELLER_OK) throw std::runtime_error(ToUtf8(subject) + ": " + Explain(error));
}

}  // namespace

Session::Session() {
  const SpellerInitRecord init{SPELLER_API_VERSION};
  SpellerError error = SpellerInit(&id_, &init);
  // The first call after a program was killed inside the library is refused.
  if (error == SPELLER_ERR_MUTEX) error = SpellerInit(&id_, &init);
  // If the second try fails too, this throws out of the constructor, and the destructor does not
  // run.
  Require(error, u"cannot start");
}

Session::~Session() {
  for (const LexiconHandle lexicon : lexicons_) SpellerCloseLex(id_, lexicon, 0);
  SpellerTerminate(id_, 0);
}

LexiconHandle Session::Open(const std::u16string& path, std::uint32_t type, bool create) {
  const LexOpenRecord open{path.c_str(), create, type, SPELLER_LANGUAGE_BASQUE};
  LexInfoRecord info{};
  Require(SpellerOpenLex(id_, &open, &info), path);
  // A handle is stored only once the open has succeeded, so Check and the destructor see no failed
  // ones.
  return lexicons_.emplace_back(info.handle);
}

void Session::Add(LexiconHandle dictionary, const std::u16string& path, const std::u16string& word) {
  // With a full dictionary my.udr and the word etxe, the message reads: my.udr: cannot add "etxe":
  // the dictionary is full.
  Require(SpellerAddUdr(id_, dictionary, word.c_str()), path + u": cannot add \"" + word + u'"');
}

// The views point into the caller's storage, which must outlive the result.
std::vector<std::u16string_view> Session::Verify(std::u16string_view text) const {
  std::vector<std::u16string_view> words;
  Answer answer;
  const CheckStatusRecord& record = answer.record;
  // Each call resumes where the last one stopped: in a text of 10 units, a processed start of 0
  // and length of 6 make the next range start at 6 and cover 4. An empty text makes no call.
  for (std::size_t next = 0; next < text.size(); next = record.processed_start + record.processed_length) {
    Check(SPELLER_CMD_VERIFY, text, next, answer);
    if (record.status != SPELLER_STATUS_NO_ERRORS) {
      words.push_back(text.substr(record.error_start, record.error_length));
    }
  }
  return words;
}

std::vector<std::u16string> Session::Suggest(std::u16string_view word) const {
  Answer answer;
  Check(SPELLER_CMD_SUGGEST, word, 0, answer);
  // The suggestions are copied into strings because the answer that holds them ends with this
  // method.
  std::vector<std::u16string> suggestions(answer.record.item_count);
  for (std::size_t i = 0; i < suggestions.size(); ++i) suggestions[i] = answer.items[i].text;
  return suggestions;
}

void Session::Check(std::uint32_t command, std::u16string_view text, std::size_t start,
                    Answer& answer) const {
  // The range runs from start to the end of the text, but the text pointer stays at the beginning,
  // so Verify can use the returned offsets on the whole text.
  const CheckInputRecord input{.text = text.data(),
                               .lexicons = lexicons_.data(),
                               .text_length = static_cast<std::int32_t>(text.size()),
                               .lexicon_count = static_cast<std::int32_t>(lexicons_.size()),
                               .state = SPELLER_STATE_NEW,
                               .range_start = static_cast<std::int32_t>(start),
                               .range_length = static_cast<std::int32_t>(text.size() - start)};
  // Set anew for each call, since Verify reuses one Answer; the pointers lead to that Answer's own
  // arrays.
  answer.record = {.buffer = answer.buffer,
                   .items = answer.items,
                   .items_available = SPELLER_MAX_SUGGESTIONS,
                   .buffer_available = SPELLER_SUGGESTION_BUFFER_SIZE};
  Require(SpellerCheck(id_, command, &input, &answer.record), u"cannot check");
}
