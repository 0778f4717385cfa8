// The source header that names the sending computer in front of a message:
// "SET SOURCE = " + computer ID + CR LF + message.
#include "framework/file/source_header.h"
#include "framework/platform/text.h"
#include "framework/status/status.h"

namespace File {
namespace {

constexpr char kSourceKeyword[] = "SET SOURCE";  // recognised in any letter case
constexpr char kNoParticularComputer[] = "0.0.0.0";

}  // namespace

std::string AddSourceHeader(std::string& source, const std::string& text) {
  if (platform::Trim(text).empty()) return "";
  std::string trimmed = platform::Trim(source);
  if (trimmed.empty() || trimmed == kNoParticularComputer) source = STATUS::RetrieveLocalID();
  return "SET SOURCE = " + source + "\r\n" + text;
}

bool HasSourceHeader(const std::string& text) {
  return platform::UpperCase(text.substr(0, sizeof kSourceKeyword - 1)) == kSourceKeyword;
}

Data::LinePair ParseSourceHeader(const std::string& text) {
  if (!HasSourceHeader(text)) {
    return {STATUS::RetrieveLocalID(), text};
  }
  size_t line_break = text.find("\r\n");
  // The header line ends at the first line break, or with the text when there is none.
  std::string header = text.substr(0, line_break);
  Data::LinePair pair;
  size_t equals = header.find('=');
  // A header line without "=" names no source: it stays empty.
  if (equals != std::string::npos) pair.Key = platform::Trim(header.substr(equals + 1));
  if (line_break == std::string::npos) return pair;
  std::string message = platform::Trim(text.substr(line_break + 2));
  if (message.starts_with("\r\n")) message.erase(0, 2);
  if (message.ends_with("\r\n")) message.erase(message.size() - 2);
  pair.Value = message;
  return pair;
}

}  // namespace File
