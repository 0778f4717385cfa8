// Shared libraries that only a few commands use, loaded when one of them first needs them, so
// that every other run of a program neither maps nor relocates them at its start.
#pragma once
#include <string>

namespace platform {

// The library of the given file name (its soname, e.g. "libedit.so.2"), loaded once and kept for
// the program's life; nullptr when it cannot be loaded (SharedLibraryError tells why).
void* LoadSharedLibrary(const char* soname);
// The address of a function or object of a loaded library; nullptr when it has none.
void* SharedLibrarySymbol(void* library, const char* name);
// Why the last load or look-up failed; "" when it did not.
std::string SharedLibraryError();

}  // namespace platform
