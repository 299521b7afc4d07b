#include "platform/iconv.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/encoding.h"

namespace platform {

// The conversions have no state, so there is one object for each and nothing to close.
struct Iconv {
  const char* to;
  const char* from;
  // Takes one character off the input and gives its bytes; the result's length counts input bytes.
  Decoded (*convert_character)(std::string_view input, std::string& bytes);
};

namespace {

Decoded utf8_to_utf16le(std::string_view input, std::string& bytes) {
  const Decoded next = decode(input);
  const std::u16string units = encode_utf16(next.code_point);
  bytes.assign(reinterpret_cast<const char*>(units.data()), units.size() * sizeof(char16_t));
  return next;
}

Decoded utf16le_to_utf8(std::string_view input, std::string& bytes) {
  char16_t units[2];
  const std::size_t count = std::min(input.size() / sizeof(char16_t), std::size(units));
  std::memcpy(units, input.data(), count * sizeof(char16_t));
  Decoded next = decode(std::u16string_view(units, count));
  next.length *= sizeof(char16_t);
  bytes = encode_utf8(next.code_point);
  return next;
}

Iconv conversions[] = {{"UTF-16LE", "UTF-8", utf8_to_utf16le}, {"UTF-8", "UTF-16LE", utf16le_to_utf8}};

std::size_t fail(int error) {
  errno = error;
  return kIconvFailed;
}

}  // namespace

Iconv* iconv_open(const char* to, const char* from) {
  for (Iconv& conversion : conversions) {
    if (_stricmp(to, conversion.to) == 0 && _stricmp(from, conversion.from) == 0) return &conversion;
  }
  errno = EINVAL;
  return nullptr;
}

std::size_t iconv(Iconv* conversion, const char** input, std::size_t* input_left, char** output,
                  std::size_t* output_left) {
  std::string bytes;
  while (input && *input_left > 0) {
    const Decoded next = conversion->convert_character({*input, *input_left}, bytes);
    if (next.status == Decoded::Status::truncated) return fail(EINVAL);
    if (next.status == Decoded::Status::ill_formed) return fail(EILSEQ);
    if (bytes.size() > *output_left) return fail(E2BIG);
    *output = std::ranges::copy(bytes, *output).out;
    *output_left -= bytes.size();
    *input += next.length;
    *input_left -= next.length;
  }
  return 0;
}

void iconv_close(Iconv*) {}

}  // namespace platform
