// The key index walk of the record file utility.
#include "tools/files/key_check.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string_view>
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

// A record's bytes as two independent 64-bit hashes: records are told apart by their bytes,
// and a walk keeps only these sums, never the records, so the check's memory does not grow with
// the file.
struct Digest {
  uint64_t a = 0;
  uint64_t b = 0;
};

Digest DigestOf(const std::vector<uint8_t>& record) {
  Digest d;
  d.a = std::hash<std::string_view>{}(
      std::string_view(reinterpret_cast<const char*>(record.data()), record.size()));
  uint64_t h = 14695981039346656037ull;  // FNV-1a
  for (uint8_t byte : record) h = (h ^ byte) * 1099511628211ull;
  d.b = h;
  return d;
}

// A multiset of records as the count and the sums of their digests: the same records in any
// order give the same tally, another multiset (one record more, less or changed) another.
struct Tally {
  uint64_t count = 0;
  uint64_t a = 0;
  uint64_t b = 0;
  void Add(const Digest& d) {
    ++count;
    a += d.a;
    b += d.b;
  }
  bool operator==(const Tally&) const = default;
};

// The records of one key's walk from first to last, cut off one entry past the record count
// (an index that loops), each handed to `each` with its place in the walk. The status the walk
// ended with: end of file, another failure, or 0 when it was cut off.
int16_t Walk(OpenFile& handle, int k, size_t recordCount, std::vector<uint8_t>& record,
             const std::function<void(size_t entry)>& each) {
  size_t entries = 0;
  int16_t status = handle.Get(recman::kOpGetFirst, k, record);
  while (status == recman::kOk && entries <= recordCount) {
    each(++entries);
    status = handle.Get(recman::kOpGetNext, k, record);
  }
  return status;
}

// A problem of one key at one entry of its walk.
struct EntryProblem {
  size_t entry;
  std::string text;
};

}  // namespace

void CheckKeyIndexes(OpenFile& handle, const FileSpec& spec, std::vector<std::string>& problems,
                     size_t recordsPerRound) {
  recordsPerRound = std::max<size_t>(recordsPerRound, 1);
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
  auto inside = [&](const KeySpec& key) {
    return key.Position >= 1 && key.Position - 1 + key.Length <= spec.RecordLength;
  };

  // What each key should reach: the reference walk's records less those with a null key there.
  std::vector<Tally> expected(spec.Keys.size());
  bool referenceWalked = false;
  const size_t recordCount = static_cast<size_t>(std::max<int32_t>(spec.RecordCount, 0));
  std::vector<uint8_t> record(spec.RecordLength);
  auto reachable = [&](int k) {
    const KeySpec& key = spec.Keys[k];
    return !IsNullKey(key, record.data() + key.Position - 1);
  };

  for (int k : order) {
    const KeySpec& key = spec.Keys[k];
    std::string prefix = "key " + std::to_string(k) + ": ";
    if (!inside(key)) {
      problems.push_back(prefix + "lies outside the record");
      continue;
    }
    const bool compared = k != reference && reference >= 0;
    std::vector<EntryProblem> found;
    Tally walked;
    size_t entries = 0;
    std::string previous;
    const int16_t status = Walk(handle, k, recordCount, record, [&](size_t entry) {
      entries = entry;
      std::string where = prefix + "entry " + std::to_string(entry) + " ";
      const uint8_t* value = record.data() + key.Position - 1;
      if (std::memcmp(handle.KeyBytes(), value, key.Length) != 0) {
        found.push_back({entry, where + "has an index value that differs from its record"});
      }
      if (IsNullKey(key, value)) found.push_back({entry, where + "has a null key but is indexed"});
      std::string sortForm = SortForm(key, value);
      if (entry > 1) {
        bool unique = !(key.Flags & recman::kKeyDuplicates);
        if (sortForm < previous || (unique && sortForm == previous)) {
          found.push_back({entry, where + (sortForm == previous ? "repeats a unique key value"
                                                                : "is out of key order")});
        }
      }
      previous = std::move(sortForm);
      const Digest d = DigestOf(record);
      if (k == reference) {
        for (size_t other = 0; other < spec.Keys.size(); ++other) {
          if (static_cast<int>(other) != k && inside(spec.Keys[other]) && reachable(static_cast<int>(other))) {
            expected[other].Add(d);
          }
        }
      } else if (compared) {
        walked.Add(d);
      }
    });
    if (k == reference) referenceWalked = true;

    // The tallies differ: the records are told apart in rounds of a bounded number of digests,
    // each round walking the reference key and this one again for its share of the digests.
    size_t missing = 0;
    if (compared && !(walked == expected[k])) {
      const size_t rounds =
          std::max<size_t>(1, (std::max(walked.count, expected[k].count) + recordsPerRound - 1) / recordsPerRound);
      for (size_t round = 0; round < rounds; ++round) {
        std::unordered_map<uint64_t, size_t> left;
        if (referenceWalked) {
          Walk(handle, reference, recordCount, record, [&](size_t) {
            if (!reachable(k)) return;
            const uint64_t a = DigestOf(record).a;
            if (a % rounds == round) ++left[a];
          });
        }
        Walk(handle, k, recordCount, record, [&](size_t entry) {
          const uint64_t a = DigestOf(record).a;
          if (a % rounds != round) return;
          auto it = left.find(a);
          if (it == left.end() || it->second == 0) {
            found.push_back({entry, prefix + "entry " + std::to_string(entry) + " is a record key " +
                                        std::to_string(reference) + " does not reach, or one indexed twice"});
          } else {
            --it->second;
          }
        });
        for (const auto& [a, count] : left) missing += count;
      }
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const EntryProblem& x, const EntryProblem& y) { return x.entry < y.entry; });
    for (EntryProblem& p : found) problems.push_back(std::move(p.text));

    if (entries > recordCount && status == recman::kOk) {
      problems.push_back(prefix + "has more entries than the file has records");
      continue;
    }
    if (status != recman::kEndOfFile) {
      problems.push_back(prefix + "reading stopped with " + StatusText(status));
      continue;
    }
    if (compared && missing) {
      problems.push_back(prefix + "records of key " + std::to_string(reference) +
                         " missing from this index: " + std::to_string(missing));
    }
    const size_t expectedCount = compared ? static_cast<size_t>(expected[k].count) : recordCount;
    if (reference >= 0 && entries != expectedCount) {
      problems.push_back(prefix + std::to_string(entries) + " index entries where " +
                         std::to_string(expectedCount) + " records should be indexed");
    }
  }
}

}  // namespace shiplog::files
