// The three iconv calls, with iconv's results and error numbers. They are the system's wherever it has them;
// a Windows build without iconv converts between "UTF-8" and "UTF-16LE" only.

#pragma once

#include <cstddef>

namespace platform {

struct Iconv;
inline constexpr std::size_t kIconvFailed = static_cast<std::size_t>(-1);

// Returns null, with errno set, when the conversion is not available.
Iconv* iconv_open(const char* to, const char* from);
std::size_t iconv(Iconv* conversion, const char** input, std::size_t* input_left, char** output,
                  std::size_t* output_left);
void iconv_close(Iconv* conversion);

}  // namespace platform
