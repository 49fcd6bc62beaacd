// Running another program of this installation: started directly with its arguments (no shell
// between, so nothing in them is read as a command), its standard input empty, its standard
// output and error kept. And where the running program's own binary lies, to find its peers.
#pragma once

#include <string>
#include <vector>

namespace shiplog::sys {

// Runs `program` (a path) with `args` (args[0] is its name); `output` gets what it wrote on
// standard output and standard error. The exit code, or -1 when it could not be started
// (`output` then says "PROGRAM: cannot be run") or did not end by itself.
int RunProgram(const std::string& program, const std::vector<std::string>& args, std::string& output);

// The folder of the running program's binary ("." when it cannot be told).
std::string ProgramFolder();

}  // namespace shiplog::sys
