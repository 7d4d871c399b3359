/*
 * Turns a start state and key items into fixed-size records, and screen records back into
 * snapshots and an exit status. While a run goes on, the engine calls end_record_in on the bytes
 * so far, which checks only each record's kind; afterwards read_screen_records decodes them all
 * from the start. Both leave a partial record at the tail alone.
 */
#include "tools/pcmachine/emulators/dosbox_records.h"

#include "host/exit_status.h"
#include "host/snapshot.h"
#include "platform/dos/script_link.h"

namespace pcmachine {

namespace dos = platform::dos;

std::vector<uint8_t> script_records(const ScriptStart& start, const std::vector<host::KeyItem>& items) {
    std::vector<uint8_t> out;
    // The resize fills the record with zeros, so bytes its kind does not use are 0. The list must
    // fit in script_record_size.
    auto record = [&out](std::initializer_list<uint8_t> bytes) {
        const size_t at = out.size();
        out.resize(at + dos::script_record_size);
        size_t i = at;
        for (uint8_t b : bytes) out[i++] = b;
    };
    for (const auto& [reg, value] : start.cmos) record({'M', reg, value});
    if (start.clock) {
        using namespace std::chrono;
        const auto day = floor<days>(*start.clock);
        const year_month_day date{day};
        const hh_mm_ss<seconds> time{*start.clock - day};
        const unsigned year = unsigned(int(date.year()));
        // The year goes low byte first: 1995 (7CBh) is written as CBh, 07h.
        record({'T', uint8_t(year), uint8_t(year >> 8), uint8_t(unsigned(date.month())), uint8_t(unsigned(date.day())),
                uint8_t(time.hours().count()), uint8_t(time.minutes().count()), uint8_t(time.seconds().count())});
    }
    for (const host::KeyItem& item : items) {
        switch (item.kind) {
        case host::KeyItem::Kind::snap: record({'S'}); break;
        case host::KeyItem::Kind::key:
            record({'K', item.key.ascii, item.key.scan, uint8_t(item.key.ctrl_break ? 1 : 0)});
            break;
        case host::KeyItem::Kind::printer: break;  // refused before, where the engine cannot set it
        }
    }
    return out;
}

bool end_record_in(const std::vector<uint8_t>& bytes, size_t& looked) {
    // `looked` stays on the end record once found, so a further call returns true again.
    for (; looked + dos::screen_record_size <= bytes.size(); looked += dos::screen_record_size)
        if (bytes[looked] == 'E') return true;
    return false;
}

ScreenRun read_screen_records(const std::vector<uint8_t>& bytes) {
    ScreenRun run;
    for (size_t at = 0; at + dos::screen_record_size <= bytes.size() && !run.ended; at += dos::screen_record_size) {
        const uint8_t* r = bytes.data() + at;
        const bool end = r[0] == 'E';
        if (!end && r[0] != 'S') {
            run.garbled = true;
            return run;
        }
        // The end record carries a screen too, so `snaps` is never empty once `ended` is set, and
        // its last entry is the final screen.
        run.snaps.push_back(
            host::snapshot_from_cells(end ? "end" : "snap", r + dos::screen_header_size, r[2], r[3], r[1]));
        if (!end) continue;
        run.ended = true;
        // Low byte first: 34h in r[6] and 12h in r[7] give 1234h, 4660 bytes.
        run.stack_used = unsigned(r[6] | r[7] << 8);
        run.stack_need = unsigned(r[8] | r[9] << 8);
        switch (dos::End(r[4])) {
        case dos::End::exit:
            run.reason = machine::EndReason::dos_exit;
            run.exit_status = r[5];
            break;
        case dos::End::keys_ran_out:
            run.reason = machine::EndReason::keys_exhausted;
            run.exit_status = host::exit_keys_exhausted;
            run.message = "no keys left while the program waited for one\n";
            break;
        case dos::End::restart:
            run.reason = machine::EndReason::restart;
            run.exit_status = 0;
            run.message = host::restart_message();
            break;
        case dos::End::interrupted:
            run.reason = machine::EndReason::ctrl_break;
            run.exit_status = host::exit_break;
            break;
        // `ended` is already true here, so callers have to look at `garbled` first.
        default: run.garbled = true;
        }
    }
    return run;
}

}  // namespace pcmachine
