/*
 * Reads and writes sound files through libsndfile, passing samples as one float vector per channel
 * while the library works on interleaved frames. A reader is opened once and then read in blocks
 * until it returns 0. A writer collects its output in a temporary file beside the target, and only
 * commit() renames that file into place; destroying or reopening the writer before then deletes
 * it. The two temporary file helpers are free functions, so other writers of files can follow the
 * same steps.
 */
#include "tools/zindra/AudioFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace ZindraTool
{

AudioReader::~AudioReader()
{
    if (mFile != nullptr) sf_close(mFile);
}

bool AudioReader::open(const std::string& path, std::string& error)
{
    // Checked first because the system's reason, such as a missing file or denied permission, is
    // clearer than the library's.
    if (access(path.c_str(), R_OK) != 0)
    {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    // libsndfile expects a cleared format field when opening for reading, and the struct may hold
    // values from an earlier file.
    mInfo = SF_INFO{};
    mFile = sf_open(path.c_str(), SFM_READ, &mInfo);
    if (mFile == nullptr)
    {
        error = "cannot read " + path + " as a sound file: " + sf_strerror(nullptr);
        return false;
    }
    if (mInfo.channels < 1 || mInfo.samplerate < 1)
    {
        error = path + " has no usable audio";
        return false;
    }
    return true;
}

int64_t AudioReader::read(std::vector<std::vector<float>>& channels, int64_t count)
{
    const int n = mInfo.channels;
    mInterleaved.resize(static_cast<size_t>(count * n));
    const sf_count_t got = sf_readf_float(mFile, mInterleaved.data(), count);
    // A short count alone is just the end of the file; it is a failure only when the library also
    // has an error set.
    if (got < count && sf_error(mFile) != SF_ERR_NO_ERROR) return -1;
    channels.resize(static_cast<size_t>(n));
    for (int c = 0; c < n; ++c)
    {
        // Sized for the full request even when fewer frames arrive, so only the first `got`
        // entries are valid. In stereo, frame 3 of channel 1 comes from index 3 * 2 + 1 = 7.
        channels[c].resize(static_cast<size_t>(count));
        for (sf_count_t i = 0; i < got; ++i)
            channels[c][i] = mInterleaved[i * n + c];
    }
    return got;
}

int majorFormatForPath(const std::string& path)
{
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of('/');
    // A dot before the last slash belongs to a folder: "takes.v2/song" has no extension and gives
    // 0, the sign for an unknown type.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return 0;
    const std::string extension = path.substr(dot + 1);
    // Names libsndfile does not list under these spellings.
    if (strcasecmp(extension.c_str(), "aif") == 0) return SF_FORMAT_AIFF;
    if (strcasecmp(extension.c_str(), "oga") == 0) return SF_FORMAT_OGG;
    int count = 0;
    sf_command(nullptr, SFC_GET_FORMAT_MAJOR_COUNT, &count, sizeof(count));
    for (int i = 0; i < count; ++i)
    {
        SF_FORMAT_INFO info{};
        // The field works both ways: the index goes in and the library replaces it with the format
        // code.
        info.format = i;
        sf_command(nullptr, SFC_GET_FORMAT_MAJOR, &info, sizeof(info));
        if (info.extension != nullptr && strcasecmp(info.extension, extension.c_str()) == 0)
            return info.format & SF_FORMAT_TYPEMASK;
    }
    return 0;
}

std::string createTempBeside(const std::string& path, int& fd)
{
    // The same folder means the same file system, without which the later rename would fail.
    // mkstemp writes the name it chose over the X's, and the caller then owns both the open
    // descriptor and the file.
    std::string pattern = path + ".partial-XXXXXX";
    fd = mkstemp(pattern.data());
    if (fd < 0) return "";
    return pattern;
}

AudioWriter::~AudioWriter()
{
    discard();
}

// Closes before deleting and clears both members, so repeated calls do nothing. After a successful
// commit() both are already empty, so the destructor leaves the finished file alone.
void AudioWriter::discard()
{
    if (mFile != nullptr)
    {
        sf_close(mFile);
        mFile = nullptr;
    }
    if (!mTempPath.empty())
    {
        unlink(mTempPath.c_str());
        mTempPath.clear();
    }
}

bool AudioWriter::open(const std::string& path, int channels, int sampleRate, int sourceFormat,
                       std::string& error)
{
    discard();
    const int major = majorFormatForPath(path);
    if (major == 0)
    {
        error = "unknown sound file type for " + path + " (use .wav, .flac, .aiff or .ogg)";
        return false;
    }
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = sampleRate;
    // Keep the input's encoding where possible, else fall back to common ones.
    const int candidates[] = {sourceFormat & SF_FORMAT_SUBMASK, SF_FORMAT_PCM_24, SF_FORMAT_PCM_16,
                              SF_FORMAT_VORBIS, SF_FORMAT_FLOAT};
    bool found = false;
    for (int subtype : candidates)
    {
        // The first encoding that the container accepts wins: a 16-bit source stays 16-bit in
        // .flac, while for .ogg the PCM entries are refused and Vorbis is reached.
        info.format = major | subtype;
        if (sf_format_check(&info))
        {
            found = true;
            break;
        }
    }
    if (!found)
    {
        error = "cannot write " + std::to_string(channels) + " channels at " +
                std::to_string(sampleRate) + " Hz to " + path;
        return false;
    }

    int fd = -1;
    mTempPath = createTempBeside(path, fd);
    if (mTempPath.empty())
    {
        error = "cannot create a file beside " + path + ": " + std::strerror(errno);
        return false;
    }
    // SF_TRUE hands the descriptor to the library, so sf_close() closes it too.
    mFile = sf_open_fd(fd, SFM_WRITE, &info, SF_TRUE);
    if (mFile == nullptr)
    {
        close(fd);
        error = "cannot write " + path + ": " + sf_strerror(nullptr);
        discard();
        return false;
    }
    // Samples beyond full scale are clipped, not wrapped, in integer encodings.
    sf_command(mFile, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    mPath = path;
    mChannels = channels;
    return true;
}

bool AudioWriter::write(const std::vector<std::vector<float>>& channels, int64_t offset,
                        int64_t count, std::string& error)
{
    // Each channel must hold at least offset + count samples, as no bounds are checked here.
    if (count <= 0) return true;
    mInterleaved.resize(static_cast<size_t>(count * mChannels));
    for (int c = 0; c < mChannels; ++c)
        for (int64_t i = 0; i < count; ++i)
            mInterleaved[i * mChannels + c] = channels[c][offset + i];
    if (sf_writef_float(mFile, mInterleaved.data(), count) != count)
    {
        error = "cannot write " + mPath + ": " + sf_strerror(mFile);
        return false;
    }
    return true;
}

bool AudioWriter::commit(std::string& error)
{
    if (mFile == nullptr)
    {
        error = "nothing to write";
        return false;
    }
    sf_write_sync(mFile);
    // Closing can still write header fields such as the length, so a failure here means the file
    // is incomplete and it is thrown away.
    const int closed = sf_close(mFile);
    mFile = nullptr;
    if (closed != 0)
    {
        error = "cannot finish " + mPath;
        discard();
        return false;
    }
    // The member is cleared first because commitTempFile either renames the file or deletes it;
    // discard() must not touch it afterwards.
    const std::string temp = mTempPath;
    mTempPath.clear();
    return commitTempFile(temp, mPath, error);
}

bool commitTempFile(const std::string& temp, const std::string& path, std::string& error)
{
    // mkstemp creates the file readable by its owner only; give it the usual mode.
    const mode_t mask = umask(0);
    // The mask can be read only by setting it, so the old one is put back at once. A mask of 022
    // gives the file mode 0644.
    umask(mask);
    chmod(temp.c_str(), 0666 & ~mask);
    // rename() replaces an existing file in one step, so the target is either the old file or the
    // complete new one.
    if (std::rename(temp.c_str(), path.c_str()) != 0)
    {
        error = "cannot write " + path + ": " + std::strerror(errno);
        unlink(temp.c_str());
        return false;
    }
    return true;
}

} // namespace ZindraTool
