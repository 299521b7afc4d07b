/*
 * Uses the installed speller header from plain C: it starts a session, opens a lexicon, verifies
 * one short text, and closes both in reverse order. A failed call ends the program with exit code
 * 1.
 */
#include <stdio.h>
#include <tzelko2/speller.h>

int main(void) {
  SpellerId id;
  SpellerInitRecord init = {SPELLER_API_VERSION};
  if (SpellerInit(&id, &init) != SPELLER_OK) return 1;

  LexOpenRecord open = {u"./Tzelko2.lex", 0, SPELLER_LEXICON_MAIN, SPELLER_LANGUAGE_BASQUE};
  LexInfoRecord lexicon = {0};
  if (SpellerOpenLex(id, &open, &lexicon) != SPELLER_OK) return 1;

  SpellerChar buffer[SPELLER_SUGGESTION_BUFFER_SIZE];
  SuggestionItem items[SPELLER_MAX_SUGGESTIONS];
  /* Lengths leave out the terminator: 4 letters, a space and 5 letters make 10. */
  CheckInputRecord input = {.text = u"Gure etxaa",
                            .text_length = 10,
                            .range_length = 10,
                            .lexicons = &lexicon.handle,
                            .lexicon_count = 1};
  CheckStatusRecord result = {.buffer = buffer,
                              .buffer_available = SPELLER_SUGGESTION_BUFFER_SIZE,
                              .items = items,
                              .items_available = SPELLER_MAX_SUGGESTIONS};
  if (SpellerCheck(id, SPELLER_CMD_VERIFY, &input, &result) != SPELLER_OK) return 1;
  /* The exit code is 0 whether or not a word is unknown; only this line of output tells. */
  if (result.status == SPELLER_STATUS_UNKNOWN_WORD) printf("unknown word at %u\n", result.error_start);

  SpellerCloseLex(id, lexicon.handle, 0);
  SpellerTerminate(id, 0);
  return 0;
}
