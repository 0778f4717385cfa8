/*
 * Joins this computer to a broker and leaves it again. Join checks the address, keep-alive, CA
 * file, ID and password, then calls MakeBrokerSession to log in once and maps its outcome to a
 * JoinOutcome. Only after a successful login, or a missing broker when the request asks to keep
 * the settings, does it store the typed password, the ID and the broker settings. Leave deletes
 * the settings and presence databanks and a typed password file.
 */
#include "framework/link/join.h"

#include <cstdlib>
#include <filesystem>

#include "framework/data/data.h"
#include "framework/link/broker_session.h"
#include "framework/link/topics.h"
#include "framework/platform/queue_files.h"
#include "framework/platform/text.h"
#include "framework/status/status.h"

namespace Link {
namespace {

// The host path made absolute, so that the router finds it from its own folder.
std::string AbsoluteHostPath(const std::string& path) {
  // If the path cannot be made absolute, it is returned as given. Otherwise "./ca/../ca.pem" in
  // /home/p becomes "/home/p/ca.pem".
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  return error ? path : absolute.lexically_normal().string();
}

JoinResult Result(JoinOutcome outcome, const std::string& message, bool stored = false) {
  return {outcome, message, stored};
}

// True when the file holds a password: something else than line ends.
bool HoldsPassword(const std::string& host_path) {
  // An unreadable or empty file, or one holding only "\r" and "\n", counts as no password. The
  // copy read is zeroed before returning.
  std::string password;
  const bool readable = platform::ReadWholeHostFile(host_path, &password);
  const bool empty = password.find_first_not_of("\r\n") == std::string::npos;
  password.assign(password.size(), '\0');
  return readable && !empty;
}

// Records the ID as this computer's in STATUS.
platform::Result RecordLocalID(const std::string& id) {
  // The STATUS databank is located first when its path is not yet known, so the ID is not written
  // to an empty path.
  if (STATUS::StatusDatabankPath().empty()) STATUS::LocateStatusDatabank();
  return Data::SetChecked(STATUS::StatusDatabankPath(), "Local ID", id);
}

}  // namespace

JoinResult Join(const JoinRequest& request) {
  BrokerSettings settings;
  settings.host = platform::Trim(request.address);
  // The host is split at the last colon. "host:8883" gives host "host" and port 8883. "host:",
  // "host:08" and "host:+5" fail the round-trip check through atoi and to_string and are rejected.
  const size_t colon = settings.host.rfind(':');
  if (colon != std::string::npos) {
    const std::string port = settings.host.substr(colon + 1);
    settings.host.resize(colon);
    const int number = std::atoi(port.c_str());
    if (number <= 0 || number > 65535 || std::to_string(number) != port) {
      return Result(JoinOutcome::kBadRequest, "The port must be a number from 1 to 65535.");
    }
    settings.port = number;
  }
  // Also catches an address such as ":1883", where nothing is left before the colon.
  if (settings.host.empty()) return Result(JoinOutcome::kBadRequest, "No broker host is given.");
  if (request.keep_alive < kMinimumKeepAliveSeconds ||
      request.keep_alive > kMaximumKeepAliveSeconds) {
    return Result(JoinOutcome::kBadRequest, "The keep-alive must be from 5 to 65535 seconds.");
  }
  settings.keep_alive = request.keep_alive;
  if (!request.tls_ca.empty()) {
    settings.tls_ca = AbsoluteHostPath(request.tls_ca);
    // A length of zero or below rejects an empty CA file as well as one that cannot be read.
    if (platform::HostFileLength(settings.tls_ca) <= 0) {
      return Result(JoinOutcome::kBadRequest,
                    "Cannot read the TLS CA file " + settings.tls_ca + ".");
    }
  }
  // An ID given in the request wins over the one in STATUS; either one is trimmed.
  const std::string id =
      platform::Trim(request.local_id.empty() ? STATUS::RetrieveLocalID() : request.local_id);
  if (!TopicLevelOK(id)) {
    return Result(JoinOutcome::kBadId,
                  "The computer ID [" + id +
                      "] cannot name this computer at the broker: it must not be empty nor hold "
                      "\"/\", \"+\", \"#\" or a control character.");
  }

  // A typed password is tried from a file beside its place, and takes that place only once the
  // broker has taken it: a wrong one never replaces a password that works.
  std::string staging;
  // A typed password wins over a password file when both are given.
  if (!request.password.empty()) {
    staging = TypedPasswordFile() + ".try";
    const platform::Result kept = platform::WritePrivateHostFile(staging, request.password + "\n");
    if (!kept.ok()) return Result(JoinOutcome::kNotWritten, platform::Describe(kept));
    settings.password_file = staging;
  } else if (!request.password_file.empty()) {
    settings.password_file = AbsoluteHostPath(request.password_file);
    // The password is only checked for being there: it stays in its file.
    if (!HoldsPassword(settings.password_file)) {
      return Result(JoinOutcome::kBadRequest,
                    "Cannot read a password from " + settings.password_file + ".");
    }
  } else {
    return Result(JoinOutcome::kBadRequest, "A password or a password file is needed.");
  }

  const std::string broker = settings.host + ":" + std::to_string(settings.port);
  const SessionResult session = MakeBrokerSession(settings, id);
  JoinResult result;
  // kFailed comes from the password file or the client library, so it is reported as an unusable
  // request.
  switch (session.outcome) {
    case SessionOutcome::kMade:
      result = Result(JoinOutcome::kJoined, "Joined the broker " + broker + " as " + id +
                                                ": the router connects within a second.");
      break;
    case SessionOutcome::kNoBroker:
      result = Result(JoinOutcome::kNoBroker,
                      "No broker answers at " + broker + " (" + session.reason + ").");
      break;
    case SessionOutcome::kLoginRefused:
      result = Result(JoinOutcome::kWrongPassword, "The broker " + broker +
                                                       " refused the login of " + id + ": " +
                                                       session.reason + ". Check the password.");
      break;
    case SessionOutcome::kRefused:
      result = Result(JoinOutcome::kRefused,
                      "The broker " + broker + " refused " + id + ": " + session.reason + ".");
      break;
    case SessionOutcome::kFailed:
      result = Result(JoinOutcome::kBadRequest, "Cannot join: " + session.reason + ".");
      break;
  }
  // A stored kNoBroker result keeps settings, and a typed password, that no broker has checked
  // yet.
  const bool store = result.outcome == JoinOutcome::kJoined ||
                     (result.outcome == JoinOutcome::kNoBroker && request.keep_when_no_broker);
  if (!store) {
    if (!staging.empty()) platform::RemoveHostFile(staging);  // Ignore error: never read again
    return result;
  }
  // The typed password is written again to its lasting place rather than renaming the staging
  // file, which is removed first either way.
  if (!staging.empty()) {
    platform::RemoveHostFile(staging);  // Ignore error: never read again
    settings.password_file = TypedPasswordFile();
    const platform::Result kept =
        platform::WritePrivateHostFile(settings.password_file, request.password + "\n");
    if (!kept.ok()) return Result(JoinOutcome::kNotWritten, platform::Describe(kept));
  }
  // The ID is written only when it differs from the one already in STATUS, compared after
  // trimming.
  if (id != platform::Trim(STATUS::RetrieveLocalID())) {
    const platform::Result recorded = RecordLocalID(id);
    if (!recorded.ok()) return Result(JoinOutcome::kNotWritten, platform::Describe(recorded));
  }
  // The settings are written last, after the password file they name and the ID are in place.
  const platform::Result written = WriteBrokerSettings(settings);
  if (!written.ok()) return Result(JoinOutcome::kNotWritten, platform::Describe(written));
  result.stored = true;
  return result;
}

platform::Result Leave() {
  // Everything is tried; the first failure is the one told.
  platform::Result gone = Data::DeleteDatabankChecked(SettingsDatabank());
  platform::Result presence = Data::DeleteDatabankChecked(PresenceDatabank());
  if (gone.ok()) gone = presence;
  // A password typed into the dialog goes with the settings; a password file given stays.
  const std::string typed = TypedPasswordFile();
  // The typed password file is removed only when it exists. Its failure is reported only if
  // nothing failed before.
  if (platform::HostFileLength(typed) >= 0 && !platform::RemoveHostFile(typed) && gone.ok())
    gone = platform::FailedNow(platform::Step::kDelete, typed);
  return gone;
}

}  // namespace Link
