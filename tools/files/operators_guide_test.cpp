// The operator's guide (docs/guide/README.md) and its key card (docs/guide/keycard.txt, printed
// as docs/guide/keycard.pdf) stay true of the program: the card is one letter page of printer
// bytes for printer type none, renders to one page that reads back as its lines (the committed
// PDF too), lists exactly the program's menus and log book keys, and every text the guide or the
// card quotes is one the program itself holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/main_menu.h"
#include "core/text.h"
#include "platform/printer/page_layout.h"
#include "platform/printer/pdf_test_support.h"
#include "platform/system/temp_dir.h"
#include "tools/files/files_tool.h"
#include "tui/screen.h"

namespace shiplog::files {
namespace {

namespace fs = std::filesystem;

const std::string kGuideDir = std::string(SHIPLOG_SOURCE_DIR) + "/docs/guide";

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The card's lines as printed: the bytes before the form feed, cut at CR LF.
std::vector<std::string> CardLines() {
  std::string bytes = ReadAll(kGuideDir + "/keycard.txt");
  if (!bytes.empty() && bytes.back() == '\f') bytes.pop_back();
  std::vector<std::string> lines;
  for (size_t at = 0; at < bytes.size();) {
    const size_t end = bytes.find("\r\n", at);
    if (end == std::string::npos) break;
    lines.push_back(bytes.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  return {std::istream_iterator<std::string>(in), {}};
}

std::string Joined(const std::vector<std::string>& words) {
  std::string s;
  for (const std::string& w : words) s += (s.empty() ? "" : " ") + w;
  return s;
}

// The printed lines of a one-page PDF, top to bottom, each as its words joined by one blank.
std::vector<std::string> PdfLines(const printer::testing::PdfPage& page) {
  std::vector<printer::testing::PdfWord> words = page.Words;
  std::sort(words.begin(), words.end(), [](const auto& a, const auto& b) {
    return std::abs(a.YMin - b.YMin) > 3 ? a.YMin < b.YMin : a.XMin < b.XMin;
  });
  std::vector<std::string> lines;
  double lineTop = -100;
  for (const auto& w : words) {
    if (std::abs(w.YMin - lineTop) > 3) {
      lines.emplace_back();
      lineTop = w.YMin;
    }
    lines.back() += (lines.back().empty() ? "" : " ") + w.Text;
  }
  return lines;
}

// The card's lines that print something, as PdfLines gives them back.
std::vector<std::string> CardPrintedLines() {
  std::vector<std::string> lines;
  for (const std::string& line : CardLines()) {
    if (!Words(line).empty()) lines.push_back(Joined(Words(line)));
  }
  return lines;
}

TEST(KeyCard, IsOneLetterPageOfPlainPrinterBytes) {
  const std::string bytes = ReadAll(kGuideDir + "/keycard.txt");
  ASSERT_FALSE(bytes.empty());
  // Printer type none: text and line ends only, the page ended by one form feed.
  ASSERT_EQ(bytes.back(), '\f');
  EXPECT_EQ(bytes.find('\f'), bytes.size() - 1);
  ASSERT_GE(bytes.size(), 3u);
  EXPECT_EQ(bytes.substr(bytes.size() - 3), "\r\n\f");
  for (size_t i = 0; i + 1 < bytes.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c == '\r') {
      EXPECT_EQ(bytes[i + 1], '\n') << "a CR without its LF at byte " << i;
    } else if (c == '\n') {
      EXPECT_EQ(bytes[i - 1], '\r') << "an LF without its CR at byte " << i;
    } else {
      EXPECT_TRUE(c >= 0x20 && c < 0x7f) << "byte " << int{c} << " at " << i;
    }
  }
  const std::vector<std::string> lines = CardLines();
  const printer::PageLayout letter = printer::EmptyLayout({.PrinterType = 0, .Paper = printer::PaperSize::Letter});
  EXPECT_LE(lines.size(), static_cast<size_t>(letter.LinesPerPage));
  // The widest line that fits at 10 characters an inch right of the margin.
  const size_t columns = static_cast<size_t>((letter.Width - letter.MarginLeft) / printer::kNormalAdvance);
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_LE(lines[i].size(), std::min<size_t>(columns, 80)) << "line " << i + 1 << " is wider than the page";
    EXPECT_TRUE(lines[i].empty() || lines[i].back() != ' ') << "line " << i + 1 << " ends in a blank";
  }
}

TEST(KeyCard, RendersToOnePageThatReadsBackAsItsLines) {
  if (!printer::testing::HavePdfToText()) GTEST_SKIP() << "pdftotext is not installed";
  sys::TempDir tmp;
  ASSERT_FALSE(tmp.path().empty());
  // The command the guide's build runs to make keycard.pdf.
  std::istringstream in;
  std::ostringstream out, err;
  ASSERT_EQ(RunShiplogFiles({"render", kGuideDir + "/keycard.txt", tmp.File("keycard.pdf"), "--type", "0",
                             "--page", "letter"},
                            in, out, err),
            kExitOk)
      << err.str();
  EXPECT_EQ(out.str(), tmp.File("keycard.pdf") + ": 1 page (letter)\n");

  const std::vector<std::string> expected = CardPrintedLines();
  ASSERT_FALSE(expected.empty());
  for (const std::string& pdf : {tmp.File("keycard.pdf"), kGuideDir + "/keycard.pdf"}) {
    SCOPED_TRACE(pdf);
    const std::vector<printer::testing::PdfPage> pages = printer::testing::ReadPdfPages(ReadAll(pdf));
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_NEAR(pages[0].Width, 612, 0.5);
    EXPECT_NEAR(pages[0].Height, 792, 0.5);
    EXPECT_EQ(PdfLines(pages[0]), expected);
  }
}

// The card's section that starts with `heading`, up to the next empty line.
std::vector<std::string> CardSection(const std::string& heading) {
  std::vector<std::string> section;
  bool in = false;
  for (const std::string& line : CardLines()) {
    if (line == heading) {
      in = true;
    } else if (in && line.empty()) {
      break;
    } else if (in) {
      section.push_back(line);
    }
  }
  return section;
}

TEST(KeyCard, ListsExactlyTheProgramsMenus) {
  // "Title: item, item," with the items going on on indented lines.
  std::vector<std::pair<std::string, std::vector<std::string>>> card;
  std::string items;
  auto flush = [&] {
    if (card.empty()) return;
    std::string rest = items;
    for (size_t comma; (comma = rest.find(", ")) != std::string::npos; rest = rest.substr(comma + 2)) {
      card.back().second.push_back(rest.substr(0, comma));
    }
    if (!rest.empty()) card.back().second.push_back(rest);
  };
  for (const std::string& line : CardSection("THE MENUS")) {
    const std::string text = Joined(Words(line));
    const size_t colon = line.find(':');
    if (line.size() > 2 && line[2] != ' ' && colon != std::string::npos) {
      flush();
      card.push_back({line.substr(2, colon - 2), {}});
      items = Joined(Words(line.substr(colon + 1)));
    } else {
      items += " " + text;
    }
  }
  flush();

  const std::vector<app::MenuColumn>& menu = app::MainMenu();
  ASSERT_EQ(card.size(), menu.size());
  for (size_t c = 0; c < menu.size(); ++c) {
    EXPECT_EQ(card[c].first, menu[c].Title.Text);
    std::vector<std::string> program;
    for (const auto& item : menu[c].Items) program.push_back(item.Text);
    EXPECT_EQ(card[c].second, program) << menu[c].Title.Text;
  }
}

TEST(KeyCard, ItsLogBookKeysAreTheProgramsShortcuts) {
  std::vector<int> cardKeys;
  const std::regex key(R"((^|\s)F(10|[1-9])\s)");
  for (const std::string& line : CardSection("THE LOG BOOK SCREEN")) {
    for (auto it = std::sregex_iterator(line.begin(), line.end(), key); it != std::sregex_iterator(); ++it) {
      cardKeys.push_back(tui::kKeyF1Scan - 1 + std::stoi((*it)[2].str()));
    }
  }
  std::vector<int> program;
  for (const app::Shortcut& s : app::MainMenuShortcuts()) program.push_back(s.Scan);
  std::sort(cardKeys.begin(), cardKeys.end());
  std::sort(program.begin(), program.end());
  EXPECT_EQ(cardKeys, program);
}

// Every source and screen file of the program, tests left out, as one text.
std::string ProgramTexts() {
  std::string all;
  for (const char* folder : {"app", "tui", "setup", "reports", "customers", "history", "charges", "data",
                             "platform", "core", "screens"}) {
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(std::string(SHIPLOG_SOURCE_DIR) + "/" + folder)) {
      const std::string name = e.path().filename().string();
      const std::string ext = e.path().extension().string();
      if (!e.is_regular_file() || name.find("_test") != std::string::npos) continue;
      if (ext == ".cpp" || ext == ".h" || ext == ".screen") all += ReadAll(e.path().string()) + "\n";
    }
  }
  return all;
}

// The pieces of a quoted text that the program must hold word for word: a quote is cut at "..."
// (text the guide leaves out), at numbers (the figures of an example: an entry number, a count)
// and at file names (PORTS.MAP: the program fills them in as it fills in numbers), each piece
// without the blanks around it; the " (Y/N)?" that every question gets is the question box's
// own. A quote that a line break of the guide cuts reads with one blank there.
std::vector<std::string> QuotedPieces(std::string quote) {
  constexpr std::string_view kQuestionMark = " (Y/N)?";
  if (quote.size() > kQuestionMark.size() && quote.ends_with(kQuestionMark)) {
    quote.resize(quote.size() - kQuestionMark.size());
  }
  static const std::regex lineBreak(R"(\n\s*)");
  quote = std::regex_replace(quote, lineBreak, " ");
  std::vector<std::string> pieces;
  static const std::regex cut(R"(\.\.\.|\b[A-Za-z0-9_]+\.[A-Za-z]{3}\b|[0-9][0-9,.-]*[0-9]|[0-9])");
  for (std::sregex_token_iterator it(quote.begin(), quote.end(), cut, -1), end; it != end; ++it) {
    const std::string piece = Trim(it->str());
    if (piece.size() >= 4) pieces.push_back(piece);
  }
  return pieces;
}

TEST(OperatorsGuide, EveryQuotedTextIsTheProgramsOwn) {
  const std::string program = ProgramTexts();
  ASSERT_NE(program.find(" (Y/N)?"), std::string::npos);
  int quotes = 0;
  for (const std::string file : {"README.md", "keycard.txt"}) {
    const std::string text = ReadAll(kGuideDir + "/" + file);
    ASSERT_FALSE(text.empty()) << file;
    static const std::regex quoted("\"([^\"]+)\"");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), quoted); it != std::sregex_iterator(); ++it) {
      ++quotes;
      for (const std::string& piece : QuotedPieces((*it)[1].str())) {
        EXPECT_NE(program.find(piece), std::string::npos)
            << file << " quotes \"" << (*it)[1].str() << "\": the program has no \"" << piece << "\"";
      }
    }
  }
  EXPECT_GT(quotes, 100);
}

}  // namespace
}  // namespace shiplog::files
