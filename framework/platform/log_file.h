// The logs of the programs (the store's activity log, the usage logs, the router's log): one
// record format and one rule for starting a log afresh.
#pragma once
#include <string>
#include <vector>

namespace platform {

// The texts as log records, each "mm-dd-yyyy hh:mm:ss" + fraction + "| " + text + CR LF, all of
// one clock reading, so that date, time and fraction name the same moment.
std::string LogRecords(const std::vector<std::string>& texts);

// Starts the log named `log` afresh: with `keep_previous` it becomes "<log>.x" (an older ".x"
// goes), else it is deleted. A step that fails leaves the files as they are.
void StartLogFile(const std::string& log, bool keep_previous);

}  // namespace platform
