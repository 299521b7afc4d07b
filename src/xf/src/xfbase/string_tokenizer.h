// Splits a text at any of a set of bytes.

#pragma once

#include "xfbase/error.h"
#include "xfbase/owned.h"
#include "xfbase/string.h"
#include "xfbase/vector.h"

struct XFStringTokenizer {
  XFString separators;
  XFVector* tokens;  // Of the last split; null before the first.
};

XFStringTokenizer* XFStringTokenizerCreate(const char* separators);
XFErrorCode XFStringTokenizerInit(XFStringTokenizer* tokenizer, const char* separators);
XFErrorCode XFStringTokenizerDestroy(XFStringTokenizer* tokenizer);
XFErrorCode XFStringTokenizerDelete(XFStringTokenizer* tokenizer);
inline void XFDelete(XFStringTokenizer* tokenizer) { XFStringTokenizerDelete(tokenizer); }

// Returns the tokens that are not empty, in an XFString vector that the tokenizer owns until its next split.
// Returns null for a null tokenizer and when memory runs out. A null text, or having no separators, is the
// internal error kXFFailedCall and gives no tokens.
XFVector* XFStringTokenizerTokenize(XFStringTokenizer* tokenizer, const char* text);
XFVector* XFStringTokenizerTokenizeXFString(XFStringTokenizer* tokenizer, const XFString* text);
