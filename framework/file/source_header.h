// The source header of module File: the line that names the sending computer in front of a
// message. It asks STATUS for the local ID, so it is a library of its own above STATUS, while the
// rest of File lies below STATUS, which logs through it.
#pragma once
#include <string>

#include "framework/data/data.h"

namespace File {

// The text with "SET SOURCE = " + source + CR LF in front; a blank or "0.0.0.0" source becomes
// the local ID, and `source` is set to what was written. "" for a blank text, which is no message.
std::string AddSourceHeader(std::string& source, const std::string& text);
// True when the text starts with a source header ("SET SOURCE" in any letter case).
bool HasSourceHeader(const std::string& text);
// The source (Key) and the message (Value) of a text; a text without a header comes from the
// local ID and is all message.
Data::LinePair ParseSourceHeader(const std::string& text);

}  // namespace File
