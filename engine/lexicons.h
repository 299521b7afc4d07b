// Loading and unloading everything that the engine's users share. The caller keeps other threads out
// meanwhile.

#pragma once

#include "engine/spellers.h"

enum class LoadResult { kLoaded, kMainNetworkFailed, kNetworkBFailed, kNetworkAFailed };

// Loads those networks that are missing and whose Windows-1252 path is not null, then makes the main speller
// and the accepted-word speller. What was loaded before a failure stays. Throws std::bad_alloc when there is
// no memory for the main speller. Without memory for all the accepted words it goes on without them, as it
// does without network 'b', and a later load tries again.
LoadResult LoadLexicons(const char* main_path, const char* b_path, const char* a_path);
// User spellers may outlive this; they then accept nothing.
void UnloadLexicons();

// The built-in lexicon, mostly of product names, that every check consults. Null without network 'b', or
// when it could not be made whole.
const Speller* AcceptedWordSpeller();
