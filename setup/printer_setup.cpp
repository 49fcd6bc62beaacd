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

bool IsTypeField(int index) { return index % 2 == 1; }

int16_t TypeAt(const tui::Form& form, int index) {
  int16_t v = 0;
  std::memcpy(&v, static_cast<const char*>(form.Record()) + form.Field(index).Store.Offset,
              sizeof v);
  return v;
}
void SetTypeAt(tui::Form& form, int index, int16_t v) {
  std::memcpy(static_cast<char*>(form.Record()) + form.Field(index).Store.Offset, &v, sizeof v);
}

void WriteSetup(reports::ReportContext& r) {
  reports::RetryUntilDone(r.Errors, [&] { return data::WritePrinterSetup(r.Charts); });
}

// One field. The money field checks its range only on Enter; a type above the highest one left
// with another key (an arrow, F10, Esc) would reach the file and the printers, so it is refused
// here the same way: the beep, the type before it back, and the field edited again.
int16_t EditPrinterField(reports::ReportContext& r, tui::Form& form) {
  const int index = form.Current;
  if (!IsTypeField(index)) return EditFieldByValue(form, index);
  for (;;) {
    const int16_t before = TypeAt(form, index);
    const bool changedBefore = form.Changed;
    const int16_t exitCode = EditFieldByValue(form, index);
    const int16_t type = TypeAt(form, index);
    if (type >= 0 && type <= kHighestPrinterType) return exitCode;
    tui::PlaySound(r.Screen, tui::kBeepSound);
    SetTypeAt(form, index, before);
    form.Changed = changedBefore;
    form.ShowValue(index);
  }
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
