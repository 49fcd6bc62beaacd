// Fuzz target: any bytes given to the chart CSV readers come back as a chart or as problems,
// never as both; every chart read writes out as CSV and reads back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "tools/files/chart_csv.h"

namespace {

using namespace shiplog::files;

void Check(bool good) {
  if (!good) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  {
    std::istringstream in(text);
    UsZoneImport r = ReadUsZoneCsv(in, {});
    if (r.ok()) {
      Check(r.records <= r.chart.size());
      std::ostringstream out;
      WriteUsZoneCsv(out, r.chart);
      std::istringstream back(out.str());
      UsZoneImport again = ReadUsZoneCsv(back, {});
      Check(again.ok() && std::memcmp(again.chart.data(), r.chart.data(), sizeof r.chart) == 0);
    } else {
      Check(r.records == 0);
    }
  }
  {
    std::istringstream in(text);
    CanadaZoneImport r = ReadCanadaZoneCsv(in, {}, {});
    if (r.ok()) {
      std::ostringstream out;
      WriteCanadaZoneCsv(out, r.chart);
      std::istringstream back(out.str());
      CanadaZoneImport again = ReadCanadaZoneCsv(back, {}, r.chart);
      Check(again.ok() && std::memcmp(again.chart.data(), r.chart.data(), sizeof r.chart) == 0);
    }
  }
  {
    std::istringstream in(text);
    RateImport r = ReadRateCsv(in);
    if (r.ok()) {
      const std::string file = ApplyRates("", r);
      shiplog::data::ShipperSetup setup{};
      ApplyLetterRates(setup, r);
      std::ostringstream out;
      WriteRateCsv(out, file, setup);
      std::istringstream back(out.str());
      RateImport again = ReadRateCsv(back);
      Check(again.ok());
      shiplog::data::ShipperSetup setupAgain = setup;
      ApplyLetterRates(setupAgain, again);
      Check(ApplyRates(file, again) == file);
      Check(std::memcmp(&setupAgain, &setup, sizeof setup) == 0);
    }
  }
  {
    std::istringstream in(text);
    shiplog::data::ShipperSetup old{};
    ShipperImport r = ReadShipperCsv(in, old);
    if (r.ok()) {
      std::ostringstream out;
      WriteShipperCsv(out, r.setup);
      std::istringstream back(out.str());
      ShipperImport again = ReadShipperCsv(back, r.setup);
      Check(again.ok() && again.fields == 0 &&
            std::memcmp(&again.setup, &r.setup, sizeof r.setup) == 0);
    }
  }
  return 0;
}
