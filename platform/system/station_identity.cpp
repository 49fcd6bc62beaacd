// The station identity from the operating system.
#include "platform/system/station_identity.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>

namespace shiplog::sys {
namespace {

// Fills a stamp with local time, host, terminal and login, asking the system first and falling
// back to environment variables for the last two. A source that fails leaves its field empty or
// passes to the next, so Now reports no error.
std::string EnvText(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

}  // namespace

StationStamp SystemStationIdentity::Now() {
  StationStamp stamp;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  stamp.Year = local.tm_year + 1900;
  stamp.Month = local.tm_mon + 1;
  stamp.Day = local.tm_mday;
  // 13:05:09 gives 46800 + 300 + 9 = 47109.
  stamp.SecondsOfDay = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;

  char host[256] = {};
  // The last byte is held back and stays zero, so the name is terminated even if cut short.
  if (gethostname(host, sizeof host - 1) == 0) stamp.Host = host;

  char tty[256] = {};
  if (ttyname_r(STDIN_FILENO, tty, sizeof tty) == 0) {
    stamp.Terminal = tty;
  } else if (std::string ssh = EnvText("SSH_TTY"); !ssh.empty()) {
    stamp.Terminal = ssh;
  } else {
    stamp.Terminal = EnvText("TERM");
  }

  if (const char* login = getlogin(); login != nullptr && *login != '\0') {
    stamp.Login = login;
  } else {
    passwd entry{};
    passwd* found = nullptr;
    char buffer[1024];
    // A user id without an entry also returns 0, with `found` left null, so both are tested.
    if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr) {
      stamp.Login = found->pw_name;
    } else {
      stamp.Login = EnvText("USER");
    }
  }
  return stamp;
}

StationIdentity& SystemIdentity() {
  static SystemStationIdentity identity;
  return identity;
}

}  // namespace shiplog::sys
