// Test support for the entry form sessions: settings and zone charts written into a session's
// working directory before the program starts, record files seeded and read back through an
// engine of their own, and records built from a few texts. Tests only.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "app/session_test_support.h"
#include "core/money.h"
#include "core/text.h"
#include "data/chart_records.h"
#include "data/customer_record.h"
#include "data/file_specs.h"
#include "data/record_access.h"
#include "data/shipment_record.h"
#include "platform/recman/record_manager.h"

namespace shiplog::app::testing {

template <class R>
void WriteFlatFile(const WorkDir& dir, const std::string& name, const std::vector<R>& records) {
  std::ofstream out(dir.File(name), std::ios::binary | std::ios::trunc);
  for (const R& r : records) out.write(reinterpret_cast<const char*>(&r), sizeof r);
}

// upsshipr.dat with the default reference number, the option bits and a COD fee of 2.50.
inline void WriteSettings(const WorkDir& dir, Money defaultRefNo, int16_t options) {
  data::ShipperSetup setup;
  std::memset(&setup, 0, sizeof setup);
  setup.DefaultRefNo = defaultRefNo;
  setup.OptionFlags = options;
  setup.CodCharge = MoneyFromCents(250);
  WriteFlatFile(dir, data::kShipperSetupFileName, std::vector<data::ShipperSetup>{setup});
}

// US chart: ZIP prefixes 600-606 go to zones 4 (ground), 34, 14 and 24. Canadian chart: postal
// prefixes M5A-M9Z go to zone 52.
inline void WriteZoneCharts(const WorkDir& dir) {
  std::vector<data::ZoneChartEntry> us(data::kZoneChartEntries);
  std::memset(us.data(), 0, us.size() * sizeof us[0]);
  us[0] = {600, 606, 4, 34, 14, 24};
  WriteFlatFile(dir, data::kZoneChartFileName, us);
  std::vector<data::CanadaZoneEntry> ca(data::kCanadaZoneChartEntries);
  std::memset(ca.data(), 0, ca.size() * sizeof ca[0]);
  std::memcpy(ca[0].PostalLow, "M5A", 3);
  std::memcpy(ca[0].PostalHigh, "M9Z ", 4);
  ca[0].CanadaZone = 52;
  WriteFlatFile(dir, data::kCanadaZoneChartFileName, ca);
}

inline data::ShipmentRecord MakeEntry(const std::string& ref, const std::string& company,
                                      int16_t zone = 4, int16_t weight = 10) {
  data::ShipmentRecord e = data::BlankShipmentRecord();
  SetField(e.ReferenceNo, ref);
  SetField(e.Company, company);
  SetField(e.Attention, "ANN");
  SetField(e.Address, "1 MAIN ST");
  SetField(e.City, "CHICAGO");
  SetField(e.State, "IL");
  SetField(e.Zip, "60601");
  e.Zone = zone;
  e.Weight = weight;
  return e;
}

inline data::CustomerRecord MakeCustomer(const std::string& account, const std::string& company,
                                         int16_t flags = 0, int16_t zone = 4) {
  data::CustomerRecord c = data::BlankCustomerRecord();
  SetField(c.AccountNo, account);
  SetField(c.Company, company);
  SetField(c.Attention, "CAROL");
  SetField(c.Address, "9 OAK AVE");
  SetField(c.City, "EVANSTON");
  SetField(c.State, "IL");
  SetField(c.Zip, "60602");
  c.CustomerFlags = flags;
  c.Zone = zone;
  return c;
}

// Creates the log book (or the customer file) under the session's directory holding `records`,
// through an engine of its own that is gone before the program starts.
inline void SeedLog(const WorkDir& dir, const std::vector<data::ShipmentRecord>& records) {
  auto manager = recman::MakeSqliteRecordManager(dir.path());
  data::RecordAccess a(*manager);
  std::string name = data::kLogFileName;
  ASSERT_EQ(data::CreateLogFile(a, name), 0);
  data::OpenRecordFile(a, name, 0, data::kShipmentRecordLength, data::kShipmentRecordLength);
  for (data::ShipmentRecord r : records) {
    std::string key = FieldText(r.ReferenceNo);
    ASSERT_EQ(data::InsertRecord(a, name, 0, r, key, data::kShipmentRecordLength), 0);
  }
  data::CloseAllRecordFiles(a);
}

inline void SeedCustomers(const WorkDir& dir, const std::vector<data::CustomerRecord>& records) {
  auto manager = recman::MakeSqliteRecordManager(dir.path());
  data::RecordAccess a(*manager);
  std::string name = data::kCustomerFileName;
  ASSERT_EQ(data::CreateCustomerFile(a, name), 0);
  data::OpenRecordFile(a, name, 0, data::kCustomerRecordLength, data::kCustomerRecordLength);
  for (data::CustomerRecord r : records) {
    std::string key = FieldText(r.AccountNo);
    ASSERT_EQ(data::InsertRecord(a, name, 0, r, key, data::kCustomerRecordLength), 0);
  }
  data::CloseAllRecordFiles(a);
}

// Every record of a record file in key 0 order, read through an engine of its own.
template <class R>
std::vector<R> ReadRecords(const WorkDir& dir, const std::string& fileName) {
  auto manager = recman::MakeSqliteRecordManager(dir.path());
  data::RecordAccess a(*manager);
  std::string name = fileName;
  std::vector<R> out;
  data::OpenRecordFile(a, name, 0, sizeof(R), sizeof(R));
  R r;
  std::string key(30, ' ');
  for (data::GetRecord(a, name, 0, r, key, "", "LO"); a.Status == 0;
       data::GetRecord(a, name, 0, r, key, "", "NX")) {
    out.push_back(r);
  }
  data::CloseAllRecordFiles(a);
  return out;
}

// DefaultRefNo as upsshipr.dat holds it.
inline Money StoredDefaultRefNo(const WorkDir& dir) {
  std::ifstream in(dir.File(data::kShipperSetupFileName), std::ios::binary);
  data::ShipperSetup setup;
  std::memset(&setup, 0, sizeof setup);
  in.read(reinterpret_cast<char*>(&setup), sizeof setup);
  return setup.DefaultRefNo;
}

// Columns `from`.. of a row (1-based), `count` characters.
inline std::string Cols(const std::string& row, int from, int count) {
  return row.substr(static_cast<size_t>(from - 1), static_cast<size_t>(count));
}

}  // namespace shiplog::app::testing
