// Routing one entry of the input queue: "DO msg" and "SENDTO [ID] msg" for this computer go into
// the queue that "C:\FileLoc" names under the addressee + " interface". No path is ever made from
// a message's text.
#include <string>

#include "framework/data/data.h"
#include "framework/file/file.h"
#include "framework/platform/files.h"
#include "framework/platform/text.h"
#include "framework/status/status.h"
#include "tools/router/router.h"

namespace Router {
namespace {

struct Message {
  std::string source;
  std::string computer;  // target computer
  std::string addressee;
  std::string text;  // what the addressee receives
};

std::string Record(const Message& m, const std::string& outcome) {
  return "From [" + m.source + "] to [" + m.computer + "] for [" + m.addressee + "]: " + outcome;
}

bool IsLocalComputer(const std::string& id, const std::string& local_id) {
  const std::string trimmed = platform::Trim(id);
  return trimmed.empty() || trimmed == "0.0.0.0" ||
         platform::UpperCase(trimmed) == platform::UpperCase(platform::Trim(local_id));
}

bool SameFile(const std::string& a, const std::string& b) {
  return platform::UpperCase(File::ResolveInterfacePath(a)) ==
         platform::UpperCase(File::ResolveInterfacePath(b));
}

}  // namespace

std::string RouteEntry(const std::string& text, const std::string& input_queue) {
  Message m;
  std::string body;
  if (platform::UpperCase(text.substr(0, 10)) == "SET SOURCE") {
    const Data::LinePair pair = File::ParseSourceHeader(text);
    m.source = pair.Key;
    body = pair.Value;
  } else {
    body = File::TrimLineBreaks(text);
  }
  const std::string local_id = STATUS::RetrieveLocalID();
  // A sender that names no computer is this one.
  if (m.source.empty() || platform::Trim(m.source) == "0.0.0.0") m.source = local_id;

  // The command line: "DO " + message, or "SENDTO [" + computer + "] " + message.
  const size_t word_end = body.find_first_of(" \r\n[");
  const std::string word = platform::UpperCase(body.substr(0, word_end));
  std::string rest;
  if (body.empty()) {
    return Record(m, "dropped, no command line");
  } else if (word == "DO") {
    m.computer = local_id;
    rest = word_end == std::string::npos ? "" : body.substr(word_end + 1);
  } else if (word == "SENDTO") {
    const size_t open = body.find('[', word_end);
    const size_t close = open == std::string::npos ? open : body.find(']', open);
    if (close == std::string::npos ||
        platform::Trim(body.substr(word_end, open - word_end)) != "") {
      return Record(m, "dropped, malformed SENDTO command");
    }
    m.computer = body.substr(open + 1, close - open - 1);
    rest = body.substr(close + 1);
  } else {
    return Record(m, "dropped, unknown command word [" + body.substr(0, word_end) + "]");
  }

  const size_t colon = rest.find(':');
  if (colon == std::string::npos) {
    return Record(m, platform::Trim(rest).empty() ? "dropped, empty text"
                                                  : "dropped, no \":\" in the message");
  }
  m.addressee = platform::Trim(rest.substr(0, colon));
  m.text = platform::Trim(rest.substr(colon + 1));
  if (m.addressee.empty()) return Record(m, "dropped, no addressee before \":\"");
  if (m.text.empty() || File::TrimLineBreaks(m.text).empty()) {
    return Record(m, "dropped, empty text");
  }
  if (!IsLocalComputer(m.computer, local_id)) {
    return Record(m, "dropped, delivery to other computers is not available yet");
  }

  const std::string queue = Data::Query("C:\\FileLoc", m.addressee + " interface");
  if (queue.empty()) return Record(m, "dropped, no input queue registered");
  if (SameFile(queue, input_queue)) {
    return Record(m, "dropped, the addressee's queue is the router's own input queue");
  }
  // An append changes the file's stamp; an unchanged stamp means the entry never arrived.
  const std::string resolved = File::ResolveInterfacePath(queue);
  const platform::FileStamp before = platform::GetFileStamp(resolved);
  std::string source = m.source;
  File::WriteEntry(queue, File::AddSourceHeader(source, m.text));
  if (platform::GetFileStamp(resolved) == before) {
    return Record(m, "dropped, its queue [" + queue + "] could not be written");
  }
  return Record(m, "delivered into [" + queue + "]");
}

}  // namespace Router
