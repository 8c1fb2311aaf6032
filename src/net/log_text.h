#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace Kesto {

// Text from outside (a server's close reason, a library's error message) made fit for a log
// line: control characters (C0, DEL, C1), backslashes and bytes that are not UTF-8 are written as
// escapes, so the text can neither break the line nor drive a terminal; cut to at most
// `maxBytes` bytes of output, "..." included, without splitting a character or an escape.
std::string LogText(std::string_view text, size_t maxBytes = 200);

}  // namespace Kesto
