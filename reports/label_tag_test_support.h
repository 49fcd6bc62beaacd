// Test support for the label and COD tag printing: a report context on a scratch directory with
// the real record manager engine, a log book of the test's entries, the headless terminal for
// the questions and dialogs, and test printer ports keeping every job; plus a shipper, a
// consignee and helpers to spell expected printed lines. Tests only.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/money.h"
#include "core/text.h"
#include "data/chart_files.h"
#include "data/file_specs.h"
#include "data/record_access.h"
#include "data/shipment_record.h"
#include "platform/printer/test_printer_ports.h"
#include "platform/recman/record_manager.h"
#include "platform/system/file_system.h"
#include "platform/system/temp_dir.h"
#include "platform/terminal/headless.h"
#include "reports/report_context.h"
#include "reports/runtime_error.h"
#include "tui/dialogs.h"
#include "tui/screen.h"

namespace shiplog::reports::testing {

// n blanks.
inline std::string B(size_t n) { return std::string(n, ' '); }

// The printed lines, each ended with CR LF.
inline std::string Lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

// A consignee in Denver: reference `ref`, company `company`, attention JANE DOE.
inline data::ShipmentRecord Consignee(const std::string& ref, const std::string& company = "BAKER INC") {
  data::ShipmentRecord e = data::BlankShipmentRecord();
  SetField(e.ReferenceNo, ref);
  SetField(e.Company, company);
  SetField(e.Attention, "JANE DOE");
  SetField(e.Address, "5 ELM ST");
  SetField(e.City, "DENVER");
  SetField(e.State, "CO");
  SetField(e.Zip, "80202");
  e.Zone = 4;
  e.Weight = 10;
  return e;
}

class ReportFixture : public ::testing::Test {
 protected:
  ReportFixture() {
    term.SetClock(2026, 12, 20, 9, 0, 0);
    term.SetIdleLimitMs(3000);
    tui::InitScreenConfig(screen, main);
    // The shipper, as the setup screens would store it (blank-padded).
    data::ShipperSetup& setup = charts.ShipperSetup;
    std::memset(&setup, 0, sizeof setup);
    SetField(setup.ShipperName, "ACME SHIPPING");
    SetField(setup.ShipperAddress, "12 DOCK RD");
    SetField(setup.ShipperCityStateZip, "CHICAGO IL 60601");
    std::memcpy(charts.ShipperNumber.Number, "IL 123-456", 10);
    // Standard printer on LPT1, COD tags on LPT2, labels on LPT3, all Epson.
    data::PrinterSetup& printers = charts.PrinterSetup;
    std::memcpy(printers.StandardPrinterPort, "LPT1", 4);
    std::memcpy(printers.CodPrinterPort, "LPT2", 4);
    std::memcpy(printers.LabelPrinterPort, "LPT3", 4);
    printers.StandardPrinterType = printers.CodPrinterType = printers.LabelPrinterType = 1;
  }
  ~ReportFixture() override { data::CloseAllRecordFiles(access); }

  // Creates the log book holding `entries` and opens it, as the program has it open.
  void SeedLog(const std::vector<data::ShipmentRecord>& entries) {
    std::string name = logFileName;
    ASSERT_EQ(data::CreateLogFile(access, name), 0);
    ASSERT_EQ(data::OpenRecordFile(access, logFileName, 0, data::kShipmentRecordLength,
                                   data::kShipmentRecordLength),
              0);
    for (data::ShipmentRecord e : entries) {
      std::string key = FieldText(e.ReferenceNo);
      ASSERT_EQ(data::InsertRecord(access, logFileName, 0, e, key, data::kShipmentRecordLength), 0);
    }
  }

  void Script(const std::string& keys) { ASSERT_TRUE(term.PushScript(keys)); }

  // The bytes of every job, in the order the jobs were opened.
  std::vector<std::string> JobBytes() const {
    std::vector<std::string> out;
    for (const auto& job : ports.Jobs()) out.push_back(job.Bytes);
    return out;
  }

  // The fixture's context printing on other ports.
  ReportContext ContextOn(printer::PrinterPorts& other) {
    return ReportContext{screen,       dialogs,      main,        access,  charts,
                         *files,       other,        errors,      logFileName, current,
                         currentIndex, historyMode,  [this] { ++reopens; }};
  }

  std::string Reference() const { return TrimRight(FieldText(current.ReferenceNo)); }

  sys::TempDir dir;
  std::unique_ptr<sys::FileSystem> files = sys::MakePosixFileSystem(dir.path());
  std::unique_ptr<recman::RecordManager> manager = recman::MakeSqliteRecordManager(dir.path());
  data::RecordAccess access{*manager};
  data::ChartFiles charts{*files};
  term::HeadlessTerminal term;
  tui::Screen screen{term};
  tui::ScreenConfig main{};
  tui::Dialogs dialogs{screen, main};
  int quits = 0;
  RuntimeErrorHandler errors{dialogs, [this] { ++quits; }};
  printer::TestPrinterPorts ports;
  std::string logFileName = data::kLogFileName;
  data::ShipmentRecord current = data::BlankShipmentRecord();
  int16_t currentIndex = 1;
  int16_t historyMode = 0;
  int reopens = 0;
  ReportContext context{screen,      dialogs, main,         access,        charts,       *files,
                        ports,       errors,  logFileName,  current,       currentIndex, historyMode,
                        [this] { ++reopens; }};
};

}  // namespace shiplog::reports::testing
