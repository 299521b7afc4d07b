// What a speller id names.

#pragma once

#include <array>

#include "engine/tokeniser.h"
#include "speller/lexicon_slot.h"

namespace speller {

struct SpellerSession {
  bool HasOption(SpellerOptions option) const { return (options & option) != 0; }
  bool IsBuiltInList(LexiconHandle handle) const { return std::ranges::count(built_in_lists, handle) > 0; }

  SpellerId id = kNoHandle;
  SpellerOptions options = 0;
  std::uint32_t option_2 = 0;
  std::array<LexiconHandle, 3> built_in_lists = {};  // By SPELLER_LIST_...
  LexiconHandle main_lexicon = kNoHandle;
  LexiconHandle exclusion_list = kNoHandle;
  bool joined = false;  // Counted among the users of the networks.
  bool busy = false;    // Adding a word or opening a main lexicon.
  std::u16string previous_word;

  // Made at the first check and used for every word since.
  std::unique_ptr<MorvaTokeniser> scanner;
  OwnedToken token;
};

inline constexpr std::uint32_t kTokenCapacity = 256;

// The hyphens that only mark where a word may be broken. Checked text loses one more than a dictionary's
// words do.
constexpr bool IsOptionalHyphen(char16_t c) { return IsOneOf<u'\xAC', u'\xAD', u'\x1F'>(c); }
constexpr bool IsOptionalHyphenInText(char16_t c) { return IsOptionalHyphen(c) + (c == u'\x97') > 0; }

// Whether the id still names the session.
SpellerError CheckSession(SpellerId id, const SpellerSession* session);

// Sets the session's busy mark for a scope. When another call has set it, waits a while and fails: one that
// this one interrupts waits with its turn, and another thread's, which may itself be waiting for a lock of
// another process's, waits without it, and then finds out whether the session is still there.
class BusyMark {
 public:
  explicit BusyMark(SpellerSession& session);
  BusyMark(const BusyMark&) = delete;
  BusyMark& operator=(const BusyMark&) = delete;
  ~BusyMark();

  // SPELLER_OK once the mark is set; else SPELLER_ERR_BUSY, or what the wait without the turn gave.
  SpellerError answer() const { return answer_; }

 private:
  SpellerSession& session_;
  SpellerError answer_ = SPELLER_OK;
};

// Frees a slot, and forgets it where the session knows it.
void CloseLexiconSlot(SpellerSession& session, LexiconHandle handle);

// The lexicons that a check was given, but for the session's main one.
using CallerLexicons = std::span<const Locked<LexiconSlot>>;

// The main speller, then those of the lexicons that have one, as far as there is room.
class SpellersOfCheck {
 public:
  explicit SpellersOfCheck(CallerLexicons lexicons);

  // Empty when the main network is not loaded.
  SpellerList list() const { return {spellers_.data(), count_}; }

 private:
  static constexpr std::size_t kMostSpellers = 19;  // The main one, and those of 18 of the caller's.
  std::array<const Speller*, kMostSpellers> spellers_;
  std::size_t count_ = 0;
};

// Copies as much of the vendor's text as fits, with a terminator, to the host.
void WriteVendorText(char16_t* buffer, std::int32_t size);

// The work of the exports of these names.
SpellerError Version(SpellerVersionRecord* record);
SpellerError Init(SpellerId* id, const SpellerInitRecord* record);
SpellerError Terminate(SpellerSession& session);
SpellerError SetOptions(SpellerSession& session, std::uint32_t selector, std::uint32_t value);
SpellerError GetOptions(std::uint32_t selector, std::uint32_t* value);

}  // namespace speller
