// The COD tag charge calculator window.
#include "app/cod_calculator.h"

#include "app/charge_summary.h"
#include "charges/charge.h"
#include "core/print_mask.h"
#include "tui/fields.h"
#include "tui/fields_rules.h"

namespace shiplog::app {

using charges::AddMoney;

namespace {

constexpr int kTop = 8, kLeft = 10, kBottom = 17, kRight = 41;
constexpr int kValueColumn = 31;
constexpr int kShippingRow = 11, kMerchandiseRow = 12, kHandlingRow = 13, kTotalRow = 14;

bool InCodRange(Money m) { return m >= 0 && m <= kCodAmountMaximum; }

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

  Money amounts[2] = {0, 0};  // merchandise total, handling
  const int rows[2] = {kMerchandiseRow, kHandlingRow};
  tui::PrintAt(screen, PrintUsingMoney(kChargePicture, amounts[1]), kHandlingRow, kValueColumn, 0);

  // Edited light grey on black; left in the window's own colours.
  const int finalFg = color ? 4 : 0;
  int field = 0;
  Money result = package.CodAmount;
  for (;;) {
    const Money total = AddMoney(AddMoney(shipping, amounts[0]), amounts[1]);
    tui::PrintAt(screen, PrintUsingMoney(kChargePicture, total), kTotalRow, kValueColumn, 0);
    int16_t exitCode = 0;
    tui::MoneyField(screen, dialogs.EditorConfig, tui::kFlagsForm, 7, 2, kCodAmountMaximum, 0,
                    amounts[field], rows[field], kValueColumn, exitCode, 7, 0, finalFg, 7);
    if (exitCode == tui::kExitCodeEsc) break;
    if (exitCode == tui::ExitCodeF(10)) {
      // A COD amount lies from 0.00 to 9999.99; the editor lets a value outside its range leave
      // with an arrow key, so both amounts and their sum are checked before they are returned.
      const Money sum = AddMoney(AddMoney(shipping, amounts[0]), amounts[1]);
      if (InCodRange(amounts[0]) && InCodRange(amounts[1]) && InCodRange(sum)) {
        result = sum;
        package.CodAmount = sum;
        if (accepted != nullptr) *accepted = true;
        break;
      }
      tui::PlaySound(screen, tui::kBeepSound);
      if (InCodRange(amounts[field]) && !InCodRange(amounts[1 - field])) field = 1 - field;
      continue;
    }
    // Up, Down and Enter all move to the other of the two fields.
    field = 1 - field;
  }

  tui::RestoreWindow(screen, whole);
  return result;
}

}  // namespace shiplog::app
