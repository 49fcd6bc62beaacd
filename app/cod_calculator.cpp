// The COD tag charge calculator window.
#include "app/cod_calculator.h"

#include <cstddef>

#include "app/charge_summary.h"
#include "charges/charge.h"
#include "core/print_mask.h"
#include "tui/fields_rules.h"
#include "tui/form.h"

namespace shiplog::app {

using charges::AddMoney;

namespace {

constexpr int kTop = 8, kLeft = 10, kBottom = 17, kRight = 41;
constexpr int kValueColumn = 31;
constexpr int kShippingRow = 11, kMerchandiseRow = 12, kHandlingRow = 13, kTotalRow = 14;

bool InCodRange(Money m) { return m >= 0 && m <= kCodAmountMaximum; }

// The two amounts the operator types.
struct CodAmounts {
  Money Merchandise = 0;
  Money Handling = 0;
};

constexpr tui::FormField CodAmountField(int row, size_t offset) {
  tui::FormField f;
  f.Row = row;
  f.Column = kValueColumn;
  f.Width = 7;
  f.Kind = tui::FieldKind::Money;
  f.Store = tui::MoneyAt(offset);
  f.ExitFlags = tui::kFlagsForm;
  f.Decimals = 2;
  f.Minimum = 0;
  f.Maximum = kCodAmountMaximum;
  return f;
}

const tui::FormField kCodFields[2] = {
    CodAmountField(kMerchandiseRow, offsetof(CodAmounts, Merchandise)),
    CodAmountField(kHandlingRow, offsetof(CodAmounts, Handling)),
};

}  // namespace

Money ComputeCodTagAmount(tui::Dialogs& dialogs, data::ChartFiles& charts,
                          data::ShipmentRecord& package, bool* accepted) {
  if (accepted != nullptr) *accepted = false;
  tui::Screen& screen = dialogs.Scr;
  const bool color = (charts.ShipperSetup.OptionFlags & data::kOptionColorMonitor) != 0;

  // The whole screen is saved, so the window and its shadow go away with one restore. Copies of
  // the main ScreenConfig carry its frame style and shadow size; its own colours stay as set.
  tui::ScreenConfig whole = dialogs.MainConfig;
  whole.SaveBuffer = 0;
  whole.Param1 = 0;  // release the saved screen on restore
  whole.Top = 1, whole.Left = 1, whole.Bottom = 25, whole.Right = 80;
  whole.ShadowAttr = 0;
  tui::MouseHide(screen);
  if (tui::SaveWindow(screen, whole) < 0) return package.CodAmount;

  tui::ScreenConfig box = dialogs.MainConfig;
  box.SaveBuffer = 0;
  box.Top = kTop, box.Left = kLeft, box.Bottom = kBottom, box.Right = kRight;
  box.FrameAttr = box.TextAttr = color ? tui::ColorAttr(4, 7) : tui::ColorAttr(0, 7);
  box.ShadowAttr = color ? tui::ColorAttr(8, 0) : tui::ColorAttr(7, 0);
  tui::DrawBox(screen, box);

  data::ShipmentRecord withCod = package;
  withCod.CodAmount = MoneyFromDollars(1);
  const Money shipping = charges::ComputeTotalCharge(charts, withCod);

  // Texts take the interior's attribute (attribute 0 keeps what DrawBox painted).
  tui::PrintAt(screen, kCodTitle, 9, 14, tui::ColorAttr(4, 7));
  tui::PrintAt(screen, kCodShippingLabel, kShippingRow, 12, 0);
  tui::PrintAt(screen, kCodMerchandiseLabel, kMerchandiseRow, 12, 0);
  tui::PrintAt(screen, kCodHandlingLabel, kHandlingRow, 12, 0);
  tui::PrintAt(screen, kCodTotalLabel, kTotalRow, 12, 0);
  tui::PrintAt(screen, kCodExitHint, 16, 20, 0);
  tui::PrintAt(screen, PrintUsingMoney(kChargePicture, shipping), kShippingRow, kValueColumn, 0);

  CodAmounts amounts;
  tui::PrintAt(screen, PrintUsingMoney(kChargePicture, amounts.Handling), kHandlingRow,
               kValueColumn, 0);
  const auto showTotal = [&] {
    const Money total = AddMoney(AddMoney(shipping, amounts.Merchandise), amounts.Handling);
    tui::PrintAt(screen, PrintUsingMoney(kChargePicture, total), kTotalRow, kValueColumn, 0);
  };
  showTotal();

  // Edited light grey on black; left in the window's own colours. No help line.
  const tui::FormStyle style{.EditFg = 7, .EditBg = 0, .FinalFg = color ? 4 : 0, .FinalBg = 7,
                             .HelpRow = 0};
  tui::Form form(screen, dialogs.EditorConfig, dialogs, kCodFields, &amounts, style);
  Money result = package.CodAmount;
  tui::FormHandlers handlers;
  // Up, Down and Enter all move to the other of the two fields: the form's wrap does it.
  handlers.AfterField = [&](tui::Form&) { showTotal(); };
  handlers.Save = [&](tui::Form& f) {
    // A COD amount lies from 0.00 to 9999.99; the editor lets a value outside its range leave
    // with an arrow key, so both amounts and their sum are checked before they are returned.
    const Money sum = AddMoney(AddMoney(shipping, amounts.Merchandise), amounts.Handling);
    const Money values[2] = {amounts.Merchandise, amounts.Handling};
    if (InCodRange(values[0]) && InCodRange(values[1]) && InCodRange(sum)) {
      result = sum;
      package.CodAmount = sum;
      if (accepted != nullptr) *accepted = true;
      return tui::FormStep::Done;
    }
    tui::PlaySound(screen, tui::kBeepSound);
    if (InCodRange(values[f.Current]) && !InCodRange(values[1 - f.Current])) f.Next();
    return tui::FormStep::Stay;
  };
  tui::RunForm(form, handlers);

  tui::RestoreWindow(screen, whole);
  return result;
}

}  // namespace shiplog::app
