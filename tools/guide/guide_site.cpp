// The fixture site from its CSV files.
#include "tools/guide/guide_site.h"

#include <cstring>
#include <fstream>
#include <sstream>

#include "data/chart_files.h"
#include "platform/system/dos_names.h"
#include "platform/system/file_system.h"
#include "tools/files/files_tool.h"

namespace shiplog::guide {

// The CSV files go first through the tool's own commands, in table order, and the settings without
// a CSV are then patched into the chart files those commands left behind. The first failure stops
// the work and leaves the directory half filled.
bool MakeGuideSite(const std::string& siteDir, const std::string& dir, std::string& error) {
  for (const SiteFile& file : kSiteFiles) {
    const std::string csv = siteDir + "/" + file.Csv;
    std::vector<std::string> args = {file.Command};
    // A load is told the record file to fill, an import just the directory: customers.csv runs as
    // load DIR/UPSCust.Dat CSV, zones.csv as import-zones DIR CSV.
    args.push_back(std::string(file.Command) == "load" ? dir + "/" + file.Target : dir);
    args.push_back(csv);
    std::istringstream in;
    std::ostringstream out, err;
    if (files::RunShiplogFiles(args, in, out, err) != files::kExitOk) {
      error = csv + ": " + err.str();
      while (!error.empty() && error.back() == '\n') error.pop_back();
      return false;
    }
  }
  std::unique_ptr<sys::FileSystem> fs = sys::MakePosixFileSystem(dir);
  data::ChartFiles charts(*fs);
  if (const int status = data::LoadChartFiles(charts); status != 0) {
    error = dir + ": the chart files cannot be read (run-time error " + std::to_string(status) + ")";
    return false;
  }
  data::PrinterSetup& printers = charts.PrinterSetup;
  char* ports[3] = {printers.StandardPrinterPort, printers.CodPrinterPort, printers.LabelPrinterPort};
  int16_t* types[3] = {&printers.StandardPrinterType, &printers.CodPrinterType, &printers.LabelPrinterType};
  for (int i = 0; i < 3; ++i) {
    // Copies the four letters of a name such as LPT1 without the terminating null.
    std::memcpy(ports[i], kGuidePorts[i], 4);
    *types[i] = static_cast<int16_t>(kGuidePrinterTypes[i]);
  }
  // The length is that of the field, so the constant must hold at least that many bytes.
  std::memcpy(charts.ShipperNumber.Number, kGuideShipperNumber, sizeof charts.ShipperNumber.Number);
  // A single | runs the second write even when the first has failed. The files are closed before
  // the result is looked at, so a failed write does not leave them open.
  const int written = data::WritePrinterSetup(charts) | data::WriteShipperNumber(charts);
  data::CloseChartFiles(charts);
  if (written != 0) {
    error = dir + ": the printer setup or the shipper number cannot be written";
    return false;
  }
  return true;
}

bool DamageRecordFile(const std::string& dir, const std::string& name, std::string& error) {
  const std::optional<std::string> path = sys::ResolveDosName(dir, name);
  if (!path) {
    error = "@damage " + name + ": the site has no such file";
    return false;
  }
  // The old file and its companions go before the new bytes are written, so nothing of the old
  // record file stays beside them.
  sys::RemoveWithCompanions(*path);
  std::ofstream out(*path, std::ios::binary);
  for (int i = 0; i < 64; ++i) out << "These bytes are no record file of SHIPLOG.\n";
  if (!out) {
    error = "@damage " + name + ": cannot be written";
    return false;
  }
  return true;
}

}  // namespace shiplog::guide
