// The router group of the console: join a broker for play between computers, leave it, and show
// the link's state.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include <CLI/CLI.hpp>

#include "framework/data/data.h"
#include "framework/file/file.h"
#include "framework/platform/paths.h"
#include "framework/platform/queue_files.h"
#include "framework/platform/text.h"
#include "framework/status/status.h"
#include "tools/router/settings.h"
#include "tools/zun/broker_session.h"
#include "tools/zun/commands.h"

namespace zun {
namespace {

// The host path made absolute, so that the router finds it from its own folder.
std::string AbsoluteHostPath(const std::string& path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  return error ? path : absolute.lexically_normal().string();
}

int Join(const std::string& address, std::string password_file, std::string tls_ca,
         int keep_alive) {
  std::string host = address;
  std::string port = std::to_string(Router::kDefaultBrokerPort);
  const size_t colon = host.rfind(':');
  if (colon != std::string::npos) {
    port = host.substr(colon + 1);
    host = host.substr(0, colon);
    const int number = std::atoi(port.c_str());
    if (number <= 0 || number > 65535 || std::to_string(number) != port) {
      return Misuse("zun router join: the port must be a number from 1 to 65535");
    }
  }
  if (host.empty()) return Misuse("zun router join: no broker host");
  if (password_file.empty()) return Misuse("zun router join: --password-file FILE is needed");
  if (keep_alive < Router::kMinimumKeepAliveSeconds || keep_alive > 65535) {
    return Misuse("zun router join: the keep-alive must be from 5 to 65535 seconds");
  }
  password_file = AbsoluteHostPath(password_file);
  if (!tls_ca.empty()) tls_ca = AbsoluteHostPath(tls_ca);
  // The password is only checked for being there: it stays in its file.
  std::string password;
  const bool readable = platform::ReadWholeHostFile(password_file, &password);
  const bool empty = password.find_first_not_of("\r\n") == std::string::npos;
  password.assign(password.size(), '\0');
  if (!readable || empty) {
    return Misuse("zun router join: cannot read a password from " + password_file);
  }
  if (!tls_ca.empty() && platform::HostFileLength(tls_ca) <= 0) {
    return Misuse("zun router join: cannot read the TLS CA file " + tls_ca);
  }
  const std::string databank = Router::SettingsDatabank();
  Data::Set(databank, "Broker host", host);
  Data::Set(databank, "Broker port", port);
  Data::Set(databank, "Password file", password_file);
  Data::Set(databank, "TLS CA file", tls_ca);
  Data::Set(databank, "Keep alive", std::to_string(keep_alive));
  if (Data::Query(databank, "Broker host") != host) {
    std::fprintf(stderr, "zun: the settings could not be written to %s\n", databank.c_str());
    return 1;
  }
  Router::BrokerSettings settings;
  Router::ReadBrokerSettings(&settings);
  const std::string why = MakeBrokerSession(settings, platform::Trim(STATUS::RetrieveLocalID()));
  if (!why.empty()) {
    std::fprintf(stderr,
                 "zun router join: the broker keeps messages for this computer only from its "
                 "router's first connection: %s\n",
                 why.c_str());
  }
  std::printf("Joined the broker %s:%s; a running ZunRouter connects within a second.\n",
              host.c_str(), port.c_str());
  return 0;
}

int Leave() {
  Data::DeleteDatabank(Router::SettingsDatabank());
  Data::DeleteDatabank(Router::PresenceDatabank());
  std::printf("Left the broker; messages are delivered on this computer only.\n");
  return 0;
}

int Status() {
  Router::BrokerSettings settings;
  if (!Router::ReadBrokerSettings(&settings)) {
    std::printf("No broker: messages are delivered on this computer only.\n");
    return 0;
  }
  std::printf("Broker: %s:%d%s\n", settings.host.c_str(), settings.port,
              settings.tls_ca.empty() ? "" : " (TLS)");
  const std::string queue = Data::Query("C:\\FileLoc", "ZUNC PO Input");
  const std::string record =
      queue.empty() ? ""
                    : platform::ReadRecord(platform::SiblingHostPath(
                          platform::HostPath(File::ResolveInterfacePath(queue)), "", ".link"));
  if (record.empty()) {
    std::printf("The router has not run with these settings yet.\n");
    return 0;
  }
  // The router's record: fields apart by tabs.
  std::string shown = record;
  for (char& c : shown) {
    if (c == '\t') c = '\n';
  }
  std::printf("%s\n", shown.c_str());
  return 0;
}

}  // namespace

void AddRouterCommands(CLI::App* zun, int* status) {
  CLI::App* group =
      zun->add_subcommand("router", "Play between computers: join a broker, leave it");
  group->require_subcommand(1);
  auto password_file = std::make_shared<std::string>();
  auto tls_ca = std::make_shared<std::string>();
  auto keep_alive = std::make_shared<int>(Router::kDefaultKeepAliveSeconds);
  CLI::App* join = AddCommand(group, "join", "HOST[:PORT]",
                              "uses the MQTT broker at HOST (port 1883 when not given) to carry "
                              "messages to other computers",
                              status, [password_file, tls_ca, keep_alive](const Words& a) {
                                return Join(a[0], *password_file, *tls_ca, *keep_alive);
                              });
  join->add_option("--password-file", *password_file,
                   "the file that holds this computer's password at the broker (kept there)");
  join->add_option("--tls-ca", *tls_ca, "a CA file: the broker is reached through TLS");
  join->add_option("--keep-alive", *keep_alive,
                   "seconds of silence after which the broker takes this computer for gone "
                   "(default 10)");
  AddCommand(group, "leave", "", "delivers messages on this computer only", status,
             [](const Words&) { return Leave(); });
  AddCommand(group, "status", "", "shows the broker settings and the state of the link", status,
             [](const Words&) { return Status(); });
}

}  // namespace zun
