// The record layouts of the chart and settings files: the US and Canadian zone chart entries,
// the rate record, the shipper setup with its option bits, the printer setup, the shipper number
// and the mailing label setup, each with its field table. Layouts only: chart_files.h reads and
// writes them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "data/field_table.h"

namespace shiplog::data {

#pragma pack(push, 1)

// upszone.dat: one 3-digit ZIP prefix range and its four service zones. ZipLow = ZipHigh = 0 is
// an empty slot.
struct ZoneChartEntry {
  int16_t ZipLow;
  int16_t ZipHigh;
  int16_t GroundZone;
  int16_t ThreeDayZone;
  int16_t SecondDayZone;
  int16_t NextDayZone;
};

// upsczone.dat: one range of 3-character postal prefixes and its zone. Only the first three
// bytes of PostalHigh are ever entered; the fourth keeps what the file holds.
struct CanadaZoneEntry {
  char PostalLow[3];
  char PostalHigh[4];
  int16_t CanadaZone;
};

// The heaviest package a rate record prices, in pounds.
inline constexpr int kRateWeights = 70;

// upsrates.dat: record number = zone; Rate[w - 1] is the charge for w pounds (money).
struct RateRecord {
  int64_t Rate[kRateWeights];
};

// upsshipr.dat record 1: additional charges and defaults. Money fields are int64_t.
struct ShipperSetup {
  int32_t NextPickupRecordNo;
  int64_t CodCharge;
  int64_t CallTagCharge;
  int64_t InsuranceRate;
  int64_t ResidentialCharge;
  int64_t LetterRate22;
  char ShipperName[40];
  char ShipperAddress[40];
  char ShipperCityStateZip[40];
  uint8_t Reserved1[10];     // not used, kept as read
  int64_t DefaultRefNo;      // 0 = no default reference number
  int16_t RecordHistory;
  char ShipperZipFrom[6];    // "999-99"
  char ShipperZipTo[6];
  uint8_t Reserved2[6];      // not used, kept as read
  int64_t LetterRate87;
  int64_t LetterRate88;
  int64_t LetterRate89;
  int64_t LetterRate12;
  int64_t LetterRate14;
  int64_t LetterRate15;
  int64_t LetterRate16;
  int64_t LetterRate24;
  int64_t LetterRate25;
  int16_t OptionFlags;       // kOption... bits
  int64_t GroundTrackCharge;
  int16_t LabelHeight;
  int16_t LabelStartLine;
  int64_t LetterRate26;
  int16_t LabelType;
  int16_t RecordBills;
};

// upsprtr.dat record 1: the three logical printers.
struct PrinterSetup {
  char StandardPrinterPort[4];
  char CodPrinterPort[4];
  char LabelPrinterPort[4];
  int16_t StandardPrinterType;  // 0 Unknown, 1 Epson, 2 LaserJet, 3 Okidata
  int16_t CodPrinterType;
  int16_t LabelPrinterType;
};

// upsno.dat record 1: the UPS shipper number, "$$ $$$-$$$".
struct ShipperNumber {
  char Number[10];
};

// LABELSET.DAT record 1: the mailing label stock.
struct LabelSetup {
  int16_t LabelsAcross;  // 1-4
  int16_t LabelLines;    // 5-12
  int16_t LabelWidth;    // 30-60
  int16_t LeftOffset;    // 0-10
};

#pragma pack(pop)

static_assert(sizeof(ZoneChartEntry) == 12);
static_assert(offsetof(ZoneChartEntry, ZipLow) == 0);
static_assert(offsetof(ZoneChartEntry, ZipHigh) == 2);
static_assert(offsetof(ZoneChartEntry, GroundZone) == 4);
static_assert(offsetof(ZoneChartEntry, ThreeDayZone) == 6);
static_assert(offsetof(ZoneChartEntry, SecondDayZone) == 8);
static_assert(offsetof(ZoneChartEntry, NextDayZone) == 10);

static_assert(sizeof(CanadaZoneEntry) == 9);
static_assert(offsetof(CanadaZoneEntry, PostalLow) == 0);
static_assert(offsetof(CanadaZoneEntry, PostalHigh) == 3);
static_assert(offsetof(CanadaZoneEntry, CanadaZone) == 7);

static_assert(sizeof(RateRecord) == 560);
static_assert(offsetof(RateRecord, Rate) == 0);

static_assert(sizeof(ShipperSetup) == 300);
static_assert(offsetof(ShipperSetup, NextPickupRecordNo) == 0);
static_assert(offsetof(ShipperSetup, CodCharge) == 4);
static_assert(offsetof(ShipperSetup, CallTagCharge) == 12);
static_assert(offsetof(ShipperSetup, InsuranceRate) == 20);
static_assert(offsetof(ShipperSetup, ResidentialCharge) == 28);
static_assert(offsetof(ShipperSetup, LetterRate22) == 36);
static_assert(offsetof(ShipperSetup, ShipperName) == 44);
static_assert(offsetof(ShipperSetup, ShipperAddress) == 84);
static_assert(offsetof(ShipperSetup, ShipperCityStateZip) == 124);
static_assert(offsetof(ShipperSetup, Reserved1) == 164);
static_assert(offsetof(ShipperSetup, DefaultRefNo) == 174);
static_assert(offsetof(ShipperSetup, RecordHistory) == 182);
static_assert(offsetof(ShipperSetup, ShipperZipFrom) == 184);
static_assert(offsetof(ShipperSetup, ShipperZipTo) == 190);
static_assert(offsetof(ShipperSetup, Reserved2) == 196);
static_assert(offsetof(ShipperSetup, LetterRate87) == 202);
static_assert(offsetof(ShipperSetup, LetterRate88) == 210);
static_assert(offsetof(ShipperSetup, LetterRate89) == 218);
static_assert(offsetof(ShipperSetup, LetterRate12) == 226);
static_assert(offsetof(ShipperSetup, LetterRate14) == 234);
static_assert(offsetof(ShipperSetup, LetterRate15) == 242);
static_assert(offsetof(ShipperSetup, LetterRate16) == 250);
static_assert(offsetof(ShipperSetup, LetterRate24) == 258);
static_assert(offsetof(ShipperSetup, LetterRate25) == 266);
static_assert(offsetof(ShipperSetup, OptionFlags) == 274);
static_assert(offsetof(ShipperSetup, GroundTrackCharge) == 276);
static_assert(offsetof(ShipperSetup, LabelHeight) == 284);
static_assert(offsetof(ShipperSetup, LabelStartLine) == 286);
static_assert(offsetof(ShipperSetup, LetterRate26) == 288);
static_assert(offsetof(ShipperSetup, LabelType) == 296);
static_assert(offsetof(ShipperSetup, RecordBills) == 298);

static_assert(sizeof(PrinterSetup) == 18);
static_assert(offsetof(PrinterSetup, StandardPrinterPort) == 0);
static_assert(offsetof(PrinterSetup, CodPrinterPort) == 4);
static_assert(offsetof(PrinterSetup, LabelPrinterPort) == 8);
static_assert(offsetof(PrinterSetup, StandardPrinterType) == 12);
static_assert(offsetof(PrinterSetup, CodPrinterType) == 14);
static_assert(offsetof(PrinterSetup, LabelPrinterType) == 16);

static_assert(sizeof(ShipperNumber) == 10);
static_assert(offsetof(ShipperNumber, Number) == 0);

static_assert(sizeof(LabelSetup) == 8);
static_assert(offsetof(LabelSetup, LabelsAcross) == 0);
static_assert(offsetof(LabelSetup, LabelLines) == 2);
static_assert(offsetof(LabelSetup, LabelWidth) == 4);
static_assert(offsetof(LabelSetup, LeftOffset) == 6);

// Bits of ShipperSetup::OptionFlags (a set bit means "Y"); bits 6 to 15 carry no option.
inline constexpr int16_t kOptionNewCustomers = 1;
inline constexpr int16_t kOptionColorMonitor = 2;
inline constexpr int16_t kOptionPkgIdOnCod = 4;
inline constexpr int16_t kOptionPrintReturn = 8;
inline constexpr int16_t kOptionPkgIdIsAlt = 16;
inline constexpr int16_t kOptionPrintAltManifest = 32;

inline constexpr FieldDescriptor kZoneChartEntryFields[] = {
    {"ZipLow", 0, 2, FieldKind::Int16},       {"ZipHigh", 2, 2, FieldKind::Int16},
    {"GroundZone", 4, 2, FieldKind::Int16},   {"ThreeDayZone", 6, 2, FieldKind::Int16},
    {"SecondDayZone", 8, 2, FieldKind::Int16}, {"NextDayZone", 10, 2, FieldKind::Int16},
};
static_assert(FieldsCoverRecord(kZoneChartEntryFields, sizeof(ZoneChartEntry)));

inline constexpr FieldDescriptor kCanadaZoneEntryFields[] = {
    {"PostalLow", 0, 3, FieldKind::Text},
    {"PostalHigh", 3, 4, FieldKind::Text},
    {"CanadaZone", 7, 2, FieldKind::Int16},
};
static_assert(FieldsCoverRecord(kCanadaZoneEntryFields, sizeof(CanadaZoneEntry)));

// The rate record as 70 money fields named by weight: "Rate1" ... "Rate70".
inline constexpr FieldDescriptor kRateRecordFields[] = {
#define SHIPLOG_RATE(w) {"Rate" #w, 8 * (w - 1), 8, FieldKind::Money}
    SHIPLOG_RATE(1),  SHIPLOG_RATE(2),  SHIPLOG_RATE(3),  SHIPLOG_RATE(4),  SHIPLOG_RATE(5),
    SHIPLOG_RATE(6),  SHIPLOG_RATE(7),  SHIPLOG_RATE(8),  SHIPLOG_RATE(9),  SHIPLOG_RATE(10),
    SHIPLOG_RATE(11), SHIPLOG_RATE(12), SHIPLOG_RATE(13), SHIPLOG_RATE(14), SHIPLOG_RATE(15),
    SHIPLOG_RATE(16), SHIPLOG_RATE(17), SHIPLOG_RATE(18), SHIPLOG_RATE(19), SHIPLOG_RATE(20),
    SHIPLOG_RATE(21), SHIPLOG_RATE(22), SHIPLOG_RATE(23), SHIPLOG_RATE(24), SHIPLOG_RATE(25),
    SHIPLOG_RATE(26), SHIPLOG_RATE(27), SHIPLOG_RATE(28), SHIPLOG_RATE(29), SHIPLOG_RATE(30),
    SHIPLOG_RATE(31), SHIPLOG_RATE(32), SHIPLOG_RATE(33), SHIPLOG_RATE(34), SHIPLOG_RATE(35),
    SHIPLOG_RATE(36), SHIPLOG_RATE(37), SHIPLOG_RATE(38), SHIPLOG_RATE(39), SHIPLOG_RATE(40),
    SHIPLOG_RATE(41), SHIPLOG_RATE(42), SHIPLOG_RATE(43), SHIPLOG_RATE(44), SHIPLOG_RATE(45),
    SHIPLOG_RATE(46), SHIPLOG_RATE(47), SHIPLOG_RATE(48), SHIPLOG_RATE(49), SHIPLOG_RATE(50),
    SHIPLOG_RATE(51), SHIPLOG_RATE(52), SHIPLOG_RATE(53), SHIPLOG_RATE(54), SHIPLOG_RATE(55),
    SHIPLOG_RATE(56), SHIPLOG_RATE(57), SHIPLOG_RATE(58), SHIPLOG_RATE(59), SHIPLOG_RATE(60),
    SHIPLOG_RATE(61), SHIPLOG_RATE(62), SHIPLOG_RATE(63), SHIPLOG_RATE(64), SHIPLOG_RATE(65),
    SHIPLOG_RATE(66), SHIPLOG_RATE(67), SHIPLOG_RATE(68), SHIPLOG_RATE(69), SHIPLOG_RATE(70),
#undef SHIPLOG_RATE
};
static_assert(FieldsCoverRecord(kRateRecordFields, sizeof(RateRecord)));

inline constexpr FieldDescriptor kShipperSetupFields[] = {
    {"NextPickupRecordNo", 0, 4, FieldKind::Int32},
    {"CodCharge", 4, 8, FieldKind::Money},
    {"CallTagCharge", 12, 8, FieldKind::Money},
    {"InsuranceRate", 20, 8, FieldKind::Money},
    {"ResidentialCharge", 28, 8, FieldKind::Money},
    {"LetterRate22", 36, 8, FieldKind::Money},
    {"ShipperName", 44, 40, FieldKind::Text},
    {"ShipperAddress", 84, 40, FieldKind::Text},
    {"ShipperCityStateZip", 124, 40, FieldKind::Text},
    {"Reserved1", 164, 10, FieldKind::Reserved},
    {"DefaultRefNo", 174, 8, FieldKind::Money},
    {"RecordHistory", 182, 2, FieldKind::Flag},
    {"ShipperZipFrom", 184, 6, FieldKind::Text},
    {"ShipperZipTo", 190, 6, FieldKind::Text},
    {"Reserved2", 196, 6, FieldKind::Reserved},
    {"LetterRate87", 202, 8, FieldKind::Money},
    {"LetterRate88", 210, 8, FieldKind::Money},
    {"LetterRate89", 218, 8, FieldKind::Money},
    {"LetterRate12", 226, 8, FieldKind::Money},
    {"LetterRate14", 234, 8, FieldKind::Money},
    {"LetterRate15", 242, 8, FieldKind::Money},
    {"LetterRate16", 250, 8, FieldKind::Money},
    {"LetterRate24", 258, 8, FieldKind::Money},
    {"LetterRate25", 266, 8, FieldKind::Money},
    {"OptionFlags", 274, 2, FieldKind::Int16},
    {"GroundTrackCharge", 276, 8, FieldKind::Money},
    {"LabelHeight", 284, 2, FieldKind::Int16},
    {"LabelStartLine", 286, 2, FieldKind::Int16},
    {"LetterRate26", 288, 8, FieldKind::Money},
    {"LabelType", 296, 2, FieldKind::Int16},
    {"RecordBills", 298, 2, FieldKind::Flag},
};
static_assert(FieldsCoverRecord(kShipperSetupFields, sizeof(ShipperSetup)));

inline constexpr FieldDescriptor kPrinterSetupFields[] = {
    {"StandardPrinterPort", 0, 4, FieldKind::Text},  {"CodPrinterPort", 4, 4, FieldKind::Text},
    {"LabelPrinterPort", 8, 4, FieldKind::Text},     {"StandardPrinterType", 12, 2, FieldKind::Int16},
    {"CodPrinterType", 14, 2, FieldKind::Int16},     {"LabelPrinterType", 16, 2, FieldKind::Int16},
};
static_assert(FieldsCoverRecord(kPrinterSetupFields, sizeof(PrinterSetup)));

inline constexpr FieldDescriptor kShipperNumberFields[] = {
    {"ShipperNumber", 0, 10, FieldKind::Text},
};
static_assert(FieldsCoverRecord(kShipperNumberFields, sizeof(ShipperNumber)));

inline constexpr FieldDescriptor kLabelSetupFields[] = {
    {"LabelsAcross", 0, 2, FieldKind::Int16}, {"LabelLines", 2, 2, FieldKind::Int16},
    {"LabelWidth", 4, 2, FieldKind::Int16},   {"LeftOffset", 6, 2, FieldKind::Int16},
};
static_assert(FieldsCoverRecord(kLabelSetupFields, sizeof(LabelSetup)));

}  // namespace shiplog::data
