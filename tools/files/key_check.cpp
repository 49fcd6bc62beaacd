// The key index walk of the record file utility.
#include "tools/files/key_check.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace shiplog::files {
namespace {

using recman::FileSpec;
using recman::KeySpec;

// A key's bytes in the order the engine sorts them: strings as they are, integers and unsigned
// binary numbers big-endian (integers with the sign bit flipped).
std::string SortForm(const KeySpec& key, const uint8_t* bytes) {
  std::string out(reinterpret_cast<const char*>(bytes), key.Length);
  uint8_t type = (key.Flags & recman::kKeyExtendedType) ? key.Type : recman::kTypeString;
  if (type == recman::kTypeInteger || type == recman::kTypeUnsignedBinary) {
    std::reverse(out.begin(), out.end());
    if (type == recman::kTypeInteger && !out.empty()) out[0] = static_cast<char>(out[0] ^ 0x80);
  }
  return out;
}

bool IsNullKey(const KeySpec& key, const uint8_t* bytes) {
  if (!(key.Flags & recman::kKeyNull)) return false;
  for (size_t i = 0; i < key.Length; ++i) {
    if (bytes[i] != key.NullValue) return false;
  }
  return true;
}

}  // namespace

void CheckKeyIndexes(OpenFile& handle, const FileSpec& spec, std::vector<std::string>& problems) {
  // The reference walk is along the first key without the null flag: it must reach every record.
  // Records are told apart by their bytes, not by Get Position: a position read between two
  // steps would break the engine's running step and make a long walk slow.
  int reference = -1;
  for (size_t k = 0; k < spec.Keys.size(); ++k) {
    if (!(spec.Keys[k].Flags & recman::kKeyNull)) {
      reference = static_cast<int>(k);
      break;
    }
  }
  std::vector<int> order;
  if (reference >= 0) order.push_back(reference);
  for (int k = 0; k < static_cast<int>(spec.Keys.size()); ++k) {
    if (k != reference) order.push_back(k);
  }

  // How many records of each content the reference walk met.
  std::unordered_map<std::string, size_t> records;
  const size_t recordCount = static_cast<size_t>(std::max<int32_t>(spec.RecordCount, 0));
  std::vector<uint8_t> record(spec.RecordLength);
  for (int k : order) {
    const KeySpec& key = spec.Keys[k];
    std::string prefix = "key " + std::to_string(k) + ": ";
    if (key.Position < 1 || key.Position - 1 + key.Length > spec.RecordLength) {
      problems.push_back(prefix + "lies outside the record");
      continue;
    }
    // What this key should reach: all of the reference walk's records less the null-key ones.
    std::unordered_map<std::string, size_t> expected;
    size_t expectedCount = recordCount;
    if (k != reference && reference >= 0) {
      expectedCount = 0;
      for (const auto& [bytes, count] : records) {
        if (IsNullKey(key, reinterpret_cast<const uint8_t*>(bytes.data()) + key.Position - 1)) continue;
        expected.emplace(bytes, count);
        expectedCount += count;
      }
    }
    size_t entries = 0;
    std::string previous;
    int16_t status = handle.Get(recman::kOpGetFirst, k, record);
    // A walk longer than the file (an index that loops) is cut off one entry past the end.
    while (status == recman::kOk && entries <= recordCount) {
      ++entries;
      std::string where = prefix + "entry " + std::to_string(entries) + " ";
      const uint8_t* value = record.data() + key.Position - 1;
      if (std::memcmp(handle.KeyBytes(), value, key.Length) != 0) {
        problems.push_back(where + "has an index value that differs from its record");
      }
      if (IsNullKey(key, value)) problems.push_back(where + "has a null key but is indexed");
      std::string sortForm = SortForm(key, value);
      if (entries > 1) {
        bool unique = !(key.Flags & recman::kKeyDuplicates);
        if (sortForm < previous || (unique && sortForm == previous)) {
          problems.push_back(where + (sortForm == previous ? "repeats a unique key value"
                                                           : "is out of key order"));
        }
      }
      previous = std::move(sortForm);
      std::string bytes(reinterpret_cast<const char*>(record.data()), record.size());
      if (k == reference) {
        ++records[bytes];
      } else if (reference >= 0) {
        auto it = expected.find(bytes);
        if (it == expected.end() || it->second == 0) {
          problems.push_back(where + "is a record key " + std::to_string(reference) +
                             " does not reach, or one indexed twice");
        } else {
          --it->second;
        }
      }
      status = handle.Get(recman::kOpGetNext, k, record);
    }
    if (entries > recordCount && status == recman::kOk) {
      problems.push_back(prefix + "has more entries than the file has records");
      continue;
    }
    if (status != recman::kEndOfFile) {
      problems.push_back(prefix + "reading stopped with " + StatusText(status));
      continue;
    }
    if (k != reference && reference >= 0) {
      size_t missing = 0;
      for (const auto& [bytes, count] : expected) missing += count;
      if (missing) {
        problems.push_back(prefix + "records of key " + std::to_string(reference) +
                           " missing from this index: " + std::to_string(missing));
      }
    }
    if (reference >= 0 && entries != expectedCount) {
      problems.push_back(prefix + std::to_string(entries) + " index entries where " +
                         std::to_string(expectedCount) + " records should be indexed");
    }
  }
}

}  // namespace shiplog::files
