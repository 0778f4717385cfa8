// The router group of the console: join a broker for play between computers, leave it, and show
// the link's state.
#include <cstdio>
#include <filesystem>
#include <string>

#include "framework/data/data.h"
#include "framework/file/file.h"
#include "framework/platform/paths.h"
#include "framework/platform/queue_files.h"
#include "tools/router/settings.h"
#include "tools/zun/commands.h"

namespace zun {
namespace {

constexpr char kUsage[] =
    "usage: zun router join HOST[:PORT] --password-file FILE [--tls-ca FILE] | leave | status";

// The host path made absolute, so that the router finds it from its own folder.
std::string AbsoluteHostPath(const std::string& path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  return error ? path : absolute.lexically_normal().string();
}

int Join(const Words& args) {
  if (args.size() < 2) return Misuse(kUsage);
  std::string host = args[1];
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
  std::string password_file, tls_ca;
  for (size_t i = 2; i < args.size(); ++i) {
    if (args[i] == "--password-file" && i + 1 < args.size()) {
      password_file = AbsoluteHostPath(args[++i]);
    } else if (args[i] == "--tls-ca" && i + 1 < args.size()) {
      tls_ca = AbsoluteHostPath(args[++i]);
    } else {
      return Misuse(kUsage);
    }
  }
  if (password_file.empty()) return Misuse("zun router join: --password-file FILE is needed");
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
  if (Data::Query(databank, "Broker host") != host) {
    std::fprintf(stderr, "zun: the settings could not be written to %s\n", databank.c_str());
    return 1;
  }
  std::printf("Joined the broker %s:%s; restart ZunRouter to connect.\n", host.c_str(),
              port.c_str());
  return 0;
}

int Leave() {
  Data::DeleteDatabank(Router::SettingsDatabank());
  std::printf("Left the broker; restart ZunRouter to play on this computer only.\n");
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

int RunRouter(const Words& args) {
  if (args.empty()) return Misuse(kUsage);
  if (args[0] == "join") return Join(args);
  if (args[0] == "leave" && args.size() == 1) return Leave();
  if (args[0] == "status" && args.size() == 1) return Status();
  return Misuse(kUsage);
}

}  // namespace zun
