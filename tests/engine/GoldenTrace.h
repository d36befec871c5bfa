#pragma once
// Golden runs for refactors that must not change a single bit.
//
// A run mixes the values of every sample (its output and the state that
// decides the next samples) into an FNV-1a fingerprint of their bit
// patterns. The golden fingerprints live in one file of "name hash" lines,
// which a change to the engine never rewrites. Beside it, a trace file keeps
// a checkpoint every kInterval samples: the fingerprint so far and the
// sample's values. When a fingerprint differs, the trace tells where the run
// first left its golden course (between the last agreeing checkpoint and the
// first disagreeing one) and prints that checkpoint's values, expected and
// got, instead of only the hash.
//
// ZINDRA_UPDATE_GOLDEN=1 (exactly "1") rewrites both files on purpose; the
// test then fails, saying so, so that a rewrite never passes unnoticed.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace ZindraTest
{

// FNV-1a over the bit patterns of doubles.
class Fingerprint
{
public:
    void mix(double v)
    {
        std::uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        mHash = (mHash ^ bits) * 1099511628211ull;
    }
    std::string text() const { return hex(mHash); }
    static std::string hex(std::uint64_t h)
    {
        char line[32];
        std::snprintf(line, sizeof line, "%016llx", static_cast<unsigned long long>(h));
        return line;
    }
    std::uint64_t value() const { return mHash; }

private:
    std::uint64_t mHash = 1469598103934665603ull;
};

// One run: its fingerprint and its checkpoints.
class GoldenTrace
{
public:
    static constexpr std::int64_t kInterval = 4096;

    GoldenTrace(std::string name, std::vector<std::string> valueNames)
        : mName(std::move(name)), mValueNames(std::move(valueNames))
    {
    }

    // The values of one sample, in the order of the value names.
    void sample(std::initializer_list<double> values)
    {
        for (double v : values)
            mPrint.mix(v);
        ++mSamples;
        if (mSamples % kInterval == 0) checkpoint(values);
        mLast.assign(values.begin(), values.end());
    }
    // Values mixed into the fingerprint after the last sample (the pitch
    // graph at the end, a count): the final line of the trace.
    void mix(double v)
    {
        if (!mClosed && mSamples % kInterval != 0) checkpoint(mLast);
        mClosed = true;
        mPrint.mix(v);
    }
    void close()
    {
        if (!mClosed && mSamples % kInterval != 0) checkpoint(mLast);
        mClosed = true;
    }

    const std::string& name() const { return mName; }
    std::string fingerprint() const { return mPrint.text(); }

    // The trace's lines: "name sample hash value..." (sample counts from 1).
    std::string traceText() const
    {
        std::ostringstream out;
        out << "# " << mName;
        for (const std::string& v : mValueNames)
            out << ' ' << v;
        out << '\n';
        for (const Checkpoint& c : mCheckpoints)
        {
            out << mName << ' ' << c.mSamples << ' ' << Fingerprint::hex(c.mHash);
            for (double v : c.mValues)
                out << ' ' << exact(v);
            out << '\n';
        }
        return out.str();
    }

    // Where this run leaves the golden trace's lines of its name.
    std::string divergence(const std::vector<std::string>& golden) const
    {
        std::ostringstream report;
        std::int64_t agreed = 0;
        for (std::size_t i = 0; i < mCheckpoints.size(); ++i)
        {
            const Checkpoint& c = mCheckpoints[i];
            if (i >= golden.size())
            {
                report << mName << ": the golden trace ends at sample " << agreed
                       << "; this run goes on to " << mSamples;
                return report.str();
            }
            std::istringstream line(golden[i]);
            std::string name, hash;
            std::int64_t samples = 0;
            line >> name >> samples >> hash;
            std::vector<double> values;
            std::string v;
            while (line >> v)
                values.push_back(std::strtod(v.c_str(), nullptr));
            if (samples == c.mSamples && hash == Fingerprint::hex(c.mHash))
            {
                agreed = samples;
                continue;
            }
            report << mName << ": identical through sample " << agreed
                   << "; the first diverging sample lies in " << agreed + 1 << " ... " << c.mSamples
                   << ". At sample " << c.mSamples << " (golden at " << samples << "):";
            bool differ = false;
            for (std::size_t k = 0; k < mValueNames.size(); ++k)
            {
                const double expected = k < values.size() ? values[k] : 0.0;
                const double got = k < c.mValues.size() ? c.mValues[k] : 0.0;
                const bool d = std::memcmp(&expected, &got, sizeof got) != 0;
                differ = differ || d;
                report << "\n  " << mValueNames[k] << ": expected " << exact(expected) << ", got "
                       << exact(got) << (d ? "  <-- differs" : "");
            }
            if (!differ)
                report << "\n  (these values agree again: the difference arose and died away "
                          "inside the stretch)";
            return report.str();
        }
        report << mName << ": every sample agrees with the golden trace (" << mSamples
               << " samples); only the values mixed in after them differ";
        return report.str();
    }

private:
    struct Checkpoint
    {
        std::int64_t mSamples;
        std::uint64_t mHash;
        std::vector<double> mValues;
    };

    template <typename Values> void checkpoint(const Values& values)
    {
        mCheckpoints.push_back({mSamples, mPrint.value(), {values.begin(), values.end()}});
    }
    static std::string exact(double v)
    {
        char text[40];
        std::snprintf(text, sizeof text, "%.17g", v);
        return text;
    }

    std::string mName;
    std::vector<std::string> mValueNames;
    Fingerprint mPrint;
    std::int64_t mSamples = 0;
    std::vector<double> mLast;
    std::vector<Checkpoint> mCheckpoints;
    bool mClosed = false;
};

// True when the golden files are to be rewritten: ZINDRA_UPDATE_GOLDEN=1.
inline bool updatingGolden()
{
    const char* v = std::getenv("ZINDRA_UPDATE_GOLDEN");
    return v != nullptr && std::strcmp(v, "1") == 0;
}

inline std::string readWhole(const std::string& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The trace file's lines for one run, comments left out.
inline std::vector<std::string> traceLines(const std::string& text, const std::string& name)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, name.size() + 1, name + " ") == 0) lines.push_back(line);
    return lines;
}

// Rewrites the trace file from these runs (ZINDRA_UPDATE_GOLDEN=1 only).
inline void writeTrace(const std::string& tracePath, const std::vector<GoldenTrace>& runs)
{
    std::ofstream out(tracePath);
    for (const GoldenTrace& run : runs)
        out << run.traceText();
}

// Compares each run's fingerprint with the golden "name hash" lines read by
// the caller; on a mismatch, reports where the run leaves the trace file.
inline void expectGolden(const std::map<std::string, std::string>& golden,
                         const std::string& goldenPath, const std::string& tracePath,
                         const std::vector<GoldenTrace>& runs)
{
    const std::string trace = readWhole(tracePath);
    for (const GoldenTrace& run : runs)
    {
        const auto it = golden.find(run.name());
        if (it == golden.end())
        {
            ADD_FAILURE() << run.name() << " missing from " << goldenPath;
            continue;
        }
        if (run.fingerprint() == it->second) continue;
        ADD_FAILURE() << run.name() << ": fingerprint " << run.fingerprint() << ", golden "
                      << it->second << "\n"
                      << run.divergence(traceLines(trace, run.name()));
    }
}

} // namespace ZindraTest
