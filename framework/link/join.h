// Joining a game between computers and leaving it: what `zun router join` and `zun router leave`
// do, and the main menu's join dialog and "Leave" button with them.
#pragma once
#include <string>

#include "framework/link/settings.h"

namespace Link {

// What a join is asked to do.
struct JoinRequest {
  std::string address;        // the broker: "HOST" or "HOST:PORT" (port 1883 when not given)
  std::string password_file;  // a host file that holds this computer's password, kept there
  std::string password;       // or the password itself, kept in TypedPasswordFile()
  std::string tls_ca;         // a host CA file for a connection through TLS; "" for none
  int keep_alive = kDefaultKeepAliveSeconds;
  std::string local_id;  // this computer's ID, recorded in STATUS; "" keeps the one there
  // When no broker answers, keep the settings all the same, so that the router connects once one
  // does (the console); otherwise nothing is changed (the dialog).
  bool keep_when_no_broker = false;
};

enum class JoinOutcome {
  kJoined,         // the broker took the login: the settings are stored
  kNoBroker,       // no broker answered at the address (settings stored only when asked to)
  kWrongPassword,  // the broker refused the login: nothing changed
  kRefused,        // the broker refused this computer otherwise: nothing changed
  kBadId,          // the ID cannot name a topic: nothing changed
  kBadRequest,     // the address, the password, the CA file or the keep-alive cannot be used
  kNotWritten,     // the settings or the ID could not be written
};

struct JoinResult {
  JoinOutcome outcome = JoinOutcome::kBadRequest;
  std::string message;  // a sentence for the player, in the game's own words
  bool stored = false;  // the settings (and the ID) are now in force
};

// Checks the request, connects once to the broker as this computer (so that the broker keeps its
// session and what others send it from then on), and stores the settings when the broker took
// the login. A running router follows the new settings within a second.
JoinResult Join(const JoinRequest& request);

// Removes the settings, what the router heard of the computers, and a typed password: the router
// delivers on this computer only from its next wake-up. A failure (the first) when something
// stays behind.
platform::Result Leave();

}  // namespace Link
