// The key index walk of the record file utility.
#include "tools/files/key_check.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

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

  std::unordered_map<uint32_t, std::vector<uint8_t>> records;
  const size_t limit = static_cast<size_t>(std::max<int32_t>(spec.RecordCount, 0)) + 1;
  std::vector<uint8_t> record(spec.RecordLength);
  for (int k : order) {
    const KeySpec& key = spec.Keys[k];
    std::string prefix = "key " + std::to_string(k) + ": ";
    if (key.Position < 1 || key.Position - 1 + key.Length > spec.RecordLength) {
      problems.push_back(prefix + "lies outside the record");
      continue;
    }
    std::unordered_set<uint32_t> seen;
    size_t entries = 0;
    std::string previous;
    bool havePrevious = false;
    int16_t status = handle.Get(recman::kOpGetFirst, k, record);
    // A walk longer than the file (an index that loops) is cut off one entry past the end.
    while (status == recman::kOk && entries <= limit) {
      ++entries;
      uint32_t position = 0;
      status = handle.Position(position);
      if (status != recman::kOk) break;
      std::string where = prefix + "record at position " + std::to_string(position) + " ";
      const uint8_t* value = record.data() + key.Position - 1;
      if (!seen.insert(position).second) problems.push_back(where + "is indexed twice");
      if (std::memcmp(handle.KeyBytes(), value, key.Length) != 0) {
        problems.push_back(where + "has an index value that differs from the record");
      }
      if (IsNullKey(key, value)) problems.push_back(where + "has a null key but is indexed");
      std::string sortForm = SortForm(key, value);
      if (havePrevious) {
        bool unique = !(key.Flags & recman::kKeyDuplicates);
        if (sortForm < previous || (unique && sortForm == previous)) {
          problems.push_back(where + (sortForm == previous ? "repeats a unique key value"
                                                           : "is out of key order"));
        }
      }
      previous = std::move(sortForm);
      havePrevious = true;
      if (k == reference) {
        records.emplace(position, record);
      } else if (reference >= 0) {
        auto it = records.find(position);
        if (it == records.end()) {
          problems.push_back(where + "is missing from key " + std::to_string(reference));
        } else if (it->second != record) {
          problems.push_back(where + "reads differently along key " + std::to_string(reference));
        }
      }
      status = handle.Get(recman::kOpGetNext, k, record);
    }
    if (entries > limit) {
      problems.push_back(prefix + "has more entries than the file has records");
      continue;
    }
    if (status != recman::kOk && status != recman::kEndOfFile) {
      problems.push_back(prefix + "reading stopped with " + StatusText(status));
      continue;
    }
    size_t expected = static_cast<size_t>(std::max<int32_t>(spec.RecordCount, 0));
    if (key.Flags & recman::kKeyNull) {
      if (reference < 0) continue;  // nothing to count against
      expected = 0;
      for (const auto& [position, bytes] : records) {
        if (!IsNullKey(key, bytes.data() + key.Position - 1)) ++expected;
      }
    }
    if (entries != expected) {
      problems.push_back(prefix + std::to_string(entries) + " index entries where " +
                         std::to_string(expected) + " records should be indexed");
    }
  }
}

}  // namespace shiplog::files
