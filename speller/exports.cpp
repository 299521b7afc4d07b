// The fifteen exports, each in the one frame that takes the mutex, finds the session and turns failures into
// answers.

#pragma GCC visibility push(default)
#include "tzelko2/speller.h"
#pragma GCC visibility pop

#include <cstddef>

#include "speller/check.h"
#include "speller/library_state.h"
#include "speller/open_lexicon.h"
#include "speller/word_lists.h"

using speller::SpellerSession;

namespace {

// The records as a 32-bit host lays them out: every field takes four bytes.
constexpr bool IsField(std::size_t offset, std::size_t index) {
  // Only a build with four-byte pointers is held to the layout; with any other pointer size this
  // is true for every offset, so the assertions below pass there. On 32 bits, field 4 has to start
  // at byte 16, and a size given as index 6 has to be 24 bytes.
  return sizeof(void*) != 4 || offset == 4 * index;
}

// A wrong width or padding in front of the named field moves its offset, and one after it changes
// the size, so two checks cover the whole record.
static_assert(IsField(offsetof(SpellerVersionRecord, vendor_text_size), 4) &&
              IsField(sizeof(SpellerVersionRecord), 6));
static_assert(IsField(offsetof(LexOpenRecord, language), 3) && IsField(sizeof(LexOpenRecord), 4));
static_assert(IsField(offsetof(LexInfoRecord, handle), 1) && IsField(offsetof(LexInfoRecord, language), 5) &&
              IsField(sizeof(LexInfoRecord), 6));
static_assert(IsField(offsetof(CheckInputRecord, text_length), 2) &&
              IsField(offsetof(CheckInputRecord, state), 4) && IsField(sizeof(CheckInputRecord), 7));
static_assert(IsField(offsetof(CheckStatusRecord, error_start), 2) &&
              IsField(offsetof(CheckStatusRecord, status), 6) && IsField(sizeof(CheckStatusRecord), 11));
static_assert(IsField(offsetof(SuggestionItem, rating), 3) && IsField(sizeof(SuggestionItem), 4));

// The work runs while `call` is alive, and its answer is complete before `call` is destroyed.
// Without the turn the work is not run at all.
template <class Work>
SpellerError WithTurn(Work work) {
  const speller::HostCall call;
  if (!call.has_turn()) return SPELLER_ERR_MUTEX;
  try {
    return work();
  } catch (const std::exception&) {  // A bad pointer, or no memory.
    // Callers get an error code where a standard exception was thrown, so it does not unwind into
    // the host's frames.
    return SPELLER_ERR_BAD_ARGUMENT;
  }
}

// The handle is looked up inside the turn, not before it, and the local that holds the session is
// destroyed before the turn's object is. The lambda names its return type so that both returns
// convert to SpellerError.
template <class Work>
SpellerError WithSession(SpellerId id, Work work) {
  return WithTurn([&]() -> SpellerError {
    const auto session = speller::LockHandle<SpellerSession>(id);
    if (!session) return SPELLER_ERR_INVALID_ID;
    return work(*session);
  });
}

}  // namespace

SpellerError SPELLER_CALL SpellerVersion(SpellerVersionRecord* version) {
  // Needs no id, so it takes the turn without looking up a session.
  return WithTurn([&] { return speller::Version(version); });
}

SpellerError SPELLER_CALL SpellerInit(SpellerId* id, const SpellerInitRecord* init) {
  return WithTurn([&] { return speller::Init(id, init); });
}

SpellerError SPELLER_CALL SpellerTerminate(SpellerId id, uint32_t) {
  return WithSession(id, speller::Terminate);
}

SpellerError SPELLER_CALL SpellerSetOptions(SpellerId id, uint32_t selector, uint32_t value) {
  // The unqualified name is found through the session argument's namespace; functions that take no
  // session have to be written with `speller::`.
  return WithSession(id, [&](SpellerSession& session) { return SetOptions(session, selector, value); });
}

SpellerError SPELLER_CALL SpellerGetOptions(SpellerId id, uint32_t selector, uint32_t* value) {
  // The session is not used, but an unknown id is still answered with SPELLER_ERR_INVALID_ID
  // before the selector is looked at.
  return WithSession(id, [&](SpellerSession&) { return speller::GetOptions(selector, value); });
}

SpellerError SPELLER_CALL SpellerOpenLex(SpellerId id, const LexOpenRecord* open, LexInfoRecord* info) {
  return WithSession(id, [&](SpellerSession& session) { return OpenLex(session, open, info); });
}

// The last argument is accepted and ignored, as in SpellerTerminate.
SpellerError SPELLER_CALL SpellerCloseLex(SpellerId id, LexiconHandle lexicon, uint32_t) {
  return WithSession(id, [&](SpellerSession& session) { return CloseLex(session, lexicon); });
}

SpellerError SPELLER_CALL SpellerCheck(SpellerId id, uint32_t command, const CheckInputRecord* input,
                                       CheckStatusRecord* status) {
  return WithSession(id, [&](SpellerSession& session) { return Check(session, command, input, status); });
}

LexiconHandle SPELLER_CALL SpellerBuiltinUdr(SpellerId id, uint32_t list) {
  // The return value has no room for an error code: without the turn, with an unknown id or after
  // an exception, the assignment below is not reached and the caller gets kNoHandle.
  LexiconHandle handle = speller::kNoHandle;
  WithSession(id, [&](SpellerSession& session) {
    handle = BuiltinUdr(session, list);
    // Satisfies the frame's signature; the frame's own answer is dropped.
    return SPELLER_OK;
  });
  return handle;
}

SpellerError SPELLER_CALL SpellerAddUdr(SpellerId id, LexiconHandle lexicon, const SpellerChar* word) {
  return WithSession(id, [&](SpellerSession& session) { return AddUdr(session, lexicon, word); });
}

SpellerError SPELLER_CALL SpellerAddChangeUdr(SpellerId id, uint32_t list, const SpellerChar* word,
                                              const SpellerChar* replacement) {
  return WithSession(id,
                     [&](SpellerSession& session) { return AddChangeUdr(session, list, word, replacement); });
}

SpellerError SPELLER_CALL SpellerDelUdr(SpellerId id, LexiconHandle lexicon, const SpellerChar* word) {
  return WithSession(id, [&](SpellerSession& session) { return DelUdr(session, lexicon, word); });
}

SpellerError SPELLER_CALL SpellerClearUdr(SpellerId id, LexiconHandle lexicon) {
  return WithSession(id, [&](SpellerSession& session) { return ClearUdr(session, lexicon); });
}

SpellerError SPELLER_CALL SpellerGetSizeUdr(SpellerId id, LexiconHandle lexicon, uint32_t* count) {
  // The id is checked first, but the count is asked for by the lexicon handle alone.
  return WithSession(id, [&](SpellerSession&) { return speller::GetSizeUdr(lexicon, count); });
}

SpellerError SPELLER_CALL SpellerGetListUdr(SpellerId id, LexiconHandle lexicon, uint32_t start,
                                            CheckStatusRecord* list) {
  return WithSession(id, [&](SpellerSession& session) { return GetListUdr(session, lexicon, start, list); });
}
