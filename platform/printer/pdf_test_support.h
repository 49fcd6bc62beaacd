// Test support for the rendered pages: the words of a PDF with their boxes, as poppler's
// `pdftotext -bbox` reads them (Debian package poppler-utils), and the pages' sizes; and the
// running of such a tool (RunTool). Tests only; runs pdftotext without a shell, on files in its
// own temporary directory.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/temp_dir.h"

namespace shiplog::printer::testing {

inline constexpr const char* kPdfToText = "/usr/bin/pdftotext";

struct PdfWord {
  std::string Text;
  double XMin = 0, YMin = 0, XMax = 0, YMax = 0;  // points, from the page's top left
};

struct PdfPage {
  double Width = 0, Height = 0;
  std::vector<PdfWord> Words;
};

inline bool HavePdfToText() { return ::access(kPdfToText, X_OK) == 0; }

// Runs `program` with `args` (without a shell) and waits for it: its exit status, or -1 when it
// could not be started or did not exit. With `output`, its standard output goes to that file
// and its standard error to /dev/null.
inline int RunTool(const char* program, const std::vector<std::string>& args, const std::string& output = "") {
  std::vector<char*> argv{const_cast<char*>(program)};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = ::fork();
  if (pid == 0) {
    if (!output.empty()) {
      const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int null = ::open("/dev/null", O_WRONLY);
      if (fd < 0 || null < 0) ::_exit(127);
      ::dup2(fd, 1);
      ::dup2(null, 2);
    }
    ::execv(program, argv.data());
    ::_exit(127);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// A word as printed: pdftotext writes it as HTML text, with its five entities.
inline std::string HtmlText(std::string text) {
  for (const auto& [entity, c] : {std::pair{"&quot;", "\""}, {"&apos;", "'"}, {"&lt;", "<"}, {"&gt;", ">"},
                                  {"&amp;", "&"}}) {
    for (size_t at = 0; (at = text.find(entity, at)) != std::string::npos; ++at) {
      text.replace(at, std::string_view(entity).size(), c);
    }
  }
  return text;
}

// The pages of `pdf`; empty when pdftotext cannot read it. The words are the text printed.
inline std::vector<PdfPage> ReadPdfPages(const std::string& pdf) {
  std::vector<PdfPage> pages;
  sys::TempDir tmp(false, "shiplog-pdf");
  if (tmp.path().empty()) return pages;
  const std::string in = tmp.File("in.pdf"), out = tmp.File("out.html");
  std::ofstream(in, std::ios::binary) << pdf;
  if (RunTool(kPdfToText, {"-q", "-bbox", in, out}) != 0) return pages;
  std::ifstream file(out, std::ios::binary);
  const std::string html(std::istreambuf_iterator<char>(file), {});
  static const std::regex tag(
      R"re(<page width="([0-9.]+)" height="([0-9.]+)">|<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), tag); it != std::sregex_iterator();
       ++it) {
    const std::smatch& m = *it;
    if (m[1].matched) {
      pages.push_back({std::atof(m[1].str().c_str()), std::atof(m[2].str().c_str()), {}});
    } else if (!pages.empty()) {
      pages.back().Words.push_back({HtmlText(m[7].str()), std::atof(m[3].str().c_str()),
                                    std::atof(m[4].str().c_str()), std::atof(m[5].str().c_str()),
                                    std::atof(m[6].str().c_str())});
    }
  }
  return pages;
}

// The first word `text` of a page, nullptr when there is none.
inline const PdfWord* FindWord(const PdfPage& page, const std::string& text) {
  for (const PdfWord& w : page.Words) {
    if (w.Text == text) return &w;
  }
  return nullptr;
}

}  // namespace shiplog::printer::testing
