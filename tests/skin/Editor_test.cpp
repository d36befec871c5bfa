/*
 * Takes an editor through opening, idling, closing and destruction, and checks when frames are
 * requested, made and presented. Most tests run headless; one installs a recording view to check
 * what crosses between window and view. A request only marks a redraw as pending, and the next
 * idle pass turns it into one frame, so the tests compare the request count and the frame count
 * separately. Refresh timing runs on a clock value shared by the whole file, which is why tests
 * set it just before the refresh they measure.
 */
#include "skin/EditorFixtures.h"

#include <gtest/gtest.h>

using namespace EditorTest;

namespace
{

// The throttle's clock, set by the tests.
uint32_t gNow = 0;
// Time stands still until a test assigns gNow, so the throttle's limits can be hit exactly. The
// value carries over from one test to the next.
uint32_t fakeClock()
{
    return gNow;
}

// Red covers x 2 to 11 on page 1 and green x 20 to 29 on page 2, so each page leaves the other
// box's place as bare background. The last two numbers are the cursor code and the events taken; 3
// means both presses and releases.
const char kTwoBoxes[] = "AddControl 1 2 2 10 10 TBox red 2 3\n"
                         "AddControl 2 20 2 10 10 TBox green 3 3\n";

// A view that records what the window asks of it and replays queued events.
struct FakeView : KEditorView
{
    // Kept outside the view, so a test can still read it, the deleted flag included, after the
    // window has destroyed the view.
    struct Record
    {
        void* parent = nullptr;
        int width = 0, height = 0;
        int presents = 0;
        int polls = 0;
        std::vector<int> cursors;
        bool deleted = false;
        std::vector<std::function<void(KEditorWindow&)>> events;
    };
    // The factory is a plain function with no argument for test data, so the record reaches it
    // through this static. It must be set before the editor opens.
    static Record* sRecord;
    // Makes create() return null, to play a platform that cannot provide a view. Being static, it
    // has to be put back after use.
    static bool sFail;

    FakeView(KEditorWindow& window, Record& record) : mWindow(window), mRecord(record) {}
    ~FakeView() override { mRecord.deleted = true; }

    static KEditorView* create(KEditorWindow& window, void* parent, int width, int height)
    {
        if (sFail) return nullptr;
        sRecord->parent = parent;
        sRecord->width = width;
        sRecord->height = height;
        sRecord->deleted = false;
        return new FakeView(window, *sRecord);
    }

    // Replays the queue once and then empties it. The callbacks must not add to the queue, since
    // that could invalidate the running loop.
    void processEvents() override
    {
        ++mRecord.polls;
        for (auto& e : mRecord.events)
            e(mWindow);
        mRecord.events.clear();
    }
    void present(const KOffscreenImage& image) override
    {
        EXPECT_EQ(image.getWidth(), mRecord.width);
        ++mRecord.presents;
    }
    // Keeps every call in order, so a repeated code would show up as a duplicate entry.
    void setCursor(int code) override { mRecord.cursors.push_back(code); }

    KEditorWindow& mWindow;
    Record& mRecord;
};
FakeView::Record* FakeView::sRecord = nullptr;
bool FakeView::sFail = false;

class EditorLifecycle : public ::testing::Test
{
protected:
    EditorLifecycle() : mEditor(mEffect, fixtureHeader() + kTwoBoxes) {}

    KEditor& editor() { return mEditor.editor(); }
    KEditorWindow& window() { return mEditor.window(); }

    // Declared before the editor, which is built from it, so it is constructed first and destroyed
    // last.
    TestEffect mEffect;
    HeadlessEditor mEditor;
};

} // namespace

TEST_F(EditorLifecycle, SizeOpenAndClose)
{
    ERect* rect = nullptr;
    ASSERT_TRUE(editor().getRect(&rect));
    EXPECT_EQ(rect->top, 0);
    EXPECT_EQ(rect->left, 0);
    EXPECT_EQ(rect->bottom, kBgHeight);
    EXPECT_EQ(rect->right, kBgWidth);

    EXPECT_FALSE(editor().isOpen());
    // Only the address matters: no view is made here, so a local int can stand for the parent
    // window.
    int parent = 0;
    ASSERT_TRUE(editor().open(&parent));
    EXPECT_TRUE(editor().isOpen());
    EXPECT_TRUE(mEffect.isEditorOpen());
    EXPECT_FALSE(window().hasView()); // no platform layer: headless
    ASSERT_NE(window().getImage(), nullptr);
    EXPECT_EQ(window().getImage()->getWidth(), kBgWidth);

    // Opening again in the same parent keeps everything.
    KCanvas* canvas = window().getCanvas();
    EXPECT_TRUE(editor().open(&parent));
    EXPECT_EQ(window().getCanvas(), canvas);

    editor().close();
    EXPECT_FALSE(editor().isOpen());
    EXPECT_FALSE(mEffect.isEditorOpen());
    EXPECT_EQ(window().getImage(), nullptr);

    // A null parent closes and fails.
    ASSERT_TRUE(editor().open(&parent));
    EXPECT_FALSE(editor().open(nullptr));
    EXPECT_FALSE(editor().isOpen());
    EXPECT_FALSE(window().isOpen());
}

TEST_F(EditorLifecycle, FramesExistOnlyOnRequest)
{
    editor().idle(); // closed: nothing happens
    window().requestRedraw();
    EXPECT_EQ(window().getRedrawRequests(), 0u);
    EXPECT_EQ(window().getFrameCount(), 0u);

    ASSERT_TRUE(mEditor.open());
    EXPECT_TRUE(window().isRedrawPending()); // turning to the start page asked for one
    editor().idle();
    EXPECT_EQ(window().getFrameCount(), 1u);
    editor().idle();
    EXPECT_EQ(window().getFrameCount(), 1u);

    // Many requests, one pass.
    for (int i = 0; i < 5; ++i)
        mEditor.skin().invalidate();
    editor().idle();
    EXPECT_EQ(window().getFrameCount(), 2u);

    // While held, requests are not passed on; releasing asks for a frame.
    const uint32_t requests = window().getRedrawRequests();
    // Two changes are made during the hold, yet releasing it adds exactly one request.
    mEditor.skin().setHold(true);
    mEditor.skin().invalidate();
    mEditor.skin().setPage(2);
    EXPECT_EQ(window().getRedrawRequests(), requests);
    mEditor.skin().setHold(false);
    EXPECT_EQ(window().getRedrawRequests(), requests + 1);
}

TEST_F(EditorLifecycle, ReopeningReturnsToTheStartPageAndRepaintsEverything)
{
    ASSERT_TRUE(mEditor.open());
    editor().idle();
    mEditor.skin().setPage(2);
    editor().idle();
    EXPECT_EQ(mEditor.control<BoxControl>(1).mPaints, 1);
    editor().close();

    ASSERT_TRUE(mEditor.open());
    EXPECT_EQ(mEditor.skin().getPage(), 1);
    // No background counts as shown after reopening, although page 2's was on screen at the close,
    // so the next pass paints the whole image.
    EXPECT_EQ(mEditor.skin().getCurrentBackground(), nullptr);
    EXPECT_TRUE(mEditor.control(0).isDirty());
    editor().idle();
    EXPECT_EQ(mEditor.countNot(kRed, 2, 2, 10, 10), 0);
    // Columns 12 to 39 include the green box's place, which proves that nothing of page 2 is left.
    EXPECT_EQ(mEditor.countNotBackground(0, 12, 0, 28, 30), 0);
    // One paint for each time the editor was opened.
    EXPECT_EQ(mEditor.control<BoxControl>(0).mPaints, 2);
}

TEST_F(EditorLifecycle, TheStartPageComesBackOnEveryOpen)
{
    TestEffect effect;
    // This local hides the fixture's editor() accessor, hence editor.editor() below.
    HeadlessEditor editor(effect, fixtureHeader() + "StartPage 2\n" + kTwoBoxes);
    EXPECT_EQ(editor.skin().getPage(), 1); // before the first open
    ASSERT_TRUE(editor.open());
    EXPECT_EQ(editor.skin().getPage(), 2);
    editor.skin().setPage(1);
    editor.editor().close();
    ASSERT_TRUE(editor.open());
    EXPECT_EQ(editor.skin().getPage(), 2);
    editor.frame();
    EXPECT_EQ(editor.countNot(kGreen, 20, 2, 10, 10), 0);
    EXPECT_EQ(editor.countNotBackground(1, 2, 2, 10, 10), 0);
}

TEST_F(EditorLifecycle, RefreshThrottleHoldsRequestsUntilIdle)
{
    TestEffect effect;
    HeadlessEditor held(effect, fixtureHeader() + "RefreshThrottleMs 1000\n");
    KEditor& editor = held.editor();
    editor.setClock(&fakeClock);
    ASSERT_TRUE(held.open());
    held.frame();
    // Taken after the first frame, so requests made by opening do not count.
    const uint32_t start = held.window().getRedrawRequests();

    gNow = 5000;
    editor.refresh(); // 5000 ns since the last one passed on (at 0)
    EXPECT_EQ(held.window().getRedrawRequests(), start + 1);
    EXPECT_FALSE(editor.isRefreshPending());
    // 5999 - 5000 = 999, one short of the limit of 1000, so the request is kept as pending instead
    // of being passed on.
    gNow = 5999;
    editor.refresh();
    EXPECT_TRUE(editor.isRefreshPending());
    EXPECT_EQ(held.window().getRedrawRequests(), start + 1);
    editor.idle(); // still within the throttle
    EXPECT_TRUE(editor.isRefreshPending());
    // The difference is now exactly 1000, which is enough: idle() passes the kept request on
    // without another refresh().
    gNow = 6000;
    editor.idle();
    EXPECT_FALSE(editor.isRefreshPending());
    EXPECT_EQ(held.window().getRedrawRequests(), start + 2);

    // The clock's low 32 bits wrap; the difference is taken unsigned.
    gNow = 0xFFFFFF00u;
    editor.refresh();
    EXPECT_EQ(held.window().getRedrawRequests(), start + 3);
    gNow = 0x100u; // 512 ns later
    editor.refresh();
    EXPECT_TRUE(editor.isRefreshPending());
    // 0x400 - 0xFFFFFF00 wraps to 0x500, or 1280, which is past the limit.
    gNow = 0x400u;
    editor.idle();
    EXPECT_FALSE(editor.isRefreshPending());
    EXPECT_EQ(held.window().getRedrawRequests(), start + 4);
}

// With no throttle line in the skin the limit is 40: a difference of 39 is held and 40 passes.
// Here the later refresh() itself clears the pending state, with no idle() in between, and the two
// requests counted are those at 1000 and 1040.
TEST_F(EditorLifecycle, TheDefaultThrottleCountsNanoseconds)
{
    editor().setClock(&fakeClock);
    ASSERT_TRUE(mEditor.open());
    const uint32_t start = window().getRedrawRequests();
    gNow = 1000;
    editor().refresh();
    gNow = 1039; // 39 ns later: held
    editor().refresh();
    EXPECT_TRUE(editor().isRefreshPending());
    gNow = 1040;
    editor().refresh();
    EXPECT_FALSE(editor().isRefreshPending());
    EXPECT_EQ(window().getRedrawRequests(), start + 2);
}

TEST(EditorRefresh, TheEffectAsksThroughUpdateEditorWhileItsEditorIsOpen)
{
    registerFixtureImages();
    TestEffect effect;
    // Built by hand rather than through HeadlessEditor, because the effect must own the editor for
    // updateEditor() to reach it.
    FixtureBuilder builder(&effect);
    const std::string text = fixtureHeader();
    XP::MemoryReader reader(text.data(), text.size());
    KEditor* editor = builder.buildEditor(reader);
    ASSERT_NE(editor, nullptr);
    effect.setEditor(editor); // the effect owns it from here on
    editor->setClock(&fakeClock);
    const KEditorWindow& window = *editor->getWindow();

    gNow = 1000;
    effect.updateEditor(); // not open: no request
    EXPECT_EQ(window.getRedrawRequests(), 0u);
    ASSERT_TRUE(editor->openHeadless());
    const uint32_t start = window.getRedrawRequests();
    gNow = 2000;
    effect.updateEditor();
    EXPECT_EQ(window.getRedrawRequests(), start + 1);
    editor->close();
    // 1000 after the last request, far beyond the default throttle, so only the closed editor
    // explains why the count stays the same.
    gNow = 3000;
    effect.updateEditor();
    EXPECT_EQ(window.getRedrawRequests(), start + 1);
}

TEST_F(EditorLifecycle, ViewsGetFramesEventsAndCursorChanges)
{
    FakeView::Record record;
    FakeView::sRecord = &record;
    FakeView::sFail = false;
    // Has to be in place before open(), which is when the view is made.
    window().setViewFactory(&FakeView::create);
    int parent = 0;
    ASSERT_TRUE(editor().open(&parent));
    EXPECT_TRUE(window().hasView());
    EXPECT_EQ(record.parent, &parent);
    EXPECT_EQ(record.width, kBgWidth);
    EXPECT_EQ(record.height, kBgHeight);

    editor().idle();
    EXPECT_EQ(record.polls, 1);
    EXPECT_EQ(record.presents, 1);

    // The view hands events over on the next idle; the cursor is set only
    // when it changes.
    record.events.push_back([](KEditorWindow& w) { w.mouseEntered(5, 5); });
    record.events.push_back([](KEditorWindow& w) { w.mouseMove(6, 5, false, false); });
    record.events.push_back([](KEditorWindow& w) { w.mouseMove(15, 5, false, false); });
    record.events.push_back([](KEditorWindow& w) { w.mouseDown(4, 4, false, false); });
    record.events.push_back([](KEditorWindow& w) { w.mouseMove(35, 25, false, false); });
    record.events.push_back([](KEditorWindow& w) { w.mouseUp(35, 25, false, false); });
    record.events.push_back([](KEditorWindow& w) { w.mouseExited(); });
    editor().idle();
    // Entering the box sets 2, and the move to (6, 5) stays on it, so nothing is sent. (15, 5) is
    // over nothing and gives 1. The press brings the box's cursor back, and it holds during the
    // drag to (35, 25) because the box has the mouse. After the release and exit it is 1 again.
    EXPECT_EQ(record.cursors, (std::vector<int>{2, 1, 2, 1}));
    // The box starts at (2, 2), so (6, 5) arrives as (4, 3), and the captured drag to (35, 25) as
    // (33, 23). Entering logs no move, and (15, 5) hits no control.
    EXPECT_EQ(mEditor.control<BoxControl>(0).mLog,
              (EventLog{"move 4 3", "down 2 2", "move 33 23", "up 33 23"}));
    EXPECT_EQ(record.presents, 1); // nothing asked for a frame

    editor().close();
    EXPECT_TRUE(record.deleted);
    EXPECT_FALSE(window().hasView());

    // A view that cannot be made leaves the editor closed.
    FakeView::sFail = true;
    // The failure must undo the opening completely: neither the editor nor the effect may go on
    // reporting an open editor.
    EXPECT_FALSE(editor().open(&parent));
    EXPECT_FALSE(editor().isOpen());
    EXPECT_FALSE(mEffect.isEditorOpen());
    FakeView::sFail = false;
}

TEST_F(EditorLifecycle, SnapshotsAreWrittenAsPng)
{
    const std::string path = ::testing::TempDir() + "editor_snapshot.png";
    EXPECT_FALSE(window().writePng(path.c_str())); // not open
    ASSERT_TRUE(mEditor.open());
    editor().idle();
    ASSERT_TRUE(window().writePng(path.c_str()));
    // Reading the file back shows that it is a complete PNG of the editor's size, which the return
    // value alone would not.
    cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
    ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(png), kBgWidth);
    EXPECT_EQ(cairo_image_surface_get_height(png), kBgHeight);
    cairo_surface_destroy(png);
    std::remove(path.c_str());
    // The editor is still open here, so the failure comes from the path alone.
    EXPECT_FALSE(window().writePng("/nonexistent-folder/snapshot.png"));
}

TEST_F(EditorLifecycle, DestroyingAnOpenEditorReleasesEverything)
{
    TestEffect effect;
    // On the heap, so that it can be destroyed at a chosen point, still open and with no close()
    // before it.
    auto* editor = new HeadlessEditor(effect, fixtureHeader() + kTwoBoxes);
    ASSERT_TRUE(editor->open());
    editor->frame();
    delete editor; // the sanitizer build reports anything left behind
}
