// The record pager.
#include "data/record_pager.h"

#include <algorithm>

namespace shiplog::data {

RecordPager::RecordPager(RecordAccess& access, std::string fileName, int16_t keyNumber,
                         int pageSize, size_t recordSize, size_t keyLength)
    : access_(access), fileName_(std::move(fileName)), keyNumber_(keyNumber),
      pageSize_(std::max(1, pageSize)), recordSize_(std::max<size_t>(recordSize, 4)),
      stepKey_(keyLength, ' '), page_(EmptyPage()) {}

RecordPager::Page RecordPager::EmptyPage() const {
  Page page;
  page.Bytes.assign(static_cast<size_t>(pageSize_) * recordSize_, 0);
  return page;
}

RecordBuffer RecordPager::Slot(Page& page, int slot) const {
  return {page.Bytes.data() + static_cast<size_t>(slot) * recordSize_, recordSize_};
}

int16_t RecordPager::Read(Page& page, int slot, const char* operation) {
  return GetRecord(access_, fileName_, keyNumber_, Slot(page, slot), stepKey_, "", operation);
}

uint32_t RecordPager::Position() {
  uint32_t position = 0;
  GetPosition(access_, fileName_, position);
  return position;
}

// The file back on a remembered record of the page, along the paging key.
bool RecordPager::PositionOn(uint32_t position) {
  std::vector<uint8_t> scratch(recordSize_, 0);
  std::memcpy(scratch.data(), &position, sizeof position);
  return GetDirect(access_, fileName_, keyNumber_, RecordBuffer{scratch.data(), scratch.size()},
                   stepKey_, "") == 0;
}

// Slot 0 already read: its position, then "NX" up to a full page.
void RecordPager::FillForward(Page& page) {
  page.Count = 1;
  page.FirstPosition = page.LastPosition = Position();
  while (page.Count < pageSize_ && Read(page, page.Count, "NX") == 0) {
    ++page.Count;
    page.LastPosition = Position();
  }
}

// Up to a page read backwards into the last slot and down ("PV" after the first operation);
// a shorter run is moved up so that the page starts at slot 0. False when the first read fails.
bool RecordPager::FillBackward(Page& page, const char* firstOperation) {
  int slot = pageSize_ - 1;
  if (Read(page, slot, firstOperation) != 0) return false;
  page.LastPosition = page.FirstPosition = Position();
  while (slot > 0 && Read(page, slot - 1, "PV") == 0) {
    --slot;
    page.FirstPosition = Position();
  }
  page.Count = pageSize_ - slot;
  if (slot > 0) {
    const size_t from = static_cast<size_t>(slot) * recordSize_;
    std::copy(page.Bytes.begin() + static_cast<std::ptrdiff_t>(from), page.Bytes.end(), page.Bytes.begin());
  }
  return true;
}

int16_t RecordPager::StartAt(const std::string& key) {
  Page page = EmptyPage();
  std::string k = key;
  int16_t status = GetRecord(access_, fileName_, keyNumber_, Slot(page, 0), k, "", "GE");
  if (status != 0) {
    k = key;
    status = GetRecord(access_, fileName_, keyNumber_, Slot(page, 0), k, "", "LE");
  }
  if (status != 0) {
    page_ = EmptyPage();
    return status;
  }
  FillForward(page);
  page_ = std::move(page);
  return 0;
}

int16_t RecordPager::StartAtFirst() {
  Page page = EmptyPage();
  const int16_t status = Read(page, 0, "LO");
  if (status != 0) {
    page_ = EmptyPage();
    return status;
  }
  FillForward(page);
  page_ = std::move(page);
  return 0;
}

bool RecordPager::PageDown() {
  if (page_.Count != pageSize_ || !PositionOn(page_.LastPosition)) return false;
  Page page = EmptyPage();
  while (page.Count < pageSize_ && Read(page, page.Count, "NX") == 0) {
    const uint32_t position = Position();
    if (page.Count == 0) page.FirstPosition = position;
    page.LastPosition = position;
    ++page.Count;
  }
  if (page.Count < pageSize_) {
    // The end of the file came first: the last full page instead.
    page = EmptyPage();
    if (!FillBackward(page, "HI")) return false;
  }
  page_ = std::move(page);
  return true;
}

bool RecordPager::PageUp() {
  if (page_.Count == 0 || !PositionOn(page_.FirstPosition)) return false;
  Page page = EmptyPage();
  // A page of the records before the first one shown, from the last slot down.
  int filled = 0;
  for (int slot = pageSize_ - 1; slot >= 0; --slot) {
    if (Read(page, slot, "PV") != 0) break;
    page.FirstPosition = Position();
    if (filled == 0) page.LastPosition = page.FirstPosition;
    ++filled;
  }
  if (filled < pageSize_) {
    // The start of the file came first: the first page instead.
    page = EmptyPage();
    if (Read(page, 0, "LO") != 0) return false;
    FillForward(page);
  } else {
    page.Count = pageSize_;
  }
  page_ = std::move(page);
  return true;
}

std::span<const uint8_t> RecordPager::Record(int n) const {
  if (n < 1 || n > page_.Count) return {};
  return {page_.Bytes.data() + static_cast<size_t>(n - 1) * recordSize_, recordSize_};
}

void RecordPager::KeepReturnPoint(int16_t keyNumber, std::string key) {
  haveReturnPoint_ = true;
  returnKeyNumber_ = keyNumber;
  returnKey_ = std::move(key);
}

int16_t RecordPager::PutBack() {
  if (!haveReturnPoint_) return 0;
  std::vector<uint8_t> scratch(recordSize_, 0);
  std::string key = returnKey_;
  return GetRecord(access_, fileName_, returnKeyNumber_, RecordBuffer{scratch.data(), scratch.size()},
                   key, "", "GE");
}

}  // namespace shiplog::data
