/*
 * Opens and closes lexicons for the host, and joins a session to the networks that all sessions
 * share. OpenLex checks the host's records and hands over to one of two openings, for a main
 * lexicon or for a list file; each makes its handle only after its checks have passed. Both may
 * call LocateLexiconFiles, which counts a session once among the users of the networks and notes
 * it in session.joined. That flag decides whether a user dictionary gets a speller of its own.
 */
#include "speller/open_lexicon.h"

#include <charconv>

#include "engine/lexicons.h"
#include "platform/encoding.h"
#include "platform/library_path.h"
#include "platform/scope_exit.h"
#include "speller/dictionary_file.h"
#include "speller/dictionary_text.h"
#include "speller/host_memory.h"
#include "speller/library_state.h"

namespace speller {
namespace {

constexpr std::uint32_t kLexiconVersion = 0x02000001;
constexpr Text kMainLexiconName = u"Tzelko2.lex";
constexpr const char* kNetworkBName = "Tzelko2b.lex";
constexpr const char* kNetworkAName = "Tzelko2a.lex";

constexpr std::size_t kLongestLanguageLine = 40;
// Room for the byte order mark and 40 units of two bytes each, so no more than 80 bytes after the
// mark are read to learn the language.
constexpr std::size_t kLanguageLineBytes = kByteOrderMark.size() + kLongestLanguageLine * sizeof(char16_t);

// Whether the file's first line is "#LID" and that number.
bool NamesLanguage(UdrFile file, std::uint16_t language) {
  constexpr Text kStart = u"#LID";
  ListEntry fields;
  if (!ReadLineFields(file, fields) || !fields.word.starts_with(kStart)) return false;
  const Text rest = Text(fields.word).substr(0, kLongestLanguageLine).substr(kStart.size());
  // Blanks and a plus sign are skipped because from_chars takes neither: " +1069" gives 1069. It
  // stops at the first character that is no digit, so text after the number does no harm.
  const std::string digits = platform::to_windows_1252(rest.substr(SpanWhileAny(rest, u" \t+"))).bytes;
  // Stays -1 when no number follows or it overflows an int, and no 16-bit language equals that.
  int number = -1;
  std::from_chars(digits.data(), digits.data() + digits.size(), number);
  return number == language;
}

// The file is found as the reads and changes find it, so that one they would refuse is refused here, as a
// file that cannot be opened, and not later as one whose content is invalid.
bool MakeSureFileOpens(Text path, bool create) {
  // When creating fails because somebody else has just done it, their file serves.
  if (create && !UdrFileExists(path)) platform::create_file(path, kByteOrderMark);
  return platform::file_access(path) != platform::Access::none;
}

}  // namespace

SpellerError OpenLex(SpellerSession& session, const LexOpenRecord* open_record, LexInfoRecord* info_record) {
  const LexOpenRecord open = ReadFromHost(open_record);
  LexInfoRecord info = ReadFromHost(info_record);
  const std::u16string path = ReadHostString(open.path, SPELLER_MAX_PATH_LENGTH);
  if (path.empty()) return SPELLER_ERR_BAD_ARGUMENT;
  if (open.type < SPELLER_LEXICON_USER || open.type > SPELLER_LEXICON_MAIN) return SPELLER_ERR_UNSUPPORTED;
  if (info.vendor_text_size < 0 || info.vendor_text_size > SPELLER_MAX_VENDOR_TEXT_SIZE)
    return SPELLER_ERR_BAD_ARGUMENT;
  // Written before the open is tried, so the host has the text even when the open fails.
  WriteVendorText(info.vendor_text, info.vendor_text_size);

  // Written once beforehand, so that nothing is opened whose handle the host could not be told.
  const bool is_main = open.type == SPELLER_LEXICON_MAIN;
  info.handle = kNoHandle;
  info.version = kLexiconVersion;
  // For a list file this is provisional: OpenUserLexiconFile sets it from the file's access once
  // the open succeeds.
  info.read_only = is_main;
  info.language = open.language;
  WriteToHost(info_record, info);

  const LexiconKind kind =
      open.type == SPELLER_LEXICON_USER ? LexiconKind::kUserDictionary : LexiconKind::kExclusionList;
  const SpellerError answer = is_main ? OpenMainLexicon(session, path, open.language, info.handle)
                                      : OpenUserLexiconFile(session, path, kind, open.create != 0, info);
  // After a failure the handle is still kNoHandle, because both openings set it only on success.
  WriteToHost(info_record, info);
  return answer;
}

SpellerError CloseLex(SpellerSession& session, LexiconHandle handle) {
  const Locked<LexiconSlot> slot = LockHandle<LexiconSlot>(handle);
  if (!slot || slot->kind == LexiconKind::kBuiltInList) return SPELLER_ERR_CANNOT_CLOSE;
  // Another session's slot is refused only while that session lives. Once the owner's id names no
  // session, any session may close the slot.
  if (slot->owner != session.id && LockHandle<SpellerSession>(slot->owner)) return SPELLER_ERR_CANNOT_CLOSE;
  CloseLexiconSlot(session, handle);
  return SPELLER_OK;
}

SpellerError OpenMainLexicon(SpellerSession& session, Text path, std::uint16_t language,
                             LexiconHandle& handle) {
  const BusyMark busy(session);
  if (const SpellerError error = busy.answer()) return error;
  if (const Locked<LexiconSlot> open = LockHandle<LexiconSlot>(session.main_lexicon)) {
    // A session has one main lexicon at a time. Opening the same path again gives the handle it
    // already has, and another path fails until the first is closed.
    if (CompareWords(path, open->path) != 0) return SPELLER_ERR_MAIN_LEXICON;
    handle = session.main_lexicon;
    return SPELLER_OK;
  }

  if (path.size() > SPELLER_MAX_PATH_LENGTH) return SPELLER_ERR_MAIN_LEXICON;
  std::optional start = platform::read_file(path, kLanguageLineBytes);
  if (!start) return SPELLER_ERR_MAIN_LEXICON;
  // These two languages are accepted without a "#LID" line, though the file must still be
  // readable.
  const bool needs_no_line = language == SPELLER_LANGUAGE_BASQUE || language == SPELLER_LANGUAGE_ANY;
  if (!needs_no_line && !NamesLanguage(UdrFile(SourceOf(*start)), language))
    return SPELLER_ERR_WRONG_LANGUAGE;
  // A session that has joined before gets true here whatever the path, so the speller is asked for
  // as well.
  if (!LocateLexiconFiles(path, session) || !GetMainSpeller()) return SPELLER_ERR_MAIN_LEXICON;

  handle = session.main_lexicon = NewHandle(
      std::make_shared<LexiconSlot>(LexiconSlot{LexiconKind::kMain, std::u16string(path), session.id}));
  return SPELLER_OK;
}

SpellerError OpenUserLexiconFile(SpellerSession& session, Text path, LexiconKind kind, bool create,
                                 LexInfoRecord& info) {
  if (path.size() > SPELLER_MAX_PATH_LENGTH) return SPELLER_ERR_FILE_ACCESS;
  if (kind == LexiconKind::kUserDictionary && !session.joined) {
    const std::u16string library = platform::library_path();
    if (library.empty()) return SPELLER_ERR_BAD_ARGUMENT;
    // The result is not checked, as failing to load is no error here: session.joined stays false,
    // and the dictionary is opened without a speller.
    LocateLexiconFiles(std::u16string(platform::folder_of(library)).append(kMainLexiconName), session);
  }

  // The path is made absolute because the host may change its directory before the user next adds a word.
  const auto slot = std::make_shared<LexiconSlot>(LexiconSlot{kind, platform::absolute_path(path)});
  if (!MakeSureFileOpens(slot->path, create)) return SPELLER_ERR_FILE_ACCESS;
  if (kind == LexiconKind::kUserDictionary && session.joined) {
    slot->user_lexicon.reset(NewUserSpeller(nullptr));
    if (!slot->user_lexicon) return SPELLER_ERR_CANNOT_READ;
  }
  // The slot is nobody else's yet, but the session may have ended while the read waited.
  const HeldUdrFile held = HoldUdrFile(slot->path, platform::LockedFile::Mode::read);
  // Tested before the session is looked at, because without the turn nothing shared may be relied
  // on.
  if (held.turn_lost) return SPELLER_ERR_MUTEX;
  if (const SpellerError error = CheckSession(session.id, &session)) return error;
  if (!held.file || !ReadUdrFile(*slot, *held.file)) return SPELLER_ERR_CANNOT_READ;

  info.read_only = GetLexiconAccess(*slot) != platform::Access::write;
  // Made last, when nothing can be refused any more, so the earlier returns have no handle to
  // free.
  info.handle = NewHandle(slot);
  // The exclusion list opened last is the one the session checks words against.
  if (kind == LexiconKind::kExclusionList) session.exclusion_list = info.handle;
  return SPELLER_OK;
}

bool LocateLexiconFiles(Text main_path, SpellerSession& session) {
  // Joining twice would add a second reference, while Terminate gives back only one.
  if (session.joined) return true;
  const auto [main, exact] = platform::to_windows_1252(main_path);
  if (!exact) return false;
  // An exact conversion to Windows-1252 has one byte for each unit, so the folder's length in
  // units also cuts the narrow path.
  const std::string folder = main.substr(0, platform::folder_of(main_path).size());

  const bool is_first = AddSessionRef();
  // This also unloads what a failed load has left.
  platform::ScopeExit leave(ReleaseLexicons);
  // Only the first user loads; later ones just add their reference. When loading fails, the scope
  // exit gives the reference back.
  if (is_first && LoadLexicons(main.c_str(), (folder + kNetworkBName).c_str(),
                               (folder + kNetworkAName).c_str()) != LoadResult::kLoaded) {
    return false;
  }
  leave.dismiss();
  return session.joined = true;
}

bool UdrFileExists(Text path) { return platform::file_exists(path); }

}  // namespace speller
