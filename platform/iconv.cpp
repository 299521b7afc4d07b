#include "platform/iconv.h"

#include <iconv.h>

#include <cstdint>

namespace {

// Some iconv libraries rename their calls with macros, which must not touch the names in `platform`.
iconv_t system_open(const char* to, const char* from) { return iconv_open(to, from); }
void system_close(iconv_t conversion) { iconv_close(conversion); }
constexpr auto system_convert = iconv;

}  // namespace

#undef iconv_open
#undef iconv
#undef iconv_close

namespace platform {

Iconv* iconv_open(const char* to, const char* from) {
  const auto conversion = system_open(to, from);
  return reinterpret_cast<std::intptr_t>(conversion) == -1 ? nullptr : static_cast<Iconv*>(conversion);
}

std::size_t iconv(Iconv* conversion, const char** input, std::size_t* input_left, char** output,
                  std::size_t* output_left) {
  return system_convert(conversion, const_cast<char**>(input), input_left, output, output_left);
}

void iconv_close(Iconv* conversion) { system_close(conversion); }

}  // namespace platform
