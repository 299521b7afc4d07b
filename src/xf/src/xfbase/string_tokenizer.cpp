/*
 * Cuts a text at separator bytes and keeps the resulting vector in the tokenizer. Both public
 * split functions turn their text into a view and share one path, which replaces the tokens of the
 * split before. A caller must therefore be done with the old vector by the next split, even one
 * that fails and leaves null.
 */
#include "xfbase/string_tokenizer.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "xfbase/memory.h"

namespace {

// A view without data stands for a null text.
Owned<XFVector> Split(std::string_view text, std::string_view separators) {
  Owned<XFVector> tokens{XFStringVectorCreate()};
  if (!tokens) return nullptr;
  if (!text.data() || separators.empty()) {
    XFErrorReport(XFLogLevel::kInternalError, kXFFailedCall, "XFStringTokenizerTokenize()");
    return tokens;
  }
  while (!text.empty()) {
    // The token borrows its characters from the text; the vector makes the copy when it is
    // appended. Without a further separator the token is the whole rest.
    const XFString token = XFStringBorrow(text.substr(0, text.find_first_of(separators)));
    if (token.length > 0 && XFVectorAppend(tokens.get(), &token) != kXFOk) return nullptr;
    // Steps over the token and its separator. The last token has none after it, so the step is cut
    // to what is left. With a comma as separator, "a,,b" takes steps of 2, 1 and 1.
    text.remove_prefix(std::min<std::size_t>(token.length + 1, text.size()));
  }
  return tokens;
}

XFVector* Tokenize(XFStringTokenizer* tokenizer, std::string_view text) {
  if (!tokenizer) return nullptr;
  // The previous tokens go last: the text may be one of them.
  const Owned<XFVector> previous{tokenizer->tokens};
  tokenizer->tokens = Split(text, XFStringView(&tokenizer->separators)).release();
  return tokenizer->tokens;
}

}  // namespace

XFStringTokenizer* XFStringTokenizerCreate(const char* separators) {
  return XFCreateRecord<XFStringTokenizer>("XFStringTokenizer", [&](XFStringTokenizer* tokenizer) {
    return XFStringTokenizerInit(tokenizer, separators);
  });
}

XFErrorCode XFStringTokenizerInit(XFStringTokenizer* tokenizer, const char* separators) {
  if (!tokenizer) return kXFOk;
  *tokenizer = {};
  return XFStringSplice(&tokenizer->separators, 0, kXFAll, XFTextView(separators));
}

XFErrorCode XFStringTokenizerDestroy(XFStringTokenizer* tokenizer) {
  if (!tokenizer) return kXFOk;
  XFStringDestroy(&tokenizer->separators);
  // The field is cleared so that destroying the tokenizer twice does not delete the vector twice.
  XFVectorDelete(std::exchange(tokenizer->tokens, nullptr));
  return kXFOk;
}

XFErrorCode XFStringTokenizerDelete(XFStringTokenizer* tokenizer) {
  XFStringTokenizerDestroy(tokenizer);
  XFFree(tokenizer);
  return kXFOk;
}

XFVector* XFStringTokenizerTokenize(XFStringTokenizer* tokenizer, const char* text) {
  return Tokenize(tokenizer, XFTextView(text));
}

XFVector* XFStringTokenizerTokenizeXFString(XFStringTokenizer* tokenizer, const XFString* text) {
  return Tokenize(tokenizer, XFStringView(text));
}
