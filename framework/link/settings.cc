/*
 * Reads and writes the router's broker settings as entries of its settings databank, names the
 * presence databank and the typed password file beside it, and reads a password file without its
 * line end. ReadBrokerSettings puts out-of-range port and keep-alive values back to their
 * defaults. WriteBrokerSettings writes every entry, then reads the host back to confirm it.
 */
#include <errno.h>

#include "framework/link/settings.h"

#include <cstdlib>

#include "framework/data/data.h"
#include "framework/file/file.h"
#include "framework/platform/paths.h"
#include "framework/platform/queue_files.h"

namespace Link {

std::string SettingsDatabank() {
  File::InitInterfaceFileAccess();
  return File::InterfaceTempDir() + "\\ZUN Router.broker";
}

std::string PresenceDatabank() {
  File::InitInterfaceFileAccess();
  return File::InterfaceTempDir() + "\\ZUN Router.computers";
}

std::string TypedPasswordFile() {
  File::InitInterfaceFileAccess();
  return platform::HostPath(File::InterfaceTempDir() + "\\ZUN Router.password");
}

bool ReadPassword(const std::string& password_file, std::string* password) {
  if (!platform::ReadWholeHostFile(password_file, password)) return false;
  // Every trailing CR and LF goes, so a password saved with "\r\n" reads the same as one saved
  // bare; other whitespace stays part of the password.
  while (!password->empty() && (password->back() == '\n' || password->back() == '\r')) {
    password->pop_back();
  }
  return true;
}

bool ReadBrokerSettings(BrokerSettings* settings) {
  const std::string databank = SettingsDatabank();
  settings->host = Data::Query(databank, "Broker host");
  // An empty host means no join; the other fields are then left untouched.
  if (settings->host.empty()) return false;
  const int port = std::atoi(Data::Query(databank, "Broker port").c_str());
  // atoi gives 0 for text that is not a number, so a missing or garbled port, or one out of range
  // such as 70000, becomes 1883.
  settings->port = port > 0 && port < 65536 ? port : kDefaultBrokerPort;
  settings->password_file = Data::Query(databank, "Password file");
  settings->tls_ca = Data::Query(databank, "TLS CA file");
  const int keep_alive = std::atoi(Data::Query(databank, "Keep alive").c_str());
  // A keep-alive outside 5..65535, such as 3 or a missing entry, becomes 10.
  settings->keep_alive =
      keep_alive >= kMinimumKeepAliveSeconds && keep_alive <= kMaximumKeepAliveSeconds
          ? keep_alive
          : kDefaultKeepAliveSeconds;
  return true;
}

platform::Result WriteBrokerSettings(const BrokerSettings& settings) {
  const std::string databank = SettingsDatabank();
  // The host last: a router that looks in between finds the settings whole or not joined yet.
  // Every entry is tried; the first failure is the one told.
  platform::Result first = Data::SetChecked(databank, "Broker port", std::to_string(settings.port));
  // The braced list makes every write, in order, before the loop looks at any result, so a failed
  // port write does not stop the host write.
  for (const platform::Result& written :
       {Data::SetChecked(databank, "Password file", settings.password_file),
        Data::SetChecked(databank, "TLS CA file", settings.tls_ca),
        Data::SetChecked(databank, "Keep alive", std::to_string(settings.keep_alive)),
        Data::SetChecked(databank, "Broker host", settings.host)})
    if (first.ok()) first = written;
  // The host read back is the one asked for, or the settings do not stand as asked.
  if (first.ok() && Data::Query(databank, "Broker host") != settings.host)
    first = platform::Failed(platform::Step::kWrite, EINVAL, Data::ResolveDatabankPath(databank));
  return first;
}

}  // namespace Link
