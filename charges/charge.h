// The one charge formula: freight from the rate chart or the letter rate, plus the residential,
// Ground Track, insurance, COD and call tag fees of ShipperSetup, in exact money arithmetic.
// Reads the rate file through data/chart_files.h right before each use (the shared RateRecord
// buffer is overwritten); never writes a file, never changes the package or the settings.
#pragma once

#include <cstdint>

#include "core/money.h"
#include "data/chart_files.h"
#include "data/shipment_record.h"

namespace shiplog::charges {

inline constexpr Money kInsuranceThreshold = MoneyFromDollars(100);  // declared value above it
inline constexpr int kOversizeMinimumWeight = 30;                   // pounds
inline constexpr int kMaximumPackageWeight = data::kRateWeights;     // last weight of a rate record

// What one package costs, piece by piece, as the charge summary, the entry form and the
// manifest show it.
struct ChargeBreakdown {
  Money Freight = 0;      // the rate of the rate weight, or the letter rate; 0 when not priced
  Money Residential = 0;  // ResidentialCharge on a priced ground package (zone below 12)
  Money Insurance = 0;    // InsuranceUnits x InsuranceRate when the declared value exceeds 100.00
  Money Cod = 0;          // CodCharge when the COD amount is not 0.00
  Money CallTag = 0;      // CallTagCharge when the call tag flag is set
  Money GroundTrack = 0;  // GroundTrackCharge when the Ground Track flag is set
  Money Total = 0;        // the total charge (ComputeTotalCharge)
  // A total was produced: a letter in a letter zone, or a package of 1 to 70 pounds in a zone
  // above 1. Otherwise Total and Freight are 0.00 while the fee pieces still show what the
  // flags ask for.
  bool Priced = false;
  int Error = 0;          // run-time error number of the rate read; the freight is then 0.00
};

// a + b, held at the ends of the int64 range instead of wrapping (amounts come from files that
// a damaged disk may have filled with anything).
Money AddMoney(Money a, Money b);

// Charged 100-dollar units of a declared value: 0 up to 100.00, else the whole part of
// (value + 99.00) / 100 less 1 (100.50 -> 0, 101.00 -> 1, 201.00 -> 2, 9999.99 -> 99).
int64_t InsuranceUnits(Money declaredValue);

// InsuranceUnits x InsuranceRate of the setup; 0.00 when the declared value is 100.00 or less.
Money InsuranceCharge(const data::ShipperSetup& setup, Money declaredValue);

// The letter rate of a letter zone (IsLetterZone); 0.00 for any other zone.
Money LetterRate(const data::ShipperSetup& setup, int zone);

// Every piece and the total. A package (weight other than 99) in a zone above 1 reads rate
// record `Zone` into charts.RateRecord first. Weights 1 to 70 are priced (an oversize package
// under 30 pounds at the 30-pound rate); other weights, zones 0 and 1, and letters outside the
// letter zones give a total of 0.00.
ChargeBreakdown ComputeCharges(data::ChartFiles& charts, const data::ShipmentRecord& package);

// The total charge of the package (ComputeCharges(...).Total).
Money ComputeTotalCharge(data::ChartFiles& charts, const data::ShipmentRecord& package);

}  // namespace shiplog::charges
