// Test support for a finalize with another station at work: a forked station that keeps
// entering packages, as the entry form saves them, from before the finalize starts until after
// it ends, one more at every point of the finalize. Tests only.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "data/file_specs.h"
#include "data/record_access.h"
#include "reports/record_manager_error.h"
#include "data/shipment_record.h"
#include "platform/recman/record_manager.h"
#include "platform/recman/station_test_support.h"
#include "reports/day_close_test_support.h"
#include "reports/finalize.h"

namespace shiplog::reports::testing {

// The references of `records`, as a set.
inline std::set<std::string> RefSet(const std::vector<data::ShipmentRecord>& records) {
  const std::vector<std::string> refs = Refs(records);
  return {refs.begin(), refs.end()};
}

// The other station, with the log book open all along on the record manager `makeManager()`
// gives it. It enters packages 5000, 5001, ... telling the parent each number; once 5000 to
// `readyAt` are stored it says 'R', and from then on it stores one more each time the parent
// says 'g' (answering '+' before the number), until the parent says 's'. The parent's side:
// HearReady, then AtEveryPoint on the finalize's options or EnterOne at moments of its own,
// then Stop.
class EnteringStation {
 public:
  EnteringStation(std::function<std::unique_ptr<recman::RecordManager>()> makeManager,
                  int readyAt)
      : station_([makeManager, readyAt](recman::testing::StationChannel& ch) {
          return EnterUntilStopped(ch, *makeManager(), readyAt);
        }) {}

  bool Started() const { return station_.Started(); }

  // Hears the entries stored before the finalize may start, and the station's 'R'.
  void HearReady(int entries) {
    for (int i = 0; i < entries; ++i) ASSERT_TRUE(HearEntry());
    ASSERT_EQ(station_.Hear(), 'R');
  }

  // Has the station store one more entry at every point of the finalize and between batches,
  // so entries arrive while the day is read, copied, removed and closed. Inside a transaction
  // on the log book its insert waits for the commit (85, tried again), so there the finalize
  // goes on and hears of it at the next point.
  void AtEveryPoint(FinalizeOptions& options) {
    options.AtPoint = [this](FinalizePoint point) {
      station_.Say('g');
      ++owed_;
      if (point != FinalizePoint::EntryRemoved) Drain();
    };
  }

  // Has the station store one more entry now, and waits until it is stored.
  void EnterOne() {
    station_.Say('g');
    if (station_.Hear() != '+' || !HearEntry()) ADD_FAILURE() << "the other station stopped";
  }

  // After the finalize: hears the entries still owed and stops the station; its exit code.
  int Stop() {
    Drain();
    station_.Say('s');
    return station_.Wait();
  }

  // The references of every entry the station told of.
  const std::set<std::string>& entered() const { return entered_; }

 private:
  static int EnterUntilStopped(recman::testing::StationChannel& ch,
                               recman::RecordManager& manager, int readyAt) {
    constexpr int16_t kLength = data::kShipmentRecordLength;
    data::RecordAccess a(manager);
    std::string log = data::kLogFileName;
    if (data::OpenRecordFile(a, log, 0, kLength, kLength) != 0) return 10;
    for (int n = 5000;; ++n) {
      data::ShipmentRecord e = Entry(std::to_string(n));
      // As the entry form saves: inserted and read back locked; a busy file is tried again, as
      // the operator's RETURN does.
      bool inserted = false;
      for (;;) {
        std::string key(11, ' ');
        data::InsertAndLock(a, log, 0, e, key, kLength, "NOWAIT", &inserted);
        if (inserted) break;
        if (!reports::IsBusyStatus(a.Status)) return 11;
      }
      // The browse reads the entry shown, which lets go of the lock.
      std::string key = std::to_string(n);
      if (data::GetRecord(a, log, 0, e, key, "", "EQ") != 0) return 12;
      ch.TellNumber(n);
      if (n < readyAt) continue;
      if (n == readyAt) ch.Tell('R');  // a few stored before the finalize starts
      if (ch.Await() == 's') break;
      ch.Tell('+');
    }
    data::CloseAllRecordFiles(a);
    return 0;
  }

  bool HearEntry() {
    int64_t n = 0;
    if (!station_.HearNumber(n)) return false;
    entered_.insert(std::to_string(n));
    return true;
  }

  void Drain() {
    for (; owed_ > 0; --owed_) {
      if (station_.Hear() != '+' || !HearEntry()) ADD_FAILURE() << "the other station stopped";
    }
  }

  recman::testing::OtherStation station_;
  std::set<std::string> entered_;
  int owed_ = 0;
};

}  // namespace shiplog::reports::testing
