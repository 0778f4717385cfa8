// The main menu's Multiplayer controls with a real mosquitto broker on 127.0.0.1: the join
// dialog, Leave and Attack, in the test's own ZUN_ROOT (program folder "C:\Program").
#include <sys/stat.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include "framework/data/data.h"
#include "framework/link/join.h"
#include "framework/link/settings.h"
#include "framework/platform/queue_files.h"
#include "framework/qt/window_test_fixture.h"
#include "framework/status/status.h"
#include "programs/main/join_dialog.h"
#include "programs/main/main_window.h"
#include "tests/support/game_testing.h"
#include "tests/support/test_env.h"
#include "tools/router/test_broker.h"

namespace vorrik_main {
namespace {

using gametest::SetStatus;
using gametest::Status;
using testbroker::Broker;

// The list's texts, top row first.
std::vector<std::string> ListTexts(const QListWidget* list) {
  std::vector<std::string> texts;
  for (int i = 0; i < list->count(); ++i) texts.push_back(list->item(i)->text().toStdString());
  return texts;
}

// The broker knows the accounts PC1 and PC2. "Local ID" is set before Load so that the window
// starts as PC1.
class MultiplayerControlsTest : public qttest::WindowTest<MainWindow> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(broker_.Configure(testenv::Root() + "/broker", {"PC1", "PC2"}));
    ASSERT_TRUE(broker_.Start());
    SetStatus("Local ID", "PC1");
    window_.Load();
  }

  // Opens the dialog with "Join..." and fills it in.
  JoinDialog* OpenDialog() {
    // The dialog is found by the object name its constructor sets.
    QTest::mouseClick(Find<QPushButton>("Join"), Qt::LeftButton);
    auto* dialog = window_.findChild<JoinDialog*>("JoinDialog");
    EXPECT_NE(dialog, nullptr);
    if (dialog != nullptr) {
      EXPECT_TRUE(dialog->isVisible());
    }
    return dialog;
  }
  // Every field is set, the password file included, so values from an earlier case never carry
  // over.
  static void Fill(JoinDialog* dialog, const std::string& host, int port, const std::string& id,
                   const std::string& password, const std::string& password_file = "") {
    dialog->findChild<QLineEdit*>("BrokerHost")->setText(QString::fromStdString(host));
    dialog->findChild<QSpinBox*>("BrokerPort")->setValue(port);
    dialog->findChild<QLineEdit*>("ComputerID")->setText(QString::fromStdString(id));
    dialog->findChild<QLineEdit*>("Password")->setText(QString::fromStdString(password));
    dialog->findChild<QLineEdit*>("PasswordFile")->setText(QString::fromStdString(password_file));
  }
  // Presses "Join" and returns what the dialog says.
  static std::string Join(JoinDialog* dialog) {
    // The click runs JoinNow to its end, so the label already holds the outcome.
    QTest::mouseClick(dialog->findChild<QPushButton*>("JoinButton"), Qt::LeftButton);
    return dialog->findChild<QLabel*>("Outcome")->text().toStdString();
  }
  // Empty until a join stores its settings.
  static std::string Joined() { return Data::Query(Link::SettingsDatabank(), "Broker host"); }

  Broker broker_;
};

TEST_F(MultiplayerControlsTest, TheDialogJoinsWithTheRightPasswordAndSaysWhyItRefusesOthers) {
  JoinDialog* dialog = OpenDialog();
  ASSERT_NE(dialog, nullptr);
  // A port that no broker listens on, for the "No broker" case.
  const int nobody = testbroker::FreePort();  // no broker listens there
  const std::string port = std::to_string(broker_.port());
  struct Case {
    const char* name;
    int port;  // 0: the broker's
    const char* id;
    std::string password;
    std::string says;  // the start of what the dialog says
  } refused[] = {
      {"WrongPassword", 0, "PC1", "not-the-password",
       "The broker 127.0.0.1:" + port + " refused the login of PC1: "},
      {"UnknownAccount", 0, "PC9", Broker::Password("PC1"),
       "The broker 127.0.0.1:" + port + " refused the login of PC9: "},
      {"NoBroker", nobody, "PC1", Broker::Password("PC1"),
       "No broker answers at 127.0.0.1:" + std::to_string(nobody) + " ("},
      {"IdWithASlash", 0, "PC/1", Broker::Password("PC1"),
       "The computer ID [PC/1] cannot name this computer at the broker"},
      {"NoPassword", 0, "PC1", "", "A password or a password file is needed."},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    Fill(dialog, "127.0.0.1", c.port == 0 ? broker_.port() : c.port, c.id, c.password);
    // rfind at position 0 checks that the message starts with the expected text.
    EXPECT_EQ(Join(dialog).rfind(c.says, 0), 0u) << Join(dialog);
    EXPECT_EQ(Joined(), "") << "nothing is stored";
    EXPECT_EQ(Status("Local ID"), "PC1");
  }

  // The right password joins, and the dialog says so.
  Fill(dialog, "127.0.0.1", broker_.port(), "PC1", Broker::Password("PC1"));
  // The host and port come back in the message, and the stored settings match them.
  EXPECT_EQ(Join(dialog), "Joined the broker 127.0.0.1:" + port +
                              " as PC1: the router connects within a second.");
  EXPECT_EQ(Joined(), "127.0.0.1");
  EXPECT_EQ(Data::Query(Link::SettingsDatabank(), "Broker port"), port);
  // The password is kept in a file of the player's alone, and never shown again.
  EXPECT_TRUE(dialog->findChild<QLineEdit*>("Password")->text().isEmpty());
  const std::string kept = Link::TypedPasswordFile();
  EXPECT_EQ(Data::Query(Link::SettingsDatabank(), "Password file"), kept);
  EXPECT_EQ(testenv::ReadHostFile(kept), Broker::Password("PC1") + "\n");
  struct stat st {};
  ASSERT_EQ(stat(kept.c_str(), &st), 0);
  // 0600 means only the owner may read and write the file.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The settings databank names the file but never holds the password text.
  EXPECT_EQ(
      testenv::ReadHostFile(testenv::Host(Link::SettingsDatabank())).find(Broker::Password("PC1")),
      std::string::npos);

  // A wrong password later leaves the game joined with the password that works.
  Fill(dialog, "127.0.0.1", broker_.port(), "PC1", "wrong");
  EXPECT_NE(Join(dialog).find("refused the login"), std::string::npos);
  // A refused join does not overwrite the password file that works.
  EXPECT_EQ(testenv::ReadHostFile(kept), Broker::Password("PC1") + "\n");

  // Another ID with its password file: the ID is this computer's from then on, in the menu too.
  const std::string file = testenv::Root() + "/PC2.password";
  Broker::WritePasswordFile("PC2", file);
  // A password file given is stored by its own path, not copied into the typed-password file.
  Fill(dialog, "127.0.0.1", broker_.port(), "PC2", "", file);
  EXPECT_EQ(Join(dialog).rfind("Joined the broker", 0), 0u);
  EXPECT_EQ(Status("Local ID"), "PC2");
  EXPECT_EQ(Data::Query(Link::SettingsDatabank(), "Password file"), file);
  // The computer list shows the new ID as this computer.
  EXPECT_EQ(ListTexts(Find<QListWidget>("Computers")).front().rfind("PC2 (this computer)", 0), 0u);
}

TEST_F(MultiplayerControlsTest, LeaveAsksFirstThenLeavesTheBroker) {
  // Joins through Link::Join directly, without the dialog, so that only Leave is tested.
  Link::JoinRequest request;
  request.address = "127.0.0.1:" + std::to_string(broker_.port());
  request.password = Broker::Password("PC1");
  ASSERT_EQ(Link::Join(request).outcome, Link::JoinOutcome::kJoined);
  Data::Set(Link::PresenceDatabank(), "PC2", "online");
  auto* leave = Find<QPushButton>("Leave");
  // Events are processed while waiting, so that the window's refresh can enable Leave.
  ASSERT_TRUE(testenv::WaitFor([&] {
    QApplication::processEvents();
    return leave->isEnabled();
  }));

  // Answered "No", nothing changes; answered "Yes", the settings, what the router heard and the
  // typed password are gone.
  for (const QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
    // "No" comes first, so the settings are still there for the "Yes" round.
    QTest::mouseClick(leave, Qt::LeftButton);
    auto* question = window_.findChild<QMessageBox*>("LeaveQuestion");
    ASSERT_NE(question, nullptr);
    EXPECT_NE(question->text().toStdString().find("127.0.0.1:" + std::to_string(broker_.port())),
              std::string::npos);
    QTest::mouseClick(question->button(answer), Qt::LeftButton);
    QApplication::processEvents();  // the question is deleted once closed
    EXPECT_EQ(Joined().empty(), answer == QMessageBox::Yes);
  }
  EXPECT_EQ(Data::Query(Link::PresenceDatabank(), "PC2"), "");
  // A negative length means the typed-password file no longer exists.
  EXPECT_LT(platform::HostFileLength(Link::TypedPasswordFile()), 0);
  EXPECT_EQ(ListTexts(Find<QListWidget>("Computers")),
            std::vector<std::string>{"This computer only: no broker joined"});
  EXPECT_FALSE(leave->isEnabled());
}

TEST_F(MultiplayerControlsTest, AttackSendsTheOrderForTheComputerChosenToTheCombatProgram) {
  // Attack writes its order into this queue, which the test reads back.
  const std::string router_queue = "C:\\Program\\router.POF";
  Data::Set("C:\\FileLoc", "ZUNC PO Input", router_queue);
  Data::Set("C:\\FileLoc", "Vorrik Combat interface", "C:\\Program\\Vorrik Combat.interface.POF");
  Data::Set(Link::SettingsDatabank(), "Broker host", "127.0.0.1");
  STATUS::RegisterApplication(Link::kRouterAppName);  // this process stands for the router
  Data::Set(Link::PresenceDatabank(), "PC1", "online");
  Data::Set(Link::PresenceDatabank(), "PC2", "online");
  auto* computers = Find<QListWidget>("Computers");
  auto* attack = Find<QPushButton>("Attack");
  // Waits until the window lists both computers that are online.
  ASSERT_TRUE(testenv::WaitFor([&] {
    QApplication::processEvents();
    return computers->count() == 2;
  }));
  EXPECT_FALSE(attack->isEnabled());  // no computer chosen
  // This computer cannot be chosen; another one can, and stays chosen while the list refreshes.
  computers->setCurrentRow(0);
  EXPECT_FALSE(attack->isEnabled());
  computers->setCurrentRow(1);
  ASSERT_TRUE(attack->isEnabled());
  Data::Set(Link::PresenceDatabank(), "PC2", "offline");
  ASSERT_TRUE(testenv::WaitFor([&] {
    QApplication::processEvents();
    return ListTexts(computers).back() == "PC2: offline";
  }));
  EXPECT_TRUE(attack->isEnabled());

  QTest::mouseClick(attack, Qt::LeftButton);
  // Takes every entry from the queue. Exactly one is expected: keyed by this computer, with the
  // order naming PC2.
  const std::vector<Data::LinePair> sent = gametest::TakeEntries(router_queue);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].Key, "PC1");
  EXPECT_EQ(sent[0].Value, "DO Vorrik Combat: ATTACK,PC2");
  // Unregistered so that later tests do not see a router running.
  STATUS::UnregisterApplication(Link::kRouterAppName);
}

}  // namespace
}  // namespace vorrik_main
