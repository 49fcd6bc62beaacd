// Shipping labels: the three label layouts, the label commands and the selection screen.
#include "reports/shipping_labels.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/text.h"
#include "reports/consignee_lines.h"
#include "reports/printer_control.h"
#include "tui/dialogs.h"
#include "tui/progress_line.h"
#include "tui/screen.h"

namespace shiplog::reports {
namespace {

// An empty printed line holds one blank.
constexpr std::string_view kEmptyLine = " ";
// Left margin of the box in label types 0 and 1.
constexpr size_t kBoxMargin = 23;
// The beside-the-box return address of type 2 is five texts of 40 characters.
constexpr size_t kReturnWidth = 40;
// Key buffers of the log book walks: long enough for every key of the log book.
constexpr size_t kKeyBufferLength = 30;
// The log book's indexes go up to 5 in the history.
constexpr int kHighestIndex = 5;

void EmptyLines(PrinterChannel& out, int count) {
  for (int i = 0; i < count; ++i) out.Line(kEmptyLine);
}

std::array<std::string, 3> ReturnAddress(const data::ShipperSetup& setup) {
  return {"From: " + FieldText(setup.ShipperName), std::string(6, ' ') + FieldText(setup.ShipperAddress),
          std::string(6, ' ') + FieldText(setup.ShipperCityStateZip)};
}

// The framed box of 24 characters: the shipper number and the package reference.
std::array<std::string, 5> BoxLines(const data::ShipmentRecord& e, const data::ShipperNumber& number) {
  return {"************************", "*    UPS SHIPPER NO    *",
          "*      " + FieldText(number.Number) + "      *",
          "*  PKG ID #" + FieldText(e.ReferenceNo) + " *", "************************"};
}

// A State of three characters or more is a province name: the label says the country.
bool IsProvinceName(const data::ShipmentRecord& e) { return e.State[2] != ' ' && e.State[2] != '\0'; }

// The attention line (when there is one) and the address block; returns the lines they count.
int AttentionAndAddress(PrinterChannel& out, const data::ShipmentRecord& e) {
  int used = 0;
  const std::string indent(9, ' ');
  if (HasAttentionLine(e)) {
    out.Line(indent + FieldText(e.Attention));
    used += 1;
  }
  out.Line(indent + FieldText(e.Address));
  out.Line(indent + CityStateZip(e) + (IsProvinceName(e) ? " CANADA" : " "));
  // The block counts three lines for its two, so that a label whose content fits takes exactly
  // LabelHeight printed lines with the uncounted opening control line.
  return used + 3;
}

// Everything after the opening control line: the start lines, the body of the label type and
// the feed to the label's height. A label type other than 0, 1 and 2 prints nothing.
void WriteLabel(PrinterChannel& out, const data::ShipmentRecord& e, const data::ShipperSetup& setup,
                const data::ShipperNumber& number) {
  const int type = setup.LabelType;
  if (type < 0 || type > 2) return;
  const int startLine = setup.LabelStartLine;
  const int height = setup.LabelHeight;
  const int16_t options = setup.OptionFlags;
  const bool printReturn = (options & data::kOptionPrintReturn) != 0;
  const std::array<std::string, 3> from = ReturnAddress(setup);
  const std::array<std::string, 5> box = BoxLines(e, number);
  const std::string margin(kBoxMargin, ' ');
  const std::string consignee = std::string(5, ' ') + "To: " + FieldText(e.Company);

  int used = 0;
  if (startLine > 1) {
    EmptyLines(out, startLine);
    used = startLine;
  }
  switch (type) {
    case 0:
      if (printReturn) {
        for (const std::string& line : from) out.Line(line);
        used += 3;
      }
      out.Line(kEmptyLine);
      for (const std::string& line : box) out.Line(margin + line);
      out.Line(kEmptyLine);
      out.Line(consignee);
      used += 8;
      break;
    case 1:
      for (const std::string& line : box) out.Line(margin + line);
      used += 5;
      if (printReturn) {
        for (const std::string& line : from) out.Line(line);
        used += 3;
      }
      EmptyLines(out, 3);
      out.Line(consignee);
      used += 4;
      break;
    default: {
      // The return address in condensed print beside the box, whatever "Print Return" says.
      const std::array<std::string, 5> beside = {
          FieldText(setup.ShipperName), FieldText(setup.ShipperAddress),
          FieldText(setup.ShipperCityStateZip), std::string(kReturnWidth, ' '),
          std::string(kReturnWidth, ' ')};
      for (size_t i = 0; i < box.size(); ++i) {
        out.Control(PrinterPurpose::CondensedPitch, true);
        out.Text(beside[i]);
        out.Control(PrinterPurpose::NormalPitch, true);
        out.Line(" " + box[i]);
      }
      used += 5;
      EmptyLines(out, 2);
      out.Line(consignee);
      used += 3;
      break;
    }
  }
  used += AttentionAndAddress(out, e);
  EmptyLines(out, height - used);
}

int16_t ReadLog(ReportContext& r, int16_t keyNumber, data::ShipmentRecord& into, std::string& key,
                const char* operation) {
  return data::GetRecord(r.Access, r.LogFileName, keyNumber, into, key, "", operation);
}

constexpr std::string_view kPrintingLabel = "Printing label";

void ReadLowestByReference(ReportContext& r) {
  std::string key(kKeyBufferLength, ' ');
  ReadLog(r, 0, r.CurrentEntry, key, "LO");
}

void DrawExplanationBox(ReportContext& r) {
  tui::DrawPickListKeysBox(
      r.Screen, r.MainConfig,
      {.Bottom = 20,
       .Title = kSelectLabelsTitle,
       .Line = kSelectLabelsLine,
       .Hint = {},
       .Keys = {kSelectLabelsKeys[0], kSelectLabelsKeys[1], kSelectLabelsKeys[2]},
       .Actions = {kSelectLabelsActions[0], kSelectLabelsActions[1], kSelectLabelsActions[2]},
       .FirstKeyRow = 17});
}

}  // namespace

bool PrintShippingLabel(ReportContext& r) {
  PrinterChannel out(r.Printers, r.Errors, r.Charts.PrinterSetup, LogicalPrinter::Label,
                     r.Charts.ShipperSetup.LabelHeight);
  out.Open();
  out.Barcode(FieldText(r.CurrentEntry.ReferenceNo));
  out.Control(PrinterPurpose::NormalPitch);
  // A cancelled job sends nothing more: the rest of the label is not composed.
  if (!out.Cancelled()) WriteLabel(out, r.CurrentEntry, r.Charts.ShipperSetup, r.Charts.ShipperNumber);
  out.Close();
  return !out.Cancelled();
}

bool PrintConfirmedLabel(ReportContext& r, bool& confirmed) {
  if (!PrintShippingLabel(r)) return false;
  while (!confirmed) {
    if (tui::AskYesNo(r.Dialogs, kLabelPrintedQuestion) == 1) {
      confirmed = true;
    } else if (!PrintShippingLabel(r)) {
      return false;
    }
  }
  return true;
}

void SelectLabels(ReportContext& r, int indexNumber) {
  const int16_t keyNumber = static_cast<int16_t>(std::clamp(indexNumber, 1, kHighestIndex) - 1);

  // The references in the order of the index, read into a buffer of their own.
  std::vector<std::string> items;
  data::ShipmentRecord scan = data::BlankShipmentRecord();
  std::string key(kKeyBufferLength, ' ');
  for (int16_t status = ReadLog(r, keyNumber, scan, key, "LO"); status == 0;
       status = ReadLog(r, keyNumber, scan, key, "NX")) {
    items.push_back(FieldText(scan.ReferenceNo));
  }

  tui::ScreenConfig whole = tui::WindowAt(r.MainConfig, 1, 1, 25, 80);
  whole.ShadowAttr = 0;
  tui::SaveWindow(r.Screen, whole);
  DrawExplanationBox(r);

  tui::ScreenConfig list = tui::WindowAt(r.MainConfig, 1, 22, 24, 31);
  list.FrameAttr = tui::ColorAttr(6, 0);
  list.TextAttr = tui::ColorAttr(4, 0);
  list.MarkAttr = tui::ColorAttr(4, 7);
  list.ShadowAttr = tui::ColorAttr(8, 0);
  list.ItemNumber = 1;
  // A list that cannot be shown (no memory for its window) returns at once: that counts as
  // Escape, so nothing is printed.
  list.Scan = tui::kKeyEscScan;
  list.Ascii = tui::kKeyEscAscii;
  std::vector<int16_t> marks(items.size(), 0);
  const std::vector<std::string> exitKeys = {"\r", "\x1b"};
  tui::PickList(r.Screen, list, items, marks, exitKeys, {});

  if (list.Scan != tui::kKeyEscScan) {
    bool confirmed = false;
    const int64_t total = std::count_if(marks.begin(), marks.end(), [](int16_t m) { return m != 0; });
    int64_t printed = 0;
    tui::ProgressLine progress(r.Screen, r.MainConfig);
    key.assign(kKeyBufferLength, ' ');
    int16_t status = ReadLog(r, keyNumber, r.CurrentEntry, key, "LO");
    // The walk follows the list; a read that fails ends it, so that no label is printed for an
    // entry the file no longer has.
    for (size_t i = 0; i < marks.size() && status == 0; ++i) {
      if (marks[i] != 0) {
        progress.Show(tui::ProgressText(kPrintingLabel, ++printed, total));
        if (!PrintConfirmedLabel(r, confirmed)) break;
        if (printed < total && progress.StopWanted()) break;
      }
      status = ReadLog(r, keyNumber, r.CurrentEntry, key, "NX");
    }
  }
  tui::RestoreWindow(r.Screen, whole);
}

void ShippingLabels(ReportContext& r) {
  if (tui::AskYesNo(r.Dialogs, kPrintAllLabelsQuestion) == 1) {
    bool confirmed = false;
    // Every entry has a reference number: the file's record count is the run's.
    const int64_t total = data::StatRecordCount(r.Access, r.LogFileName);
    int64_t printed = 0;
    tui::ProgressLine progress(r.Screen, r.MainConfig);
    std::string key(kKeyBufferLength, ' ');
    for (int16_t status = ReadLog(r, 0, r.CurrentEntry, key, "LO"); status == 0;
         status = ReadLog(r, 0, r.CurrentEntry, key, "NX")) {
      progress.Show(tui::ProgressText(kPrintingLabel, ++printed, total));
      // A job cancelled in the run-time error dialog ends the run.
      if (!PrintConfirmedLabel(r, confirmed)) break;
      // Escape stops the run once the label in hand is out, asked first.
      if (printed != total && progress.StopWanted()) break;
    }
  } else {
    SelectLabels(r, r.CurrentIndex);
  }
  ReadLowestByReference(r);
}

void CurrentEntryShippingLabel(ReportContext& r) {
  bool confirmed = false;
  PrintConfirmedLabel(r, confirmed);
}

}  // namespace shiplog::reports
