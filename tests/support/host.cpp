/*
 * Loads a private copy of the library, and turns plain C++ arguments into the records that its
 * exports take and their answers back into values. A Library copies, loads and looks up its
 * functions while it is constructed, in the order of its members. A Session keeps a reference to
 * that Library, which must outlive it, and passes its own id with its calls. Handles flow from
 * Open into two lists: one for what must be closed, the other for what a check consults.
 */
#include "tests/support/host.h"

#include <stdexcept>

#include "tests/support/system.h"

namespace test {

// Runs as the initializer of module_, so it relies on folder being declared, and thus made, before
// it. Destruction goes the other way: the module is unloaded before its folder is removed.
void* Library::LoadCopy() const {
  const std::filesystem::path copy = folder / kLibraryFileName;
  std::filesystem::copy_file(ProgramPath().parent_path() / kLibraryFileName, copy);
  void* module = LoadModuleFile(copy);
  if (!module) throw std::runtime_error("cannot load " + copy.string());
  return module;
}

// Called from the initializers of the exported functions. A throw there still unloads the module
// and removes the folder, since both members are complete by then.
ModuleFunction Library::Find(const char* name) const {
  const ModuleFunction function = FindModuleFunction(module_.get(), name);
  if (!function) throw std::runtime_error(std::string("the library does not export ") + name);
  return function;
}

// Steps over each word and its terminating zero: "ab", "c" and an empty string give two words,
// with steps of 3 and 2. A list that starts with zero gives none.
Words SplitList(const SpellerChar* list) {
  Words words;
  for (; *list != 0; list += words.back().size() + 1) words.emplace_back(list);
  return words;
}

Session::Session(const Library& library) : library_(library) {
  const SpellerInitRecord init{SPELLER_API_VERSION};
  if (library_.SpellerInit(&id, &init) != SPELLER_OK) throw std::runtime_error("cannot open a session");
}

Session::~Session() {
  // Walks open_ and not lexicons, because exclusion lists are missing from the latter. The
  // lexicons are closed while the session id is still valid.
  for (const LexiconHandle lexicon : open_) library_.SpellerCloseLex(id, lexicon, 0);
  library_.SpellerTerminate(id, 0);
}

Opened Session::Open(const std::filesystem::path& path, std::uint32_t type, bool create,
                     std::uint16_t language) {
  const std::u16string name = path.u16string();
  const LexOpenRecord open{name.c_str(), create, type, language};
  LexInfoRecord info{};
  const SpellerError error = library_.SpellerOpenLex(id, &open, &info);
  if (error == SPELLER_OK) {
    open_.push_back(info.handle);
    if (type != SPELLER_LEXICON_EXCLUSION) lexicons.push_back(info.handle);
  }
  return {error, info.handle, info.read_only != 0};
}

SpellerError Session::Close(LexiconHandle lexicon) {
  // Both lists forget the handle whatever the call returns, so the destructor does not close it a
  // second time.
  std::erase(open_, lexicon);
  std::erase(lexicons, lexicon);
  return library_.SpellerCloseLex(id, lexicon, 0);
}

Checked Session::Check(std::uint32_t command, std::u16string_view text, std::size_t start,
                       std::uint32_t state) const {
  // Lengths go along with the pointer, so the text needs no terminator. The start must not exceed
  // the size, as the subtraction is unsigned: 10 characters from 4 on give a range of 6.
  const CheckInputRecord input{.text = text.data(),
                               .lexicons = lexicons.data(),
                               .text_length = static_cast<std::int32_t>(text.size()),
                               .lexicon_count = static_cast<std::int32_t>(lexicons.size()),
                               .state = state,
                               .range_start = static_cast<std::int32_t>(start),
                               .range_length = static_cast<std::int32_t>(text.size() - start)};
  // Zeroed, so that SplitList finds an empty list when the call writes no suggestions.
  SpellerChar buffer[SPELLER_SUGGESTION_BUFFER_SIZE] = {};
  SuggestionItem items[SPELLER_MAX_SUGGESTIONS] = {};
  CheckStatusRecord status{.buffer = buffer,
                           .items = items,
                           .items_available = SPELLER_MAX_SUGGESTIONS,
                           .buffer_available = SPELLER_SUGGESTION_BUFFER_SIZE};
  const SpellerError error = library_.SpellerCheck(id, command, &input, &status);
  return {.error = error,
          .status = status.status,
          .error_start = status.error_start,
          .error_length = status.error_length,
          .resume_at = status.processed_start + status.processed_length,
          .suggestions = SplitList(buffer)};
}

bool Session::Accepts(std::u16string_view text) const {
  const Checked checked = Verify(text);
  return checked.error == SPELLER_OK && checked.status == SPELLER_STATUS_NO_ERRORS;
}

Words Session::List(LexiconHandle lexicon, std::uint32_t start) const {
  std::vector<SpellerChar> buffer(SPELLER_MAX_BUFFER_SIZE);
  CheckStatusRecord list{.buffer = buffer.data(), .buffer_available = SPELLER_MAX_BUFFER_SIZE};
  library_.SpellerGetListUdr(id, lexicon, start, &list);
  return SplitList(buffer.data());
}

}  // namespace test
