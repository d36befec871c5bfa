// zindra snapshot end to end: the editor of the plug-in built into the command, drawn into a
// PNG without a window, on either page, with a program chosen, and after the demo voice went
// through the plug-in so that the pitch graph shows its traces. By default the LV2 and CLAP
// plug-ins' editor over the CLAP plug-in, with --format vst the VST module's, unchanged.
#include "tools/CommandRun.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace
{

using command::Folder;

// Where the shipped skins put the pitch graph and the note buttons (a column of 20 x 20
// buttons from B at the top to C, 30 pixels apart), and the colours of the graph's traces.
// The VST module's editor is 550 pixels wide; the new formats' editor adds a column of the
// controls only they carry on the right, and keeps the rest where it was.
constexpr int kVstWidth = 550, kNewWidth = 710, kHeight = 425;
constexpr int kGraphX = 15, kGraphY = 25, kGraphW = 148, kGraphH = 360;
constexpr int kNoteX = 175, kNoteTop = 30, kNoteStep = 30, kNoteSize = 20;
struct Rgb
{
    int r, g, b;
};
constexpr Rgb kDetected{190, 20, 20};
constexpr Rgb kCorrected{50, 190, 50};

// A PNG's pixels, or an empty picture.
class Picture
{
public:
    explicit Picture(const std::string& path)
    {
        cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
        if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS)
        {
            mWidth = cairo_image_surface_get_width(surface);
            mHeight = cairo_image_surface_get_height(surface);
            const int stride = cairo_image_surface_get_stride(surface);
            const unsigned char* data = cairo_image_surface_get_data(surface);
            for (int y = 0; y < mHeight; ++y)
                for (int x = 0; x < mWidth; ++x)
                    mPixels.push_back(
                        *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4));
        }
        cairo_surface_destroy(surface);
    }

    int width() const { return mWidth; }
    int height() const { return mHeight; }
    Rgb at(int x, int y) const
    {
        const uint32_t p = mPixels[size_t(y * mWidth + x)];
        return Rgb{int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)};
    }
    // Pixels of the rectangle within `tolerance` (summed over the channels) of `colour`.
    int count(Rgb colour, int x0, int y0, int w, int h, int tolerance = 40) const
    {
        int n = 0;
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x)
            {
                const Rgb p = at(x, y);
                n += std::abs(p.r - colour.r) + std::abs(p.g - colour.g) +
                         std::abs(p.b - colour.b) <=
                     tolerance;
            }
        return n;
    }
    // Pixels of the rectangle that differ from `other` (of any width that holds it).
    int differences(const Picture& other, int x0, int y0, int w, int h) const
    {
        int n = 0;
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x)
                n += mPixels[size_t(y * mWidth + x)] != other.mPixels[size_t(y * other.mWidth + x)];
        return n;
    }

private:
    int mWidth = 0;
    int mHeight = 0;
    std::vector<uint32_t> mPixels;
};

class Snapshot : public ::testing::Test
{
protected:
    command::Run zindra(std::vector<std::string> args)
    {
        args.insert(args.begin(), "snapshot");
        return command::zindra(args, {}, mLogs.path());
    }

    // A snapshot into `name` of the editor under test (mEditorOptions, mWidth wide) that
    // must succeed.
    Picture take(const std::string& name, std::vector<std::string> options = {})
    {
        options.insert(options.begin(), mFolder.path(name));
        options.insert(options.end(), mEditorOptions.begin(), mEditorOptions.end());
        const command::Run run = zindra(options);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        Picture picture(mFolder.path(name));
        EXPECT_EQ(picture.width(), mWidth);
        EXPECT_EQ(picture.height(), kHeight);
        return picture;
    }

    static std::string demoVoice()
    {
        return std::string(ZINDRA_SOURCE_DIR) + "/examples/demo-voice.wav";
    }

    Folder mFolder;
    Folder mLogs;
    std::vector<std::string> mEditorOptions;
    int mWidth = kNewWidth;
};

// What both editors do alike.
struct Editor
{
    const char* name;
    std::vector<std::string> options;
    int width;
};

class EitherEditor : public Snapshot, public ::testing::WithParamInterface<Editor>
{
protected:
    void SetUp() override
    {
        mEditorOptions = GetParam().options;
        mWidth = GetParam().width;
    }
};

const Editor kEditors[] = {
    {"NewFormats", {}, kNewWidth},
    {"Vst", {"--format", "vst"}, kVstWidth},
};

INSTANTIATE_TEST_SUITE_P(Editors, EitherEditor, ::testing::ValuesIn(kEditors),
                         [](const ::testing::TestParamInfo<Editor>& entry)
                         { return std::string(entry.param.name); });

TEST_P(EitherEditor, GraphShowsTheTracesOfTheInput)
{
    const Picture quiet = take("quiet.png");
    const Picture sung = take("sung.png", {"--input", demoVoice(), "--preset", "Snappy C Major"});
    ASSERT_EQ(sung.width(), mWidth);
    EXPECT_EQ(quiet.count(kDetected, kGraphX, kGraphY, kGraphW, kGraphH), 0);
    EXPECT_EQ(quiet.count(kCorrected, kGraphX, kGraphY, kGraphW, kGraphH), 0);
    // Six seconds of phrases: both traces run across much of the graph.
    EXPECT_GT(sung.count(kDetected, kGraphX, kGraphY, kGraphW, kGraphH), 100);
    EXPECT_GT(sung.count(kCorrected, kGraphX, kGraphY, kGraphW, kGraphH), 100);
}

TEST_P(EitherEditor, DrawsThePageAskedFor)
{
    const Picture first = take("default.png");
    const Picture main = take("main.png", {"--page", "1"});
    const Picture about = take("about.png", {"--page=2"});
    ASSERT_EQ(about.width(), mWidth);
    EXPECT_EQ(main.differences(first, 0, 0, mWidth, kHeight), 0) << "the editor starts on page 1";
    EXPECT_GT(about.differences(first, 0, 0, mWidth, kHeight), mWidth * kHeight / 4);
}

TEST_P(EitherEditor, NoteButtonsFollowTheProgram)
{
    // "Subtle" (the first program) allows every note; "Snappy C Major" only C major.
    const Picture all = take("all.png");
    const Picture major = take("major.png", {"--preset", "Snappy C Major"});
    ASSERT_EQ(major.width(), mWidth);
    const bool inCMajor[12] = {true, false, true,  false, true,  false, // B A# A G# G F#
                               true, true,  false, true,  false, true}; // F E D# D C# C
    for (int row = 0; row < 12; ++row)
    {
        const int y = kNoteTop + row * kNoteStep;
        const int changed = major.differences(all, kNoteX, y, kNoteSize, kNoteSize);
        if (inCMajor[row])
            EXPECT_EQ(changed, 0) << "button row " << row;
        else
            EXPECT_GT(changed, 20) << "button row " << row;
    }
}

TEST_P(EitherEditor, MenuAndScaleOptions)
{
    const Picture plain = take("plain.png", {"--scale", "E minor"});
    const Picture menu = take("menu.png", {"--scale", "E minor", "--menu"});
    ASSERT_EQ(menu.width(), mWidth);
    // The menu covers (250, 48, 290, 300) and nothing else changes.
    EXPECT_GT(menu.differences(plain, 250, 48, 290, 300), 290 * 300 / 2);
    EXPECT_EQ(menu.differences(plain, 0, 0, 250, kHeight), 0);
    EXPECT_EQ(menu.differences(plain, 0, 348, mWidth, kHeight - 348), 0);
    EXPECT_EQ(menu.differences(plain, 540, 0, mWidth - 540, kHeight), 0);
    // E minor has the notes of G major: F# on, F off (rows 5 and 6 from B).
    const Picture all = take("all.png");
    EXPECT_GT(plain.differences(all, kNoteX, kNoteTop + 6 * kNoteStep, kNoteSize, kNoteSize), 20);
    EXPECT_EQ(plain.differences(all, kNoteX, kNoteTop + 5 * kNoteStep, kNoteSize, kNoteSize), 0);
}

// The new formats' editor shows the CLAP plug-in's own engine and its Detection: on Classic
// the graph and the note buttons are the VST editor's pixel for pixel, on Precise (a new
// instance's) the graph differs; the Detection switch shows which.
TEST_F(Snapshot, TheNewFormatsEditorShowsTheClapPluginsEngineAndDetection)
{
    const std::vector<std::string> sung = {"--input", demoVoice(), "--preset", "Snappy C Major"};
    mEditorOptions = {"--format", "vst"};
    mWidth = kVstWidth;
    const Picture vst = take("vst.png", sung);
    mEditorOptions = {"--detection", "classic"};
    mWidth = kNewWidth;
    const Picture classic = take("classic.png", sung);
    mEditorOptions = {};
    const Picture precise = take("precise.png", sung);
    mEditorOptions = {"--set", "Detection=Classic"};
    const Picture set = take("set.png", sung);

    const int left = kNoteX + kNoteSize + 40; // the graph and the note buttons
    EXPECT_EQ(classic.differences(vst, 0, 0, left, kHeight), 0);
    EXPECT_GT(precise.differences(vst, kGraphX, kGraphY, kGraphW, kGraphH), 100);
    // The Detection switch, in the column the VST editor has not; nothing else there moves.
    constexpr int kModeX = 560, kModeY = 85, kModeW = 80, kModeH = 45;
    EXPECT_GT(classic.differences(precise, kModeX, kModeY, kModeW, kModeH), 20);
    EXPECT_EQ(classic.differences(precise, kVstWidth, 0, kNewWidth - kVstWidth, kModeY), 0);
    EXPECT_EQ(classic.differences(precise, kVstWidth, kModeY + kModeH, kNewWidth - kVstWidth,
                                  kHeight - kModeY - kModeH),
              0);
    EXPECT_EQ(set.differences(classic, 0, 0, kNewWidth, kHeight), 0);
}

struct RefusalCase
{
    const char* name;
    std::vector<std::string> args; // after "snapshot"; OUT = the picture, TEXT = a text file
    const char* reason;
    int status;
};

class SnapshotRefuses : public Snapshot, public ::testing::WithParamInterface<RefusalCase>
{
};

TEST_P(SnapshotRefuses, WithOneLineAndNoPicture)
{
    std::ofstream(mFolder.path("notes.txt")) << "not a sound";
    std::vector<std::string> args;
    for (const std::string& arg : GetParam().args)
        args.push_back(arg == "OUT"    ? mFolder.path("out.png")
                       : arg == "TEXT" ? mFolder.path("notes.txt")
                                       : arg);
    const command::Run run = zindra(args);
    EXPECT_EQ(run.status, GetParam().status);
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(run.err.rfind("zindra: error: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(GetParam().reason), std::string::npos) << run.err;
    std::ifstream picture(mFolder.path("out.png"));
    EXPECT_FALSE(picture.good()) << "no picture is left";
}

// clang-format off
const RefusalCase kRefusals[] = {
    {"NoOutput", {}, "snapshot needs the output file", 2},
    {"TwoOutputs", {"OUT", "other.png"}, "too many files for snapshot: other.png", 2},
    {"PageZero", {"OUT", "--page", "0"}, "bad page '0'", 2},
    {"PageBeyondTheEditor", {"OUT", "--page", "3"}, "no page 3: the editor has 2 pages", 1},
    {"InputMissing", {"OUT", "--input", "/nonexistent/in.wav"}, "cannot read /nonexistent/in.wav", 1},
    {"InputNotSound", {"OUT", "--input", "TEXT"}, "as a sound file", 1},
    {"UnknownPreset", {"OUT", "--preset", "Loud"}, "unknown preset 'Loud'", 1},
    {"BadSetting", {"OUT", "--set", "CorAmt=lots"}, "bad value 'lots' for CorAmt", 1},
    {"OutputFolderMissing", {"/nonexistent/out.png"}, "cannot create a file beside /nonexistent/out.png", 1},
    {"PluginOption", {"OUT", "--plugin", "Zindra.so"}, "applies only to process, info, install and analyze", 2},
    {"UnknownFormat", {"OUT", "--format", "lv2"}, "unknown plug-in format 'lv2' (clap or vst)", 1},
    {"DetectionOfTheVstEditor", {"OUT", "--format", "vst", "--detection", "precise"}, "has no Detection control", 1},
    {"VstPageBeyondTheEditor", {"OUT", "--format", "vst", "--page", "3"}, "no page 3: the editor has 2 pages", 1},
    {"MenuOnTheAboutPage", {"OUT", "--page", "2", "--menu"}, "the scale menu does not open here", 1},
    {"MenuInMidiMode", {"OUT", "--set", "MidiMode=on", "--menu"}, "the scale menu does not open here", 1},
    {"UnknownScale", {"OUT", "--scale", "Q major"}, "--scale 'Q major': \"Q major\" does not start with a key", 1},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Arguments, SnapshotRefuses, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<RefusalCase>& entry)
                         { return std::string(entry.param.name); });

} // namespace
