// The service classes of packages and letters by zone.
#include "charges/service_class.h"

#include <gtest/gtest.h>

namespace shiplog::charges {
namespace {

TEST(ServiceClass, PackagesAndLettersByZone) {
  const struct {
    int zone;
    bool letter;
    int expected;
  } cases[] = {
      {2, false, kGround2},        {8, false, kGround8},           {5, false, kGround2 + 3},
      {51, false, kCanadaGround},  {54, false, kCanadaGround},     {87, false, kCanadaAir},
      {22, false, kNextDayAirPackages}, {26, false, kNextDayAirPackages}, {12, false, kSecondDayAir},
      {16, false, kSecondDayAir},  {32, false, kThreeDaySelect},   {38, false, kThreeDaySelect},
      {0, false, kNoClass},        {9, false, kNoClass},           {55, false, kNoClass},
      // A letter is never ground: outside the Canada air and Next Day Air zones it counts as
      // 2nd Day Air, whatever its zone.
      {89, true, kCanadaAir},      {24, true, kNextDayAirLetters}, {12, true, kSecondDayAir},
      {3, true, kSecondDayAir},    {0, true, kSecondDayAir},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ClassOf(c.zone, c.letter), c.expected) << "zone " << c.zone << (c.letter ? " letter" : "");
  }
}

}  // namespace
}  // namespace shiplog::charges
