// Date, time and number-text services: day numbers from "MM-DD-YYYY" texts and back, seconds
// between two times of day, number texts fitted into a picture, and character replacement.
// Pure value code: today's date and the time of day come from the clock of platform/system.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace shiplog {

// First and last day numbers of the dates these services handle: 01-01-0001 and 12-31-9999.
inline constexpr int32_t kFirstDayNumber = 1721426;
inline constexpr int32_t kLastDayNumber = 5373484;

// Julian Day Number of an "MM-DD-YYYY" date on the proleptic Gregorian calendar (01-01-2000 is
// 2451545). Leading and trailing blanks are ignored; anything else that is not exactly two
// digits, "-", two digits, "-", four digits naming a real date of the years 1 to 9999 gives 0.
int32_t DateToDays(std::string_view date);

// The "MM-DD-YYYY" text of a day number. A number outside kFirstDayNumber..kLastDayNumber
// (0 included: "no date" in a record) gives "00-00-0000", so a column keeps its width.
std::string DaysToDate(int32_t days);

// Seconds of time t1 minus seconds of time t2, both "hh:mm:ss" (24-hour). An empty text counts
// as 0; each part is read as its leading digits (missing or non-numeric parts count as 0). No
// wrap at midnight: the result is negative when t1 is earlier in the day than t2.
int32_t SecondsBetween(std::string_view t1, std::string_view t2);

// Fits the number text (optional blanks, optional sign, digits, optional "." and digits) into a
// picture of "#" with at most one ".": whole digits right-aligned in the "#" before the point,
// decimals left-aligned after it, missing decimals shown as 0 and surplus decimals dropped
// (digits are placed, not rounded). An empty whole part shows as "0". A minus sign takes a
// whole position. A number whose whole part does not fit is given in full after a "%", as a
// print mask does. Characters of the text after the number are ignored; a text without digits
// counts as 0.
std::string FormatNumber(std::string_view numberText, std::string_view picture);

// Copy of `text` (at most its first 1024 characters) with every `oldChar` replaced by `newChar`.
std::string ReplaceChar(std::string_view text, char oldChar, char newChar);

}  // namespace shiplog
