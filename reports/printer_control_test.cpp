// Printer control: the sequence of every printer type and purpose byte for byte, the channel's
// lines, control pieces and form feed as the port receives them, the port of a setup never
// filled in, and a fault on one piece retried alone.
#include "reports/printer_control.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/text.h"
#include "data/change_journal.h"
#include "platform/printer/test_printer_ports.h"
#include "platform/recman/memory_store.h"
#include "reports/printer_test_support.h"
#include "platform/terminal/headless.h"

namespace shiplog::reports {
namespace {

// The expected bytes are written out here and not taken from the printer code table, so a change
// to a sequence there has to be repeated in this test to pass.
TEST(PrinterControl, EverySequenceOfEveryType) {
  using P = PrinterPurpose;
  // The two LaserJet strings differ in one character, the 0 or 2 of the third escape sequence,
  // which is what sets condensed pitch apart from normal pitch here.
  const std::string laserNormal = "\x1b&l0O\x1b(s0B\x1b&k0S\x1b(10U";
  const std::string laserCondensed = "\x1b&l0O\x1b(s0B\x1b&k2S\x1b(10U";
  const struct {
    int Type;
    P Purpose;
    // A std::string with an explicit length, because the double width off sequence of type 1 ends
    // in a zero byte. A plain C string would stop before it and compare three bytes where four are
    // sent.
    std::string Bytes;
  } cases[] = {
      {1, P::NormalPitch, "\x12\x1b\x50"},
      {1, P::CondensedPitch, "\x0f"},
      {1, P::DoubleWidthOn, std::string("\x12\x1b\x57\x01", 4)},
      {1, P::DoubleWidthOff, std::string("\x12\x1b\x57\x00", 4)},
      {2, P::NormalPitch, laserNormal},
      {2, P::CondensedPitch, laserCondensed},
      {2, P::DoubleWidthOn, ""},
      {2, P::DoubleWidthOff, ""},
      {3, P::NormalPitch, "\x1e"},
      {3, P::CondensedPitch, "\x1d"},
      {3, P::DoubleWidthOn, ""},
      {3, P::DoubleWidthOff, ""},
      {0, P::NormalPitch, ""},
      {0, P::CondensedPitch, ""},
      {4, P::NormalPitch, ""},
      {4, P::DoubleWidthOn, ""},
      {-1, P::NormalPitch, ""},
  };
  // Types 0, 4 and -1 lie outside the types with sequences and must give an empty sequence, so an
  // odd type number in the setup sends no control bytes.
  for (const auto& c : cases) {
    EXPECT_EQ(std::string(ControlSequence(c.Type, c.Purpose)), c.Bytes)
        << c.Type << " " << static_cast<int>(c.Purpose);
  }
  // Four escape sequences of five bytes each. The count guards the literal itself: a hex escape
  // that swallowed the character after it would make the string shorter.
  EXPECT_EQ(laserNormal.size(), 20u);
}

// Builds a setup whose three logical printers get consecutive types: with type 1 the standard
// printer is 1, the COD tag printer 2 and the label printer 3. A mix-up of the printers therefore
// shows in the type as well as in the port.
data::PrinterSetup PrinterSetupOf(const char* standard, const char* cod, const char* label, int16_t type) {
  data::PrinterSetup s;
  // Zero bytes everywhere first, so a port passed as "" stays as it is in a setup never filled in,
  // and PortOf answers LPT1 for it.
  std::memset(&s, 0, sizeof s);
  // The name goes in without a terminator, since a four-character name fills the whole field.
  // Names passed here must not be longer than the field.
  std::memcpy(s.StandardPrinterPort, standard, std::strlen(standard));
  std::memcpy(s.CodPrinterPort, cod, std::strlen(cod));
  std::memcpy(s.LabelPrinterPort, label, std::strlen(label));
  s.StandardPrinterType = type;
  s.CodPrinterType = static_cast<int16_t>(type + 1);
  s.LabelPrinterType = static_cast<int16_t>(type + 2);
  return s;
}

TEST(PrinterControl, EachLogicalPrinterHasItsPortAndType) {
  const data::PrinterSetup s = PrinterSetupOf("LPT2", "LPT3", "LPT4", 0);
  EXPECT_EQ(PortOf(s, LogicalPrinter::Standard), "LPT2");
  EXPECT_EQ(PortOf(s, LogicalPrinter::CodTag), "LPT3");
  EXPECT_EQ(PortOf(s, LogicalPrinter::Label), "LPT4");
  EXPECT_EQ(TypeOf(s, LogicalPrinter::Standard), 0);
  EXPECT_EQ(TypeOf(s, LogicalPrinter::CodTag), 1);
  EXPECT_EQ(TypeOf(s, LogicalPrinter::Label), 2);
  // A setup never filled in (zero bytes, or blanks) prints on LPT1; "PRN " is kept as typed.
  const data::PrinterSetup fresh = PrinterSetupOf("", "    ", "PRN ", 0);
  EXPECT_EQ(PortOf(fresh, LogicalPrinter::Standard), "LPT1");
  EXPECT_EQ(PortOf(fresh, LogicalPrinter::CodTag), "LPT1");
  // The trailing blank stays because PortOf replaces zero bytes but trims nothing; a name shorter
  // than the field comes back padded to its full width.
  EXPECT_EQ(PortOf(fresh, LogicalPrinter::Label), "PRN ");
}

TEST(PrinterControl, ControlBytesBecomeBlanksWhereverTheyStand) {
  // Every byte value at every place of texts of 1 to 20 bytes: inside a block of eight, in the
  // bytes after the last whole block, and in texts shorter than a block.
  for (size_t length = 1; length <= 20; ++length) {
    // Length 20 shows the overlap in CopyPrintable: whole blocks cover bytes 0 to 7 and 8 to 15,
    // then the last eight bytes, 12 to 19, are done once more, so bytes 12 to 15 are written twice
    // and must come out the same.
    for (size_t at = 0; at < length; ++at) {
      for (int value = 0; value < 256; ++value) {
        std::string text(length, 'A');
        text[at] = static_cast<char>(value);
        // The rule is stated again here instead of calling PrintableChar, so the expectation does
        // not depend on the code being tested. Values from 0x80 up are not control bytes and must
        // pass unchanged.
        const bool control = value < 0x20 || value == 0x7f;
        std::string expected = text;
        if (control) expected[at] = ' ';
        ASSERT_EQ(PrintableText(text), expected) << length << " " << at << " " << value;
        // In place, as a line buffer is cleaned.
        CopyPrintable(text.data(), text);
        // In place, the final overlapping block reads bytes that were already cleaned. That is
        // harmless because a blank stays a blank.
        ASSERT_EQ(text, expected) << length << " " << at << " " << value;
      }
    }
  }
  // Several control bytes in one text shorter than a block, next to 0x80 and 0xFF, which stay. The
  // length 7 is given because the last byte is a zero byte.
  EXPECT_EQ(PrintableText(std::string("\x7f\x80\xff\x1f ~\0", 7)), std::string(" \x80\xff  ~ ", 7));
  EXPECT_EQ(PrintableText(""), "");
}

using ChannelTest = testing::PrinterDialogTest;

TEST_F(ChannelTest, LinesControlsAndTheFormFeedGoOutAsComposed) {
  PrinterChannel channel(ports, handler, PrinterSetupOf("LPT2", "", "", kPrinterEpson), LogicalPrinter::Standard);
  channel.Open();
  EXPECT_TRUE(channel.IsOpen());
  // Without the suppress argument the sequence takes a printed line of its own: 0x0F, then CR LF.
  // The double width pieces below suppress the line end so that WIDE and NARROW share one line.
  channel.Control(PrinterPurpose::CondensedPitch);
  channel.Line("ONE");
  channel.Control(PrinterPurpose::DoubleWidthOn, true);
  channel.Text("WIDE");
  channel.Control(PrinterPurpose::DoubleWidthOff, true);
  channel.Line(" NARROW");
  // Control bytes of a line go out as blanks, the line end as it is.
  channel.Line(std::string("A\0B\fC\x1b[D\x7f", 9));
  channel.FormFeed();
  channel.Close();
  EXPECT_FALSE(channel.IsOpen());
  // The expected output is cut inside the double width off sequence, whose closing zero byte opens
  // the second string. Both lengths are explicit to keep that byte: 19 bytes up to the W, then 22
  // from the zero byte to the form feed.
  EXPECT_EQ(ports.Printed("LPT2"), std::string("\x0f\r\nONE\r\n\x12\x1bW\x01WIDE\x12\x1bW", 19) +
                                       std::string("\x00 NARROW\r\nA B C [D \r\n\x0c", 22));
  EXPECT_EQ(ports.Opens(), 1);
  EXPECT_EQ(ports.Closes(), 1);
  // A type without a sequence still ends the line unless told not to.
  PrinterChannel plain(ports, handler, PrinterSetupOf("LPT3", "", "", kPrinterLaserJet), LogicalPrinter::Standard);
  plain.Open();
  plain.Control(PrinterPurpose::DoubleWidthOn);
  // An empty sequence with the line end suppressed leaves nothing to send, so the single CR LF
  // expected below comes from the call before it.
  plain.Control(PrinterPurpose::DoubleWidthOff, true);
  plain.Close();
  EXPECT_EQ(ports.Printed("LPT3"), "\r\n");
}

TEST_F(ChannelTest, TheJobIsOpenedWithThePrinterTypeAndTheStock) {
  // Types: standard 1, COD tags 2, labels 3.
  const data::PrinterSetup setup = PrinterSetupOf("LPT1", "LPT2", "LPT3", kPrinterEpson);
  const struct {
    LogicalPrinter Printer;
    int LabelLines;
    int Type;
    bool Labels;
    int Lines;
  } cases[] = {
      {LogicalPrinter::Standard, 0, kPrinterEpson, false, 0},
      {LogicalPrinter::CodTag, 0, kPrinterLaserJet, false, 0},
      {LogicalPrinter::Standard, 20, kPrinterEpson, false, 0},  // only the label printer has labels
      {LogicalPrinter::Label, 20, kPrinterOkidata, true, 20},
      {LogicalPrinter::Label, 0, kPrinterOkidata, true, 0},
  };
  for (const auto& c : cases) {
    PrinterChannel channel(ports, handler, setup, c.Printer, c.LabelLines);
    channel.Open();
    channel.Close();
    // The ports are shared by the cases, so the last job in the list is the one this case has just
    // opened.
    const printer::JobFormat& f = ports.Jobs().back().Format;
    EXPECT_EQ(f.PrinterType, c.Type);
    EXPECT_EQ(f.Labels, c.Labels);
    EXPECT_EQ(f.LabelLines, c.Lines);
  }
}

TEST_F(ChannelTest, AFaultOnALineResendsThatLineOnly) {
  PrinterChannel channel(ports, handler, PrinterSetupOf("LPT1", "", "", 0), LogicalPrinter::Standard);
  channel.Open();
  channel.Line("FIRST");
  // Armed after FIRST has gone out, so the fault falls on the write of SECOND.
  ports.FailWrite(1, sys::kErrOutOfPaper);
  // The keys are queued before the call, because Line does not return until the dialog has been
  // answered.
  ASSERT_TRUE(term.PushScript("<Wait 200><Enter>"));
  channel.Line("SECOND");
  channel.Close();
  EXPECT_EQ(dialogs.MessageLines[1], "Printer out of paper-Reset Printer to Continue!");
  // Text and CR LF travel as one piece, so the retry sends SECOND with its line end once, and
  // FIRST is not repeated.
  EXPECT_EQ(ports.Printed("LPT1"), "FIRST\r\nSECOND\r\n");
  EXPECT_EQ(quits, 0);
}

TEST_F(ChannelTest, AChannelDroppedOpenIsClosed) {
  {
    // The label port is left empty in this setup, so the channel prints on LPT1 as the default
    // port, not because the standard printer is set to it.
    PrinterChannel channel(ports, handler, PrinterSetupOf("LPT1", "", "", 0), LogicalPrinter::Label);
    channel.Open();
    channel.Line("X");
  }
  EXPECT_EQ(ports.Closes(), 1);
  EXPECT_EQ(ports.Printed("LPT1"), "X\r\n");
}

TEST_F(ChannelTest, TheDialogNamesThePortAndWhereItPrints) {
  ports.SetDestination("LPT2", "CUPS queue Office");
  const struct {
    const char* Port;
    const char* Line2;
  } cases[] = {
      {"lpt2", "Printer port LPT2: CUPS queue Office"},  // the setup's spelling, checked
      {"LPT3", "Printer port LPT3"},                     // a back end that does not say
      {"LP:T", "Printer port LP:T"},                     // a name the ports refuse (64)
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Port);
    PrinterChannel channel(ports, handler, PrinterSetupOf(c.Port, "", "", 0), LogicalPrinter::Standard);
    ports.FailOpen(1, sys::kErrDeviceUnavailable);
    // The script holds a wait and no key, so the dialog runs out of input and the exception leaves
    // Open while the dialog is still on the screen, where its text can be read.
    ASSERT_TRUE(term.PushScript("<Wait 200>"));
    EXPECT_THROW(channel.Open(), term::ScriptExhausted);
    term.ClearPending();
    const std::string screen = term.ScreenText();
    EXPECT_EQ(dialogs.MessageLines[2], c.Line2);
    // The line is looked for on the screen as well as in MessageLines, so a text that was composed
    // but not shown would fail.
    EXPECT_NE(screen.find(c.Line2), std::string::npos) << screen;
    EXPECT_NE(screen.find("Press C to Cancel This Print Job."), std::string::npos) << screen;
    EXPECT_NE(screen.find("Press RETURN to Attempt to Continue Program."), std::string::npos) << screen;
  }
}

TEST_F(ChannelTest, CCancelsTheJobAndTheChannelSendsNothingMore) {
  const struct {
    const char* Name;
    int FailOpen, FailWrite;  // which open and which write fail (0: none)
    const char* Key;
    const char* Printed;
    int Opens;
  } cases[] = {
      {"the open, C", 1, 0, "C", "", 0},
      {"the open, c", 1, 0, "c", "", 0},
      {"the second line", 0, 2, "C", "FIRST\r\n", 1},
      {"the second line, RETURN", 0, 2, "<Enter>", "FIRST\r\nSECOND\r\nTHIRD\r\n\f", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Fresh ports for each case, so the numbers of the failing open or write and the counts
    // checked below start from nothing.
    printer::TestPrinterPorts fresh;
    // The handler keeps this count across jobs. PrintAndFinalize compares it before and after a
    // copy to decide whether the day may go on, so a cancel must raise it by exactly one.
    handler.CancelledJobs = 0;
    PrinterChannel channel(fresh, handler, PrinterSetupOf("LPT1", "", "", 0), LogicalPrinter::Standard);
    if (c.FailOpen != 0) fresh.FailOpen(c.FailOpen, sys::kErrDeviceUnavailable);
    if (c.FailWrite != 0) fresh.FailWrite(c.FailWrite, sys::kErrDeviceTimeout);
    ASSERT_TRUE(term.PushScript(std::string("<Wait 200>") + c.Key));
    channel.Open();
    // The calls go on after a cancel, as a report does that has not yet looked at Cancelled. With
    // no port left, each of them must return without sending and without another dialog.
    channel.Line("FIRST");
    channel.Line("SECOND");
    channel.Line("THIRD");
    channel.FormFeed();
    channel.Close();
    const bool cancelled = std::string(c.Key) != "<Enter>";
    if (cancelled) {
      channel.Open();  // a cancelled channel opens nothing again
      channel.Line("AGAIN");
    }
    EXPECT_EQ(channel.Cancelled(), cancelled);
    EXPECT_EQ(handler.CancelledJobs, cancelled ? 1 : 0);
    EXPECT_EQ(fresh.Printed("LPT1"), c.Printed);
    // A failed open is not counted, so the cases cancelled at the open expect 0.
    EXPECT_EQ(fresh.Opens(), c.Opens);
    // The cancelled job is closed all the same: the port is free for the next job.
    EXPECT_EQ(fresh.Closes(), fresh.Opens());
    std::unique_ptr<printer::PrinterPort> next;
    EXPECT_EQ(fresh.Open("LPT1", next), sys::kErrNone);
    EXPECT_EQ(quits, 0);
    EXPECT_EQ(term.PendingEvents(), 0u);
  }
}

// Every job leaves its entry in the change journal: its port, the bytes that reached the port,
// and whether it was done or cancelled.
TEST_F(ChannelTest, EachJobIsJournaledWithItsPortBytesAndOutcome) {
  // The 23 bytes are FIRST with its line end 7, SECOND 8, THIRD 7 and the form feed 1. A failed
  // write adds nothing to the count, so the retried job also gives 23, and the one cancelled at
  // SECOND stops at 7.
  const struct {
    const char* Name;
    int FailWrite;
    const char* Key;
    const char* Ends;
  } cases[] = {
      {"printed", 0, "", "; 23 bytes; done"},
      {"a fault retried", 2, "<Enter>", "; 23 bytes; done"},
      {"cancelled at the second line", 2, "C", "; 7 bytes; cancelled"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    auto manager = recman::MakeMemoryRecordManager(recman::MakeMemorySite());
    data::RecordAccess access(*manager);
    sys::FixedStationIdentity identity;
    identity.Stamp.Year = 2027;
    identity.Stamp.Month = 1;
    identity.Stamp.Day = 3;
    data::ChangeJournal journal(access, identity);
    access.Journal = &journal;
    // JournalJob writes nothing while this pointer is null, so the handler has to be given the
    // access before the channel is used.
    handler.JournalAccess = &access;
    printer::TestPrinterPorts fresh;
    {
      PrinterChannel channel(fresh, handler, PrinterSetupOf("LPT1", "", "", 0), LogicalPrinter::Standard);
      if (c.FailWrite != 0) fresh.FailWrite(c.FailWrite, sys::kErrDeviceTimeout);
      ASSERT_TRUE(term.PushScript(std::string("<Wait 200>") + c.Key));
      channel.Open();
      channel.Line("FIRST");
      channel.Line("SECOND");
      channel.Line("THIRD");
      channel.FormFeed();
      channel.Close();
    }
    // The handler belongs to the fixture and outlives this case's access and journal, so the
    // pointer is taken back before they go.
    handler.JournalAccess = nullptr;
    std::string name = data::kChangeJournalFileName;
    data::ChangeJournalRecord r;
    std::string key(4, '\0');
    std::vector<std::string> jobs;
    // Reads the journal from its lowest key onward until a read returns a nonzero status, and
    // keeps the print job entries alone.
    for (data::GetRecord(access, name, 0, r, key, "", "LO"); access.Status == 0;
         data::GetRecord(access, name, 0, r, key, "", "NX")) {
      std::string event = TrimRight(FieldText(r.JournalEvent));
      if (event == "print job") jobs.push_back(TrimRight(FieldText(r.Details)));
    }
    // Exactly one entry: the destructor that runs after Close finds no open port and journals
    // nothing more.
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].rfind("port LPT1", 0), 0u) << jobs[0];
    // Start and end are compared separately because a destination, when the back end gives one,
    // stands between the port and the byte count.
    EXPECT_EQ(jobs[0].substr(jobs[0].size() - std::strlen(c.Ends)), c.Ends) << jobs[0];
    data::CloseAllRecordFiles(access);
  }
}

}  // namespace
}  // namespace shiplog::reports
