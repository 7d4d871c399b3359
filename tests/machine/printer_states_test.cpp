/*
 * Runs an emulated printer through INT 17h, with its trace and output file held in a rig, and
 * compares the status returned in AH, the bytes that reach the file and the trace lines. A
 * PrinterState decides whether bytes are accepted, and set_state swaps it in the middle of a test
 * to stand for an operator's action or a new fault. Output is appended, so what earlier states let
 * through stays in the file.
 */
#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "machine/printer.h"
#include "machine/storage.h"
#include "tests/support/files.h"

namespace fs = std::filesystem;
using machine::PrinterMode;
using machine::PrinterState;

namespace {

// The printer on its own: a trace and an output file in a fresh folder.
class PrinterRig {
public:
    explicit PrinterRig(PrinterState state, std::string existing_output = "")
        : output_(dir_.path() / "printer.txt"), file_(output_), printer_(trace_, state, &file_) {
        if (!existing_output.empty()) testsupport::write_file(output_, existing_output);
        trace_.set_output(&trace_text_);
    }
    machine::Printer& printer() { return printer_; }
    // Makes one INT 17h call and returns the status from AH, checking on the way that AL and DX
    // come back unchanged.
    uint8_t call(uint8_t ah, uint8_t al = 0, uint16_t dx = 0) {
        platform::Regs r;
        r.ah = ah;
        r.al = al;
        r.set_dx(dx);
        printer().int17(r);
        EXPECT_EQ(r.al, al);
        EXPECT_EQ(r.dx(), dx);
        return r.ah;
    }
    // The marker tells a file that was never created from one that is empty.
    std::string output() const { return fs::exists(output_) ? testsupport::read_file(output_) : "<none>"; }
    std::string take_trace() {
        std::string t = trace_text_.str();
        trace_text_.str("");
        return t;
    }

private:
    // Members are built in this order and destroyed in reverse: the folder precedes the path made
    // from it, and the trace, its text and the file outlive the printer that was given them.
    testsupport::TempDir dir_;
    fs::path output_;
    std::ostringstream trace_text_;
    machine::Trace trace_;
    machine::AppendFileStorage file_;
    machine::Printer printer_;
};

// Tests the time-out, I/O error and out-of-paper bits (01h, 08h, 20h): 90h gives 0, while 18h
// gives 08h and 11h gives 01h.
bool not_ready(uint8_t status) { return (status & 0x29) != 0; }

}  // namespace

TEST(PrinterZero, ReadyPrinterAppendsEveryByteAsItIs) {
    PrinterRig rig(PrinterState{}, "earlier\n");
    EXPECT_EQ(rig.call(0x02), 0x90);
    EXPECT_EQ(rig.call(0x01), 0x90);
    // The shape of a printed screen copy: CR LF, then 10 rows of 80 and CR LF.
    std::string sent = "\r\n";
    for (int row = 0; row < 10; ++row) {
        for (int col = 0; col < 80; ++col) sent += char(row * 80 + col);  // every byte value, 00h to FFh and on
        sent += "\r\n";
    }
    ASSERT_EQ(sent.size(), 822u);
    for (char ch : sent) EXPECT_EQ(rig.call(0x00, uint8_t(ch)), 0x90);
    EXPECT_EQ(rig.output(), "earlier\n" + sent);
    EXPECT_EQ(rig.printer().taken(), 822u);
}

TEST(PrinterZero, TraceLines) {
    PrinterRig rig(PrinterState{});
    rig.call(0x00, 'A');
    rig.call(0x02);
    rig.printer().set_state(PrinterState{PrinterMode::offline, 0});
    rig.call(0x00, 'B');
    // Statuses are traced in decimal: 144 is 90h and 25 is 19h. The refused 'B' is traced as well.
    EXPECT_EQ(rig.take_trace(),
              "{\"dev\":\"printer\",\"ah\":0,\"al\":65,\"status\":144}\n"
              "{\"dev\":\"printer\",\"ah\":2,\"al\":0,\"status\":144}\n"
              "{\"dev\":\"printer\",\"ah\":0,\"al\":66,\"status\":25}\n");
}

TEST(PrinterZero, NotReadyStatesTakeNothingAndShowAnErrorBit) {
    struct Case {
        const char* state;
        uint8_t status, print_status;
    };
    for (const Case& c : {Case{"offline", 0x18, 0x19}, Case{"paper-out", 0x38, 0x39}, Case{"fails-after:0", 0x11, 0x11}}) {
        PrinterRig rig(*machine::parse_printer_state(c.state));
        EXPECT_EQ(rig.call(0x02), c.status) << c.state;
        EXPECT_TRUE(not_ready(rig.call(0x02))) << c.state;
        // Printing adds the time-out bit to the status, 18h becoming 19h, except where it is set
        // already, as in 11h.
        EXPECT_EQ(rig.call(0x00, 'x'), c.print_status) << c.state;
        EXPECT_EQ(rig.call(0x01), c.status) << c.state;  // initialising does not put it on line
        EXPECT_EQ(rig.call(0x00, 'y'), c.print_status) << c.state;
        EXPECT_EQ(rig.output(), "<none>") << c.state;  // not even an empty file
        // The operator puts it right (a <printer ready> key directive).
        rig.printer().set_state(PrinterState{});
        EXPECT_EQ(rig.call(0x02), 0x90) << c.state;
        EXPECT_EQ(rig.call(0x00, 'z'), 0x90) << c.state;
        // The refused 'x' and 'y' are not kept for later.
        EXPECT_EQ(rig.output(), "z") << c.state;
    }
}

TEST(PrinterZero, FailsAfterTakesItsBytesThenStops) {
    PrinterRig rig(*machine::parse_printer_state("fails-after:100"));
    for (int i = 0; i < 100; ++i) EXPECT_EQ(rig.call(0x00, uint8_t('0' + i % 10)), 0x90) << i;
    // The status changes as soon as the hundredth byte is taken, before another is tried.
    EXPECT_EQ(rig.call(0x02), 0x11);
    EXPECT_EQ(rig.call(0x00, '!'), 0x11);
    EXPECT_EQ(rig.call(0x01), 0x11);  // a reset does not revive it
    EXPECT_EQ(rig.call(0x00, '!'), 0x11);
    EXPECT_EQ(rig.output().size(), 100u);
    EXPECT_EQ(rig.output().substr(95), "56789");
    // A new state counts its bytes from the moment it is set.
    rig.printer().set_state(*machine::parse_printer_state("fails-after:2"));
    EXPECT_EQ(rig.call(0x02), 0x90);
    EXPECT_EQ(rig.call(0x00, 'a'), 0x90);
    EXPECT_EQ(rig.call(0x00, 'b'), 0x90);
    EXPECT_EQ(rig.call(0x00, 'c'), 0x11);
    EXPECT_EQ(rig.output().substr(100), "ab");
}

TEST(PrinterZero, OtherPrinterNumbersTimeOut) {
    PrinterRig rig(PrinterState{});
    // 100h has a low byte of 0, so it shows that the whole of DX selects the printer, not DL
    // alone.
    for (uint16_t dx : {1, 2, 3, 0x100}) {
        EXPECT_EQ(rig.call(0x02, 0, dx), 0x01);
        EXPECT_EQ(rig.call(0x00, 'q', dx), 0x01);
    }
    EXPECT_EQ(rig.output(), "<none>");
}
