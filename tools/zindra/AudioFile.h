// Sound files through libsndfile: a reader that hands out blocks of deinterleaved samples,
// and a writer that writes into a temporary file beside its target and renames it only
// when everything was written, so that a failed or interrupted run never leaves a partial
// file. "-" stands for standard input or output.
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

    // `path` "-" reads standard input (any type; it is kept in a temporary file first).
    bool open(const std::string& path, std::string& error);
    // Takes one channel (1 = the first) as a mono file, or with 0 all of them. False with a
    // reason for a channel the file lacks, and for 0 when the file has more than two
    // channels: an effect takes one or two.
    bool pickChannel(int channel, std::string& error);
    int channels() const { return mPicked >= 0 ? 1 : mInfo.channels; }
    double sampleRate() const { return mInfo.samplerate; }
    int64_t frames() const { return mInfo.frames; }
    int format() const { return mInfo.format; }
    // Up to `count` frames into channels[c][0...]; returns the frames read, 0 at the end,
    // -1 on a read error.
    int64_t read(std::vector<std::vector<float>>& channels, int64_t count);
    // Frames read so far.
    int64_t framesRead() const { return mRead; }
    // Whether the file holds less than the length its header gives: known at open() when
    // libsndfile finds the data shorter than the header says, else when reading ends
    // early. Always false where the header gives no exact length (pipes, MP3).
    bool cutShort() const;
    // "IN holds N frames, but its header says M frames ...".
    std::string cutShortMessage() const;

private:
    SNDFILE* mFile = nullptr;
    SF_INFO mInfo{};
    std::string mPath;
    bool mExactLength = true;
    int mPicked = -1; // the channel taken alone, -1 = all
    int64_t mRead = 0;
    int64_t mHeaderFrames = 0; // what the header says, before libsndfile's correction
    bool mEnded = false;       // a read returned less than asked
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

    // The type by name ("wav", "flac", ...), for "-" or a name without a known extension;
    // "" = from the extension.
    void setType(const std::string& type) { mType = type; }
    // The encoder's quality from 0 (smallest) to 10 (best) for Ogg Vorbis, Opus and MP3; a
    // negative value keeps libsndfile's default.
    void setQuality(double quality) { mQuality = quality; }
    // The format follows the type (setType, else the target's extension); the sample
    // encoding follows `sourceFormat` when the container can hold it. A target that is a
    // symbolic link is written where the link points, and the link stays.
    bool open(const std::string& path, int channels, int sampleRate, int sourceFormat,
              std::string& error);
    // `count` frames from channels[c][offset...].
    bool write(const std::vector<std::vector<float>>& channels, int64_t offset, int64_t count,
               std::string& error);
    // Closes and renames the temporary file to its target (or copies it to standard output).
    bool commit(std::string& error);

private:
    void discard();

    SNDFILE* mFile = nullptr;
    int mChannels = 0;
    std::string mType;
    double mQuality = -1.0;
    std::string mPath;     // as given, for messages
    std::string mTarget;   // where the file goes: the link's target for a link
    std::string mTempPath; // "" when writing straight to standard output
    bool mToStdout = false;
    std::vector<float> mInterleaved;
};

// A sound file type the writer makes: the name --type takes, the extensions that name it,
// and libsndfile's container and encoding.
struct SoundFileType
{
    const char* name;
    const char* extensions; // space-separated
    int major;
    int subtype; // 0 = the encodings PCM_24, PCM_16, FLOAT, whichever fits, or the source's
    bool hasQuality;
};

// The type `type` names, else the type of `path`'s extension; nullptr when neither names one.
const SoundFileType* soundFileTypeFor(const std::string& path, const std::string& type = "");
// ".wav, .flac, .aiff, .ogg, .opus or .mp3", for messages.
std::string soundFileTypeList();

// A temporary file beside `path`, created exclusively and registered with
// InterruptCleanup; "" on failure. Renamed over `path` by commitTempFile(), or removed by
// removeTempFile().
std::string createTempBeside(const std::string& path, int& fd);

// Gives `temp` the usual file mode and renames it over `path`; false (with the temporary
// removed) on failure.
bool commitTempFile(const std::string& temp, const std::string& path, std::string& error);

// Removes a temporary file of createTempBeside() that is not wanted.
void removeTempFile(const std::string& temp);

// Where writing `path` should go: the target of a symbolic link, else `path`.
std::string writeTarget(const std::string& path);

// Whether `a` and `b` name the same file: the same device and inode once links are
// followed (symbolic links, hard links, "./x" and "../dir/x" alike). False when either
// does not exist.
bool sameFile(const std::string& a, const std::string& b);

// The major format libsndfile uses for a file name's extension; 0 when it knows none.
int majorFormatForPath(const std::string& path);

} // namespace ZindraTool
