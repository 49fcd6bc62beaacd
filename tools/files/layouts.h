// The record files the utility knows by name (shiplog.dat, UPSHist.Dat, UPSTemp.Dat, UPSCust.Dat,
// UPSBill.Dat): the layout of their records as CSV columns and how each is created. The layouts
// and creation specs belong to data/; this module only presents them to the utility
// and never changes them.
#pragma once

#include <cstdint>
#include <string>

#include "data/record_access.h"
#include "tools/files/record_csv.h"

namespace shiplog::files {

struct KnownFile {
  std::string fileName;  // as the program spells it
  RecordLayout layout;   // from the data layer's field table
  // Creates the file with its standard spec through the record access layer
  // (normalising `name`, replacing a file of that name); the access layer's status.
  int16_t (*create)(data::RecordAccess& access, std::string& name);
};

// The known file of that name (DOS rules: case ignored, blanks around it ignored), or null.
const KnownFile* FindKnownFile(const std::string& name);

// The utility's view of one of the data layer's layouts ("ShipmentRecord" ...); an empty layout
// (record length 0) when there is none of that name.
RecordLayout LayoutFromData(const char* layoutName);

}  // namespace shiplog::files
