// MinGW's thread library, which the C++ runtime brings along, installs a process-wide exception handler as
// soon as it is loaded, only so that threads can be named for a debugger. It must not do that to our host.
// Linked into the DLL, these take the place of the two imports that it uses.

#ifdef _WIN64
#define IMPORT_OF(name, argument_bytes) asm("__imp_" #name)
#else
#define IMPORT_OF(name, argument_bytes) asm("__imp__" #name "@" #argument_bytes)
#endif

namespace {

void* __stdcall add_no_handler(unsigned long, void*) { return nullptr; }
unsigned long __stdcall remove_no_handler(void*) { return 1; }

}  // namespace

auto add_handler_import IMPORT_OF(AddVectoredExceptionHandler, 8) = &add_no_handler;
auto remove_handler_import IMPORT_OF(RemoveVectoredExceptionHandler, 4) = &remove_no_handler;
