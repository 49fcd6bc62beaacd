// shiplog-files render: a spool file's pages into a PDF or one page into a PNG, the printer type
// and paper as told, and the errors of its arguments and files.
#include "tools/files/render_command.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/printer/page_layout.h"
#include "platform/printer/pdf_test_support.h"
#include "platform/system/temp_dir.h"
#include "tools/files/files_tool.h"

namespace shiplog::files {
namespace {

class RenderCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(tmp_.path().empty());
    // Two pages of an Epson manifest: condensed, then the form feed.
    std::ofstream(tmp_.File("LPT1.prn"), std::ios::binary)
        << "\x0f" "PICKUP RECORD\r\n" << "\x12\x1bP\r\n\f" << "SUMMARY\r\n\f";
  }

  int Run(std::vector<std::string> args) {
    for (std::string& a : args) {
      if (!a.empty() && a[0] == '@') a = tmp_.File(a.substr(1));
    }
    args.insert(args.begin(), "render");
    std::istringstream in;
    out_.str(""), err_.str("");
    return RunShiplogFiles(args, in, out_, err_);
  }

  std::string Read(const std::string& name) {
    std::ifstream in(tmp_.File(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  sys::TempDir tmp_;
  std::ostringstream out_, err_;
};

TEST_F(RenderCommand, ASpoolFileBecomesAPdfOfItsPages) {
  ASSERT_EQ(Run({"@LPT1.prn", "@out.pdf", "--page", "a4"}), kExitOk) << err_.str();
  EXPECT_EQ(out_.str(), tmp_.File("out.pdf") + ": 2 pages (a4)\n");
  const std::string pdf = Read("out.pdf");
  ASSERT_EQ(pdf.substr(0, 5), "%PDF-");
  if (!printer::testing::HavePdfToText()) GTEST_SKIP() << "pdftotext is not installed";
  auto pages = printer::testing::ReadPdfPages(pdf);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_NEAR(pages[0].Height, 842, 0.5);
  const printer::testing::PdfWord* pickup = printer::testing::FindWord(pages[0], "PICKUP");
  ASSERT_NE(pickup, nullptr);
  EXPECT_NEAR(pickup->XMax - pickup->XMin, 6 * printer::kCondensedAdvance, 0.6);  // Epson SI
  EXPECT_NE(printer::testing::FindWord(pages[1], "SUMMARY"), nullptr);

  // Read as no printer type, SI is only skipped: normal pitch.
  ASSERT_EQ(Run({"@LPT1.prn", "@plain.pdf", "--type=0", "--page=letter"}), kExitOk);
  pages = printer::testing::ReadPdfPages(Read("plain.pdf"));
  ASSERT_EQ(pages.size(), 2u);
  pickup = printer::testing::FindWord(pages[0], "PICKUP");
  ASSERT_NE(pickup, nullptr);
  EXPECT_NEAR(pickup->XMax - pickup->XMin, 6 * printer::kNormalAdvance, 0.6);
}

TEST_F(RenderCommand, OnePageAsAPngAndLabelPages) {
  ASSERT_EQ(Run({"@LPT1.prn", "@page2.png", "--png=2", "--page", "label", "--label-lines", "18"}),
            kExitOk)
      << err_.str();
  EXPECT_EQ(out_.str(), tmp_.File("page2.png") + ": page 2 of 2\n");
  const std::string png = Read("page2.png");
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
  EXPECT_EQ(static_cast<unsigned char>(png[22]) * 256 + static_cast<unsigned char>(png[23]),
            450);  // 18 lines, 3 inches at 150 dots per inch
}

TEST_F(RenderCommand, BadArgumentsAndFiles) {
  const struct {
    std::vector<std::string> Args;
    int Code;
    const char* Error;
  } cases[] = {
      {{"@LPT1.prn"}, kExitUsage, "needs FILE and OUT"},
      {{"@LPT1.prn", "@a.pdf", "@b.pdf"}, kExitUsage, "needs FILE and OUT"},
      {{"@LPT1.prn", "@a.pdf", "--type", "9"}, kExitUsage, "--type needs a printer type 0 to 4"},
      {{"@LPT1.prn", "@a.pdf", "--type"}, kExitUsage, "--type needs a printer type 0 to 4"},
      {{"@LPT1.prn", "@a.pdf", "--page", "legal"}, kExitUsage, "--page needs letter, a4 or label"},
      {{"@LPT1.prn", "@a.pdf", "--label-lines", "0"}, kExitUsage,
       "--label-lines needs a number of lines 1 to 999"},
      {{"@LPT1.prn", "@a.png", "--png=3"}, kExitUsage, "has 2 pages, no page 3"},
      {{"@LPT1.prn", "@a.pdf", "--colour"}, kExitUsage, "unknown option \"--colour\""},
      {{"@missing.prn", "@a.pdf"}, kExitFile, "missing.prn: cannot be read"},
      {{"@", "@a.pdf"}, kExitFile, ": cannot be read"},  // a directory
      {{"@LPT1.prn", "@no/such/dir/a.pdf"}, kExitFile, "a.pdf: cannot be written"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Run(c.Args), c.Code) << c.Error;
    EXPECT_NE(err_.str().find(c.Error), std::string::npos) << err_.str();
  }
  EXPECT_FALSE(std::ifstream(tmp_.File("a.pdf")).good());
}

TEST_F(RenderCommand, AnInputWithoutPagesWritesNothing) {
  std::ofstream(tmp_.File("empty.prn"), std::ios::binary);
  // A FIFO with nobody writing to it: read as empty at once, not waited on.
  ASSERT_EQ(::mkfifo(tmp_.File("fifo.prn").c_str(), 0600), 0);
  std::ofstream(tmp_.File("kept.pdf"), std::ios::binary) << "before";
  for (const char* input : {"empty.prn", "fifo.prn"}) {
    for (const std::vector<std::string>& rest :
         {std::vector<std::string>{"@new.pdf"}, {"@new.png", "--png"}, {"@kept.pdf"}}) {
      std::vector<std::string> args{std::string("@") + input};
      args.insert(args.end(), rest.begin(), rest.end());
      EXPECT_EQ(Run(args), kExitProblems) << input << " " << rest[0];
      EXPECT_EQ(err_.str(), "shiplog-files: render: " + tmp_.File(input) +
                                ": no printed pages, nothing written\n");
      EXPECT_EQ(out_.str(), "");
    }
  }
  EXPECT_FALSE(std::ifstream(tmp_.File("new.pdf")).good());
  EXPECT_FALSE(std::ifstream(tmp_.File("new.png")).good());
  EXPECT_EQ(Read("kept.pdf"), "before");
}

}  // namespace
}  // namespace shiplog::files
