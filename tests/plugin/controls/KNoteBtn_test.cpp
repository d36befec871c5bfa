// The note buttons: toggling with the host's whole edit gesture inside the
// press, the quiet control-click back to the default, MIDI mode (no mouse,
// lit by held notes), and the two drawn forms by pixels.

#include "plugin/controls/KNoteBtn.h"
#include "skin/EditorFixtures.h"
#include "skin/KControlPlacement.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

using namespace EditorTest;

namespace
{

// An effect laid out like the product where the buttons look: eight other
// parameters, the twelve note switches at 8 ... 19 (on by default), the MIDI
// mode switch at 20. Held MIDI notes are set by the test.
class NoteEffect : public KEffect
{
public:
    static constexpr int kFirstNote = 8;
    static constexpr int kMidiMode = 20;

    NoteEffect() : KEffect(&GestureHost::callback, 1, 21, 2, 2)
    {
        for (int i = 0; i < kFirstNote; ++i)
        {
            char id[8];
            std::snprintf(id, sizeof(id), "P%d", i);
            mParameters.add(new KRangeParam(id));
        }
        for (int k = 0; k < 12; ++k)
        {
            char id[8];
            std::snprintf(id, sizeof(id), "Note%02d", k);
            auto* note = new KSwitchParam(id);
            note->setDefaultValue(1.0);
            mParameters.add(note);
        }
        mParameters.add(new KSwitchParam("MidiMode"));
        mBank.initialise(1, &mParameters);
        getAeffect()->user = &mHost;
    }

    void resetProcessing() override {}
    bool supportsChannels(int, int) override { return true; }
    void applyParameters() override { ++mApplied; }

    bool switchOn(int index) const
    {
        return getParameterObject(index)->getNormalised(getParameterStorage(index)) >= 0.5;
    }
    void setSwitch(int index, bool on) { setParameter(index, on ? 1.0f : 0.0f); }

    GestureHost mHost;
    int mApplied = 0;
    std::array<int, 12> mHeld = {};
};

// The buttons' view of the fixture effect, decided the way the product
// decides it: the switch, or in MIDI mode a held note.
class NoteData final : public ZindraEditorData
{
public:
    explicit NoteData(const NoteEffect& effect) : mEffect(effect) {}
    const PitchHistory& pitchHistory() const override { return mHistory; }
    void buildNoteMap(NoteMap& map) const override { map = NoteMap(); }
    bool isPitchClassActive(int k) const override
    {
        return midiMode() ? mEffect.mHeld[size_t(k)] > 0
                          : mEffect.switchOn(NoteEffect::kFirstNote + k);
    }
    bool midiMode() const override { return mEffect.switchOn(NoteEffect::kMidiMode); }

private:
    const NoteEffect& mEffect;
    PitchHistory mHistory;
};

const uint8_t kOff[4] = {255, 0, 0, 255};
const uint8_t kOn[4] = {0, 255, 0, 255};
const uint8_t kHighlight[4] = {0, 0, 255, 128};
const uint8_t kFrame[4] = {0, 0, 0, 255};
const uint8_t kPressedFill[4] = {255, 255, 0, 255};

constexpr Rgba kWhite{255, 255, 255, 255};

class NoteButtonTest : public ::testing::Test
{
protected:
    NoteButtonTest() : mSkin(&mEffect)
    {
        mSkin.mWidth = 20;
        mSkin.mHeight = 20;
    }

    KControlPlacement placement(int w = 20, int h = 20)
    {
        KControlPlacement p;
        p.w = w;
        p.h = h;
        p.page = 1;
        p.effect = &mEffect;
        p.skin = &mSkin;
        return p;
    }

    std::unique_ptr<KHlNoteBtn> hlButton(int note, int mx = 4, int my = 4, int mw = 12, int mh = 12)
    {
        return std::make_unique<KHlNoteBtn>(placement(), NoteEffect::kFirstNote + note, note, mx,
                                            my, mw, mh, kOff, kOn, kHighlight,
                                            std::make_unique<NoteData>(mEffect));
    }

    std::unique_ptr<KDefNoteBtn> defButton(int note)
    {
        return std::make_unique<KDefNoteBtn>(placement(), NoteEffect::kFirstNote + note, note,
                                             kFrame, kOff, kOn, kPressedFill,
                                             std::make_unique<NoteData>(mEffect));
    }

    // Paints the button alone onto white.
    void paint(KEditorControl& button)
    {
        mTarget.clear(kWhite);
        button.paint(mTarget.canvas());
    }

    std::vector<std::string>& hostLog() { return mEffect.mHost.mLog; }

    NoteEffect mEffect;
    KEditorSkin mSkin;
    DrawingTest::HeadlessCanvas mTarget{20, 20};
};

constexpr int kC = 3; // pitch class of C; its switch is parameter 11

} // namespace

// ---- Behaviour ----------------------------------------------------------------

TEST_F(NoteButtonTest, APressTogglesTheSwitchWithTheWholeGestureInsideThePress)
{
    struct Case
    {
        bool before;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {true, {"begin 11", "auto 11 1", "auto 11 0", "end 11"}},
        {false, {"begin 11", "auto 11 0", "auto 11 1", "end 11"}},
    };
    for (const Case& c : cases)
    {
        mEffect.setSwitch(11, c.before);
        hostLog().clear();
        auto button = hlButton(kC);
        EXPECT_TRUE(button->onMouseDown(false, false, 5, 5)); // captures
        EXPECT_EQ(mEffect.switchOn(11), !c.before);
        EXPECT_EQ(button->displayedState(), !c.before);
        EXPECT_TRUE(button->isPressed());
        EXPECT_EQ(hostLog(), c.log); // all of it before the release
        EXPECT_TRUE(button->onMouseUp(false, false, 5, 5));
        EXPECT_FALSE(button->isPressed());
        EXPECT_EQ(hostLog(), c.log);
        // A release without a press is not taken.
        EXPECT_FALSE(button->onMouseUp(false, false, 5, 5));
    }
}

TEST_F(NoteButtonTest, TwoClicksToggleTwiceEachWithItsOwnGesture)
{
    auto button = hlButton(kC);
    for (int i = 0; i < 2; ++i)
    {
        button->onMouseDown(false, false, 1, 1);
        button->onMouseUp(false, false, 1, 1);
    }
    EXPECT_TRUE(mEffect.switchOn(11));
    EXPECT_EQ(hostLog(),
              (std::vector<std::string>{"begin 11", "auto 11 1", "auto 11 0", "end 11", "begin 11",
                                        "auto 11 0", "auto 11 1", "end 11"}));
}

TEST_F(NoteButtonTest, AControlClickRestoresTheDefaultQuietly)
{
    mEffect.setSwitch(11, false);
    const int applied = mEffect.mApplied;
    hostLog().clear();
    auto button = hlButton(kC);
    EXPECT_FALSE(button->onMouseDown(false, true, 5, 5)); // no capture
    EXPECT_TRUE(mEffect.switchOn(11));
    EXPECT_GT(mEffect.mApplied, applied); // the engine gets the change
    EXPECT_TRUE(hostLog().empty());
    EXPECT_FALSE(button->isPressed());
    EXPECT_TRUE(button->isDirty());
    EXPECT_FALSE(button->onMouseUp(false, true, 5, 5));

    // An on switch stays on; shift does not count as control.
    EXPECT_FALSE(button->onMouseDown(true, true, 5, 5));
    EXPECT_TRUE(mEffect.switchOn(11));
    EXPECT_TRUE(hostLog().empty());
}

TEST_F(NoteButtonTest, InMidiModeTheMouseDoesNothingAndHeldNotesLight)
{
    auto button = hlButton(kC);
    EXPECT_EQ(button->getCursor(3, 3), kCursorHand);
    mEffect.setSwitch(NoteEffect::kMidiMode, true);
    hostLog().clear();
    EXPECT_EQ(button->getCursor(3, 3), kCursorDefault);
    for (bool control : {false, true})
    {
        EXPECT_FALSE(button->onMouseDown(false, control, 5, 5));
        EXPECT_FALSE(button->isPressed());
        EXPECT_FALSE(button->onMouseUp(false, control, 5, 5));
    }
    EXPECT_TRUE(mEffect.switchOn(11));
    EXPECT_TRUE(hostLog().empty());

    // The switch is on, but no C is held: the button is dark until one is.
    button->draw(mTarget.canvas());
    EXPECT_FALSE(button->displayedState());
    EXPECT_FALSE(button->needsDraw());
    mEffect.mHeld[kC] = 2;
    EXPECT_TRUE(button->displayedState());
    EXPECT_TRUE(button->needsDraw());
    button->draw(mTarget.canvas());
    EXPECT_FALSE(button->needsDraw());
    mEffect.mHeld[kC] = 0;
    EXPECT_TRUE(button->needsDraw());
}

TEST_F(NoteButtonTest, MidiModeSwitchedOnDuringAPressKeepsThePressUntilTheRelease)
{
    auto button = hlButton(kC);
    ASSERT_TRUE(button->onMouseDown(false, false, 5, 5));
    mEffect.setSwitch(NoteEffect::kMidiMode, true);
    EXPECT_TRUE(button->isPressed());
    EXPECT_TRUE(button->onMouseUp(false, false, 5, 5));
    EXPECT_FALSE(button->isPressed());
}

TEST_F(NoteButtonTest, TheStateShownFollowsTheSwitchNotThePress)
{
    auto button = hlButton(kC);
    button->draw(mTarget.canvas());
    EXPECT_FALSE(button->needsDraw());
    // Host automation switches the note off: the next frame repaints.
    mEffect.setSwitch(11, false);
    EXPECT_TRUE(button->needsDraw());
    button->draw(mTarget.canvas());
    EXPECT_FALSE(button->needsDraw());
    EXPECT_FALSE(button->mLastState);
}

// ---- KHlNoteBtn ----------------------------------------------------------------

TEST_F(NoteButtonTest, AnAllowedNoteShowsADotAndAnOtherACross)
{
    auto button = hlButton(kC);
    paint(*button);
    EXPECT_EQ(mTarget.pixel(10, 10), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(mTarget.pixel(7, 10), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(mTarget.pixel(4, 4), kWhite); // the marker's corner, outside the dot
    EXPECT_TRUE(button->mLastState);

    mEffect.setSwitch(11, false);
    paint(*button);
    EXPECT_FALSE(button->mLastState);
    // Both diagonals in the cross colour, nothing of it between the arms.
    for (int i : {7, 12})
    {
        const Rgba down = mTarget.pixel(i, i);
        const Rgba up = mTarget.pixel(i, 19 - i);
        EXPECT_TRUE(down.r == 255 && down.g < 200) << i;
        EXPECT_TRUE(up.r == 255 && up.g < 200) << i;
    }
    EXPECT_EQ(mTarget.pixel(7, 10), kWhite);
    EXPECT_EQ(mTarget.pixel(10, 5), kWhite);
    EXPECT_EQ(mTarget.countOther(0, 0, 20, 20, Rgba{0, 255, 0, 255}), 400); // no green
}

TEST_F(NoteButtonTest, APressedButtonTakesTheHighlightOverItsWholeRectangle)
{
    auto button = hlButton(kC);
    button->onMouseDown(false, false, 5, 5); // C now off
    paint(*button);
    // White under half-opaque blue.
    EXPECT_EQ(mTarget.pixel(0, 0), (Rgba{127, 127, 255, 255}));
    EXPECT_EQ(mTarget.pixel(19, 19), (Rgba{127, 127, 255, 255}));
    button->onMouseUp(false, false, 5, 5);
    paint(*button);
    EXPECT_EQ(mTarget.pixel(0, 0), kWhite);
}

TEST_F(NoteButtonTest, AWideMarkerDrawsADotAsHighAsTheMarker)
{
    // A marker of 16 x 8 centred in the button: a dot of radius 4.
    auto button = hlButton(kC, 2, 6, 16, 8);
    paint(*button);
    int box[4];
    ASSERT_TRUE(mTarget.inkBox(kWhite, box));
    EXPECT_EQ(box[0], 6);
    EXPECT_EQ(box[1], 6);
    EXPECT_EQ(box[2], 13);
    EXPECT_EQ(box[3], 13);
}

// ---- KDefNoteBtn ---------------------------------------------------------------

TEST_F(NoteButtonTest, AFramedButtonFillsItsInsideByState)
{
    auto button = defButton(kC);
    EXPECT_EQ(button->mInnerRect[2], 16);
    struct Probe
    {
        int x, y;
    };
    auto expectInner = [&](Rgba inner)
    {
        paint(*button);
        for (Probe p : {Probe{0, 0}, Probe{1, 10}, Probe{19, 19}, Probe{18, 5}})
            EXPECT_EQ(mTarget.pixel(p.x, p.y), (Rgba{0, 0, 0, 255})) << p.x << " " << p.y;
        for (Probe p : {Probe{2, 2}, Probe{10, 10}, Probe{17, 17}})
            EXPECT_EQ(mTarget.pixel(p.x, p.y), inner) << p.x << " " << p.y;
    };
    expectInner(Rgba{0, 255, 0, 255});
    mEffect.setSwitch(11, false);
    EXPECT_TRUE(button->needsDraw());
    expectInner(Rgba{255, 0, 0, 255});
    button->onMouseDown(false, false, 3, 3);
    expectInner(Rgba{255, 255, 0, 255});
    button->onMouseUp(false, false, 3, 3);
    expectInner(Rgba{0, 255, 0, 255});
    EXPECT_TRUE(mEffect.switchOn(11));
}
