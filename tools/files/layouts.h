// The record files the utility knows by name (shiplog.dat, UPSHist.Dat, UPSTemp.Dat, UPSCust.Dat,
// UPSBill.Dat): the layout of their records as CSV columns and the specification each file is
// created with. The layouts and specifications themselves belong to data/; this module only
// presents them to the utility. No file access.
#pragma once

#include <string>

#include "platform/recman/record_manager.h"
#include "tools/files/record_csv.h"

namespace shiplog::files {

struct KnownFile {
  std::string fileName;  // as the program spells it
  RecordLayout layout;
  recman::FileSpec spec;  // the standard creation specification
};

// The known file of that name (DOS rules: case ignored, blanks around it ignored), or null.
const KnownFile* FindKnownFile(const std::string& name);

}  // namespace shiplog::files
