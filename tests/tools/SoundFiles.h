// Writing and reading small sound files for the tests, and a scratch folder per test.
#pragma once

#include <dirent.h>
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace sound
{

// Sound is kept in memory as one float vector per channel, while libsndfile reads and writes
// frames with their channels interleaved, so write() and read() convert between the two layouts.
// The length comes from the first channel, and write() indexes the others up to it, so they must
// be at least as long. Tests fill channels with sine() and take their paths from a ScratchFolder,
// which deletes its contents when it goes out of scope.
struct Sound
{
    int rate = 0;
    std::vector<std::vector<float>> channels;
    size_t frames() const { return channels.empty() ? 0 : channels[0].size(); }
};

inline bool write(const std::string& path, const Sound& s,
                  int format = SF_FORMAT_WAV | SF_FORMAT_FLOAT)
{
    SF_INFO info{};
    info.channels = static_cast<int>(s.channels.size());
    info.samplerate = s.rate;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) return false;
    std::vector<float> interleaved(s.frames() * s.channels.size());
    for (size_t i = 0; i < s.frames(); ++i)
        for (size_t c = 0; c < s.channels.size(); ++c)
            interleaved[i * s.channels.size() + c] = s.channels[c][i];
    sf_writef_float(file, interleaved.data(), static_cast<sf_count_t>(s.frames()));
    // Closing flushes what is still buffered, and sf_close gives 0 on success, so its result
    // decides the return value.
    return sf_close(file) == 0;
}

inline Sound read(const std::string& path)
{
    Sound s;
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    // A file that cannot be opened gives an empty Sound: rate 0, no channels, and so 0 frames.
    if (file == nullptr) return s;
    std::vector<float> interleaved(static_cast<size_t>(info.frames * info.channels));
    sf_readf_float(file, interleaved.data(), info.frames);
    sf_close(file);
    s.rate = info.samplerate;
    s.channels.assign(static_cast<size_t>(info.channels),
                      std::vector<float>(static_cast<size_t>(info.frames)));
    for (sf_count_t i = 0; i < info.frames; ++i)
        for (int c = 0; c < info.channels; ++c)
            s.channels[c][i] = interleaved[i * info.channels + c];
    return s;
}

inline std::vector<float> sine(double hz, double amplitude, int rate, size_t frames)
{
    std::vector<float> out(frames);
    for (size_t i = 0; i < frames; ++i)
        out[i] = static_cast<float>(amplitude * std::sin(2.0 * M_PI * hz * double(i) / rate));
    return out;
}

// A fresh folder under the system's temporary folder, removed with its files at the end.
class ScratchFolder
{
public:
    ScratchFolder()
    {
        std::string pattern = "/tmp/zindra-test-XXXXXX";
        // mkdtemp overwrites the six X's in place, so the pattern holds the real folder name
        // afterwards.
        if (mkdtemp(pattern.data()) != nullptr) mPath = pattern;
    }
    ~ScratchFolder()
    {
        // rmdir removes a folder only when it is empty, so the files go first.
        for (const std::string& name : names())
            unlink((mPath + "/" + name).c_str());
        rmdir(mPath.c_str());
    }
    std::string path(const std::string& name) const { return mPath + "/" + name; }
    // The names in the folder, without "." and "..".
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        if (DIR* dir = opendir(mPath.c_str()))
        {
            while (dirent* entry = readdir(dir))
            {
                const std::string name = entry->d_name;
                if (name != "." && name != "..") out.push_back(name);
            }
            closedir(dir);
        }
        return out;
    }

private:
    std::string mPath;
};

} // namespace sound
