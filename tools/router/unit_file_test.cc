// The router's systemd user unit as installed (by the script that the installation runs, for an
// installation prefix and for the package's /usr staged below DESTDIR), and the drop-in that
// `zun router start` writes: what they say, and that systemd itself accepts them (systemd-analyze
// verify, which needs no running manager, only a runtime folder of the test's own).
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/link/service_unit.h"
#include "framework/platform/background.h"
#include "tests/support/test_env.h"

namespace {

// "[Section] Key" -> value of a unit file; a key given twice keeps the last value.
std::map<std::string, std::string> UnitSettings(const std::string& text) {
  std::map<std::string, std::string> settings;
  std::istringstream lines(text);
  std::string line;
  std::string section;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      section = line;
      continue;
    }
    const size_t equals = line.find('=');
    if (equals != std::string::npos) {
      settings[section + " " + line.substr(0, equals)] = line.substr(equals + 1);
    }
  }
  return settings;
}

class UnitFileTest : public testing::Test {
 protected:
  void SetUp() override {
    // systemd-analyze looks for drop-ins in the user's configuration and wants a runtime folder:
    // both are the test's own.
    const std::string runtime = testenv::Root() + "/run";
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (testenv::Root() + "/config").c_str(), 1);
    units_ = testenv::Root() + "/units";
    std::filesystem::create_directories(units_);
  }

  // Installs the unit as `cmake --install --prefix PREFIX` does, staged below `destdir` when it
  // is not empty (as the package is built); the installed unit's path.
  std::string InstallUnit(const std::string& prefix, const std::string& destdir = "") {
    std::vector<std::string> argv = {"/usr/bin/env"};
    if (!destdir.empty()) argv.push_back("DESTDIR=" + destdir);
    for (const std::string& word : {std::string(CMAKE_COMMAND), "-DCMAKE_INSTALL_PREFIX=" + prefix,
                                    std::string("-DVORRIK_UNIT_TEMPLATE=") + UNIT_TEMPLATE,
                                    std::string("-DVORRIK_PROGRAMS_DIR=") + PROGRAMS_DIR,
                                    "-DVORRIK_UNIT_WORK=" + testenv::Root() + "/unit-work",
                                    std::string("-P"), std::string(UNIT_SCRIPT)})
      argv.push_back(word);
    std::string output;
    EXPECT_EQ(platform::RunProgram(argv, &output), 0) << output;
    return destdir + prefix + "/lib/systemd/user/" + Link::kServiceUnit;
  }

  // The unit as installed, running `router` instead of the installed router, saved for verify.
  std::string UnitRunning(const std::string& router) {
    const std::string prefix = testenv::Root() + "/prefix";
    std::string unit = testenv::ReadHostFile(InstallUnit(prefix));
    const std::string installed =
        "ExecStart=" + Link::UnitQuoted(prefix + "/" + PROGRAMS_DIR + "/ZunRouter") + "\n";
    const size_t at = unit.find(installed);
    EXPECT_NE(at, std::string::npos) << unit;
    if (at != std::string::npos) unit.replace(at, installed.size(), "ExecStart=" + router + "\n");
    const std::string path = units_ + "/" + Link::kServiceUnit;
    testenv::WriteHostFile(path, unit);
    return path;
  }

  // systemd-analyze verify --user: its exit status, and what it said in `output`.
  int Verify(const std::string& unit, std::string* output) {
    return platform::RunProgram({"systemd-analyze", "verify", "--user", unit}, output);
  }

  std::string units_;
};

TEST_F(UnitFileTest, RunsTheInstalledRouterAndStartsItAgainWhenItFails) {
  // The router lies in the programs' folder below the prefix the installation is made for: a
  // prefix of one's own, and the package's /usr (staged below DESTDIR, which the unit never
  // names).
  struct Case {
    std::string prefix;
    std::string destdir;
  } cases[] = {{testenv::Root() + "/home/.local", ""},
               {"/usr", testenv::Root() + "/package"},
               {"/usr/local", testenv::Root() + "/staged"}};
  for (const Case& c : cases) {
    const std::string unit = testenv::ReadHostFile(InstallUnit(c.prefix, c.destdir));
    ASSERT_FALSE(unit.empty()) << c.prefix;
    EXPECT_EQ(unit.find('@'), std::string::npos) << "every placeholder is filled in";
    const std::map<std::string, std::string> settings = UnitSettings(unit);
    EXPECT_EQ(settings.at("[Service] ExecStart"),
              Link::UnitQuoted(c.prefix + "/" + PROGRAMS_DIR + "/ZunRouter"));
    EXPECT_EQ(settings.at("[Service] Type"), "simple");
    EXPECT_EQ(settings.at("[Service] Restart"), "on-failure");
    EXPECT_EQ(settings.at("[Service] ExecReload"), "/bin/kill -HUP $MAINPID");
    EXPECT_EQ(settings.at("[Install] WantedBy"), "default.target");
  }
}

TEST_F(UnitFileTest, SystemdAcceptsTheUnitWhereTheRouterIsInstalled) {
  // The router installed below a prefix, and the unit installed for it, as they are; a prefix
  // with a blank and a "%" (a specifier to systemd) runs that very router as well.
  for (const std::string& prefix :
       {testenv::Root() + "/installed", testenv::Root() + "/installed here/100%d"}) {
    const std::string router = prefix + "/" + PROGRAMS_DIR + "/ZunRouter";
    std::filesystem::create_directories(std::filesystem::path(router).parent_path());
    std::filesystem::copy_file(ROUTER_EXE, router);
    const std::string unit = InstallUnit(prefix);
    std::string output;
    EXPECT_EQ(Verify(unit, &output), 0) << output << testenv::ReadHostFile(unit);
    std::filesystem::remove(router);
    EXPECT_NE(Verify(unit, &output), 0) << prefix;
    EXPECT_NE(output.find(router), std::string::npos) << output;
  }
}

// A prefix that systemd cannot run a program below stops the installation, with the reason.
TEST_F(UnitFileTest, APrefixSystemdCannotRunFromInstallsNoUnit) {
  for (const std::string& prefix : {testenv::Root() + "/a \"quoted\" prefix",
                                    testenv::Root() + "/a\\prefix", testenv::Root() + "/a\nb"}) {
    std::vector<std::string> argv = {std::string(CMAKE_COMMAND),
                                     "-DCMAKE_INSTALL_PREFIX=" + prefix,
                                     std::string("-DVORRIK_UNIT_TEMPLATE=") + UNIT_TEMPLATE,
                                     std::string("-DVORRIK_PROGRAMS_DIR=") + PROGRAMS_DIR,
                                     "-DVORRIK_UNIT_WORK=" + testenv::Root() + "/unit-work",
                                     std::string("-P"),
                                     std::string(UNIT_SCRIPT)};
    std::string output;
    EXPECT_NE(platform::RunProgram(argv, &output), 0) << prefix;
    EXPECT_NE(output.find("systemd cannot run ZunRouter at"), std::string::npos) << output;
    EXPECT_FALSE(std::filesystem::exists(prefix + "/lib/systemd/user/" + Link::kServiceUnit));
  }
}

TEST_F(UnitFileTest, SystemdAcceptsTheUnit) {
  std::string output;
  EXPECT_EQ(Verify(UnitRunning(ROUTER_EXE), &output), 0) << output;
  EXPECT_EQ(output, "");
  // The check is a real one: a router that is not there is refused.
  EXPECT_NE(Verify(UnitRunning(testenv::Root() + "/missing/ZunRouter"), &output), 0);
  EXPECT_NE(output.find("missing/ZunRouter"), std::string::npos) << output;
}

TEST_F(UnitFileTest, SystemdRunsTheRouterThatTheDropInNames) {
  // A game folder whose path holds characters that a unit file escapes or could expand.
  const std::string game = testenv::Root() + "/a game 100% $HOME";
  std::filesystem::create_directories(game);
  const std::string router = game + "/ZunRouter";
  std::filesystem::copy_file(ROUTER_EXE, router);
  const std::string unit = UnitRunning(testenv::Root() + "/not/installed/ZunRouter");
  const std::string folder = testenv::Root() + "/config/systemd/user/" + Link::kServiceUnit + ".d";
  std::filesystem::create_directories(folder);
  testenv::WriteHostFile(folder + "/" + Link::kServiceDropIn,
                         Link::ServiceDropIn(router, testenv::Root()));
  std::string output;
  // The installed unit's router is missing: only the drop-in's, found at its exact path, passes.
  EXPECT_EQ(Verify(unit, &output), 0)
      << output << testenv::ReadHostFile(folder + "/" + Link::kServiceDropIn);
  std::filesystem::remove(router);
  EXPECT_NE(Verify(unit, &output), 0);
  EXPECT_NE(output.find("a game 100% $HOME/ZunRouter"), std::string::npos) << output;
  // A path that systemd cannot run at all gets no drop-in.
  EXPECT_EQ(Link::ServiceDropIn(testenv::Root() + "/a \"game\"/ZunRouter", "/r"), "");
  EXPECT_EQ(Link::ServiceDropIn(testenv::Root() + "/a\\game/ZunRouter", "/r"), "");
  EXPECT_EQ(Link::ServiceDropIn(router, "/r\n"), "");
}

}  // namespace
