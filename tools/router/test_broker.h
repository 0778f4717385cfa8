// A real mosquitto broker for the tests and benchmarks of play between computers: started on
// 127.0.0.1 with a free port and the configuration, password file and access list that
// scripts/broker writes for a game.
#pragma once
#include <string>
#include <vector>

namespace testbroker {

// A free TCP port on 127.0.0.1 (-1 when none could be had).
int FreePort();
// True when something takes connections on the port of 127.0.0.1.
bool PortTakesConnections(int port);

class Broker {
 public:
  // Sets the broker up in the host folder `dir` (made when missing) as scripts/broker does for a
  // game, with the given accounts and their test passwords, listening on 127.0.0.1 only and
  // logging everything (unless `changes` says otherwise); `changes` (lines of options) replaces the
  // script's lines of the same options. False when it could not.
  bool Configure(const std::string& dir, const std::vector<std::string>& accounts,
                 const std::string& changes = "");
  // Writes the configuration of an open broker for measurements into `dir` (made when missing):
  // anyone connects, nothing is stored on disk, no limit on queued or in-flight messages, no log.
  bool ConfigureOpen(const std::string& dir);
  // Each account's password.
  static std::string Password(const std::string& account);
  // Writes an account's password into a file for `zun router join --password-file`.
  static void WritePasswordFile(const std::string& account, const std::string& path);

  // Starts the broker and waits until it takes connections; false when it did not.
  bool Start();
  // Stops it (a broker asked to stop writes its sessions and their waiting messages to its store).
  void Stop();
  ~Broker() { Stop(); }

  int port() const { return port_; }
  int pid() const { return pid_; }
  const std::string& dir() const { return dir_; }
  std::string Log() const;

 private:
  // Makes the folder, picks a free port and writes the configuration's first lines, which
  // `more` completes; false when any step failed.
  bool WriteConfiguration(const std::string& dir, const std::string& more);

  std::string dir_;
  int port_ = 0;
  int pid_ = -1;
};

}  // namespace testbroker
