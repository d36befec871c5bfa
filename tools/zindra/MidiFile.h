// A Standard MIDI File reader (formats 0 and 1). It keeps the channel messages of every
// track, merged into one list in time order, and the tempo map, so that each message can be
// placed at a sample of the audio it plays along with.
//
// Times: ticks count in the file's division (ticks per quarter note, or SMPTE frames and
// ticks per frame); tempo changes (meta event 0x51) from any track apply to all of them.
// Before the first tempo change the tempo is 120 beats per minute.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ZindraTool
{

class MidiFile
{
public:
    struct Message
    {
        int64_t tick;    // absolute position in ticks
        double seconds;  // the same position in seconds, from the tempo map
        uint8_t data[3]; // status and up to two data bytes, zero padded
        int size;        // 1 to 3
        int track;       // the track it came from, 0-based
    };

    // Reads a file; false with a one-line reason in `error`.
    bool load(const std::string& path, std::string& error);
    // Reads the bytes of a file.
    bool parse(const uint8_t* bytes, size_t size, std::string& error);

    int format() const { return mFormat; }
    int trackCount() const { return mTrackCount; }
    // The channel messages of all tracks, by time; at equal times in track order and then
    // in file order.
    const std::vector<Message>& messages() const { return mMessages; }
    // Seconds from the start at tick `tick`.
    double secondsAt(int64_t tick) const;
    // The sample at which a message plays, at `sampleRate`.
    static int64_t sampleOf(const Message& message, double sampleRate);

private:
    struct TempoChange
    {
        int64_t tick;
        double secondsPerTick;
        double seconds; // time of `tick`
    };

    bool readTrack(const uint8_t* data, size_t size, int track, std::string& error);
    void buildTempoMap();

    int mFormat = 0;
    int mTrackCount = 0;
    double mQuartersPerTick = 0;     // for ticks-per-quarter files; 0 for SMPTE
    double mSmpteSecondsPerTick = 0; // for SMPTE files: fixed, tempo changes don't apply
    std::vector<Message> mMessages;
    std::vector<TempoChange> mTempo;
    // Raw tempo events while reading: tick and microseconds per quarter note.
    std::vector<std::pair<int64_t, uint32_t>> mTempoEvents;
};

} // namespace ZindraTool
