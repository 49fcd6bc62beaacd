// The parts read through their cross-reference tables, renumbered and written after each other.
#include "platform/printer/pdf_join.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace shiplog::printer {
namespace {

struct Part {
  std::string_view Text;
  int Size = 0;                 // the trailer's /Size: objects 0 .. Size-1
  int Root = 0, Info = 0;       // the catalog and the document information
  int Pages = 0;                // the catalog's page tree
  std::vector<size_t> Offsets;  // by object number; 0: not in use
  size_t XrefAt = 0;
};

// The number after `key` in `text` from `from` ("/Size 14" gives 14), -1 when missing.
long NumberAfter(std::string_view text, std::string_view key, size_t from = 0) {
  size_t at = text.find(key, from);
  if (at == std::string_view::npos) return -1;
  at += key.size();
  while (at < text.size() && (text[at] == ' ' || text[at] == '\n' || text[at] == '\r')) ++at;
  if (at >= text.size() || text[at] < '0' || text[at] > '9') return -1;
  return std::strtol(std::string(text.substr(at, 12)).c_str(), nullptr, 10);
}

bool ReadPart(std::string_view text, Part& part) {
  part.Text = text;
  const size_t start = text.rfind("startxref");
  if (start == std::string_view::npos) return false;
  const long xref = NumberAfter(text, "startxref", start);
  if (xref <= 0 || static_cast<size_t>(xref) >= text.size()) return false;
  part.XrefAt = static_cast<size_t>(xref);
  if (text.substr(part.XrefAt, 4) != "xref") return false;
  const size_t trailer = text.find("trailer", part.XrefAt);
  if (trailer == std::string_view::npos) return false;
  part.Size = static_cast<int>(NumberAfter(text, "/Size", trailer));
  part.Root = static_cast<int>(NumberAfter(text, "/Root", trailer));
  part.Info = static_cast<int>(NumberAfter(text, "/Info", trailer));
  if (part.Size <= 1 || part.Root <= 0 || part.Root >= part.Size) return false;
  // "xref\n0 N\n" then N entries of 20 bytes: "oooooooooo ggggg n\n" (an EOL of two characters).
  size_t line = text.find('\n', part.XrefAt);
  line = line == std::string_view::npos ? line : text.find('\n', line + 1);
  if (line == std::string_view::npos) return false;
  const size_t entries = line + 1;
  if (entries + 20 * static_cast<size_t>(part.Size) > text.size()) return false;
  part.Offsets.assign(static_cast<size_t>(part.Size), 0);
  for (int i = 1; i < part.Size; ++i) {
    std::string_view entry = text.substr(entries + 20 * static_cast<size_t>(i), 20);
    if (entry[17] != 'n') continue;
    part.Offsets[static_cast<size_t>(i)] =
        static_cast<size_t>(std::strtoul(std::string(entry.substr(0, 10)).c_str(), nullptr, 10));
    if (part.Offsets[static_cast<size_t>(i)] >= part.XrefAt) return false;
  }
  if (part.Offsets[static_cast<size_t>(part.Root)] == 0) return false;
  std::string_view catalog = text.substr(part.Offsets[static_cast<size_t>(part.Root)]);
  part.Pages = static_cast<int>(NumberAfter(catalog.substr(0, catalog.find("endobj")), "/Pages"));
  return part.Pages > 0 && part.Pages < part.Size &&
         part.Offsets[static_cast<size_t>(part.Pages)] != 0;
}

// `text` with every "N G R" reference and "N G obj" header renumbered to base + N - 1.
void AppendRenumbered(std::string_view text, int base, std::string& out) {
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    const bool startsNumber = c >= '0' && c <= '9' && (i == 0 || !(text[i - 1] >= '0' && text[i - 1] <= '9'));
    if (startsNumber) {
      size_t j = i;
      while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j;
      // " G R" or " G obj" after the number: a reference or an object's header.
      size_t k = j;
      if (k < text.size() && text[k] == ' ') {
        size_t g = k + 1;
        while (g < text.size() && text[g] >= '0' && text[g] <= '9') ++g;
        if (g > k + 1 && g < text.size() && text[g] == ' ' &&
            (text.substr(g + 1, 1) == "R" || text.substr(g + 1, 3) == "obj")) {
          const long n = std::strtol(std::string(text.substr(i, j - i)).c_str(), nullptr, 10);
          out += std::to_string(base + n - 1);
          i = j;
          continue;
        }
      }
      out.append(text.substr(i, j - i));
      i = j;
      continue;
    }
    out += c;
    ++i;
  }
}

}  // namespace

bool JoinPdfDocuments(const std::vector<std::string>& parts, std::string& joined) {
  if (parts.empty()) return false;
  std::vector<Part> read(parts.size());
  for (size_t k = 0; k < parts.size(); ++k) {
    if (!ReadPart(parts[k], read[k])) return false;
  }
  // Objects 1 and 2 are the new page tree root and catalog; each part's object n is base + n - 1.
  std::vector<int> bases(parts.size());
  int next = 3;
  for (size_t k = 0; k < read.size(); ++k) {
    bases[k] = next;
    next += read[k].Size - 1;
  }
  const int size = next;
  std::vector<size_t> offsets(static_cast<size_t>(size), 0);

  joined.clear();
  // The first part's header: the version line and the binary comment.
  const std::string_view first = read[0].Text;
  size_t headerEnd = first.find('\n');
  headerEnd = headerEnd == std::string_view::npos ? 0 : first.find('\n', headerEnd + 1);
  if (headerEnd == std::string_view::npos) return false;
  joined.append(first.substr(0, headerEnd + 1));

  std::string kids;
  long count = 0;
  for (size_t k = 0; k < read.size(); ++k) {
    const Part& p = read[k];
    // The objects in file order, each up to where the next begins.
    std::vector<std::pair<size_t, int>> order;
    for (int n = 1; n < p.Size; ++n) {
      if (p.Offsets[static_cast<size_t>(n)] != 0) order.push_back({p.Offsets[static_cast<size_t>(n)], n});
    }
    std::sort(order.begin(), order.end());
    for (size_t o = 0; o < order.size(); ++o) {
      const size_t from = order[o].first;
      const size_t to = o + 1 < order.size() ? order[o + 1].first : p.XrefAt;
      const int n = order[o].second;
      std::string_view object = p.Text.substr(from, to - from);
      offsets[static_cast<size_t>(bases[k] + n - 1)] = joined.size();
      const size_t stream = object.find("stream\n");
      const size_t dictEnd = stream == std::string_view::npos ? object.size() : stream;
      std::string dict;
      AppendRenumbered(object.substr(0, dictEnd), bases[k], dict);
      if (n == p.Pages) {
        // The part's page tree under the new root; its page count for the root's.
        const size_t type = dict.find("/Type /Pages");
        if (type == std::string::npos) return false;
        dict.insert(type + 12, "\n   /Parent 1 0 R");
        const long c = NumberAfter(dict, "/Count");
        if (c < 0) return false;
        count += c;
        kids += " " + std::to_string(bases[k] + n - 1) + " 0 R";
      }
      joined += dict;
      joined.append(object.substr(dictEnd));
    }
  }
  offsets[1] = joined.size();
  joined += "1 0 obj\n<< /Type /Pages\n   /Kids [" + kids + " ]\n   /Count " +
            std::to_string(count) + "\n>>\nendobj\n";
  offsets[2] = joined.size();
  joined += "2 0 obj\n<< /Type /Catalog\n   /Pages 1 0 R\n>>\nendobj\n";

  const size_t xref = joined.size();
  joined += "xref\n0 " + std::to_string(size) + "\n0000000000 65535 f \n";
  char entry[32];
  for (int n = 1; n < size; ++n) {
    const size_t at = offsets[static_cast<size_t>(n)];
    std::snprintf(entry, sizeof entry, at ? "%010zu 00000 n \n" : "%010zu 00000 f \n", at);
    joined += entry;
  }
  joined += "trailer\n<< /Size " + std::to_string(size) + "\n   /Root 2 0 R\n";
  if (read[0].Info > 0) joined += "   /Info " + std::to_string(bases[0] + read[0].Info - 1) + " 0 R\n";
  joined += ">>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return true;
}

}  // namespace shiplog::printer
