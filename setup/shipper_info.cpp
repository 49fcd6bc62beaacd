// The shipper information and shipper number forms: their field tables on the setup window,
// run by the form loop.
#include "setup/shipper_info.h"

#include <array>
#include <cstddef>
#include <functional>
#include <string>

#include "core/text.h"
#include "data/chart_files.h"
#include "reports/runtime_error.h"
#include "setup/setup_form_window.h"
#include "tui/dialogs.h"
#include "tui/fields_rules.h"
#include "tui/form.h"

namespace shiplog::setup {

namespace {

using data::ShipperSetup;

constexpr int kLabelColumn = 16;
constexpr int kValueColumn = 32;

// These forms have no help line: row 0 lies off the screen, so the form loop writes none.
constexpr tui::FormStyle kSetupStyle = [] {
  tui::FormStyle s;
  s.HelpRow = 0;
  return s;
}();

constexpr tui::FormField TextRow(int row, size_t offset, size_t size) {
  tui::FormField f;
  f.Row = row;
  f.Column = kValueColumn;
  f.Width = static_cast<int>(size);
  f.Kind = tui::FieldKind::Text;
  f.Store = tui::TextAt(offset, size);
  f.ExitFlags = tui::kFlagsFormF9;
  f.CaseWord = tui::kCaseUpper;
  f.ShowColumn = kValueColumn;
  return f;
}
constexpr tui::FormField MaskedRow(int row, size_t offset, size_t size, std::string_view mask) {
  tui::FormField f = TextRow(row, offset, size);
  f.Kind = tui::FieldKind::Masked;
  f.Mask = mask;
  return f;
}

const std::array<tui::FormField, 5> kShipperInfoFields = {
    TextRow(4, offsetof(ShipperSetup, ShipperName), 40),
    TextRow(5, offsetof(ShipperSetup, ShipperAddress), 40),
    TextRow(6, offsetof(ShipperSetup, ShipperCityStateZip), 40),
    MaskedRow(7, offsetof(ShipperSetup, ShipperZipFrom), 6, tui::kMaskShort),
    MaskedRow(8, offsetof(ShipperSetup, ShipperZipTo), 6, tui::kMaskShort),
};

const std::array<tui::FormField, 1> kShipperNumberFields = {
    MaskedRow(4, offsetof(data::ShipperNumber, Number), 10, tui::kMaskShipperNumber),
};

void ReadSetup(reports::ReportContext& r) {
  reports::RetryUntilDone(r.Errors, [&] { return data::ReadShipperSetup(r.Charts); });
}
void WriteSetup(reports::ReportContext& r) {
  reports::RetryUntilDone(r.Errors, [&] { return data::WriteShipperSetup(r.Charts); });
}
void WriteNumber(reports::ReportContext& r) {
  reports::RetryUntilDone(r.Errors, [&] { return data::WriteShipperNumber(r.Charts); });
}

// Esc: after a change, the save question; yes saves without a message.
tui::FormStep LeaveAskingToSave(tui::Form& form, const std::function<void()>& save) {
  if (form.Changed && tui::AskYesNo(form.Dlg(), tui::kSaveBeforeExitQuestion) == 1) save();
  return tui::FormStep::Done;
}

}  // namespace

void EditShipperInfo(reports::ReportContext& r) {
  ReadSetup(r);
  {
    SetupWindow window(r, 2, 14, 10, 73);
    if (!window.IsOpen()) return;
    tui::PrintAt(r.Screen, kShipperInfoTitle, 2, 31, kSetupFrameAttr);
    for (int i = 0; i < 5; ++i) {
      tui::PrintAt(r.Screen, kShipperInfoLabels[i], 4 + i, kLabelColumn, kSetupLabelAttr);
    }
    tui::PrintAt(r.Screen, kSetupKeysLine, 10, 24, kSetupKeysAttr);

    tui::Form form(r.Screen, r.Dialogs.EditorConfig, r.Dialogs, kShipperInfoFields,
                   &r.Charts.ShipperSetup, kSetupStyle);
    form.ShowValues();
    tui::FormHandlers handlers;
    handlers.EditCurrent = [](tui::Form& f) { return EditFieldByValue(f, f.Current); };
    handlers.Save = [&](tui::Form& f) {
      WriteSetup(r);
      f.Changed = false;
      tui::MessageBox(r.Dialogs, {std::string(tui::kInformationSaved)});
      return tui::FormStep::Stay;
    };
    handlers.Leave = [&](tui::Form& f) { return LeaveAskingToSave(f, [&] { WriteSetup(r); }); };
    tui::RunForm(form, handlers);
  }
  // What was not saved is dropped.
  ReadSetup(r);
}

void EditShipperNumber(reports::ReportContext& r) {
  ReadSetup(r);
  {
    SetupWindow window(r, 2, 14, 7, 73);
    if (!window.IsOpen()) return;
    tui::PrintAt(r.Screen, kShipperNumberTitle, 2, 35, kSetupFrameAttr);
    tui::PrintAt(r.Screen, kShipperNumberLabel, 4, kLabelColumn, kSetupLabelAttr);
    tui::PrintAt(r.Screen, kSetupKeysLine, 6, 23, kSetupKeysAttr);

    data::ShipperNumber& number = r.Charts.ShipperNumber;
    tui::Form form(r.Screen, r.Dialogs.EditorConfig, r.Dialogs, kShipperNumberFields, &number,
                   kSetupStyle);
    tui::FormHandlers handlers;
    handlers.EditCurrent = [&](tui::Form& f) {
      f.ShowValue(0);
      const data::ShipperNumber copy = number;
      const bool changedBefore = f.Changed;
      const int16_t exitCode = EditFieldByValue(f, 0);
      const std::string typed = FieldText(number.Number);
      // A number must begin with a state code. One left as it was needs nothing put back: the
      // untouched first-start number "XX 123-456" is left without a beep.
      if (typed != FieldText(copy.Number) && tui::StateCodeCheck(typed.substr(0, 2)) == 0) {
        tui::PlaySound(r.Screen, tui::kBeepSound);
        number = copy;
        f.Changed = changedBefore;
        f.ShowValue(0);
      }
      return exitCode;
    };
    handlers.Save = [&](tui::Form& f) {
      WriteNumber(r);
      f.Changed = false;
      return tui::FormStep::Stay;
    };
    handlers.Leave = [&](tui::Form& f) { return LeaveAskingToSave(f, [&] { WriteNumber(r); }); };
    tui::RunForm(form, handlers);
  }
  // The settings record is read again; the number entered stays in memory, saved or not.
  ReadSetup(r);
}

}  // namespace shiplog::setup
