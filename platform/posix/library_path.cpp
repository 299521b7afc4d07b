#include "platform/library_path.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <array>
#include <climits>

#include "platform/encoding.h"

namespace platform {

std::u16string library_path() {
  static const char anchor = 0;
  Dl_info symbol;
  void* handle = nullptr;
  if (dladdr1(&anchor, &symbol, &handle, RTLD_DL_LINKMAP) == 0) return {};

  std::string path = static_cast<const link_map*>(handle)->l_name;
  std::array<char, PATH_MAX + 1> buffer{};
  if (path.empty()) {  // The main program has no name in the link map.
    if (readlink("/proc/self/exe", buffer.data(), PATH_MAX) < 0) return {};
    path = buffer.data();
  } else if (!path.starts_with('/')) {
    // The host may have changed its directory since, but the loader remembers where the name led.
    if (dlinfo(handle, RTLD_DI_ORIGIN, buffer.data()) != 0) return {};
    path = buffer.data() + ('/' + path.substr(path.rfind('/') + 1));
  }
  return from_utf8(path).value_or(u"");
}

}  // namespace platform
