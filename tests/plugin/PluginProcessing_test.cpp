// The audio path of Zindra.so: MIDI at its sample, the event limit, channel
// layouts, bypass, the pure delay of a signal without pitch and the
// correction of a detuned sine, all measured on what the module outputs.

#include "plugin/PluginSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace ZindraTest;

namespace
{

constexpr double kRate = 44100;
constexpr int kLatency = 442;
constexpr int kBlock = 512;
// Indices of the parameters these tests touch.
constexpr VstInt32 kCorAmt = 5;
// Factory programs.
constexpr VstInt32 kSnappyCMajor = 3;
constexpr VstInt32 kMidiFun = 4;

// A started instance of the module.
struct Started
{
    TestHost host;
    PluginInstance plugin{host};
    explicit Started(VstInt32 program = 0)
    {
        plugin.start(float(kRate), kBlock);
        plugin.setProgram(program);
    }
};

VstSpeakerArrangement arrangement(int channels)
{
    VstSpeakerArrangement a{};
    a.numChannels = channels;
    a.type = channels == 1 ? kSpeakerArrMono : kSpeakerArrStereo;
    return a;
}

bool arrange(const PluginInstance& plugin, int inputs, int outputs)
{
    VstSpeakerArrangement in = arrangement(inputs), out = arrangement(outputs);
    return plugin.dispatch(effSetSpeakerArrangement, 0, reinterpret_cast<VstIntPtr>(&in), &out) !=
           0;
}

// How many samples of `out` differ from `in` delayed by `delay` (silence
// before the first delayed sample).
size_t delayMismatches(const std::vector<float>& out, const std::vector<float>& in, size_t delay)
{
    size_t mismatches = 0;
    for (size_t n = 0; n < out.size(); ++n)
        mismatches += out[n] != (n >= delay ? in[n - delay] : 0.0f);
    return mismatches;
}

// The index of the first sample where two signals differ, or -1.
long firstDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    for (size_t n = 0; n < a.size() && n < b.size(); ++n)
        if (a[n] != b[n]) return long(n);
    return -1;
}

// A second of a sine 39 cents above A4 in MIDI mode, then one block: the
// block's output of an instance that received `events` for it.
std::vector<float> blockAfterEvents(VstEvents* events)
{
    Started s(kMidiFun);
    const std::vector<float> input = sine(450.0, kRate, size_t(kRate) + kBlock);
    std::vector<std::vector<float>> in(2, input), out(2, std::vector<float>(input.size()));
    const int lastBlock = int(kRate) / kBlock * kBlock;
    for (int at = 0; at < lastBlock; at += kBlock)
        s.plugin.process(in, out, at, kBlock);
    if (events != nullptr) s.plugin.dispatch(effProcessEvents, 0, 0, events);
    s.plugin.process(in, out, lastBlock, kBlock);
    return {out[0].begin() + lastBlock, out[0].begin() + lastBlock + kBlock};
}

} // namespace

// In MIDI mode with no note held nothing is corrected; a note on at offset 10
// starts the glide towards A at exactly the eleventh sample of the block.
TEST(PluginMidi, NoteOnIsAppliedBeforeTheEleventhSample)
{
    EventList noteOn;
    noteOn.add(10, 0x90, 69, 100);
    const std::vector<float> plain = blockAfterEvents(nullptr);
    const std::vector<float> corrected = blockAfterEvents(noteOn.list());
    EXPECT_EQ(firstDifference(plain, corrected), 10);
}

// 600 events in one block: the first 512 are kept and dispatched, the rest
// dropped. The 512th holds A; the 88 after it would release it again.
TEST(PluginMidi, SixHundredEventsKeepTheFirst512)
{
    EventList crowded;
    for (int i = 0; i < 511; ++i)
        crowded.add(0, 0xB0, 7, 100); // channel volume: no meaning to the effect
    crowded.add(0, 0x90, 69, 100);
    for (int i = 0; i < 88; ++i)
        crowded.add(1, 0x80, 69, 0);
    ASSERT_EQ(crowded.count(), 600);
    EventList single;
    single.add(0, 0x90, 69, 100);

    const std::vector<float> plain = blockAfterEvents(nullptr);
    const std::vector<float> held = blockAfterEvents(single.list());
    const std::vector<float> crowdedOut = blockAfterEvents(crowded.list());
    EXPECT_EQ(firstDifference(crowdedOut, held), -1);
    EXPECT_EQ(firstDifference(crowdedOut, plain), 0);
}

// Events at several offsets of one block act exactly as the same events
// sent before single-frame blocks: each one at its sample, in list order.
TEST(PluginMidi, EventsInsideABlockActAtTheirSamples)
{
    struct Event
    {
        int offset;
        int status, data1, data2;
    };
    const Event events[] = {{0, 0x90, 69, 100},  {3, 0xE0, 0, 80},   {3, 0xB0, 1, 90},
                            {200, 0x90, 72, 90}, {201, 0x80, 69, 0}, {511, 0xE0, 0, 40}};
    auto run = [&](bool singleFrames)
    {
        Started s(kMidiFun);
        const std::vector<float> input = sine(450.0, kRate, size_t(kRate) + kBlock);
        std::vector<std::vector<float>> in(2, input), out(2, std::vector<float>(input.size()));
        const int lastBlock = int(kRate) / kBlock * kBlock;
        for (int at = 0; at < lastBlock; at += kBlock)
            s.plugin.process(in, out, at, kBlock);
        if (!singleFrames)
        {
            EventList list;
            for (const Event& e : events)
                list.add(e.offset, e.status, e.data1, e.data2);
            s.plugin.dispatch(effProcessEvents, 0, 0, list.list());
            s.plugin.process(in, out, lastBlock, kBlock);
        }
        else
            for (int i = 0; i < kBlock; ++i)
            {
                EventList list;
                for (const Event& e : events)
                    if (e.offset == i) list.add(0, e.status, e.data1, e.data2);
                s.plugin.dispatch(effProcessEvents, 0, 0, list.list());
                s.plugin.process(in, out, lastBlock + i, 1);
            }
        return std::vector<float>(out[0].begin() + lastBlock, out[0].begin() + lastBlock + kBlock);
    };
    const std::vector<float> block = run(false);
    EXPECT_EQ(firstDifference(block, run(true)), -1);
    EXPECT_EQ(firstDifference(block, blockAfterEvents(nullptr)), 0); // the events do act
}

// Events that are not MIDI, and offsets that never come, change nothing.
TEST(PluginMidi, OtherEventsAndUnreachedOffsetsAreDropped)
{
    EventList late;
    late.add(kBlock + 10, 0x90, 69, 100); // beyond the block
    late.add(0, 0x90, 69, 100);           // behind a later offset
    const std::vector<float> plain = blockAfterEvents(nullptr);
    EXPECT_EQ(firstDifference(blockAfterEvents(late.list()), plain), -1);

    // A system-exclusive event and a null entry are skipped.
    VstMidiSysexEvent sysex{};
    sysex.type = kVstSysExType;
    sysex.byteSize = sizeof(sysex);
    VstEvents list{};
    list.numEvents = 2;
    list.events[0] = reinterpret_cast<VstEvent*>(&sysex);
    list.events[1] = nullptr;
    EXPECT_EQ(firstDifference(blockAfterEvents(&list), plain), -1);
    VstEvents none{};
    none.numEvents = -3;
    EXPECT_EQ(firstDifference(blockAfterEvents(&none), plain), -1);
}

// With no correction the output is the input delayed by the latency, so the
// channel layouts can be checked sample by sample.
TEST(PluginChannels, StereoInputsAreAveragedOntoBothOutputs)
{
    Started s;
    s.plugin.setParameter(kCorAmt, 0.0f);
    const size_t frames = 8 * kBlock;
    std::vector<std::vector<float>> in = {sine(220, kRate, frames), sine(330, kRate, frames, 0.3)};
    std::vector<std::vector<float>> out(2, std::vector<float>(frames));
    for (size_t at = 0; at < frames; at += kBlock)
        s.plugin.process(in, out, int(at), kBlock);
    std::vector<float> average(frames);
    for (size_t n = 0; n < frames; ++n)
        average[n] = float((double(in[0][n]) + double(in[1][n])) * 0.5);
    EXPECT_EQ(delayMismatches(out[0], average, kLatency), 0u);
    EXPECT_EQ(delayMismatches(out[1], average, kLatency), 0u);
}

TEST(PluginChannels, MonoInputReachesBothOutputs)
{
    Started s;
    s.plugin.setParameter(kCorAmt, 0.0f);
    ASSERT_TRUE(arrange(s.plugin, 1, 2));
    const std::vector<float> input = sine(220, kRate, 8 * kBlock);
    const auto out = runThrough(s.plugin, input, kBlock, 1, 2);
    EXPECT_EQ(delayMismatches(out[0], input, kLatency), 0u);
    EXPECT_EQ(delayMismatches(out[1], input, kLatency), 0u);
}

// One input and one output: the host's channel arrays have one entry each
// (on the heap, so that a touch of a second one is caught by ASan).
TEST(PluginChannels, OneInOneOut)
{
    Started s;
    s.plugin.setParameter(kCorAmt, 0.0f);
    ASSERT_TRUE(arrange(s.plugin, 1, 1));
    const std::vector<float> input = sine(220, kRate, 8 * kBlock);
    const auto out = runThrough(s.plugin, input, kBlock, 1, 1);
    EXPECT_EQ(delayMismatches(out[0], input, kLatency), 0u);
}

TEST(PluginChannels, UnsupportedArrangementsAreRefused)
{
    Started s;
    EXPECT_FALSE(arrange(s.plugin, 2, 4));
    EXPECT_FALSE(arrange(s.plugin, 3, 2));
    EXPECT_FALSE(s.plugin.dispatch(effSetSpeakerArrangement, 0, 0, nullptr));
    // Still two in, two out.
    s.plugin.setParameter(kCorAmt, 0.0f);
    const std::vector<float> input = sine(220, kRate, 4 * kBlock);
    const auto out = runThrough(s.plugin, input, kBlock);
    EXPECT_EQ(delayMismatches(out[1], input, kLatency), 0u);
}

// Quiet noise has no pitch: nothing is corrected and the output is the input
// delayed by exactly the reported latency.
TEST(PluginSignal, InputWithoutPitchLeavesDelayedByTheLatency)
{
    for (VstInt32 program : {0, kSnappyCMajor, kMidiFun})
    {
        Started s(program);
        const std::vector<float> input = noise(size_t(kRate), 0.002);
        const auto out = runThrough(s.plugin, input, kBlock);
        EXPECT_EQ(s.plugin.latency(), kLatency);
        EXPECT_EQ(delayMismatches(out[0], input, size_t(kLatency)), 0u) << program;
        EXPECT_EQ(delayMismatches(out[1], input, size_t(kLatency)), 0u) << program;
    }
}

// A sine off its note, with C major allowed, comes out at the note.
TEST(PluginSignal, DetunedSineLeavesAtTheScaleNote)
{
    const struct
    {
        double note;  // MIDI note of C major
        double cents; // detune of the input
    } cases[] = {{60, 30}, {64, -35}, {67, 20}};
    for (const auto& c : cases)
    {
        Started s(kSnappyCMajor);
        const double fs = kRate;
        const std::vector<float> input = sine(noteHz(c.note, c.cents), fs, size_t(2.5 * fs));
        const auto out = runThrough(s.plugin, input, kBlock);
        const double hz = sineFrequency(out[0], size_t(1.5 * fs), input.size(), fs);
        EXPECT_NEAR(centsBetween(hz, noteHz(c.note)), 0, 3) << c.note << " " << hz << " Hz";
        EXPECT_EQ(out[0], out[1]);
    }
}

// Bypass keeps the delay but releases the correction: from the start the
// output is the delayed input; switched on later the sine goes back to its
// own pitch.
TEST(PluginSignal, BypassPassesTheDelayedInput)
{
    Started s(kSnappyCMajor);
    EXPECT_EQ(s.plugin.canDo("bypass"), 1);
    EXPECT_EQ(s.plugin.dispatch(effSetBypass, 0, 1), 1);
    const double sharp = noteHz(60, 30);
    const std::vector<float> input = sine(sharp, kRate, size_t(2 * kRate));
    auto out = runThrough(s.plugin, input, kBlock);
    EXPECT_EQ(delayMismatches(out[0], input, kLatency), 0u);

    EXPECT_EQ(s.plugin.dispatch(effSetBypass, 0, 0), 1);
    out = runThrough(s.plugin, input, kBlock);
    EXPECT_NEAR(centsBetween(sineFrequency(out[0], size_t(kRate), input.size(), kRate), noteHz(60)),
                0, 3);

    EXPECT_EQ(s.plugin.dispatch(effSetBypass, 0, 1), 1);
    out = runThrough(s.plugin, input, kBlock);
    EXPECT_NEAR(centsBetween(sineFrequency(out[0], size_t(kRate), input.size(), kRate), sharp), 0,
                1);
}

// The 64-bit entry gives the same signal path without the conversion.
TEST(PluginSignal, DoublePrecisionEntryMatchesTheSinglePrecisionOne)
{
    Started single(kSnappyCMajor), wide(kSnappyCMajor);
    const std::vector<float> input = sine(noteHz(60, 30), kRate, 16 * kBlock);
    const auto expected = runThrough(single.plugin, input, kBlock);

    std::vector<std::vector<double>> in(2, std::vector<double>(input.begin(), input.end()));
    std::vector<std::vector<double>> out(2, std::vector<double>(input.size()));
    for (size_t at = 0; at < input.size(); at += kBlock)
    {
        double* inputs[2] = {in[0].data() + at, in[1].data() + at};
        double* outputs[2] = {out[0].data() + at, out[1].data() + at};
        AEffect* e = wide.plugin.effect();
        e->processDoubleReplacing(e, inputs, outputs, kBlock);
    }
    size_t mismatches = 0;
    for (size_t n = 0; n < input.size(); ++n)
        mismatches += float(out[0][n]) != expected[0][n] || out[1][n] != out[0][n];
    EXPECT_EQ(mismatches, 0u);
}

// Samples at the largest float are legal input; the shifter's cubic read
// overshoots a step, which must not come out as infinity.
TEST(PluginSignal, SquareWaveAtTheFloatLimitStaysFinite)
{
    Started s(kSnappyCMajor);
    const float big = std::numeric_limits<float>::max();
    std::vector<float> input(size_t(kRate) / 4);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = (i / 50) % 2 == 0 ? big : -big;
    const auto out = runThrough(s.plugin, input, kBlock);
    for (const auto& channel : out)
        for (float y : channel)
            ASSERT_TRUE(std::isfinite(y));
}
