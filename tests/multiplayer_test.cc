// A game on two computers with the real programs, offscreen: PC1 and PC2, each with its own
// ZUN_ROOT holding the installed game, its router and its console, and a real mosquitto broker
// on 127.0.0.1 with a password file and the game's access list.
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e_processes.h"
#include "tests/support/test_env.h"
#include "tools/router/test_broker.h"

namespace {

namespace fs = std::filesystem;

constexpr int kProgramWait = 60000;  // starting a program waits up to 1.5 s per poll round

// One computer: the game installed in C:\Vorrik of its own ZUN_ROOT, as the run command installs
// it. Its programs run with that root; the test's processes end them all.
class Computer {
 public:
  Computer(e2e::Processes* processes, std::string id)
      : processes_(processes),
        id_(std::move(id)),
        root_(testenv::Root() + "/" +
              testing::UnitTest::GetInstance()->current_test_info()->name() + "/" + id_) {}

  void Install() {
    fs::create_directories(root_ + "/c/Temp");
    fs::create_directories(Folder());
    for (const char* program :
         {VORRIK_MAIN, VORRIK_COMBAT, VORRIK_CITY, VORRIK_ROUTER, VORRIK_CONSOLE}) {
      fs::copy_file(program, Installed(program), fs::copy_options::overwrite_existing);
    }
    fs::copy(VORRIK_GAME_DIR, Folder(), fs::copy_options::recursive);
    Zun({"status", "local-id", id_});
    // The city starts the main menu from the path it registered.
    Zun({"status", "info", "Vorrik", "path", "C:\\Vorrik\\VorrikMain.EXE"});
  }
  void Join(const testbroker::Broker& broker) {
    const std::string password = root_ + "/password";
    testbroker::Broker::WritePasswordFile(id_, password);
    Zun({"router", "join", "127.0.0.1:" + std::to_string(broker.port()), "--password-file",
         password});
  }

  // Starts an installed program with this computer's root.
  pid_t Start(const char* program) {
    return processes_->Start("/usr/bin/env", Env(Installed(program)), Folder());
  }
  // Runs the console with this computer's root; what it wrote to standard output.
  std::string Zun(const std::vector<std::string>& args) {
    std::vector<std::string> argv = Env(Installed(VORRIK_CONSOLE));
    argv.insert(argv.end(), args.begin(), args.end());
    return processes_->Run("/usr/bin/env", argv, Folder());
  }
  std::string Registered(const std::string& key) {
    const std::string value = Zun({"db", "query", "C:\\FileLoc", key});
    return value.substr(0, value.find('\n'));
  }
  bool Connected() { return Zun({"router", "status"}).find("\nconnected\n") != std::string::npos; }
  std::string RouterLog() const { return testenv::ReadHostFile(Folder() + "/Router.log"); }

 private:
  std::string Folder() const { return root_ + "/c/Vorrik"; }
  std::string Installed(const char* program) const {
    return Folder() + "/" + fs::path(program).filename().string();
  }
  std::vector<std::string> Env(const std::string& program) const {
    return {"ZUN_ROOT=" + root_, "TEMP=" + root_ + "/c/Temp", program};
  }

  e2e::Processes* processes_;
  std::string id_;
  std::string root_;
};

class MultiplayerGameTest : public testing::Test {
 protected:
  void SetUp() override {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    unsetenv("ZUN_SHOW_STATE");
    ASSERT_TRUE(broker_.Configure(
        testenv::Root() + "/" + testing::UnitTest::GetInstance()->current_test_info()->name() +
            "/broker",
        {"PC1", "PC2"}));
    ASSERT_TRUE(broker_.Start());
    for (Computer* c : {&pc1_, &pc2_}) {
      c->Install();
      c->Join(broker_);
      ASSERT_GT(c->Start(VORRIK_ROUTER), 0);
    }
    ASSERT_TRUE(testenv::WaitFor([&] { return pc1_.Connected() && pc2_.Connected(); }));
  }

  testbroker::Broker broker_;
  e2e::Processes processes_;
  Computer pc1_{&processes_, "PC1"};
  Computer pc2_{&processes_, "PC2"};
};

TEST_F(MultiplayerGameTest, TheCityOnTheOtherComputerAnswersAQuestion) {
  pc1_.Zun({"inbox"});  // registers PC1's "User" queue
  // PC2's city program, started alone, starts its main menu; its message timer registers its
  // queue.
  ASSERT_GT(pc2_.Start(VORRIK_CITY), 0);
  ASSERT_TRUE(testenv::WaitFor([&] { return !pc2_.Registered("Vorrik City interface").empty(); },
                               kProgramWait));

  pc1_.Zun({"send", "--to", "PC2", "Vorrik City: ?"});
  std::string inbox;
  EXPECT_TRUE(testenv::WaitFor(
      [&] {
        inbox += pc1_.Zun({"inbox"});
        return inbox.find("From PC2: ZUN Vorrik game -- City managment v100") != std::string::npos;
      },
      kProgramWait))
      << inbox << "\nPC1:\n"
      << pc1_.RouterLog() << "\nPC2:\n"
      << pc2_.RouterLog();
}

TEST_F(MultiplayerGameTest, AnAttackOrderReachesTheCombatQueueOfTheComputerItNames) {
  pc2_.Zun({"receive", "Vorrik Combat"});  // registers PC2's combat queue; nothing in it yet
  ASSERT_GT(pc1_.Start(VORRIK_COMBAT), 0);
  ASSERT_TRUE(testenv::WaitFor([&] { return !pc1_.Registered("Vorrik Combat interface").empty(); },
                               kProgramWait));

  // The order comes from PC1 itself, so PC1's combat program obeys it.
  pc1_.Zun({"send", "Vorrik Combat: ATTACK,PC2"});
  std::string received;
  EXPECT_TRUE(testenv::WaitFor(
      [&] {
        received += pc2_.Zun({"receive", "Vorrik Combat"});
        return !received.empty();
      },
      kProgramWait))
      << "PC1:\n"
      << pc1_.RouterLog() << "\nPC2:\n"
      << pc2_.RouterLog();
  EXPECT_EQ(received, "Attack\nSource: PC1\n");
}

}  // namespace
