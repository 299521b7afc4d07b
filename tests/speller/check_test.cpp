// The records of SpellerCheck: what is refused, and what is written where.

#include <climits>
#include <functional>

#include "tests/speller/speller_test.h"
#include "tests/support/system.h"

namespace test {
namespace {

// Calls SpellerCheck with hand-built records and looks at what comes back in the status record,
// the text buffer and the items. Prepare makes both records valid, and a case then changes single
// fields before Check passes them on. The outputs start with marks (7777, '#' or nullptr), so a
// mark that is still there shows that its place was not written. The records point into the
// fixture's own text, buffer and items, so these must not be reassigned without filling the
// records again.
class CheckRecords : public SpellerTest {
 protected:
  static constexpr std::uint32_t kUntouched = 7777;

  CheckRecords() { Prepare(u"etxeq"); }

  // The range is the word, and it begins at 4.
  void Prepare(std::u16string_view word) {
    // For "etxeq" the text has 4 + 5 + 2 = 11 units and the range ends at 9; the "qq" belongs to
    // the text but not to the range.
    text = u"bat " + std::u16string(word) + u"qq";
    buffer.assign(SPELLER_MAX_BUFFER_SIZE, u'#');
    items.assign(SPELLER_MAX_ITEMS, {nullptr, kUntouched, kUntouched, kUntouched});
    input = {text.data(),
             &main_lexicon,
             static_cast<std::int32_t>(text.size()),
             1,
             SPELLER_STATE_NEW,
             4,
             static_cast<std::int32_t>(word.size())};
    status = {buffer.data(),
              items.data(),
              kUntouched,
              kUntouched,
              kUntouched,
              kUntouched,
              kUntouched,
              kUntouched,
              SPELLER_MAX_ITEMS,
              kUntouched,
              SPELLER_MAX_BUFFER_SIZE};
  }

  SpellerError Check(std::uint32_t command) {
    return library.SpellerCheck(session.id, command, &input, &status);
  }

  // An item gives its place twice, as a pointer and as an offset, and both must name the same unit
  // of the buffer.
  void ExpectItem(std::size_t index, std::uint32_t offset, std::uint32_t length) {
    const SuggestionItem& item = items[index];
    EXPECT_EQ(std::tuple(item.text - buffer.data(), item.offset, item.length, item.rating),
              std::tuple(offset, offset, length, 0U))
        << "item " << index;
  }

  std::u16string text;
  std::u16string buffer;
  std::vector<SuggestionItem> items;
  CheckInputRecord input;
  CheckStatusRecord status;
};

TEST_F(CheckRecords, AFieldOutsideItsLimitsIsRefusedAndNothingIsWritten) {
  const LexiconHandle closed = OpenFile("user.dic", "");
  session.Close(closed);
  const LexiconHandle not_all_open[] = {main_lexicon, closed};
  const std::vector<LexiconHandle> many(SPELLER_MAX_LEXICONS + 1, main_lexicon);
  // With 11 units of text and a start of 4, a range of 7 would still fit and 8 is the first that
  // does not. INT_MAX as start or length would overflow a plain 32-bit sum of the two.
  const std::function<void()> faults[] = {
      [&] { input.text = nullptr; },
      [&] { input.lexicons = nullptr; },
      [&] { status.buffer = nullptr; },
      [&] { status.items = nullptr; },
      [&] { input.text_length = -1; },
      [&] { input.text_length = SPELLER_MAX_TEXT_LENGTH + 1; },
      [&] { input.range_start = -1; },
      [&] { input.range_length = -1; },
      [&] { input.range_length = 8; },
      [&] { input.range_length = INT_MAX; },
      [&] { input.range_start = INT_MAX; },
      [&] { input.lexicon_count = 0; },
      [&] { input.lexicons = many.data(), input.lexicon_count = SPELLER_MAX_LEXICONS + 1; },
      [&] { input.lexicons = not_all_open, input.lexicon_count = 2; },
      [&] { input.lexicons = &session.id; },
      [&] { input.state = SPELLER_STATE_CONTINUED | SPELLER_STATE_STARTS_SENTENCE; },
      [&] { status.items_available = 0; },
      [&] { status.items_available = SPELLER_MAX_ITEMS + 1; },
      [&] { status.buffer_available = SPELLER_MIN_BUFFER_SIZE - 1; },
      [&] { status.buffer_available = SPELLER_MAX_BUFFER_SIZE + 1; },
  };
  for (const auto& spoil : faults) {
    SCOPED_TRACE(&spoil - faults);
    Prepare(u"etxeq");
    spoil();
    EXPECT_EQ(Check(SPELLER_CMD_VERIFY), SPELLER_ERR_BAD_ARGUMENT);
    // These are the fixture's own buffer and items, so they can be read even where the fault has
    // set the record's pointers to null.
    EXPECT_TRUE(status.processed_start == kUntouched && buffer[0] == u'#' && items[0].text == nullptr);
  }

  // The limit itself is allowed, and so is naming one lexicon several times.
  Prepare(u"etxeq");
  input.lexicons = many.data();
  input.lexicon_count = SPELLER_MAX_LEXICONS;
  EXPECT_EQ(Check(SPELLER_CMD_VERIFY), SPELLER_OK);

  // An open handle is not enough: with the main lexicon closed and only a built-in list named, the
  // check is refused.
  const LexiconHandle list = Builtin(SPELLER_LIST_IGNORE_ALWAYS);
  session.Close(main_lexicon);
  Prepare(u"etxeq");
  input.lexicons = &list;
  EXPECT_EQ(Check(SPELLER_CMD_VERIFY), SPELLER_ERR_BAD_ARGUMENT);
}

TEST_F(CheckRecords, MemoryThatCannotBeReadOrWrittenIsRefused) {
  const FencedMemory memory;
  std::ranges::fill(memory.Fence<SpellerChar>(8), memory.Fence<SpellerChar>(), u'a');
  // Fence(n) points n elements before the end of the usable memory. The range ends at unit 9, so 6
  // readable units of text are too few, and so are 3 writable units behind a record that claims
  // the full capacity.
  const std::function<void()> faults[] = {
      [&] { input.text = memory.Fence<SpellerChar>(6); },
      [&] { input.lexicons = memory.Fence<LexiconHandle>(); },
      [&] { status.buffer = memory.ReadOnly<SpellerChar>(); },
      [&] { status.buffer = memory.Fence<SpellerChar>(3); },
      [&] { status.items = memory.ReadOnly<SuggestionItem>(); },
  };
  for (const auto& spoil : faults) {
    Prepare(u"etxeq");
    spoil();
    EXPECT_EQ(Check(SPELLER_CMD_SUGGEST), SPELLER_ERR_BAD_ARGUMENT) << &spoil - faults;
  }
  Prepare(u"etxeq");
  for (const auto& [in, out] : std::initializer_list<std::pair<CheckInputRecord*, CheckStatusRecord*>>{
           {nullptr, &status},
           {&input, nullptr},
           {memory.Fence<CheckInputRecord>(), &status},
           {&input, memory.Fence<CheckStatusRecord>()}}) {
    EXPECT_EQ(library.SpellerCheck(session.id, SPELLER_CMD_VERIFY, in, out), SPELLER_ERR_BAD_ARGUMENT);
  }

  // Nothing beyond the range is read.
  input.text = memory.Fence<SpellerChar>(9);
  // text_length still says 11, but only 9 units lie before the fence, so touching the last two
  // would make the call fail.
  EXPECT_EQ(Check(SPELLER_CMD_VERIFY), SPELLER_OK);
}

TEST_F(CheckRecords, TheOtherCommandsAnswerWithoutChecking) {
  Prepare(u"etxeq");
  EXPECT_EQ(Check(SPELLER_CMD_SUGGEST_MORE), SPELLER_OK);
  EXPECT_EQ(std::tuple(status.status, status.item_count, status.buffer_used, buffer[0]),
            std::tuple(SPELLER_STATUS_NO_MORE_SUGGESTIONS, 0U, 1U, u'\0'));

  Prepare(std::u16string(300, u'q'));
  EXPECT_EQ(Check(SPELLER_CMD_RANGE_LENGTH), SPELLER_OK);
  EXPECT_EQ(std::tuple(status.error_start, status.error_length, status.processed_length),
            std::tuple(4U, 300U, 256U));

  for (const std::uint32_t command : {0, 1, 5, 6, 7, 8, 9, 11}) {
    Prepare(u"etxeq");
    EXPECT_EQ(Check(command), SPELLER_ERR_UNSUPPORTED) << command;
    // Unlike a bad argument, an unsupported command does fill in the status record, with the whole
    // range as processed. Only buffer_used differs between the commands.
    const bool known = command == SPELLER_CMD_UNSUPPORTED_6 || command == SPELLER_CMD_UNSUPPORTED_7;
    EXPECT_EQ(
        std::tuple(status.processed_start, status.processed_length, status.item_count, status.buffer_used),
        std::tuple(4U, 5U, 0U, known ? 0U : 1U))
        << command;
  }
}

TEST_F(CheckRecords, SuggestionsFillTheBufferAndTheItemsAndNothingBeyond) {
  // Five suggestions of four letters, each with its zero, and one more zero that ends the list: 26
  // units.
  constexpr std::uint32_t kNeeded = 5 * 5 + 1;
  for (const std::uint32_t item_room : {5, 6}) {
    Prepare(u"qala");
    status.items_available = item_room;
    status.buffer_available = kNeeded;
    ASSERT_EQ(Check(SPELLER_CMD_SUGGEST), SPELLER_OK);
    EXPECT_EQ(std::tuple(status.status, status.item_count, status.buffer_used),
              std::tuple(SPELLER_STATUS_NO_ERRORS, 5U, kNeeded));
    // The last suggestion starts at 20, so 21 to 23 hold "ala", 24 and 25 the two zeros, and 26
    // still has its mark. The length 6 is passed because the literal would otherwise end at its
    // first zero.
    EXPECT_EQ(buffer.substr(kNeeded - 5, 6), std::u16string(u"ala\0\0#", 6));
    // Where a sixth item has room, an empty one closes the list at offset 25. Where it has none,
    // it is left out without an error.
    for (std::uint32_t i = 0; i < item_room; ++i) ExpectItem(i, 5 * i, i < 5 ? 4 : 0);
    EXPECT_EQ(items[item_room].text, nullptr);
  }

  // With one item or one unit too few, no suggestion is delivered, but item_count and buffer_used
  // still tell the sizes needed, 5 and 26.
  for (const auto& [item_room, buffer_room] : {std::pair(4U, kNeeded), std::pair(5U, kNeeded - 1)}) {
    Prepare(u"qala");
    status.items_available = item_room;
    status.buffer_available = buffer_room;
    ASSERT_EQ(Check(SPELLER_CMD_SUGGEST), SPELLER_OK);
    EXPECT_EQ(std::tuple(status.status, status.item_count, status.buffer_used),
              std::tuple(SPELLER_STATUS_BUFFER_TOO_SMALL, 5U, kNeeded));
    EXPECT_EQ(buffer.substr(0, 2), std::u16string(u"\0#", 2));
  }

  for (const char16_t* hopeless : {u"qqqqqq", u"putakumeq"}) {
    Prepare(hopeless);
    ASSERT_EQ(Check(SPELLER_CMD_SUGGEST), SPELLER_OK);
    EXPECT_EQ(std::tuple(status.item_count, status.buffer_used, buffer[0]), std::tuple(0U, 1U, u'\0'));
  }
}

TEST_F(CheckRecords, AReplacementNeedsOneUnitMoreThanItFills) {
  ASSERT_EQ(AddChange(SPELLER_LIST_CHANGE_ALWAYS, u"etxeq", u"bat"), SPELLER_OK);
  status.buffer_available = 5;
  ASSERT_EQ(Check(SPELLER_CMD_VERIFY), SPELLER_OK);
  EXPECT_EQ(std::tuple(status.status, status.error_start, status.error_length, status.item_count),
            std::tuple(SPELLER_STATUS_BUFFER_TOO_SMALL, 4U, 5U, 0U));

  // "bat" and two zeros fill 5 units, and buffer_used says 5, yet only a buffer of 6 is accepted.
  // The sixth unit keeps its '#'.
  status.buffer_available = 6;
  ASSERT_EQ(Check(SPELLER_CMD_VERIFY), SPELLER_OK);
  EXPECT_EQ(std::tuple(status.status, status.item_count, status.buffer_used),
            std::tuple(SPELLER_STATUS_CHANGE_ALWAYS, 1U, 5U));
  EXPECT_EQ(buffer.substr(0, 6), std::u16string(u"bat\0\0#", 6));
  ExpectItem(0, 0, 3);
}

}  // namespace
}  // namespace test
