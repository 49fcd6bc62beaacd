// The main menu's texts, exactly as the operators know them.
#include "app/main_menu.h"

namespace shiplog::app {

const std::vector<MenuColumn>& MainMenu() {
  static const std::vector<MenuColumn> kMenu = {
      {{"Functions", "ENTER, UPDATE OR REVIEW SHIPLOG ENTRIES."},
       {{"Enter New Entry", "ENTER A NEW ENTRY INTO THE CURRENT SHIPLOG LOG."},
        {"Delete Current Entry", "DELETE THE CURRENT ENTRY FROM THE SHIPLOG LOG."},
        {"Update Current Entry", "UPDATE THE CURRENT ENTRY IN THE SHIPLOG LOG."},
        {"Change Index", "SWITCH BETWEEN DIFFERENT INDEXES TO SORT INFORMATION SHOWN ON SCREEN."},
        {"Quit to DOS", "EXIT PROGRAM AND RETURN TO DOS."}}},
      {{"Print", "PRINT PICKUP RECORD, SHIPPING LABELS AND COD TAGS."},
       {{"Shipping Labels", "PRINT ALL SHIPPING LABELS OR ONLY ONE FOR THE CURRENT ENTRY."},
        {"COD Tags", "PRINT ALL COD TAGS."},
        {"Manifest - Current Pickup Record", "PRINT SHIPPING MANIFEST AND STORE SHIPPING HISTORY."},
        {"Reprint Prior Manifest",
         "REPRINT A PRIOR MANIFEST FROM INFORMATION CONTAINED IN HISTORY FILE."},
        {"One COD Tag", "PRINT COD TAG FOR ONLY THIS SINGLE ENTRY."},
        {"cUrrent Entry Shipping Label", "PRINT SHIPPING LABEL FOR ONLY THIS SINGLE ENTRY.", 2}}},
      {{"Charts", "UPDATE RATE AND ZONE CHARTS AND DEFAULT SHIPPER INFORMATION."},
       {{"Rate Chart", "UPDATE UPS RATE CHART."},
        {"US Zone Chart", "UPDATE US UPS ZONE CHART."},
        {"Canadian Zone Ground Chart", "UPDATE CANADIAN GROUND UPS ZONE CHART."},
        {"Additional Rate Chart/Setup", "UPDATE NEXT DAY AIR RATES AND SHIPPER SETUP INFORMATION."},
        {"Printer Setup", "SETUP PRINTERS FOR DIFFERENT PRINTER TYPES AND PORTS."}}},
      {{"History",
        "SWITCH BETWEEN CURRENT SHIPLOG AND ALL PRIOR SHIPPING HISTORY OR CHANGE INDEX."},
       {{"History Toggle ON/OFF", "SWITCH BETWEEN CURRENT SHIPLOG AND PRIOR SHIPPING HISTORY."},
        {"Delete Old History", "DELETE HISTORY PRIOR TO A GIVEN DATE."},
        {"Billing History", "WORK WITH BILLING HISTORY FOR PRIOR PICKUP RECORDS."}}},
      {{"DataBases", "CUSTOMER DATABASE, SHIPPER INFORMATION AND SHIPPER NUMBER."},
       {{"Customer Database", "ADD, DELETE AND CHANGE CUSTOMERS FROM DATABASE"},
        {"Shipper Information", "UPDATE SHIPPER DEFAULT INFORMATION."},
        {"Program Information", "PROGRAM INFORMATION AND COPYRIGHT NOTICE"},
        {"Enter Shipper Number", "CHANGE SHIPPER NUMBER"}}},
  };
  return kMenu;
}

}  // namespace shiplog::app
