// The router's broker settings: a databank of the router's own in the interface temp directory,
// beside its input queue and its lock, written by `zun router join` and removed by `zun router
// leave`. Without it the router delivers on this computer only.
#pragma once
#include <cstdlib>
#include <string>

#include "framework/data/data.h"
#include "framework/file/file.h"
#include "framework/platform/queue_files.h"

namespace Router {

// The settings databank's name.
inline std::string SettingsDatabank() {
  File::InitInterfaceFileAccess();
  return File::InterfaceTempDir() + "\\ZUN Router.broker";
}

// What the router has heard of the computers of the game: each computer's ID with "online" or
// "offline", written by the router when something changes, read by the main menu.
inline std::string PresenceDatabank() {
  File::InitInterfaceFileAccess();
  return File::InterfaceTempDir() + "\\ZUN Router.computers";
}

inline constexpr int kDefaultBrokerPort = 1883;
// The broker takes a computer for gone (and tells the others so) when it has heard nothing from
// it for one and a half times this; the client library takes nothing below 5 seconds.
inline constexpr int kDefaultKeepAliveSeconds = 10;
inline constexpr int kMinimumKeepAliveSeconds = 5;

// How this computer reaches the broker. The password stays in its file; only the file's host
// path is kept.
struct BrokerSettings {
  std::string host;
  int port = kDefaultBrokerPort;
  std::string password_file;                  // host path
  std::string tls_ca;                         // host path; "" for a connection without TLS
  int keep_alive = kDefaultKeepAliveSeconds;  // seconds
};

// The topic that every message for a computer goes to, from any sender ("+").
inline std::string InboxTopic(const std::string& computer) {
  return "vorrik/to/" + computer + "/from/+";
}

// The password in its file, without the line end; false when the file cannot be read.
inline bool ReadPassword(const std::string& password_file, std::string* password) {
  if (!platform::ReadWholeHostFile(password_file, password)) return false;
  while (!password->empty() && (password->back() == '\n' || password->back() == '\r')) {
    password->pop_back();
  }
  return true;
}

// The settings as stored; false when this computer has joined no broker.
inline bool ReadBrokerSettings(BrokerSettings* settings) {
  const std::string databank = SettingsDatabank();
  settings->host = Data::Query(databank, "Broker host");
  if (settings->host.empty()) return false;
  const int port = std::atoi(Data::Query(databank, "Broker port").c_str());
  settings->port = port > 0 && port < 65536 ? port : kDefaultBrokerPort;
  settings->password_file = Data::Query(databank, "Password file");
  settings->tls_ca = Data::Query(databank, "TLS CA file");
  const int keep_alive = std::atoi(Data::Query(databank, "Keep alive").c_str());
  settings->keep_alive = keep_alive >= kMinimumKeepAliveSeconds && keep_alive <= 65535
                             ? keep_alive
                             : kDefaultKeepAliveSeconds;
  return true;
}

}  // namespace Router
