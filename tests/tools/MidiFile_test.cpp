// The Standard MIDI File reader: running status, tempo maps, merging of tracks, SMPTE time,
// and refusal of damaged files with a reason.
#include "tools/SmfBuilder.h"
#include "tools/zindra/MidiFeed.h"
#include "tools/zindra/MidiFile.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using ZindraTool::MidiFeed;
using ZindraTool::MidiFile;

namespace
{

// Builds small MIDI files in memory with smf::Track and smf::file, parses them and compares
// messages, times and error texts with values worked out by hand. This helper serves the tests
// that need a readable file; the table of damaged files calls parse() itself because it expects
// failure. A failed parse is reported here but does not stop the caller, hence the asserted
// message counts before indexing. The feed tests go one step further: notes become a file, the
// file fills a MidiFeed, and blocks are drawn from it in time order.
MidiFile parsed(const smf::Bytes& bytes)
{
    MidiFile midi;
    std::string error;
    EXPECT_TRUE(midi.parse(bytes.data(), bytes.size(), error)) << error;
    return midi;
}

TEST(MidiFile, Format0RunningStatusAndTempoChange)
{
    // 480 ticks per quarter; 120 bpm until tick 960, then 240 bpm.
    smf::Track track;
    // Deltas add up, the tempo event's included: the notes fall at ticks 0, 480, 1440 and 1440,
    // the tempo change at 960.
    track.add(0, {0x90, 60, 100})
        .add(480, {62, 90}) // running status: another note-on
        .tempo(480, 250000)
        .add(480, {0x80, 60, 0})
        .add(0, {64, 0})
        .end();
    const MidiFile midi = parsed(smf::file(0, 480, {track}));
    ASSERT_EQ(midi.messages().size(), 4u);
    const auto& m = midi.messages();
    EXPECT_EQ(m[1].data[0], 0x90);
    EXPECT_EQ(m[1].data[1], 62);
    EXPECT_EQ(m[1].data[2], 90);
    // The file holds only {64, 0} for this event; the stored message has its status byte filled in
    // again.
    EXPECT_EQ(m[3].data[0], 0x80);
    EXPECT_DOUBLE_EQ(m[0].seconds, 0.0);
    // No tempo is set before tick 960, so the standard's default of 500000 microseconds per
    // quarter holds and 480 ticks last half a second.
    EXPECT_DOUBLE_EQ(m[1].seconds, 0.5);
    EXPECT_DOUBLE_EQ(m[2].seconds, 1.25); // 960 ticks at 120 bpm, 480 at 240 bpm
    EXPECT_DOUBLE_EQ(m[3].seconds, 1.25);
    EXPECT_EQ(MidiFile::sampleOf(m[2], 48000.0), 60000);
    EXPECT_EQ(MidiFile::sampleOf(m[1], 44100.0), 22050);
}

TEST(MidiFile, Format1MergesTracksByTimeThenTrackAndTakesTempoFromAnyTrack)
{
    smf::Track tempo;
    tempo.tempo(0, 1000000).tempo(960, 500000).end(); // 60 bpm, from beat 2 on 120 bpm
    smf::Track first;
    // Deltas count within their own track: these notes lie at ticks 480 and 1440, the second
    // track's at 0 and 480. The tie at 480 is what tests the order between tracks.
    first.add(480, {0x90, 60, 1}).add(960, {0x90, 61, 1}).end();
    smf::Track second;
    second.add(0, {0x91, 50, 1}).add(480, {0x91, 51, 1}).end();
    const MidiFile midi = parsed(smf::file(1, 480, {tempo, first, second}));
    EXPECT_EQ(midi.format(), 1);
    // The tempo track counts as track 0 although it yields no message, which makes the note tracks
    // 1 and 2.
    EXPECT_EQ(midi.trackCount(), 3);
    const auto& m = midi.messages();
    ASSERT_EQ(m.size(), 4u);
    EXPECT_EQ(m[0].data[1], 50); // tick 0
    EXPECT_EQ(m[1].data[1], 60); // tick 480, track 1 before track 2
    EXPECT_EQ(m[1].track, 1);
    EXPECT_EQ(m[2].data[1], 51);
    EXPECT_EQ(m[2].track, 2);
    EXPECT_EQ(m[3].data[1], 61);               // tick 1440
    EXPECT_DOUBLE_EQ(m[1].seconds, 1.0);       // a beat at 60 bpm
    EXPECT_DOUBLE_EQ(m[3].seconds, 2.0 + 0.5); // two beats at 60, one at 120
}

TEST(MidiFile, SmpteTimeIgnoresTempo)
{
    smf::Track track;
    // The division fixes 25 x 40 = 1000 ticks a second, so tick 1000 is 1.0 s whatever the tempo
    // event says.
    track.tempo(0, 250000).add(1000, {0xB0, 1, 64}).end();
    const MidiFile midi = parsed(smf::file(0, smf::kMillisecondTicks, {track}));
    ASSERT_EQ(midi.messages().size(), 1u);
    EXPECT_DOUBLE_EQ(midi.messages()[0].seconds, 1.0);

    // 29.97 frames per second, one tick per frame.
    const uint16_t drop = static_cast<uint16_t>((0x100 - 29) << 8 | 1);
    // The high byte is minus 29 in two's complement, which stands for 30000/1001 frames a second.
    // The same tick 1000 is now frame 1000, about 33.37 s.
    const MidiFile ntsc = parsed(smf::file(0, drop, {track}));
    EXPECT_NEAR(ntsc.messages()[0].seconds, 1000 * 1001.0 / 30000.0, 1e-9);
}

TEST(MidiFile, KeepsChannelMessagesOfEverySizeAndSkipsTheRest)
{
    smf::Track track;
    track
        .add(0, {0xC2, 5})                 // program change: one data byte
        .add(0, {0xF0, 0x03, 1, 2, 0xF7})  // system exclusive
        .add(0, {0xD2, 70})                // channel pressure
        .add(0, {0xFF, 0x03, 2, 'h', 'i'}) // track name
        .add(0, {71})                      // running status across the meta event
        .add(0, {0xE2, 0x00, 0x40})        // pitch bend, centre
        .add(0, {0xB2, 121, 0})            // reset all controllers
        .add(0, {0xF7, 0x01, 0x00})        // a system-exclusive continuation
        .end();
    const MidiFile midi = parsed(smf::file(0, 96, {track}));
    const auto& m = midi.messages();
    // Kept are 0xC2, 0xD2 twice, 0xE2 and 0xB2; the system-exclusive events, the track name and
    // the end event leave no message.
    ASSERT_EQ(m.size(), 5u);
    EXPECT_EQ(m[0].size, 2);
    EXPECT_EQ(m[1].size, 2);
    // The lone byte 71 takes its status from the channel pressure before the track name, so a meta
    // event must not clear the running status.
    EXPECT_EQ(m[2].data[0], 0xD2);
    EXPECT_EQ(m[2].data[1], 71);
    EXPECT_EQ(m[3].size, 3);
    // Pitch bend sends its low seven bits first: 0x00 and 0x40 make 0x40 x 128 = 8192, the middle
    // of 0 to 16383.
    EXPECT_EQ(m[3].data[2], 0x40);
    EXPECT_EQ(m[4].data[1], 121);
}

TEST(MidiFile, TrackWithoutEndEventAndUnknownChunksAreAccepted)
{
    smf::Track track;
    track.add(10, {0x90, 60, 100});
    smf::Bytes bytes = smf::file(0, 96, {track});
    // An unknown id, a big-endian length of 2 and two bytes of payload. The header still declares
    // one track, so the chunk has to be skipped by its length and not counted.
    const smf::Bytes extra = {'X', 'Y', 'Z', 'W', 0, 0, 0, 2, 0xAA, 0xBB};
    bytes.insert(bytes.end(), extra.begin(), extra.end());
    const MidiFile midi = parsed(bytes);
    ASSERT_EQ(midi.messages().size(), 1u);
    EXPECT_EQ(midi.messages()[0].tick, 10);
}

struct BadFile
{
    // Ends up in the test's name, so it must be unique in the table and hold no spaces or
    // punctuation.
    const char* name;
    // Called in the test body, so the bytes are built when the test runs and not while the table
    // is set up.
    std::function<smf::Bytes()> make;
    // Only a part of the error text; the message may say more around it.
    const char* reason;
};

// The body goes in raw, delta times included, and no end event is added. The table patches the
// result by index: bytes 4 to 7 hold the header length, 8 and 9 the format, 10 and 11 the track
// count, 12 and 13 the division. Setting b[7] to 5 thus makes the header too short, and b[6] to
// 0x7F makes it 0x7F06 = 32518 bytes long.
smf::Bytes noteFile(std::initializer_list<uint8_t> body)
{
    smf::Track track;
    track.raw(body);
    return smf::file(0, 96, {track});
}

class MidiFileRefuses : public ::testing::TestWithParam<BadFile>
{
};

TEST_P(MidiFileRefuses, WithAReason)
{
    const smf::Bytes bytes = GetParam().make();
    MidiFile midi;
    std::string error;
    EXPECT_FALSE(midi.parse(bytes.data(), bytes.size(), error));
    EXPECT_NE(error.find(GetParam().reason), std::string::npos) << error;
}

// clang-format off
const BadFile kBadFiles[] = {
    {"Empty", [] { return smf::Bytes{}; }, "not a Standard MIDI File"},
    {"Riff", [] { smf::Bytes b = noteFile({0, 0xFF, 0x2F, 0}); b[0] = 'R'; return b; }, "not a Standard MIDI File"},
    {"ShortHeader", [] { smf::Bytes b = noteFile({}); b[7] = 5; return b; }, "damaged MIDI file header"},
    {"HeaderLongerThanFile", [] { smf::Bytes b = noteFile({}); b[6] = 0x7F; return b; }, "damaged MIDI file header"},
    {"Format2", [] { smf::Bytes b = noteFile({}); b[9] = 2; return b; }, "format 2 is not supported"},
    {"ZeroDivision", [] { smf::Bytes b = noteFile({}); b[12] = 0; b[13] = 0; return b; }, "zero ticks"},
    {"BadSmpteRate", [] { smf::Bytes b = noteFile({}); b[12] = 0x100 - 23; b[13] = 4; return b; }, "bad SMPTE"},
    {"SmpteZeroTicks", [] { smf::Bytes b = noteFile({}); b[12] = 0x100 - 25; b[13] = 0; return b; }, "bad SMPTE"},
    {"TrackLongerThanFile", [] { smf::Bytes b = noteFile({0, 0x90, 60, 1}); b.pop_back(); return b; }, "truncated MIDI file"},
    {"MissingTrack", [] { smf::Bytes b = noteFile({0, 0xFF, 0x2F, 0}); b[11] = 2; return b; }, "1 of 2 tracks"},
    {"LongTime", [] { return noteFile({0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 60, 1}); }, "bad event time"},
    {"TimeWithoutEvent", [] { return noteFile({0x00}); }, "truncated event"},
    {"DataWithoutStatus", [] { return noteFile({0, 60, 100}); }, "data byte without status"},
    {"TruncatedNote", [] { return noteFile({0, 0x90, 60}); }, "truncated channel message"},
    {"StatusInsideMessage", [] { return noteFile({0, 0x90, 60, 0x80}); }, "bad data byte"},
    {"UnknownEvent", [] { return noteFile({0, 0xF4}); }, "unknown event"},
    {"TruncatedMeta", [] { return noteFile({0, 0xFF, 0x01, 0x05, 'a'}); }, "truncated meta event"},
    {"TruncatedSysex", [] { return noteFile({0, 0xF0, 0x10, 1}); }, "truncated system-exclusive"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Damaged, MidiFileRefuses, ::testing::ValuesIn(kBadFiles),
                         [](const ::testing::TestParamInfo<BadFile>& entry)
                         { return std::string(entry.param.name); });

TEST(MidiFile, MissingFileIsReported)
{
    MidiFile midi;
    std::string error;
    EXPECT_FALSE(midi.load("/nonexistent/file.mid", error));
    EXPECT_NE(error.find("cannot open MIDI file"), std::string::npos);
}

// ---- Delivery block by block --------------------------------------------------------------

class MidiFeedTest : public ::testing::Test
{
protected:
    // Note-ons at the given milliseconds; at 1000 Hz a millisecond is a sample.
    void feedNotesAt(std::initializer_list<uint32_t> milliseconds)
    {
        smf::Track track;
        uint32_t last = 0;
        uint8_t key = 40;
        for (uint32_t ms : milliseconds)
        {
            // The times must not decrease, or this unsigned difference wraps round; equal times
            // give a delta of 0. Keys rise from 40, so notes can be told apart.
            track.add(ms - last, {0x90, key++, 100});
            last = ms;
        }
        track.end();
        mMidi = parsed(smf::file(0, smf::kMillisecondTicks, {track}));
        mFeed.assign(mMidi, 1000.0);
    }

    // The frames of one block's events.
    std::vector<int32_t> deltas(int64_t start, int32_t frames)
    {
        std::vector<int32_t> out;
        // Drawing a block moves the feed on, so calls must follow the order of time and cannot be
        // repeated for the same events.
        for (const ZindraTool::MidiEvent& e : mFeed.block(start, frames))
        {
            EXPECT_EQ(e.size, 3);
            out.push_back(e.frame);
        }
        return out;
    }

    MidiFile mMidi;
    MidiFeed mFeed;
};

TEST_F(MidiFeedTest, EachEventInItsBlockAtItsOffset)
{
    feedNotesAt({0, 511, 512, 1000, 1000, 5000});
    EXPECT_EQ(deltas(0, 512), (std::vector<int32_t>{0, 511}));
    // The block covers samples 512 to 1023: 512 is its frame 0, not the last block's end, and both
    // notes at 1000 land on 1000 - 512 = 488.
    EXPECT_EQ(deltas(512, 512), (std::vector<int32_t>{0, 488, 488}));
    EXPECT_EQ(deltas(1024, 512), std::vector<int32_t>{});
    for (int64_t start = 1536; start < 4608; start += 512)
        EXPECT_TRUE(deltas(start, 512).empty());
    // 5000 - 4608 = 392, after six empty blocks.
    EXPECT_EQ(deltas(4608, 512), std::vector<int32_t>{392});
    EXPECT_TRUE(deltas(5120, 512).empty());
}

TEST_F(MidiFeedTest, TheEventsCarryTheirMessages)
{
    feedNotesAt({3, 7});
    const std::vector<ZindraTool::MidiEvent>& events = mFeed.block(0, 16);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].data[0], 0x90);
    EXPECT_EQ(events[1].data[1], 41);
    EXPECT_EQ(events[1].data[2], 100);
    EXPECT_EQ(events[1].frame, 7);
}

TEST_F(MidiFeedTest, ManyEventsInOneBlockAndPassedOverOnesComeAtZero)
{
    std::initializer_list<uint32_t> many = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // The first block ends before sample 4. The next starts at 8, so 4 to 7 are late and come at
    // frame 0, together with 8 itself, which belongs there; 9 and 10 follow at 1 and 2.
    feedNotesAt(many);
    EXPECT_EQ(deltas(0, 4), (std::vector<int32_t>{1, 2, 3}));
    // A block that starts later than the next event (a host that skipped ahead).
    EXPECT_EQ(deltas(8, 4), (std::vector<int32_t>{0, 0, 0, 0, 0, 1, 2}));
}

} // namespace
