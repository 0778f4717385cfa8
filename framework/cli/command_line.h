// The command line of the programs that take only options (the windows, the router, Upkeep):
// one rule for help, version and misuse.
#pragma once
#include <cstdio>
#include <string>

#include <CLI/CLI.hpp>

namespace cli {

// Parses the command line: -1 when the program goes on; else the status to end with, 0 after
// --help or --version was printed, 2 after misuse was said on standard error.
inline int ParseCommandLine(CLI::App& app, int argc, char** argv, const std::string& name) {
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::fprintf(stderr, "%s: %s (%s --help explains)\n", name.c_str(), e.what(), name.c_str());
    return 2;
  }
  return -1;
}

}  // namespace cli
