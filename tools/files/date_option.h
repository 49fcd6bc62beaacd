// A date given to an option of the utility (journal --since, report --from ...): MM-DD-YYYY as
// the program writes dates, or YYYY-MM-DD. Text to day number only; each command says which
// option a text that is no date was given to.
#pragma once

#include <cstdint>
#include <string>

#include "core/dates.h"

namespace shiplog::files {

inline constexpr const char* kDateOptionForms = "MM-DD-YYYY or YYYY-MM-DD";

// The day number of `text`, 0 when it is neither form of a real date.
inline int32_t DayOfDateOption(const std::string& text) {
  if (text.size() == 10 && text[4] == '-' && text[7] == '-') {
    return DateToDays(text.substr(5, 2) + "-" + text.substr(8, 2) + "-" + text.substr(0, 4));
  }
  return DateToDays(text);
}

}  // namespace shiplog::files
