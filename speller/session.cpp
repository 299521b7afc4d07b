/*
 * Makes and ends sessions, and holds what their calls share: the busy mark, the closing of slots,
 * the choice of spellers and the vendor's text. Init registers a session and its three built-in
 * lists, and Terminate undoes this and gives back the session's reference to the networks.
 */
#include "speller/session.h"

#include <utility>

#include "platform/scope_exit.h"
#include "platform/threads.h"
#include "speller/host_memory.h"
#include "speller/library_state.h"

namespace speller {
namespace {

constexpr char16_t kVendorText[] = u"Tzelko2 zuzentzailea 1.0";
constexpr std::uint32_t kVendorVersion = 0x01000001;
constexpr std::uint32_t kVendorCode = 67;
constexpr std::uint32_t kCapabilities = 8;
constexpr std::uint32_t kOption2Reading = 255;
constexpr std::chrono::milliseconds kBusyWait{1500};

}  // namespace

SpellerError CheckSession(SpellerId id, const SpellerSession* session) {
  return session && LockHandle<SpellerSession>(id).get() == session ? SPELLER_OK : SPELLER_ERR_INVALID_ID;
}

BusyMark::BusyMark(SpellerSession& session) : session_(session) {
  if (session.busy) {
    if (!WaitWithoutTurn([] { platform::sleep_for(kBusyWait); })) {
      answer_ = SPELLER_ERR_MUTEX;
      return;
    }
    answer_ = CheckSession(session.id, &session);
    if (answer_ != SPELLER_OK) return;
  }
  // The mark is looked at again after the wait, since the other call may still be running; its
  // mark then stays set.
  if (std::exchange(session.busy, true)) answer_ = SPELLER_ERR_BUSY;
}

BusyMark::~BusyMark() {
  // Only the call that set the mark may clear it, not one that was refused.
  if (answer_ == SPELLER_OK) session_.busy = false;
}

void CloseLexiconSlot(SpellerSession& session, LexiconHandle handle) {
  if (IsInvalidLexiconSlot(handle)) return;
  FreeHandle(handle);
  if (session.main_lexicon == handle) session.main_lexicon = kNoHandle;
  // Closing an older exclusion list leaves a newer one in place, because the handles are compared.
  if (session.exclusion_list == handle) session.exclusion_list = kNoHandle;
}

SpellersOfCheck::SpellersOfCheck(CallerLexicons lexicons) {
  // The main speller must come first, and without it the others are not used at all.
  spellers_[0] = GetMainSpeller();
  if (!spellers_[0]) return;
  count_ = 1;
  for (const Locked<LexiconSlot>& slot : lexicons) {
    // Slots without an engine object are passed over, and those beyond the room are left out
    // silently.
    if (slot->EngineObject() && count_ < spellers_.size()) spellers_[count_++] = slot->EngineObject();
  }
}

void WriteVendorText(char16_t* buffer, std::int32_t size) {
  if (size == 0) return;
  char16_t text[std::size(kVendorText)];
  // The size must not be negative, as the conversion would make it huge. A size of 10 gives 10
  // units, and a size of 100 gives the 25 of the whole text with its terminator.
  const std::span fitting(text, std::min<std::size_t>(size, std::size(text)));
  CopyWideChecked(fitting, kVendorText, kUnlimited);
  WriteToHost(buffer, fitting);
}

SpellerError Version(SpellerVersionRecord* record) {
  SpellerVersionRecord version = ReadFromHost(record);
  if (version.vendor_text_size < 0) return SPELLER_ERR_BAD_ARGUMENT;
  WriteVendorText(version.vendor_text, version.vendor_text_size);
  if (version.vendor_text_size > 1) WriteToHost(version.vendor_text + version.vendor_text_size - 1, u'\0');

  version.api_version = SPELLER_API_VERSION;
  version.vendor_version = kVendorVersion;
  version.vendor_code = kVendorCode;
  version.capabilities = kCapabilities;
  WriteToHost(record, version);
  return SPELLER_OK;
}

SpellerError Init(SpellerId* id, const SpellerInitRecord* record) {
  if (!record) return SPELLER_ERR_BAD_ARGUMENT;
  WriteToHost(id, kNoHandle);
  if (ReadFromHost(record).api_version != SPELLER_API_VERSION) return SPELLER_ERR_UNSUPPORTED;

  const auto session = std::make_shared<SpellerSession>();
  // An exception in the steps below ends the half-made session.
  platform::ScopeExit undo([&] { Terminate(*session); });
  session->id = NewHandle(session);
  for (LexiconHandle& list : session->built_in_lists) list = NewHandle(std::make_shared<LexiconSlot>());
  WriteToHost(id, session->id);
  undo.dismiss();
  return SPELLER_OK;
}

SpellerError Terminate(SpellerSession& session) {
  for (LexiconHandle& list : session.built_in_lists)
    CloseLexiconSlot(session, std::exchange(list, kNoHandle));
  // The flag is cleared as it is read, so a second call cannot release the networks twice.
  if (std::exchange(session.joined, false)) ReleaseLexicons();
  FreeHandle(session.id);
  return SPELLER_OK;
}

SpellerError SetOptions(SpellerSession& session, std::uint32_t selector, std::uint32_t value) {
  if (selector == SPELLER_SELECT_OPTION_2) session.option_2 = value;
  // Option 2 is stored above and still answered as unsupported. Options of 0, or with the top bit
  // set, are refused and the old ones stay.
  if (selector != SPELLER_SELECT_OPTIONS || static_cast<std::int32_t>(value) <= 0)
    return SPELLER_ERR_UNSUPPORTED;
  session.options = value;
  return SPELLER_OK;
}

SpellerError GetOptions(std::uint32_t selector, std::uint32_t* value) {
  // Written whatever the answer is: option 2 reads as a fixed value along with an error, and
  // option 1 as 0 with success.
  WriteToHost(value, selector == SPELLER_SELECT_OPTION_2 ? kOption2Reading : 0);
  return selector == SPELLER_SELECT_OPTION_1 ? SPELLER_OK : SPELLER_ERR_UNSUPPORTED;
}

}  // namespace speller
