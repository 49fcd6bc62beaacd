// The guide's fixture site: a data directory made from the committed CSV files of
// docs/guide/site (charts, shipper settings, customers, the day's log book, a few days of
// history and their bills) through shiplog-files' own imports and loads, plus the printer
// setup and the shipper number, which have no CSV form, set here. Writes only into the
// directory it is given.
#pragma once

#include <string>

namespace shiplog::guide {

// The printer setup and shipper number of the fixture.
inline constexpr const char* kGuideShipperNumber = "GL 606-118";
inline constexpr const char* kGuidePorts[3] = {"LPT1", "LPT2", "LPT3"};  // standard, COD tag, label
inline constexpr int kGuidePrinterTypes[3] = {1, 1, 2};                   // Epson, Epson, LaserJet

// The CSV files of `siteDir`, each with what shiplog-files does with it.
struct SiteFile {
  const char* Csv;
  const char* Command;  // an import command, or "load"
  const char* Target;   // the record file a load fills
};
inline constexpr SiteFile kSiteFiles[] = {
    {"zones.csv", "import-zones", ""},
    {"canada-zones.csv", "import-zones-canada", ""},
    {"rates.csv", "import-rates", ""},
    {"shipper.csv", "import-shipper", ""},
    {"customers.csv", "load", "UPSCust.Dat"},
    {"shiplog.csv", "load", "shiplog.dat"},
    {"history.csv", "load", "UPSHist.Dat"},
    {"bills.csv", "load", "UPSBill.Dat"},
};

// Fills the empty data directory `dir` from the CSV files of `siteDir`. False with the reason
// (the file and shiplog-files' own complaint) in `error`.
bool MakeGuideSite(const std::string& siteDir, const std::string& dir, std::string& error);

// Writes foreign bytes over the record file `name` of the site `dir` (its companion files
// removed), for a picture of the record manager's error box. False when there is no such file.
bool DamageRecordFile(const std::string& dir, const std::string& name, std::string& error);

}  // namespace shiplog::guide
