// The state code list and its check.
#include "core/state_codes.h"

#include <string>

#include "core/text.h"

namespace shiplog {
namespace {

// The 52 codes as one text of whole pairs; only even offsets are compared.
constexpr std::string_view kStateCodes =
    "ALAKAZARCACOCTDEDCFLGAHIIDILINIAKSKYLAMEMDMAMIMNMSMOMTNENVNHNJNMNYNCNDOHOKORPAPRRISCSD"
    "TNTXUTVTVAWAWVWIWY";
static_assert(kStateCodes.size() == 104);

}  // namespace

int StateCodeCheck(std::string_view state) {
  std::string code = Trim(state);
  if (code.size() != 2) return 0;
  for (size_t i = 0; i < kStateCodes.size(); i += 2) {
    if (kStateCodes.substr(i, 2) == code) return 1;
  }
  return 0;
}

}  // namespace shiplog
