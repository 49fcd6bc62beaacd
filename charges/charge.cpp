// The charge formula in exact ten-thousandths of a dollar.
#include "charges/charge.h"

#include <limits>

#include "charges/zone_lookup.h"

namespace shiplog::charges {

Money AddMoney(Money a, Money b) {
  Money sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return b > 0 ? std::numeric_limits<Money>::max() : std::numeric_limits<Money>::min();
}

int64_t InsuranceUnits(Money declaredValue) {
  if (declaredValue <= kInsuranceThreshold) return 0;
  // (V + 99.00) / 100 - 1 truncated equals (V - 1.00) / 100 truncated for V above 100.00;
  // worked in ten-thousandths it is exact and cannot overflow.
  return (declaredValue - MoneyFromDollars(1)) / MoneyFromDollars(100);
}

Money InsuranceCharge(const data::ShipperSetup& setup, Money declaredValue) {
  const int64_t units = InsuranceUnits(declaredValue);
  if (units == 0) return 0;
  return MoneyMulDiv(setup.InsuranceRate, units, 1);
}

Money LetterRate(const data::ShipperSetup& s, int zone) {
  switch (zone) {
    case 12: return s.LetterRate12;
    case 14: return s.LetterRate14;
    case 15: return s.LetterRate15;
    case 16: return s.LetterRate16;
    case 22: return s.LetterRate22;
    case 24: return s.LetterRate24;
    case 25: return s.LetterRate25;
    case 26: return s.LetterRate26;
    case 87: return s.LetterRate87;
    case 88: return s.LetterRate88;
    case 89: return s.LetterRate89;
    default: return 0;
  }
}

ChargeBreakdown ComputeCharges(data::ChartFiles& charts, const data::ShipmentRecord& package) {
  const data::ShipperSetup& setup = charts.ShipperSetup;
  const int weight = package.Weight;
  const int zone = package.Zone;
  ChargeBreakdown c;

  // The fees, in the order they are added to the extras.
  const bool residential = weight < data::kLetterWeight && zone < 12 && package.Residential != 0;
  if (package.GroundTrac != 0) c.GroundTrack = setup.GroundTrackCharge;
  if (package.DeclaredValue > kInsuranceThreshold) {
    c.Insurance = InsuranceCharge(setup, package.DeclaredValue);
  }
  if (package.CodAmount != 0) c.Cod = setup.CodCharge;
  if (package.CallTag != 0) c.CallTag = setup.CallTagCharge;

  if (weight == data::kLetterWeight) {
    if (IsLetterZone(zone)) {
      c.Freight = LetterRate(setup, zone);
      c.Priced = true;
    }
  } else if (zone > 1 && weight >= 1 && weight <= kMaximumPackageWeight) {
    // Weights 71 to 98 have no place in the 70-weight rate record; they stay unpriced like a
    // weight of 0 rather than reading past its end.
    c.Error = data::ReadRateRecord(charts, zone);
    const int rateWeight =
        (weight < kOversizeMinimumWeight && package.Oversize != 0) ? kOversizeMinimumWeight
                                                                   : weight;
    // A failed read leaves the buffer holding some other zone's rates: charge no freight then.
    c.Freight = c.Error == 0 ? charts.RateRecord.Rate[rateWeight - 1] : 0;
    if (residential) c.Residential = setup.ResidentialCharge;
    c.Priced = true;
  }

  if (c.Priced) {
    Money extras = AddMoney(c.Residential, c.GroundTrack);
    extras = AddMoney(extras, c.Insurance);
    extras = AddMoney(extras, c.Cod);
    extras = AddMoney(extras, c.CallTag);
    c.Total = AddMoney(extras, c.Freight);
  }
  return c;
}

Money ComputeTotalCharge(data::ChartFiles& charts, const data::ShipmentRecord& package) {
  return ComputeCharges(charts, package).Total;
}

}  // namespace shiplog::charges
