/*
 * Creates, fills and frees the library's context. make_default_fst_context builds the record with
 * its work buffers, headers and property names, and gives up only when the record or the buffers
 * cannot be had. The current context and the default one may be the same object, which matters
 * when the default is freed.
 */
#include "fsm/model/fst_context.h"

#include <algorithm>
#include <utility>

#include "fsm/support/errors.h"

namespace fsm {
namespace {

constexpr std::size_t kWorkBufferSize = 10000;

}  // namespace

FST_CONTEXT* MAKE_FST_CONTEXT() {
  return allocating("MAKE_FST_CONTEXT", [] { return new FST_CONTEXT; });
}

HEADER* MAKE_DEFAULT_HEADER() {
  return allocating("MAKE_DEFAULT_HEADER", [] { return new HEADER; });
}

FST_CONTEXT* make_default_fst_context() {
  std::unique_ptr<FST_CONTEXT> context(MAKE_FST_CONTEXT());
  const auto make_buffers = [&] {
    context->work_buffer.resize(kWorkBufferSize);
    context->fat_work_buffer.resize(kWorkBufferSize);
  };
  if (!context || !allocating("MAKE_FST_CONTEXT", make_buffers)) return nullptr;
  // From here on a failed allocation only leaves a header or the name array null, and the context
  // is still returned. Without the array the property count stays 0.
  for (std::unique_ptr<HEADER>& header : context->default_headers) header.reset(MAKE_DEFAULT_HEADER());

  context->header_property_names.reset(new (std::nothrow) const char*[kHeaderPropertyCount]);
  if (const char** names = context->header_property_names.get()) {
    fill_default_header_names(std::span<const char*, kHeaderPropertyCount>(names, kHeaderPropertyCount));
    context->header_property_count = kHeaderPropertyCount;
  }
  set_context_byte_encoding(*context);
  return context.release();
}

void fill_default_header_names(std::span<const char*, kHeaderPropertyCount> names) {
  constexpr const char* kNames[kHeaderPropertyCount] = {
      "COPYRIGHT", "AUTHORS", "CHARENCODING", "SOURCE", "LANGUAGE", "CREATION-DATE", "VERSION"};
  std::ranges::copy(kNames, names.begin());
}

void set_context_byte_encoding(FST_CONTEXT& context) { context.encoding = Encoding::bytes; }

// The context that was current before is not freed here. On failure the pointer becomes null, and
// current_encoding then answers bytes.
void set_current_fst_context_default() { current_fst_context = make_default_fst_context(); }

void free_current_fst_context_buffers() {
  // Assigning a fresh record releases the buffers, headers and names, while the holder name and
  // the encoding carry over.
  if (FST_CONTEXT* context = current_fst_context) *context = {context->holder_name, context->encoding};
}

void free_default_fst_context() {
  // When both pointers name the same context, the current one is cleared first so that it does not
  // dangle.
  if (current_fst_context == default_fst_context) current_fst_context = nullptr;
  delete std::exchange(default_fst_context, nullptr);
}

}  // namespace fsm
