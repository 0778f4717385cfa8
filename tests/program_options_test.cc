// Every program of the game answers its command line as Linux programs do: --version and
// -h/--help print to standard output, end with status 0 and do nothing else; an option it does
// not know is a misuse (status 2) that starts nothing.
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/child_process.h"
#include "tests/support/test_env.h"

namespace {

struct Program {
  const char* name;
  const char* path;
};

void PrintTo(const Program& program, std::ostream* out) {
  *out << program.name;
}

class ProgramOptions : public testing::TestWithParam<Program> {};

TEST_P(ProgramOptions, VersionAndHelpPrintAndDoNothingElse) {
  const Program program = GetParam();
  const std::map<std::string, std::string> before = testenv::RootFiles();
  child::Result version = child::Run({program.path, "--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, std::string(program.name) + " (Vorrik) " + VORRIK_VERSION + "\n");
  EXPECT_EQ(version.err, "");
  for (const char* flag : {"--help", "-h"}) {
    child::Result help = child::Run({program.path, flag});
    EXPECT_EQ(help.status, 0) << flag;
    EXPECT_NE(help.out.find(std::string("Usage: ") + program.name), std::string::npos)
        << flag << "\n"
        << help.out;
    EXPECT_NE(help.out.find("--version"), std::string::npos) << flag;
    EXPECT_EQ(help.err, "") << flag;
  }
  child::Result misuse = child::Run({program.path, "--no-such-option"});
  EXPECT_EQ(misuse.status, 2);
  EXPECT_EQ(misuse.out, "");
  EXPECT_NE(misuse.err.find("--help"), std::string::npos) << misuse.err;
  // Nothing was registered, logged or made.
  EXPECT_EQ(testenv::RootFiles(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Programs, ProgramOptions,
    testing::Values(Program{"VorrikMain", VORRIK_MAIN}, Program{"VorrikCombat", VORRIK_COMBAT},
                    Program{"VorrikCity", VORRIK_CITY}, Program{"VorrikWorld", VORRIK_WORLD},
                    Program{"VorrikWeapons", VORRIK_WEAPONS}, Program{"ZunRouter", VORRIK_ROUTER},
                    Program{"Upkeep", VORRIK_UPKEEP}),
    [](const testing::TestParamInfo<Program>& info) { return std::string(info.param.name); });

}  // namespace
