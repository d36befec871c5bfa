/*
 * Turns sound files into blocks of float samples, one vector per channel, and turns such blocks
 * back into files. A reader is opened first, may then be narrowed to one channel, and is read
 * block by block while it counts frames, so that the count can be held against the header's length
 * at the end. A writer picks container and encoding at open(), interleaves blocks into a temporary
 * file, and puts that file in place at commit(); until then discard() drops it. The free functions
 * below supply both classes with the type table lookups and the life cycle of temporary files,
 * which are registered with InterruptCleanup while they exist.
 */
#include "tools/zindra/AudioFile.h"

#include "tools/zindra/InterruptCleanup.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace ZindraTool
{

namespace
{

// The types the writer names itself, first the one a name without extension gets.
// (libsndfile knows more containers by extension; majorFormatForPath() finds those.)
constexpr SoundFileType kTypes[] = {
    {"wav", "wav", SF_FORMAT_WAV, 0, false},
    {"flac", "flac", SF_FORMAT_FLAC, 0, false},
    {"aiff", "aiff aif", SF_FORMAT_AIFF, 0, false},
    {"ogg", "ogg oga", SF_FORMAT_OGG, SF_FORMAT_VORBIS, true},
    {"opus", "opus", SF_FORMAT_OGG, SF_FORMAT_OPUS, true},
    {"mp3", "mp3", SF_FORMAT_MPEG, SF_FORMAT_MPEG_LAYER_III, true},
};

// The text after the last dot of the last path component, in the case it was written. "x.tar.wav"
// gives "wav"; "a.b/c" gives "" because its dot stands before the slash.
std::string extensionOf(const std::string& path)
{
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    return path.substr(dot + 1);
}

// Compares without regard to ASCII case by lowering `word` alone, so `words` must already be lower
// case. An empty word matches nothing.
bool listed(const char* words, const std::string& word)
{
    // The padding makes only whole words match: " aif " is found in " aiff aif ", " ai " is not.
    const std::string list = std::string(" ") + words + " ";
    std::string lower;
    for (char c : word)
        lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return !lower.empty() && list.find(" " + lower + " ") != std::string::npos;
}

bool writeAllTo(int fd, const char* data, size_t size)
{
    while (size > 0)
    {
        // write() may take fewer bytes than offered, as a pipe often does, so the loop goes on
        // from where it stopped.
        const ssize_t wrote = ::write(fd, data, size);
        if (wrote < 0 && errno == EINTR) continue;
        // A result of 0 counts as failure too; repeating it could loop without end.
        if (wrote <= 0) return false;
        data += wrote;
        size -= static_cast<size_t>(wrote);
    }
    return true;
}

// The length a file's header gives. libsndfile shortens the length of a file whose sound
// data ends before its header says to what is there, and notes both in its log: "data :
// 264600 (should be 56)" (WAV and its kin), "SSND : ..." (AIFF). The header's figure, in
// frames of the file's sample size; the corrected length when the log notes nothing.
int64_t headerFrames(SNDFILE* file, const SF_INFO& info)
{
    // Bytes per sample of one channel, needed to turn the byte count in the log into frames.
    int bytes = 0;
    switch (info.format & SF_FORMAT_SUBMASK)
    {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
        bytes = 1;
        break;
    case SF_FORMAT_PCM_16:
        bytes = 2;
        break;
    case SF_FORMAT_PCM_24:
        bytes = 3;
        break;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
        bytes = 4;
        break;
    case SF_FORMAT_DOUBLE:
        bytes = 8;
        break;
    default:
        return info.frames; // compressed data: no fixed frame size
    }
    char log[8192] = {};
    sf_command(file, SFC_GET_LOG_INFO, log, sizeof(log));
    // The leading newline ties the chunk name to the start of a log line.
    for (const char* chunk : {"\ndata : ", "\nSSND : "})
    {
        const char* at = std::strstr(log, chunk);
        if (at == nullptr) continue;
        char* end = nullptr;
        const long long said = std::strtoll(at + std::strlen(chunk), &end, 10);
        // Only a number followed directly by this remark was corrected by libsndfile; otherwise
        // info.frames already stands for the header's length.
        if (end == nullptr || std::strncmp(end, " (should be ", 12) != 0) continue;
        // Writers that stream (to a pipe) put the largest size there: no length at all.
        if (said >= 0xFFFFF000LL || (said >= 0x7FFFF000LL && said <= 0x7FFFFFFFLL)) continue;
        // 264600 bytes of 16-bit stereo are 264600 / (2 * 2) = 66150 frames. The channel count
        // must not be 0, which open() checks before it calls this.
        const int64_t frames = said / (int64_t(bytes) * info.channels);
        // The result is never below the frames present, so a plain comparison with info.frames
        // shows a shortened file.
        return std::max<int64_t>(frames, info.frames);
    }
    return info.frames;
}

} // namespace

AudioReader::~AudioReader()
{
    // For standard input this also closes the descriptor, and with it goes the last hold on the
    // unlinked temporary file.
    if (mFile != nullptr) sf_close(mFile);
}

bool AudioReader::open(const std::string& path, std::string& error)
{
    mPath = path == "-" ? "standard input" : path;
    // sf_open() wants the format field to be 0 when reading a file that describes itself, so
    // values from an earlier open must go.
    mInfo = SF_INFO{};
    mRead = 0;
    mEnded = false;
    // A channel chosen earlier is forgotten: pickChannel() belongs after open().
    mPicked = -1;
    if (path == "-")
    {
        // libsndfile reads some types only from a file it can seek in (FLAC loses sync on
        // a pipe): standard input goes into an unnamed temporary file first, which
        // vanishes with the program however it ends.
        const char* tmp = std::getenv("TMPDIR");
        std::string spool =
            std::string(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/zindra-stdin-XXXXXX";
        const int fd = mkstemp(spool.data());
        if (fd < 0)
        {
            error = "cannot keep standard input in " + spool + ": " + std::strerror(errno);
            return false;
        }
        // The name goes at once, while the open descriptor keeps the data reachable until it is
        // closed.
        unlink(spool.c_str());
        bool copied = true;
        char buffer[1 << 16];
        // A read of 0 bytes is the end of the input and leaves `copied` true; a read error or a
        // failed write clears it and ends the loop.
        for (ssize_t got; copied && (got = ::read(STDIN_FILENO, buffer, sizeof(buffer))) != 0;)
        {
            if (got < 0 && errno == EINTR) continue;
            copied = got > 0 && writeAllTo(fd, buffer, static_cast<size_t>(got));
        }
        // Copying left the file position at the end, and libsndfile starts reading where the
        // descriptor stands.
        if (!copied || lseek(fd, 0, SEEK_SET) != 0)
        {
            error = "cannot read standard input: " + std::string(std::strerror(errno));
            close(fd);
            return false;
        }
        // SF_TRUE hands the descriptor over, so that sf_close() closes it as well.
        mFile = sf_open_fd(fd, SFM_READ, &mInfo, SF_TRUE);
        if (mFile == nullptr) close(fd);
        mExactLength = true;
    }
    else
    {
        struct stat info
        {
        };
        // A readable folder would pass the access() test below, so it is refused here with a
        // message of its own.
        if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        {
            error = path + " is a folder, not a sound file";
            return false;
        }
        if (access(path.c_str(), R_OK) != 0)
        {
            error = "cannot read " + path + ": " + std::strerror(errno);
            return false;
        }
        mFile = sf_open(path.c_str(), SFM_READ, &mInfo);
        // MP3 headers rarely give the exact length; a FIFO has no length at all.
        mExactLength =
            S_ISREG(info.st_mode) && (mInfo.format & SF_FORMAT_TYPEMASK) != SF_FORMAT_MPEG;
    }
    // Without a file handle, sf_strerror() gives the reason the last open failed.
    if (mFile == nullptr)
    {
        error = "cannot read " + mPath + " as a sound file: " + sf_strerror(nullptr);
        return false;
    }
    // Later code divides by both values: headerFrames() by the channels, cutShortMessage() by the
    // sample rate.
    if (mInfo.channels < 1 || mInfo.samplerate < 1)
    {
        error = mPath + " has no usable audio";
        return false;
    }
    mHeaderFrames = mExactLength ? headerFrames(mFile, mInfo) : mInfo.frames;
    return true;
}

bool AudioReader::pickChannel(int channel, std::string& error)
{
    const int count = mInfo.channels;
    if (channel > count)
    {
        error = "--channel " + std::to_string(channel) + ": " + mPath +
                (count == 1 ? " has 1 channel"
                            : " has " + std::to_string(count) + " channels (1 to " +
                                  std::to_string(count) + ")");
        return false;
    }
    if (channel == 0 && count > 2)
    {
        error = mPath + " has " + std::to_string(count) +
                " channels, and the effect takes one or two: pick one with --channel N (1 to " +
                std::to_string(count) + ")";
        return false;
    }
    // Channel 2 becomes index 1, and 0 becomes -1, which read() and channels() take as all
    // channels.
    mPicked = channel - 1;
    return true;
}

int64_t AudioReader::read(std::vector<std::vector<float>>& channels, int64_t count)
{
    const int n = mInfo.channels;
    mInterleaved.resize(static_cast<size_t>(count * n));
    const sf_count_t got = sf_readf_float(mFile, mInterleaved.data(), count);
    // A short read means either the end of the file or an error, and only sf_error() tells them
    // apart.
    if (got < count && sf_error(mFile) != SF_ERR_NO_ERROR) return -1;
    mRead += got;
    // Reaching the end shows only in a read that falls short. A file of 1000 frames read in blocks
    // of 500 sets this on the third call, which returns 0.
    mEnded = mEnded || got < count;
    const int out = mPicked >= 0 ? 1 : n;
    channels.resize(static_cast<size_t>(out));
    for (int c = 0; c < out; ++c)
    {
        const int from = mPicked >= 0 ? mPicked : c;
        // Sized for the full request even when fewer frames came; only the first `got` samples are
        // filled by this call.
        channels[c].resize(static_cast<size_t>(count));
        // Frame i of channel `from` sits at i * n + from: in stereo, frame 3 of the second channel
        // is sample 3 * 2 + 1 = 7.
        for (sf_count_t i = 0; i < got; ++i)
            channels[c][i] = mInterleaved[i * n + from];
    }
    return got;
}

bool AudioReader::cutShort() const
{
    // The first case is known right after open(). The second needs mEnded, since a file still
    // being read has mRead below its length as a matter of course.
    return mExactLength && (mHeaderFrames > mInfo.frames || (mEnded && mRead < mInfo.frames));
}

std::string AudioReader::cutShortMessage() const
{
    const int64_t held = mEnded ? mRead : mInfo.frames;
    const int64_t promised = std::max(mHeaderFrames, mInfo.frames);
    const auto length = [&](int64_t frames)
    {
        // Fractions of a second are dropped: 66150 frames at 44100 Hz are 1.5 s and show as
        // 0:00:01, and 3725 s show as 1:02:05.
        const int64_t seconds = static_cast<int64_t>(double(frames) / mInfo.samplerate);
        char text[64];
        std::snprintf(text, sizeof(text), "%lld frames (%lld:%02lld:%02lld)",
                      static_cast<long long>(frames), static_cast<long long>(seconds / 3600),
                      static_cast<long long>(seconds / 60 % 60),
                      static_cast<long long>(seconds % 60));
        return std::string(text);
    };
    return mPath + " holds " + length(held) + ", but its header says " + length(promised) +
           ": the file is cut short";
}

const SoundFileType* soundFileTypeFor(const std::string& path, const std::string& type)
{
    // A given type wins over the extension and is compared with the name alone, so "aif" works as
    // an extension but not as a type. The pointer returned refers to the constant table and stays
    // valid.
    for (const SoundFileType& entry : kTypes)
        if (type.empty() ? listed(entry.extensions, extensionOf(path)) : listed(entry.name, type))
            return &entry;
    return nullptr;
}

std::string soundFileTypeList()
{
    std::string list;
    const size_t count = sizeof(kTypes) / sizeof(kTypes[0]);
    for (size_t i = 0; i < count; ++i)
        list += std::string(i == 0 ? "." : i + 1 == count ? " or ." : ", .") + kTypes[i].name;
    return list;
}

int majorFormatForPath(const std::string& path)
{
    // The own table comes first; libsndfile's list is asked only for extensions it lacks.
    if (const SoundFileType* type = soundFileTypeFor(path)) return type->major;
    const std::string extension = extensionOf(path);
    if (extension.empty()) return 0;
    int count = 0;
    sf_command(nullptr, SFC_GET_FORMAT_MAJOR_COUNT, &count, sizeof(count));
    for (int i = 0; i < count; ++i)
    {
        SF_FORMAT_INFO info{};
        // The field works both ways: it carries the index into the query and comes back holding
        // the format.
        info.format = i;
        sf_command(nullptr, SFC_GET_FORMAT_MAJOR, &info, sizeof(info));
        if (info.extension != nullptr && strcasecmp(info.extension, extension.c_str()) == 0)
            return info.format & SF_FORMAT_TYPEMASK;
    }
    return 0;
}

std::string writeTarget(const std::string& path)
{
    struct stat info
    {
    };
    // lstat() looks at the link itself, where stat() would follow it. A path that does not exist
    // yet is returned as it is.
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    char resolved[PATH_MAX];
    // Renaming over a link would replace the link, hence the resolved path. If it cannot be
    // resolved, the path given is used.
    return realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
}

bool sameFile(const std::string& a, const std::string& b)
{
    struct stat first
    {
    }, second{};
    // "-" means a standard stream here, so it is never looked up as a file name.
    if (a == "-" || b == "-") return false;
    if (stat(a.c_str(), &first) != 0 || stat(b.c_str(), &second) != 0) return false;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

std::string createTempBeside(const std::string& path, int& fd)
{
    // The same folder means the same file system, which rename() needs to replace the target in
    // one step.
    std::string pattern = path + ".partial-XXXXXX";
    // An interruption now waits until the file is registered for removal.
    const InterruptCleanup::Deferred deferred;
    // mkstemp() fills in the X's in place, so `pattern` then holds the real name. The open
    // descriptor is the caller's to close or hand on.
    fd = mkstemp(pattern.data());
    if (fd < 0) return "";
    if (!InterruptCleanup::add(pattern))
        std::fprintf(stderr, "zindra: warning: %s would stay after an interruption\n",
                     pattern.c_str());
    return pattern;
}

void removeTempFile(const std::string& temp)
{
    // Unlinking comes before unregistering, so an interruption between the two still finds the
    // file registered.
    unlink(temp.c_str());
    InterruptCleanup::remove(temp);
}

bool commitTempFile(const std::string& temp, const std::string& path, std::string& error)
{
    // mkstemp creates the file readable by its owner only; give it the usual mode.
    const mode_t mask = umask(0);
    // umask() can be read only by setting it, so the old value is put back at once. With a mask of
    // 022 the file gets mode 0644.
    umask(mask);
    chmod(temp.c_str(), 0666 & ~mask);
    // Until this call an existing target keeps its old content, and a failure leaves it untouched.
    if (std::rename(temp.c_str(), path.c_str()) != 0)
    {
        error = "cannot write " + path + ": " + std::strerror(errno);
        removeTempFile(temp);
        return false;
    }
    // The temporary name is gone after the rename, so nothing is left to remove under it.
    InterruptCleanup::remove(temp);
    return true;
}

AudioWriter::~AudioWriter()
{
    discard();
}

// Gives up an unfinished file: closes it before removing it, and clears both members, so a second
// call does nothing. A non-empty mTempPath means this writer still owns a temporary file.
void AudioWriter::discard()
{
    if (mFile != nullptr)
    {
        sf_close(mFile);
        mFile = nullptr;
    }
    if (!mTempPath.empty())
    {
        removeTempFile(mTempPath);
        mTempPath.clear();
    }
}

bool AudioWriter::open(const std::string& path, int channels, int sampleRate, int sourceFormat,
                       std::string& error)
{
    // Output opened earlier and never committed is dropped before a new one starts.
    discard();
    mToStdout = path == "-";
    mPath = mToStdout ? "standard output" : path;
    const SoundFileType* type = soundFileTypeFor(path, mType);
    if (!mType.empty() && type == nullptr)
    {
        error = "unknown --type '" + mType + "' (use " + soundFileTypeList() + " without the dot)";
        return false;
    }
    const int major = type != nullptr ? type->major : majorFormatForPath(path);
    if (major == 0)
    {
        error = mToStdout ? "writing to standard output needs --type (wav or flac)"
                          : "unknown sound file type for " + path + " (use " + soundFileTypeList() +
                                ", or --type)";
        return false;
    }
    // A negative quality means none was asked for. A type known only to libsndfile has no entry
    // here and is refused along with the lossless ones.
    if (mQuality >= 0.0 && (type == nullptr || !type->hasQuality))
    {
        error = "--quality applies to Ogg Vorbis, Opus and MP3 output, not to " + mPath;
        return false;
    }
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = sampleRate;
    // Keep the input's encoding where possible, else fall back to common ones.
    const int source = sourceFormat & SF_FORMAT_SUBMASK;
    const int fixed = type != nullptr ? type->subtype : 0;
    // Tried in order. A 16-bit WAV source stays PCM_16 in FLAC; a float source, which FLAC cannot
    // hold, becomes PCM_24. A type with an encoding of its own starts with that one instead of the
    // source's.
    const int candidates[] = {fixed != 0 ? fixed : source, SF_FORMAT_PCM_24, SF_FORMAT_PCM_16,
                              SF_FORMAT_FLOAT};
    bool found = false;
    for (int subtype : candidates)
    {
        info.format = major | subtype;
        // The check covers channel count and sample rate as well as the pairing of container and
        // encoding.
        if (sf_format_check(&info))
        {
            found = true;
            break;
        }
    }
    // Tested before the general failure below, so that the message can name the rates Opus takes.
    if (fixed == SF_FORMAT_OPUS && sampleRate != 8000 && sampleRate != 12000 &&
        sampleRate != 16000 && sampleRate != 24000 && sampleRate != 48000)
    {
        error = "Opus takes 8000, 12000, 16000, 24000 or 48000 Hz, not " +
                std::to_string(sampleRate) + " Hz: add --rate 48000";
        return false;
    }
    if (!found)
    {
        error = "cannot write " + std::to_string(channels) + " channels at " +
                std::to_string(sampleRate) + " Hz to " + mPath;
        return false;
    }

    // Standard output gets the file when it is complete, from a temporary file: WAV and
    // AIFF headers are written last, which a pipe cannot take back.
    std::string where;
    if (mToStdout)
    {
        const char* tmp = std::getenv("TMPDIR");
        where = std::string(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/zindra-stdout";
    }
    else
        where = writeTarget(path);
    int fd = -1;
    mTempPath = createTempBeside(where, fd);
    if (mTempPath.empty())
    {
        error = "cannot create a file beside " + mPath + ": " + std::strerror(errno);
        return false;
    }
    // From here the descriptor belongs to libsndfile, and closing mFile closes it.
    mFile = sf_open_fd(fd, SFM_WRITE, &info, SF_TRUE);
    if (mFile == nullptr)
    {
        close(fd);
        error = "cannot write " + mPath + ": " + sf_strerror(nullptr);
        discard();
        return false;
    }
    // Samples beyond full scale are clipped, not wrapped, in integer encodings.
    sf_command(mFile, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    if (mQuality >= 0.0)
    {
        // libsndfile's quality runs from 0 (smallest file) to 1 (best sound).
        double level = mQuality / 10.0;
        sf_command(mFile, SFC_SET_VBR_ENCODING_QUALITY, &level, sizeof(level));
    }
    mTarget = where;
    mChannels = channels;
    return true;
}

bool AudioWriter::write(const std::vector<std::vector<float>>& channels, int64_t offset,
                        int64_t count, std::string& error)
{
    // An empty block is a success and touches neither the buffer nor the file.
    if (count <= 0) return true;
    mInterleaved.resize(static_cast<size_t>(count * mChannels));
    // Each of the mChannels vectors must hold at least offset + count samples. With stereo and
    // offset 100, slot 3 * 2 + 1 = 7 takes channels[1][103].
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
    // Closing writes the final header, so its result decides whether the file is complete. The
    // pointer is cleared next, or discard() would close the file twice.
    const int closed = sf_close(mFile);
    mFile = nullptr;
    if (closed != 0)
    {
        error = "cannot finish " + mPath;
        discard();
        return false;
    }
    if (!mToStdout)
    {
        // commitTempFile() renames or removes the file whatever happens, so ownership is given up
        // first and the destructor leaves that name alone.
        const std::string temp = mTempPath;
        mTempPath.clear();
        return commitTempFile(temp, mTarget, error);
    }
    // sf_close() closed the descriptor used for writing, so the finished file is opened anew for
    // the copy.
    const int fd = ::open(mTempPath.c_str(), O_RDONLY);
    bool copied = fd >= 0;
    char buffer[1 << 16];
    for (ssize_t got; copied && (got = ::read(fd, buffer, sizeof(buffer))) != 0;)
    {
        if (got < 0 && errno == EINTR) continue;
        copied = got > 0 && writeAllTo(STDOUT_FILENO, buffer, static_cast<size_t>(got));
    }
    if (fd >= 0) close(fd);
    if (!copied) error = "cannot write to standard output: " + std::string(std::strerror(errno));
    // The copy is done or has failed; either way the temporary file is no longer needed.
    discard();
    return copied;
}

} // namespace ZindraTool
