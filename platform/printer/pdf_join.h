// Joining PDF documents as cairo's PDF surface writes them (PDF 1.5 with a classic cross-reference
// table, no object streams) into one whose pages are theirs in order: every document's objects
// renumbered after the ones before, its page tree hung under one new page tree root, a new
// catalog. Stream data is copied as it is; only the objects' dictionaries are rewritten. Pure
// value code, for the page renderer's parts (pdf_render.h).
#pragma once

#include <string>
#include <vector>

namespace shiplog::printer {

// The documents `parts` (at least one) as one document in `joined`: true, or false when a part
// is not laid out as expected (no cross-reference table, no catalog or page tree found).
bool JoinPdfDocuments(const std::vector<std::string>& parts, std::string& joined);

}  // namespace shiplog::printer
