// The record pager: an open record file read a page at a time along one key, for the screens
// that page through a file (the customer look-up now; label selection, billing history, the
// customer database and reprints). Owns one page of records and the file positions paging needs;
// reads through the record access layer only, never writes, and knows no layout and no screen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "data/record_access.h"

namespace shiplog::data {

// After every call that reads, the file position is that of the last record read: after a page
// read forwards, the last record of the page.
class RecordPager {
 public:
  // Pages of up to `pageSize` records of `recordSize` bytes (at least 4) from the open file
  // `fileName` along key `keyNumber`. The steps read the keys into a buffer of `keyLength`
  // bytes, which must hold the longest key of the file.
  RecordPager(RecordAccess& access, std::string fileName, int16_t keyNumber, int pageSize,
              size_t recordSize, size_t keyLength);

  // The page from `key`: the first record at or after it ("GE"), or when there is none, the
  // last one at or before it ("LE"), then the records after it ("NX") up to a full page.
  // 0, or the status of the failed "LE": then there is no page (Count 0).
  int16_t StartAt(const std::string& key);
  // The first page of the key ("LO", then "NX"); 0 or the status of the failed "LO" (Count 0).
  int16_t StartAtFirst();

  // The next page, only from a full page: the records after the last one shown; when the end
  // of the file comes first, the last full page ("HI", then "PV") instead. False, the page
  // unchanged, when it read no page.
  bool PageDown();
  // The page before: the records before the first one shown; when the start of the file comes
  // first, the first page instead. False, the page unchanged, when it read no page.
  bool PageUp();

  int PageSize() const { return pageSize_; }
  int Count() const { return page_.Count; }
  // The bytes of record n (1 to Count) of the page, in key order; empty for any other n.
  std::span<const uint8_t> Record(int n) const;

  // Where the file goes back to when the caller leaves without a choice: the record at or
  // after `key` along `keyNumber`, which need not be the paging key.
  void KeepReturnPoint(int16_t keyNumber, std::string key);
  // Reads that record ("GE"; the record itself is not kept) and returns the status; 0 and no
  // read without a return point.
  int16_t PutBack();

 private:
  struct Page {
    std::vector<uint8_t> Bytes;
    int Count = 0;
    uint32_t FirstPosition = 0;
    uint32_t LastPosition = 0;
  };
  Page EmptyPage() const;
  RecordBuffer Slot(Page& page, int slot) const;
  int16_t Read(Page& page, int slot, const char* operation);
  uint32_t Position();
  bool PositionOn(uint32_t position);
  void FillForward(Page& page);
  bool FillBackward(Page& page, const char* firstOperation);

  RecordAccess& access_;
  std::string fileName_;
  int16_t keyNumber_;
  int pageSize_;
  size_t recordSize_;
  std::string stepKey_;
  Page page_;
  bool haveReturnPoint_ = false;
  int16_t returnKeyNumber_ = 0;
  std::string returnKey_;
};

// The pager over records of type R.
template <class R>
  requires std::is_trivially_copyable_v<R>
class RecordPagerOf : public RecordPager {
 public:
  RecordPagerOf(RecordAccess& access, std::string fileName, int16_t keyNumber, int pageSize,
                size_t keyLength)
      : RecordPager(access, std::move(fileName), keyNumber, pageSize, sizeof(R), keyLength) {}

  // Record n (1 to Count) of the page; a zeroed record for any other n.
  R Entry(int n) const {
    R record{};
    const std::span<const uint8_t> bytes = Record(n);
    if (!bytes.empty()) std::memcpy(&record, bytes.data(), sizeof(R));
    return record;
  }
};

}  // namespace shiplog::data
