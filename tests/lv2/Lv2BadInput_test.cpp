// Hosts that get things wrong: no URID map, a sample rate the engine does
// not support, ports left unconnected or connected to null, and atom
// sequences with events out of order, beyond the block, of unknown types or
// with sizes that run past the sequence. Each is refused or ignored; nothing
// crashes or reads outside what the host handed over (the ASan build runs
// these too).

#include "lv2/AtomMidiReader.h"
#include "lv2/ZindraLv2Plugin.h"

#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/midi/midi.h>
#include <lv2/urid/urid.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace Kovra::Lv2
{
namespace
{

// A URID map of a fixed list.
struct Map
{
    // A URI's identifier is its position here plus one, so the first string mapped gets 1 and 0 is
    // never handed out; LV2 keeps 0 for a failed mapping.
    std::vector<std::string> uris;
    // The handle is this object's own address and the feature below points at this member, so a
    // copied Map would still refer to the original. Tests keep one Map alive and pass pointers to
    // it.
    LV2_URID_Map map{this, &Map::id};
    LV2_Feature feature{LV2_URID__map, &map};
    static LV2_URID id(LV2_URID_Map_Handle handle, const char* uri)
    {
        auto* self = static_cast<Map*>(handle);
        for (size_t i = 0; i < self->uris.size(); ++i)
            if (self->uris[i] == uri) return LV2_URID(i + 1);
        self->uris.emplace_back(uri);
        return LV2_URID(self->uris.size());
    }
};

TEST(Lv2BadHost, RefusedWithoutAUridMapOrAtAnUnsupportedRate)
{
    Map map;
    const LV2_Feature* good[] = {&map.feature, nullptr};
    const LV2_Feature* none[] = {nullptr};
    // Here the feature is present but its mapping function is null, so finding the feature is not
    // enough: create has to look inside it too.
    LV2_URID_Map broken{nullptr, nullptr};
    LV2_Feature brokenFeature{LV2_URID__map, &broken};
    const LV2_Feature* brokenList[] = {&brokenFeature, nullptr};
    LV2_Feature nullData{LV2_URID__map, nullptr};
    const LV2_Feature* nullDataList[] = {&nullData, nullptr};

    EXPECT_EQ(ZindraLv2Plugin::create(44100, nullptr, 2), nullptr);
    EXPECT_EQ(ZindraLv2Plugin::create(44100, none, 2), nullptr);
    EXPECT_EQ(ZindraLv2Plugin::create(44100, brokenList, 2), nullptr);
    EXPECT_EQ(ZindraLv2Plugin::create(44100, nullDataList, 1), nullptr);
    // 7999 and 768001 lie one step outside the limits that the last loop accepts. NaN compares
    // false with everything, so a check written only as "too low or too high" would let it
    // through.
    for (double rate :
         {0.0, -44100.0, 7999.0, 768001.0, 1e12, std::numeric_limits<double>::quiet_NaN(),
          std::numeric_limits<double>::infinity()})
        EXPECT_EQ(ZindraLv2Plugin::create(rate, good, 2), nullptr) << rate;
    EXPECT_EQ(ZindraLv2Plugin::create(44100, good, 3), nullptr);
    for (double rate : {8000.0, 44100.0, 768000.0})
    {
        ZindraLv2Plugin* plugin = ZindraLv2Plugin::create(rate, good, 1);
        ASSERT_NE(plugin, nullptr) << rate;
        delete plugin;
    }
}

TEST(Lv2BadHost, UnconnectedAndNullPortsAreNoCrash)
{
    Map map;
    const LV2_Feature* features[] = {&map.feature, nullptr};
    for (int channels : {1, 2})
    {
        ZindraLv2Plugin* plugin = ZindraLv2Plugin::create(48000, features, channels);
        ASSERT_NE(plugin, nullptr);
        plugin->activate();
        plugin->run(256); // nothing connected
        std::vector<float> out(256, 7.0f), in(256, 0.25f);
        float latency = -1;
        plugin->connect(kLatencyPort, &latency);
        // Inputs come before outputs in the port order, so adding the channel count gives the
        // first output: one past the first audio port in mono, two past it in stereo. The second
        // stereo output stays unconnected.
        plugin->connect(kFirstAudioPort + uint32_t(channels), out.data());
        plugin->run(256); // no input: silence in, the output written
        EXPECT_GE(latency, 1.0f);
        for (float y : out)
            ASSERT_TRUE(std::isfinite(y));
        plugin->connect(kFirstAudioPort, in.data());
        for (uint32_t port = 0; port < kFirstAudioPort; ++port)
            plugin->connect(port, nullptr);
        plugin->connect(999, out.data()); // beyond the ports: ignored
        plugin->run(256);
        plugin->run(0);
        // Controls connected, then taken away again: the last values stay.
        float gate = -20;
        // Ports hold the host's address, not a value. The run after this reads -20; once the port
        // is null, the next run has nothing to read and must keep -20 rather than fall back to a
        // default.
        plugin->connect(ZindraParam::kGate, &gate);
        plugin->run(64);
        plugin->connect(ZindraParam::kGate, nullptr);
        plugin->run(64);
        EXPECT_EQ(plugin->engineValues()[ZindraParam::kGate], -20);
        delete plugin;
    }
}

TEST(Lv2BadHost, ControlValuesOutsideTheirRangesReachTheEngineInside)
{
    Map map;
    const LV2_Feature* features[] = {&map.feature, nullptr};
    ZindraLv2Plugin* plugin = ZindraLv2Plugin::create(44100, features, 1);
    ASSERT_NE(plugin, nullptr);
    // The ports point straight at these elements, so the vector must keep its size while the
    // plugin runs. Changing a control is then just a write between two runs.
    std::vector<float> controls(kNumControlInputs);
    for (uint32_t i = 0; i < kNumControlInputs; ++i)
        plugin->connect(i, &controls[i]);
    const float cases[] = {std::numeric_limits<float>::quiet_NaN(),
                           std::numeric_limits<float>::infinity(), -1e30f, 1e30f};
    for (float value : cases)
    {
        for (float& c : controls)
            c = value;
        plugin->run(32);
        const ZindraValues& v = plugin->engineValues();
        for (int i = 0; i < ZindraParam::kNumParams; ++i)
        {
            EXPECT_GE(v[size_t(i)], kZindraParams[i].mMin) << i << " " << value;
            EXPECT_LE(v[size_t(i)], kZindraParams[i].mMax) << i << " " << value;
        }
        // Being in range is not enough for this port: a value such as 0.5 would pass the bounds
        // above but name no mode.
        EXPECT_TRUE(v[kDetectionPort] == 0 || v[kDetectionPort] == 1 || v[kDetectionPort] == 2);
        // Both limits receive the same wild value, and each is brought into its own range
        // separately, so their order has to be checked as well.
        EXPECT_LE(v[ZindraParam::kMinFreq], v[ZindraParam::kMaxFreq]);
    }
    delete plugin;
}

// Detection: a new instance runs Precise, the port switches it, and whatever
// the host writes lands on one of the three modes.
TEST(Lv2Detection, ThePortSetsTheEnginesMode)
{
    Map map;
    const LV2_Feature* features[] = {&map.feature, nullptr};
    ZindraLv2Plugin* plugin = ZindraLv2Plugin::create(44100, features, 2);
    ASSERT_NE(plugin, nullptr);
    // The detection port is not connected yet, so this run shows the mode the instance starts
    // with.
    plugin->run(16);
    EXPECT_EQ(settingsFromValues(plugin->engineValues()).detection, DetectionMode::Precise);
    float detection = 0;
    plugin->connect(kDetectionPort, &detection);
    const struct
    {
        float written;
        // Values go to the nearest mode and then stop at the ends: 0.4 gives 0, 0.6 gives 1 and
        // 1.6 gives 2, while -3 ends at 0 and 9 at 2.
        DetectionMode mode;
    } cases[] = {{0, DetectionMode::Classic},    {1, DetectionMode::Precise},
                 {0.4f, DetectionMode::Classic}, {0.6f, DetectionMode::Precise},
                 {-3, DetectionMode::Classic},   {2, DetectionMode::Live},
                 {1.6f, DetectionMode::Live},    {9, DetectionMode::Live}};
    float latency = 0;
    plugin->connect(kLatencyPort, &latency);
    for (const auto& c : cases)
    {
        detection = c.written;
        plugin->run(16);
        EXPECT_EQ(settingsFromValues(plugin->engineValues()).detection, c.mode) << c.written;
        // The latency port follows the detection in the same block.
        EXPECT_EQ(latency, float(CorrectionEngine::latencyOf(c.mode, 44100))) << c.written;
    }
    // The loop compares the port with latencyOf itself, so it would not notice a change in that
    // function. This fixed number, about 2 ms at 44100 Hz, does.
    EXPECT_EQ(CorrectionEngine::latencyOf(DetectionMode::Live, 44100), 89);
    delete plugin;
}

// A sequence built byte by byte, so that its sizes can lie.
class RawSequence
{
public:
    // Sixteen bytes hold an empty sequence: the atom's size and type, then the body's unit and
    // padding. The size field leaves out the first eight bytes, hence the 8 passed to header.
    explicit RawSequence(Map& map) : mBytes(16, 0)
    {
        mUrids.sequence = Map::id(&map, LV2_ATOM__Sequence);
        mUrids.frameTime = Map::id(&map, LV2_ATOM__frameTime);
        mUrids.midiEvent = Map::id(&map, LV2_MIDI__MidiEvent);
        header(mUrids.sequence, 8, 0);
    }
    void header(uint32_t type, uint32_t size, uint32_t unit)
    {
        put(0, size);
        put(4, type);
        put(8, unit);
    }
    // Appends sixteen bytes of time, size and type, then the payload padded to a multiple of
    // eight; a three-byte message takes 24. The default claimedSize means "tell the truth", so the
    // largest false size a test can claim is UINT32_MAX - 1.
    void event(int64_t frame, uint32_t type, std::vector<uint8_t> payload,
               uint32_t claimedSize = UINT32_MAX)
    {
        const size_t at = mBytes.size();
        mBytes.resize(at + 16 + ((payload.size() + 7) & ~size_t(7)), 0);
        std::memcpy(mBytes.data() + at, &frame, 8);
        put(at + 8, claimedSize == UINT32_MAX ? uint32_t(payload.size()) : claimedSize);
        put(at + 12, type);
        if (!payload.empty()) std::memcpy(mBytes.data() + at + 16, payload.data(), payload.size());
        // Each event rewrites the sequence size to match the bytes, e.g. 40 - 8 = 32 after one
        // short message. A false sequence size must therefore be set after the last event.
        put(0, uint32_t(mBytes.size() - 8));
    }
    void midi(int64_t frame, uint8_t s, uint8_t d1, uint8_t d2)
    {
        event(frame, mUrids.midiEvent, {s, d1, d2});
    }
    // The pointer refers to this object's own buffer: it is good until the next call or until the
    // object goes away.
    const LV2_Atom_Sequence* sequence()
    {
        // Copied into 8-byte aligned memory, as hosts hand it.
        mAligned.assign(mBytes.size() / 8 + 1, 0);
        std::memcpy(mAligned.data(), mBytes.data(), mBytes.size());
        return reinterpret_cast<const LV2_Atom_Sequence*>(mAligned.data());
    }
    const AtomMidiUrids& urids() const { return mUrids; }
    // Overwrites four bytes in place and does not grow the buffer, so the offset must lie within
    // bytes already there.
    void put(size_t at, uint32_t value) { std::memcpy(mBytes.data() + at, &value, 4); }

private:
    std::vector<uint8_t> mBytes;
    std::vector<uint64_t> mAligned;
    AtomMidiUrids mUrids;
};

struct Replay
{
    // The queue is given this object's address, so the engine is declared first and outlives it.
    CorrectionEngine engine;
    MidiQueue queue;
    Replay()
    {
        engine.setSampleRate(44100);
        queue.setup(&engine, MidiQueue::kDefaultCapacity);
    }
    // The frames of the events read, in order.
    std::vector<int64_t> frames(RawSequence& raw, uint32_t blockFrames)
    {
        queue.clear();
        const int kept = readMidiSequence(raw.sequence(), raw.urids(), blockFrames, queue);
        std::vector<int64_t> at;
        // Each dispatch stands for one frame, and the drop in pending tells how many events fell
        // due there. With events at 0, 10, 10, 24 and 63, pending goes from 4 to 2 at frame 10,
        // which records 10 twice. The block length ends the loop if an event never falls due, and
        // the check below then fails.
        for (uint32_t i = 0; i < blockFrames && int64_t(at.size()) < kept; ++i)
        {
            const int64_t before = queue.pending();
            queue.dispatch();
            for (int64_t k = queue.pending(); k < before; ++k)
                at.push_back(i);
        }
        EXPECT_EQ(queue.pending(), 0);
        return at;
    }
};

TEST(AtomMidiReader, KeepsChannelMessagesInTimeOrderInsideTheBlock)
{
    Map map;
    Replay replay;
    RawSequence raw(map);
    raw.midi(0, 0x90, 60, 100);
    raw.midi(10, 0xE0, 0, 64);
    raw.midi(5, 0x90, 62, 100);                                  // before the previous one: ignored
    raw.midi(10, 0xB0, 1, 127);                                  // same frame: kept
    raw.midi(-3, 0x90, 63, 100);                                 // negative: ignored
    raw.event(20, Map::id(&map, "urn:other"), {1, 2, 3, 4});     // unknown type
    raw.event(21, raw.urids().midiEvent, {0xF0, 1, 2, 3, 0xF7}); // system exclusive
    raw.event(22, raw.urids().midiEvent, {0x40, 1});             // running status
    raw.event(23, raw.urids().midiEvent, {});                    // empty
    raw.event(24, raw.urids().midiEvent, {0xC0, 5});             // two bytes
    raw.midi(64, 0x80, 60, 0);                                   // beyond a block of 64: ignored
    raw.midi(63, 0x80, 60, 0); // behind a dropped later one: still in order
    // Five of the twelve events survive. Frame 24 shows that a two-byte channel message counts as
    // complete.
    EXPECT_EQ(replay.frames(raw, 64), (std::vector<int64_t>{0, 10, 10, 24, 63}));
}

TEST(AtomMidiReader, SequencesOfAnotherKindAreIgnoredWhole)
{
    Map map;
    const uint32_t beats = Map::id(&map, LV2_ATOM__beatTime);
    struct
    {
        // A type of 0 in this table means the real sequence type, so that the second case differs
        // from a valid sequence in its unit alone.
        const char* name;
        uint32_t type, unit;
    } cases[] = {{"not a sequence", 12345, 0}, {"beat time", 0, beats}};
    for (const auto& c : cases)
    {
        Replay replay;
        RawSequence raw(map);
        raw.midi(0, 0x90, 60, 100);
        // Written after the event, which would otherwise reset the size. 8 + 24 is the true size,
        // so a refusal can only come from the type or the unit.
        raw.header(c.type == 0 ? raw.urids().sequence : c.type, uint32_t(8 + 24), c.unit);
        EXPECT_TRUE(replay.frames(raw, 64).empty()) << c.name;
    }
    Replay replay;
    EXPECT_EQ(readMidiSequence(nullptr, RawSequence(map).urids(), 64, replay.queue), 0);
    // The temporary sequence lives until the end of the full expression, so its pointer stays good
    // during the call.
    EXPECT_EQ(readMidiSequence(RawSequence(map).sequence(), AtomMidiUrids{}, 64, replay.queue), 0);
}

TEST(AtomMidiReader, SizesThatRunPastTheSequenceStopTheReading)
{
    Map map;
    const struct
    {
        const char* name;
        // UINT32_MAX - 1 is there for wraparound: rounding it up to a multiple of eight in 32 bits
        // gives 0, which would make the event look tiny. The two later cases claim the true 3 and
        // shorten the sequence instead; 8 + 24 + 18 ends after two of the second event's three
        // payload bytes.
        uint32_t claimed;
        uint32_t sequenceSize; // 0: as built
    } cases[] = {
        {"event larger than the sequence", 4000, 0},
        {"largest event size", UINT32_MAX - 1, 0},
        {"sequence shorter than its last event", 3, 8 + 24 + 18},
        {"sequence shorter than its body header", 3, 4},
    };
    for (const auto& c : cases)
    {
        Replay replay;
        RawSequence raw(map);
        raw.midi(1, 0x90, 60, 100);
        raw.event(2, raw.urids().midiEvent, {0x90, 61, 100}, c.claimed);
        if (c.sequenceSize != 0) raw.put(0, c.sequenceSize);
        const std::vector<int64_t> frames = replay.frames(raw, 64);
        // The second event must never come through. The first may, but not in the last case, where
        // the size ends before any event; hence at most one rather than exactly one.
        EXPECT_LE(frames.size(), 1u) << c.name;
    }
}

} // namespace
} // namespace Kovra::Lv2
