// Loading a shared library when a command first needs it: its functions are found and work, and a
// library or a function that is not there is told apart from one that is, with a reason.
#include "framework/platform/shared_library.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(SharedLibrary, FindsAWorkingFunctionAndTellsWhatIsMissing) {
  void* library = LoadSharedLibrary("libm.so.6");
  ASSERT_NE(library, nullptr) << SharedLibraryError();
  auto square_root = reinterpret_cast<double (*)(double)>(SharedLibrarySymbol(library, "sqrt"));
  ASSERT_NE(square_root, nullptr);
  EXPECT_EQ(square_root(81.0), 9.0);
  EXPECT_EQ(SharedLibraryError(), "");

  EXPECT_EQ(SharedLibrarySymbol(library, "no_such_function_here"), nullptr);
  EXPECT_NE(SharedLibraryError().find("no_such_function_here"), std::string::npos);
  EXPECT_EQ(LoadSharedLibrary("libno-such-library.so.9"), nullptr);
  EXPECT_NE(SharedLibraryError().find("libno-such-library.so.9"), std::string::npos);
}

}  // namespace
}  // namespace platform
