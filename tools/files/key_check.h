// The key index check of the record file utility: every key of an open file walked from first
// to last through the engine's plain reads, and compared with the records themselves. It only
// reads; it knows no record layout.
#pragma once

#include <string>
#include <vector>

#include "platform/recman/record_manager.h"
#include "tools/files/record_file.h"

namespace shiplog::files {

// Appends a line to `problems` for each way an index disagrees with the records: an index value
// that differs from the record's bytes at the key's position, a record out of key order or a
// unique value repeated, a record indexed twice, a null-key record that is indexed, a record
// that one key reaches and another does not or reads differently, an index holding more or fewer
// records than it should (all of them for a key without the null flag, the records whose key
// value is not null otherwise), and a walk that stops with a status other than end of file.
// `spec` is the file's spec with its record count.
//
// Memory does not grow with the file: records are told apart by two 64-bit hashes of their
// bytes, and each walk keeps only the count and the sums of those of the records it met. Only
// when a key's sums differ from what the reference key gives it are its records told apart one
// by one, holding at most `recordsPerRound` hashes at a time: a file of more records takes
// more rounds, each walking the reference key and that key again.
constexpr size_t kKeyCheckRecordsPerRound = size_t{1} << 17;
void CheckKeyIndexes(OpenFile& file, const recman::FileSpec& spec,
                     std::vector<std::string>& problems,
                     size_t recordsPerRound = kKeyCheckRecordsPerRound);

}  // namespace shiplog::files
