// The record manager engine: RecordManager::Call over a RecordStore (record_store.h). It owns
// the call (operation codes, biases, key numbers), the position blocks, each open's cursor,
// the transaction bookkeeping and the record locks between position blocks, by the rules of
// record_manager.h; the store owns the rows and whatever other stations see. It never touches
// a back end itself.
#pragma once

#include <memory>

#include "platform/recman/record_manager.h"
#include "platform/recman/record_store.h"

namespace shiplog::recman::engine {

// An engine over `store`; not loaded (every call 20) when `loaded` is false.
std::unique_ptr<RecordManager> MakeEngine(std::unique_ptr<RecordStore> store, bool loaded = true);

}  // namespace shiplog::recman::engine
