// Who and where a change is made: the local time, this machine's host name, the terminal and the
// login name, for the change journal. The only place that asks the operating system for them;
// tests use the fixed identity. Knows no record file.
#pragma once

#include <cstdint>
#include <string>

namespace shiplog::sys {

// One moment at one station. The date and time are local; the strings are as the system gave
// them ("" when it gave nothing).
struct StationStamp {
  int Year = 0;
  int Month = 0;  // 1-12
  int Day = 0;    // 1-31
  int32_t SecondsOfDay = 0;
  std::string Host;
  std::string Terminal;
  std::string Login;
};

class StationIdentity {
 public:
  virtual ~StationIdentity() = default;
  virtual StationStamp Now() = 0;
};

// The real one: localtime, gethostname, the terminal of standard input (ttyname, else SSH_TTY,
// else TERM), the login name (getlogin, else the password entry of the user id, else USER).
class SystemStationIdentity : public StationIdentity {
 public:
  StationStamp Now() override;
};

// The test one: gives back Stamp as set.
class FixedStationIdentity : public StationIdentity {
 public:
  StationStamp Stamp;
  StationStamp Now() override { return Stamp; }
};

// The program's one real identity.
StationIdentity& SystemIdentity();

}  // namespace shiplog::sys
