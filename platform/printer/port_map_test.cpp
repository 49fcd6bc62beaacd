// The port map file: the routes its lines give, every kind of line it refuses with its line
// number, and the file missing, unreadable or too large.
#include "platform/printer/port_map.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/system/temp_dir.h"

namespace shiplog::printer {
namespace {

using std::string_literals::operator""s;

std::string RouteText(const PortMap& map) {
  std::string out;
  for (const auto& [port, route] : map.Routes) {
    const char* kind = route.Kind == PortKind::Spool    ? "spool"
                       : route.Kind == PortKind::Device ? "device"
                       : route.Kind == PortKind::Pdf    ? "pdf"
                                                        : "cups";
    out += port + " " + kind + " [" + route.Target + "] line " + std::to_string(route.Line);
    if (route.Render) out += std::string(" render ") + PaperSizeName(route.Paper);
    if (route.Zpl) out += " zpl " + std::to_string(route.Dpi);
    if (route.LabelPaper != PaperSize::Label) out += std::string(" labels ") + PaperSizeName(route.LabelPaper);
    out += "\n";
  }
  return out;
}

TEST(PortMapFormat, TheThreeKindsWithCommentsBlankLinesAndAnySpacing) {
  const std::string text =
      "# where the printers are\n"
      "\n"
      "LPT1 = spool\n"
      "  lpt2=device /dev/usb/lp0   # the label printer\n"
      "\tLpt3\t=\tCUPS\tRawLabelPrinter\t\r\n"
      "   \t  \n"
      "COM1 = Device \"/srv/my printers/dot matrix\"\n"
      "LPT4 = cups Office_Raw-2.b";  // no line end after the last line
  PortMap map = ParsePortMap(text);
  EXPECT_EQ(RouteText(map),
            "COM1 device [/srv/my printers/dot matrix] line 7\n"
            "LPT1 spool [] line 3\n"
            "LPT2 device [/dev/usb/lp0] line 4\n"
            "LPT3 cups [RawLabelPrinter] line 5\n"
            "LPT4 cups [Office_Raw-2.b] line 8\n");
  EXPECT_TRUE(map.Problems.empty());
}

TEST(PortMapFormat, PdfFoldersAndRenderQueuesWithTheirPaper) {
  const std::string text =
      "LPT1 = pdf /srv/shiplog/pdf\n"
      "LPT2 = PDF \"/srv/my pdf files\"   page A4  # blanks inside the folder\n"
      "LPT3 = pdf /srv/pdf Page letter\n"
      "LPT4 = cups Office render\n"
      "LPT5 = cups Office RENDER page a4\r\n"
      "LPT6 = cups Raw\n"
      "LPT7 = pdf /srv/page\n";  // a folder called page is a folder
  PortMap map = ParsePortMap(text);
  EXPECT_EQ(RouteText(map),
            "LPT1 pdf [/srv/shiplog/pdf] line 1 render letter\n"
            "LPT2 pdf [/srv/my pdf files] line 2 render a4\n"
            "LPT3 pdf [/srv/pdf] line 3 render letter\n"
            "LPT4 cups [Office] line 4 render letter\n"
            "LPT5 cups [Office] line 5 render a4\n"
            "LPT6 cups [Raw] line 6\n"
            "LPT7 pdf [/srv/page] line 7 render letter\n");
  EXPECT_TRUE(map.Problems.empty()) << map.Problems[0];
}

TEST(PortMapFormat, ThermalPrintersOnADeviceOrARawQueueTakeZplAtTheirDpi) {
  const std::string text =
      "LPT1 = device /dev/usb/lp0 zpl\n"
      "LPT2 = cups ThermalQueue ZPL dpi 300\n"
      "LPT3 = device \"/dev/my lp\" Zpl DPI 203  # the default said\n"
      "LPT4 = cups Raw\n";
  PortMap map = ParsePortMap(text);
  EXPECT_EQ(RouteText(map),
            "LPT1 device [/dev/usb/lp0] line 1 zpl 203\n"
            "LPT2 cups [ThermalQueue] line 2 zpl 300\n"
            "LPT3 device [/dev/my lp] line 3 zpl 203\n"
            "LPT4 cups [Raw] line 4\n");
  EXPECT_TRUE(map.Problems.empty()) << map.Problems[0];
}

TEST(PortMapFormat, ZplAndDpiWordsThatCannotBeUsedAreNamedWithTheirLine) {
  const struct {
    const char* Line;
    const char* Problem;
  } cases[] = {
      {"LPT2 = device /dev/lp0 dpi 300", "line 2: dpi needs zpl before it"},
      {"LPT2 = cups Q dpi 203", "line 2: dpi needs zpl before it"},
      {"LPT2 = device /dev/lp0 zpl dpi", "line 2: dpi needs 203 or 300"},
      {"LPT2 = cups Q zpl dpi 600", "line 2: \"600\" is no dpi (203 or 300)"},
      {"LPT2 = cups Q zpl dpi 203dpi", "line 2: \"203dpi\" is no dpi (203 or 300)"},
      {"LPT2 = device /dev/lp0 zpl 300", "line 2: \"300\" after zpl (only \"dpi 203\" or \"dpi 300\")"},
      {"LPT2 = cups Q zpl render", "line 2: \"render\" after zpl (only \"dpi 203\" or \"dpi 300\")"},
      {"LPT2 = cups Q zpl dpi 300 x", "line 2: \"x\" after \"dpi 300\""},
      {"LPT2 = cups Q render zpl", "line 2: after render only \"page letter\", \"page a4\" or \"page label4x6\" may follow"},
      {"LPT2 = pdf /srv/pdf zpl", "line 2: \"zpl\" after the pdf folder (quote paths with blanks)"},
      {"LPT2 = spool zpl", "line 2: spool takes nothing after it"},
      {"LPT2 = device zpl", "line 2: device path \"zpl\" is not absolute"},
      {"LPT2 = cups zpl;x zpl", "line 2: \"zpl;x\" is no CUPS queue name"},
  };
  for (const auto& c : cases) {
    PortMap map = ParsePortMap(std::string("LPT1 = cups First\n") + c.Line + "\nLPT3 = spool\n");
    ASSERT_EQ(map.Problems.size(), 1u) << c.Line;
    EXPECT_EQ(map.Problems[0], c.Problem) << c.Line;
    EXPECT_EQ(RouteText(map), "LPT1 cups [First] line 1\nLPT3 spool [] line 3\n") << c.Line;
  }
}

// label4x6 puts the label printer's jobs on 4 x 6 pages; the reports stay on letter.
TEST(PortMapFormat, Label4x6PagesForThePdfAndRenderDestinations) {
  const std::string text =
      "LPT1 = pdf /srv/labels page label4x6\n"
      "LPT2 = cups Zebra render PAGE Label4X6\n"
      "LPT3 = pdf \"/srv/my labels\" page label4x6\n"
      "LPT4 = cups Zebra page label4x6\n"
      "LPT5 = device /dev/usb/lp0 page label4x6\n"
      "LPT6 = pdf /srv/labels page label4x6 a4\n";
  PortMap map = ParsePortMap(text);
  EXPECT_EQ(RouteText(map),
            "LPT1 pdf [/srv/labels] line 1 render letter labels label4x6\n"
            "LPT2 cups [Zebra] line 2 render letter labels label4x6\n"
            "LPT3 pdf [/srv/my labels] line 3 render letter labels label4x6\n");
  EXPECT_EQ(map.Problems, (std::vector<std::string>{
                              "line 4: page needs render before it",
                              "line 5: \"page label4x6\" after the device path (quote paths with blanks)",
                              "line 6: \"a4\" after \"page label4x6\""}));
}

TEST(PortMapFormat, AnEmptyTextOrOnlyCommentsRouteNothing) {
  for (const char* text : {"", "\n", "\r\n", "# LPT1 = device /dev/lp0\n", "\xEF\xBB\xBF", "  #\n\n"}) {
    PortMap map = ParsePortMap(text);
    EXPECT_TRUE(map.Routes.empty()) << text;
    EXPECT_TRUE(map.Problems.empty()) << text;
  }
}

TEST(PortMapFormat, AByteOrderMarkBeforeTheFirstLineIsSkipped) {
  PortMap map = ParsePortMap("\xEF\xBB\xBFLPT1 = cups Q\n");
  EXPECT_EQ(RouteText(map), "LPT1 cups [Q] line 1\n");
  EXPECT_TRUE(map.Problems.empty());
}

TEST(PortMapFormat, LinesThatCannotBeUsedAreNamedByNumberAndRouteNothing) {
  const struct {
    std::string Line;
    const char* Problem;  // for the line as line 2, after a good line 1
  } cases[] = {
      {"LPT2 device /dev/lp0", "line 2: no \"=\" after the port name"},
      {"= spool", "line 2: no port name before \"=\""},
      {"LPT 2 = spool", "line 2: \"LPT 2\" is no port name"},
      {"LPT\t2 = spool", "line 2: \"LPT 2\" is no port name"},  // a tab shows as a blank
      {"../etc = spool", "line 2: \"../etc\" is no port name"},
      {"/dev/lp0 = spool", "line 2: \"/dev/lp0\" is no port name"},
      {"LPT123456 = spool", "line 2: \"LPT123456\" is no port name"},
      {"$(reboot) = spool", "line 2: \"$(reboot)\" is no port name"},
      {"LPT2 =", "line 2: nothing after \"=\" (spool, device, cups or pdf)"},
      {"LPT2 = pdf out", "line 2: pdf folder \"out\" is not absolute"},
      {"LPT2 = pdf", "line 2: pdf needs the path of a folder"},
      {"LPT2 = pdf page a4", "line 2: pdf needs the path of a folder"},
      {"LPT2 = pdf /srv/pdf page legal", "line 2: \"legal\" is no paper (letter, a4 or label4x6)"},
      {"LPT2 = pdf /srv/pdf page label", "line 2: \"label\" is no paper (letter, a4 or label4x6)"},
      {"LPT2 = cups Q page a4", "line 2: page needs render before it"},
      {"LPT2 = cups Q render a4", "line 2: after render only \"page letter\", \"page a4\" or \"page label4x6\" may follow"},
      {"LPT2 = cups Q render page", "line 2: after render only \"page letter\", \"page a4\" or \"page label4x6\" may follow"},
      {"LPT2 = cups Q render page a4 x", "line 2: after render only \"page letter\", \"page a4\" or \"page label4x6\" may follow"},
      {"LPT2 = cups Q render page label", "line 2: \"label\" is no paper (letter, a4 or label4x6)"},
      {"LPT2 = cups q;rm render", "line 2: \"q;rm\" is no CUPS queue name"},
      {"LPT2 = shell lpr", "line 2: unknown kind \"shell\" (spool, device, cups or pdf)"},
      {"LPT2 = spool print/LPT2.prn", "line 2: spool takes nothing after it"},
      {"LPT2 = device", "line 2: device needs the path of the device file"},
      {"LPT2 = device /dev/lp0 extra", "line 2: \"extra\" after the device path (quote paths with blanks)"},
      {"LPT2 = device /srv/my printers/lp", "line 2: \"printers/lp\" after the device path (quote paths with blanks)"},
      {"LPT2 = device \"/srv/my lp", "line 2: no closing \" after \"/srv/my lp\""},
      {"LPT2 = device \"/srv/lp\"x", "line 2: no blank after the closing \""},
      {"LPT2 = device \"\"", "line 2: device needs the path of the device file"},
      {"LPT2 = device \"lp 0\"", "line 2: device path \"lp 0\" is not absolute"},
      {"LPT2 = pdf /tmp page a4 extra", "line 2: \"extra\" after \"page a4\""},
      {"LPT2 = pdf /tmp extra", "line 2: \"extra\" after the pdf folder (quote paths with blanks)"},
      {"LPT2 = pdf /srv/my pdf files page a4", "line 2: \"pdf files page a4\" after the pdf folder (quote paths with blanks)"},
      {"LPT2 = pdf /tmp page", "line 2: page needs a paper (letter, a4 or label4x6)"},
      {"LPT2 = device   # nothing", "line 2: device needs the path of the device file"},
      {"LPT2 = device dev/usb/lp0", "line 2: device path \"dev/usb/lp0\" is not absolute"},
      {"LPT2 = device ./lp0", "line 2: device path \"./lp0\" is not absolute"},
      {"LPT2 = device ~/lp0", "line 2: device path \"~/lp0\" is not absolute"},
      {"LPT2 = device relative/and/a/very/long/path/to/it",
       "line 2: device path \"relative/and/a/very/long...\" is not absolute"},
      {"LPT2 = cups", "line 2: cups needs the name of a queue"},
      {"LPT2 = cups two words", "line 2: \"two words\" is no CUPS queue name"},
      {"LPT2 = cups q;rm", "line 2: \"q;rm\" is no CUPS queue name"},
      {"LPT2 = cups q/../x", "line 2: \"q/../x\" is no CUPS queue name"},
      {"LPT2 = cups $(id)", "line 2: \"$(id)\" is no CUPS queue name"},
      {"LPT2 = cups caf\xC3\xA9", "line 2: \"caf\xC3\xA9\" is no CUPS queue name"},
      {"LPT2 = cups " + std::string(128, 'q'),
       "line 2: \"qqqqqqqqqqqqqqqqqqqqqqqq...\" is no CUPS queue name"},
      {"LPT2 = device /dev/lp\x01", "line 2: a control character in the line"},
      {"LPT2 = cups Q\0"s, "line 2: a control character in the line"},
      {"LPT2 = cups Q\x7F", "line 2: a control character in the line"},
      {"LPT2 = cups Q\rX", "line 2: a control character in the line"},
      {"LPT1 = device /dev/lp1", "line 2: LPT1 is mapped on line 1 already"},
      {"lpt1 = spool", "line 2: LPT1 is mapped on line 1 already"},
  };
  for (const auto& c : cases) {
    PortMap map = ParsePortMap("LPT1 = cups First\n" + c.Line + "\nLPT3 = spool\n");
    ASSERT_EQ(map.Problems.size(), 1u) << c.Line;
    EXPECT_EQ(map.Problems[0], c.Problem) << c.Line;
    // The lines around it still count; the refused line routes nothing, so its port spools.
    EXPECT_EQ(RouteText(map), "LPT1 cups [First] line 1\nLPT3 spool [] line 3\n") << c.Line;
  }
}

TEST(PortMapFormat, TheLongestQueueNameIsTaken) {
  PortMap map = ParsePortMap("LPT1 = cups " + std::string(127, 'Q'));
  EXPECT_TRUE(map.Problems.empty());
  ASSERT_EQ(map.Routes.count("LPT1"), 1u);
  EXPECT_EQ(map.Routes.at("LPT1").Target, std::string(127, 'Q'));
}

TEST(PortMapFormat, EveryBadLineIsReportedInOrder) {
  PortMap map = ParsePortMap("x\n\n# c\nLPT1 = spool\nLPT2 = fax\r\nLPT1 = spool\n");
  ASSERT_EQ(map.Problems.size(), 3u);
  EXPECT_EQ(map.Problems[0], "line 1: no \"=\" after the port name");
  EXPECT_EQ(map.Problems[1], "line 5: unknown kind \"fax\" (spool, device, cups or pdf)");
  EXPECT_EQ(map.Problems[2], "line 6: LPT1 is mapped on line 4 already");
}

TEST(PortMapFile, NoFileIsNoProblem) {
  sys::MemoryFileSystem dir;
  PortMap map = LoadPortMap(dir);
  EXPECT_TRUE(map.Routes.empty());
  EXPECT_TRUE(map.Problems.empty());
}

TEST(PortMapFile, TheFileIsFoundInAnyCaseOnDisk) {
  sys::TempDir tmp;
  ASSERT_FALSE(tmp.path().empty());
  std::ofstream(tmp.File("ports.map"), std::ios::binary) << "LPT2 = device /dev/usb/lp0\nbad\n";
  auto dir = sys::MakePosixFileSystem(tmp.path());
  PortMap map = LoadPortMap(*dir);
  EXPECT_EQ(RouteText(map), "LPT2 device [/dev/usb/lp0] line 1\n");
  ASSERT_EQ(map.Problems.size(), 1u);
  EXPECT_EQ(map.Problems[0], "line 2: no \"=\" after the port name");
}

TEST(PortMapFile, AFileThatCannotBeReadOrIsTooLargeIsOneProblemAndRoutesNothing) {
  sys::MemoryFileSystem denied;
  denied.SetContents("PORTS.MAP", "LPT1 = cups Q\n");
  denied.FailOpens(sys::kErrPermissionDenied);
  PortMap map = LoadPortMap(denied);
  EXPECT_TRUE(map.Routes.empty());
  ASSERT_EQ(map.Problems.size(), 1u);
  EXPECT_EQ(map.Problems[0], "PORTS.MAP: Permission denied");

  sys::MemoryFileSystem large;
  large.SetContents("PORTS.MAP", "LPT1 = cups Q\n" + std::string(kMaxPortMapBytes, '#'));
  map = LoadPortMap(large);
  EXPECT_TRUE(map.Routes.empty());
  ASSERT_EQ(map.Problems.size(), 1u);
  EXPECT_EQ(map.Problems[0], "PORTS.MAP: larger than 65536 bytes");

  sys::MemoryFileSystem justFits;  // the limit itself is still read
  justFits.SetContents("PORTS.MAP", "LPT1 = cups Q\n" + std::string(kMaxPortMapBytes - 14, '#'));
  map = LoadPortMap(justFits);
  EXPECT_EQ(RouteText(map), "LPT1 cups [Q] line 1\n");
  EXPECT_TRUE(map.Problems.empty());
}

TEST(PortMapFile, AFolderCalledPortsMapIsAProblem) {
  sys::TempDir tmp;
  ASSERT_FALSE(tmp.path().empty());
  std::filesystem::create_directory(tmp.File("PORTS.MAP"));
  auto dir = sys::MakePosixFileSystem(tmp.path());
  PortMap map = LoadPortMap(*dir);
  EXPECT_TRUE(map.Routes.empty());
  ASSERT_EQ(map.Problems.size(), 1u);
  EXPECT_EQ(map.Problems[0], "PORTS.MAP: Path/File access error");
}

}  // namespace
}  // namespace shiplog::printer
