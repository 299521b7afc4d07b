/*
 * Checks what the library does with the arguments of its interface: version records, options,
 * session ids and pointers, and calls from several threads. Preset values in the output variables
 * show whether a call wrote to them, even when it failed. Most tests go back to an ordinary check
 * of a word, to show that refused calls left the session working.
 */
#include <future>

#include "tests/speller/speller_test.h"
#include "tests/support/system.h"

namespace test {
namespace {

using Sessions = SpellerTest;

TEST_F(Sessions, TheVendorTextIsCutToFit) {
  std::u16string text(40, u'#');
  SpellerVersionRecord version{.vendor_text = text.data(), .vendor_text_size = 30};
  ASSERT_EQ(library.SpellerVersion(&version), SPELLER_OK);
  EXPECT_EQ(std::tuple(version.api_version, version.vendor_version, version.vendor_code,
                       version.vendor_text_size, version.capabilities),
            std::tuple(0x03000000U, 0x01000001U, 67U, 30, 8U));
  const std::u16string whole = text.c_str();
  EXPECT_EQ(whole.size(), 24U);
  // The text ends at unit 24, yet the last unit of the buffer, 29, is zero as well. Unit 30 lies
  // outside the size passed in and stays as it was.
  EXPECT_EQ(text.substr(29, 2), std::u16string(u"\0#", 2));

  // A size of 1 leaves only the terminator, 10 gives nine characters, and 25 is the smallest size
  // that holds all 24.
  for (const std::int32_t size : {1, 10, 25}) {
    text.assign(40, u'#');
    version.vendor_text_size = size;
    EXPECT_EQ(library.SpellerVersion(&version), SPELLER_OK);
    EXPECT_EQ(text.substr(0, size + 1), whole.substr(0, size - 1) + u'\0' + u'#') << size;
  }

  const FencedMemory memory;
  // A null buffer is accepted only with size 0. In the last case five units can be written but 30
  // are claimed.
  const std::tuple<SpellerChar*, std::int32_t, SpellerError> cases[] = {
      {nullptr, 0, SPELLER_OK},
      {nullptr, 1, SPELLER_ERR_BAD_ARGUMENT},
      {text.data(), -1, SPELLER_ERR_BAD_ARGUMENT},
      {memory.Fence<SpellerChar>(5), 30, SPELLER_ERR_BAD_ARGUMENT},
  };
  for (const auto& [buffer, size, error] : cases) {
    version = {.vendor_text = buffer, .vendor_text_size = size};
    EXPECT_EQ(library.SpellerVersion(&version), error) << size;
  }
}

TEST_F(Sessions, AnotherVersionOfTheInterfaceGetsNoSession) {
  // Starts at 1, so that the 0 expected below shows that a refused call clears the id.
  SpellerId id = 1;
  const SpellerInitRecord init{0x02000000};
  EXPECT_EQ(library.SpellerInit(&id, &init), SPELLER_ERR_UNSUPPORTED);
  EXPECT_EQ(id, 0U);
}

TEST_F(Sessions, OptionsBelongToOneSessionAndCannotBeReadBack) {
  SetOptions(SPELLER_OPT_IGNORE_SINGLE_LETTERS);
  for (const auto& [selector, value] : {std::pair(0U, 0U), {0U, 0x80000002U}, {1U, 2U}, {2U, 2U}, {3U, 2U}}) {
    EXPECT_EQ(library.SpellerSetOptions(session.id, selector, value), SPELLER_ERR_UNSUPPORTED) << selector;
  }
  // The options set at the start still hold after five refused calls, so a single letter passes
  // here, but not in the other session.
  EXPECT_TRUE(session.Accepts(u"q"));
  Session other(library);
  other.Open(main_path, SPELLER_LEXICON_MAIN);
  EXPECT_EQ(other.Verify(u"q").status, SPELLER_STATUS_UNKNOWN_WORD);

  for (const std::uint32_t selector : {0, 1, 2, 3}) {
    // The value is written even when the selector is refused: 9 gives way to 255 for option 2 and
    // to 0 for the others. Option 1 is accepted but also reads 0, although an option has been set.
    std::uint32_t value = 9;
    EXPECT_EQ(library.SpellerGetOptions(session.id, selector, &value),
              selector == SPELLER_SELECT_OPTION_1 ? SPELLER_OK : SPELLER_ERR_UNSUPPORTED);
    EXPECT_EQ(value, selector == SPELLER_SELECT_OPTION_2 ? 255U : 0U);
  }
}

TEST_F(Sessions, AnIdThatIsNoLiveSessionIsRefusedEverywhere) {
  // The temporary session ends with this statement, which leaves the id of a session that is over.
  // The successor then starts, so that the old id is tried while a newer session exists.
  const SpellerId ended = Session(library).id;
  const Session successor(library);
  const LexiconHandle list = Builtin(SPELLER_LIST_IGNORE_ALWAYS);
  for (const SpellerId id : {0U, ended, list, 0xFFFFFFFFU}) {
    std::uint32_t number = 0;
    // The records are left empty on purpose: the id has to be judged first, since a null path or
    // input must not change which error comes back.
    const LexOpenRecord open{};
    LexInfoRecord info{};
    const CheckInputRecord input{};
    CheckStatusRecord status{};
    const SpellerError errors[] = {
        library.SpellerTerminate(id, 0),
        library.SpellerSetOptions(id, 0, 1),
        library.SpellerGetOptions(id, 1, &number),
        library.SpellerOpenLex(id, &open, &info),
        library.SpellerCloseLex(id, main_lexicon, 0),
        library.SpellerCheck(id, SPELLER_CMD_VERIFY, &input, &status),
        library.SpellerAddUdr(id, list, u"a"),
        library.SpellerAddChangeUdr(id, 0, u"a", u"b"),
        library.SpellerDelUdr(id, list, u"a"),
        library.SpellerClearUdr(id, list),
        library.SpellerGetSizeUdr(id, list, &number),
        library.SpellerGetListUdr(id, list, 0, &status),
    };
    EXPECT_THAT(errors, testing::Each(SPELLER_ERR_INVALID_ID)) << id;
    // This call returns a handle and no error code, so a refusal shows as 0.
    EXPECT_EQ(library.SpellerBuiltinUdr(id, SPELLER_LIST_IGNORE_ALWAYS), 0U) << id;
  }
}

// Converts to a pointer of any type.
struct Address {
  template <class T>
  operator T*() const {
    return static_cast<T*>(address);
  }

  void* address;
};

TEST_F(Sessions, ABadPointerIsRefusedEverywhere) {
  const FencedMemory memory;
  const LexiconHandle list = Builtin(SPELLER_LIST_IGNORE_ALWAYS);
  const std::u16string path = main_path.u16string();
  const LexOpenRecord open{path.c_str(), 0, SPELLER_LEXICON_MAIN, SPELLER_LANGUAGE_BASQUE};
  const SpellerInitRecord init{SPELLER_API_VERSION};
  *memory.Fence<SpellerChar>(1) = u'a';

  // Null, memory that cannot be read, and a text without an end: the single unit before the fence
  // holds an a, so looking for the terminator runs into the fence.
  for (const Address bad : {Address{nullptr}, {memory.Fence()}, {memory.Fence<SpellerChar>(1)}}) {
    SpellerId id = 0;
    LexInfoRecord info{};
    const LexOpenRecord bad_path{bad, 1, SPELLER_LEXICON_USER};
    const SpellerError errors[] = {
        library.SpellerInit(&id, bad),
        library.SpellerOpenLex(session.id, bad, &info),
        library.SpellerOpenLex(session.id, &bad_path, &info),
        library.SpellerAddUdr(session.id, list, bad),
        library.SpellerAddChangeUdr(session.id, 0, bad, u"b"),
        library.SpellerAddChangeUdr(session.id, 0, u"a", bad),
        library.SpellerDelUdr(session.id, list, bad),
    };
    EXPECT_THAT(errors, testing::Each(SPELLER_ERR_BAD_ARGUMENT)) << bad.address;
  }
  // These are the pointers that the library writes through, so memory that can only be read has to
  // be refused too.
  for (const Address bad : {Address{nullptr}, {memory.Fence()}, {memory.ReadOnly()}}) {
    // The record itself is valid here; only the buffer it points to is bad.
    CheckStatusRecord bad_buffer{.buffer = bad, .buffer_available = 10};
    const SpellerError errors[] = {
        library.SpellerVersion(bad),
        library.SpellerInit(bad, &init),
        library.SpellerGetOptions(session.id, 1, bad),
        library.SpellerOpenLex(session.id, &open, bad),
        library.SpellerGetSizeUdr(session.id, list, bad),
        library.SpellerGetListUdr(session.id, list, 0, bad),
        library.SpellerGetListUdr(session.id, list, 0, &bad_buffer),
    };
    EXPECT_THAT(errors, testing::Each(SPELLER_ERR_BAD_ARGUMENT)) << bad.address;
  }
  EXPECT_TRUE(session.Accepts(u"etxea"));
}

TEST_F(Sessions, ThreadsTakeTurns) {
  const auto work = [&] {
    // Each round begins and ends a session of its own while the fixture's session is used by all
    // three threads, so shared networks and one common session are both under load.
    for (int round = 0; round < 10; ++round) {
      Session own(library);
      own.Open(main_path, SPELLER_LEXICON_MAIN);
      EXPECT_EQ(own.Suggest(u"etxeq"), Words{u"etxea"});
      EXPECT_EQ(session.Verify(u"bat etxeq").error_start, 4U);
    }
  };
  // The futures come from std::async, so their destructors wait for the threads. The test cannot
  // end while a thread still uses the library or the lambda.
  const std::future<void> threads[] = {std::async(std::launch::async, work),
                                       std::async(std::launch::async, work)};
  work();
}

}  // namespace
}  // namespace test
