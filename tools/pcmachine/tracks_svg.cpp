// The surface as a picture: cylinders across, heads down, one cell a
// track, in bands of at most 256 cylinders so that 1024 cylinders stay as
// readable as 306.
#include <algorithm>
#include <sstream>

#include "tools/pcmachine/tracks.h"

namespace pcmachine::tracks {

namespace {

constexpr int cell_pitch = 4;     // across: 3 drawn, 1 gap
constexpr int max_band_cylinders = 256;
constexpr int left = 48;          // head numbers
constexpr int top = 80;           // title lines
constexpr int band_gap = 44;      // cylinder numbers under each band, the next band's caption
constexpr int label_size = 10;    // axis labels: legible at the picture's own size
constexpr int legend_pitch = 200;
constexpr int legend_columns = 4;
constexpr int legend_row = 20;
constexpr const char* font = "font-family=\"sans-serif\"";

// Bands of equal width in whole tens of cylinders.
int band_cylinders(int cylinders) {
    // Rounds up twice, then to the next ten. 1024 cylinders give 4 bands of 256, widened to 260;
    // 615 give 3 bands of 205, widened to 210. There must be at least one cylinder, or bands is 0
    // and the next line divides by it.
    const int bands = (cylinders + max_band_cylinders - 1) / max_band_cylinders;
    const int per = (cylinders + bands - 1) / bands;
    return (per + 9) / 10 * 10;
}

// Rows tall enough for a head number each; few heads get taller rows, so
// a 4-head drive is no thin strip.
int row_pitch(int heads) { return std::max(label_size + 1, 48 / heads); }

// Enough for text between tags, which is where the results go; quotes are left alone, so this does
// not serve for attribute values. One pass over the input keeps the ampersands it adds from being
// escaped again.
std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else out += c;
    }
    return out;
}

}  // namespace

// A set that readers with any common colour blindness tell apart, told
// apart by lightness too, as cells 3 pixels wide need: the pale majority,
// black for the marks, and the strong hues of the Okabe-Ito palette.
const char* state_colour(State s) {
    switch (s) {
    case State::good: return "#c8e6c9";
    case State::marked_bad: return "#000000";
    case State::read_defect: return "#d55e00";
    case State::format_defect: return "#cc79a7";
    case State::unformatted: return "#999999";
    case State::format_unknown: return "#f0e442";
    case State::odd_interleave: return "#0072b2";
    }
    return "#000000";
}

std::string svg_picture(const Survey& s) {
    const machine::DiskGeometry& g = s.geometry;
    const int per = band_cylinders(g.cylinders);
    const int bands = (g.cylinders + per - 1) / per;
    const int rh = row_pitch(g.heads);
    const int band_height = g.heads * rh;
    const int legend_caption = top + bands * (band_height + band_gap) - 14;
    const int legend_top = legend_caption + 10;
    const int legend_rows = (state_count + legend_columns - 1) / legend_columns;
    const int width = std::max(left + per * cell_pitch + 16, 24 + legend_columns * legend_pitch);
    const int height = legend_top + legend_rows * legend_row + 6;

    std::ostringstream o;
    o << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
      << "\" viewBox=\"0 0 " << width << " " << height << "\">\n";
    o << "<title>" << escaped(geometry_title(s)) << "</title>\n";
    o << "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
    o << "<text x=\"12\" y=\"22\" " << font << " font-size=\"15\" font-weight=\"bold\">"
      << escaped(geometry_title(s)) << "</text>\n";
    o << "<text x=\"12\" y=\"42\" " << font << " font-size=\"12\">Surface Analysis: " << escaped(surface_summary(s))
      << "</text>\n";
    o << "<text x=\"12\" y=\"62\" " << font << " font-size=\"12\">Interleave of most tracks: "
      << escaped(interleave_summary(s)) << "</text>\n";

    // Axes, alike for every band: "head" over its head numbers, and under
    // it "cyl." with its cylinder numbers.
    o << "<g " << font << " font-size=\"" << label_size << "\" text-anchor=\"end\" fill=\"#333333\">\n";
    for (int b = 0; b < bands; ++b) {
        const int band_top = top + b * (band_height + band_gap);
        o << "<text x=\"" << left - 4 << "\" y=\"" << band_top - 4 << "\">head</text>\n";
        for (int h = 0; h < g.heads; ++h)
            o << "<text x=\"" << left - 4 << "\" y=\"" << band_top + h * rh + (rh + label_size) / 2 - 1 << "\">" << h
              << "</text>\n";
    }
    o << "</g>\n";
    o << "<g " << font << " font-size=\"" << label_size << "\" text-anchor=\"middle\" fill=\"#333333\">\n";
    for (int b = 0; b < bands; ++b) {
        const int first = b * per, last = std::min<int>(g.cylinders, first + per) - 1;
        const int y = top + b * (band_height + band_gap) + band_height;
        o << "<text x=\"" << left - 12 << "\" y=\"" << y + 14 << "\" text-anchor=\"end\">cyl.</text>\n";
        // The band's first and last cylinder, and every 50th at least 20
        // cylinders (80 pixels) from both.
        for (int c = first; c <= last; ++c) {
            if (c != first && c != last && (c % 50 != 0 || c - first < 20 || last - c < 20)) continue;
            const int x = left + (c - first) * cell_pitch + 1;
            o << "<rect x=\"" << x << "\" y=\"" << y << "\" width=\"1\" height=\"3\"/>"
              << "<text x=\"" << x << "\" y=\"" << y + 14 << "\">" << c << "</text>\n";
        }
    }
    o << "</g>\n";

    // The cells: good by the group's fill, every other state its own, with
    // a tooltip that says why.
    o << "<g fill=\"" << state_colour(State::good) << "\">\n";
    size_t listed = 0;
    for (int c = 0; c < g.cylinders; ++c)
        for (int h = 0; h < g.heads; ++h) {
            const State st = s.cells[g.track_index(uint16_t(c), uint8_t(h))];
            const int b = c / per;
            o << "<rect id=\"t" << c << "-" << h << "\" x=\"" << left + (c - b * per) * cell_pitch << "\" y=\""
              << top + b * (band_height + band_gap) + h * rh << "\" width=\"" << cell_pitch - 1 << "\" height=\""
              << rh - 1 << "\"";
            while (listed < s.tracks.size() &&
                   (s.tracks[listed].cylinder < c || (s.tracks[listed].cylinder == c && s.tracks[listed].head < h)))
                ++listed;
            const Track* x = listed < s.tracks.size() && s.tracks[listed].cylinder == c && s.tracks[listed].head == h
                                 ? &s.tracks[listed]
                                 : nullptr;
            if (st != State::good) o << " fill=\"" << state_colour(st) << "\"";
            if (x)
                o << "><title>cylinder " << c << " head " << h << ": " << escaped(track_findings(s, *x))
                  << "</title></rect>\n";
            else
                o << "/>\n";
            // A second state that holds fills the cell's lower half.
            if (x && x->states.size() > 1)
                o << "<rect x=\"" << left + (c - b * per) * cell_pitch << "\" y=\""
                  << top + b * (band_height + band_gap) + h * rh + rh / 2 << "\" width=\"" << cell_pitch - 1
                  << "\" height=\"" << rh - 1 - rh / 2 << "\" fill=\"" << state_colour(x->states[1]) << "\"/>\n";
        }
    o << "</g>\n";

    // The legend counts tracks, not Surface Analysis results: a track of
    // format unknown reads good, and a marked track with a read defect
    // counts under both.
    o << "<g " << font << " font-size=\"12\">\n";
    o << "<text x=\"12\" y=\"" << legend_caption << "\">Tracks in which each holds (a cell shows the first "
      << "that holds, the next in its lower half):</text>\n";
    for (int i = 0; i < state_count; ++i) {
        const int x = 12 + i % legend_columns * legend_pitch, y = legend_top + i / legend_columns * legend_row;
        o << "<rect x=\"" << x << "\" y=\"" << y << "\" width=\"12\" height=\"12\" fill=\"" << state_colour(State(i))
          << "\" stroke=\"#666666\" stroke-width=\"0.5\"/>"
          << "<text x=\"" << x + 17 << "\" y=\"" << y + 11 << "\">" << state_name(State(i)) << " ("
          << s.holding(State(i)) << ")</text>\n";
    }
    o << "</g>\n</svg>\n";
    return o.str();
}

}  // namespace pcmachine::tracks
