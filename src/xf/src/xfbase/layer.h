// The application layer stands between the engine and the finite-state library: it loads networks by id and
// applies UTF-16 text to strategies of cascades (fst_strategy_apply.h). No failure of the library passes it.

#pragma once

#include "xfbase/error.h"

// Starts the library. Fails only for lack of memory, and then leaves nothing behind.
XFErrorCode XFInit();
// Frees every network. Strategies and steps must have been deleted. The log settings are kept.
XFErrorCode XFTerminate();
