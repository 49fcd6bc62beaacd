// The record manager error dialog: names a failed call's status in words and the file it was
// working on, waits for a key for at most about a minute, and lets the caller go on. Owns the
// status texts. Never retries the failed call; the only record manager call it makes is the
// station reset of the O key, through the record access layer.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "data/record_access.h"
#include "tui/screen.h"

namespace shiplog::data {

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
// screen under the box is restored.
void ShowRecordManagerError(tui::Screen& screen, RecordAccess& access, int16_t& status,
                            const std::string& fileName);

}  // namespace shiplog::data
