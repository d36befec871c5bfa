// Sound files through libsndfile: a reader that hands out blocks of deinterleaved samples,
// and a writer that writes into a temporary file beside its target and renames it only
// when everything was written, so that a failed run never leaves a partial file.
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ZindraTool
{

class AudioReader
{
public:
    AudioReader() = default;
    ~AudioReader();
    AudioReader(const AudioReader&) = delete;
    AudioReader& operator=(const AudioReader&) = delete;

    bool open(const std::string& path, std::string& error);
    int channels() const { return mInfo.channels; }
    double sampleRate() const { return mInfo.samplerate; }
    int64_t frames() const { return mInfo.frames; }
    int format() const { return mInfo.format; }
    // Up to `count` frames into channels[c][0...]; returns the frames read, 0 at the end,
    // -1 on a read error.
    int64_t read(std::vector<std::vector<float>>& channels, int64_t count);

private:
    SNDFILE* mFile = nullptr;
    SF_INFO mInfo{};
    std::vector<float> mInterleaved;
};

class AudioWriter
{
public:
    AudioWriter() = default;
    // Removes the temporary file unless commit() succeeded.
    ~AudioWriter();
    AudioWriter(const AudioWriter&) = delete;
    AudioWriter& operator=(const AudioWriter&) = delete;

    // The format follows the target's extension (wav, flac, aiff, ogg, ...); the sample
    // encoding follows `sourceFormat` when the container can hold it.
    bool open(const std::string& path, int channels, int sampleRate, int sourceFormat,
              std::string& error);
    // `count` frames from channels[c][offset...].
    bool write(const std::vector<std::vector<float>>& channels, int64_t offset, int64_t count,
               std::string& error);
    // Closes and renames the temporary file to its target.
    bool commit(std::string& error);

private:
    void discard();

    SNDFILE* mFile = nullptr;
    int mChannels = 0;
    std::string mPath;
    std::string mTempPath;
    std::vector<float> mInterleaved;
};

// A temporary file beside `path`, created exclusively; "" on failure. Renamed over `path`
// by the caller on success.
std::string createTempBeside(const std::string& path, int& fd);

// Gives `temp` the usual file mode and renames it over `path`; false (with the temporary
// removed) on failure.
bool commitTempFile(const std::string& temp, const std::string& path, std::string& error);

// The major format libsndfile uses for a file name's extension; 0 when it knows none.
int majorFormatForPath(const std::string& path);

} // namespace ZindraTool
