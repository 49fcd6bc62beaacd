// The commands of the main loop, each served by its screen.
#include "app/commands.h"

#include "app/browse.h"
#include "app/entry_form.h"
#include "core/text.h"
#include "reports/record_manager_error.h"
#include "customers/customer_database.h"
#include "customers/customer_listing.h"
#include "history/billing_history.h"
#include "history/history_maintenance.h"
#include "reports/cod_tags.h"
#include "reports/pickup_record.h"
#include "reports/shipping_labels.h"
#include "setup/option_notice.h"
#include "setup/printer_setup.h"
#include "setup/rate_chart.h"
#include "setup/shipper_charges.h"
#include "setup/zone_charts.h"
#include "setup/shipper_info.h"
#include "tui/dialogs.h"

namespace shiplog::app {
namespace {

// New entries and updates need the log book open: with a file that cannot be opened every save
// would fail and the typed entry would be lost.
bool LogBookUsable(Shiplog& s) {
  if (s.LogBookStatus == 0) return true;
  tui::WarningBox(s.Dialogs, {
      "The log book " + TrimRight(s.LogFileName) + " cannot be opened",
      "(" + reports::RecordManagerErrorLines(s.LogBookStatus, "")[0] + ").",
      "No entry can be saved until it is repaired.",
      "Please notify system operator!",
  });
  return false;
}

void ShowProgramInformation(Shiplog& s) {
  tui::MessageBox(s.Dialogs, {
      kProgramTitle,
      kProgramVersion,
      "",
      "Shipping log, labels, COD tags, manifest,",
      "shipping history and customer address book.",
  });
}

// The customer screen's printed outputs: the listing in the order of the screen's index, the
// mailing labels and their setup.
customers::CustomerPrintCommands CustomerPrints() {
  customers::CustomerPrintCommands prints;
  prints.PrintCustomerListing =
      static_cast<void (*)(reports::ReportContext&, int)>(&customers::PrintCustomerListing);
  prints.PrintMailingLabels = &customers::PrintMailingLabels;
  prints.EditLabelSetup = &customers::EditLabelSetup;
  return prints;
}

// A printed output on the part of the context it works on.
void RunOnContext(Shiplog& s, void (*report)(reports::ReportContext&)) {
  reports::ReportContext r = ReportContextOf(s);
  report(r);
}

// The label and COD tag runs walk the log book by reference number and leave CurrentEntry on
// the lowest one; the file is then positioned on the current index at that entry, so that F5
// and F6 step along the index the browse shows.
void RunLogBookWalk(Shiplog& s, void (*report)(reports::ReportContext&)) {
  RunOnContext(s, report);
  PositionOnCurrentIndex(s);
}

// DataBases / "Customer Database": the customer screen on its own menu; the index of the log
// book browse is kept across it.
void CustomerDatabase(Shiplog& s) {
  const int16_t index = s.CurrentIndex;
  PrepareMenuColours(s);
  reports::ReportContext r = ReportContextOf(s);
  customers::CustomerScreenContext c{r, s.Customers, s.CustomerFileName, CustomerPrints()};
  customers::CustomerDatabase(c);
  s.CurrentIndex = index;
}

// History items 2 and 3 need their option on, else they say it is off.
void DeleteOldHistory(Shiplog& s) {
  if (s.Charts.ShipperSetup.RecordHistory == 0) {
    setup::ShowOptionOffNotice(s.Dialogs);
    return;
  }
  reports::ReportContext r = ReportContextOf(s);
  history::DeleteOldHistoryCommand(r);
}

void BillingHistory(Shiplog& s) {
  if (s.Charts.ShipperSetup.RecordBills == 0) {
    setup::ShowOptionOffNotice(s.Dialogs);
    return;
  }
  reports::ReportContext r = ReportContextOf(s);
  history::ShowBillingHistory(r);
}

}  // namespace

bool CommandMayRun(Shiplog& s, const CommandConditions& when) {
  if (when.NotInHistory && s.HistoryMode == 1) return false;
  if (when.NeedsEntry && !HasCurrentEntry(s)) return false;
  if (when.NeedsLogBook && !LogBookUsable(s)) return false;
  return true;
}

void SeeChartChanges(Shiplog& s) {
  bool reloaded = false;
  reports::RetryUntilDone(s.RuntimeErrors,
                          [&] { return data::RefreshChangedCharts(s.Charts, reloaded); });
  if (reloaded) {
    s.Dialogs.ColorMonitor = (s.Charts.ShipperSetup.OptionFlags & data::kOptionColorMonitor) != 0;
  }
}

void RunCommand(Shiplog& s, Command cmd, const CommandConditions& when) {
  if (cmd == Command::None || !CommandMayRun(s, when)) return;
  // Every command works on the charts and settings as the site holds them now: another
  // station's save is read in before a package is entered, charged or printed here.
  SeeChartChanges(s);
  switch (cmd) {
    case Command::EnterNewEntry: EditEntry(s, kEntryModeNew); return;
    case Command::UpdateEntry: EditEntry(s, kEntryModeUpdate); return;
    case Command::DeleteEntry: DeleteEntry(s); return;
    case Command::ChangeIndex: ChangeIndex(s); return;
    case Command::QuitToDos: QuitProgram(s);
    // The option is checked by the toggle itself: leaving the history needs none.
    case Command::HistoryToggle: ToggleHistory(s); return;
    case Command::DeleteOldHistory: DeleteOldHistory(s); return;
    case Command::BillingHistory: BillingHistory(s); return;
    case Command::ShippingLabels: RunLogBookWalk(s, reports::ShippingLabels); return;
    case Command::CodTags: RunLogBookWalk(s, reports::CodTags); return;
    case Command::Manifest: RunOnContext(s, reports::PrintAndFinalize); return;
    case Command::ReprintManifest: RunOnContext(s, reports::ReprintManifest); return;
    case Command::OneCodTag: RunOnContext(s, reports::OneCodTag); return;
    case Command::CurrentEntryLabel: RunOnContext(s, reports::CurrentEntryShippingLabel); return;
    case Command::ProgramInformation: ShowProgramInformation(s); return;
    case Command::CustomerDatabase: CustomerDatabase(s); return;
    case Command::RateChart: RunOnContext(s, setup::EditRateChart); return;
    case Command::UsZoneChart: RunOnContext(s, setup::EditUsZoneChart); return;
    case Command::CanadianZoneChart: RunOnContext(s, setup::EditCanadaZoneChart); return;
    case Command::AdditionalCharges: RunOnContext(s, setup::EditShipperCharges); return;
    case Command::PrinterSetup: RunOnContext(s, setup::EditPrinterSetup); return;
    case Command::ShipperInformation: RunOnContext(s, setup::EditShipperInfo); return;
    case Command::ShipperNumber: RunOnContext(s, setup::EditShipperNumber); return;
    case Command::SearchEntry: SearchEntry(s); return;
    case Command::PreviousEntry: PreviousEntry(s); return;
    case Command::NextEntry: NextEntry(s); return;
    default: return;  // not in the program yet
  }
}

}  // namespace shiplog::app
