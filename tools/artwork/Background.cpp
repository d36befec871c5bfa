// The two page backgrounds of the editor. Everything that does not move is
// painted here; the controls draw only their moving parts on top (the dial's
// dot, the value texts, the note and radio markers, the pitch traces), so
// each element is placed from the skin's own control lines.
#include "tools/artwork/Artwork.h"
#include "tools/artwork/Widgets.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <string>
#include <strings.h>

namespace ZindraArt
{

namespace
{

// Pitch-class names by note index, counted from A.
const char* const kNoteNames[12] = {"A",       "A\u266F", "B", "C",       "C\u266F", "D",
                                    "D\u266F", "E",       "F", "F\u266F", "G",       "G\u266F"};

bool isSharp(int note)
{
    return note == 1 || note == 4 || note == 6 || note == 9 || note == 11;
}

struct DialLabel
{
    const char* parameter;
    const char* label;
    const char* section; // heading of the row this dial starts, or null
};

// The dial captions, which are the parameters' display names, and the
// headings of the three rows.
const DialLabel kDialLabels[] = {
    {"MinFreq", "Min Freq", "DETECTION"},
    {"MaxFreq", "Max Freq", nullptr},
    {"Gate", "Gate", nullptr},
    {"Speed", "Speed", nullptr},
    {"CorThrsh", "Threshold", "CORRECTION"},
    {"CorAmt", "Amount", nullptr},
    {"CorAtk", "Attack", nullptr},
    {"CorRel", "Release", nullptr},
    {"BendAmt", "Pitch Bend", "MIDI & TUNING"},
    {"VibAmt", "Vibrato", nullptr},
    {"VibSpeed", "Vib Speed", nullptr},
    {"Calib", "Calibrate", nullptr},
    // The column of the controls only the LV2 and CLAP editor shows.
    {"VibKeep", "Keep Vibrato", "MODE"},
    {"Transp", "Transpose", "VOICE"},
    {"FormShft", "Formant Shift", nullptr},
    {"Mix", "Mix", "OUTPUT"},
};

const DialLabel* dialLabel(const std::string& parameter)
{
    for (const DialLabel& d : kDialLabels)
        if (strcasecmp(d.parameter, parameter.c_str()) == 0) return &d;
    return nullptr;
}

// The words beside the choices of a radio group or a switch, by position
// (a switch has one, beside its marker), a hint at the panel's right edge
// where the row has room for one, and a caption above the group.
struct ChoiceLabels
{
    const char* parameter;
    const char* words[3];
    const char* hints[3];
    const char* title;
};

const ChoiceLabels kChoiceLabels[] = {
    {"MidiMode",
     {"Note buttons", "MIDI notes", nullptr},
     {"the notes switched on", "the notes held on MIDI", nullptr},
     nullptr},
    {"Detection", {"Classic", "Precise", "Live"}, {nullptr, nullptr, nullptr}, "Detection"},
    {"Formant", {"Keep formants", nullptr, nullptr}, {nullptr, nullptr, nullptr}, nullptr},
};

const ChoiceLabels* choiceLabels(const std::string& parameter)
{
    for (const ChoiceLabels& c : kChoiceLabels)
        if (strcasecmp(c.parameter, parameter.c_str()) == 0) return &c;
    return nullptr;
}

const char* const kPageNames[] = {"", "Main", "About"};

const TextStyle kHeading{9.5, Palette::accent, true, 1.3};
const TextStyle kDialCaption{11, rgb(198, 207, 218), false, 0};
const TextStyle kNoteName{12, rgb(214, 221, 230), false, 0};
const TextStyle kSharpName{12, rgb(168, 178, 190), false, 0};
const TextStyle kSmall{9, Palette::textDim, false, 0};

void ground(ArtPainter& p, int w, int h)
{
    p.fillRoundRect(0, 0, w, h, 0, Palette::backTop, Palette::backBottom);
    // A faint light band along the top edge, as of a lit faceplate.
    p.fillRect(0, 0, w, 1, rgb(255, 255, 255, 0.08));
}

void sectionHeading(ArtPainter& p, const char* title, double x, double cy, double right)
{
    p.text(title, x, cy, Align::Left, kHeading);
    const double end = x + p.textWidth(title, kHeading) + 8;
    if (end < right)
    {
        p.line(end, std::floor(cy) + 0.5, right, std::floor(cy) + 0.5, rgb(255, 255, 255, 0.09));
        p.line(end, std::floor(cy) + 1.5, right, std::floor(cy) + 1.5, rgb(0, 0, 0, 0.25));
    }
}

void tabs(ArtPainter& p, const SkinLayout& skin, int currentPage)
{
    for (const Placement& t : skin.find("KPageSelHlt", 0))
    {
        const int page = t.args.empty() ? 0 : std::atoi(t.args[0].c_str());
        const char* name = (page >= 1 && page <= 2) ? kPageNames[page] : "";
        drawTab(p, t.box, name, page == currentPage ? TabState::Current : TabState::Other);
    }
}

// The product mark goes into the first link area of the About page, on both
// pages, so that it is the same picture wherever it is a link. On the main
// page it keeps clear of the scale button to its left, drawn a little
// smaller where the two would meet.
void productMark(ArtPainter& p, const SkinLayout& skin, int page)
{
    const std::vector<Placement> links = skin.find("KUrl", 2);
    if (links.empty()) return;
    int leftLimit = -1;
    for (const char* type : {"KImgCommandLabel", "KImgCommand"})
        for (const Placement& button : skin.find(type, page))
            if (button.box.y < links[0].box.bottom()) leftLimit = button.box.right() + 10;
    drawProductMark(p, links[0].box, skin.width() - 8, leftLimit);
}

// The pitch graph: a light panel with one row per note, B at the top and C at
// the bottom, the sharps a shade darker as on a keyboard, and faint lines
// every second back from the newest column at the right edge.
void graphPanel(ArtPainter& p, const Box& g)
{
    p.softShadow(g.x - 3, g.y - 3, g.w + 6, g.h + 6, 5, 4, 0.5);
    p.fillRoundRect(g.x - 3, g.y - 3, g.w + 6, g.h + 6, 5, rgb(24, 27, 33), rgb(16, 18, 22));
    p.strokeRoundRect(g.x - 2.5, g.y - 2.5, g.w + 5, g.h + 5, 5, rgb(8, 9, 12));

    const double rowHeight = g.h / 12.0;
    // Rows from the top: B, A#, A, G#, G, F#, F, E, D#, D, C#, C.
    const int topToBottom[12] = {2, 1, 0, 11, 10, 9, 8, 7, 6, 5, 4, 3};
    for (int k = 0; k < 12; ++k)
    {
        const double y0 = g.y + k * rowHeight;
        const bool sharp = isSharp(topToBottom[k]);
        p.fillRoundRect(g.x, y0, g.w, rowHeight, 0, sharp ? rgb(214, 220, 227) : rgb(236, 239, 242),
                        sharp ? rgb(208, 214, 222) : rgb(229, 233, 237));
    }
    // Row boundaries, then the seconds (one history column per pixel,
    // 30 columns per second).
    for (int k = 1; k < 12; ++k)
    {
        const double y = std::floor(g.y + k * rowHeight) + 0.5;
        p.line(g.x, y, g.right(), y, rgb(172, 181, 191, 0.8));
    }
    for (int s = 1; s * 30 < g.w; ++s)
    {
        const double x = g.right() - 1 - s * 30 + 0.5;
        p.line(x, g.y, x, g.bottom(), rgb(150, 160, 172, 0.22));
    }
    // A soft inner shadow under the top edge sets the panel into the frame.
    cairo_t* cr = p.context();
    cairo_pattern_t* shade = cairo_pattern_create_linear(0, g.y, 0, g.y + 6);
    cairo_pattern_add_color_stop_rgba(shade, 0, 0, 0, 0, 0.28);
    cairo_pattern_add_color_stop_rgba(shade, 1, 0, 0, 0, 0);
    cairo_rectangle(cr, g.x, g.y, g.w, 6);
    cairo_set_source(cr, shade);
    cairo_fill(cr);
    cairo_pattern_destroy(shade);

    // Heading and legend above, time marks below.
    const double top = g.y - 12;
    p.text("PITCH", g.x, top, Align::Left, kHeading);
    double x = g.right();
    const char* legend[2] = {"corrected", "detected"};
    const Colour swatch[2] = {rgb(50, 190, 50), rgb(190, 20, 20)};
    for (int i = 0; i < 2; ++i)
    {
        const double tw = p.textWidth(legend[i], kSmall);
        p.text(legend[i], x, top, Align::Right, kSmall);
        x -= tw + 4;
        p.line(x - 10, std::floor(top) + 0.5, x, std::floor(top) + 0.5, swatch[i], 2.0);
        x -= 10 + 9;
    }
    for (int s = 1; s * 30 < g.w; ++s)
    {
        char mark[16];
        snprintf(mark, sizeof mark, "\u2212%d s", s);
        p.text(mark, g.right() - 1 - s * 30 + 0.5, g.bottom() + 9, Align::Centre, kSmall);
    }
}

// The column of note buttons: a dark strip with the same rows as the graph,
// a light face behind every button's marker and the note's name beside it.
void noteColumn(ArtPainter& p, const std::vector<Placement>& buttons, const Box* graph)
{
    if (buttons.empty()) return;
    int left = buttons[0].box.x, right = buttons[0].box.right();
    int top = buttons[0].box.y, bottom = buttons[0].box.bottom();
    for (const Placement& b : buttons)
    {
        left = std::min(left, b.box.x);
        right = std::max(right, b.box.right());
        top = std::min(top, b.box.y);
        bottom = std::max(bottom, b.box.bottom());
    }
    const double stripLeft = left - 6, stripRight = right + 36;
    const double stripTop = graph ? graph->y : top - 5;
    const double stripBottom = graph ? graph->bottom() : bottom + 5;
    p.softShadow(stripLeft - 3, stripTop - 3, stripRight - stripLeft + 6,
                 stripBottom - stripTop + 6, 5, 4, 0.5);
    p.fillRoundRect(stripLeft - 3, stripTop - 3, stripRight - stripLeft + 6,
                    stripBottom - stripTop + 6, 5, rgb(24, 27, 33), rgb(16, 18, 22));
    p.strokeRoundRect(stripLeft - 2.5, stripTop - 2.5, stripRight - stripLeft + 5,
                      stripBottom - stripTop + 5, 5, rgb(8, 9, 12));

    for (const Placement& b : buttons)
    {
        const int note = b.args.empty() ? -1 : std::atoi(b.args[0].c_str());
        if (note < 0 || note > 11) continue;
        const double cy = b.box.y + b.box.h * 0.5;
        // The row band this button stands in, as tall as the button spacing.
        const double band = graph ? graph->h / 12.0 : b.box.h + 10.0;
        const bool sharp = isSharp(note);
        p.fillRoundRect(stripLeft, cy - band * 0.5, stripRight - stripLeft, band, 0,
                        sharp ? rgb(30, 34, 41) : rgb(44, 50, 59),
                        sharp ? rgb(27, 31, 37) : rgb(39, 45, 53));
        if (cy - band * 0.5 > stripTop + 1)
            p.line(stripLeft, std::floor(cy - band * 0.5) + 0.5, stripRight,
                   std::floor(cy - band * 0.5) + 0.5, rgb(0, 0, 0, 0.45));

        // The button face: light, so that both the green dot and the dark
        // red cross read on it.
        const Box& f = b.box;
        p.softShadow(f.x + 1, f.y + 1, f.w - 2, f.h - 2, 4, 2, 0.5);
        p.fillRoundRect(f.x + 1, f.y + 1, f.w - 2, f.h - 2, 4, rgb(232, 236, 240),
                        rgb(188, 195, 204));
        p.strokeRoundRect(f.x + 1.5, f.y + 1.5, f.w - 3, f.h - 3, 3.5, rgb(12, 14, 18, 0.9));
        p.strokeRoundRect(f.x + 2.5, f.y + 2.5, f.w - 5, f.h - 5, 2.5, rgb(255, 255, 255, 0.6));

        p.text(kNoteNames[note], f.right() + 7, cy, Align::Left, sharp ? kSharpName : kNoteName);
    }
}

// A radio button's or a switch's marker face: a light disc under the marker
// box (mx, my, mw, mh), and the words beside it.
void choiceFace(ArtPainter& p, double mx, double my, double mw, double mh, const char* words,
                const char* hint, double hintRight)
{
    const double cx = mx + mw * 0.5, cy = my + mh * 0.5;
    const double radius = std::max(mw, mh) * 0.5 + 3;
    cairo_t* cr = p.context();
    cairo_new_path(cr);
    cairo_arc(cr, cx, cy + 0.8, radius + 0.8, 0, 2 * std::numbers::pi);
    p.setColour(rgb(255, 255, 255, 0.07));
    cairo_fill(cr);
    cairo_pattern_t* face = cairo_pattern_create_linear(0, cy - radius, 0, cy + radius);
    cairo_pattern_add_color_stop_rgb(face, 0, 0.70, 0.73, 0.77);
    cairo_pattern_add_color_stop_rgb(face, 1, 0.90, 0.92, 0.94);
    cairo_new_path(cr);
    cairo_arc(cr, cx, cy, radius, 0, 2 * std::numbers::pi);
    cairo_set_source(cr, face);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(face);
    p.setColour(rgb(12, 14, 18));
    cairo_set_line_width(cr, 1.0);
    cairo_stroke(cr);
    if (words) p.text(words, mx + mw + 10, cy, Align::Left, TextStyle{12, Palette::text, false, 0});
    if (hint) p.text(hint, hintRight, cy, Align::Right, TextStyle{10, Palette::textDim, false, 0});
}

// The radio buttons and switches of a row, with the caption of a group
// that has one.
void choiceFaces(ArtPainter& p, const std::vector<Placement>& radios,
                 const std::vector<Placement>& switches, double hintRight)
{
    const ChoiceLabels* titled = nullptr;
    double titleLeft = 1e9, titleRight = 0, titleTop = 1e9;
    for (const Placement& r : radios)
    {
        if (r.args.size() < 7) continue;
        const ChoiceLabels* labels = choiceLabels(r.args[0]);
        const int position = std::atoi(r.args[1].c_str());
        const bool known = labels && position >= 0 && position < 3;
        choiceFace(p, r.box.x + std::atoi(r.args[3].c_str()),
                   r.box.y + std::atoi(r.args[4].c_str()), std::atoi(r.args[5].c_str()),
                   std::atoi(r.args[6].c_str()), known ? labels->words[position] : nullptr,
                   known ? labels->hints[position] : nullptr, hintRight);
        if (known && labels->title)
        {
            titled = labels;
            titleLeft = std::min<double>(titleLeft, r.box.x);
            titleRight = std::max<double>(titleRight, r.box.right());
            titleTop = std::min<double>(titleTop, r.box.y);
        }
    }
    if (titled)
        p.text(titled->title, (titleLeft + titleRight) * 0.5, titleTop - 9, Align::Centre,
               kDialCaption);
    for (const Placement& s : switches)
    {
        if (s.args.size() < 5) continue;
        const ChoiceLabels* labels = choiceLabels(s.args[0]);
        choiceFace(p, s.box.x + std::atoi(s.args[1].c_str()),
                   s.box.y + std::atoi(s.args[2].c_str()), std::atoi(s.args[3].c_str()),
                   std::atoi(s.args[4].c_str()), labels ? labels->words[0] : nullptr,
                   labels ? labels->hints[0] : nullptr, hintRight);
    }
}

// The placements of one column of panels.
struct Column
{
    std::vector<Placement> dials, values, radios, switches;
};

// Dials, their captions and value fields, grouped into the skin's rows, each
// row on its own panel with a heading. Radio buttons and switches that stand
// between two rows join the lower row's panel, and those beside a row's
// dials join that row's.
void dialColumn(ArtPainter& p, const SkinLayout& skin, Column column)
{
    std::vector<Placement>& dials = column.dials;
    const std::vector<Placement>& values = column.values;
    const std::vector<Placement>& radios = column.radios;
    const std::vector<Placement>& switches = column.switches;
    if (dials.empty()) return;
    std::stable_sort(dials.begin(), dials.end(),
                     [](const Placement& a, const Placement& b) { return a.box.y < b.box.y; });

    // Rows: dials whose tops lie within 20 pixels of each other.
    std::vector<std::vector<Placement>> rows;
    for (const Placement& d : dials)
    {
        if (rows.empty() || std::abs(d.box.y - rows.back()[0].box.y) > 20) rows.emplace_back();
        rows.back().push_back(d);
    }

    // One common left and right edge for the column's panels.
    int left = 10000, right = 0;
    const std::vector<Placement>* lists[] = {&dials, &values, &radios, &switches};
    for (const std::vector<Placement>* list : lists)
        for (const Placement& c : *list)
            left = std::min(left, c.box.x), right = std::max(right, c.box.right());
    const double panelLeft = left - 12;
    const double panelRight = std::min(right + 7, skin.width() - 3);

    int previousBottom = 0;
    for (const std::vector<Placement>& row : rows)
    {
        const int dialTop = row[0].box.y;
        int contentTop = dialTop - 16;
        int contentBottom = row[0].box.bottom();
        for (const Placement& v : values)
            if (v.box.y >= row[0].box.bottom() && v.box.y < row[0].box.bottom() + 25)
                contentBottom = std::max(contentBottom, v.box.bottom());
        // The radio buttons and switches of this row: above its dials, down
        // from the last row, or beside them.
        std::vector<Placement> rowRadios, rowSwitches;
        for (const Placement& r : radios)
            if (r.box.y >= previousBottom && r.box.bottom() <= contentBottom)
                rowRadios.push_back(r);
        for (const Placement& s : switches)
            if (s.box.y >= previousBottom && s.box.bottom() <= contentBottom)
                rowSwitches.push_back(s);
        for (const std::vector<Placement>* list : {&rowRadios, &rowSwitches})
            for (const Placement& r : *list)
                contentTop = std::min(contentTop, r.box.y);

        const double top = contentTop - 16;
        const double bottom = contentBottom + 4;
        p.panel(panelLeft, top, panelRight - panelLeft, bottom - top, 6);
        const DialLabel* first = dialLabel(row[0].args.empty() ? "" : row[0].args[0]);
        if (first && first->section)
            sectionHeading(p, first->section, panelLeft + 10, top + 8.5, panelRight - 10);

        choiceFaces(p, rowRadios, rowSwitches, panelRight - 10);

        for (const Placement& d : row)
        {
            const DialLabel* label = dialLabel(d.args.empty() ? "" : d.args[0]);
            const double cx = d.box.x + d.box.w * 0.5;
            const double cy = d.box.y + d.box.h * 0.5;
            const double track = d.args.size() >= 3 ? std::atof(d.args[2].c_str()) : 11.0;
            p.dialFace(cx, cy, track + 4, track, std::min(d.box.w, d.box.h) * 0.5 - 1.2);
            if (label) p.text(label->label, cx, d.box.y - 7, Align::Centre, kDialCaption);
        }
        for (const Placement& v : values)
            if (v.box.y >= row[0].box.bottom() && v.box.y < row[0].box.bottom() + 25)
                p.well(v.box.x, v.box.y, v.box.w, v.box.h, 3);
        previousBottom = contentBottom;
    }
}

// The dial panels in columns: placements whose spans across the page meet
// (within a few pixels) share a column.
void dialSections(ArtPainter& p, const SkinLayout& skin)
{
    Column all;
    all.dials = skin.find("KPotDot", 1);
    all.values = skin.find("KValue", 1);
    all.radios = skin.find("KHlRadio", 1);
    all.switches = skin.find("KHlSwitch", 1);
    std::vector<std::pair<int, int>> spans;
    for (const std::vector<Placement>* list : {&all.dials, &all.values, &all.radios, &all.switches})
        for (const Placement& c : *list)
            spans.emplace_back(c.box.x, c.box.right());
    std::sort(spans.begin(), spans.end());
    std::vector<std::pair<int, int>> columns;
    for (const auto& s : spans)
    {
        if (columns.empty() || s.first > columns.back().second + 12)
            columns.push_back(s);
        else
            columns.back().second = std::max(columns.back().second, s.second);
    }
    for (const auto& span : columns)
    {
        Column column;
        auto take = [&](const std::vector<Placement>& from, std::vector<Placement>& to)
        {
            for (const Placement& c : from)
                if (c.box.x >= span.first && c.box.x <= span.second) to.push_back(c);
        };
        take(all.dials, column.dials);
        take(all.values, column.values);
        take(all.radios, column.radios);
        take(all.switches, column.switches);
        dialColumn(p, skin, column);
    }
}

void mainPage(ArtPainter& p, const SkinLayout& skin)
{
    ground(p, skin.width(), skin.height());
    const std::vector<Placement> graphs = skin.find("ZindraGraph", 1);
    const Box* graph = graphs.empty() ? nullptr : &graphs[0].box;
    if (graph) graphPanel(p, *graph);
    noteColumn(p, skin.find("KHlNoteBtn", 1), graph);
    dialSections(p, skin);
    tabs(p, skin, 1);
    productMark(p, skin, 1);
}

// A faint picture of what the plug-in does, for an empty stretch of the
// About panel: a sung melody that wavers around its notes (red) and the
// corrected line that holds each note (green), over a few note rows.
void traceOrnament(ArtPainter& p, double x0, double y0, double x1, double y1)
{
    cairo_t* cr = p.context();
    const int melody[] = {0, 2, 4, 5, 7, 5, 4, 2, 4, 0};
    const int notes = sizeof melody / sizeof melody[0];
    const double semitone = (y1 - y0) / 8.0;
    const double noteWidth = (x1 - x0) / notes;
    auto level = [&](int i) { return y1 - semitone * (melody[i] + 0.5); };
    for (int row = 0; row <= 8; ++row)
    {
        const double y = std::floor(y1 - row * semitone) + 0.5;
        p.line(x0, y, x1, y, rgb(255, 255, 255, 0.025));
    }
    // The corrected line: held notes joined by quick glides.
    cairo_new_path(cr);
    for (int i = 0; i < notes; ++i)
    {
        const double left = x0 + i * noteWidth;
        if (i == 0)
            cairo_move_to(cr, left, level(i));
        else
            cairo_line_to(cr, left + 3, level(i));
        cairo_line_to(cr, left + noteWidth - 3, level(i));
    }
    p.setColour(rgb(50, 190, 50, 0.26));
    cairo_set_line_width(cr, 2.5);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
    // The voice: slow glides between notes, sung a little sharp, with vibrato.
    cairo_new_path(cr);
    for (double x = x0; x <= x1; x += 1.0)
    {
        const double t = (x - x0) / noteWidth;
        const int i = std::min(notes - 1, static_cast<int>(t));
        const double f = t - i;
        double y = level(i);
        if (i + 1 < notes && f > 0.8)
        {
            const double u = (f - 0.8) / 0.2;
            y += (level(i + 1) - level(i)) * u * u * (3 - 2 * u);
        }
        y -= semitone * 0.3 + semitone * 0.22 * std::sin(x * 0.33);
        if (x == x0)
            cairo_move_to(cr, x, y);
        else
            cairo_line_to(cr, x, y);
    }
    p.setColour(rgb(190, 20, 20, 0.30));
    cairo_set_line_width(cr, 1.6);
    cairo_stroke(cr);
}

// The About page: a dark panel under the information texts, faint rules
// between their groups, and a "More" button on every further link.
void aboutPage(ArtPainter& p, const SkinLayout& skin)
{
    ground(p, skin.width(), skin.height());
    std::vector<Placement> labels = skin.find("KLabel", 2);
    if (!labels.empty())
    {
        std::stable_sort(labels.begin(), labels.end(),
                         [](const Placement& a, const Placement& b) { return a.box.y < b.box.y; });
        int left = labels[0].box.x, right = 0, top = labels[0].box.y, bottom = 0;
        for (const Placement& l : labels)
        {
            left = std::min(left, l.box.x);
            right = std::max(right, l.box.right());
            top = std::min(top, l.box.y);
            bottom = std::max(bottom, l.box.bottom());
        }
        const double x = left - 13, y = top - 14;
        const double w = right - left + 26, h = bottom - top + 26;
        p.softShadow(x, y, w, h, 7, 5, 0.45);
        p.fillRoundRect(x, y, w, h, 7, rgb(23, 26, 32), rgb(17, 20, 25));
        p.strokeRoundRect(x + 0.5, y + 0.5, w - 1, h - 1, 7, rgb(6, 7, 9));
        p.strokeRoundRect(x + 1.5, y + 1.5, w - 3, h - 3, 6, rgb(255, 255, 255, 0.03));
        sectionHeading(p, "ABOUT", left, y - 12, right);
        for (size_t i = 1; i < labels.size(); ++i)
        {
            const int gap = labels[i].box.y - labels[i - 1].box.bottom();
            if (gap < 12) continue;
            if (gap > 50)
            {
                traceOrnament(p, left, labels[i - 1].box.bottom() + 14, right,
                              labels[i].box.y - 14);
                continue;
            }
            const double ry = std::floor((labels[i - 1].box.bottom() + labels[i].box.y) * 0.5 + 1);
            p.line(left, ry + 0.5, right, ry + 0.5, rgb(255, 255, 255, 0.06));
        }
    }
    const std::vector<Placement> links = skin.find("KUrl", 2);
    for (size_t i = 1; i < links.size(); ++i)
        drawLabelButton(p, links[i].box, "More\u2026", false);
    tabs(p, skin, 2);
    productMark(p, skin, 2);
}

} // namespace

void drawBackground(ArtPainter& p, const SkinLayout& skin)
{
    cairo_t* cr = p.context();
    cairo_save(cr);
    cairo_rectangle(cr, 0, 0, skin.width(), skin.height());
    cairo_clip(cr);
    mainPage(p, skin);
    cairo_restore(cr);

    cairo_save(cr);
    cairo_translate(cr, skin.width(), 0);
    cairo_rectangle(cr, 0, 0, skin.width(), skin.height());
    cairo_clip(cr);
    aboutPage(p, skin);
    cairo_restore(cr);
}

} // namespace ZindraArt
