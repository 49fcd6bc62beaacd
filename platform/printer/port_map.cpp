// Reading the port map: one line at a time, every line checked before it routes a port.
#include "platform/printer/port_map.h"

#include <memory>
#include <vector>

#include "core/text.h"
#include "platform/printer/printer_port.h"
#include "platform/system/runtime_errors.h"

namespace shiplog::printer {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// A word of the line as a problem text shows it: quoted, cut short so that the text fits the
// start-up warning.
std::string Quoted(std::string_view word) {
  constexpr size_t kShown = 24;
  std::string shown(word.substr(0, kShown));
  for (char& c : shown) {
    if (c == '\t') c = ' ';  // the only control byte a line may hold
  }
  return "\"" + shown + (word.size() > kShown ? "...\"" : "\"");
}

bool IsQueueName(std::string_view name) {
  if (name.empty() || name.size() > kMaxCupsQueueLength) return false;
  for (char c : name) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              c == '_' || c == '.' || c == '-';
    if (!ok) return false;
  }
  return true;
}

// The words of `s`, split at blanks and tabs.
std::vector<std::string_view> Words(std::string_view s) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && IsBlank(s[i])) ++i;
    size_t start = i;
    while (i < s.size() && !IsBlank(s[i])) ++i;
    if (i > start) words.push_back(s.substr(start, i - start));
  }
  return words;
}

// The path of a device or pdf line, one word or a double-quoted path with blanks inside, and
// the words after it: "" and `path` and `after` set, or the problem.
std::string TakePath(std::string_view target, std::string_view& path, std::string_view& after) {
  if (!target.empty() && target.front() == '"') {
    const size_t close = target.find('"', 1);
    if (close == std::string_view::npos) return "no closing \" after " + Quoted(target.substr(1));
    path = target.substr(1, close - 1);
    after = TrimBlanks(target.substr(close + 1));
    if (!after.empty() && !IsBlank(target[close + 1])) return "no blank after the closing \"";
    return "";
  }
  size_t end = 0;
  while (end < target.size() && !IsBlank(target[end])) ++end;
  path = target.substr(0, end);
  after = TrimBlanks(target.substr(end));
  return "";
}

// The papers a page word names: letter and a4 for reports, label4x6 for the label printer.
constexpr const char* kPapers = "(letter, a4 or label4x6)";

// The paper of a page word taken into `route`: true, or false for a word that names none.
bool TakePaperWord(std::string_view word, PortRoute& route) {
  PaperSize size;
  if (!ParsePaperSize(word, size) || size == PaperSize::Label) return false;
  if (size == PaperSize::Label4x6) {
    route.LabelPaper = size;
  } else {
    route.Paper = size;
  }
  return true;
}

// What may follow a pdf folder: nothing, or "page letter", "page a4" or "page label4x6", taken
// into `route`.
std::string TakePaper(std::string_view after, PortRoute& route) {
  if (after.empty()) return "";
  const std::vector<std::string_view> words = Words(after);
  if (ToUpper(words[0]) != "PAGE") {
    return Quoted(after) + " after the pdf folder (quote paths with blanks)";
  }
  if (words.size() == 1) return std::string("page needs a paper ") + kPapers;
  if (words.size() > 2) {
    return Quoted(after.substr(static_cast<size_t>(words[2].data() - after.data()))) + " after \"page " +
           std::string(words[1]) + "\"";
  }
  if (!TakePaperWord(words[1], route)) return Quoted(words[1]) + " is no paper " + kPapers;
  return "";
}

// What may follow a device path or a raw queue's name, `words` from the zpl or dpi word on:
// "zpl", then nothing or "dpi 203" or "dpi 300", taken into `route`.
std::string TakeZpl(const std::vector<std::string_view>& words, PortRoute& route) {
  if (ToUpper(words[0]) != "ZPL") return "dpi needs zpl before it";
  if (words.size() > 1 && ToUpper(words[1]) != "DPI") {
    return Quoted(words[1]) + " after zpl (only \"dpi 203\" or \"dpi 300\")";
  }
  int dpi = kZplDefaultDpi;
  if (words.size() == 2) return "dpi needs 203 or 300";
  if (words.size() > 2) {
    if (words[2] != "203" && words[2] != "300") return Quoted(words[2]) + " is no dpi (203 or 300)";
    if (words.size() > 3) return Quoted(words[3]) + " after \"dpi " + std::string(words[2]) + "\"";
    dpi = words[2] == "300" ? 300 : 203;
  }
  route.Zpl = true;
  route.Dpi = dpi;
  return "";
}

bool IsZplWord(std::string_view word) {
  const std::string upper = ToUpper(word);
  return upper == "ZPL" || upper == "DPI";
}

// The route of one line, or the reason it has none ("" with nothing to route: a blank line).
struct LineResult {
  bool Routes = false;
  std::string Port;
  PortRoute Route;
  std::string Problem;
};

LineResult ReadLine(std::string_view line) {
  LineResult r;
  if (size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
  for (char c : line) {
    unsigned char u = static_cast<unsigned char>(c);
    if ((u < 0x20 && c != '\t') || u == 0x7F) {
      r.Problem = "a control character in the line";
      return r;
    }
  }
  line = TrimBlanks(line);
  if (line.empty()) return r;
  size_t eq = line.find('=');
  if (eq == std::string_view::npos) {
    r.Problem = "no \"=\" after the port name";
    return r;
  }
  std::string_view portText = TrimBlanks(line.substr(0, eq));
  if (portText.empty()) {
    r.Problem = "no port name before \"=\"";
    return r;
  }
  if (CheckPortName(portText, r.Port) != sys::kErrNone) {
    r.Problem = Quoted(portText) + " is no port name";
    return r;
  }
  std::string_view rest = TrimBlanks(line.substr(eq + 1));
  size_t wordEnd = 0;
  while (wordEnd < rest.size() && !IsBlank(rest[wordEnd])) ++wordEnd;
  std::string kind = ToUpper(rest.substr(0, wordEnd));
  std::string_view target = TrimBlanks(rest.substr(wordEnd));
  if (kind.empty()) {
    r.Problem = "nothing after \"=\" (spool, device, cups or pdf)";
  } else if (kind == "SPOOL") {
    if (!target.empty()) r.Problem = "spool takes nothing after it";
    r.Route.Kind = PortKind::Spool;
  } else if (kind == "DEVICE") {
    // The operator's own device file: absolute, so that it never depends on where the program
    // was started.
    r.Route.Kind = PortKind::Device;
    std::string_view path, after;
    r.Problem = TakePath(target, path, after);
    if (!r.Problem.empty()) return r;
    if (path.empty()) {
      r.Problem = "device needs the path of the device file";
    } else if (path.front() != '/') {
      r.Problem = "device path " + Quoted(path) + " is not absolute";
    } else if (!after.empty() && IsZplWord(Words(after)[0])) {
      r.Problem = TakeZpl(Words(after), r.Route);
    } else if (!after.empty()) {
      r.Problem = Quoted(after) + " after the device path (quote paths with blanks)";
    }
    target = path;
  } else if (kind == "CUPS") {
    // The queue name, then "render" and its "page PAPER".
    r.Route.Kind = PortKind::Cups;
    std::vector<std::string_view> words = Words(target);
    const std::string second = words.size() > 1 ? ToUpper(words[1]) : "";
    if (second == "RENDER" || second == "PAGE") {
      target = words[0];
      r.Route.Render = second == "RENDER";
      if (second == "PAGE") {
        r.Problem = "page needs render before it";
      } else if (words.size() != 2 && (words.size() != 4 || ToUpper(words[2]) != "PAGE")) {
        r.Problem = "after render only \"page letter\", \"page a4\" or \"page label4x6\" may follow";
      } else if (words.size() == 4 && !TakePaperWord(words[3], r.Route)) {
        r.Problem = Quoted(words[3]) + " is no paper " + kPapers;
      }
    } else if (words.size() > 1 && IsZplWord(words[1])) {
      target = words[0];
      r.Problem = TakeZpl({words.begin() + 1, words.end()}, r.Route);
    }
    if (!r.Problem.empty()) return r;
    if (target.empty()) {
      r.Problem = "cups needs the name of a queue";
    } else if (!IsQueueName(target)) {
      r.Problem = Quoted(target) + " is no CUPS queue name";
    }
  } else if (kind == "PDF") {
    // The operator's own folder, absolute for the same reason as a device file.
    r.Route.Kind = PortKind::Pdf;
    r.Route.Render = true;
    std::string_view path, after;
    r.Problem = TakePath(target, path, after);
    if (!r.Problem.empty()) return r;
    // "pdf page a4": the paper without a folder.
    if (ToUpper(path) == "PAGE" && target.front() != '"') {
      r.Problem = "pdf needs the path of a folder";
      return r;
    }
    r.Problem = TakePaper(after, r.Route);
    if (!r.Problem.empty()) return r;
    if (path.empty()) {
      r.Problem = "pdf needs the path of a folder";
    } else if (path.front() != '/') {
      r.Problem = "pdf folder " + Quoted(path) + " is not absolute";
    }
    target = path;
  } else {
    r.Problem = "unknown kind " + Quoted(rest.substr(0, wordEnd)) +
                " (spool, device, cups or pdf)";
  }
  if (!r.Problem.empty()) return r;
  r.Route.Target = std::string(target);
  r.Routes = true;
  return r;
}

}  // namespace

PortMap ParsePortMap(std::string_view text) {
  PortMap map;
  // A byte order mark left by an editor is no part of the first line.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  int lineNo = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    LineResult r = ReadLine(line);
    std::string where = "line " + std::to_string(lineNo) + ": ";
    if (!r.Problem.empty()) {
      map.Problems.push_back(where + r.Problem);
      continue;
    }
    if (!r.Routes) continue;
    auto [it, inserted] = map.Routes.try_emplace(r.Port, r.Route);
    if (!inserted) {
      // The first line stands: a later one must not quietly move a port the operator set.
      map.Problems.push_back(where + r.Port + " is mapped on line " +
                             std::to_string(it->second.Line) + " already");
      continue;
    }
    it->second.Line = lineNo;
  }
  return map;
}

PortMap LoadPortMap(sys::FileSystem& dataDir) {
  PortMap map;
  auto fail = [&map](const std::string& why) {
    map.Problems.push_back(std::string(kPortMapFileName) + ": " + why);
    return map;
  };
  std::unique_ptr<sys::File> file;
  int err = dataDir.Open(kPortMapFileName, false, file);
  if (err == sys::kErrFileNotFound) return map;
  if (err != sys::kErrNone) return fail(sys::RuntimeErrorText(err));
  uint64_t size = 0;
  err = file->Size(size);
  if (err != sys::kErrNone) return fail(sys::RuntimeErrorText(err));
  if (size > kMaxPortMapBytes) return fail("larger than " + std::to_string(kMaxPortMapBytes) + " bytes");
  std::string text(static_cast<size_t>(size), '\0');
  size_t got = 0;
  err = file->ReadAt(0, text.data(), text.size(), got);
  if (err != sys::kErrNone) return fail(sys::RuntimeErrorText(err));
  text.resize(got);
  return ParsePortMap(text);
}

}  // namespace shiplog::printer
