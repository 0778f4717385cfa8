#include "framework/platform/shared_library.h"

#include <dlfcn.h>

namespace platform {
namespace {

std::string& LastError() {
  static std::string error;
  return error;
}

void Note(const char* error) {
  LastError() = error != nullptr ? error : "";
}

}  // namespace

void* LoadSharedLibrary(const char* soname) {
  // Symbols bound as they are first called, and kept to this library: nothing else of the
  // program resolves against it.
  void* library = dlopen(soname, RTLD_LAZY | RTLD_LOCAL);
  Note(library == nullptr ? dlerror() : nullptr);
  return library;
}

void* SharedLibrarySymbol(void* library, const char* name) {
  dlerror();  // a symbol's address may be null: only a new error tells a failure
  void* symbol = dlsym(library, name);
  Note(dlerror());
  return symbol;
}

std::string SharedLibraryError() {
  return LastError();
}

}  // namespace platform
