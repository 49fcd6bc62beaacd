// The service class of a package by its zone (and whether it is a letter): the classes the
// manifest's totals and summaries count in, and what the history report's split by service
// groups. A pure rule over two numbers; reads no chart and no file.
#pragma once

namespace shiplog::charges {

enum ServiceClass : int {
  kGround2 = 0,  // the ground class of zone z (2 to 8) is kGround2 + z - 2
  kGround8 = 6,
  kCanadaGround,
  kCanadaAir,
  kNextDayAirPackages,
  kNextDayAirLetters,
  kSecondDayAir,
  kThreeDaySelect,
  kClassCount,
  kNoClass = -1,
};

// A letter goes by its zone to the Canada air, Next Day Air letter or (any other zone) the 2nd
// Day Air class; a package to its zone's class, kNoClass for a zone outside the program's
// services (0, not looked up yet, or 9 to 11 ...).
constexpr int ClassOf(int zone, bool letter) {
  if (letter) {
    if (zone >= 87 && zone <= 89) return kCanadaAir;
    if (zone >= 22 && zone <= 26) return kNextDayAirLetters;
    return kSecondDayAir;
  }
  if (zone >= 2 && zone <= 8) return kGround2 + zone - 2;
  if (zone >= 51 && zone <= 54) return kCanadaGround;
  if (zone >= 87 && zone <= 89) return kCanadaAir;
  if (zone >= 22 && zone <= 26) return kNextDayAirPackages;
  if (zone >= 12 && zone <= 16) return kSecondDayAir;
  if (zone >= 32 && zone <= 38) return kThreeDaySelect;
  return kNoClass;
}

}  // namespace shiplog::charges
