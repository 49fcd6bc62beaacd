// The record files the utility knows by name (shiplog.dat, UPSHist.Dat, UPSTemp.Dat, UPSCust.Dat,
// UPSBill.Dat): which of the data layer's record layouts each holds and how each is created. The
// layouts and creation specs belong to data/; this module only points at them and never copies
// or changes them.
#pragma once

#include <cstdint>
#include <string>

#include "data/field_table.h"
#include "data/record_access.h"

namespace shiplog::files {

struct KnownFile {
  std::string fileName;                // as the program spells it
  const data::RecordLayout* layout;    // the data layer's own; never null
  // Creates the file with its standard spec through the record access layer
  // (normalising `name`, replacing a file of that name); the access layer's status.
  int16_t (*create)(data::RecordAccess& access, std::string& name);
};

// The known file of that name (DOS rules: case ignored, blanks around it ignored), or null.
const KnownFile* FindKnownFile(const std::string& name);

}  // namespace shiplog::files
