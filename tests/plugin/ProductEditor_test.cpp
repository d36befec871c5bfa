// The product's editor, headless: the shipped skin built by the product's
// skin builder for a Zindra effect made right here with a host that records
// edit gestures. Both pages render over the artwork (PNGs of each land in
// the build folder, to be looked at), the scale button names the scale of
// the note switches and opens the key and scale menu, which sets them with
// one host gesture per switch that changes, the information label names
// rate, channels and host, the note
// buttons drive the note switches, and after a sung phrase the pitch graph
// shows its zone bands and both traces.

#include "controls/KCommand.h"
#include "controls/KLabel.h"
#include "controls/KMenu.h"
#include "core/ZindraScales.h"
#include "editor/KEditorWindow.h"
#include "editor/KOffscreenImage.h"
#include "engine/VoiceSignal.h"
#include "plugin/Zindra.h"
#include "plugin/ZindraSkinBuilder.h"
#include "plugin/controls/KNoteBtn.h"
#include "plugin/controls/ZindraGraph.h"
#include "skin/KEditor.h"
#include "skin/KEditorSkin.h"
#include "support/GestureHost.h"
#include "xp/ResourceReader.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace Kovra;

namespace
{

constexpr int kWidth = 550;
constexpr int kHeight = 425;
constexpr int kBlock = 512;

// Where the graph and the note buttons sit in the shipped skin.
constexpr int kGraphX = 15;
constexpr int kGraphY = 25;
constexpr int kGraphW = 148;
constexpr int kGraphH = 360;
constexpr int kNoteX = 175;
// Note indices of the button column, top to bottom (B ... C).
constexpr int kColumnNotes[12] = {2, 1, 0, 11, 10, 9, 8, 7, 6, 5, 4, 3};

struct Rgba
{
    uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Rgba& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    int distance(const Rgba& o) const
    {
        return std::abs(r - o.r) + std::abs(g - o.g) + std::abs(b - o.b);
    }
};

std::ostream& operator<<(std::ostream& out, const Rgba& c)
{
    return out << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a)
               << ")";
}

// Colours of the shipped skin.
constexpr Rgba kNoteOn{150, 190, 65, 255};
constexpr Rgba kDetected{190, 20, 20, 255};
constexpr Rgba kCorrected{50, 190, 50, 255};

// What the host heard: "begin 11", "auto 11 0", "end 11".
using RecordingHost = ZindraTest::GestureHost;

// The artwork, read from the source tree: frame 0 is the main page, frame 1
// (to its right) the About page.
class Artwork
{
public:
    Artwork()
        : mSurface(
              cairo_image_surface_create_from_png(ZINDRA_SOURCE_DIR "/plugin/resources/Zindra.png"))
    {
    }
    ~Artwork() { cairo_surface_destroy(mSurface); }

    bool valid() const { return cairo_surface_status(mSurface) == CAIRO_STATUS_SUCCESS; }
    Rgba pixel(int page, int x, int y) const
    {
        cairo_surface_flush(mSurface);
        const unsigned char* data = cairo_image_surface_get_data(mSurface);
        const int stride = cairo_image_surface_get_stride(mSurface);
        uint32_t word;
        std::memcpy(&word, data + y * stride + 4 * (x + (page - 1) * kWidth), 4);
        // Opaque artwork: no premultiplication to undo.
        return Rgba{uint8_t(word >> 16), uint8_t(word >> 8), uint8_t(word), uint8_t(word >> 24)};
    }

private:
    cairo_surface_t* mSurface;
};

class ProductEditorTest : public ::testing::Test
{
protected:
    ProductEditorTest() : mEffect(&RecordingHost::callback)
    {
        mEffect.getAeffect()->user = &mHost;
        ZindraSkinBuilder builder(&mEffect);
        mEditor = builder.buildEditor("ZindraSkin.txt");
        // The effect owns its editor from here on.
        mEffect.setEditor(mEditor);
    }

    KEditorSkin& skin() { return *mEditor->getSkin(); }
    KEditorWindow& window() { return *mEditor->getWindow(); }
    const PtrMgr<KEditorControl>& controls() { return skin().getControls(); }

    bool open() { return mEditor != nullptr && mEditor->openHeadless(); }
    void frame() { window().drawFrame(); }

    Rgba pixel(int x, int y)
    {
        uint8_t bytes[4] = {};
        window().getImage()->getPixel(x, y, bytes);
        return Rgba{bytes[0], bytes[1], bytes[2], bytes[3]};
    }

    // Pixels of (x, y, w, h) within `tolerance` (sum of channel differences)
    // of `colour`.
    int countNear(Rgba colour, int tolerance, int x, int y, int w, int h)
    {
        int n = 0;
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i)
                n += pixel(i, j).distance(colour) <= tolerance ? 1 : 0;
        return n;
    }

    // Pixels of (x, y, w, h) that differ from the artwork of `page`.
    int countNotArtwork(int page, int x, int y, int w, int h)
    {
        int n = 0;
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i)
                n += pixel(i, j) == mArtwork.pixel(page, i, j) ? 0 : 1;
        return n;
    }

    void writePng(const char* name)
    {
        const std::string path = std::string(ZINDRA_BINARY_DIR) + "/ProductEditor_" + name + ".png";
        EXPECT_TRUE(window().writePng(path.c_str())) << path;
    }

    void setParameter(int index, double normalised)
    {
        mEffect.setParameter(index, float(normalised));
    }
    double parameter(int index) { return mEffect.getParameter(index); }

    // Runs a mono signal through the effect in blocks, both inputs alike.
    void process(const std::vector<double>& signal)
    {
        std::vector<double> in(kBlock), outLeft(kBlock), outRight(kBlock);
        for (size_t at = 0; at < signal.size(); at += kBlock)
        {
            const int frames = int(std::min<size_t>(kBlock, signal.size() - at));
            std::copy_n(signal.begin() + long(at), frames, in.begin());
            double* inputs[2] = {in.data(), in.data()};
            double* outputs[2] = {outLeft.data(), outRight.data()};
            mEffect.processDoubleReplacing(inputs, outputs, frames);
        }
    }

    // One MIDI message at the start of the next block.
    void sendMidi(uint8_t status, uint8_t data1, uint8_t data2)
    {
        VstMidiEvent event{};
        event.type = kVstMidiType;
        event.byteSize = sizeof(event);
        event.midiData[0] = char(status);
        event.midiData[1] = char(data1);
        event.midiData[2] = char(data2);
        struct
        {
            VstInt32 numEvents;
            VstIntPtr reserved;
            VstEvent* events[2];
        } list{1, 0, {reinterpret_cast<VstEvent*>(&event), nullptr}};
        mEffect.processEvents(reinterpret_cast<VstEvents*>(&list));
        process(std::vector<double>(64, 0.0));
    }

    // The note button of pitch class `note`.
    KNoteBtn* noteButton(int note)
    {
        for (int i = 0; i < controls().count(); ++i)
            if (auto* button = dynamic_cast<KNoteBtn*>(controls().get(i)))
                if (button->mNote == note) return button;
        return nullptr;
    }
    // Centre of the button of `note` in editor pixels.
    static int noteRowY(int note)
    {
        for (int i = 0; i < 12; ++i)
            if (kColumnNotes[i] == note) return 30 + 30 * i + 10;
        return -1;
    }
    // Editor row of pitch class p inside the graph.
    static int graphY(double p) { return kGraphY + ZindraGraph::rowOfPitch(p, kGraphH); }

    KImgCommandLabel* scaleButton()
    {
        for (int i = 0; i < controls().count(); ++i)
            if (auto* button = dynamic_cast<KImgCommandLabel*>(controls().get(i))) return button;
        return nullptr;
    }
    KMenu* scaleMenu()
    {
        const auto& overlays = skin().getOverlays();
        return overlays.count() > 0 ? dynamic_cast<KMenu*>(overlays.get(0)) : nullptr;
    }
    // A press and release at an editor point, then a frame.
    void click(int x, int y)
    {
        skin().onMouseDown(false, false, x, y);
        skin().onMouseUp(false, false, x, y);
        frame();
    }
    // Opens the menu with the scale button and picks the two entries.
    void chooseScale(const char* key, const char* scale)
    {
        click(320, 27);
        KMenu* menu = scaleMenu();
        ASSERT_NE(menu, nullptr);
        ASSERT_EQ(skin().getOpenOverlay(), menu);
        for (int column = 0; column < 2; ++column)
        {
            const char* wanted = column == 0 ? key : scale;
            int row = 0;
            while (row < menu->entryCount(column) && std::strcmp(menu->entry(column, row), wanted))
                ++row;
            ASSERT_LT(row, menu->entryCount(column)) << wanted;
            int rect[4];
            menu->entryRect(column, row, rect);
            click(menu->mX + rect[0] + rect[2] / 2, menu->mY + rect[1] + rect[3] / 2);
        }
    }

    // The editor's pixels of (x, y, w, h) against the PNG of that size in
    // tests/plugin/snapshots; ZINDRA_UPDATE_SNAPSHOTS=1 writes it instead.
    void expectSnapshot(const char* name, int x, int y, int w, int h)
    {
        const std::string path = std::string(ZINDRA_SOURCE_DIR) + "/tests/plugin/snapshots/" + name;
        const char* update = std::getenv("ZINDRA_UPDATE_SNAPSHOTS");
        if (update != nullptr && std::strcmp(update, "1") == 0)
        {
            cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
            unsigned char* data = cairo_image_surface_get_data(out);
            const int stride = cairo_image_surface_get_stride(out);
            for (int j = 0; j < h; ++j)
                for (int i = 0; i < w; ++i)
                {
                    const Rgba c = pixel(x + i, y + j);
                    const uint32_t word = uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
                    std::memcpy(data + j * stride + 4 * i, &word, 4);
                }
            cairo_surface_mark_dirty(out);
            EXPECT_EQ(cairo_surface_write_to_png(out, path.c_str()), CAIRO_STATUS_SUCCESS);
            cairo_surface_destroy(out);
            return;
        }
        cairo_surface_t* in = cairo_image_surface_create_from_png(path.c_str());
        ASSERT_EQ(cairo_surface_status(in), CAIRO_STATUS_SUCCESS) << path;
        ASSERT_EQ(cairo_image_surface_get_width(in), w);
        ASSERT_EQ(cairo_image_surface_get_height(in), h);
        cairo_surface_flush(in);
        const unsigned char* data = cairo_image_surface_get_data(in);
        const int stride = cairo_image_surface_get_stride(in);
        int differing = 0;
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i)
            {
                uint32_t word;
                std::memcpy(&word, data + j * stride + 4 * i, 4);
                const Rgba want{uint8_t(word >> 16), uint8_t(word >> 8), uint8_t(word), 255};
                const Rgba got = pixel(x + i, y + j);
                if (!(got == want) && differing++ < 3)
                    ADD_FAILURE() << "(" << x + i << ", " << y + j << ") is " << got
                                  << ", the snapshot has " << want;
            }
        EXPECT_EQ(differing, 0) << path;
        cairo_surface_destroy(in);
    }

    RecordingHost mHost;
    Zindra mEffect;
    KEditor* mEditor = nullptr;
    Artwork mArtwork;
};

constexpr int kNote00 = ZindraParam::kNote00;
constexpr int kC = 3;

} // namespace

TEST_F(ProductEditorTest, TheShippedSkinBuildsEveryControl)
{
    ASSERT_NE(mEditor, nullptr);
    EXPECT_EQ(skin().mWidth, kWidth);
    EXPECT_EQ(skin().mHeight, kHeight);
    EXPECT_EQ(skin().mPageCount, 2);
    // Two tabs, the graph, the scale button, twelve dials and their values,
    // two radio buttons, twelve note buttons, two links and eight labels.
    EXPECT_EQ(controls().count(), 52);

    int graphs = 0;
    int buttons = 0;
    for (int i = 0; i < controls().count(); ++i)
    {
        KEditorControl* control = controls().get(i);
        if (dynamic_cast<ZindraGraph*>(control) != nullptr)
        {
            ++graphs;
            EXPECT_EQ(control->mX, kGraphX);
            EXPECT_EQ(control->mY, kGraphY);
            EXPECT_EQ(control->mW, kGraphW);
            EXPECT_EQ(control->mH, kGraphH);
            EXPECT_EQ(control->mPage, 1);
        }
        if (auto* button = dynamic_cast<KHlNoteBtn*>(control))
        {
            ASSERT_LT(buttons, 12);
            EXPECT_EQ(button->mNote, kColumnNotes[buttons]);
            EXPECT_EQ(button->mParamIndex, kNote00 + kColumnNotes[buttons]);
            EXPECT_EQ(button->mX, kNoteX);
            EXPECT_EQ(button->mY, 30 + 30 * buttons);
            ++buttons;
        }
    }
    EXPECT_EQ(graphs, 1);
    EXPECT_EQ(buttons, 12);
}

TEST_F(ProductEditorTest, BothPagesRenderOverTheArtwork)
{
    ASSERT_TRUE(mArtwork.valid());
    ASSERT_TRUE(open());
    frame();
    writePng("page1");
    // Every note is on in the first program: twelve dots in the "on" colour.
    for (int note = 0; note < 12; ++note)
        EXPECT_EQ(pixel(kNoteX + 10, noteRowY(note)), kNoteOn) << "note " << note;
    // The page's tabs, dials and value fields are drawn; the graph shows its
    // zone bands over the panel.
    EXPECT_GT(countNotArtwork(1, kGraphX, kGraphY, kGraphW, kGraphH), kGraphW * kGraphH / 2);
    EXPECT_GT(countNotArtwork(1, 290, 90, 40, 40), 0);

    skin().setPage(2);
    frame();
    writePng("page2");
    // Nothing of page 1 is left on screen, and where no page-2 control
    // draws (below the information label) the artwork shows unchanged.
    for (int i = 0; i < controls().count(); ++i)
    {
        const KEditorControl* control = controls().get(i);
        EXPECT_EQ(control->isDrawn(), control->mPage != 1) << "control " << i;
    }
    EXPECT_EQ(countNotArtwork(2, kGraphX, 185, kGraphW + 40, 70), 0);
    // The labels write on the dark panel.
    EXPECT_GT(countNotArtwork(2, 25, 80, 410, 20), 50);
    EXPECT_GT(countNotArtwork(2, 25, 160, 500, 20), 50);
}

TEST_F(ProductEditorTest, TheScaleButtonShowsTheScaleOutsideMidiMode)
{
    ASSERT_TRUE(open());
    frame();
    KImgCommandLabel* button = scaleButton();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->mX, 250);
    EXPECT_EQ(button->mY, 10);
    EXPECT_EQ(button->mW, 140);
    EXPECT_EQ(button->mH, 35);
    EXPECT_TRUE(skin().isVisible(*button));
    // Every note is on in the first program.
    EXPECT_STREQ(button->getText(), "Chromatic");
    EXPECT_GT(countNotArtwork(1, 250, 10, 140, 35), 140 * 35 / 2);

    // The host sets D major note by note: the name follows at the next frame.
    const ZindraScales::Switches dMajor = ZindraScales::switchesOf(5, ZindraScales::kMajor);
    for (int k = 0; k < 12; ++k)
        setParameter(kNote00 + k, dMajor[size_t(k)] ? 1.0 : 0.0);
    frame();
    EXPECT_STREQ(button->getText(), "D major");
    setParameter(kNote00 + 3, 1.0); // C too: no scale
    frame();
    EXPECT_STREQ(button->getText(), "Custom");
    // A program change: whatever its switches form (shown outside MIDI mode).
    for (int program = 1; program < Zindra::kNumPrograms; ++program)
    {
        mEffect.setProgram(program);
        frame();
        if (parameter(ZindraParam::kMidiMode) >= 0.5) continue;
        char expected[ZindraScales::kNameSize];
        ZindraScales::nameOf(mEffect.noteSwitches(), expected, sizeof(expected),
                             ZindraScales::Sharp::kSign);
        EXPECT_STREQ(button->getText(), expected) << "program " << program;
    }

    // In MIDI mode the button is hidden and the artwork shows.
    mEffect.setProgram(0);
    setParameter(ZindraParam::kMidiMode, 1.0);
    frame();
    EXPECT_FALSE(skin().isVisible(*button));
    EXPECT_EQ(countNotArtwork(1, 250, 10, 140, 35), 0);
    click(320, 27);
    EXPECT_EQ(skin().getOpenOverlay(), nullptr) << "no menu in MIDI mode";
}

TEST_F(ProductEditorTest, TheButtonOpensTheMenuWhosePixelsArePinned)
{
    ASSERT_TRUE(open());
    const ZindraScales::Switches dHarmonic =
        ZindraScales::switchesOf(5, ZindraScales::kHarmonicMinor);
    for (int k = 0; k < 12; ++k)
        setParameter(kNote00 + k, dHarmonic[size_t(k)] ? 1.0 : 0.0);
    frame();
    click(320, 27);
    KMenu* menu = scaleMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(skin().getOpenOverlay(), menu);
    frame();
    writePng("menu");
    // D and harmonic minor are marked.
    EXPECT_STREQ(menu->entry(0, menu->markedRow(0)), "D");
    EXPECT_STREQ(menu->entry(1, menu->markedRow(1)), "harmonic minor");
    EXPECT_EQ(menu->entryCount(0), 12);
    EXPECT_EQ(menu->entryCount(1), ZindraScales::kNumScales);
    expectSnapshot("ScaleMenu.png", menu->mX, menu->mY, menu->mW, menu->mH);
}

TEST_F(ProductEditorTest, ChoosingDAndNaturalMinorWritesOnlyTheSwitchesThatChange)
{
    ASSERT_TRUE(open());
    frame();
    const double midi = parameter(ZindraParam::kMidiMode);
    chooseScale("D", "natural minor");
    EXPECT_EQ(skin().getOpenOverlay(), nullptr) << "a choice closes the menu";
    const ZindraScales::Switches dMinor = ZindraScales::switchesOf(5, ZindraScales::kNaturalMinor);
    std::vector<std::string> expected;
    for (int k = 0; k < 12; ++k)
    {
        EXPECT_EQ(parameter(kNote00 + k) >= 0.5, dMinor[size_t(k)]) << "switch " << k;
        // Every note was on: the five that D minor lacks go off, one gesture each.
        if (dMinor[size_t(k)]) continue;
        const int index = kNote00 + k;
        expected.push_back("begin " + std::to_string(index));
        expected.push_back("auto " + std::to_string(index) + " 0");
        expected.push_back("end " + std::to_string(index));
    }
    EXPECT_EQ(mHost.mLog, expected);
    EXPECT_EQ(parameter(ZindraParam::kMidiMode), midi);
    frame();
    // The button names the notes by the relative rule; the buttons show them.
    EXPECT_STREQ(scaleButton()->getText(), "F major");
    EXPECT_EQ(pixel(kNoteX + 10, noteRowY(5)), kNoteOn) << "D";
    EXPECT_NE(pixel(kNoteX + 10, noteRowY(4)), kNoteOn) << "C sharp";

    // F major is the same set of notes: nothing to write.
    mHost.mLog.clear();
    chooseScale("F", "major");
    EXPECT_TRUE(mHost.mLog.empty());
    // D major from there: A#, C and F go up to B, C# and F#.
    chooseScale("D", "major");
    EXPECT_EQ(mHost.mLog,
              (std::vector<std::string>{"begin 9", "auto 9 0", "end 9", "begin 10", "auto 10 1",
                                        "end 10", "begin 11", "auto 11 0", "end 11", "begin 12",
                                        "auto 12 1", "end 12", "begin 16", "auto 16 0", "end 16",
                                        "begin 17", "auto 17 1", "end 17"}));
}

TEST_F(ProductEditorTest, AClickOutsideAPageSwitchOrAClosedEditorCloseTheMenu)
{
    ASSERT_TRUE(open());
    frame();
    std::vector<Rgba> page;
    for (int y = 48; y < 348; ++y)
        for (int x = 250; x < 540; ++x)
            page.push_back(pixel(x, y));
    // Outside, on the top note button: the menu closes, the button stays.
    click(320, 27);
    ASSERT_NE(skin().getOpenOverlay(), nullptr);
    click(kNoteX + 10, noteRowY(2));
    EXPECT_EQ(skin().getOpenOverlay(), nullptr);
    EXPECT_TRUE(mHost.mLog.empty());
    EXPECT_GE(parameter(kNote00 + 2), 0.5);
    frame();
    std::vector<Rgba> after;
    for (int y = 48; y < 348; ++y)
        for (int x = 250; x < 540; ++x)
            after.push_back(pixel(x, y));
    EXPECT_TRUE(after == page) << "the page shows again where the menu was";

    click(320, 27);
    ASSERT_NE(skin().getOpenOverlay(), nullptr);
    skin().setPage(2);
    EXPECT_EQ(skin().getOpenOverlay(), nullptr);
    skin().setPage(1);

    click(320, 27);
    ASSERT_NE(skin().getOpenOverlay(), nullptr);
    mEditor->close();
    EXPECT_EQ(skin().getOpenOverlay(), nullptr);
    ASSERT_TRUE(open());
    frame();
    EXPECT_EQ(skin().getOpenOverlay(), nullptr);
    EXPECT_TRUE(mHost.mLog.empty());
}

TEST_F(ProductEditorTest, TheInformationLabelNamesRateChannelsAndHost)
{
    ASSERT_TRUE(open());
    skin().setPage(2);
    frame();
    const KLabel* info = nullptr;
    for (int i = 0; i < controls().count(); ++i)
        if (auto* label = dynamic_cast<KLabel*>(controls().get(i)))
            if (std::strstr(label->getTemplate(), "${SRate}") != nullptr) info = label;
    ASSERT_NE(info, nullptr);
    // The recording host names neither its vendor nor itself.
    EXPECT_STREQ(info->getText(), "44100 Hz ~ 2x2 ~ Unknown Unknown");
}

TEST_F(ProductEditorTest, ANoteButtonTogglesItsSwitchAndTheBandsFollow)
{
    ASSERT_TRUE(open());
    // C major with 30-cent zones: bands around the seven notes, gaps between.
    setParameter(ZindraParam::kCorThrsh, (30.0 - 5.0) / 595.0);
    for (int k : {1, 4, 6, 9, 11})
        setParameter(kNote00 + k, 0.0);
    frame();
    writePng("cmajor");
    const int x = kGraphX + 10;
    const Rgba cBand = pixel(x, graphY(kC));
    EXPECT_NE(cBand, mArtwork.pixel(1, x, graphY(kC)));
    EXPECT_EQ(pixel(x, graphY(4.0)), mArtwork.pixel(1, x, graphY(4.0))); // C#: a gap

    // A click on C: the switch goes off inside the press, with the whole
    // gesture; the C band goes and the button shows its cross.
    mHost.mLog.clear();
    window().mouseDown(kNoteX + 10, noteRowY(kC), false, false);
    EXPECT_EQ(mHost.mLog,
              (std::vector<std::string>{"begin 11", "auto 11 1", "auto 11 0", "end 11"}));
    EXPECT_LT(parameter(kNote00 + kC), 0.5);
    window().mouseUp(kNoteX + 10, noteRowY(kC), false, false);
    frame();
    EXPECT_EQ(pixel(x, graphY(kC)), mArtwork.pixel(1, x, graphY(kC)));
    EXPECT_NE(pixel(kNoteX + 10, noteRowY(kC)), kNoteOn);

    // A control-click brings it back, quietly.
    mHost.mLog.clear();
    window().mouseDown(kNoteX + 10, noteRowY(kC), false, true);
    window().mouseUp(kNoteX + 10, noteRowY(kC), false, true);
    EXPECT_TRUE(mHost.mLog.empty());
    EXPECT_GE(parameter(kNote00 + kC), 0.5);
    frame();
    EXPECT_EQ(pixel(x, graphY(kC)), cBand);
    EXPECT_EQ(pixel(kNoteX + 10, noteRowY(kC)), kNoteOn);
}

TEST_F(ProductEditorTest, InMidiModeTheButtonsShowTheHeldNotes)
{
    ASSERT_TRUE(open());
    setParameter(ZindraParam::kMidiMode, 1.0);
    frame();
    // No note held: every button shows its cross, and the graph no band.
    for (int note = 0; note < 12; ++note)
        EXPECT_NE(pixel(kNoteX + 10, noteRowY(note)), kNoteOn) << "note " << note;
    EXPECT_EQ(countNotArtwork(1, kGraphX, kGraphY, kGraphW, kGraphH), 0);

    sendMidi(0x90, 60, 100); // C4 on
    frame();
    for (int note = 0; note < 12; ++note)
        EXPECT_EQ(pixel(kNoteX + 10, noteRowY(note)) == kNoteOn, note == kC) << "note " << note;
    EXPECT_NE(pixel(kGraphX + 10, graphY(kC)), mArtwork.pixel(1, kGraphX + 10, graphY(kC)));

    // The mouse does nothing here; the pointer is an arrow.
    EXPECT_EQ(skin().getCursor(kNoteX + 10, noteRowY(kC)), kCursorDefault);
    mHost.mLog.clear();
    window().mouseDown(kNoteX + 10, noteRowY(kC), false, false);
    window().mouseUp(kNoteX + 10, noteRowY(kC), false, false);
    EXPECT_TRUE(mHost.mLog.empty());
    EXPECT_GE(parameter(kNote00 + kC), 0.5);

    sendMidi(0x80, 60, 0); // C4 off
    frame();
    EXPECT_NE(pixel(kNoteX + 10, noteRowY(kC)), kNoteOn);
}

TEST_F(ProductEditorTest, AfterASungPhraseTheGraphShowsBandsAndBothTraces)
{
    // "Subtle C Major", with the editor open so that the graph records.
    mEffect.setProgram(1);
    ASSERT_TRUE(open());
    process(ZindraTest::VoiceSignal::render(44100.0));
    EXPECT_GT(mEffect.engine().pitchHistory().columnCount(), 150);
    frame();
    writePng("phrase");
    const int red = countNear(kDetected, 60, kGraphX, kGraphY, kGraphW, kGraphH);
    const int green = countNear(kCorrected, 60, kGraphX, kGraphY, kGraphW, kGraphH);
    EXPECT_GT(red, 100);
    EXPECT_GT(green, 300);
    // The corrected trace is drawn over the detected one; both stay inside
    // the graph.
    EXPECT_EQ(countNear(kCorrected, 60, kGraphX + kGraphW, kGraphY, 10, kGraphH), 0);
}

TEST_F(ProductEditorTest, TheBuilderMakesTheProductsControlsOnlyFromValidLines)
{
    const std::string header = "AddResource a RGBColour 1 2 3\n"
                               "AddResource b RGBAColour 4 5 6 7\n"
                               "AddResource f DefFont 12 a \"ZUruz\"\n"
                               "Init 100 100 1\n";
    struct Case
    {
        const char* line;
        const char* made; // "hl", "def", "graph", "other" or "" for nothing
    };
    const Case cases[] = {
        {"KHlNoteBtn 3 4 4 12 12 a a b", "hl"},
        {"khlnotebtn 11 0 0 1 1 a a b", "hl"}, // keywords in any case
        {"KHlNoteBtn -1 4 4 12 12 a a b", ""},
        {"KHlNoteBtn 12 4 4 12 12 a a b", ""}, // would be bound to "MidiMode"
        {"KHlNoteBtn 3 4 4 12 12 a a", ""},    // too few arguments
        {"KHlNoteBtn 3 4 4 12 12 a Null b", ""},
        {"KHlNoteBtn 3 4 4 12 12 a f b", ""}, // a font is no colour
        {"KDefNoteBtn 0 a a b b", "def"},
        {"KDefNoteBtn -1 a a b b", ""},
        {"KDefNoteBtn 0 a a b", ""},
        {"KDefNoteBtn 0 a A b b", ""}, // resource names are exact
        {"ZindraGraph a b a a b", "graph"},
        {"ZindraGraph a b Null a b", ""},
        {"ZindraGraph a b a a", ""},
        {"KPotDot mincalib a 11 b", ""},   // the framework's factory, no parameter
        {"KPotDot calib a 11 b", "other"}, // the framework's factory
    };
    for (const Case& c : cases)
    {
        const std::string text = header + "AddControl 1 10 20 30 40 " + c.line + "\n";
        XP::MemoryReader reader(text.data(), text.size());
        ZindraSkinBuilder builder(&mEffect);
        std::unique_ptr<KEditorSkin> built(builder.buildSkin(reader));
        ASSERT_NE(built, nullptr) << c.line;
        const PtrMgr<KEditorControl>& made = built->getControls();
        if (*c.made == '\0')
        {
            EXPECT_EQ(made.count(), 0) << c.line;
            continue;
        }
        ASSERT_EQ(made.count(), 1) << c.line;
        KEditorControl* control = made.get(0);
        EXPECT_EQ(control->mX, 10);
        EXPECT_EQ(control->mH, 40);
        const std::string kind = c.made;
        if (kind == "hl")
        {
            auto* button = dynamic_cast<KHlNoteBtn*>(control);
            ASSERT_NE(button, nullptr) << c.line;
            EXPECT_EQ(button->mParamIndex, kNote00 + button->mNote);
        }
        else if (kind == "def")
        {
            auto* button = dynamic_cast<KDefNoteBtn*>(control);
            ASSERT_NE(button, nullptr) << c.line;
            EXPECT_EQ(button->mParamIndex, kNote00);
            EXPECT_EQ(button->mInnerRect[2], 26);
        }
        else if (kind == "graph")
        {
            EXPECT_NE(dynamic_cast<ZindraGraph*>(control), nullptr) << c.line;
        }
        else
        {
            EXPECT_EQ(dynamic_cast<KNoteBtn*>(control), nullptr) << c.line;
            EXPECT_EQ(dynamic_cast<ZindraGraph*>(control), nullptr) << c.line;
        }
    }
}
