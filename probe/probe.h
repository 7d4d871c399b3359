// The probe program: a fixed catalogue of BIOS, DOS, port and coprocessor
// calls (catalogue.h) made through platform/, each reported as one record
// of its inputs and what came back, as "NAME key=value ...".
#pragma once
#include <string_view>

namespace probe {

// Where the records go. The probe only makes them; how they travel (the
// screen's pages, a list in memory) is the sink's business.
class Sink {
public:
    virtual void record(const char* text, int size) = 0;
    // The catalogue's page break.
    virtual void page_break() = 0;

protected:
    ~Sink() = default;
};

// Runs the part of the catalogue that the tail names (catalogue.h's
// part_tails) into `sink`; 1 for a tail that names none.
int run(std::string_view tail, Sink& sink);

// The screen's pages (catalogue.h): what a .COM's records travel by.
Sink& screen_sink();

}  // namespace probe

// The program's entry: run() into the screen's pages.
int probe_main(std::string_view command_tail);
