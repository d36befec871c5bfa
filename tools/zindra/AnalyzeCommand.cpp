// zindra analyze: an intonation report of a sung take, with no correction. The take is
// streamed through aubio's pitch detector block by block (so memory follows the pitch
// track, a few bytes per 5.8 ms, never the file), its notes are found and measured
// (Intonation.h), and the report goes to the terminal as a table or as JSON, to a CSV
// file and to a plot. With --compare the corrected take is measured over the same notes,
// moved by the latency the plug-in reports.
#include "core/ZindraScales.h"
#include "tools/zindra/AudioFile.h"
#include "tools/zindra/Commands.h"
#include "tools/zindra/Intonation.h"
#include "tools/zindra/PitchPlot.h"
#include "tools/zindra/PluginFormat.h"
#include "tools/zindra/ProgressBar.h"
#include "tools/zindra/RateConverter.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>

namespace ZindraTool
{

namespace
{

// The most frames one read may return. readTakes reads both takes in steps of this size and pairs
// their blocks sample by sample.
constexpr int64_t kBlock = 4096;

// A sound file as one channel (the average of its channels), at its own rate or converted.
class MonoSource
{
public:
    // A rate of 0 keeps the file's own rate; any other rate makes read() deliver frames at that
    // rate. On failure `error` holds the reason and the source must not be read.
    bool open(const std::string& path, double rate, int channel, std::string& error)
    {
        if (!mReader.open(path, error) || !mReader.pickChannel(channel, error)) return false;
        if (mReader.cutShort())
        {
            error = mReader.cutShortMessage();
            return false;
        }
        mPath = path;
        // Rates are compared as whole hertz, so a file at 44100 asked for at 44100 is read
        // directly, while one at 48000 goes through the converter. From here on, whether
        // mConverter is set decides where read() takes its frames.
        if (rate > 0.0 && std::lround(rate) != std::lround(mReader.sampleRate()))
        {
            mConverter = std::make_unique<RateConverter>();
            if (!mConverter->setup(mReader, rate, error)) return false;
        }
        return true;
    }
    // The rate of the file itself, even when read() delivers converted frames. headerFrames()
    // counts in the same unit, so dividing one by the other gives seconds; frames counted from a
    // converted read() must not be divided by this rate.
    double fileRate() const { return mReader.sampleRate(); }
    int64_t headerFrames() const { return mReader.frames(); }
    // The file ended before its header said.
    bool cutShort() const { return mReader.cutShort(); }
    std::string cutShortMessage() const { return mReader.cutShortMessage(); }
    // Up to kBlock frames into `mono`; the count, 0 at the end, -1 on a read error.
    int64_t read(std::vector<float>& mono)
    {
        const int64_t got =
            mConverter ? mConverter->read(mChannels, kBlock) : mReader.read(mChannels, kBlock);
        // At the end or on an error `mono` keeps the previous block, so a caller has to go by the
        // returned count and not by the vector's size.
        if (got <= 0) return got;
        mono.assign(static_cast<size_t>(got), 0.0f);
        // Averaging instead of summing keeps the mix within the range of its channels: with two
        // channels each is scaled by 0.5, so 0.8 and 0.4 give 0.6.
        const float scale = 1.0f / static_cast<float>(mChannels.size());
        for (const auto& channel : mChannels)
            for (int64_t i = 0; i < got; ++i)
                mono[i] += channel[i] * scale;
        return got;
    }
    const std::string& path() const { return mPath; }

private:
    // Declared before mConverter, and so destroyed after it, because the converter is set up on
    // this reader.
    AudioReader mReader;
    std::unique_ptr<RateConverter> mConverter;
    std::vector<std::vector<float>> mChannels;
    std::string mPath;
};

// The latency the plug-in reports at `rate`; -1 with a reason when it cannot be loaded.
int64_t pluginLatency(const Options& options, double rate, std::string& error)
{
    std::string path;
    const std::unique_ptr<PluginHost> host = openPlugin(options, rate, 512, path, error);
    // The host has to be resumed before its latency is asked for, and it is suspended again below
    // before it is destroyed.
    if (!host || !host->resume(error)) return -1;
    // A negative report counts as no latency, which leaves -1 free to mean failure for the caller.
    const int64_t latency = std::max(host->latency(), 0);
    host->suspend();
    return latency;
}

// Both takes through their pitch trackers side by side. The corrected take lags the take by
// the plug-in's latency unless it was written with the latency removed: of the two lags,
// the one at which the two takes' levels agree better (the correlation of their energy
// envelopes) is taken. The waveforms themselves cannot tell: the correction moves their
// phases, so that their correlation at either lag says little.
struct Takes
{
    std::unique_ptr<PitchTrack> take;
    // Null when there is nothing to compare with; writePlot hands that null on to the plot.
    std::unique_ptr<PitchTrack> corrected;
    // Length of the take, from the frames actually read and not from its header.
    double seconds = 0.0;
    int64_t lag = 0; // samples by which the corrected take lags
};

// False with "IN holds no audio", and what its header promised when it promised some.
bool noAudio(const MonoSource& source, std::string& error)
{
    // The result is false in every case, so that a caller can fill in the error and return in one
    // statement.
    error = source.path() + " holds no audio";
    const int64_t promised = source.headerFrames();
    if (promised > 0)
    {
        // Whole seconds, split into hours, minutes and seconds below: 9702000 frames at 44100 Hz
        // are 220 s, shown as 0:03:40.
        const int64_t seconds = static_cast<int64_t>(double(promised) / source.fileRate());
        char length[80];
        std::snprintf(length, sizeof(length), " (its header promises %lld:%02lld:%02lld)",
                      static_cast<long long>(seconds / 3600),
                      static_cast<long long>(seconds / 60 % 60),
                      static_cast<long long>(seconds % 60));
        error += length;
    }
    return false;
}

// A signal's energy, smoothed over about a millisecond: enough to follow onsets and gaps
// to within the latency, too slow to follow the waveform.
class EnergyEnvelope
{
public:
    // The weight of a one-pole smoother with a time constant of one millisecond. At 48000 Hz that
    // is 48 samples and a weight of about 0.0206, so 48 samples after a step the level has covered
    // about 63 % of it.
    explicit EnergyEnvelope(double rate) : mWeight(1.0 - std::exp(-1000.0 / rate)) {}
    // The level carries over from one call to the next, so a signal's blocks must come in order
    // and each just once, and each signal needs an envelope of its own. A count of 0 empties `out`
    // and leaves the level alone.
    void follow(const std::vector<float>& in, int64_t count, std::vector<float>& out)
    {
        out.resize(static_cast<size_t>(count));
        for (int64_t i = 0; i < count; ++i)
        {
            mLevel += mWeight * (double(in[i]) * in[i] - mLevel);
            out[i] = static_cast<float>(mLevel);
        }
    }

private:
    double mWeight;
    double mLevel = 0.0;
};

// Reads both sources to their ends in step, pushes each block into its pitch tracker and, where
// there is a latency to decide on, sums two products of the envelopes, one for each possible lag.
// The takes may differ in length: one that has ended adds no samples while the other is read on.
// Without a corrected take only the tracking remains and the lag is 0.
bool readTakes(MonoSource& take, MonoSource* corrected, int64_t latency, Takes& out,
               std::string& error)
{
    const double rate = take.fileRate();
    // One rate serves both envelopes because the corrected take is opened at the take's rate.
    EnergyEnvelope takeLevel(rate), correctedLevel(rate);
    std::vector<float> ea, eb;
    out.take = std::make_unique<PitchTrack>(rate);
    if (corrected != nullptr) out.corrected = std::make_unique<PitchTrack>(rate);
    std::vector<float> a, b;
    // The take's envelope over its last `latency` samples before the current block, for the
    // lagged product.
    std::vector<float> history(static_cast<size_t>(std::max<int64_t>(latency, 0)), 0.0f);
    std::vector<float> joined;
    double atZero = 0.0, atLatency = 0.0;
    int64_t frames = 0, correctedFrames = 0;
    // With no corrected take its side counts as finished from the start, so the loop ends with the
    // take alone.
    bool takeDone = false, correctedDone = corrected == nullptr;
    ProgressBar progress("detecting pitch", take.headerFrames(), ProgressBar::stderrIsTerminal());
    while (!takeDone || !correctedDone)
    {
        progress.update(frames);
        int64_t gotA = 0, gotB = 0;
        if (!takeDone)
        {
            gotA = take.read(a);
            if (gotA < 0)
            {
                error = "cannot read " + take.path();
                return false;
            }
            takeDone = gotA == 0;
            // Asked again here although open() asked already: that was before any frame was read,
            // and a file can turn out to be shorter than promised only once its data runs out.
            if (takeDone && take.cutShort())
            {
                error = take.cutShortMessage();
                return false;
            }
            out.take->push(a.data(), static_cast<size_t>(gotA));
            frames += gotA;
        }
        if (!correctedDone)
        {
            gotB = corrected->read(b);
            if (gotB < 0)
            {
                error = "cannot read " + corrected->path();
                return false;
            }
            correctedDone = gotB == 0;
            if (correctedDone && corrected->cutShort())
            {
                error = corrected->cutShortMessage();
                return false;
            }
            out.corrected->push(b.data(), static_cast<size_t>(gotB));
            correctedFrames += gotB;
        }
        // With no latency the two lags are the same, so there is nothing to choose between.
        if (corrected == nullptr || latency <= 0) continue;
        // Products of the envelopes over the samples both takes have in this block.
        takeLevel.follow(a, gotA, ea);
        correctedLevel.follow(b, gotB, eb);
        const int64_t both = std::min(gotA, gotB);
        // The envelope's last `latency` values followed by the current block, which makes
        // joined[i] the take's level `latency` samples before ea[i]. With a latency of 3,
        // joined[0] to joined[2] come from the history and joined[3] is ea[0], so eb[3] is
        // multiplied by ea[0]. The history starts as zeros, standing for silence before the take.
        joined.assign(history.begin(), history.end());
        joined.insert(joined.end(), ea.begin(), ea.begin() + gotA);
        // Only samples that both takes have are counted, so the tail of the longer one favours
        // neither lag.
        for (int64_t i = 0; i < both; ++i)
        {
            atZero += double(ea[i]) * eb[i];
            atLatency += double(joined[static_cast<size_t>(i)]) * eb[i];
        }
        // Keeps the newest `latency` values, also when the latency is longer than a block: with
        // 6000 and a block of 4096, joined holds 10096 values, and 1904 old ones stay beside the
        // 4096 new ones. The copy comes from `joined` because a vector must not be assigned from
        // its own elements.
        if (gotA > 0)
            history.assign(joined.end() - static_cast<std::ptrdiff_t>(history.size()),
                           joined.end());
    }
    progress.finish();
    out.seconds = double(frames) / rate;
    // The lag is either the whole latency or 0, nothing between. A tie, as between two silent
    // takes where both sums are 0, gives 0.
    out.lag = latency > 0 && atLatency > atZero ? latency : 0;
    if (frames == 0) return noAudio(take, error);
    if (corrected != nullptr && correctedFrames == 0) return noAudio(*corrected, error);
    return true;
}

// JSON and CSV texts.
std::string jsonString(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : text)
    {
        if (c == '"' || c == '\\')
            out += std::string("\\") + char(c);
        else if (c < 0x20)
        {
            char escaped[8];
            std::snprintf(escaped, sizeof(escaped), "\\u%04x", c);
            out += escaped;
        }
        else
            out += char(c);
    }
    return out + "\"";
}

// Quotes a field only when it holds a comma, a quote or a newline, and doubles the quotes inside
// it: a"b becomes "a""b".
std::string csvField(const std::string& text)
{
    if (text.find_first_of(",\"\n") == std::string::npos) return text;
    std::string out = "\"";
    for (char c : text)
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

std::string number(double value, int decimals)
{
    // JSON has no notation for NaN or infinity, so such a value becomes null. The table and the
    // CSV file, which use this function too, show the same word.
    if (!std::isfinite(value)) return "null";
    char text[48];
    std::snprintf(text, sizeof(text), "%.*f", decimals, value);
    // "-0.0" reads as a sign that is not there.
    if (std::strtod(text, nullptr) == 0.0 && text[0] == '-') std::memmove(text, text + 1, 47);
    return text;
}

std::string signedCents(double cents, int decimals = 1)
{
    // Zero gets a plus as well, "+0.0", since number() has already dropped its minus.
    std::string text = number(cents, decimals);
    return text[0] == '-' || text == "null" ? text : "+" + text;
}

// "1 cent", "29 cents".
std::string centsText(double cents)
{
    // Singular or plural follows the rounded text, so both 0.6 and 1.4 read "1 cent".
    const std::string text = number(cents, 0);
    return text + (text == "1" ? " cent" : " cents");
}

// What runAnalyze gathers and the table, JSON, CSV and plot writers only read. The fields after
// `compared` mean something only when it is true.
struct Report
{
    std::string file;
    double rate = 0.0;
    double seconds = 0.0;
    std::string scaleName;
    NoteSet scale;
    IntonationReport take;
    // With --compare:
    bool compared = false;
    std::string correctedFile;
    // The shift in samples that readTakes settled on: either 0 or `latency`, which is what the
    // plug-in reported.
    int64_t lag = 0;
    int64_t latency = 0;
    // Parallel to take.notes: entry i measures note i again in the corrected take. An entry with
    // frames == 0 has no measurement, and its other values must not be shown.
    std::vector<SungNote> after;
    double afterMedianAbs = 0.0;
};

// "median offset 30 cents either way, 1 cent after correction": the take's summary, as
// the table ends with it and the plot shows it under its title.
std::string medianText(const Report& r)
{
    std::string text = "median offset " + centsText(r.take.medianAbsOffset) + " either way";
    if (r.compared) text += ", " + centsText(r.afterMedianAbs) + " after correction";
    return text;
}

void printTable(const Report& r, std::FILE* out)
{
    std::fprintf(out, "%s: %.1f s at %.0f Hz; against %s, A4 = %.0f Hz; pitch by %s\n",
                 r.file.c_str(), r.seconds, r.rate, r.scaleName.c_str(), r.scale.referenceA,
                 PitchTrack::detectorName());
    // The string built for the lag is a temporary that lives until the fprintf call is over.
    // Keeping its c_str() in a variable before the call would leave a dangling pointer.
    if (r.compared)
        std::fprintf(
            out, "corrected: %s, %s\n", r.correctedFile.c_str(),
            r.lag > 0
                ? ("later by the plug-in's latency (" + std::to_string(r.lag) + " samples)").c_str()
                : "in time (the plug-in's latency was removed)");
    // Without notes there is no median and no worst note to sum up, so the table ends here.
    if (r.take.notes.empty())
    {
        std::fprintf(out, "no notes found\n");
        return;
    }
    std::fprintf(out, "\n   #  start s  length s  gap s  note  offset c  drift c  vibrato         "
                      "in 10 c");
    if (r.compared) std::fprintf(out, "  after c  in 10 c");
    std::fprintf(out, "\n");
    for (size_t i = 0; i < r.take.notes.size(); ++i)
    {
        const SungNote& n = r.take.notes[i];
        std::string vibrato = "-";
        if (n.vibratoHz > 0.0)
        {
            char text[40];
            std::snprintf(text, sizeof(text), "%.1f Hz \u00B1%.0f c", n.vibratoHz, n.vibratoCents);
            vibrato = text;
        }
        // Padded by characters, not bytes: the sign is two bytes long.
        size_t shown = 0;
        // Counts the bytes that do not continue a UTF-8 character, those outside 0x80 to 0xBF.
        // "5.5 Hz ±30 c" is 13 bytes but 12 characters, so it gets two spaces to fill the 14
        // columns.
        for (unsigned char c : vibrato)
            shown += (c & 0xC0) != 0x80 ? 1 : 0;
        // The comparison comes first because the sizes are unsigned: 14 - shown would wrap to a
        // huge count for a longer text.
        vibrato.append(shown < 14 ? 14 - shown : 0, ' ');
        std::fprintf(out, "%4zu  %7.3f  %8.3f  %5.3f  %-4s  %8s  %7s  %s  %5.0f %%", i + 1, n.start,
                     n.length, n.gap, noteName(n.note).c_str(), signedCents(n.offset).c_str(),
                     signedCents(n.drift, 0).c_str(), vibrato.c_str(), 100.0 * n.within10);
        if (r.compared)
        {
            const SungNote& a = r.after[i];
            if (a.frames == 0)
                std::fprintf(out, "  %7s  %7s", "-", "-");
            else
            {
                std::string cents = signedCents(a.offset);
                // When the corrected take lands on another note, its name goes before the cents,
                // which would otherwise be read against the note at the start of the row.
                if (a.note != n.note) cents = noteName(a.note) + " " + cents;
                std::fprintf(out, "  %7s  %5.0f %%", cents.c_str(), 100.0 * a.within10);
            }
        }
        std::fprintf(out, "\n");
    }
    std::fprintf(out, "\n%zu notes; %s", r.take.notes.size(), medianText(r).c_str());
    std::fprintf(out, "\nworst:");
    for (size_t k = 0; k < r.take.worst.size(); ++k)
    {
        // `worst` holds indices from 0 into the notes; adding 1 gives the number in the table's #
        // column.
        const size_t i = r.take.worst[k];
        std::fprintf(out, "%s #%zu %s %s c", k == 0 ? "" : ",", i + 1,
                     noteName(r.take.notes[i].note).c_str(),
                     signedCents(r.take.notes[i].offset, 0).c_str());
    }
    std::fprintf(out, "\ntendencies:");
    for (size_t k = 0; k < r.take.tendencies.size(); ++k)
        std::fprintf(out, "%s %s", k == 0 ? "" : ";", r.take.tendencies[k].c_str());
    std::fprintf(out, "\n");
}

// `full` adds start, length and gap. They are left out for the corrected take, which is measured
// over the take's own notes. The text must end in a bare "}", because printJson removes that
// character to add a member.
std::string noteJson(const SungNote& n, bool full)
{
    std::string s = "{";
    if (full)
        s += "\"start\": " + number(n.start, 3) + ", \"length\": " + number(n.length, 3) +
             ", \"gap\": " + number(n.gap, 3) + ", ";
    s += "\"note\": " + jsonString(noteName(n.note)) + ", \"midi\": " + std::to_string(n.note) +
         ", \"hz\": " + number(n.hz, 2) + ", \"offset_cents\": " + number(n.offset, 2) +
         ", \"drift_cents\": " + number(n.drift, 2) +
         ", \"vibrato_hz\": " + number(n.vibratoHz, 2) +
         ", \"vibrato_cents\": " + number(n.vibratoCents, 2) +
         ", \"within_10_cents\": " + number(n.within10, 3) + "}";
    return s;
}

void printJson(const Report& r, std::FILE* out)
{
    std::string s =
        "{\n  \"file\": " + jsonString(r.file) + ",\n  \"sample_rate\": " + number(r.rate, 0) +
        ",\n  \"seconds\": " + number(r.seconds, 3) +
        ",\n  \"detector\": " + jsonString(PitchTrack::detectorName()) +
        ",\n  \"scale\": " + jsonString(r.scaleName) +
        ",\n  \"reference_a_hz\": " + number(r.scale.referenceA, 1) + ",\n  \"notes\": [";
    for (size_t i = 0; i < r.take.notes.size(); ++i)
    {
        s += i == 0 ? "\n    " : ",\n    ";
        std::string note = noteJson(r.take.notes[i], true);
        if (r.compared)
        {
            // Takes off the closing brace so that "after" becomes a member of the same object,
            // then closes it again.
            note.pop_back();
            note += ", \"after\": " +
                    (r.after[i].frames == 0 ? std::string("null") : noteJson(r.after[i], false)) +
                    "}";
        }
        s += note;
    }
    s += r.take.notes.empty() ? "],\n" : "\n  ],\n";
    // Figures that cannot be computed are written as null, not 0, so that a reader can tell "no
    // notes" or "no fit" from a perfect result.
    s += "  \"overall\": {\"notes\": " + std::to_string(r.take.notes.size()) +
         ", \"median_abs_offset_cents\": " +
         (r.take.notes.empty() ? std::string("null") : number(r.take.medianAbsOffset, 2)) +
         ", \"mean_offset_cents\": " +
         (r.take.notes.empty() ? std::string("null") : number(r.take.meanOffset, 2)) +
         ", \"cents_per_octave\": " +
         (r.take.pitchFit ? number(r.take.centsPerOctave, 2) : std::string("null")) +
         ", \"worst\": [";
    // Numbered from 1, like note_index in the CSV file, so 1 stands for the first element of the
    // "notes" array.
    for (size_t k = 0; k < r.take.worst.size(); ++k)
        s += (k == 0 ? "" : ", ") + std::to_string(r.take.worst[k] + 1);
    s += "], \"tendencies\": [";
    for (size_t k = 0; k < r.take.tendencies.size(); ++k)
        s += (k == 0 ? "" : ", ") + jsonString(r.take.tendencies[k]);
    s += "]}";
    // latency_samples is what the plug-in reports and shift_samples what was applied; a shift of 0
    // beside a positive latency means that the corrected take was judged to be in time already.
    if (r.compared)
        s += ",\n  \"compare\": {\"file\": " + jsonString(r.correctedFile) +
             ", \"latency_samples\": " + std::to_string(r.latency) +
             ", \"shift_samples\": " + std::to_string(r.lag) + ", \"median_abs_offset_cents\": " +
             (r.take.notes.empty() ? std::string("null") : number(r.afterMedianAbs, 2)) + "}";
    s += "\n}\n";
    std::fputs(s.c_str(), out);
}

// The CSV file, through a temporary file beside it.
bool writeCsv(const Report& r, const std::string& path, std::string& error)
{
    // The columns must stay in the order in which the loop below writes its values, and the three
    // optional ones must be added under the same condition in both places.
    std::string s = "note_index,start_s,length_s,gap_s,note,midi,median_hz,offset_cents,"
                    "drift_cents,vibrato_hz,vibrato_cents,within_10_cents";
    if (r.compared) s += ",after_note,after_offset_cents,after_within_10_cents";
    s += "\n";
    for (size_t i = 0; i < r.take.notes.size(); ++i)
    {
        const SungNote& n = r.take.notes[i];
        s += std::to_string(i + 1) + "," + number(n.start, 3) + "," + number(n.length, 3) + "," +
             number(n.gap, 3) + "," + csvField(noteName(n.note)) + "," + std::to_string(n.note) +
             "," + number(n.hz, 2) + "," + number(n.offset, 2) + "," + number(n.drift, 2) + "," +
             number(n.vibratoHz, 2) + "," + number(n.vibratoCents, 2) + "," + number(n.within10, 3);
        if (r.compared)
        {
            const SungNote& a = r.after[i];
            // Three bare commas give three empty fields, so that a row without a measurement has
            // as many columns as the others.
            s += a.frames == 0 ? ",,,"
                               : "," + noteName(a.note) + "," + number(a.offset, 2) + "," +
                                     number(a.within10, 3);
        }
        s += "\n";
    }
    int fd = -1;
    const std::string temp = createTempBeside(path, fd);
    if (temp.empty())
    {
        error = "cannot create a file beside " + path + ": " + std::strerror(errno);
        return false;
    }
    const char* data = s.data();
    size_t left = s.size();
    while (left > 0)
    {
        // write() may take fewer bytes than it was offered, so the loop moves on by what it took
        // until nothing is left.
        const ssize_t wrote = ::write(fd, data, left);
        if (wrote <= 0)
        {
            error = "cannot write " + path + ": " + std::strerror(errno);
            close(fd);
            removeTempFile(temp);
            return false;
        }
        data += wrote;
        left -= static_cast<size_t>(wrote);
    }
    // Some file systems report a failed write only on close, so the result is checked before the
    // temporary file takes the place of the real one. The descriptor is not closed a second time
    // after a failure.
    if (close(fd) != 0)
    {
        error = "cannot write " + path + ": " + std::strerror(errno);
        removeTempFile(temp);
        return false;
    }
    return commitTempFile(temp, path, error);
}

bool writePlot(const Report& r, const Takes& takes, const std::string& path, std::string& error)
{
    // The plot takes the lag in seconds: 441 samples at 44100 Hz are 0.01 s.
    PitchPlot plot(*takes.take, takes.corrected.get(), double(takes.lag) / r.rate);
    plot.setScale(r.scale.notes, r.scale.referenceA);
    // The title shows the file name without its directories; with no slash in the path the whole
    // of it is used.
    const size_t slash = r.file.find_last_of('/');
    plot.setTitle("Intonation \u00B7 " + r.file.substr(slash == std::string::npos ? 0 : slash + 1));
    plot.setLabels("pitch of the take", "pitch after correction");
    if (!r.take.notes.empty())
        plot.setSubtitle(std::to_string(r.take.notes.size()) +
                         (r.take.notes.size() == 1 ? " note; " : " notes; ") + medianText(r));
    std::vector<PitchPlot::NoteMark> marks;
    for (size_t i = 0; i < r.take.notes.size(); ++i)
    {
        const SungNote& n = r.take.notes[i];
        // With a comparison the label shows both offsets, as in "+12 c → -1 c"; a note without a
        // second measurement keeps only the first.
        std::string label = signedCents(n.offset, 0) + " c";
        if (r.compared && r.after[i].frames > 0)
            label += " \u2192 " + signedCents(r.after[i].offset, 0) + " c";
        marks.push_back({n.start, n.end(), n.note, n.offset, label});
    }
    plot.setMarks(std::move(marks));
    return plot.write(path, error);
}

} // namespace

// Bad options are refused before any audio is read. The CSV and plot files are written before the
// report, so when one of them fails nothing is printed to `out`.
int runAnalyze(const Options& options, std::FILE* out)
{
    std::string error;
    Report report;
    report.scaleName = "every note";
    if (!options.scale.empty())
    {
        using namespace Kovra::ZindraScales;
        Choice choice;
        if (!parse(options.scale.c_str(), choice, &error))
            return fail("--scale '" + options.scale + "': " + error);
        const Switches switches = switchesOf(choice);
        std::copy(switches.begin(), switches.end(), report.scale.notes);
        char name[kNameSize];
        nameOf(choice, name, sizeof(name));
        report.scaleName = name;
    }
    // Each output is held against each input, first as text and then through sameFile, which can
    // recognise one file under two different paths. This has to come before the analysis, since a
    // finished output is put in place of whatever has its name.
    for (const std::string* file : {&options.csv, &options.plot})
        for (const std::string* read : {&options.input, &options.compare})
            if (!file->empty() && (*file == *read || sameFile(*file, *read)))
                return fail("the output " + *file + " would replace " + *read);
    if (!options.compare.empty() && sameFile(options.input, options.compare))
        return fail("--compare needs another file than the one analysed: " + options.compare +
                    " is " + options.input);

    MonoSource take;
    // Rate 0 leaves the take at its own rate, which then becomes the rate for the corrected take,
    // the plug-in and all conversions from samples to seconds.
    if (!take.open(options.input, 0.0, options.channel, error)) return fail(error);
    report.file = options.input;
    report.rate = take.fileRate();

    // The corrected take, at the take's rate; the plug-in's latency at that rate.
    std::unique_ptr<MonoSource> corrected;
    if (!options.compare.empty())
    {
        corrected = std::make_unique<MonoSource>();
        if (!corrected->open(options.compare, report.rate, 0, error)) return fail(error);
        // Latency is counted in samples and so belongs to one rate; it is asked for at the rate at
        // which both takes are compared.
        report.latency = pluginLatency(options, report.rate, error);
        if (report.latency < 0) return fail("--compare needs the plug-in's latency: " + error);
        report.compared = true;
        report.correctedFile = options.compare;
    }

    Takes takes;
    if (!readTakes(take, corrected.get(), report.latency, takes, error)) return fail(error);
    report.seconds = takes.seconds;
    report.lag = takes.lag;
    {
        // Progress runs in thousandths because the number of steps is known only inside the
        // callback: 250 of 2000 gives 125. A total of 0 is caught there to avoid dividing by it.
        ProgressBar progress("finding notes", 1000, ProgressBar::stderrIsTerminal());
        report.take =
            analyseIntonation(PitchFrames::from(*takes.take), report.scale,
                              [&](size_t done, size_t total)
                              { progress.update(total > 0 ? int64_t(done * 1000 / total) : 0); });
        progress.finish();
    }
    if (report.compared)
    {
        ProgressBar progress("measuring the corrected take", 1000, ProgressBar::stderrIsTerminal());
        // Uses the notes found in the take instead of searching again, moved by the lag in
        // seconds. This is what lets after[i] be set beside notes[i] in every output.
        report.after =
            measureAgain(report.take.notes, PitchFrames::from(*takes.corrected),
                         double(takes.lag) / report.rate, report.scale,
                         [&](size_t done, size_t total)
                         { progress.update(total > 0 ? int64_t(done * 1000 / total) : 0); });
        progress.finish();
        // The median counts only the notes that were measured again. nth_element puts in place
        // just the element wanted, and for an even count that is the upper of the two middle ones:
        // 2, 5, 9, 20 gives 9.
        std::vector<double> offsets;
        for (const SungNote& n : report.after)
            if (n.frames > 0) offsets.push_back(std::fabs(n.offset));
        if (!offsets.empty())
        {
            std::nth_element(offsets.begin(), offsets.begin() + offsets.size() / 2, offsets.end());
            report.afterMedianAbs = offsets[offsets.size() / 2];
        }
    }

    if (!options.csv.empty() && !writeCsv(report, options.csv, error)) return fail(error);
    if (!options.plot.empty() && !writePlot(report, takes, options.plot, error)) return fail(error);
    if (options.json)
        printJson(report, out);
    else
        printTable(report, out);
    return 0;
}

} // namespace ZindraTool
