// The printed copy of rows 0-9: the question, the not-ready message, the
// 822 bytes, a printer that stops half-way.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "conlib/printout.h"
#include "conlib/screen.h"
#include "tests/conlib/program_body.h"

namespace {

using conlibtest::row_text;
using conlibtest::run;

// Drives the printout offer under scripted keys and a simulated printer, then checks the bytes
// received, the screen and whether the call came back. Most tests draw a known report first, run
// the offer through report_then_offer and compare with expected_copy and expect_report_intact,
// which rebuild the same rows independently. The printer's mode is set before the run and can be
// changed by a directive among the keys. The last test looks instead at the exact order of BIOS
// calls, read back from the trace.
const char* const not_attached[3] = {"Printer is not attached or not on line.", "To retry,  enter Y.",
                                     "To cancel, enter N."};

// A report in rows 0-11; rows 10 and 11 must never be printed.
void draw_report() {
    for (uint8_t row = 0; row < 12; ++row) {
        conlib::set_cursor(row, 0);
        std::string text = "row " + std::to_string(row) + " of the report";
        // Each row gets its own attribute, 07h to 12h, so a row that was moved or repainted shows
        // up in expect_report_intact.
        conlib::print_string_attr(text.c_str(), uint8_t(0x07 + row));
    }
    // A mark in the last column proves that the copy covers 80 columns and that the cells between
    // are sent as blanks.
    conlib::set_cursor(3, 79);
    conlib::put_char_attr('#', 0x70);
}

// The copy as the printer must receive it.
std::string expected_copy() {
    std::string out = "\r\n";
    for (int row = 0; row < 10; ++row) {
        std::string line = "row " + std::to_string(row) + " of the report";
        // Rows go out at full width: 80 characters plus CR LF is 82 bytes, ten rows make 820, and
        // the leading CR LF brings the copy to 822.
        line.resize(80, ' ');
        if (row == 3) line[79] = '#';
        out += line + "\r\n";
    }
    return out;
}

// Kept outside the functions because the program body takes no arguments and gives no result.
bool returned = false;

void report_then_offer() {
    returned = false;
    draw_report();
    conlib::offer_printout();
    // Reached only when the offer comes back; a run that ends while it still waits for a key
    // leaves the flag false.
    returned = true;
}

// The count in after is the number of bytes taken before the failure and matters to the
// fails_after mode; the other callers leave it 0.
testsupport::MachineOptions printer(machine::PrinterMode mode, uint32_t after = 0) {
    testsupport::MachineOptions o;
    o.printer.mode = mode;
    o.printer.fails_after = after;
    return o;
}

void expect_report_intact(const host::Snapshot& s) {
    for (int row = 0; row < 12; ++row) {
        std::string line = "row " + std::to_string(row) + " of the report";
        // Row 3 has 19 characters of text, so 60 blanks put the mark in column 79. The other rows
        // are compared without trailing blanks.
        if (row == 3) line += std::string(79 - line.size(), ' ') + '#';
        EXPECT_EQ(row_text(s, row), line);
        EXPECT_EQ(conlibtest::attr_at(s, row, 0), 0x07 + row);
    }
}

TEST(OfferPrintout, ReadyPrinterGets822BytesAndCompletionNeedsEnter) {
    testsupport::TempMachine tm;
    // The snapshot falls while the completion message waits; x and Esc must then be ignored and
    // the last Enter ends the call.
    const host::RunResult r = run(tm, report_then_offer, "y<Enter><snap>x<Esc><Enter>");
    EXPECT_TRUE(returned);
    const std::string out = tm.printer_output();
    EXPECT_EQ(out.size(), 822u);
    EXPECT_EQ(out, expected_copy());
    const host::Snapshot& waiting = r.snaps[0];
    EXPECT_EQ(row_text(waiting, 16), "Do you want a printout (Y/N)? y");
    EXPECT_EQ(row_text(waiting, 17), "Printout is complete.  Press Enter.");
    EXPECT_EQ(conlibtest::attr_at(waiting, 17, 0), 0x07);
    EXPECT_EQ(waiting.cursor_row, 18);
    EXPECT_EQ(waiting.cursor_col, 0);
    expect_report_intact(r.final_screen);
    // The ignored x must not have been echoed below the message.
    for (int row = 18; row < 25; ++row) EXPECT_EQ(row_text(r.final_screen, row), "");
}

TEST(OfferPrintout, CompletionWaitsForEnterOnly) {
    testsupport::TempMachine tm;
    // The only Enter belongs to the answer, so the wait for the second one uses up the script.
    const host::RunResult r = run(tm, report_then_offer, "y<Enter>x<Esc> ");
    EXPECT_FALSE(returned);
    EXPECT_EQ(r.reason, machine::EndReason::keys_exhausted);
    EXPECT_EQ(tm.printer_output().size(), 822u);
}

TEST(OfferPrintout, QuestionSitsAtRow16AndNoPrintsNothing) {
    testsupport::TempMachine tm;
    const host::RunResult r = run(tm, report_then_offer, "<snap>n<Enter>");
    EXPECT_TRUE(returned);
    EXPECT_EQ(row_text(r.snaps[0], 16), "Do you want a printout (Y/N)?");
    EXPECT_EQ(r.snaps[0].cursor_row, 16);
    // The question is 29 characters long, so column 30 leaves one blank before the answer.
    EXPECT_EQ(r.snaps[0].cursor_col, 30);
    EXPECT_EQ(tm.printer_output(), "");
    EXPECT_EQ(row_text(r.final_screen, 16), "Do you want a printout (Y/N)? n");
    for (int row = 17; row < 25; ++row) EXPECT_EQ(row_text(r.final_screen, row), "");
    expect_report_intact(r.final_screen);
}

TEST(OfferPrintout, RefusedAnswersAreAskedAgain) {
    testsupport::TempMachine tm;
    // A wrong letter and an empty line are both refused; the last Enter confirms the completion
    // message.
    run(tm, report_then_offer, "q<Enter><Enter>y<Enter><Enter>");
    EXPECT_TRUE(returned);
    EXPECT_EQ(tm.printer_output().size(), 822u);
}

TEST(OfferPrintout, OfflineThenNoGivesUp) {
    testsupport::TempMachine tm(printer(machine::PrinterMode::offline));
    const host::RunResult r = run(tm, report_then_offer, "y<Enter><snap>n<Enter>");
    EXPECT_TRUE(returned);
    EXPECT_EQ(tm.printer_output(), "");
    const host::Snapshot& s = r.snaps[0];
    for (int i = 0; i < 3; ++i) EXPECT_EQ(row_text(s, 17 + i), not_attached[i]);
    EXPECT_EQ(s.cursor_row, 20);
    EXPECT_EQ(s.cursor_col, 0);
    EXPECT_EQ(row_text(r.final_screen, 20), "n");
    EXPECT_EQ(row_text(r.final_screen, 21), "");
}

TEST(OfferPrintout, OfflineThenReadyAndYesPrintsWithCompletionAtRow21) {
    testsupport::TempMachine tm(printer(machine::PrinterMode::paper_out));
    std::string trace;
    // The first y answers the question and the second retries while the paper is still out, so the
    // message is due twice before the printer becomes ready. The mask keeps the trace to printer
    // calls.
    const host::RunResult r = run(tm, report_then_offer, "y<Enter>y<Enter><printer ready>Y<Enter><snap><Enter>",
                                  &trace, 1u << int(machine::Device::printer));
    EXPECT_TRUE(returned);
    EXPECT_EQ(tm.printer_output(), expected_copy());
    const host::Snapshot& s = r.snaps[0];
    // The second refusal must reuse rows 17-19 instead of moving down the screen, and row 20 must
    // hold just the latest answer.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(row_text(s, 17 + i), not_attached[i]);
    EXPECT_EQ(row_text(s, 20), "Y");
    EXPECT_EQ(row_text(s, 21), "Printout is complete.  Press Enter.");
    EXPECT_EQ(s.cursor_row, 22);
    EXPECT_EQ(s.cursor_col, 0);
    expect_report_intact(s);
    // Status, then (refused) initialise and status again, then initialise,
    // status and the copy.
    EXPECT_EQ(trace.find("{\"dev\":\"printer\",\"ah\":2"), 0u) << trace.substr(0, 200);
    EXPECT_NE(trace.find("\"ah\":1"), std::string::npos);
}

TEST(OfferPrintout, PrinterFailingHalfWayIsNotReportedAsDone) {
    testsupport::TempMachine tm(printer(machine::PrinterMode::fails_after, 100));
    const host::RunResult r = run(tm, report_then_offer, "y<Enter><snap>n<Enter>");
    EXPECT_TRUE(returned);
    const std::string out = tm.printer_output();
    // The 100 bytes are the leading CR LF, the 82 bytes of row 0 and the first 16 characters of
    // row 1.
    EXPECT_EQ(out, expected_copy().substr(0, 100));
    const host::Snapshot& s = r.snaps[0];
    for (int i = 0; i < 3; ++i) EXPECT_EQ(row_text(s, 17 + i), not_attached[i]);
    EXPECT_EQ(s.cursor_row, 20);
    EXPECT_EQ(s.cursor_col, 0);
    for (int row = 0; row < 25; ++row)
        EXPECT_EQ(row_text(r.final_screen, row).find("Printout is complete"), std::string::npos) << row;
    expect_report_intact(r.final_screen);
}

TEST(OfferPrintout, RetryAfterAFailureHalfWayPrintsTheWholeCopyAgain) {
    testsupport::TempMachine tm(printer(machine::PrinterMode::fails_after, 100));
    std::string trace;
    const host::RunResult r = run(tm, report_then_offer, "y<Enter><printer ready>y<Enter><snap><Enter>", &trace,
                                  1u << int(machine::Device::printer));
    EXPECT_TRUE(returned);
    // The retry starts from the leading CR LF again and does not resume at byte 101, so the part
    // already printed appears twice.
    EXPECT_EQ(tm.printer_output(), expected_copy().substr(0, 100) + expected_copy());
    const host::Snapshot& s = r.snaps[0];
    EXPECT_EQ(row_text(s, 20), "y");
    EXPECT_EQ(row_text(s, 21), "Printout is complete.  Press Enter.");
    // Nothing is sent after the first refused byte.
    const size_t init = trace.find("{\"dev\":\"printer\",\"ah\":1");
    // Without an initialise call the count below would run over the whole trace.
    ASSERT_NE(init, std::string::npos);
    int sent_before_retry = 0;
    // The search result is assigned in the condition. When no match is left it is npos, the
    // largest value, which also ends the loop; the increment steps past the match just counted.
    for (size_t at = 0; (at = trace.find("{\"dev\":\"printer\",\"ah\":0,", at)) < init; ++at) ++sent_before_retry;
    EXPECT_EQ(sent_before_retry, 101);  // 100 taken, the 101st refused
}

}  // namespace

namespace {

// (device, function) of every video and printer call, in order.
std::vector<std::string> calls(const std::string& trace) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < trace.size()) {
        // On a last line without a newline, end is npos and substr stops at the end of the text.
        const size_t end = trace.find('\n', at);
        const std::string line = trace.substr(at, end - at);
        at = end == std::string::npos ? trace.size() : end + 1;
        // The 7 and the 5 are the lengths of the searched keys, so both positions point at the
        // value. Each traced line must carry both fields.
        const size_t dev = line.find("\"dev\":\"") + 7;
        const size_t ah = line.find("\"ah\":") + 5;
        std::string call = line.substr(dev, line.find('"', dev) - dev) + " " +
                           line.substr(ah, line.find_first_of(",}", ah) - ah);
        // Function 0 sends a character, so its code is added: a line feed becomes "printer 0 10".
        if (call.rfind("printer 0", 0) == 0) {
            const size_t al = line.find("\"al\":") + 5;
            call += " " + line.substr(al, line.find_first_of(",}", al) - al);
        }
        out.push_back(call);
    }
    return out;
}

TEST(OfferPrintout, CallOrderOfTheCopy) {
    testsupport::TempMachine tm;
    std::string trace;
    // No report is drawn here, so the cells are blank and each one is expected at the printer as
    // character 32.
    run(tm, [] { conlib::offer_printout(); }, "y<Enter><Enter>", &trace,
        1u << int(machine::Device::video) | 1u << int(machine::Device::printer));
    const std::vector<std::string> all = calls(trace);
    // The calls before the first status request belong to the question and are not compared.
    const auto status = std::find(all.begin(), all.end(), "printer 2");
    ASSERT_NE(status, all.end());
    // In the BIOS video calls 3 reads the cursor, 2 sets it and 8 reads the character under it.
    // The position is therefore saved once, after the first line feed, and each cell is then
    // visited and sent before the next is read.
    std::vector<std::string> expected = {"printer 2", "printer 0 13", "printer 0 10", "video 3"};
    for (int row = 0; row < 10; ++row) {
        for (int col = 0; col < 80; ++col) {
            expected.push_back("video 2");
            expected.push_back("video 8");
            expected.push_back("printer 0 32");
        }
        expected.push_back("printer 0 13");
        expected.push_back("printer 0 10");
    }
    expected.push_back("video 2");  // one row below the answer
    // Guards the range built in the next statement, which would otherwise run past the end of a
    // shorter trace.
    ASSERT_GE(size_t(all.end() - status), expected.size());
    EXPECT_EQ(std::vector<std::string>(status, status + std::ptrdiff_t(expected.size())), expected);
    EXPECT_EQ(std::count(all.begin(), all.end(), "printer 2"), 1);
    // One status call and 822 characters make 823, so nothing else reaches the printer, not even
    // an initialise call.
    EXPECT_EQ(std::count_if(all.begin(), all.end(), [](const std::string& c) { return c.rfind("printer", 0) == 0; }),
              823);
}

}  // namespace
