// Module Link: how this computer takes part in a game between computers. The router's broker
// settings are a databank of the router's own in the interface temp directory, beside its input
// queue and its lock, written by a join and removed by a leave; without it the router delivers on
// this computer only. The router writes what it hears of the computers into a second databank
// there, which the main menu reads.
#pragma once
#include <string>

#include "framework/platform/result.h"

namespace Link {

// The app name under which the message router registers in STATUS.
inline constexpr char kRouterAppName[] = "ZUN Router";

// The settings databank's name.
std::string SettingsDatabank();

// What the router has heard of the computers of the game: each computer's ID with "online" or
// "offline", written by the router when something changes, read by the main menu.
std::string PresenceDatabank();

// The file that keeps a password typed into the main menu's join dialog, readable by the player
// alone (a host path). A password given as a file stays in that file instead.
std::string TypedPasswordFile();

inline constexpr int kDefaultBrokerPort = 1883;
// The broker takes a computer for gone (and tells the others so) when it has heard nothing from
// it for one and a half times this; the client library takes nothing below 5 seconds.
inline constexpr int kDefaultKeepAliveSeconds = 10;
inline constexpr int kMinimumKeepAliveSeconds = 5;
inline constexpr int kMaximumKeepAliveSeconds = 65535;

// How this computer reaches the broker. The password stays in its file; only the file's host
// path is kept.
struct BrokerSettings {
  std::string host;
  int port = kDefaultBrokerPort;
  std::string password_file;                  // host path
  std::string tls_ca;                         // host path; "" for a connection without TLS
  int keep_alive = kDefaultKeepAliveSeconds;  // seconds
};

// The password in its file, without the line end; false when the file cannot be read.
bool ReadPassword(const std::string& password_file, std::string* password);

// The settings as stored; false when this computer has joined no broker.
bool ReadBrokerSettings(BrokerSettings* settings);

// Stores the settings; a failure (the first write that failed) when they could not all be written.
platform::Result WriteBrokerSettings(const BrokerSettings& settings);

}  // namespace Link
