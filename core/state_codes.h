// The two-letter state codes the forms and the record layouts accept: the 50 states, DC and PR.
// Pure value code, so that the field editors' rules and the data layer's field tables share one
// list; knows no screen and no record.
#pragma once

#include <string_view>

namespace shiplog {

// 1 when the trimmed text is one of the 52 two-letter codes (the states, DC and PR), else 0.
// Case-sensitive: callers pass upper-case text.
int StateCodeCheck(std::string_view state);

}  // namespace shiplog
