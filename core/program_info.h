// The version every binary of SHIPLOG prints, and the standard options that each of them answers
// the same way: --help (or -h) prints its usage on standard output, --version its name and
// version; both end the program with 0 before it opens or creates anything. No I/O here: each
// program's main writes the texts.
#pragma once

#include <string>
#include <string_view>

namespace shiplog {

#ifdef SHIPLOG_VERSION
inline constexpr std::string_view kShiplogVersion = SHIPLOG_VERSION;
#else
inline constexpr std::string_view kShiplogVersion = "unknown";
#endif

enum class StandardOption { kNone, kHelp, kVersion };

// What `arg` asks for: "--help" and "-h" the usage, "--version" the version.
StandardOption StandardOptionOf(std::string_view arg);

// "PROGRAM VERSION\n", the line --version prints.
std::string VersionText(std::string_view program);

// An argument that looks like an option ("-x", "--word"): a program that does not know it
// refuses it with its usage on standard error and exit 2.
bool LooksLikeOption(std::string_view arg);

}  // namespace shiplog
