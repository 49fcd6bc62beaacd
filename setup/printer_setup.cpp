// The printer setup form: its field table on the setup window, run by the form loop.
#include "setup/printer_setup.h"

#include <array>
#include <cstddef>
#include <cstring>

#include "core/money.h"
#include "data/chart_files.h"
#include "reports/runtime_error.h"
#include "setup/setup_form_window.h"
#include "tui/dialogs.h"
#include "tui/fields_rules.h"
#include "tui/form.h"

namespace shiplog::setup {

namespace {

using data::PrinterSetup;

constexpr int kPortColumn = 33;
constexpr int kTypeColumn = 43;

// No help line: row 0 lies off the screen, so the form loop writes none.
constexpr tui::FormStyle kPrinterStyle = [] {
  tui::FormStyle s;
  s.HelpRow = 0;
  return s;
}();

constexpr tui::FormField PortField(int row, size_t offset) {
  tui::FormField f;
  f.Row = row;
  f.Column = kPortColumn;
  f.Width = 4;
  f.Kind = tui::FieldKind::Text;
  f.Store = tui::TextAt(offset, 4);
  f.ExitFlags = tui::kFlagsFormF9;
  f.CaseWord = tui::kCaseUpper;
  f.ShowColumn = kPortColumn;
  return f;
}
constexpr tui::FormField TypeField(int row, size_t offset) {
  tui::FormField f;
  f.Row = row;
  f.Column = kTypeColumn;
  f.Width = 1;
  f.Kind = tui::FieldKind::Money;
  f.Store = tui::Int16At(offset);
  f.ExitFlags = tui::kFlagsFormF9;
  f.Decimals = 0;
  f.Minimum = 0;
  f.Maximum = MoneyFromDollars(kHighestPrinterType);
  // A type above the highest one left with an arrow, F10 or Esc would reach the file and the
  // printers: refused on every key.
  f.RangeOnEveryExit = true;
  f.ShowColumn = kTypeColumn;
  f.Picture = "#";
  return f;
}

const std::array<tui::FormField, 6> kPrinterFields = {
    PortField(4, offsetof(PrinterSetup, StandardPrinterPort)),
    TypeField(4, offsetof(PrinterSetup, StandardPrinterType)),
    PortField(5, offsetof(PrinterSetup, CodPrinterPort)),
    TypeField(5, offsetof(PrinterSetup, CodPrinterType)),
    PortField(6, offsetof(PrinterSetup, LabelPrinterPort)),
    TypeField(6, offsetof(PrinterSetup, LabelPrinterType)),
};

void WriteSetup(reports::ReportContext& r) {
  reports::RetryUntilDone(r.Errors, [&] { return data::WritePrinterSetup(r.Charts); });
}

// One field; the changed flag follows the value shown.
int16_t EditPrinterField(reports::ReportContext&, tui::Form& form) {
  return EditFieldByValue(form, form.Current);
}

}  // namespace

void EditPrinterSetup(reports::ReportContext& r) {
  SetupWindow window(r, 2, 14, 10, 73);
  if (!window.IsOpen()) return;
  tui::PrintAt(r.Screen, kPrinterSetupTitle, 2, 39, kSetupFrameAttr);
  for (int i = 0; i < 3; ++i) {
    tui::PrintAt(r.Screen, kPrinterSetupLabels[i], 4 + i, 16, kSetupLabelAttr);
  }
  tui::PrintAt(r.Screen, kPrinterTypeLegend, 8, 23, kSetupLabelAttr);
  tui::PrintAt(r.Screen, kSetupKeysLine, 9, 24, kSetupKeysAttr);

  tui::Form form(r.Screen, r.Dialogs.EditorConfig, r.Dialogs, kPrinterFields,
                 &r.Charts.PrinterSetup, kPrinterStyle);
  form.ShowValues();
  tui::FormHandlers handlers;
  handlers.EditCurrent = [&](tui::Form& f) { return EditPrinterField(r, f); };
  handlers.Save = [&](tui::Form& f) {
    WriteSetup(r);
    f.Changed = false;
    return tui::FormStep::Stay;
  };
  handlers.Leave = [&](tui::Form& f) {
    if (f.Changed && tui::AskYesNo(f.Dlg(), tui::kSaveBeforeExitQuestion) == 1) WriteSetup(r);
    return tui::FormStep::Done;
  };
  tui::RunForm(form, handlers);
}

}  // namespace shiplog::setup
