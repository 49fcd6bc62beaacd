// The record manager error dialog: names a failed call's status in words and the file it was
// working on, waits for a key for at most about a minute, and lets the caller go on. Owns the
// status texts; the data layer below only returns statuses. It never retries the failed call
// itself; WriteWithRetry runs a write again when the operator answers a busy file's dialog (or
// one the caller names) with RETURN. Its one record manager call is the O key's station reset.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "data/record_access.h"
#include "tui/screen.h"

namespace shiplog::reports {

// The text of a status (0 excepted): "Duplicates Error" for 5 ..., "No Error Listing For This
// Error" for a status without a text of its own.
std::string_view RecordManagerStatusText(int status);

// The four lines of the dialog for a status and the file name as the caller holds it.
std::array<std::string, 4> RecordManagerErrorLines(int status, std::string_view fileName);

// How long the dialog waits for a key, in seconds: it closes once more than this has passed.
inline constexpr int kRecordManagerErrorWaitSeconds = 60;
// Station number put in the key buffer of the reset that key O issues.
inline constexpr int16_t kResetStationNumber = 0;

// Shows the dialog for `status` (nothing when it is 0) and waits. Key I sets status to 0 (go on
// as after a success); key O resets the station (key number -1) and sets status to -1; any other
// key or the time-out leaves it. Keys typed before the dialog appeared are thrown away. The
// screen under the box is restored. Returns the scan code of the key that closed the box, 0 when
// it closed by itself (or there was nothing to show).
int ShowRecordManagerError(tui::Screen& screen, data::RecordAccess& access, int16_t& status,
                           const std::string& fileName);

// Shows the dialog for the status word of the last call (nothing when it is 0) and leaves the
// status word as the failed call left it, whatever the operator's key: the caller goes on with
// its next step and may still look at the status.
void ReportRecordManagerStatus(tui::Screen& screen, data::RecordAccess& access,
                               const std::string& fileName);

// True for the statuses of a record or file held at another station (84, 85): the dialog asks
// for RETURN to try again.
bool IsBusyStatus(int status);

// Runs a write that must not be lost: `call` makes the record manager call and returns its
// status. A failure is shown in the dialog with `fileName`; while the status says the record or
// the file is held at another station, or the database server's connection was lost (91: the
// engine connects again on the next call), and the operator closes the dialog with RETURN, the
// call runs again. Returns the status of the last call, also left in the status word: 0 only when
// the write itself succeeded. Key I
// closes the dialog but does not turn the failed write into a success, so that no caller goes on
// as if an entry were stored that is not.
int16_t WriteWithRetry(tui::Screen& screen, data::RecordAccess& access, const std::string& fileName,
                       const std::function<int16_t()>& call);
// The same, with the caller's word on which failed statuses RETURN tries again (a write that
// must reach the disk once the operator has made room on it: a full disk as well).
int16_t WriteWithRetry(tui::Screen& screen, data::RecordAccess& access, const std::string& fileName,
                       const std::function<int16_t()>& call,
                       const std::function<bool(int16_t)>& retryOnReturn);

}  // namespace shiplog::reports
