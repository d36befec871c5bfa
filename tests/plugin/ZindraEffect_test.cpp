// The effect's side that the editor sees (it lives in the module beside the
// effect, so this executable links the effect itself): information texts,
// the command, the published engine data and note states derived from the
// current program, the clamped settings, and the redraw requests.

#include "framework/KEffectEditor.h"
#include "plugin/PluginEntry.h"
#include "plugin/Zindra.h"
#include "support/QuietHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

using namespace Kovra;

namespace
{

constexpr int kBlock = 512;

// An editor that only counts redraw requests.
class CountingEditor : public KEffectEditor
{
public:
    explicit CountingEditor(AudioEffect* owner) : KEffectEditor(owner) {}
    void refresh() override { ++mRefreshes; }
    int mRefreshes = 0;
};

struct EffectDeleter
{
    void operator()(Zindra* effect) const
    {
        AEffect* e = effect->getAeffect();
        e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f);
    }
};

class ZindraEffect : public ::testing::Test
{
protected:
    ZindraEffect()
        : mZindra(static_cast<Zindra*>(createEffectInstance(&ZindraTest::quietHost<44100, kBlock>)))
    {
        mZindra->resume();
    }

    // `frames` samples of a 450 Hz sine (A4 and 39 cents), with `events`
    // before the first block.
    void process(int frames, VstEvents* events = nullptr)
    {
        if (events != nullptr) mZindra->processEvents(events);
        const size_t count = static_cast<size_t>(frames);
        std::vector<float> in(count), out(count), out2(count);
        for (int n = 0; n < frames; ++n, ++mSample)
            in[size_t(n)] = float(0.5 * std::sin(2 * std::numbers::pi * 450 * mSample / 44100.0));
        float* inputs[2] = {in.data(), in.data()};
        float* outputs[2] = {out.data(), out2.data()};
        mZindra->processReplacing(inputs, outputs, frames);
    }

    std::string info(const char* name)
    {
        char text[KEffect::kInfoValueSize];
        mZindra->getInfoVariable(text, sizeof(text), name);
        return text;
    }

    std::unique_ptr<Zindra, EffectDeleter> mZindra;
    long mSample = 0;
};

VstMidiEvent noteEvent(uint8_t status, uint8_t note)
{
    VstMidiEvent e{};
    e.type = kVstMidiType;
    e.byteSize = sizeof(e);
    e.midiData[0] = char(status);
    e.midiData[1] = char(note);
    e.midiData[2] = char(100);
    return e;
}

} // namespace

TEST_F(ZindraEffect, InformationTextsAndCommand)
{
    EXPECT_EQ(info("PlugVer"), "2.8");
    EXPECT_EQ(info("PlugBuild"), "2.8");
    EXPECT_EQ(info("BuildDate"), "06 May 2021");
    EXPECT_EQ(info("Platform"), "Linux64");
    char text[64];
    mZindra->expandInfoText(text, sizeof(text), "Zindra ${PlugVer} on ${Platform}");
    EXPECT_STREQ(text, "Zindra 2.8 on Linux64");

    EXPECT_EQ(mZindra->findCommand("SelectScale"), Zindra::kSelectScaleCommand);
    EXPECT_EQ(mZindra->findCommand("selectscale"), -1);
    // Without an open editor there is no menu to open: nothing happens.
    mZindra->executeCommand(Zindra::kSelectScaleCommand, true, false);
    EXPECT_STREQ(bundleIdentifier(), kZindraBundleIdentifier);
    EXPECT_EQ(info("Scale"), "Chromatic");
}

// A scale chosen in the menu changes the note switches of the current program
// and nothing else: the state chunk keeps its size and every other byte.
TEST_F(ZindraEffect, AChosenScaleWritesOnlyTheNoteSwitches)
{
    void* data = nullptr;
    const VstInt32 size = mZindra->getChunk(&data, false);
    ASSERT_GT(size, 0);
    const std::vector<uint8_t> before(static_cast<uint8_t*>(data),
                                      static_cast<uint8_t*>(data) + size);
    mZindra->menuChosen(Zindra::kSelectScaleCommand, "D\u266F", "whole tone");
    EXPECT_EQ(info("Scale"), "C\u266F whole tone");
    mZindra->menuChosen(Zindra::kSelectScaleCommand, "D", "no such scale");
    mZindra->menuChosen(Zindra::kSelectScaleCommand + 1, "D", "major");
    EXPECT_EQ(info("Scale"), "C\u266F whole tone") << "refused choices change nothing";

    const VstInt32 after = mZindra->getChunk(&data, false);
    ASSERT_EQ(after, size);
    const auto* bytes = static_cast<const uint8_t*>(data);
    // The current program's record: a 25-byte name, then a double per
    // parameter; the twelve note switches are parameters 8 to 19.
    const size_t record = 25 + 8 * ZindraParam::kNumParams;
    const size_t program = size_t(mZindra->getProgram()) * record;
    for (size_t i = 0; i < size_t(size); ++i)
    {
        const bool noteSwitch = i >= program + 25 + 8 * ZindraParam::kNote00 &&
                                i < program + 25 + 8 * (ZindraParam::kNote11 + 1);
        if (!noteSwitch)
        {
            ASSERT_EQ(bytes[i], before[i]) << "byte " << i;
        }
    }
    char name[ZindraScales::kNameSize];
    ZindraScales::nameOf(mZindra->noteSwitches(), name, sizeof(name));
    EXPECT_STREQ(name, "C# whole tone");
}

// The editor's note states follow the current program at once, without any
// audio processed; in MIDI mode they follow the notes held.
TEST_F(ZindraEffect, NoteStatesFollowTheProgramAndTheHeldNotes)
{
    const bool cMajor[12] = {true,  false, true, true,  false, true,
                             false, true,  true, false, true,  false};
    mZindra->setProgram(3);
    for (int k = 0; k < 12; ++k)
        EXPECT_EQ(mZindra->isPitchClassActive(k), cMajor[k]) << k;
    mZindra->setParameter(ZindraParam::kNote00 + 1, 1.0f);
    EXPECT_TRUE(mZindra->isPitchClassActive(1));
    EXPECT_FALSE(mZindra->isPitchClassActive(12));

    mZindra->setProgram(4); // MIDI mode: nothing held yet
    for (int k = 0; k < 12; ++k)
        EXPECT_FALSE(mZindra->isPitchClassActive(k)) << k;
    VstMidiEvent on = noteEvent(0x90, 60); // C: pitch class 3
    VstEvents list{};
    list.numEvents = 1;
    list.events[0] = reinterpret_cast<VstEvent*>(&on);
    process(kBlock, &list);
    EXPECT_EQ(mZindra->engine().heldNotes(3), 1);
    EXPECT_TRUE(mZindra->isPitchClassActive(3));
    NoteMap map;
    mZindra->buildNoteMap(map);
    // Only C is allowed, with a threshold of 600 cents: everything goes to C.
    int32_t zone = -1;
    EXPECT_DOUBLE_EQ(map.lookup(0.5, zone), 3.0);

    VstMidiEvent off = noteEvent(0x80, 60);
    list.events[0] = reinterpret_cast<VstEvent*>(&off);
    process(kBlock, &list);
    EXPECT_FALSE(mZindra->isPitchClassActive(3));
}

// The engine keeps one set of defaults, those of EngineSettings, and they
// are the parameter table's; an engine fresh from a rate change runs on the
// same values as one handed them.
TEST(EngineDefaults, AreTheParameterTables)
{
    auto byDefault = [](int index) { return kZindraParams[index].mDefault; };
    EngineSettings table;
    table.minFrequency = byDefault(ZindraParam::kMinFreq);
    table.maxFrequency = byDefault(ZindraParam::kMaxFreq);
    table.gate = byDefault(ZindraParam::kGate);
    table.speed = byDefault(ZindraParam::kSpeed);
    table.threshold = byDefault(ZindraParam::kCorThrsh);
    table.amount = byDefault(ZindraParam::kCorAmt);
    table.attack = byDefault(ZindraParam::kCorAtk);
    table.release = byDefault(ZindraParam::kCorRel);
    table.midiMode = byDefault(ZindraParam::kMidiMode) >= 0.5;
    table.bendRange = byDefault(ZindraParam::kBendAmt);
    table.vibratoDepth = byDefault(ZindraParam::kVibAmt);
    table.vibratoRate = byDefault(ZindraParam::kVibSpeed);
    table.calibration = byDefault(ZindraParam::kCalib);
    for (int k = 0; k < 12; ++k)
        table.noteEnabled[size_t(k)] = byDefault(ZindraParam::kNote00 + k) >= 0.5;

    const EngineSettings engine;
    EXPECT_EQ(engine.minFrequency, table.minFrequency);
    EXPECT_EQ(engine.maxFrequency, table.maxFrequency);
    EXPECT_EQ(engine.gate, table.gate);
    EXPECT_EQ(engine.speed, table.speed);
    EXPECT_EQ(engine.threshold, table.threshold);
    EXPECT_EQ(engine.amount, table.amount);
    EXPECT_EQ(engine.attack, table.attack);
    EXPECT_EQ(engine.release, table.release);
    EXPECT_EQ(engine.midiMode, table.midiMode);
    EXPECT_EQ(engine.bendRange, table.bendRange);
    EXPECT_EQ(engine.vibratoDepth, table.vibratoDepth);
    EXPECT_EQ(engine.vibratoRate, table.vibratoRate);
    EXPECT_EQ(engine.calibration, table.calibration);
    EXPECT_EQ(engine.noteEnabled, table.noteEnabled);

    CorrectionEngine fresh;
    fresh.setSampleRate(44100);
    CorrectionEngine handed;
    handed.setSampleRate(44100);
    handed.applySettings(table);
    EXPECT_EQ(fresh.tracker().minLag(), handed.tracker().minLag());
    EXPECT_EQ(fresh.tracker().maxLag(), handed.tracker().maxLag());
    EXPECT_EQ(fresh.tracker().gate(), handed.tracker().gate());
    EXPECT_EQ(fresh.tracker().settleCycles(), handed.tracker().settleCycles());
    EXPECT_EQ(fresh.tracker().holdCycles(), handed.tracker().holdCycles());
    EXPECT_EQ(fresh.threshold(), handed.threshold());
    EXPECT_EQ(fresh.amount(), handed.amount());
    EXPECT_EQ(fresh.attackCoefficient(), handed.attackCoefficient());
    EXPECT_EQ(fresh.releaseCoefficient(), handed.releaseCoefficient());
    EXPECT_EQ(fresh.calibration(), handed.calibration());
    EXPECT_EQ(fresh.midiMode(), handed.midiMode());
    ASSERT_EQ(fresh.noteMap().count(), handed.noteMap().count());
    for (int i = 0; i < fresh.noteMap().count(); ++i)
    {
        EXPECT_EQ(fresh.noteMap().entry(i).mBound, handed.noteMap().entry(i).mBound);
        EXPECT_EQ(fresh.noteMap().entry(i).mTarget, handed.noteMap().entry(i).mTarget);
    }
}

// What the engine is handed stays inside the ranges, whatever is stored.
TEST_F(ZindraEffect, SettingsAreClampedToTheRanges)
{
    mZindra->setParameter(ZindraParam::kCorAmt, 1e9f);
    mZindra->setParameter(ZindraParam::kGate, -7.0f);
    mZindra->setParameter(ZindraParam::kCalib, std::numeric_limits<float>::infinity());
    const EngineSettings s = mZindra->currentSettings();
    EXPECT_EQ(s.amount, 100.0);
    EXPECT_EQ(s.gate, -80.0);
    EXPECT_EQ(s.calibration, 440.0);
    EXPECT_EQ(mZindra->effectiveValue(ZindraParam::kCorAmt), 100.0);
    EXPECT_EQ(mZindra->effectiveValue(ZindraParam::kNumParams), 0.0);
    // The slot keeps what the host wrote; the host reads back the value in
    // use, inside 0 ... 1.
    EXPECT_EQ(mZindra->getParameterStorage(ZindraParam::kCorAmt)->load(), double(1e9f));
    EXPECT_EQ(mZindra->getParameter(ZindraParam::kCorAmt), 1.0f);
    EXPECT_EQ(mZindra->getParameter(ZindraParam::kCalib), 0.5f);
}

// Graph recording follows the editor; a block that completes a column asks
// for exactly one redraw at its end, and so does every applied change.
TEST_F(ZindraEffect, GraphColumnsAndRedrawRequests)
{
    auto* editor = new CountingEditor(mZindra.get());
    mZindra->setEditor(editor); // owned by the effect from here on
    const PitchHistory& graph = mZindra->engine().pitchHistory();
    const int column = graph.samplesPerColumn();
    ASSERT_EQ(column, 1470); // 44100 x 6 / 180

    process(3 * column); // editor closed: nothing recorded, nobody asked
    EXPECT_EQ(graph.columnCount(), 0);
    EXPECT_EQ(editor->mRefreshes, 0);

    mZindra->editorOpened();
    process(column / 2);
    EXPECT_EQ(editor->mRefreshes, 0);
    process(column); // completes the first column inside the block
    EXPECT_EQ(graph.columnCount(), 1);
    EXPECT_EQ(editor->mRefreshes, 1);
    process(4 * column); // four columns in one block: still one request
    EXPECT_EQ(graph.columnCount(), 5);
    EXPECT_EQ(editor->mRefreshes, 2);

    mZindra->setParameter(ZindraParam::kCorAmt, 0.5f);
    EXPECT_EQ(editor->mRefreshes, 3);

    mZindra->editorClosed();
    process(2 * column);
    mZindra->setParameter(ZindraParam::kCorAmt, 0.7f);
    EXPECT_EQ(editor->mRefreshes, 3);
}

// Two threads applying at once (the host automating, the editor dragging):
// neither waits for the other, and the engine ends up with the newest values
// of both, whichever post came last.
TEST_F(ZindraEffect, ConcurrentAppliesLeaveTheEngineWithTheNewestValues)
{
    constexpr int kNote00 = 8;
    constexpr int kMidiMode = 20;
    for (int round = 0; round < 20; ++round)
    {
        const bool noteLast = round % 2 == 0;
        std::thread host(
            [&]
            {
                for (int i = 0; i < 200; ++i)
                    mZindra->setParameter(kNote00, (i % 2 == 0) == noteLast ? 0.0f : 1.0f);
                mZindra->setParameter(kNote00, noteLast ? 1.0f : 0.0f);
            });
        std::thread editor(
            [&]
            {
                for (int i = 0; i < 200; ++i)
                    mZindra->setParameter(kMidiMode, i % 2 == 0 ? 1.0f : 0.0f);
                mZindra->setParameter(kMidiMode, 0.0f);
            });
        host.join();
        editor.join();
        process(1);
        EXPECT_FALSE(mZindra->engine().midiMode()) << round;
        EXPECT_EQ(mZindra->engine().isPitchClassActive(0), noteLast) << round;
    }
}
