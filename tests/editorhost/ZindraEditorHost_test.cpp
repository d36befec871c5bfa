// The editor of the LV2 and CLAP formats, headless, through the editor host
// both format files drive: every control the format carries has its control
// on the main page and every other its veiled place; a drag, a shift-drag, a
// control-click and a radio click each write their control through the sink
// inside a gesture; the frequency limits stay in order with a gesture of
// their own for the one that follows; host values move the controls and are
// not sent back; a quiet change goes out at the next idle; and the editor's
// pixels are pinned by a snapshot (the places of the controls that no format
// carries yet left out, so that switching one on needs no new picture).

#include "controls/KDragControl.h"
#include "controls/KImg.h"
#include "controls/KPot.h"
#include "controls/KRadio.h"
#include "controls/KSwitch.h"
#include "editor/KEditorWindow.h"
#include "editor/KOffscreenImage.h"
#include "editorhost/ZindraEditorHost.h"
#include "engine/CorrectionEngine.h"
#include "skin/KEditor.h"
#include "skin/KEditorSkin.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace Kovra;

namespace
{

constexpr int kDetection = ZindraControl::kDetection;

// What the editor told the format: "begin 25", "value 25 0", "end 25".
class RecordingSink final : public ZindraEditorHost::Sink
{
public:
    void beginGesture(int control) override { log("begin %d", control); }
    void sendValue(int control, double value) override
    {
        char line[64];
        std::snprintf(line, sizeof line, "value %d %g", control, value);
        lines.emplace_back(line);
        values.push_back(value);
    }
    void endGesture(int control) override { log("end %d", control); }

    std::vector<std::string> lines;
    std::vector<double> values;

private:
    void log(const char* format, int control)
    {
        char line[32];
        std::snprintf(line, sizeof line, format, control);
        lines.emplace_back(line);
    }
};

// The controls of the column only these formats show, by the identifier its
// skin lines bind, with the centre of each one's dial or marker.
struct ColumnControl
{
    const char* id;
    int control; // core's number
    int x, y;
    bool dial;
};

// The row of an identifier, carried or not.
int controlNamed(const char* id)
{
    for (int c = 0; c < ZindraControl::kNumControls; ++c)
        if (std::strcmp(kZindraParams[c].mId, id) == 0) return c;
    return -1;
}

const ColumnControl kColumn[] = {
    {"Detection", controlNamed("Detection"), 572, 99, false},
    {"VibKeep", controlNamed("VibKeep"), 665, 110, true},
    {"Formant", controlNamed("Formant"), 572, 182, false},
    {"Transp", controlNamed("Transp"), 600, 265, true},
    {"FormShft", controlNamed("FormShft"), 665, 265, true},
    {"Mix", controlNamed("Mix"), 626, 370, true},
};

// Core's table with every row carried by both new formats: the column as it
// shows once the engine side of each control is built.
const std::array<ZindraParamInfo, ZindraControl::kNumControls> kAllCarried = []
{
    std::array<ZindraParamInfo, ZindraControl::kNumControls> rows{};
    for (int c = 0; c < ZindraControl::kNumControls; ++c)
    {
        rows[size_t(c)] = kZindraParams[c];
        if (c >= ZindraParam::kNumParams)
            rows[size_t(c)].mFormats = ZindraFormat::kLv2 | ZindraFormat::kClap;
    }
    return rows;
}();

class EditorHostTest : public ::testing::TestWithParam<uint8_t>
{
protected:
    void SetUp() override { open(kZindraParams); }
    void open(ZindraControlTable table, int channels = 2)
    {
        mHost.reset();
        mSink.lines.clear();
        mSink.values.clear();
        mHost = ZindraEditorHost::create(GetParam(), mSink, &mEngine, channels, table);
        ASSERT_NE(mHost, nullptr);
        ASSERT_TRUE(mHost->openHeadless());
        frame();
    }
    // The shipped table, then every control carried.
    static std::vector<ZindraControlTable> tables() { return {kZindraParams, kAllCarried}; }

    KEditorSkin& skin() { return *mHost->editor().getSkin(); }
    KEditorWindow& window() { return *mHost->editor().getWindow(); }
    void frame() { window().drawFrame(); }
    uint32_t pixel(int x, int y)
    {
        uint8_t b[4] = {};
        window().getImage()->getPixel(x, y, b);
        return uint32_t(b[0]) << 16 | uint32_t(b[1]) << 8 | b[2];
    }
    std::vector<uint32_t> region(int x, int y, int w, int h)
    {
        std::vector<uint32_t> out;
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i)
                out.push_back(pixel(i, j));
        return out;
    }
    // A vertical drag from (x, y) by dy pixels (up is negative), released.
    void drag(int x, int y, int dy, bool shift = false)
    {
        window().mouseDown(x, y, shift, false);
        for (int step = 1; step <= 4; ++step)
            window().mouseMove(x, y + dy * step / 4, shift, false);
        window().mouseUp(x, y + dy, shift, false);
        frame();
    }
    void click(int x, int y, bool control = false)
    {
        window().mouseDown(x, y, false, control);
        window().mouseUp(x, y, false, control);
        frame();
    }
    // The skin's control bound to `control`, or null.
    KEditorControl* boundTo(int control, int x, int y)
    {
        const int index = mHost->model().indexOf(control);
        for (int i = 0; i < skin().getControls().count(); ++i)
        {
            KEditorControl* c = skin().getControls().get(i);
            if (c->mPage != 1 || x < c->mX || y < c->mY || x >= c->mX + c->mW || y >= c->mY + c->mH)
                continue;
            const auto* pot = dynamic_cast<const KPot*>(c);
            const auto* radio = dynamic_cast<const KRadio*>(c);
            const auto* toggle = dynamic_cast<const KSwitch*>(c);
            if ((pot != nullptr && pot->getParamIndex() == index) ||
                (radio != nullptr && radio->getParamIndex() == index) ||
                (toggle != nullptr && toggle->getParamIndex() == index))
                return c;
        }
        return nullptr;
    }
    // The gesture lines of one control: begin first, end last, values between.
    void expectOneGesture(int control)
    {
        ASSERT_GE(mSink.lines.size(), 3u);
        EXPECT_EQ(mSink.lines.front(), "begin " + std::to_string(control));
        EXPECT_EQ(mSink.lines.back(), "end " + std::to_string(control));
        for (size_t i = 1; i + 1 < mSink.lines.size(); ++i)
            EXPECT_EQ(mSink.lines[i].rfind("value " + std::to_string(control) + " ", 0), 0u)
                << mSink.lines[i];
    }

    CorrectionEngine mEngine;
    RecordingSink mSink;
    std::unique_ptr<ZindraEditorHost> mHost;
};

TEST_P(EditorHostTest, EveryCarriedControlHasItsControlAndEveryOtherItsVeil)
{
    for (ZindraControlTable table : tables())
    {
        open(table);
        // The page lands in the build folder, to be looked at.
        const std::string png = std::string(ZINDRA_BINARY_DIR) + "/EditorHost_" +
                                (table.data() == kZindraParams ? "shipped" : "all") + ".png";
        EXPECT_TRUE(mHost->writePng(png.c_str()));
        EXPECT_EQ(mHost->width(), 710);
        EXPECT_EQ(mHost->height(), 425);
        // The 25 and Detection are carried by both formats.
        for (int c = 0; c <= kDetection; ++c)
            EXPECT_TRUE(mHost->carries(c)) << c;
        for (const ColumnControl& column : kColumn)
        {
            SCOPED_TRACE(column.id);
            const bool carried = mHost->carries(column.control);
            ASSERT_GE(column.control, 0);
            EXPECT_EQ(carried, table[size_t(column.control)].carriedBy(GetParam()));
            EXPECT_EQ(mHost->model().findParameter(column.id) >= 0, carried);
            if (carried)
            {
                EXPECT_NE(boundTo(column.control, column.x, column.y), nullptr);
            }
            // A veil lies over the place exactly when the control is missing.
            bool veiled = false;
            for (int i = 0; i < skin().getControls().count(); ++i)
            {
                const KEditorControl* c = skin().getControls().get(i);
                if (dynamic_cast<const KImg*>(c) != nullptr && c->isDrawn() && column.x >= c->mX &&
                    column.x < c->mX + c->mW && column.y >= c->mY && column.y < c->mY + c->mH)
                    veiled = true;
            }
            const bool veilable = column.dial || std::strcmp(column.id, "Formant") == 0;
            EXPECT_EQ(veiled, !carried && veilable);
        }
        // A control the format does not carry takes no host value.
        mHost->hostValue(ZindraControl::kNumControls, 1.0);
        mHost->hostValue(-1, 1.0);
        EXPECT_TRUE(mSink.lines.empty());
    }
}

TEST_P(EditorHostTest, TheDetectionRadioWritesItsChoiceInsideAGestureAndHostValuesMoveIt)
{
    ASSERT_EQ(mHost->value(kDetection), 1.0) << "new instances start on Precise";
    const std::vector<uint32_t> precise = region(562, 92, 66, 35);
    click(572, 99); // "Classic"
    expectOneGesture(kDetection);
    ASSERT_FALSE(mSink.values.empty());
    EXPECT_EQ(mSink.values.back(), 0.0);
    EXPECT_EQ(mHost->value(kDetection), 0.0);
    EXPECT_NE(region(562, 92, 66, 35), precise);

    // The host sets Precise again: the radio follows and nothing goes back.
    mSink.lines.clear();
    mHost->hostValue(kDetection, 1.0);
    mHost->idle();
    frame();
    EXPECT_EQ(region(562, 92, 66, 35), precise);
    EXPECT_TRUE(mSink.lines.empty());
}

// Every dial of the editor the format carries, the old ones and the new:
// a drag up raises the value inside one gesture, the same drag with shift
// moves it less, and a control-click brings back the default.
TEST_P(EditorHostTest, DialsDragFineStepAndResetInsideGestures)
{
    struct Dial
    {
        int control;
        int x, y;
    };
    for (ZindraControlTable table : tables())
    {
        open(table);
        std::vector<Dial> dials = {{ZindraParam::kGate, 440, 110},
                                   {ZindraParam::kCorAtk, 440, 265}};
        for (const ColumnControl& column : kColumn)
            if (column.dial && mHost->carries(column.control))
                dials.push_back({column.control, column.x, column.y});
        for (const Dial& dial : dials)
        {
            SCOPED_TRACE(dial.control);
            ASSERT_NE(boundTo(dial.control, dial.x, dial.y), nullptr);
            const double start = mHost->value(dial.control);
            // From the bottom of the range, so that both drags have room.
            mHost->hostValue(dial.control, -1e9);
            const double low = mHost->value(dial.control);
            mSink.lines.clear();
            drag(dial.x, dial.y, -30);
            expectOneGesture(dial.control);
            const double coarse = mHost->value(dial.control) - low;
            EXPECT_GT(coarse, 0.0);
            EXPECT_EQ(mSink.values.back(), mHost->value(dial.control));

            mHost->hostValue(dial.control, low);
            mSink.lines.clear();
            drag(dial.x, dial.y, -30, true);
            expectOneGesture(dial.control);
            const double fine = mHost->value(dial.control) - low;
            EXPECT_GT(fine, 0.0);
            EXPECT_LT(fine, coarse);

            mSink.lines.clear();
            click(dial.x, dial.y, true);
            expectOneGesture(dial.control);
            EXPECT_EQ(mHost->value(dial.control), start) << "back to the default";
        }
    }
}

// The About page names the plug-in's channels: "Zindra Mono" is 1x1.
TEST_P(EditorHostTest, TheAboutPageNamesThePluginsChannels)
{
    for (int channels : {1, 2})
    {
        open(kZindraParams, channels);
        char text[32];
        mHost->model().expandInfoText(text, sizeof text, "${Inputs}x${Outputs}");
        EXPECT_EQ(std::string(text), std::to_string(channels) + "x" + std::to_string(channels));
    }
}

// Keep formants, once carried: a click turns it off inside one gesture, a
// control-click back to its default (on).
TEST_P(EditorHostTest, TheKeepFormantsSwitchTogglesInsideAGesture)
{
    open(kAllCarried);
    const int formant = controlNamed("Formant");
    ASSERT_TRUE(mHost->carries(formant));
    ASSERT_EQ(mHost->value(formant), 1.0);
    click(572, 182);
    expectOneGesture(formant);
    EXPECT_EQ(mHost->value(formant), 0.0);
    mSink.lines.clear();
    click(572, 182, true);
    expectOneGesture(formant);
    EXPECT_EQ(mHost->value(formant), 1.0);
}

// MinFreq dragged above a MaxFreq the host holds low: MaxFreq follows inside
// a gesture of its own, within MinFreq's.
TEST_P(EditorHostTest, TheOtherFrequencyLimitFollowsInAGestureOfItsOwn)
{
    mHost->hostValue(ZindraParam::kMaxFreq, 45.0);
    ASSERT_EQ(mHost->value(ZindraParam::kMaxFreq), 45.0);
    drag(310, 110, -40);
    ASSERT_GE(mSink.lines.size(), 6u);
    EXPECT_EQ(mSink.lines.front(), "begin 0");
    EXPECT_EQ(mSink.lines.back(), "end 0");
    int open = 0, maxValues = 0;
    for (const std::string& line : mSink.lines)
    {
        if (line == "begin 1") ++open;
        if (line == "end 1") --open;
        if (line.rfind("value 1 ", 0) == 0)
        {
            EXPECT_EQ(open, 1) << "outside MaxFreq's gesture";
            ++maxValues;
        }
        EXPECT_GE(open, 0);
    }
    EXPECT_GT(maxValues, 0);
    EXPECT_EQ(open, 0);
    EXPECT_GE(mHost->value(ZindraParam::kMaxFreq), mHost->value(ZindraParam::kMinFreq));
    EXPECT_GT(mHost->value(ZindraParam::kMinFreq), 45.0);
}

TEST_P(EditorHostTest, AQuietChangeGoesOutAtTheNextIdle)
{
    const int index = mHost->model().indexOf(ZindraParam::kNote00 + 3);
    mHost->model().writeParameter(index, 0.0);
    EXPECT_TRUE(mSink.lines.empty());
    mHost->idle();
    ASSERT_EQ(mSink.lines.size(), 1u);
    EXPECT_EQ(mSink.lines[0], "value 11 0");
    mHost->idle();
    EXPECT_EQ(mSink.lines.size(), 1u);
}

// The main and About pages against tests/editorhost/snapshots (written
// instead with ZINDRA_UPDATE_SNAPSHOTS=1); the places of the column's
// controls that a format may not carry yet are left out of the comparison.
TEST_P(EditorHostTest, BothPagesMatchTheirSnapshots)
{
    if (GetParam() != ZindraFormat::kClap) GTEST_SKIP() << "one format's pixels suffice";
    auto optional = [](int x, int y)
    {
        for (const ColumnControl& column : kColumn)
            if (std::strcmp(column.id, "Detection") != 0 && x >= column.x - 75 &&
                x < column.x + 75 && std::abs(y - column.y) < 42)
                return true;
        return false;
    };
    const int w = mHost->width(), h = mHost->height();
    for (int page = 1; page <= 2; ++page)
    {
        skin().setPage(page);
        frame();
        const std::string path = std::string(ZINDRA_SOURCE_DIR) +
                                 "/tests/editorhost/snapshots/Page" + std::to_string(page) + ".png";
        const char* update = std::getenv("ZINDRA_UPDATE_SNAPSHOTS");
        if (update != nullptr && std::strcmp(update, "1") == 0)
        {
            EXPECT_TRUE(window().writePng(path.c_str()));
            continue;
        }
        cairo_surface_t* in = cairo_image_surface_create_from_png(path.c_str());
        ASSERT_EQ(cairo_surface_status(in), CAIRO_STATUS_SUCCESS) << path;
        ASSERT_EQ(cairo_image_surface_get_width(in), w);
        ASSERT_EQ(cairo_image_surface_get_height(in), h);
        cairo_surface_flush(in);
        const unsigned char* data = cairo_image_surface_get_data(in);
        const int stride = cairo_image_surface_get_stride(in);
        int differing = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                if (page == 1 && optional(x, y)) continue;
                uint32_t word;
                std::memcpy(&word, data + y * stride + 4 * x, 4);
                if ((word & 0xffffff) != pixel(x, y) && differing++ < 3)
                    ADD_FAILURE() << "page " << page << " (" << x << ", " << y << ")";
            }
        EXPECT_EQ(differing, 0) << path;
        cairo_surface_destroy(in);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, EditorHostTest,
                         ::testing::Values(ZindraFormat::kLv2, ZindraFormat::kClap),
                         [](const ::testing::TestParamInfo<uint8_t>& format)
                         { return format.param == ZindraFormat::kLv2 ? "Lv2" : "Clap"; });

} // namespace
