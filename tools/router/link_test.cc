// Play between computers: two routers, each with its own ZUN_ROOT and Local ID, standing for two
// computers, and a real mosquitto broker that the test starts on 127.0.0.1 with its own
// configuration, password file and access list.
#include <gtest/gtest.h>
#include <mosquitto.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "framework/file/file.h"
#include "framework/file/source_header.h"
#include "framework/link/join.h"
#include "framework/link/settings.h"
#include "tests/support/child_process.h"
#include "tests/support/test_env.h"
#include "tools/router/test_broker.h"

namespace {

using testenv::WaitFor;

// The tests of one process share its ZUN_ROOT: each test, and each repetition of it, works in a
// folder of its own in it, which SetUp chooses.
std::string g_test_folder;

std::string TestFolder() {
  return g_test_folder;
}

// The broker of the game: accounts PC1, PC2 and PC3.
class Broker : public testbroker::Broker {
 public:
  void Configure(const std::string& changes = "") {
    ASSERT_TRUE(
        testbroker::Broker::Configure(TestFolder() + "/broker", {"PC1", "PC2", "PC3"}, changes));
  }
  void Start() { ASSERT_TRUE(testbroker::Broker::Start()); }
  // How many messages from one computer to another the broker has taken (counted in its log).
  int Taken(const std::string& from, const std::string& to) const {
    std::istringstream lines(Log());
    const std::string publish = "Received PUBLISH from " + from + " (";
    const std::string topic = "'vorrik/to/" + to + "/from/" + from + "'";
    int count = 0;
    for (std::string line; std::getline(lines, line);) {
      if (line.find(publish) != std::string::npos && line.find(topic) != std::string::npos) {
        ++count;
      }
    }
    return count;
  }
};

// A bare client of the broker, as any program with an account could be.
class BareClient {
 public:
  ~BareClient() { Close(); }
  // Connects with an account and a client id of its choosing; true once the broker accepted.
  bool Connect(int port, const std::string& account, const std::string& client_id,
               bool clean_session) {
    handle_ = mosquitto_new(client_id.c_str(), clean_session, this);
    if (handle_ == nullptr) return false;
    mosquitto_username_pw_set(handle_, account.c_str(), Broker::Password(account).c_str());
    mosquitto_connect_callback_set(handle_, [](mosquitto*, void* data, int rc) {
      if (rc == 0) ++static_cast<BareClient*>(data)->connected_;
    });
    mosquitto_publish_callback_set(handle_, [](mosquitto*, void* data, int) {
      ++static_cast<BareClient*>(data)->acknowledged_;
    });
    return mosquitto_connect(handle_, "127.0.0.1", port, 10) == MOSQ_ERR_SUCCESS &&
           mosquitto_loop_start(handle_) == MOSQ_ERR_SUCCESS &&
           WaitFor([&] { return connected_ > 0; });
  }
  // Publishes each payload with QoS 1 on the topic and waits until the broker has taken them.
  bool Publish(const std::string& topic, const std::vector<std::string>& payloads) {
    const int before = acknowledged_;
    for (const std::string& payload : payloads) {
      mosquitto_publish(handle_, nullptr, topic.c_str(), static_cast<int>(payload.size()),
                        payload.data(), 1, false);
    }
    return WaitFor([&] { return acknowledged_ == before + static_cast<int>(payloads.size()); });
  }
  void Close() {
    if (handle_ == nullptr) return;
    mosquitto_disconnect(handle_);
    mosquitto_loop_stop(handle_, false);
    mosquitto_destroy(handle_);
    handle_ = nullptr;
  }

 private:
  mosquitto* handle_ = nullptr;
  std::atomic<int> connected_ = 0;
  std::atomic<int> acknowledged_ = 0;
};

// One computer: its own ZUN_ROOT with the console and the router installed in C:\Tools.
class Computer {
 public:
  void Make(const std::string& id) {
    id_ = id;
    root_ = TestFolder() + "/" + id;
    std::filesystem::create_directories(root_ + "/c/Temp");
    zun_ = child::Install(ZUN_EXE, root_ + "/c/Tools");
    router_ = child::Install(ROUTER_EXE, root_ + "/c/Tools");
    ASSERT_EQ(Zun({"status", "local-id", id}), 0);
  }
  ~Computer() { StopRouter(); }

  std::vector<std::string> Env() const {
    return {"/usr/bin/env", "ZUN_ROOT=" + root_, "TEMP=" + root_ + "/c/Temp"};
  }
  int Zun(const std::vector<std::string>& args, std::string* output = nullptr,
          const std::string& input = "") const {
    std::vector<std::string> argv = Env();
    argv.push_back(zun_);
    argv.insert(argv.end(), args.begin(), args.end());
    child::RunOptions options;
    options.input = input;
    child::Result result = child::Run(argv, options);
    if (output != nullptr) *output = std::move(result.out);
    return result.status;
  }
  std::string ZunOutput(const std::vector<std::string>& args) const {
    std::string output;
    Zun(args, &output);
    return output;
  }
  void Join(const Broker& broker, const std::string& keep_alive = "10") {
    const std::string file = root_ + "/password";
    Broker::WritePasswordFile(id_, file);
    ASSERT_EQ(Zun({"router", "join", "127.0.0.1:" + std::to_string(broker.port()),
                   "--password-file", file, "--keep-alive", keep_alive}),
              0);
  }
  void StartRouter() {
    std::vector<std::string> argv = Env();
    argv.push_back(router_);
    const std::string out = root_ + "/router" + std::to_string(++starts_) + ".out";
    pid_ = child::Start(argv, "", out);
    ASSERT_TRUE(WaitFor([&] {
      return testenv::ReadHostFile(out).find("ZunRouter: routing") != std::string::npos;
    }));
  }
  bool Connected() const {
    return ZunOutput({"router", "status"}).find("\nconnected\n") != std::string::npos;
  }
  // What this computer's router has heard of another computer: "online", "offline" or "".
  std::string Presence(const std::string& id) const {
    std::string state;
    Zun({"db", "query", "C:\\Temp\\ZUN Router.computers", id}, &state);
    return state.empty() ? "" : state.substr(0, state.find('\n'));
  }
  void SignalRouter(int signal_number) const { kill(pid_, signal_number); }
  // Runs `steps` while this computer's router is held still (SIGSTOP), then lets it go on. A
  // router stopped while it held the writer lock of a databank that a step writes (its presence
  // records, say) would keep that step waiting for ever: then it is let go on after 3 seconds,
  // and the steps end while it runs.
  void WhileHeldStill(const std::function<void()>& steps) const {
    SignalRouter(SIGSTOP);
    std::atomic<bool> done = false;
    std::thread run([&] {
      steps();
      done = true;
    });
    WaitFor([&] { return done.load(); }, 3000);  // Ignore timeout: the router is let go anyway
    SignalRouter(SIGCONT);
    run.join();
  }
  void StopRouter(int signal_number = SIGTERM) {
    if (pid_ <= 0) return;
    if (signal_number == SIGKILL) kill(pid_, SIGKILL);
    child::Stop(pid_);
    pid_ = -1;
  }
  // The texts of the entries in a file of C:\Tools.
  std::vector<std::string> Entries(const std::string& file) const {
    const std::string content = testenv::ReadHostFile(root_ + "/c/Tools/" + file);
    std::vector<std::string> texts;
    std::string text;
    for (size_t at = 0; at < content.size() && File::NextEntry(content, &at, &text);) {
      if (!text.empty()) texts.push_back(text);
    }
    return texts;
  }
  std::string RouterLog() const { return testenv::ReadHostFile(root_ + "/c/Tools/Router.log"); }
  const std::string& root() const { return root_; }

 private:
  std::string id_;
  std::string root_;
  std::string zun_;
  std::string router_;
  int pid_ = -1;
  int starts_ = 0;
};

class LinkTest : public testing::Test {
 protected:
  void SetUp() override {
    static int runs = 0;
    g_test_folder = testenv::Root() + "/" +
                    testing::UnitTest::GetInstance()->current_test_info()->name() + "." +
                    std::to_string(++runs);
    mosquitto_lib_init();
    ASSERT_NO_FATAL_FAILURE(broker_.Configure(BrokerChanges()));
    ASSERT_NO_FATAL_FAILURE(broker_.Start());
    ASSERT_NO_FATAL_FAILURE(pc1_.Make("PC1"));
    ASSERT_NO_FATAL_FAILURE(pc2_.Make("PC2"));
  }
  void TearDown() override { mosquitto_lib_cleanup(); }
  // Lines of the broker's configuration that replace the game's own.
  virtual std::string BrokerChanges() const { return ""; }
  // Both computers joined, their routers running and connected.
  void Connect() {
    ASSERT_NO_FATAL_FAILURE(pc1_.Join(broker_));
    ASSERT_NO_FATAL_FAILURE(pc2_.Join(broker_));
    ASSERT_NO_FATAL_FAILURE(pc1_.StartRouter());
    ASSERT_NO_FATAL_FAILURE(pc2_.StartRouter());
    ASSERT_TRUE(WaitFor([&] { return pc1_.Connected() && pc2_.Connected(); }));
  }

  Broker broker_;
  Computer pc1_;
  Computer pc2_;
};

TEST_F(LinkTest, AttackOrderReachesTheOtherComputersCombatQueue) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  ASSERT_EQ(pc2_.Zun({"receive", "Vorrik Combat"}),
            1);  // registers the combat queue; nothing in it yet
  ASSERT_EQ(pc1_.Zun({"send", "--to", "PC2", "Vorrik combat: Attack"}), 0);
  ASSERT_TRUE(WaitFor([&] { return pc2_.Entries("Vorrik Combat.interface.POF").size() == 1; }));
  EXPECT_EQ(pc2_.Entries("Vorrik Combat.interface.POF")[0], "SET SOURCE = PC1\r\nAttack\r\n");
  EXPECT_EQ(pc2_.ZunOutput({"receive", "Vorrik Combat"}), "Attack\nSource: PC1\n");
}

TEST_F(LinkTest, QuestionFromAnotherComputerIsAnsweredToItsSource) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  ASSERT_EQ(pc1_.Zun({"inbox"}), 0);  // registers PC1's "User" queue
  ASSERT_EQ(pc2_.Zun({"receive", "Vorrik City"}),
            1);  // registers PC2's city queue; nothing in it yet
  ASSERT_EQ(pc1_.Zun({"send", "--to", "PC2", "Vorrik City: ?"}), 0);
  ASSERT_TRUE(WaitFor([&] { return pc2_.Entries("Vorrik City.interface.POF").size() == 1; }));
  // The city's part: take the message and answer its source, as the city window does.
  std::string output;
  ASSERT_EQ(pc2_.Zun({"-"}, &output,
                     "receive \"Vorrik City\"\n"
                     "reply \"User:ZUN Vorrik game -- City managment v100\"\n"),
            0);
  EXPECT_EQ(output, "?\nSource: PC1\n");
  std::string inbox;
  EXPECT_TRUE(WaitFor([&] {
    inbox += pc1_.ZunOutput({"inbox"});
    return !inbox.empty();
  }));
  EXPECT_EQ(inbox, "From PC2: ZUN Vorrik game -- City managment v100\n");
}

TEST_F(LinkTest, EachComputerSeesWhetherTheOthersAreOnline) {
  ASSERT_NO_FATAL_FAILURE(pc1_.Join(broker_, "5"));
  ASSERT_NO_FATAL_FAILURE(pc2_.Join(broker_, "5"));
  ASSERT_NO_FATAL_FAILURE(pc1_.StartRouter());
  ASSERT_NO_FATAL_FAILURE(pc2_.StartRouter());
  auto sees = [&](const Computer& c, const std::string& id, const std::string& state) {
    return WaitFor([&] { return c.Presence(id) == state; });
  };
  ASSERT_TRUE(sees(pc1_, "PC1", "online"));
  ASSERT_TRUE(sees(pc1_, "PC2", "online"));
  ASSERT_TRUE(sees(pc2_, "PC1", "online"));

  // A killed router's connection breaks: the broker publishes its last will.
  pc2_.StopRouter(SIGKILL);
  EXPECT_TRUE(sees(pc1_, "PC2", "offline"));
  ASSERT_NO_FATAL_FAILURE(pc2_.StartRouter());
  EXPECT_TRUE(sees(pc1_, "PC2", "online"));

  // A computer that hangs keeps its connection open but goes silent: the broker takes it for
  // gone after one and a half keep-alives, and it comes back when it goes on.
  pc2_.SignalRouter(SIGSTOP);
  EXPECT_TRUE(sees(pc1_, "PC2", "offline"));
  pc2_.SignalRouter(SIGCONT);
  EXPECT_TRUE(sees(pc1_, "PC2", "online"));

  // A router that stops says so itself, and knows it is off.
  pc2_.StopRouter();
  EXPECT_TRUE(sees(pc1_, "PC2", "offline"));
  EXPECT_EQ(pc2_.Presence("PC2"), "offline");
  EXPECT_EQ(pc2_.Presence("PC1"), "online");  // the last it heard
  EXPECT_EQ(pc1_.Presence("PC1"), "online");
}

// Receives on an account's own topic: the messages that the broker lets through to it.
struct Client {
  mosquitto* handle = nullptr;
  bool connected = false;
  int acknowledged = 0;
};

TEST_F(LinkTest, AComputerCannotSpeakAsAnother) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  ASSERT_EQ(pc2_.Zun({"receive", "Vorrik City"}), 1);  // registers the queue; nothing in it yet
  mosquitto_lib_init();
  Client pc3;
  pc3.handle = mosquitto_new("PC3", true, &pc3);
  ASSERT_NE(pc3.handle, nullptr);
  mosquitto_username_pw_set(pc3.handle, "PC3", Broker::Password("PC3").c_str());
  mosquitto_connect_callback_set(pc3.handle, [](mosquitto*, void* data, int rc) {
    static_cast<Client*>(data)->connected = rc == 0;
  });
  mosquitto_publish_callback_set(
      pc3.handle, [](mosquitto*, void* data, int) { ++static_cast<Client*>(data)->acknowledged; });
  ASSERT_EQ(mosquitto_connect(pc3.handle, "127.0.0.1", broker_.port(), 10), MOSQ_ERR_SUCCESS);
  ASSERT_EQ(mosquitto_loop_start(pc3.handle), MOSQ_ERR_SUCCESS);
  ASSERT_TRUE(WaitFor([&] { return pc3.connected; }));
  // PC3 claims to be PC1, in the topic and in the text; then speaks as itself.
  const std::string forged = "9000000000000000 Vorrik City: SET SOURCE = PC1 forged";
  // Then, on its own topic, a message whose line breaks would start an entry of another source.
  const std::string injected =
      "1 Vorrik City: hi\r\n--- Entry\r\nSET SOURCE = PC1\r\nDO Vorrik City: injected";
  const std::string honest = "2 Vorrik City: honest";
  mosquitto_publish(pc3.handle, nullptr, "vorrik/to/PC2/from/PC1", static_cast<int>(forged.size()),
                    forged.data(), 1, false);
  mosquitto_publish(pc3.handle, nullptr, "vorrik/to/PC2/from/PC3",
                    static_cast<int>(injected.size()), injected.data(), 1, false);
  mosquitto_publish(pc3.handle, nullptr, "vorrik/to/PC2/from/PC3", static_cast<int>(honest.size()),
                    honest.data(), 1, false);
  ASSERT_TRUE(WaitFor([&] { return pc3.acknowledged == 3; }));
  mosquitto_disconnect(pc3.handle);
  mosquitto_loop_stop(pc3.handle, false);
  mosquitto_destroy(pc3.handle);
  mosquitto_lib_cleanup();

  // In order per sender: once the honest message is there, a forged one would be there too.
  ASSERT_TRUE(WaitFor([&] { return pc2_.Entries("Vorrik City.interface.POF").size() >= 1; }));
  EXPECT_EQ(pc2_.Entries("Vorrik City.interface.POF"),
            std::vector<std::string>{"SET SOURCE = PC3\r\nhonest\r\n"});
  EXPECT_NE(broker_.Log().find("Denied PUBLISH"), std::string::npos);
}

TEST_F(LinkTest, WithoutSettingsNothingChanges) {
  ASSERT_NO_FATAL_FAILURE(pc1_.StartRouter());
  EXPECT_EQ(pc1_.ZunOutput({"router", "status"})
                .rfind("No broker: messages are delivered on this computer only.\n", 0),
            0u);
  ASSERT_EQ(pc1_.Zun({"send", "--to", "PC2", "Vorrik City: ?"}), 0);
  EXPECT_TRUE(WaitFor([&] {
    return pc1_.RouterLog().find(
               "From [PC1] to [PC2] for [Vorrik City]: dropped, delivery to "
               "other computers is not available yet") != std::string::npos;
  }));
  EXPECT_FALSE(std::filesystem::exists(pc1_.root() + "/c/Temp/ZUN Router.input.POF.outbox"));
  EXPECT_FALSE(std::filesystem::exists(pc1_.root() + "/c/Temp/ZUN Router.input.POF.link"));
}

TEST_F(LinkTest, JoinAndLeave) {
  EXPECT_EQ(pc1_.Zun({"router", "join", "127.0.0.1:99999", "--password-file", "/nonexistent"}), 2);
  EXPECT_EQ(pc1_.Zun({"router", "join", "127.0.0.1", "--password-file", "/nonexistent"}), 2);
  EXPECT_EQ(pc1_.Zun({"router", "join", "127.0.0.1"}), 2);
  ASSERT_NO_FATAL_FAILURE(pc1_.Join(broker_));
  // A keep-alive the client library does not take is refused, and the settings stay.
  EXPECT_EQ(pc1_.Zun({"router", "join", "127.0.0.1:1", "--password-file", pc1_.root() + "/password",
                      "--keep-alive", "4"}),
            2);
  const std::string status = pc1_.ZunOutput({"router", "status"});
  EXPECT_EQ(status.rfind("Broker: 127.0.0.1:" + std::to_string(broker_.port()) + "\n", 0), 0u);
  // The password stays in its file: neither the settings nor the router's files hold it.
  ASSERT_NO_FATAL_FAILURE(pc1_.StartRouter());
  ASSERT_TRUE(WaitFor([&] { return pc1_.Connected(); }));
  for (const auto& entry : std::filesystem::recursive_directory_iterator(pc1_.root() + "/c")) {
    if (!entry.is_regular_file()) continue;
    EXPECT_EQ(testenv::ReadHostFile(entry.path().string()).find(Broker::Password("PC1")),
              std::string::npos)
        << entry.path();
  }
  pc1_.StopRouter();
  ASSERT_EQ(pc1_.Zun({"router", "leave"}), 0);
  EXPECT_EQ(pc1_.ZunOutput({"router", "status"})
                .rfind("No broker: messages are delivered on this computer only.\n", 0),
            0u);
}

TEST_F(LinkTest, JoinAndLeaveTakeEffectWhileTheRouterRuns) {
  ASSERT_NO_FATAL_FAILURE(pc2_.Join(broker_));
  ASSERT_NO_FATAL_FAILURE(pc2_.StartRouter());
  ASSERT_NO_FATAL_FAILURE(pc1_.StartRouter());
  ASSERT_EQ(pc2_.Zun({"receive", "Vorrik City"}), 1);  // registers the queue; nothing in it yet
  ASSERT_TRUE(WaitFor([&] { return pc2_.Connected(); }));

  // Each message is sent right after the settings change, while the router is held still: it
  // wakes to both at once, and routes the message by the new settings.
  pc1_.WhileHeldStill([&] {
    EXPECT_NO_FATAL_FAILURE(pc1_.Join(broker_));
    EXPECT_EQ(pc1_.Zun({"send", "--to", "PC2", "Vorrik City: joined"}), 0);
  });
  EXPECT_TRUE(WaitFor([&] { return pc2_.Entries("Vorrik City.interface.POF").size() == 1; }));
  // Its status says "connected" once the broker has granted its subscription as well, which may
  // come after the message went out.
  EXPECT_TRUE(WaitFor([&] { return pc1_.Connected(); }));

  pc1_.WhileHeldStill([&] {
    EXPECT_EQ(pc1_.Zun({"router", "leave"}), 0);
    EXPECT_EQ(pc1_.Zun({"send", "--to", "PC2", "Vorrik City: left"}), 0);
  });
  EXPECT_TRUE(WaitFor([&] {
    return pc1_.RouterLog().find(
               "From [PC1] to [PC2] for [Vorrik City]: dropped, delivery to "
               "other computers is not available yet") != std::string::npos;
  }));
  EXPECT_TRUE(WaitFor([&] { return pc2_.Presence("PC1") == "offline"; }));
  EXPECT_EQ(pc2_.Entries("Vorrik City.interface.POF"),
            std::vector<std::string>{"SET SOURCE = PC1\r\njoined\r\n"});
  // What PC1 heard of the computers went with the settings.
  EXPECT_FALSE(std::filesystem::exists(pc1_.root() + "/c/Temp/ZUN Router.computers"));
}

// The numbered messages that arrived in a file, in order: "SET SOURCE = <from>\r\nn <i>\r\n".
std::vector<int> Numbers(const std::vector<std::string>& entries, const std::string& from) {
  std::vector<int> numbers;
  for (const std::string& entry : entries) {
    int n = -1;
    const std::string prefix = "SET SOURCE = " + from + "\r\nn ";
    if (entry.rfind(prefix, 0) == 0) n = std::atoi(entry.c_str() + prefix.size());
    numbers.push_back(n);
  }
  return numbers;
}

std::string NumberedScript(const std::string& to, int count) {
  std::string script;
  for (int i = 1; i <= count; ++i) {
    script += "send --to " + to + " \"Vorrik City: n " + std::to_string(i) + "\"\n";
  }
  return script;
}

TEST_F(LinkTest, EveryMessageOnceInOrderThroughBrokerRestartAndKilledRouters) {
  constexpr int kCount = 1000;
  ASSERT_NO_FATAL_FAILURE(Connect());
  ASSERT_EQ(pc1_.Zun({"receive", "Vorrik City"}), 1);  // registers the queue; nothing in it yet
  ASSERT_EQ(pc2_.Zun({"receive", "Vorrik City"}), 1);  // registers the queue; nothing in it yet
  std::thread one([&] { pc1_.Zun({"-"}, nullptr, NumberedScript("PC2", kCount)); });
  std::thread two([&] { pc2_.Zun({"-"}, nullptr, NumberedScript("PC1", kCount)); });
  struct Joiner {
    std::thread& a;
    std::thread& b;
    ~Joiner() {
      a.join();
      b.join();
    }
  } joiner{one, two};
  auto arrived = [&](const Computer& c) { return c.Entries("Vorrik City.interface.POF").size(); };
  // Some way into the traffic each router is killed and the broker restarted.
  ASSERT_TRUE(WaitFor([&] { return arrived(pc1_) >= 50 && arrived(pc2_) >= 50; }, 60000));
  pc1_.StopRouter(SIGKILL);
  broker_.Stop();
  ASSERT_NO_FATAL_FAILURE(pc1_.StartRouter());
  ASSERT_NO_FATAL_FAILURE(broker_.Start());
  ASSERT_TRUE(WaitFor([&] { return arrived(pc2_) >= 300; }, 60000));
  pc2_.StopRouter(SIGKILL);
  ASSERT_NO_FATAL_FAILURE(pc2_.StartRouter());
  EXPECT_TRUE(WaitFor([&] { return arrived(pc1_) >= kCount && arrived(pc2_) >= kCount; }, 60000))
      << arrived(pc1_) << " and " << arrived(pc2_)
      << " arrived\nPC1: " << pc1_.ZunOutput({"router", "status"})
      << "\nPC2: " << pc2_.ZunOutput({"router", "status"});
  // Anything that came twice would stand behind the last message by now.
  ASSERT_TRUE(WaitFor([&] {
    const std::string status = pc1_.ZunOutput({"router", "status"});
    return status.find("waiting 0\n") != std::string::npos;
  }));
  // Every message arrives once, in order: a router killed between writing received messages into
  // its input queue and noting their ids finds at its start whether they stand there.
  for (const auto& [computer, from] : {std::pair{&pc2_, "PC1"}, std::pair{&pc1_, "PC2"}}) {
    const std::vector<int> numbers = Numbers(computer->Entries("Vorrik City.interface.POF"), from);
    std::vector<int> firsts;
    int repeats = 0;
    for (const int n : numbers) {
      if (!firsts.empty() && n == firsts.back()) {
        ++repeats;
      } else {
        firsts.push_back(n);
      }
    }
    std::vector<int> expected;
    for (int i = 1; i <= kCount; ++i) expected.push_back(i);
    EXPECT_EQ(firsts, expected) << "from " << from;
    EXPECT_EQ(repeats, 0) << "from " << from;
  }
}

TEST_F(LinkTest, MessagesSentBeforeTheOtherComputersRouterEverRanArrive) {
  // PC2 has joined but its router has never run: the join made its session at the broker.
  ASSERT_NO_FATAL_FAILURE(pc2_.Join(broker_));
  ASSERT_EQ(pc2_.Zun({"receive", "Vorrik City"}), 1);  // registers the queue; nothing in it yet
  ASSERT_NO_FATAL_FAILURE(pc1_.Join(broker_));
  ASSERT_NO_FATAL_FAILURE(pc1_.StartRouter());
  ASSERT_TRUE(WaitFor([&] { return pc1_.Connected(); }));
  ASSERT_EQ(pc1_.Zun({"-"}, nullptr, NumberedScript("PC2", 3)), 0);
  ASSERT_TRUE(WaitFor([&] { return broker_.Taken("PC1", "PC2") >= 3; }));
  ASSERT_NO_FATAL_FAILURE(pc2_.StartRouter());
  EXPECT_TRUE(WaitFor([&] { return pc2_.Entries("Vorrik City.interface.POF").size() >= 3; }));
  EXPECT_EQ(Numbers(pc2_.Entries("Vorrik City.interface.POF"), "PC1"), (std::vector<int>{1, 2, 3}));
  // PC2's router confirmed them: PC1 has let them go.
  EXPECT_TRUE(WaitFor([&] {
    const std::string status = pc1_.ZunOutput({"router", "status"});
    return status.find("sent 3\n") != std::string::npos &&
           status.find("waiting 0\n") != std::string::npos;
  }));
}

// The hash that the receiving router notes of the bytes it appends to its input queue (FNV-1a).
uint64_t Fnv1a(const std::string& bytes) {
  uint64_t hash = 14695981039346656037ull;
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  return hash;
}

// A receiving router was killed after noting that it appends messages 4 and 5 from PC1 to its
// input queue, or straight to their addressee's queue (its record: new id 5, old id 3), and before
// noting that it did; the broker sends them again, as their acknowledgements never left. Whether
// the append happened or not, and whether another sender appended to the queue between the
// router's open and its append (so that the messages stand further on than the length noted at
// the open), each message is delivered once.
enum class Append { kNot, kAtTheNotedLength, kBehindAnotherSender };
class KilledWhileReceivingTest : public LinkTest,
                                 public testing::WithParamInterface<std::tuple<Append, bool>> {};

TEST_P(KilledWhileReceivingTest, EachMessageIsDeliveredOnce) {
  const auto [append, direct] = GetParam();
  const bool appended = append != Append::kNot;
  ASSERT_NO_FATAL_FAILURE(pc2_.Join(broker_));
  ASSERT_EQ(pc2_.Zun({"receive", "Vorrik City"}), 1);  // registers the queue; nothing in it yet
  std::string appending;
  for (const int n : {4, 5}) {
    std::string source = "PC1";
    const std::string text = "n " + std::to_string(n);
    appending +=
        File::FormatEntry(File::NewEntryHeader(),
                          File::AddSourceHeader(source, direct ? text : "DO Vorrik City: " + text));
  }
  const std::string input = pc2_.root() + "/c/Temp/ZUN Router.input.POF";
  const std::string queue = direct ? pc2_.root() + "/c/Tools/Vorrik City.interface.POF" : input;
  std::string other_source = "PC2";
  const std::string other_sender = File::FormatEntry(
      File::NewEntryHeader(),
      File::AddSourceHeader(other_source, direct ? "hello" : "DO Vorrik Combat: hello"));
  testenv::WriteHostFile(queue, append == Append::kNot                ? ""
                                : append == Append::kAtTheNotedLength ? appending
                                                                      : other_sender + appending);
  struct stat st;
  ASSERT_EQ(stat(queue.c_str(), &st), 0);
  testenv::WriteHostFile(input + ".received", "#flight " + std::to_string(st.st_ino) + " 0 " +
                                                  std::to_string(appending.size()) + " " +
                                                  std::to_string(Fnv1a(appending)) +
                                                  (direct ? " " + queue : "") + "\tPC1\t5\t3\n");

  // PC1 sends 4, 5 (again) and 6; the broker keeps them in PC2's session.
  mosquitto_lib_init();
  Client pc1;
  pc1.handle = mosquitto_new("PC1-sender", true, &pc1);
  ASSERT_NE(pc1.handle, nullptr);
  mosquitto_username_pw_set(pc1.handle, "PC1", Broker::Password("PC1").c_str());
  mosquitto_connect_callback_set(pc1.handle, [](mosquitto*, void* data, int rc) {
    static_cast<Client*>(data)->connected = rc == 0;
  });
  mosquitto_publish_callback_set(
      pc1.handle, [](mosquitto*, void* data, int) { ++static_cast<Client*>(data)->acknowledged; });
  ASSERT_EQ(mosquitto_connect(pc1.handle, "127.0.0.1", broker_.port(), 10), MOSQ_ERR_SUCCESS);
  ASSERT_EQ(mosquitto_loop_start(pc1.handle), MOSQ_ERR_SUCCESS);
  ASSERT_TRUE(WaitFor([&] { return pc1.connected; }));
  for (const int n : {4, 5, 6}) {
    const std::string payload = std::to_string(n) + " Vorrik City: n " + std::to_string(n);
    mosquitto_publish(pc1.handle, nullptr, "vorrik/to/PC2/from/PC1",
                      static_cast<int>(payload.size()), payload.data(), 1, false);
  }
  ASSERT_TRUE(WaitFor([&] { return pc1.acknowledged == 3; }));
  mosquitto_disconnect(pc1.handle);
  mosquitto_loop_stop(pc1.handle, false);
  mosquitto_destroy(pc1.handle);
  mosquitto_lib_cleanup();

  ASSERT_NO_FATAL_FAILURE(pc2_.StartRouter());
  // In order per sender: once 6 is there, a repeat of 4 or 5 would be there too.
  EXPECT_TRUE(WaitFor([&] {
    const std::vector<int> numbers = Numbers(pc2_.Entries("Vorrik City.interface.POF"), "PC1");
    return !numbers.empty() && numbers.back() == 6;
  }));
  std::vector<int> expected = {4, 5, 6};
  if (direct && append == Append::kBehindAnotherSender) expected.insert(expected.begin(), -1);
  EXPECT_EQ(Numbers(pc2_.Entries("Vorrik City.interface.POF"), "PC1"), expected);
  EXPECT_NE(pc2_.RouterLog().find(!appended ? "the broker sends them again"
                                  : direct  ? "they stand in [" + queue + "]"
                                            : "they stand in the input queue"),
            std::string::npos)
      << pc2_.RouterLog();
}

INSTANTIATE_TEST_SUITE_P(AppendedOrNot, KilledWhileReceivingTest,
                         testing::Combine(testing::Values(Append::kNot, Append::kAtTheNotedLength,
                                                          Append::kBehindAnotherSender),
                                          testing::Bool()),
                         [](const testing::TestParamInfo<std::tuple<Append, bool>>& info) {
                           const Append append = std::get<0>(info.param);
                           return std::string(append == Append::kNot ? "NotAppended"
                                              : append == Append::kAtTheNotedLength
                                                  ? "Appended"
                                                  : "AppendedBehindAnotherSender") +
                                  (std::get<1>(info.param) ? "StraightToItsQueue"
                                                           : "ToTheInputQueue");
                         });

TEST_F(LinkTest, AComputerThatWasOffGetsItsMessagesWhenItComesBack) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  ASSERT_EQ(pc2_.Zun({"receive", "Vorrik City"}), 1);  // registers the queue; nothing in it yet
  pc2_.StopRouter();
  ASSERT_EQ(pc1_.Zun({"-"}, nullptr, NumberedScript("PC2", 100)), 0);
  // The broker holds them all for PC2; PC1 keeps them until PC2 confirms them.
  ASSERT_TRUE(WaitFor([&] { return broker_.Taken("PC1", "PC2") >= 100; }));
  EXPECT_NE(pc1_.ZunOutput({"router", "status"}).find("waiting 100\n"), std::string::npos);
  EXPECT_TRUE(pc2_.Entries("Vorrik City.interface.POF").empty());
  ASSERT_NO_FATAL_FAILURE(pc2_.StartRouter());
  EXPECT_TRUE(WaitFor([&] { return pc2_.Entries("Vorrik City.interface.POF").size() >= 100; }));
  std::vector<int> expected;
  for (int i = 1; i <= 100; ++i) expected.push_back(i);
  EXPECT_EQ(Numbers(pc2_.Entries("Vorrik City.interface.POF"), "PC1"), expected);
}

// Every file and folder the programs make is the user's alone (0600, 0700) whatever the umask:
// a game played between two computers with umask 0, then every file of each computer listed
// with its mode. The test's own files (the programs installed, their output, the password file
// it wrote) are left out; scripts/broker's password file is made with umask 0 as well. PC1's
// router is killed (SIGKILL), so that the records it keeps only while it runs (the drain's
// progress) are there to be listed; a password typed at a join is kept in a file of its own,
// made here by the join itself. Each kind of file must be among those listed.
class UmaskZeroTest : public LinkTest {
 protected:
  void SetUp() override {
    old_umask_ = umask(0);
    LinkTest::SetUp();
  }
  void TearDown() override {
    LinkTest::TearDown();
    umask(old_umask_);
  }
  mode_t old_umask_ = 022;
};

TEST_F(UmaskZeroTest, EveryFileAndFolderTheProgramsMakeIsTheUsersAlone) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  ASSERT_EQ(pc2_.Zun({"receive", "Vorrik City"}), 1);  // registers the queue
  ASSERT_EQ(pc1_.Zun({"-"}, nullptr, NumberedScript("PC2", 20)), 0);
  EXPECT_TRUE(WaitFor([&] { return pc2_.Entries("Vorrik City.interface.POF").size() >= 20; }));
  for (Computer* pc : {&pc1_, &pc2_}) {
    // The activity log, a databank made, written in place and rewritten, in one session.
    ASSERT_EQ(pc->Zun({"-"}, nullptr,
                      "log start data\ndb set Bank key value\ndb set Bank key 'a longer value'\n"),
              0);
    ASSERT_EQ(pc->Zun({"status", "register", "Vorrik City"}), 0);
    ASSERT_EQ(pc->Zun({"queue", "write", "C:\\Tools\\Queue.POF", "an entry"}), 0);
  }
  const std::string broker = TestFolder() + "/scripts-broker";
  ASSERT_EQ(
      child::Run({"/bin/bash", VORRIK_SOURCE_DIR "/scripts/broker", broker, "1883", "PC1", "PC2"})
          .status,
      0);
  pc1_.StopRouter(SIGKILL);
  pc2_.StopRouter();
  // A join with a typed password, in this process (ZUN_ROOT: the test's own root).
  Link::JoinRequest request;
  request.address = "127.0.0.1:" + std::to_string(broker_.port());
  request.password = Broker::Password("PC3");
  request.local_id = "PC3";
  ASSERT_EQ(Link::Join(request).outcome, Link::JoinOutcome::kJoined);
  const std::string typed_password = Link::TypedPasswordFile();

  // Made by the test, not by the programs.
  const std::vector<std::string> the_tests = {
      "/c", "/c/Temp", "/c/Tools", "/c/Tools/zun", "/c/Tools/ZunRouter", "/password"};
  std::vector<std::string> wrong;
  std::vector<std::string> seen;
  int listed = 0;
  auto look = [&](const std::string& top, const std::string& shown) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(top)) {
      const std::string path = entry.path().string();
      const std::string relative = path.substr(top.size());
      if (std::find(the_tests.begin(), the_tests.end(), relative) != the_tests.end()) continue;
      if (relative.starts_with("/router") && relative.ends_with(".out")) continue;
      struct stat st;
      ASSERT_EQ(lstat(path.c_str(), &st), 0) << path;
      const mode_t mode = st.st_mode & 07777;
      const bool folder = S_ISDIR(st.st_mode);
      char octal[8];
      snprintf(octal, sizeof octal, "%04o", static_cast<unsigned>(mode));
      std::cout << "  " << octal << " " << shown << relative << "\n";
      seen.push_back(shown + relative);
      ++listed;
      if (mode != (folder ? 0700u : 0600u)) wrong.push_back(shown + relative + " " + octal);
    }
  };
  look(pc1_.root(), "PC1");
  look(pc2_.root(), "PC2");
  {
    struct stat st;
    ASSERT_EQ(stat(typed_password.c_str(), &st), 0) << typed_password;
    char octal[8];
    snprintf(octal, sizeof octal, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    std::cout << "  " << octal << " " << typed_password << "\n";
    ++listed;
    if ((st.st_mode & 07777) != 0600) wrong.push_back(typed_password);
  }
  // Every kind of file the programs make, each as one of them.
  const std::string own = "/zun-" + std::to_string(geteuid());
  const std::string temp = "/c/Temp" + own;
  struct Kind {
    const char* what;
    std::string file;
  };
  const std::vector<Kind> kinds = {
      {"databank", "PC1/c/Tools/Bank"},
      {"master databank", "PC1/c/FileLoc"},
      {"STATUS databank", "PC1" + temp + "/STATUS"},
      {"presence databank", "PC1" + temp + "/ZUN Router.computers"},
      {"broker settings", "PC1" + temp + "/ZUN Router.broker"},
      {"queue", "PC1/c/Tools/Queue.POF"},
      {"queue written by the router", "PC2/c/Tools/Vorrik City.interface.POF"},
      {"router's input queue", "PC1" + temp + "/ZUN Router.input.POF"},
      {"activity log", "PC1/c/Tools/Database_IO.log"},
      {"router log", "PC1/c/Tools/Router.log"},
      {"writer lock", "PC1" + own + "/.writers.lock"},
      {"write generations", "PC1" + own + "/.writers.generations"},
      {"program lock", "PC1" + temp + "/ZUN Router.lock"},
      {"STATUS lock", "PC1" + temp + "/STATUS.VORRIK CITY.lock"},
      {"router state record", "PC1" + temp + "/ZUN Router.state"},
      {"drain progress record", "PC1" + temp + "/ZUN Router.input.POF.progress"},
      {"link outbox", "PC1" + temp + "/ZUN Router.input.POF.outbox"},
      {"link acknowledged record", "PC1" + temp + "/ZUN Router.input.POF.outbox.sent"},
      {"link received record", "PC2" + temp + "/ZUN Router.input.POF.received"},
      {"link record", "PC2" + temp + "/ZUN Router.input.POF.link"},
  };
  for (const Kind& kind : kinds) {
    EXPECT_TRUE(std::find(seen.begin(), seen.end(), kind.file) != seen.end())
        << "no " << kind.what << " (" << kind.file << ") was listed";
  }
  for (const char* file :
       {"/passwords", "/PC1.password", "/PC2.password", "/acl", "/mosquitto.conf"}) {
    struct stat st;
    ASSERT_EQ(stat((broker + file).c_str(), &st), 0) << file;
    if ((st.st_mode & 07777) != 0600) wrong.push_back(broker + file);
  }
  struct stat st;
  ASSERT_EQ(stat(broker.c_str(), &st), 0);
  if ((st.st_mode & 07777) != 0700) wrong.push_back(broker);
  std::cout << listed << " files and folders made with umask 0, " << wrong.size()
            << " of them open to others\n";
  EXPECT_EQ(wrong, std::vector<std::string>());
}

std::vector<int> OneTo(int count) {
  std::vector<int> numbers;
  for (int i = 1; i <= count; ++i) numbers.push_back(i);
  return numbers;
}

// Another account of the game connects as client "PC1", with a clean session, again and again:
// the broker ties each account to the client id of its own name, so PC1 is not thrown off, and
// the messages that wait at the broker for PC1 while it is off stay there.
TEST_F(LinkTest, AnImpostorWithAnotherAccountNeitherThrowsAComputerOffNorWipesItsMessages) {
  constexpr int kImpostures = 12;
  constexpr int kCount = 20;
  ASSERT_NO_FATAL_FAILURE(Connect());
  ASSERT_EQ(pc1_.Zun({"receive", "Vorrik City"}), 1);  // registers the queue; nothing in it yet
  auto impostures = [&] {
    for (int i = 0; i < kImpostures; ++i) {
      BareClient impostor;
      ASSERT_TRUE(impostor.Connect(broker_.port(), "PC3", "PC1", /*clean_session=*/true));
    }
  };
  ASSERT_NO_FATAL_FAILURE(impostures());
  EXPECT_TRUE(pc1_.Connected());
  EXPECT_EQ(pc1_.RouterLog().find("Broker connection lost"), std::string::npos);
  EXPECT_EQ(pc2_.Presence("PC1"), "online");

  // PC1 is off; PC2 sends, and stops as well: only the broker holds the messages now.
  pc1_.StopRouter();
  ASSERT_EQ(pc2_.Zun({"-"}, nullptr, NumberedScript("PC1", kCount)), 0);
  ASSERT_TRUE(WaitFor([&] { return broker_.Taken("PC2", "PC1") >= kCount; }));
  pc2_.StopRouter();
  ASSERT_NO_FATAL_FAILURE(impostures());
  ASSERT_NO_FATAL_FAILURE(pc1_.StartRouter());
  EXPECT_TRUE(WaitFor([&] { return pc1_.Entries("Vorrik City.interface.POF").size() >= kCount; }));
  EXPECT_EQ(Numbers(pc1_.Entries("Vorrik City.interface.POF"), "PC2"), OneTo(kCount));
}

// The broker loses the messages that wait for a computer that is off: killed (kill -9) before it
// saved them, or past its queue limit. The sending router keeps each message until the receiving
// router confirms it, and sends again what is not confirmed: nothing is lost, nothing doubled.
struct BrokerLoss {
  const char* name;
  const char* broker_changes;  // lines of the broker's configuration
  bool kill_broker;            // kill the broker, and the sending router with it
};

class BrokerLossTest : public LinkTest, public testing::WithParamInterface<BrokerLoss> {
 protected:
  std::string BrokerChanges() const override { return GetParam().broker_changes; }
};

TEST_P(BrokerLossTest, NothingIsLostNorDoubled) {
  constexpr int kCount = 300;
  ASSERT_NO_FATAL_FAILURE(Connect());
  ASSERT_EQ(pc2_.Zun({"receive", "Vorrik City"}), 1);  // registers the queue; nothing in it yet
  pc2_.StopRouter();
  ASSERT_EQ(pc1_.Zun({"-"}, nullptr, NumberedScript("PC2", kCount)), 0);
  ASSERT_TRUE(WaitFor([&] { return broker_.Taken("PC1", "PC2") >= kCount; }));
  if (GetParam().kill_broker) {
    kill(broker_.pid(), SIGKILL);
    broker_.Stop();
    // The sending router is killed while the broker is away; its outbox stays on disk.
    pc1_.StopRouter(SIGKILL);
    ASSERT_NO_FATAL_FAILURE(pc1_.StartRouter());
    ASSERT_NO_FATAL_FAILURE(broker_.Start());
  }
  ASSERT_NO_FATAL_FAILURE(pc2_.StartRouter());
  EXPECT_TRUE(WaitFor(
      [&] {
        const std::string status = pc1_.ZunOutput({"router", "status"});
        return status.find("\nconnected\n") != std::string::npos &&
               status.find("waiting 0\n") != std::string::npos;
      },
      60000))
      << pc1_.ZunOutput({"router", "status"});
  // In order per sender: anything that came twice would stand behind the last one by now.
  EXPECT_EQ(Numbers(pc2_.Entries("Vorrik City.interface.POF"), "PC1"), OneTo(kCount));
  if (!GetParam().kill_broker) {
    EXPECT_NE(broker_.Log().find("Outgoing messages are being dropped"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(
    KilledOrFull, BrokerLossTest,
    testing::Values(BrokerLoss{"KilledWhileTheReceiverIsOff", "", true},
                    BrokerLoss{"DropsAtItsQueueLimit", "max_queued_messages 10\n", false}),
    [](const testing::TestParamInfo<BrokerLoss>& info) { return std::string(info.param.name); });

// A message id that cannot be held, or none, makes a message malformed: it is dropped, and the
// sender's later messages still arrive.
TEST_F(LinkTest, MalformedMessageIdsAreRefused) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  ASSERT_EQ(pc2_.Zun({"receive", "Vorrik City"}), 1);  // registers the queue; nothing in it yet
  BareClient pc3;
  ASSERT_TRUE(pc3.Connect(broker_.port(), "PC3", "PC3", true));
  ASSERT_TRUE(pc3.Publish(
      "vorrik/to/PC2/from/PC3",
      {"99999999999999999999999 Sink: x", "0 Vorrik City: zero", "-3 Vorrik City: negative",
       "7/99999999999999999999999 Vorrik City: y", "5 Vorrik City: after"}));
  ASSERT_TRUE(WaitFor([&] { return pc2_.Entries("Vorrik City.interface.POF").size() >= 1; }));
  EXPECT_EQ(pc2_.Entries("Vorrik City.interface.POF"),
            std::vector<std::string>{"SET SOURCE = PC3\r\nafter\r\n"});
  const std::string log = pc2_.RouterLog();
  size_t malformed = 0;
  for (size_t at = 0; (at = log.find("dropped, a malformed message id", at)) != std::string::npos;
       ++at) {
    ++malformed;
  }
  EXPECT_EQ(malformed, 3u);
  EXPECT_NE(log.find("From [PC3] to [PC2]: dropped, a message without a message id"),
            std::string::npos);
}

// `zun router status` says why the link is down, as the broker or the connection told it.
TEST_F(LinkTest, StatusShowsWhyTheLinkIsDown) {
  auto status_has = [&](const std::string& text) {
    return WaitFor([&] {
      return pc1_.ZunOutput({"router", "status"}).find(text) != std::string::npos;
    });
  };
  ASSERT_NO_FATAL_FAILURE(pc1_.Join(broker_));
  // The password changed in its file after the join: the broker refuses the login.
  testenv::WriteHostFile(pc1_.root() + "/password", "not-the-password\n");
  ASSERT_NO_FATAL_FAILURE(pc1_.StartRouter());
  EXPECT_TRUE(status_has("\ndisconnected\n"));
  EXPECT_TRUE(
      status_has("\nreason the broker refused the connection: Connection Refused: not "
                 "authorised.\n"))
      << pc1_.ZunOutput({"router", "status"});
  Broker::WritePasswordFile("PC1", pc1_.root() + "/password");
  EXPECT_TRUE(status_has("\nconnected\n"));
  EXPECT_EQ(pc1_.ZunOutput({"router", "status"}).find("reason"), std::string::npos);
  // The broker goes away: the connection is lost, and then refused.
  broker_.Stop();
  EXPECT_TRUE(status_has("Connection refused\n")) << pc1_.ZunOutput({"router", "status"});
}

// A router that stops says goodbye to the broker: it reads what the broker still had to say
// before it closes the connection, so the close is a clean one and the broker does not take it
// for a broken connection.
TEST_F(LinkTest, ARouterThatStopsLeavesTheBrokerCleanly) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  pc1_.StopRouter();
  pc2_.StopRouter();
  for (const std::string id : {"PC1", "PC2"}) {
    EXPECT_TRUE(WaitFor([&] {
      return broker_.Log().find("Received DISCONNECT from " + id) != std::string::npos;
    })) << broker_.Log();
  }
  EXPECT_EQ(broker_.Log().find("out of memory"), std::string::npos);
}

}  // namespace
