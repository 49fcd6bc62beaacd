// COD tags: the 21-line tag, its confirmation loop, and the COD tag commands.
#include "reports/cod_tags.h"

#include <cstdint>
#include <string>

#include "core/dates.h"
#include "core/money.h"
#include "core/print_mask.h"
#include "core/text.h"
#include "reports/consignee_lines.h"
#include "tui/dialogs.h"
#include "tui/progress_line.h"
#include "tui/screen.h"

namespace shiplog::reports {
namespace {

// An empty printed line holds one blank.
constexpr std::string_view kEmptyLine = " ";
// The log book walk reads by reference number from an 11-blank key.
constexpr size_t kReferenceKeyLength = 11;

std::string Blanks(size_t n) { return std::string(n, ' '); }

void EmptyLines(PrinterChannel& out, int count) {
  for (int i = 0; i < count; ++i) out.Line(kEmptyLine);
}

bool IsCodPackage(const data::ShipmentRecord& e) {
  const Money amount = e.CodAmount;
  return amount > 0;
}

// The 21 lines of one tag.
void WriteCodTag(PrinterChannel& out, const data::ShipmentRecord& e, const data::ShipperSetup& setup,
                 const data::ShipperNumber& number, std::string_view shipDate) {
  const int16_t options = setup.OptionFlags;
  const std::string shipperNumber = FieldText(number.Number);
  out.Barcode(FieldText(e.ReferenceNo));
  if ((options & data::kOptionPkgIdOnCod) != 0) {
    out.Line(kEmptyLine);
    out.Line(Blanks(10) + "PKG ID " + FieldText(e.ReferenceNo) + " " + shipperNumber);
    out.Line(kEmptyLine);
  } else {
    out.Control(PrinterPurpose::DoubleWidthOn);
    out.Line(Blanks(7) + shipperNumber);
    out.Control(PrinterPurpose::DoubleWidthOff);
  }
  out.Line(kEmptyLine);
  out.Line(Blanks(13) + FieldText(setup.ShipperName));
  out.Line(Blanks(13) + FieldText(setup.ShipperAddress));
  out.Line(Blanks(13) + FieldText(setup.ShipperCityStateZip));
  const Money amount = e.CodAmount;
  const std::string shown = PrintUsingMoney(kCodAmountMask, amount);
  out.Line(Blanks(39) + shown + Blanks(7) + shown);
  EmptyLines(out, 2);
  const std::string alt = FieldText(e.AltControl);
  out.Line(Blanks(13) + alt + Blanks(29) + alt);
  out.Line(kEmptyLine);
  const std::string instructions = ReplaceChar(FieldText(e.Instructions), '\0', ' ');
  const std::string date(shipDate);
  out.Line(Blanks(14) + instructions + Blanks(4) + date + Blanks(5) + date);
  out.Line(kEmptyLine);
  out.Line(Blanks(13) + FieldText(e.Company));
  const bool attention = HasAttentionLine(e);
  if (attention) out.Line(Blanks(13) + FieldText(e.Attention));
  out.Line(Blanks(13) + FieldText(e.Address));
  out.Line(Blanks(13) + CityStateZip(e));
  // Without an attention line the tag keeps its length.
  if (!attention) out.Line(kEmptyLine);
  EmptyLines(out, 3);
}

}  // namespace

std::string AskCodShipDate(tui::Dialogs& d) {
  std::string date = tui::TodayDate(d.Scr);
  tui::InputDialog(d, {
      std::string(kShipDateTitle),
      std::string(kShipDateLine2),
      std::string(kShipDateLine3),
      std::string(kShipDateLine4),
  }, date, kShipDateWidth);
  return date;
}

void PrintCodTag(ReportContext& r, std::string_view shipDate, PrinterChannel& channel, bool& confirmed) {
  if (!IsCodPackage(r.CurrentEntry)) return;
  do {
    // A job cancelled in the run-time error dialog prints nothing more and asks nothing more.
    if (channel.Cancelled()) return;
    WriteCodTag(channel, r.CurrentEntry, r.Charts.ShipperSetup, r.Charts.ShipperNumber, shipDate);
    if (!confirmed) {
      // Closed while the operator looks at the tag and adjusts the form.
      channel.Close();
      if (channel.Cancelled()) return;
      if (tui::AskYesNo(r.Dialogs, kCodTagPrintedQuestion) == 1) confirmed = true;
      channel.Open();
    }
  } while (!confirmed);
}

void PrintAllCodTags(ReportContext& r, std::string_view shipDate, PrinterChannel& channel,
                     bool& confirmed) {
  channel.Control(PrinterPurpose::NormalPitch);
  // The COD packages are counted first, for the progress row.
  int64_t total = 0;
  {
    data::ShipmentRecord scan = data::BlankShipmentRecord();
    std::string key(kReferenceKeyLength, ' ');
    for (int16_t status = data::GetRecord(r.Access, r.LogFileName, 0, scan, key, "", "LO"); status == 0;
         status = data::GetRecord(r.Access, r.LogFileName, 0, scan, key, "", "NX")) {
      if (IsCodPackage(scan)) ++total;
    }
  }
  int64_t printed = 0;
  tui::ProgressLine progress(r.Screen, r.MainConfig);
  std::string key(kReferenceKeyLength, ' ');
  for (int16_t status = data::GetRecord(r.Access, r.LogFileName, 0, r.CurrentEntry, key, "", "LO");
       status == 0; status = data::GetRecord(r.Access, r.LogFileName, 0, r.CurrentEntry, key, "", "NX")) {
    if (!IsCodPackage(r.CurrentEntry)) continue;
    progress.Show(tui::ProgressText("Printing COD tag", ++printed, total));
    PrintCodTag(r, shipDate, channel, confirmed);
    if (channel.Cancelled()) break;
    // Escape stops the run once the tag in hand is out, asked first.
    if (printed != total && progress.StopWanted()) break;
  }
}

void CodTags(ReportContext& r) {
  const std::string shipDate = AskCodShipDate(r.Dialogs);
  bool confirmed = false;
  PrinterChannel channel(r.Printers, r.Errors, r.Charts.PrinterSetup, LogicalPrinter::CodTag);
  channel.Open();
  PrintAllCodTags(r, shipDate, channel, confirmed);
  std::string key(kReferenceKeyLength, ' ');
  data::GetRecord(r.Access, r.LogFileName, 0, r.CurrentEntry, key, "", "LO");
  channel.Close();
}

void OneCodTag(ReportContext& r) {
  const std::string shipDate = AskCodShipDate(r.Dialogs);
  bool confirmed = false;
  PrinterChannel channel(r.Printers, r.Errors, r.Charts.PrinterSetup, LogicalPrinter::CodTag);
  channel.Open();
  PrintCodTag(r, shipDate, channel, confirmed);
  channel.Close();
}

}  // namespace shiplog::reports
