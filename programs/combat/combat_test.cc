#include "programs/combat/combat.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace combat {
namespace {

TEST(FightingValueTest, IsTheProductOfTheLeadingNumbers) {
  struct Case {
    const char* total;
    const char* speed;
    const char* shown;
  } cases[] = {
      {"12", "1.5", "18"},       // whole products show no decimal point
      {"", "1.5", "0"},          // a missing total reads as 0
      {"12", "", "0"},           // so does a missing speed
      {" 7 swords", "2", "14"},  // blanks skipped, reading stops at the first other character
      {"-3", "2.5", "-7.5"},    {"strong", "2", "0"},  // a text without a number reads as 0
      {"2.5", "0.5", "1.25"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FightingValue(c.total, c.speed), c.shown) << c.total << " x " << c.speed;
  }
}

TEST(NameOfFileTest, DropsTheExtension) {
  EXPECT_EQ(NameOfFile("sword.wpn"), "sword");
  EXPECT_EQ(NameOfFile("Great axe.WPN"), "Great axe");
  EXPECT_EQ(NameOfFile("a.wp"), "");
}

TEST(AttackOrderTargetTest, ReadsTheTargetOfAttackOrdersOnly) {
  struct Case {
    const char* message;
    std::optional<std::string> target;
  } cases[] = {
      {"ATTACK,PC7", "PC7"},
      {"attack,PC7", "PC7"},     // the command in any letter case
      {"ATTACK, PC7  ", "PC7"},  // blanks around the target removed
      {"  Attack,10.0.0.7", "10.0.0.7"},
      {"ATTACK,PC7,PC8", "PC7,PC8"},  // only the first comma separates
      {"ATTACK,", ""},                // no target: this computer
      {"ATTACK", std::nullopt},       // no comma
      {"DEFEND,PC7", std::nullopt},   // another command
      {"ATTACK ,PC7", std::nullopt},  // the command must be exactly ATTACK
      {"", std::nullopt},
      // A target that would change the router's command line is no computer ID.
      {"ATTACK,PC7] Shell: Remove,x", std::nullopt},
      {"ATTACK,PC7\r\nDO Shell: Remove,x", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AttackOrderTarget(c.message), c.target) << c.message;
  }
}

}  // namespace
}  // namespace combat
