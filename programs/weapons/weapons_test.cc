// The weaponsmith's rules on the sample game's real databanks, in the test's own ZUN_ROOT; and a
// purchase killed at random moments in a process of its own.
#include "programs/weapons/weapons.h"

#include <fcntl.h>
#include <unistd.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/data/data.h"
#include "programs/game/sample_game_testing.h"
#include "tests/support/child_process.h"
#include "tests/support/game_testing.h"
#include "tests/support/test_env.h"

namespace weapons {
namespace {

using gametest::kTavo;

class Buying : public testing::Test {
 protected:
  void SetUp() override { game_ = gametest::InstallSampleGame(); }
  void Put(const char* key, const char* value) { Data::Set(kTavo, key, value); }
  // The entries a purchase changes, as "Gold/Weapon/TotalAttack/TotalDefense".
  std::string Purse() {
    std::string purse;
    for (const char* key : {"Gold", "Weapon", "TotalAttack", "TotalDefense"})
      purse += (purse.empty() ? "" : "/") + Data::Query(kTavo, key);
    return purse;
  }
  game::Game game_;
};

TEST_F(Buying, TheSampleGamesWeaponsCarryTheirForgeAndPrice) {
  const std::vector<Weapon> weapons = ReadWeapons(game_);
  ASSERT_EQ(weapons.size(), 2u);
  EXPECT_EQ(weapons[0].name, "Longsword");
  EXPECT_EQ(weapons[0].city, "Quorvel");
  EXPECT_EQ(weapons[0].price, 40);
  EXPECT_EQ(weapons[0].attack, "7");
  EXPECT_EQ(weapons[1].name, "Warhammer");
  EXPECT_EQ(weapons[1].city, "Karst");
  EXPECT_EQ(weapons[1].price, 55);
  const Customer tavo = ReadCustomer(game_);
  EXPECT_EQ(tavo.databank, kTavo);
  EXPECT_EQ(tavo.gold, 40);
  EXPECT_EQ(tavo.weapon, "");
  EXPECT_EQ(tavo.city, "Quorvel");
}

TEST_F(Buying, AWeaponIsSoldInItsForgesCityToAPlayerWithTheGold) {
  // Tavo: 40 gold, no weapon, TotalAttack 12, TotalDefense 8, in Quorvel (Northreach 3, 4).
  struct Step {
    const char* map;  // where Tavo stands
    const char* x;
    const char* y;
    const char* weapon;
    bool made;
    const char* text;
    const char* purse;  // after the step
  } steps[] = {
      {"Northreach.map", "1", "1", "Longsword", false,
       "Longsword is forged in Quorvel; you are in Ashford", "40//12/8"},
      {"Northreach.map", "4", "4", "Longsword", false,
       "Longsword is forged in Quorvel; you are in no city", "40//12/8"},
      {"Southmarch.map", "5", "3", "Warhammer", false, "Warhammer costs 55 gold; you have 40",
       "40//12/8"},
      {"Northreach.map", "3", "4", "Warhammer", false,
       "Warhammer is forged in Karst; you are in Quorvel", "40//12/8"},
      {"Northreach.map", "3", "4", "Longsword", true, "You bought the Longsword for 40 gold",
       "0/Longsword/19/11"},
      {"Northreach.map", "3", "4", "Longsword", false, "You carry a Longsword already",
       "0/Longsword/19/11"},
      // The Longsword brings back 20: with 34 more that is one short of the Warhammer.
      {"Southmarch.map", "5", "3", "Warhammer", false,
       "Warhammer costs 55 gold; you have 0 and 20 for your Longsword", "0/Longsword/19/11"},
      {"Southmarch.map", "5", "3", "Dagger", false, "There is no weapon Dagger in the game",
       "0/Longsword/19/11"},
  };
  for (const Step& step : steps) {
    Put("Map", step.map);
    Put("World X", step.x);
    Put("World Y", step.y);
    const Purchase purchase = Buy(game_, kTavo, step.weapon);
    EXPECT_EQ(purchase.made, step.made) << step.text;
    EXPECT_EQ(purchase.text, step.text);
    EXPECT_EQ(Purse(), step.purse) << step.text;
  }
  // With 35 gold the sale makes up the rest: 35 + 20 - 55 = 0; attack 19 - 7 + 10, defense
  // 11 - 3 + 1.
  Put("Gold", "35");
  const Purchase purchase = Buy(game_, kTavo, "Warhammer");
  EXPECT_TRUE(purchase.made);
  EXPECT_EQ(purchase.text,
            "You bought the Warhammer for 55 gold and sold your Longsword for 20 gold");
  EXPECT_EQ(Purse(), "0/Warhammer/22/9");
  // Nothing else of the person changed.
  EXPECT_EQ(Data::Query(kTavo, "Speed"), "1.5");
  EXPECT_EQ(Data::Query(kTavo, "Name"), "Tavo Renn");
}

TEST_F(Buying, AWeaponWithoutForgeIsSoldNowhere) {
  gametest::WriteDatabank("C:\\Program\\Club.wdn", {"Title=Club", "Price=3"});
  EXPECT_EQ(Buy(game_, kTavo, "Club").text, "Club is sold by no forge");
  EXPECT_EQ(Buy(game_, "nobody.psn", "Longsword").text,
            "The purchase could not be written; nothing has changed");
}

// The entries of a databank file: each key with its values in file order.
std::map<std::string, std::vector<std::string>> EntriesOf(const std::string& bytes) {
  std::map<std::string, std::vector<std::string>> entries;
  size_t start = 0;
  for (size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
    const std::string line = bytes.substr(start, end - start);
    if (line.find('=') != std::string::npos)
      entries[Data::KeyOfLine(line)].push_back(Data::ValueOfLine(line));
  }
  return entries;
}

// Tavo in Quorvel buys, turn by turn, the Longsword (40 gold, attack 7, defense 3) and a Dagger
// (10 gold, attack 2, defense 1) that Quorvel's forge also sells. The entries after `n`
// purchases, as the databank holds them.
std::map<std::string, std::string> AfterPurchases(long n) {
  long gold = 1000000;
  double attack = 12;
  double defense = 8;
  std::string weapon;
  for (long k = 1; k <= n; ++k) {
    const bool sword = k % 2 == 1;
    gold -= sword ? 40 : 10;
    if (!weapon.empty()) gold += sword ? 5 : 20;  // half the price of the one carried
    attack += sword ? 7 - (weapon.empty() ? 0 : 2) : 2 - 7;
    defense += sword ? 3 - (weapon.empty() ? 0 : 1) : 1 - 3;
    weapon = sword ? "Longsword" : "Dagger";
  }
  return {{"Gold", std::to_string(gold)},
          {"Weapon", weapon},
          {"TotalAttack", std::to_string(static_cast<long>(attack))},
          {"TotalDefense", std::to_string(static_cast<long>(defense))}};
}

TEST_F(Buying, APurchaseKilledAtAnyMomentIsWholeOrNotMadeAtAll) {
  gametest::WriteDatabank("C:\\Program\\Dagger.wdn", {"City=Quorvel", "Price=10"});
  gametest::WriteDatabank("C:\\Program\\Dagger.wpn", {"Attack=2", "Defense=1"});
  Put("Gold", "1000000");
  const std::string person = testenv::Host("C:\\Program\\tavo.psn");
  const std::string counter = testenv::Host("C:\\Program\\bought");
  std::mt19937 random(2026);
  long made = 0;
  int rounds = 0;
  int torn = 0;
  for (; rounds < 30; ++rounds) {
    testenv::WriteHostFile(counter, "");
    // A process of its own buys as the window does, and notes each purchase once it is made.
    const int pid = child::Fork([&] {
      const int notes = open(counter.c_str(), O_WRONLY | O_APPEND);
      for (long k = made + 1;; ++k) {
        if (!Buy(game_, kTavo, k % 2 == 1 ? "Longsword" : "Dagger").made) _exit(3);
        if (write(notes, "+", 1) != 1) _exit(4);
      }
    });
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(testenv::WaitFor([&] { return !testenv::ReadHostFile(counter).empty(); }))
        << "the buyer made no purchase";
    usleep(static_cast<useconds_t>(random() % 20000));
    child::Kill(pid);

    // Purchases noted, and perhaps one more that was written but not yet noted.
    made += static_cast<long>(testenv::ReadHostFile(counter).size());
    const std::map<std::string, std::vector<std::string>> entries =
        EntriesOf(testenv::ReadHostFile(person));
    bool whole = false;
    for (long n : {made, made + 1}) {
      bool same = true;
      for (const auto& [key, value] : AfterPurchases(n)) {
        auto it = entries.find(key);
        same = same && it != entries.end() && it->second == std::vector<std::string>{value};
      }
      if (same && n == made + 1) made = n;
      whole = whole || same;
    }
    torn += !whole;
    EXPECT_TRUE(whole) << "round " << rounds << ": " << testenv::ReadHostFile(person);
    EXPECT_EQ(entries.at("Name"), std::vector<std::string>{"Tavo Renn"});
    EXPECT_EQ(entries.at("Speed"), std::vector<std::string>{"1.5"});
    Data::ClearCaches();
  }
  std::cout << rounds << " buyers killed after " << made << " purchases: " << torn
            << " purses torn\n";
}

}  // namespace
}  // namespace weapons
