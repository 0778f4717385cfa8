// For the tests of the world-travel and weaponsmith programs: the sample game of game/ copied
// into the test's program folder "C:\Program", where the main menu of the test would run.
#pragma once
#include <filesystem>
#include <string>

#include "programs/game/game.h"
#include "tests/support/test_env.h"

namespace gametest {

inline constexpr char kSampleFolder[] = "C:\\Program\\";
inline constexpr char kTavo[] = "tavo.psn";  // the player, as People's "I" names him

// Copies the sample game (VORRIK_GAME_DIR) into C:\Program and returns it as the programs see it
// once the main menu has published it: its first map is Northreach.map.
inline game::Game InstallSampleGame() {
  for (const auto& entry : std::filesystem::directory_iterator(VORRIK_GAME_DIR)) {
    const std::string name = entry.path().filename().string();
    if (!entry.is_regular_file() || name[0] == '.') continue;
    std::filesystem::copy_file(entry.path(), testenv::Host(std::string(kSampleFolder) + name),
                               std::filesystem::copy_options::overwrite_existing);
  }
  return {kSampleFolder, "Northreach.map"};
}

}  // namespace gametest
