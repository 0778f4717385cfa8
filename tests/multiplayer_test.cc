// A game on two computers with the real programs, offscreen: PC1 and PC2, each with its own
// ZUN_ROOT holding the installed game, its router and its console, and a real mosquitto broker
// on 127.0.0.1 with a password file and the game's access list.
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include "framework/platform/paths.h"
#include "framework/qt/test_application.h"
#include "programs/main/main_window.h"

#include "tests/e2e_processes.h"
#include "tests/support/child_process.h"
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
  // A computer whose root is given: the test process's own, for windows built in the test.
  Computer(e2e::Processes* processes, std::string id, std::string root)
      : processes_(processes), id_(std::move(id)), root_(std::move(root)) {}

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
  // Runs the console with this computer's root to its end: what it said and its exit status.
  child::Result ZunResult(const std::vector<std::string>& args) const {
    std::vector<std::string> argv = {"/usr/bin/env"};
    for (const std::string& word : Env(Installed(VORRIK_CONSOLE))) argv.push_back(word);
    argv.insert(argv.end(), args.begin(), args.end());
    return child::Run(argv, {.input = "", .folder = Folder(), .file_size_limit = -1});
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

  // The game's folder, a host path.
  std::string Folder() const { return root_ + "/c/Vorrik"; }
  std::string Installed(const char* program) const {
    return Folder() + "/" + fs::path(program).filename().string();
  }

 private:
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

TEST_F(MultiplayerGameTest, JoinWithAWrongPasswordFailsWithTheBrokersReason) {
  testenv::WriteHostFile(pc1_.Folder() + "/wrong.password", "not-the-password\n");
  const child::Result wrong =
      pc1_.ZunResult({"router", "join", "127.0.0.1:" + std::to_string(broker_.port()),
                      "--password-file", pc1_.Folder() + "/wrong.password"});
  EXPECT_EQ(wrong.status, 1);
  EXPECT_NE(wrong.err.find("refused the login of PC1: "), std::string::npos) << wrong.err;
  // The settings that work stay.
  EXPECT_TRUE(pc1_.Connected());
  EXPECT_NE(
      pc1_.Zun({"router", "status"}).find("Broker: 127.0.0.1:" + std::to_string(broker_.port())),
      std::string::npos);
}

// PC1's main menu is built in this process, whose own root holds PC1's game, and clicked as a
// player would: its join dialog joins the broker, and its Attack button orders the attack. PC2
// runs its real programs in a root of its own.
class MultiplayerWindowsTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { qttest::Application(); }

  void SetUp() override {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    unsetenv("ZUN_SHOW_STATE");
    ASSERT_TRUE(broker_.Configure(testenv::Root() + "/broker", {"PC1", "PC2"}));
    ASSERT_TRUE(broker_.Start());
    // The windows built here are those of PC1's installed game.
    platform::SetProgramForTesting("C:\\Vorrik", "VorrikMain");
    pc1_.Install();
    fs::current_path(pc1_.Folder());
    pc1_.Zun({"status", "info", "Vorrik Combat", "path", "C:\\Vorrik\\VorrikCombat.EXE"});
    ASSERT_GT(pc1_.Start(VORRIK_ROUTER), 0);
    pc2_.Install();
    pc2_.Join(broker_);
    ASSERT_GT(pc2_.Start(VORRIK_ROUTER), 0);
  }

  // PC2's combat program, started alone: it starts PC2's main menu and registers its queue.
  pid_t StartCombatOnPC2() {
    const pid_t combat = pc2_.Start(VORRIK_COMBAT);
    EXPECT_TRUE(testenv::WaitFor(
        [&] { return !pc2_.Registered("Vorrik Combat interface").empty(); }, kProgramWait));
    return combat;
  }
  // The attacks PC2 keeps, oldest first.
  std::vector<std::string> AttacksOnPC2() {
    std::vector<std::string> attacks;
    for (int n = 1;; ++n) {
      const std::string value =
          pc2_.Zun({"db", "query", "C:\\Vorrik\\Attacks", "Attack" + std::to_string(n)});
      if (value.empty() || value == "\n") return attacks;
      attacks.push_back(value.substr(0, value.find('\n')));
    }
  }
  // Chooses PC2 in the Multiplayer frame and presses Attack.
  void AttackPC2(vorrik_main::MainWindow& menu) {
    auto* computers = menu.findChild<QListWidget*>("Computers");
    for (int i = 0; i < computers->count(); ++i) {
      if (computers->item(i)->text().startsWith("PC2:")) computers->setCurrentRow(i);
    }
    auto* attack = menu.findChild<QPushButton*>("Attack");
    ASSERT_TRUE(attack->isEnabled());
    QTest::mouseClick(attack, Qt::LeftButton);
  }

  testbroker::Broker broker_;
  e2e::Processes processes_;
  Computer pc1_{&processes_, "PC1", testenv::Root()};
  Computer pc2_{&processes_, "PC2"};
};

TEST_F(MultiplayerWindowsTest, AnAttackChosenInPC1sMenuIsListedInPC2sCombatViewAndKept) {
  vorrik_main::MainWindow menu;
  menu.Load();
  menu.show();

  // PC1 joins from its menu's dialog.
  QTest::mouseClick(menu.findChild<QPushButton*>("Join"), Qt::LeftButton);
  auto* dialog = menu.findChild<QDialog*>("JoinDialog");
  ASSERT_NE(dialog, nullptr);
  dialog->findChild<QLineEdit*>("BrokerHost")->setText("127.0.0.1");
  dialog->findChild<QSpinBox*>("BrokerPort")->setValue(broker_.port());
  dialog->findChild<QLineEdit*>("ComputerID")->setText("PC1");
  dialog->findChild<QLineEdit*>("Password")
      ->setText(QString::fromStdString(testbroker::Broker::Password("PC1")));
  QTest::mouseClick(dialog->findChild<QPushButton*>("JoinButton"), Qt::LeftButton);
  EXPECT_EQ(
      dialog->findChild<QLabel*>("Outcome")->text().toStdString().rfind("Joined the broker", 0),
      0u);
  dialog->close();

  const pid_t combat = StartCombatOnPC2();
  ASSERT_GT(combat, 0);
  // The menu lists PC2 online once both routers are connected.
  auto* computers = menu.findChild<QListWidget*>("Computers");
  ASSERT_TRUE(testenv::WaitFor(
      [&] {
        QApplication::processEvents();
        return computers->count() == 2 &&
               computers->item(0)->text() == "PC1 (this computer): online" &&
               computers->item(1)->text() == "PC2: online";
      },
      kProgramWait));

  // Attack starts PC1's combat program, which passes the order on to PC2.
  ASSERT_NO_FATAL_FAILURE(AttackPC2(menu));
  ASSERT_TRUE(testenv::WaitFor([&] { return AttacksOnPC2().size() == 1; }, kProgramWait))
      << "PC1:\n"
      << pc1_.RouterLog() << "\nPC2:\n"
      << pc2_.RouterLog();
  EXPECT_EQ(AttacksOnPC2()[0].substr(19), " PC1") << AttacksOnPC2()[0];

  // PC2's combat program, started again, keeps the list and adds to it.
  processes_.RequestTermination(combat);
  ASSERT_TRUE(testenv::WaitFor([&] { return processes_.Ended(combat); }));
  ASSERT_GT(StartCombatOnPC2(), 0);
  EXPECT_EQ(AttacksOnPC2().size(), 1u);
  ASSERT_NO_FATAL_FAILURE(AttackPC2(menu));
  ASSERT_TRUE(testenv::WaitFor([&] { return AttacksOnPC2().size() == 2; }, kProgramWait))
      << pc2_.RouterLog();
  EXPECT_EQ(AttacksOnPC2()[1].substr(19), " PC1");
  menu.Unload();
}

}  // namespace