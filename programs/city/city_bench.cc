// The city program's recurring work without its window: a visit reads the player's position and
// every city's, and the message timer, while nothing arrives, polls the queue and reads the pulse
// once a pulse.
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "framework/data/data.h"
#include "framework/data/master_databank.h"
#include "framework/io/io.h"
#include "framework/status/status.h"
#include "programs/city/city.h"
#include "tests/support/temp_root.h"

namespace {

// A private ZUN_ROOT whose folder C:\Game holds n cities; the player stands at the last one.
class Game {
 public:
  explicit Game(int n) : root_(testenv::MakeTempRoot("vorrik-bench", "Game", "VorrikCity")) {
    if (root_.empty()) return;
    for (int i = 0; i < n; ++i) {
      const std::string name = "city" + std::to_string(i) + ".cty";
      Write(name, "World X=" + std::to_string(i) + "\r\nWorld Y=4\r\n");
      files_.push_back(name);
    }
    Write("player.psn", "World X=" + std::to_string(n - 1) + "\r\nWorld Y=4\r\n");
    Data::Set(Data::master::kDatabank, Data::master::InterfaceKey("Vorrik City"),
              "C:\\Game\\city.POF");
  }
  ~Game() { testenv::RemoveTempRoot(root_); }

  const std::vector<std::string>& files() const { return files_; }

 private:
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(root_ + "/c/Game/" + name, std::ios::binary) << text;
  }

  std::string root_;
  std::vector<std::string> files_;
};

void BM_VisitLocalCity(benchmark::State& state) {
  Game game(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        city::LocalCity({"C:\\Game\\", ""}, "C:\\Game\\player.psn", game.files()));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_VisitLocalCity)->Arg(3)->Arg(30)->Arg(300);

// One timer tick with an empty queue: the poll and the pulse.
void BM_IdleTick(benchmark::State& state) {
  Game game(1);
  for (auto _ : state) {
    benchmark::DoNotOptimize(IO::ReceiveMessage(city::kAppName, 0));
    benchmark::DoNotOptimize(city::ReceiverInterval(STATUS::RetrievePulse()));
  }
}
BENCHMARK(BM_IdleTick);

}  // namespace

BENCHMARK_MAIN();
