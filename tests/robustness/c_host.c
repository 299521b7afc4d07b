/* A host written in C, which brings no C++ runtime of its own, checks words under a limit on its address
 * space: in its main thread, or in one that it started before the library was first called. Built twice:
 * linked with the library, and loading it at run time (TZELKO2_LOAD_AT_RUN_TIME).
 *
 * usage: c_host LIBRARY MAIN-LEXICON USER-DICTIONARY main|other WORD...
 * Prints "answer status" for each word, and ends with status 0 when every call came back. A word that begins
 * with '!' is checked without it while the host holds all the memory that it can get. The paths and the words
 * are in ASCII. */

#include <pthread.h>
#include <semaphore.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <tzelko2/speller.h>

#ifdef TZELKO2_LOAD_AT_RUN_TIME
#include <dlfcn.h>
#endif

static const rlim_t kAddressSpace = (rlim_t)3 << 30;

static struct {
  SpellerError(SPELLER_CALL* init)(SpellerId*, const SpellerInitRecord*);
  SpellerError(SPELLER_CALL* open)(SpellerId, const LexOpenRecord*, LexInfoRecord*);
  SpellerError(SPELLER_CALL* check)(SpellerId, uint32_t, const CheckInputRecord*, CheckStatusRecord*);
} speller;

static SpellerId id;
static LexiconHandle lexicons[2];
static char** words;
static sem_t session_ready;

static int Utf16(const char* ascii, SpellerChar* text, size_t room) {
  const size_t length = strlen(ascii);
  if (length >= room) return 0;
  for (size_t i = 0; i <= length; ++i) text[i] = (unsigned char)ascii[i];
  return 1;
}

/* Blocks of halving sizes, down to the smallest that the allocator has, each holding the address of the one
 * taken before it. */
static void* TakeAllMemory(void) {
  void* taken = NULL;
  for (size_t size = (size_t)kAddressSpace; size >= sizeof(void*); size /= 2) {
    for (void** block; (block = malloc(size));) {
      *block = taken;
      taken = block;
    }
  }
  return taken;
}

static void GiveBack(void* taken) {
  while (taken) {
    void* const next = *(void**)taken;
    free(taken);
    taken = next;
  }
}

static void CheckWords(void) {
  for (char** argument = words; *argument; ++argument) {
    const int starved = (*argument)[0] == '!';
    const char* const word = *argument + starved;
    SpellerChar text[SPELLER_MAX_PATH_LENGTH];
    if (!Utf16(word, text, SPELLER_MAX_PATH_LENGTH)) continue;
    const int32_t length = (int32_t)strlen(word);
    const CheckInputRecord input = {.text = text,
                                    .lexicons = lexicons,
                                    .text_length = length,
                                    .lexicon_count = 2,
                                    .range_length = length};
    SpellerChar buffer[SPELLER_SUGGESTION_BUFFER_SIZE];
    SuggestionItem items[SPELLER_MAX_SUGGESTIONS];
    CheckStatusRecord result = {.buffer = buffer,
                                .items = items,
                                .items_available = SPELLER_MAX_SUGGESTIONS,
                                .buffer_available = SPELLER_SUGGESTION_BUFFER_SIZE};
    void* const taken = starved ? TakeAllMemory() : NULL;
    const SpellerError answer = speller.check(id, SPELLER_CMD_VERIFY, &input, &result);
    GiveBack(taken);
    printf("%u %u\n", (unsigned)answer, (unsigned)result.status);
    fflush(stdout);
  }
}

static void* CheckInOtherThread(void* unused) {
  (void)unused;
  while (sem_wait(&session_ready) != 0) continue;
  CheckWords();
  return NULL;
}

static int Open(const char* ascii_path, uint32_t type, LexiconHandle* handle) {
  SpellerChar path[SPELLER_MAX_PATH_LENGTH];
  const LexOpenRecord open = {path, 0, type, SPELLER_LANGUAGE_BASQUE};
  LexInfoRecord info = {0};
  const int done =
      Utf16(ascii_path, path, SPELLER_MAX_PATH_LENGTH) && speller.open(id, &open, &info) == SPELLER_OK;
  *handle = info.handle;
  return done;
}

static int Start(const char* library) {
#ifdef TZELKO2_LOAD_AT_RUN_TIME
  void* module = dlopen(library, RTLD_NOW);
  if (!module) return 0;
  *(void**)&speller.init = dlsym(module, "SpellerInit");
  *(void**)&speller.open = dlsym(module, "SpellerOpenLex");
  *(void**)&speller.check = dlsym(module, "SpellerCheck");
#else
  (void)library;
  speller.init = SpellerInit;
  speller.open = SpellerOpenLex;
  speller.check = SpellerCheck;
#endif
  return speller.init && speller.open && speller.check;
}

int main(int argc, char** argv) {
  if (argc < 6) return 2;
  const int in_other_thread = strcmp(argv[4], "other") == 0;
  words = argv + 5;
  const struct rlimit limit = {kAddressSpace, kAddressSpace};
  if (setrlimit(RLIMIT_AS, &limit) != 0) return 3;
  pthread_t other;
  if (in_other_thread &&
      (sem_init(&session_ready, 0, 0) != 0 || pthread_create(&other, NULL, CheckInOtherThread, NULL) != 0)) {
    return 3;
  }

  const SpellerInitRecord init = {SPELLER_API_VERSION};
  if (!Start(argv[1]) || speller.init(&id, &init) != SPELLER_OK ||
      !Open(argv[2], SPELLER_LEXICON_MAIN, &lexicons[0]) ||
      !Open(argv[3], SPELLER_LEXICON_USER, &lexicons[1])) {
    return 4;
  }
  if (!in_other_thread) {
    CheckWords();
    return 0;
  }
  sem_post(&session_ready);
  return pthread_join(other, NULL) == 0 ? 0 : 5;
}
