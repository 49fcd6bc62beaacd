// The indexed files of the program: their names, index tables and create specs
// (built through StartFileSpec/AddKeySpec/AddKeySpecEx and created through the access layer).
// Owns no state; the record layouts are in shipment_record.h, bill_record.h, customer_record.h.
#pragma once

#include <cstdint>
#include <string>

#include "data/record_access.h"

namespace shiplog::data {

inline constexpr const char* kLogFileName = "shiplog.dat";
inline constexpr const char* kHistoryFileName = "UPSHist.Dat";
inline constexpr const char* kTempFileName = "UPSTemp.Dat";
inline constexpr const char* kBillFileName = "UPSBill.Dat";
inline constexpr const char* kCustomerFileName = "UPSCust.Dat";
inline constexpr int16_t kPageSize = 1024;

// One index a user can pick by number: index n is key n - 1.
struct IndexInfo {
  const char* Name;     // blank-padded to 16 characters, shown as stored
  int16_t KeyNumber;
  int16_t SearchWidth;  // input width of the search dialog
};

// Indexes of the log views; 4 and 5 exist in the history and temporary files only.
inline constexpr IndexInfo kLogIndexes[5] = {
    {"Reference No    ", 0, 11}, {"Receiver Name   ", 1, 30}, {"Receiver Company", 2, 30},
    {"Pickup Record   ", 3, 8},  {"Pickup Date     ", 4, 10},
};

inline constexpr IndexInfo kCustomerIndexes[5] = {
    {"Account No      ", 0, 15}, {"Receiver Name   ", 1, 30}, {"Receiver Company", 2, 30},
    {"Zip Code        ", 3, 8},  {"Phone Number    ", 4, 10},
};

// Each builds its file's spec and creates the file under `name` (normalised in place),
// replacing an existing one; the result is the access layer's status.
int16_t CreateLogFile(RecordAccess& access, std::string& name);       // shiplog.dat
int16_t CreateHistoryFile(RecordAccess& access, std::string& name);   // UPSHist.Dat
int16_t CreateTempFile(RecordAccess& access, std::string& name);      // UPSTemp.Dat
int16_t CreateBillFile(RecordAccess& access, std::string& name);      // UPSBill.Dat
int16_t CreateCustomerFile(RecordAccess& access, std::string& name);  // UPSCust.Dat

}  // namespace shiplog::data
