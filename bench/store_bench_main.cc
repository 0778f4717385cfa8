// The main() of the store's benchmark programs: their databanks live in a temporary ZUN_ROOT of
// their own, with the program in "C:\Bench" under its own name.
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "framework/data/data.h"
#include "tests/support/temp_root.h"

int main(int argc, char** argv) {
  const std::string name = std::filesystem::path(argv[0]).filename().string();
  const std::string root = testenv::MakeTempRoot("zun-bench", "Bench", name);
  if (root.empty()) return 1;
  Data::InitDatabankAccess();

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  testenv::RemoveTempRoot(root);
  return 0;
}
