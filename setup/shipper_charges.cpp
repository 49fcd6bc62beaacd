// The additional charges and defaults form: its field table over ShipperSetup, its window and
// labels, and the loop with the label-type rules, the save and the re-read on leaving.
#include "setup/shipper_charges.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <vector>

#include "core/money.h"
#include "core/print_mask.h"
#include "data/chart_files.h"
#include "data/chart_records.h"
#include "reports/runtime_error.h"
#include "tui/dialogs.h"
#include "tui/fields.h"
#include "tui/fields_rules.h"
#include "tui/screen.h"

namespace shiplog::setup {

namespace {

using data::ShipperSetup;

constexpr int kTop = 2, kLeft = 10, kBottom = 25, kRight = 77;
constexpr int kLabelColumn = 12;
constexpr int kValueColumn = 28;
constexpr uint8_t kFrameAttr = 12;
constexpr uint8_t kLabelAttr = 6;
constexpr uint8_t kKeysAttr = 14;
constexpr Money kMaxFee = MoneyFromDollars(9999);

// Values are light grey on black; a field being edited is black on light grey. The form has no
// help line: row 25 is the window's bottom edge with the key hint on it.
constexpr tui::FormStyle kChargesStyle{.EditFg = 0,
                                       .EditBg = 7,
                                       .FinalFg = 7,
                                       .FinalBg = 0,
                                       .ShowAttr = 7,
                                       .HelpRow = 0,
                                       .HelpNameAttr = 12,
                                       .HelpTextColumn = 14,
                                       .HelpTextAttr = 7};

int32_t PickupRecordNo(const void* record) {
  int32_t v = 0;
  std::memcpy(&v, static_cast<const char*>(record) + offsetof(ShipperSetup, NextPickupRecordNo),
              sizeof v);
  return v;
}
std::string PickupRecordShown(const void* record) {
  return PrintUsingInt("########", PickupRecordNo(record));
}

// A number edited with the money field: an amount (money), a whole number (int16) or the
// default reference number (money without decimals).
constexpr tui::FormField Number(int row, int column, int width, int decimals, Money maximum,
                                tui::FieldStore store, std::string_view picture) {
  tui::FormField f;
  f.Row = row;
  f.Column = column;
  f.Width = width;
  f.Kind = tui::FieldKind::Money;
  f.Store = store;
  f.ExitFlags = tui::kFlagsFormF9;
  f.Decimals = decimals;
  f.Minimum = 0;
  f.Maximum = maximum;
  f.RangeOnEveryExit = true;
  f.ShowColumn = column;
  f.Picture = picture;
  return f;
}
constexpr tui::FormField Fee(int row, int column, size_t offset) {
  return Number(row, column, 8, 2, kMaxFee, tui::MoneyAt(offset), "#####.##");
}
constexpr tui::FormField Small(int row, int column, size_t offset, int maximum) {
  return Number(row, column, 2, 0, MoneyFromDollars(maximum), tui::Int16At(offset), "##");
}
constexpr tui::FormField YesNo(int row, int column, tui::FieldStore store) {
  tui::FormField f;
  f.Row = row;
  f.Column = column;
  f.Width = 1;
  f.Kind = tui::FieldKind::YesNo;
  f.Store = store;
  f.ExitFlags = tui::kFlagsFormF9;
  f.ShowColumn = column;
  return f;
}
constexpr tui::FieldStore Option(int16_t bit) {
  return tui::BitAt(offsetof(ShipperSetup, OptionFlags), bit);
}

const std::array<tui::FormField, kShipperChargesFieldCount> kFields = [] {
  std::array<tui::FormField, kShipperChargesFieldCount> f{};
  // The pickup record number is an int32, which the form's stores do not hold: this form edits
  // it itself (EditPickupRecord) and shows it through its own picture.
  f[kChargesPickupRecord] = Number(3, kValueColumn, 8, 0, MoneyFromDollars(99999999),
                                   tui::TextAt(offsetof(ShipperSetup, NextPickupRecordNo), 4),
                                   "########");
  f[kChargesPickupRecord].ShowSpecial = PickupRecordShown;
  f[kChargesCod] = Fee(4, kValueColumn, offsetof(ShipperSetup, CodCharge));
  f[kChargesCallTag] = Fee(5, kValueColumn, offsetof(ShipperSetup, CallTagCharge));
  f[kChargesInsurance] = Fee(6, kValueColumn, offsetof(ShipperSetup, InsuranceRate));
  f[kChargesResidential] = Fee(7, kValueColumn, offsetof(ShipperSetup, ResidentialCharge));
  f[kChargesGroundTrac] = Fee(8, kValueColumn, offsetof(ShipperSetup, GroundTrackCharge));
  f[kChargesLetter12] = Fee(10, 28, offsetof(ShipperSetup, LetterRate12));
  f[kChargesLetter14] = Fee(10, 38, offsetof(ShipperSetup, LetterRate14));
  f[kChargesLetter15] = Fee(10, 48, offsetof(ShipperSetup, LetterRate15));
  f[kChargesLetter16] = Fee(10, 58, offsetof(ShipperSetup, LetterRate16));
  f[kChargesLetter22] = Fee(12, 28, offsetof(ShipperSetup, LetterRate22));
  f[kChargesLetter24] = Fee(12, 38, offsetof(ShipperSetup, LetterRate24));
  f[kChargesLetter25] = Fee(12, 48, offsetof(ShipperSetup, LetterRate25));
  f[kChargesLetter26] = Fee(12, 58, offsetof(ShipperSetup, LetterRate26));
  f[kChargesLetter87] = Fee(14, 28, offsetof(ShipperSetup, LetterRate87));
  f[kChargesLetter88] = Fee(14, 38, offsetof(ShipperSetup, LetterRate88));
  f[kChargesLetter89] = Fee(14, 48, offsetof(ShipperSetup, LetterRate89));
  f[kChargesDefaultRefNo] = Number(15, kValueColumn, 11, 0, MoneyFromDollars(99999999999),
                                   tui::MoneyAt(offsetof(ShipperSetup, DefaultRefNo)),
                                   "###########");
  f[kChargesRecordHistory] =
      YesNo(16, kValueColumn, tui::Int16At(offsetof(ShipperSetup, RecordHistory)));
  f[kChargesRecordBills] = YesNo(16, 46, tui::Int16At(offsetof(ShipperSetup, RecordBills)));
  f[kChargesColorMonitor] = YesNo(17, kValueColumn, Option(data::kOptionColorMonitor));
  f[kChargesNewCustomers] = YesNo(18, kValueColumn, Option(data::kOptionNewCustomers));
  f[kChargesPkgIdOnCod] = YesNo(19, kValueColumn, Option(data::kOptionPkgIdOnCod));
  f[kChargesPrintReturn] = YesNo(20, kValueColumn, Option(data::kOptionPrintReturn));
  f[kChargesLabelType] = Small(20, 43, offsetof(ShipperSetup, LabelType), 2);
  f[kChargesLabelHeight] = Small(21, kValueColumn, offsetof(ShipperSetup, LabelHeight), 25);
  f[kChargesLabelStartLine] = Small(22, kValueColumn, offsetof(ShipperSetup, LabelStartLine), 25);
  f[kChargesPkgIdIsAlt] = YesNo(23, kValueColumn, Option(data::kOptionPkgIdIsAlt));
  f[kChargesPrintAltManifest] = YesNo(24, kValueColumn, Option(data::kOptionPrintAltManifest));
  return f;
}();

// The labels of rows 3 to 24 at column 12.
constexpr std::array<std::string_view, 22> kLabels = {
    "Pickup Record :",
    "COD Charge    :",
    "Call Tag      :",
    "Insurance     :",
    "Residential   :",
    "GroundTrac    :",
    "Blue Label Zone       12        14        15        16",
    "Letter Rate   :",
    "Red Label Zone        22        24        25        26",
    "Letter Rate   :",
    "Canada Zone           87        88        89",
    "Letter Rate   :",
    "Default Ref#  :              0 Defeats Automatic Default",
    "Record History:     Record Bills:",
    "Color Monitor :",
    "New Customers :",
    "Pkg ID on COD :",
    "Print Return  :     Label Type:",
    "Shipping Label:     height in lines",
    "Start on Line :",
    "Pkg ID = Alt #:",
    "Print Alt Manf:",
};

tui::ScreenConfig WindowConfig(const tui::ScreenConfig& main) {
  // A copy of the main configuration: its frame style, with this window's own rectangle and
  // colours, so that the main colours are untouched when the window closes.
  tui::ScreenConfig win = main;
  win.SaveBuffer = 0;
  win.Param1 = 0;  // release the saved cells on restore
  win.Top = kTop, win.Left = kLeft, win.Bottom = kBottom, win.Right = kRight;
  win.FrameAttr = win.TextAttr = kFrameAttr;
  win.ShadowAttr = 0;  // the window reaches the last row: no room for a shadow
  return win;
}

std::vector<uint8_t> StoredBytes(const tui::Form& form, int index) {
  const tui::FieldStore& store = form.Field(index).Store;
  const auto* p = static_cast<const uint8_t*>(form.Record()) + store.Offset;
  return {p, p + store.Size};
}

bool PrintReturnOn(const ShipperSetup& s) { return (s.OptionFlags & data::kOptionPrintReturn) != 0; }

void WarnReturnAddress(tui::Dialogs& d) {
  // Line 1 is the warning box's own title.
  tui::WarningBox(d, {
      std::string(kReturnAddressLine2),
      std::string(kReturnAddressLine3),
      std::string(kReturnAddressLine4),
  });
}

// The pickup record number: an int32 edited with the money field, no decimals.
// Stores the value only when it lies within the field's range; `inRange` says whether it did.
int16_t EditPickupRecord(reports::ReportContext& ctx, tui::Form& form, bool& inRange) {
  const tui::FormField& field = form.Field(kChargesPickupRecord);
  ShipperSetup& s = ctx.Charts.ShipperSetup;
  Money value = static_cast<Money>(s.NextPickupRecordNo) * kMoneyScale;
  int16_t exitCode = 0;
  tui::MoneyField(ctx.Screen, ctx.Dialogs.EditorConfig,
                  {.Place = {.Row = field.Row,
                             .Column = field.Column,
                             .EditFg = kChargesStyle.EditFg,
                             .EditBg = kChargesStyle.EditBg,
                             .Fg = kChargesStyle.FinalFg,
                             .Bg = kChargesStyle.FinalBg},
                   .Flags = field.ExitFlags,
                   .Width = field.Width,
                   .Minimum = field.Minimum,
                   .Maximum = field.Maximum},
                  value, exitCode);
  inRange = value >= field.Minimum && value <= field.Maximum;
  if (inRange) s.NextPickupRecordNo = static_cast<int32_t>(value / kMoneyScale);
  return exitCode;
}

// Edits the current field: numbers until their value lies within the field's range (the field
// editor checks the range on Enter only, so an arrow or function key must not carry a value
// past it: the table's numbers refuse it themselves, the 32-bit pickup record number here),
// yes/no answers until Y or N; then the label-type rules. Returns the exit code that is to act.
int16_t EditChargesField(reports::ReportContext& ctx, tui::Form& form) {
  ShipperSetup& s = ctx.Charts.ShipperSetup;
  const int index = form.Current;
  const bool changedBefore = form.Changed;
  const std::vector<uint8_t> before = StoredBytes(form, index);
  int16_t exitCode = 0;
  if (index != kChargesPickupRecord) {
    exitCode = form.EditField(index);
  } else {
    for (bool inRange = false; !inRange;) {
      exitCode = EditPickupRecord(ctx, form, inRange);
      if (!inRange) tui::PlaySound(ctx.Screen, tui::kBeepSound);
    }
  }
  form.Changed = changedBefore || StoredBytes(form, index) != before;
  form.ShowValue(index);

  const bool moves = exitCode == tui::kExitCodeUp || exitCode == tui::kExitCodeDown ||
                     exitCode == tui::kExitCodeEnter;
  if (index == kChargesPrintReturn && !PrintReturnOn(s) && s.LabelType != 0) {
    WarnReturnAddress(ctx.Dialogs);
    s.LabelType = 0;
    form.Changed = true;
    form.ShowValue(kChargesLabelType);
  } else if (index == kChargesLabelType && !PrintReturnOn(s) && s.LabelType != 0) {
    WarnReturnAddress(ctx.Dialogs);
    s.LabelType = 0;
    form.Changed = changedBefore || StoredBytes(form, index) != before;
    form.ShowValue(kChargesLabelType);
    // The cursor stays on the label type; a save or leaving still acts.
    if (moves) return tui::ExitCodeF(9);
  }
  return exitCode;
}

void WriteSetup(reports::ReportContext& ctx) {
  reports::RetryUntilDone(ctx.Errors, [&] { return data::WriteShipperSetup(ctx.Charts); });
}
void ReadSetup(reports::ReportContext& ctx) {
  reports::RetryUntilDone(ctx.Errors, [&] { return data::ReadShipperSetup(ctx.Charts); });
}

}  // namespace

std::span<const tui::FormField> ShipperChargesFields() { return kFields; }

void DrawShipperChargesForm(reports::ReportContext& ctx) {
  tui::ScreenConfig win = WindowConfig(ctx.MainConfig);
  tui::DrawBox(ctx.Screen, win);
  tui::PrintAt(ctx.Screen, kShipperChargesTitle, kTop, 19, kFrameAttr);
  for (size_t i = 0; i < kLabels.size(); ++i) {
    tui::PrintAt(ctx.Screen, kLabels[i], static_cast<int>(3 + i), kLabelColumn, kLabelAttr);
  }
  tui::PrintAt(ctx.Screen, kShipperChargesKeys, kBottom, 23, kKeysAttr);
  tui::ShowFormValues(ctx.Screen, kFields, &ctx.Charts.ShipperSetup, kChargesStyle);
}

void EditShipperCharges(reports::ReportContext& ctx) {
  ReadSetup(ctx);
  tui::ScreenConfig win = WindowConfig(ctx.MainConfig);
  tui::MouseHide(ctx.Screen);
  const bool saved = tui::SaveWindow(ctx.Screen, win) >= 0;
  DrawShipperChargesForm(ctx);

  tui::Form form(ctx.Screen, ctx.Dialogs.EditorConfig, ctx.Dialogs, kFields,
                 &ctx.Charts.ShipperSetup, kChargesStyle);
  tui::FormHandlers handlers;
  handlers.EditCurrent = [&](tui::Form& f) { return EditChargesField(ctx, f); };
  handlers.Save = [&](tui::Form& f) {
    WriteSetup(ctx);
    f.Changed = false;
    tui::MessageBox(ctx.Dialogs, {std::string(tui::kInformationSaved)});
    return tui::FormStep::Stay;
  };
  // The save question is asked here rather than by the loop: yes writes the record without the
  // saved message, as the form is being left.
  handlers.Leave = [&](tui::Form& f) {
    if (f.Changed && tui::AskYesNo(ctx.Dialogs, tui::kSaveBeforeExitQuestion) == 1) {
      WriteSetup(ctx);
    }
    return tui::FormStep::Done;
  };
  tui::RunForm(form, handlers);

  // What was not saved goes: the record in memory is the file's again.
  ReadSetup(ctx);
  ctx.Dialogs.ColorMonitor = (ctx.Charts.ShipperSetup.OptionFlags & data::kOptionColorMonitor) != 0;
  if (saved) tui::RestoreWindow(ctx.Screen, win);
}

}  // namespace shiplog::setup
