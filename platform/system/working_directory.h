// The process's working directory: the program works in its data directory, named on the
// command line, and every file service after it names files relative to it. Owns nothing else.
#pragma once

#include <string>

namespace shiplog::sys {

// Makes `dir` (and its parents) when missing and makes it the working directory; false with a
// reason in `error` ("No such file or directory", "Permission denied" ...) when it cannot.
bool EnterWorkingDirectory(const std::string& dir, std::string& error);

}  // namespace shiplog::sys
