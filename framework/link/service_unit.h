// The router's systemd user service: the unit's name, and the drop-in that `zun router start`
// writes beside the installed unit (packaging/zun-router.service) so that the service runs the
// router of the player's game folder with the player's ZUN_ROOT.
#pragma once
#include <string>

namespace Link {

inline constexpr char kServiceUnit[] = "zun-router.service";
inline constexpr char kServiceDropIn[] = "game.conf";

// A value for a unit file: in double quotes, with the unit's escapes ("\\", "\"", "%%"). A
// program's path is taken as written, "$" included.
inline std::string UnitQuoted(const std::string& text) {
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '\\' || c == '"') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  return quoted + "\"";
}

// The drop-in: the router at the host path `router`, with ZUN_ROOT set to the host path `root`;
// "" when systemd cannot run a program at that path (it refuses names with a quote, a backslash
// or a control character in them), or the root cannot be written on one line.
inline std::string ServiceDropIn(const std::string& router, const std::string& root) {
  for (const char c : router) {
    if (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20) return "";
  }
  for (const char c : root) {
    if (static_cast<unsigned char>(c) < 0x20) return "";
  }
  return "# Written by zun router start: the router of the player's game, and its root.\n"
         "[Service]\nExecStart=\nExecStart=" +
         UnitQuoted(router) + "\nEnvironment=" + UnitQuoted("ZUN_ROOT=" + root) + "\n";
}

}  // namespace Link
