// The record manager on memory, for tests: the one engine (record_engine.h) over a store that
// keeps each record file as sorted maps in memory. Files live as long as their site; engines
// made on one site see the same files, without locks between them (one process, no stations).
// It touches no file and no server.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/recman/record_manager.h"

namespace shiplog::recman {

// The record files of one site in memory.
struct MemorySite;
std::shared_ptr<MemorySite> MakeMemorySite();

// The site's record files by the name they were created with, sorted.
std::vector<std::string> MemoryRecordFiles(const MemorySite& site);

std::unique_ptr<RecordManager> MakeMemoryRecordManager(std::shared_ptr<MemorySite> site);

}  // namespace shiplog::recman
