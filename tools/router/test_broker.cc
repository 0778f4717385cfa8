#include "tools/router/test_broker.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "framework/platform/descriptor.h"
#include "tests/support/child_process.h"

namespace testbroker {
namespace {

sockaddr_in Loopback(int port) {
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

}  // namespace

int FreePort() {
  const platform::Descriptor socket_file(socket(AF_INET, SOCK_STREAM, 0));
  if (!socket_file.IsOpen()) return -1;
  const int fd = socket_file.get();
  sockaddr_in address = Loopback(0);
  socklen_t length = sizeof address;
  int port = -1;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  return port;
}

bool PortTakesConnections(int port) {
  const platform::Descriptor socket_file(socket(AF_INET, SOCK_STREAM, 0));
  if (!socket_file.IsOpen()) return false;
  const sockaddr_in address = Loopback(port);
  return connect(socket_file.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) ==
         0;
}

bool Broker::WriteConfiguration(const std::string& dir, const std::string& more) {
  dir_ = dir;
  std::error_code error;
  std::filesystem::create_directories(dir_, error);
  port_ = FreePort();
  if (error || port_ < 0) return false;
  std::ofstream config(dir_ + "/mosquitto.conf");
  config << "listener " << port_
         << " 127.0.0.1\n"
         // Started by root, the broker would take another user's rights and lose its own files.
         << "user " << getpwuid(geteuid())->pw_name << "\n"
         << more;
  return static_cast<bool>(config.flush());
}

bool Broker::Configure(const std::string& dir, const std::vector<std::string>& accounts,
                       const std::string& changes) {
  dir_ = dir;
  port_ = FreePort();
  std::error_code error;
  std::filesystem::create_directories(dir_, error);
  if (error || port_ < 0) return false;
  // The game's own broker set-up, as a player makes it.
  std::vector<std::string> argv = {"/bin/bash", BROKER_SCRIPT, dir_, std::to_string(port_)};
  argv.insert(argv.end(), accounts.begin(), accounts.end());
  if (child::Run(argv).status != 0) return false;
  // The tests' own passwords in place of the random ones.
  for (const std::string& account : accounts) {
    if (child::Run(
            {"/usr/bin/mosquitto_passwd", "-b", dir_ + "/passwords", account, Password(account)})
            .status != 0) {
      return false;
    }
  }
  // Options that `changes` sets again are taken out of the script's configuration.
  auto changed = [&](const std::string& line) {
    const std::string option = line.substr(0, line.find(' ') + 1);
    std::istringstream lines(changes);
    std::string change;
    while (std::getline(lines, change)) {
      if (!option.empty() && change.rfind(option, 0) == 0) return true;
    }
    return false;
  };
  std::ifstream script_config(dir_ + "/mosquitto.conf");
  std::ostringstream config;
  std::string line;
  while (std::getline(script_config, line)) {
    if (line.rfind("listener ", 0) == 0) {
      // Loopback only, on the free port.
      config << "listener " << port_ << " 127.0.0.1\n";
    } else if (line.rfind("user ", 0) != 0 && !changed(line)) {
      config << line << "\n";
    }
  }
  // Started by root, the broker would take another user's rights and lose its own files.
  config << "user " << getpwuid(geteuid())->pw_name << "\n"
         << (changes.find("log_type ") == std::string::npos ? "log_type all\n" : "") << changes;
  std::ofstream out(dir_ + "/mosquitto.conf", std::ios::trunc);
  out << config.str();
  return static_cast<bool>(out.flush());
}

bool Broker::ConfigureOpen(const std::string& dir) {
  return WriteConfiguration(dir,
                            "allow_anonymous true\n"
                            "persistence false\n"
                            "max_queued_messages 0\n"
                            "max_queued_bytes 0\n"
                            "max_inflight_messages 0\n"
                            "log_dest none\n");
}

std::string Broker::Password(const std::string& account) {
  return "secret-of-" + account;
}

void Broker::WritePasswordFile(const std::string& account, const std::string& path) {
  std::ofstream(path) << Password(account) << "\n";
}

bool Broker::Start() {
  pid_ = child::Start({"/usr/sbin/mosquitto", "-c", dir_ + "/mosquitto.conf"}, "",
                      dir_ + "/mosquitto.out", dir_ + "/mosquitto.err");
  if (pid_ < 0) return false;
  // A broker that a loaded machine holds back may take seconds to listen: its end is what ends
  // the wait early, and the minute of real time is only a bound.
  const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  do {
    if (PortTakesConnections(port_)) return true;
    if (child::HasEnded(pid_)) {
      pid_ = -1;  // reaped: its id may be another process's by now
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  } while (std::chrono::steady_clock::now() < end);
  Stop();
  return false;
}

void Broker::Stop() {
  if (pid_ > 0) child::Stop(pid_);
  pid_ = -1;
}

std::string Broker::Log() const {
  std::ifstream in(dir_ + "/mosquitto.log", std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace testbroker
