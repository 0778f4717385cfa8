#include "tools/router/test_broker.h"
#include "tests/support/child_process.h"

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
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  sockaddr_in address = Loopback(0);
  socklen_t length = sizeof address;
  int port = -1;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  close(fd);
  return port;
}

bool PortTakesConnections(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return false;
  const sockaddr_in address = Loopback(port);
  const bool up = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return up;
}

std::string AccessList() {
  return "pattern write vorrik/to/+/from/%u\n"
         "pattern read vorrik/to/%u/from/+\n"
         "pattern write vorrik/presence/%u\n"
         "pattern read vorrik/presence/+\n";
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

bool Broker::Configure(const std::string& dir, const std::vector<std::string>& accounts) {
  const std::string passwords = dir + "/passwords";
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (error) return false;
  bool first = true;
  for (const std::string& account : accounts) {
    std::vector<std::string> argv = {"/usr/bin/mosquitto_passwd", "-b"};
    if (first) argv.push_back("-c");
    first = false;
    argv.insert(argv.end(), {passwords, account, Password(account)});
    if (child::Run(argv).status != 0) return false;
  }
  std::ofstream(dir + "/acl") << AccessList();
  return WriteConfiguration(dir,
                            "allow_anonymous false\n"
                            "password_file " +
                                passwords +
                                "\n"
                                "acl_file " +
                                dir +
                                "/acl\n"
                                "persistence true\n"
                                "persistence_location " +
                                dir +
                                "/\n"
                                "max_queued_messages 100000\n"
                                "log_dest file " +
                                dir +
                                "/mosquitto.log\n"
                                "log_type all\n");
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
  pid_ = child::Start({"/usr/sbin/mosquitto", "-c", dir_ + "/mosquitto.conf"},
                      dir_ + "/mosquitto.out", dir_ + "/mosquitto.err");
  if (pid_ < 0) return false;
  for (int waited = 0; waited < 10000; ++waited) {
    if (PortTakesConnections(port_)) return true;
    int status = 0;
    if (child::HasEnded(pid_, &status)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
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
