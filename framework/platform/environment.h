#pragma once
#include <string>
#include <string_view>

namespace platform {

// An environment variable as it comes ("" when unset); a value that is a host path (begins with
// "/") is turned into its Windows name.
std::string GetEnvironment(std::string_view name);
// The host's name.
std::string HostName();

}  // namespace platform
