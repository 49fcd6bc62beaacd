// The state code check: whole pairs of the list only, and all 52 codes.
#include "core/state_codes.h"

#include <gtest/gtest.h>

#include <iterator>

namespace shiplog {
namespace {

TEST(FieldChecksTest, StateCodeCheckWholePairsOnly) {
  struct Case {
    const char* state;
    int valid;
  } cases[] = {
      {"AL", 1}, {"WY", 1}, {"DC", 1}, {"PR", 1}, {" NY ", 1}, {"ny", 0}, {"LA", 1},
      // "KA" straddles "AK" and "AZ" ... no; "LA" is a code but "AA" and "KA" are not.
      {"KA", 0}, {"AA", 0}, {"LAK", 0}, {"ALAK", 0}, {"", 0}, {"A", 0}, {"XX", 0},
      // "IA" is a code; "HI" + "ID" gives "II" in between, which must not match.
      {"II", 0}, {"DF", 0}, {"IN", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(StateCodeCheck(c.state), c.valid) << c.state;
}

TEST(FieldChecksTest, AllFiftyTwoCodes) {
  const char* codes[] = {"AL", "AK", "AZ", "AR", "CA", "CO", "CT", "DE", "DC", "FL", "GA",
                         "HI", "ID", "IL", "IN", "IA", "KS", "KY", "LA", "ME", "MD", "MA",
                         "MI", "MN", "MS", "MO", "MT", "NE", "NV", "NH", "NJ", "NM", "NY",
                         "NC", "ND", "OH", "OK", "OR", "PA", "PR", "RI", "SC", "SD", "TN",
                         "TX", "UT", "VT", "VA", "WA", "WV", "WI", "WY"};
  static_assert(std::size(codes) == 52);
  for (const char* c : codes) EXPECT_EQ(StateCodeCheck(c), 1) << c;
}

}  // namespace
}  // namespace shiplog
