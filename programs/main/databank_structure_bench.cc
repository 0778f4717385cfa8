// The main menu's start-up work without its window: a later start re-indexes a game that is
// already in place (persons, maps and weapons), and every end of turn rewrites the player's
// databank and appends three messages to the router's queue.
#include <cstdio>
#include <string>

#include <benchmark/benchmark.h>

#include "framework/data/data.h"
#include "framework/data/master_databank.h"
#include "framework/platform/files.h"
#include "programs/main/databank_structure.h"
#include "programs/main/turn_control.h"
#include "tests/support/temp_root.h"

namespace {

const std::string kDir = "C:\\Game";

// A private ZUN_ROOT whose program folder C:\Game holds a game of n persons, maps and weapons.
class Game {
 public:
  explicit Game(int n) : root_(testenv::MakeTempRoot("vorrik-bench", "Game", "VorrikMain")) {
    if (root_.empty()) return;
    std::string people = "I=p0.psn\r\n";
    for (int i = 0; i < n; ++i) {
      const std::string id = std::to_string(i);
      people += "Person " + id + "=p" + id + ".psn\r\n";
      Write("p" + id + ".psn", "World X=" + id + "\r\nWorld Y=1\r\nMoved=Yes\r\n");
      Write("m" + id + ".map", "Title=Map " + id + "\r\n");
      Write("w" + id + ".wdn", "Title=Weapon " + id + "\r\n");
    }
    Write("People", people);
    Data::Set(Data::master::kDatabank, Data::master::kRouterInput, "C:\\Temp\\router.in");
  }
  ~Game() { testenv::RemoveTempRoot(root_); }

 private:
  void Write(const std::string& name, const std::string& text) {
    FILE* file = fopen((root_ + "/c/Game/" + name).c_str(), "wb");
    if (file == nullptr) return;
    fputs(text.c_str(), file);
    fclose(file);
  }
  std::string root_;
};

void BuildStructure() {
  const std::string person = vorrik_main::IndexPeople(kDir);
  benchmark::DoNotOptimize(person);
  int32_t k = 1;
  for (const std::string& file : platform::ListFiles(kDir, "*.map"))
    benchmark::DoNotOptimize(vorrik_main::IndexMap(kDir, file, k++));
  k = 1;
  for (const std::string& file : platform::ListFiles(kDir, "*.wdn"))
    benchmark::DoNotOptimize(vorrik_main::IndexWeapon(kDir, file, k++));
}

void BM_LaterStartIndexesTheGame(benchmark::State& state) {
  Game game(static_cast<int>(state.range(0)));
  BuildStructure();  // the first start makes the databanks and the Matrix entries
  for (auto _ : state) BuildStructure();
  state.SetItemsProcessed(state.iterations() * state.range(0) * 3);
}
BENCHMARK(BM_LaterStartIndexesTheGame)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_EndTurn(benchmark::State& state) {
  Game game(1);
  for (auto _ : state) {
    state.PauseTiming();
    Data::Set("p0.psn", "Moved", "Yes");
    state.ResumeTiming();
    benchmark::DoNotOptimize(vorrik_main::EndTurn("p0.psn", 100.0f));
  }
}
BENCHMARK(BM_EndTurn)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
