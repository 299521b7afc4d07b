/* Tzelko2, a spelling checker for Basque: everything a host needs.
 *
 * A host opens a session (SpellerInit) and the main lexicon (SpellerOpenLex), checks text and asks for
 * suggestions (SpellerCheck), then closes its lexicons (SpellerCloseLex) and ends the session
 * (SpellerTerminate).
 *
 * Text and paths are UTF-16, and lengths count 16-bit units. The library keeps no pointer to the host's
 * memory after a call. Calls may come from any thread. They take turns with one another, and with the calls
 * of the user's other processes that keep the mutex in the same place (the host's guide, "Threads"). Beside
 * the answers listed with each function, any of them may answer SPELLER_ERR_MUTEX when its turn did not come,
 * in which case nothing was done; SPELLER_ERR_INVALID_ID when it is given an id that is not a live session;
 * SPELLER_ERR_BAD_ARGUMENT when a pointer is null or cannot be read or written, or memory runs out.
 *
 * When memory runs out, a call answers SPELLER_ERR_BAD_ARGUMENT, or the answer of its own that says what it
 * could not do: SPELLER_ERR_MAIN_LEXICON, SPELLER_ERR_CANNOT_READ or SPELLER_ERR_FILE_ACCESS from
 * SpellerOpenLex, SPELLER_ERR_LIST_FULL from SpellerAddUdr and SpellerAddChangeUdr, SPELLER_ERR_CANNOT_CLEAR
 * from SpellerClearUdr. Until a call has had the memory to open the mutex, calls answer SPELLER_ERR_MUTEX. A
 * SpellerCheck that runs out while it looks a word up in the networks takes it to have no analyses, so that
 * a word to verify is unknown and a suggestion that would stand on them is left out, and answers SPELLER_OK.
 * SpellerCloseLex and SpellerTerminate need no memory. */

#ifndef TZELKO2_SPELLER_H_
#define TZELKO2_SPELLER_H_

#include <stdint.h>

#ifdef _WIN32
#define SPELLER_CALL __stdcall
#else
#define SPELLER_CALL
#endif

#ifdef __cplusplus
typedef char16_t SpellerChar;
extern "C" {
#else
typedef uint16_t SpellerChar;
#endif

typedef uint32_t SpellerId;     /* A session. Never 0. */
typedef uint32_t LexiconHandle; /* An open lexicon or a built-in list. Never 0. */

#define SPELLER_API_VERSION 0x03000000u

/* ---- Answers ---- */

typedef uint32_t SpellerError;
enum {
  SPELLER_OK = 0,
  SPELLER_ERR_BAD_ARGUMENT = 2,
  SPELLER_ERR_MAIN_LEXICON = 3, /* It or its companions cannot be loaded, or another one is open. */
  SPELLER_ERR_NO_DIALOG = 4,
  SPELLER_ERR_UNSUPPORTED = 5,
  SPELLER_ERR_MUTEX = 128, /* After 50 seconds' wait, or once after a process has died inside a call. */
  SPELLER_ERR_ENTRY_TOO_LONG = 143,
  SPELLER_ERR_LIST_FULL = 147,
  SPELLER_ERR_BUSY = 0x800002, /* The session's add-word dialog is showing. */
  SPELLER_ERR_INVALID_ID = 0x810002,
  SPELLER_ERR_CANNOT_CLOSE = 0x830002,
  SPELLER_ERR_INVALID_LEXICON = 0x840002, /* Not an open word list; a main lexicon is none. */
  SPELLER_ERR_NO_SUCH_LIST = 0x870002,
  SPELLER_ERR_WRONG_LIST = 0x870004,
  SPELLER_ERR_CANNOT_READ = 0x880004,
  SPELLER_ERR_CANNOT_CLEAR = 0x890004,
  SPELLER_ERR_INVALID_ENTRY = 0x8e0002, /* It is not fit for its list, or its line could not be written. */
  SPELLER_ERR_EMPTY_WORD = 0x8e0004,
  SPELLER_ERR_WORD_TOO_LONG = 0x8f0004,
  SPELLER_ERR_NO_NETWORKS = 0x910002, /* The dictionary was opened while the networks could not be loaded. */
  SPELLER_ERR_FILE_ACCESS = 0x920004,
  SPELLER_ERR_READ_ONLY = 0x940004,
  SPELLER_ERR_WRONG_LANGUAGE = 0x960003
};

/* ---- Limits ---- */

enum {
  SPELLER_MAX_TEXT_LENGTH = 100000,
  SPELLER_MAX_LEXICONS = 500, /* In one check. */
  SPELLER_MAX_ITEMS = 500,
  SPELLER_MIN_BUFFER_SIZE = 2,
  SPELLER_MAX_BUFFER_SIZE = 5000,
  SPELLER_MAX_VENDOR_TEXT_SIZE = 1000,
  SPELLER_MAX_PATH_LENGTH = 500,
  SPELLER_MAX_WORD_LENGTH = 64,
  SPELLER_MAX_ENTRIES = 800, /* In one word list. */
  SPELLER_MAX_SUGGESTIONS = 5,
  SPELLER_SUGGESTION_BUFFER_SIZE = 325 /* Holds any list of suggestions. */
};

/* ---- Sessions ---- */

typedef struct SpellerVersionRecord {
  SpellerChar* vendor_text; /* In: receives the vendor's text, cut to fit. May be null when its size is 0. */
  uint32_t api_version;     /* Out: SPELLER_API_VERSION. */
  uint32_t vendor_version;  /* Out. */
  uint32_t vendor_code;     /* Out. */
  int32_t vendor_text_size; /* In: not negative. */
  uint32_t capabilities;    /* Out. */
} SpellerVersionRecord;

SpellerError SPELLER_CALL SpellerVersion(SpellerVersionRecord* version);

typedef struct SpellerInitRecord {
  uint32_t api_version; /* In: SPELLER_API_VERSION, or the answer is SPELLER_ERR_UNSUPPORTED. */
} SpellerInitRecord;

/* Opens a session. After a failure *id is 0. */
SpellerError SPELLER_CALL SpellerInit(SpellerId* id, const SpellerInitRecord* init);

/* Ends a session and its built-in lists. Other lexicons stay open until some session closes them. The
 * networks are unloaded with the last session that uses them. `force` is ignored. */
SpellerError SPELLER_CALL SpellerTerminate(SpellerId id, uint32_t force);

typedef uint32_t SpellerOptions;
enum {
  SPELLER_OPT_SUGGEST_FROM_USER_LEXICONS = 0x1,
  SPELLER_OPT_IGNORE_ALL_CAPITALS = 0x2,
  SPELLER_OPT_IGNORE_WORDS_WITH_DIGITS = 0x4,
  SPELLER_OPT_IGNORE_ROMAN_NUMERALS = 0x8,
  SPELLER_OPT_FIND_REPEATED_WORDS = 0x40,
  SPELLER_OPT_NO_EFFECT = 0x800, /* Since 0 cannot be set, this is the way to turn all the others off. */
  SPELLER_OPT_IGNORE_SINGLE_LETTERS = 0x20000,
  SPELLER_OPT_IGNORE_CAPITAL_INITIAL = 0x40000
};

enum { SPELLER_SELECT_OPTIONS = 0, SPELLER_SELECT_OPTION_1 = 1, SPELLER_SELECT_OPTION_2 = 2 };

/* SPELLER_SELECT_OPTIONS replaces the session's options, which start out as none. A value of 0 or with its
 * top bit set, and every other selector, answers SPELLER_ERR_UNSUPPORTED. */
SpellerError SPELLER_CALL SpellerSetOptions(SpellerId id, uint32_t selector, uint32_t value);

/* Gives 255 for SPELLER_SELECT_OPTION_2 and otherwise 0, and answers SPELLER_ERR_UNSUPPORTED for all
 * selectors but SPELLER_SELECT_OPTION_1. The options cannot be read back. */
SpellerError SPELLER_CALL SpellerGetOptions(SpellerId id, uint32_t selector, uint32_t* value);

/* ---- Lexicons ---- */

enum {
  SPELLER_LEXICON_USER = 2, /* Words to accept. */
  SPELLER_LEXICON_EXCLUSION =
      3,                   /* Words to report. The one opened last applies to all the session's checks. */
  SPELLER_LEXICON_MAIN = 4 /* A network file, with Tzelko2a.lex and Tzelko2b.lex in the same folder. */
};

enum { SPELLER_LANGUAGE_BASQUE = 1069, SPELLER_LANGUAGE_ANY = 65535 };

typedef struct LexOpenRecord {
  const SpellerChar* path; /* Not empty. That of a main lexicon must have only Windows-1252 characters. */
  uint32_t create;         /* Not 0: a missing user dictionary or exclusion list is created. */
  uint32_t type;           /* SPELLER_LEXICON_... */
  uint16_t language; /* Any but the two above must be named by a first line "#LID<n>" of a main lexicon. */
} LexOpenRecord;

typedef struct LexInfoRecord {
  SpellerChar* vendor_text; /* In: receives the vendor's text, cut to fit. May be null when its size is 0. */
  LexiconHandle handle;     /* Out: 0 when the lexicon could not be opened. */
  int32_t vendor_text_size; /* In: 0 to SPELLER_MAX_VENDOR_TEXT_SIZE. */
  uint32_t version;         /* Out. */
  uint32_t read_only;       /* Out: 1 or 0. */
  uint16_t language;        /* Out: the one asked for. */
} LexInfoRecord;

/* Opens a lexicon. The first main lexicon or user dictionary that any session opens loads the networks, which
 * all sessions of the process then share; for a user dictionary they are those of Tzelko2.lex beside the
 * library. A session has one main lexicon at a time, and opening its path again gives the same handle.
 * Answers SPELLER_ERR_UNSUPPORTED for another type; for a main lexicon SPELLER_ERR_MAIN_LEXICON,
 * SPELLER_ERR_WRONG_LANGUAGE or SPELLER_ERR_BUSY; for the others SPELLER_ERR_FILE_ACCESS when the file cannot
 * be opened or created, and SPELLER_ERR_CANNOT_READ when its content is invalid. */
SpellerError SPELLER_CALL SpellerOpenLex(SpellerId id, const LexOpenRecord* open, LexInfoRecord* info);

/* Answers SPELLER_ERR_CANNOT_CLOSE for what is not an open lexicon, for a built-in list, and for the main
 * lexicon of another live session. `force` is ignored. */
SpellerError SPELLER_CALL SpellerCloseLex(SpellerId id, LexiconHandle lexicon, uint32_t force);

/* ---- Checking ---- */

enum {
  SPELLER_CMD_VERIFY = 2,
  SPELLER_CMD_SUGGEST = 3,
  SPELLER_CMD_SUGGEST_MORE = 4, /* There never are more: the status is SPELLER_STATUS_NO_MORE_SUGGESTIONS. */
  SPELLER_CMD_UNSUPPORTED_6 = 6,
  SPELLER_CMD_UNSUPPORTED_7 = 7,
  SPELLER_CMD_RANGE_LENGTH = 10 /* Gives the range's length as the error length. */
};

/* Only a continued check counts the last word of the previous one as standing before its first. */
enum {
  SPELLER_STATE_NEW = 0,
  SPELLER_STATE_CONTINUED = 1,
  SPELLER_STATE_STARTS_SENTENCE = 2,
  SPELLER_STATE_EDITED = 4
};

typedef uint32_t SpellerStatus;
enum {
  SPELLER_STATUS_NO_ERRORS = 0,
  SPELLER_STATUS_UNKNOWN_WORD = 1,
  SPELLER_STATUS_CHANGE_ALWAYS = 2,  /* The replacement is the only suggestion. */
  SPELLER_STATUS_CHANGE_ONCE = 3,    /* Likewise. */
  SPELLER_STATUS_CAPITALISATION = 5, /* An unknown word with capitals and small letters mixed. */
  SPELLER_STATUS_NO_MORE_SUGGESTIONS = 8,
  SPELLER_STATUS_BUFFER_TOO_SMALL = 9,
  SPELLER_STATUS_REPEATED_WORD = 11
};

typedef struct CheckInputRecord {
  const SpellerChar* text;       /* Need not be terminated; a terminator ends it early. */
  const LexiconHandle* lexicons; /* The main lexicon and the user dictionaries to consult. */
  int32_t text_length;           /* 0 to SPELLER_MAX_TEXT_LENGTH. */
  int32_t lexicon_count;         /* 1 to SPELLER_MAX_LEXICONS. */
  uint32_t state;                /* One SPELLER_STATE_... */
  int32_t range_start;           /* The part of the text to work on. */
  int32_t range_length;
} CheckInputRecord;

typedef struct SuggestionItem {
  SpellerChar* text; /* In the status record's buffer, and terminated. */
  uint32_t offset;   /* Of the text in the buffer. */
  uint32_t length;
  uint32_t rating; /* Always 0. */
} SuggestionItem;

typedef struct CheckStatusRecord {
  SpellerChar* buffer;   /* In: receives terminated strings, and an empty one after the last (see below). */
  SuggestionItem* items; /* In: receives one item for each. */
  uint32_t error_start;  /* Out: where in the text the word is that the status is about. */
  uint32_t error_length; /* Out. */
  uint32_t processed_start;  /* Out: the range's start. */
  uint32_t processed_length; /* Out: how much of the range is done. */
  SpellerStatus status;      /* Out. */
  uint32_t item_count;       /* Out: the number of strings. */
  uint32_t items_available;  /* In: 1 to SPELLER_MAX_ITEMS. */
  uint32_t buffer_used;      /* Out: with the terminators. */
  uint32_t buffer_available; /* In: SPELLER_MIN_BUFFER_SIZE to SPELLER_MAX_BUFFER_SIZE. */
} CheckStatusRecord;

/* SPELLER_CMD_VERIFY checks the range up to the first word that needs attention, and at most 256 units of it.
 * To check it all, call again from processed_start + processed_length until nothing is left; every call on a
 * range that is not empty advances. Optional hyphens (U+001F, U+0097, U+00AC, U+00AD) are no part of a word.
 * A run of 65 characters without a space passes unchecked, and so does a longer range whose first 256 units
 * hold no space.
 *
 * SPELLER_CMD_SUGGEST gives suggestions, best first, for the word that the range begins with; a correct word
 * is its own suggestion. When they do not fit, the status is SPELLER_STATUS_BUFFER_TOO_SMALL and item_count
 * and buffer_used tell what is needed. The list has no empty string at its end, and no item for one, exactly
 * when its suggestions and their terminators take SPELLER_SUGGESTION_BUFFER_SIZE - 1 units or more; it then
 * ends with buffer_used.
 *
 * Answers SPELLER_ERR_BAD_ARGUMENT when a field is outside its limits, a handle is not open or the session
 * has no main lexicon, and SPELLER_ERR_UNSUPPORTED for a command other than these two,
 * SPELLER_CMD_SUGGEST_MORE and SPELLER_CMD_RANGE_LENGTH. */
SpellerError SPELLER_CALL SpellerCheck(SpellerId id, uint32_t command, const CheckInputRecord* input,
                                       CheckStatusRecord* status);

/* ---- Word lists ----
 *
 * A word list is a user dictionary, an exclusion list or one of a session's three built-in lists, which have
 * no file. Words that differ only in the case of A to Z are the same entry. A change to a list with a file is
 * on the disk when the call answers SPELLER_OK; after any other answer both are as they were. The functions
 * that take a handle answer SPELLER_ERR_INVALID_LEXICON when it is not a word list, and those that change a
 * file answer SPELLER_ERR_READ_ONLY or SPELLER_ERR_FILE_ACCESS when they may not. A change waits up to 10
 * seconds for another process's lock on the file without holding its turn, so that the user's other calls go
 * on meanwhile; when the wait runs out it answers SPELLER_ERR_FILE_ACCESS (SpellerClearUdr:
 * SPELLER_ERR_CANNOT_CLEAR), and when the session was ended or the list closed meanwhile,
 * SPELLER_ERR_INVALID_ID or SPELLER_ERR_INVALID_LEXICON. */

enum { SPELLER_LIST_CHANGE_ONCE = 0, SPELLER_LIST_CHANGE_ALWAYS = 1, SPELLER_LIST_IGNORE_ALWAYS = 2 };

/* Gives the handle of a built-in list, or 0 for any failure. */
LexiconHandle SPELLER_CALL SpellerBuiltinUdr(SpellerId id, uint32_t list);

/* Adds a word. For a user dictionary the user is first asked for the word's type, so that its declined forms
 * are accepted too: in a modal dialog on Windows, and elsewhere on the controlling terminal. A word that is
 * there already, or a cancelled dialog, answers SPELLER_OK. Answers SPELLER_ERR_EMPTY_WORD,
 * SPELLER_ERR_WORD_TOO_LONG (SPELLER_ERR_ENTRY_TOO_LONG for 65 units in the ignore list),
 * SPELLER_ERR_LIST_FULL (also when the file holds SPELLER_MAX_ENTRIES words, as many as a read takes, without
 * it), SPELLER_ERR_WRONG_LIST for a change list, SPELLER_ERR_NO_DIALOG, SPELLER_ERR_NO_NETWORKS,
 * SPELLER_ERR_BUSY, and SPELLER_ERR_INVALID_ENTRY when the line cannot be written or the file could not hold
 * the word: one that is blank, begins with '#', or has a '|' or a line end in it. */
SpellerError SPELLER_CALL SpellerAddUdr(SpellerId id, LexiconHandle lexicon, const SpellerChar* word);

/* Adds a word and its replacement to SPELLER_LIST_CHANGE_ONCE or SPELLER_LIST_CHANGE_ALWAYS; in the latter
 * they take the place of the word's earlier entry. Answers SPELLER_ERR_INVALID_ENTRY when either is empty,
 * SPELLER_ERR_WORD_TOO_LONG when together they have more than 62 units, SPELLER_ERR_NO_SUCH_LIST or
 * SPELLER_ERR_LIST_FULL. */
SpellerError SPELLER_CALL SpellerAddChangeUdr(SpellerId id, uint32_t list, const SpellerChar* word,
                                              const SpellerChar* replacement);

/* Deletes a word, if it is there. Answers SPELLER_ERR_EMPTY_WORD, SPELLER_ERR_WORD_TOO_LONG (but
 * SPELLER_ERR_BAD_ARGUMENT for 66 to 256 units), or SPELLER_ERR_FILE_ACCESS when the file cannot be
 * rewritten. */
SpellerError SPELLER_CALL SpellerDelUdr(SpellerId id, LexiconHandle lexicon, const SpellerChar* word);

/* Deletes every word; a file keeps its header. Answers SPELLER_ERR_CANNOT_CLEAR on failure. */
SpellerError SPELLER_CALL SpellerClearUdr(SpellerId id, LexiconHandle lexicon);

/* Gives the number of entries, or 0 on failure. */
SpellerError SPELLER_CALL SpellerGetSizeUdr(SpellerId id, LexiconHandle lexicon, uint32_t* count);

/* Lists the entries in order, from the one at `start`, into the record's buffer, which must have room for at
 * least one unit. An entry of a change list gives two strings. Sets item_count, buffer_used and the status,
 * which is SPELLER_STATUS_BUFFER_TOO_SMALL when not all of them fit. The record's items are not used. */
SpellerError SPELLER_CALL SpellerGetListUdr(SpellerId id, LexiconHandle lexicon, uint32_t start,
                                            CheckStatusRecord* list);

#ifdef __cplusplus
}
#endif

#endif /* TZELKO2_SPELLER_H_ */
