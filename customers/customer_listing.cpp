// The customer listing, the mailing labels and the label stock setup window.
#include "customers/customer_listing.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "core/money.h"
#include "core/print_mask.h"
#include "core/text.h"
#include "data/chart_files.h"
#include "data/file_specs.h"
#include "data/record_access.h"
#include "reports/printer_control.h"
#include "reports/runtime_error.h"
#include "tui/dialogs.h"
#include "tui/form.h"
#include "tui/progress_line.h"
#include "tui/screen.h"

namespace shiplog::customers {
namespace {

using reports::LogicalPrinter;
using reports::PrinterChannel;
using reports::PrinterPurpose;

constexpr size_t kListingKeyBuffer = 30;
constexpr size_t kLabelKeyBuffer = 15;
constexpr int kHighestCustomerIndex = 5;
// Two printed lines a customer; a new page once more than 50 are on the page.
constexpr int kListingLinesPerPage = 50;
constexpr int kLabelSlots = 4;
// End of file from the record manager.
constexpr int16_t kStatusEndOfFile = 9;

std::string B(size_t n) { return std::string(n, ' '); }

int16_t ReadCustomer(reports::ReportContext& r, int16_t keyNumber, data::CustomerRecord& into,
                     size_t keyLength, const char* operation) {
  std::string name = data::kCustomerFileName;
  std::string key(keyLength, ' ');
  return data::GetRecord(r.Access, name, keyNumber, into, key, "", operation);
}

// The customers of UPSCust.Dat for a progress line: one Stat, no pass over the file. An index
// that leaves out customers without its key lists fewer; the line then ends short of it.
int64_t CountCustomers(reports::ReportContext& r) {
  std::string name = data::kCustomerFileName;
  return data::StatRecordCount(r.Access, name);
}

void ListingHeader(PrinterChannel& out, reports::ReportContext& r, const std::string& today, int page) {
  const data::ShipperSetup& s = r.Charts.ShipperSetup;
  out.Line(B(68) + std::string(kListingTitle));
  out.Line(FieldText(s.ShipperName) + B(67) + "SHIPPER NUMBER " + FieldText(r.Charts.ShipperNumber.Number));
  out.Line(FieldText(s.ShipperAddress) + B(73) + "RUN DATE " + today);
  out.Line(FieldText(s.ShipperCityStateZip) + B(85) + PrintUsingInt("PAGE ##", page));
  out.Line(" ");
  out.Line("Number" + B(9) + "Customer/Attn" + B(18) + "Company/Name" + B(19) + "Address" + B(24) +
           "Zone" + B(2) + "Res");
  out.Line(B(2) + "City" + B(17) + "State/Province" + B(17) + "Zip");
  out.Line(std::string(132, '-'));
}

void ListingCustomer(PrinterChannel& out, const data::CustomerRecord& c) {
  const bool residential = (c.CustomerFlags & data::kCustomerResidential) != 0;
  out.Line(FieldText(c.AccountNo) + " " + FieldText(c.Company) + " " + FieldText(c.Attention) + " " +
           FieldText(c.Address) + " " + PrintUsingInt("####   ", c.Zone) + (residential ? "Y" : "N"));
  out.Line(B(2) + FieldText(c.City) + B(2) + FieldText(c.State) + B(2) + FieldText(c.Zip));
}

bool CompanyPresent(const data::CustomerRecord& c) {
  if (c.Company[0] == '\0') return false;
  return !IsAllBlanks(FieldText(c.Company));
}

// One slot's part of label line `line` (0 to 3), exactly `width` characters.
std::string SlotLine(const data::CustomerRecord& c, int line, int width) {
  const std::string pad = B(static_cast<size_t>(width) - 30);
  const bool company = CompanyPresent(c);
  switch (line) {
    case 0:
      return FieldText(c.Attention) + pad;
    case 1:
      return (company ? FieldText(c.Company) : FieldText(c.Address)) + pad;
    case 2:
      return company ? FieldText(c.Address) + pad : LabelCityLine(c, width);
    default:
      return company ? LabelCityLine(c, width) : B(static_cast<size_t>(width));
  }
}

void LabelRow(PrinterChannel& out, const std::array<data::CustomerRecord, kLabelSlots>& slots,
              const data::LabelSetup& stock) {
  for (int line = 0; line < 4; ++line) {
    std::string text = B(static_cast<size_t>(stock.LeftOffset));
    for (int s = 0; s < stock.LabelsAcross; ++s) text += SlotLine(slots[s], line, stock.LabelWidth);
    out.Line(text + " ");
  }
  for (int i = 4; i < stock.LabelLines; ++i) out.Line(" ");
}

// Characters other than printable ones shown as blanks (a zip never entered is zero bytes).
std::string Shown(std::string text) {
  for (char& ch : text) {
    if (static_cast<unsigned char>(ch) < 0x20) ch = ' ';
  }
  return text;
}

void ClearWholeScreen(tui::Screen& screen) {
  tui::PrintAt(screen, B(static_cast<size_t>(term::kRows) * term::kColumns), 1, 1, 0x07);
}

int16_t& SetupValue(data::LabelSetup& setup, int field) {
  switch (field) {
    case 0: return setup.LabelsAcross;
    case 1: return setup.LabelLines;
    case 2: return setup.LabelWidth;
    default: return setup.LeftOffset;
  }
}

constexpr std::array<std::array<int, 2>, 4> kSetupRanges = {{{1, 4}, {5, 12}, {30, 60}, {0, 10}}};

// The label setup window's four whole numbers, edited at column 50 of rows 4 to 7 (Up, Down,
// Enter, Esc and F10 end a field), typed light grey on black and left black on grey. The
// window has no help line.
constexpr tui::FormStyle kLabelSetupStyle{.EditFg = 7, .EditBg = 0, .FinalFg = 0, .FinalBg = 7,
                                          .HelpRow = 0};

std::span<const tui::FormField> LabelSetupFields() {
  static const std::array<tui::FormField, 4> fields = [] {
    const size_t offsets[4] = {offsetof(data::LabelSetup, LabelsAcross),
                               offsetof(data::LabelSetup, LabelLines),
                               offsetof(data::LabelSetup, LabelWidth),
                               offsetof(data::LabelSetup, LeftOffset)};
    std::array<tui::FormField, 4> f{};
    for (size_t i = 0; i < f.size(); ++i) {
      f[i].Row = 4 + static_cast<int>(i);
      f[i].Column = 50;
      f[i].Width = 3;
      f[i].Kind = tui::FieldKind::Money;
      f[i].Store = tui::Int16At(offsets[i]);
      f[i].ExitFlags = tui::kFlagsForm;
      f[i].Minimum = MoneyFromDollars(kSetupRanges[i][0]);
      f[i].Maximum = MoneyFromDollars(kSetupRanges[i][1]);
    }
    return f;
  }();
  return fields;
}

}  // namespace

data::LabelSetup LabelSetupInRange(const data::LabelSetup& setup) {
  data::LabelSetup out = setup;
  for (int f = 0; f < 4; ++f) {
    int16_t& v = SetupValue(out, f);
    v = static_cast<int16_t>(std::clamp<int>(v, kSetupRanges[f][0], kSetupRanges[f][1]));
  }
  return out;
}

std::string LabelCityLine(const data::CustomerRecord& c, int width) {
  std::string line = TrimRight(FieldText(c.City)) + ", " + TrimRight(FieldText(c.State)) + "  " +
                     FieldText(c.Zip) + B(static_cast<size_t>(std::max(width, 0)));
  line.resize(static_cast<size_t>(std::max(width, 0)));
  return line;
}

void PrintCustomerListing(reports::ReportContext& r, int index, data::CustomerRecord& buffer) {
  const int16_t keyNumber = static_cast<int16_t>(std::clamp(index, 1, kHighestCustomerIndex) - 1);
  const std::string today = tui::TodayDate(r.Screen);
  PrinterChannel out(r.Printers, r.Errors, r.Charts.PrinterSetup, LogicalPrinter::Standard);
  out.Open();
  out.Control(PrinterPurpose::CondensedPitch);
  int page = 1;
  int lines = 0;
  ListingHeader(out, r, today, page);
  const int64_t total = CountCustomers(r);
  int64_t printed = 0;
  tui::ProgressLine progress(r.Screen, r.MainConfig);
  // An index that has no customer at all prints its header only: the buffer then holds a
  // customer of an earlier read, which is not one of this listing.
  int16_t status = ReadCustomer(r, keyNumber, buffer, kListingKeyBuffer, "LO");
  while (status == 0) {
    progress.Show(tui::ProgressText("Printing customer", ++printed, total));
    ListingCustomer(out, buffer);
    lines += 2;
    if (lines > kListingLinesPerPage) {
      out.FormFeed();
      ++page;
      ListingHeader(out, r, today, page);
      lines = 0;
    }
    // Escape stops the listing after the customer in hand, asked first; it ends as a whole
    // listing does.
    if (out.Cancelled() || (printed != total && progress.StopWanted())) break;
    status = ReadCustomer(r, keyNumber, buffer, kListingKeyBuffer, "NX");
  }
  out.Control(PrinterPurpose::NormalPitch);
  out.FormFeed();
  out.Close();
}

void PrintCustomerListing(reports::ReportContext& r, int index) {
  data::CustomerRecord buffer = data::BlankCustomerRecord();
  PrintCustomerListing(r, index, buffer);
}

void PrintMailingLabels(reports::ReportContext& r, int /*index*/) {
  data::LabelSetup read = data::kDefaultLabelSetup;
  reports::RetryUntilDone(r.Errors, [&] {
    bool found = false;
    return data::ReadLabelSetup(r.Files, read, found);
  });
  // A damaged file (values no setup would keep, or typed past a range and left without Enter)
  // prints on the nearest stock the labels can hold.
  const data::LabelSetup stock = LabelSetupInRange(read);

  PrinterChannel out(r.Printers, r.Errors, r.Charts.PrinterSetup, LogicalPrinter::Standard);
  out.Open();
  ClearWholeScreen(r.Screen);
  bool aligned = false;
  const int64_t total = CountCustomers(r);
  int64_t printed = 0;
  tui::ProgressLine progress(r.Screen, r.MainConfig);
  std::array<data::CustomerRecord, kLabelSlots> slots;
  slots.fill(data::BlankCustomerRecord());
  // The file runs out once a read fails: an empty file gives one row of blank labels.
  bool atEnd = ReadCustomer(r, 0, slots[0], kLabelKeyBuffer, "LO") != 0;
  for (;;) {
    for (int s = 1; s < stock.LabelsAcross; ++s) {
      if (!atEnd) {
        const int16_t status = ReadCustomer(r, 0, slots[s], kLabelKeyBuffer, "NX");
        if (status == kStatusEndOfFile) atEnd = true;
      }
      if (atEnd) slots[s] = data::BlankCustomerRecord();
    }
    tui::PrintAt(r.Screen, std::string(kPrintZipCodeText) + Shown(FieldText(slots[0].Zip)), 13, 1, 0x0E);
    // The last label of the row in hand.
    printed = std::min(total, printed + stock.LabelsAcross);
    progress.Show(tui::ProgressText("Printing mailing label", printed, total));
    LabelRow(out, slots, stock);
    while (!aligned && !out.Cancelled()) {
      if (tui::AskYesNo(r.Dialogs, kLabelsAlignedQuestion) == 1) {
        aligned = true;
      } else {
        LabelRow(out, slots, stock);
      }
    }
    if (atEnd || out.Cancelled()) break;
    // One look at the keyboard after each row: Escape stops the run, asked first; any other
    // key is dropped.
    if (progress.StopWanted()) break;
    // Any failed read ends the run: a read that keeps failing (a file gone) must not print
    // labels without end.
    if (ReadCustomer(r, 0, slots[0], kLabelKeyBuffer, "NX") != 0) break;
  }
  out.FormFeed();
  out.Close();
}

void EditLabelSetup(reports::ReportContext& r) {
  data::LabelSetup setup = data::kDefaultLabelSetup;
  bool found = false;
  reports::RetryUntilDone(r.Errors, [&] { return data::ReadLabelSetup(r.Files, setup, found); });
  // A file without a record (an empty or cut-off file) is a new one: the defaults at once.
  if (!found) {
    setup = data::kDefaultLabelSetup;
    reports::RetryUntilDone(r.Errors, [&] { return data::WriteLabelSetup(r.Files, setup); });
  }

  tui::ScreenConfig whole = tui::WindowAt(r.MainConfig, 1, 1, 25, 80);
  whole.ShadowAttr = 0;
  tui::MouseHide(r.Screen);
  const bool saved = tui::SaveWindow(r.Screen, whole) >= 0;
  tui::DrawBox(r.Screen, tui::WindowAt(r.MainConfig, 2, 12, 10, 54));
  tui::PrintAt(r.Screen, kLabelSetupTitle, 3, 24, 0x76);
  for (int f = 0; f < 4; ++f) tui::PrintAt(r.Screen, kLabelSetupPrompts[f], 4 + f, 16, 0x7E);
  tui::PrintAt(r.Screen, kLabelSetupKeys, 9, 19, 0x7C);

  tui::Form form(r.Screen, r.Dialogs.EditorConfig, r.Dialogs, LabelSetupFields(), &setup,
                 kLabelSetupStyle);
  tui::FormHandlers handlers;
  handlers.Save = [&](tui::Form& f) {
    if (tui::AskYesNo(r.Dialogs, kLabelSetupConfirm) != 1) {
      f.Next();  // No goes on at the next field
      return tui::FormStep::Stay;
    }
    reports::RetryUntilDone(r.Errors, [&] { return data::WriteLabelSetup(r.Files, setup); });
    return tui::FormStep::Done;
  };
  // Esc drops the edits without a question.
  tui::RunForm(form, handlers);
  if (saved) tui::RestoreWindow(r.Screen, whole);
}

}  // namespace shiplog::customers
