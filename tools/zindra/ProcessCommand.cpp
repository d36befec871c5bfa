// zindra process: a sound file through the plug-in, block by block, as a host plays it.
#include "tools/zindra/AudioFile.h"
#include "tools/zindra/Commands.h"
#include "tools/zindra/MidiFeed.h"
#include "tools/zindra/MidiFile.h"
#include "tools/zindra/PitchPlot.h"
#include "tools/zindra/PluginFormat.h"
#include "tools/zindra/ProgressBar.h"
#include "tools/zindra/RateConverter.h"
#include "tools/zindra/Settings.h"

#include "engine/SupportedRates.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <strings.h>

namespace ZindraTool
{

int fail(const std::string& message)
{
    std::fprintf(stderr, "zindra: error: %s\n", message.c_str());
    return 1;
}

namespace
{

// The notes a plot marks: the effect's note switches "Note00" (A) ... "Note11" (G#) and its
// calibration "Calib" when it has them; in MIDI mode the notes the MIDI file plays; all
// twelve otherwise.
void scaleFor(const PluginHost& host, const MidiFile* midi, bool notes[12], double& referenceA)
{
    std::fill(notes, notes + 12, true);
    referenceA = 440.0;
    const int calibration = host.findParameter("Calib");
    if (calibration >= 0)
    {
        const double hz = std::atof(host.parameterDisplay(calibration).c_str());
        if (hz > 400.0 && hz < 480.0) referenceA = hz;
    }
    const int midiMode = host.findParameter("MidiMode");
    if (midiMode >= 0 && host.parameterNormalised(midiMode) >= 0.5 && midi != nullptr)
    {
        std::fill(notes, notes + 12, false);
        for (const MidiFile::Message& m : midi->messages())
            if ((m.data[0] & 0xF0) == 0x90 && m.data[2] > 0)
                notes[(m.data[1] + 3) % 12] = true; // MIDI note 69 is A
        return;
    }
    for (int k = 0; k < 12; ++k)
    {
        char id[8];
        std::snprintf(id, sizeof(id), "Note%02d", k);
        const int index = host.findParameter(id);
        if (index >= 0) notes[k] = host.parameterNormalised(index) >= 0.5;
    }
}

// Where input samples come from: the file itself or the file converted to another rate.
class Source
{
public:
    explicit Source(AudioReader& reader) : mReader(reader) {}
    bool setup(double rate, std::string& error)
    {
        if (std::lround(rate) == std::lround(mReader.sampleRate())) return true;
        mResampler = std::make_unique<RateConverter>();
        return mResampler->setup(mReader, rate, error);
    }
    int64_t frames() const { return mResampler ? mResampler->frames() : mReader.frames(); }
    int64_t read(std::vector<std::vector<float>>& channels, int64_t count)
    {
        return mResampler ? mResampler->read(channels, count) : mReader.read(channels, count);
    }

private:
    AudioReader& mReader;
    std::unique_ptr<RateConverter> mResampler;
};

} // namespace

int runProcess(const Options& options)
{
    std::string error;

    // Everything that can be refused is checked before the output is created.
    if (sameFile(options.input, options.output))
        return fail("the output " + options.output + " is the input " + options.input +
                    " (the same file): choose another output name");
    for (const std::string* other : {&options.input, &options.output})
        if (!options.plot.empty() && (sameFile(options.plot, *other) || options.plot == *other))
            return fail("the plot " + options.plot + " would replace " + *other);
    AudioReader reader;
    if (!reader.open(options.input, error)) return fail(error);
    if (!reader.pickChannel(options.channel, error)) return fail(error);
    if (reader.cutShort()) return fail(reader.cutShortMessage());
    const double rate = options.rate > 0 ? options.rate : reader.sampleRate();
    if (!Kovra::SupportedRates::contains(rate))
        return fail(options.input + " is at " + std::to_string(std::lround(rate)) +
                    " Hz, and the effect runs at 8000 to 768000 Hz: convert it with --rate HZ");

    MidiFile midi;
    const bool withMidi = !options.midi.empty();
    if (withMidi && !midi.load(options.midi, error)) return fail(error);

    std::string pluginPath;
    const std::unique_ptr<PluginHost> plugin =
        openPlugin(options, rate, options.block, pluginPath, error);
    if (!plugin) return fail(error);
    PluginHost& host = *plugin;
    if (!applyOptions(host, options, error)) return fail(error);

    if (!host.resume(error)) return fail(error);
    const int64_t latency = std::max(host.latency(), 0);
    const int fileChannels = reader.channels();
    const int inputs = host.numInputs();
    const int outputs = host.numOutputs();
    if (outputs < 1) return fail("plug-in " + pluginPath + " has no audio outputs");
    const int written = std::min(fileChannels, outputs);

    AudioWriter writer;
    writer.setType(options.type);
    writer.setQuality(options.quality);
    if (!writer.open(options.output, written, static_cast<int>(std::lround(rate)), reader.format(),
                     error))
        return fail(error);

    MidiFeed feed;
    if (withMidi) feed.assign(midi, rate);
    // The pitch of input and output, for the plot, from aubio.
    std::unique_ptr<PitchTrack> inputPitch, outputPitch;
    if (!options.plot.empty())
    {
        inputPitch = std::make_unique<PitchTrack>(rate);
        outputPitch = std::make_unique<PitchTrack>(rate);
    }

    Source source(reader);
    if (!source.setup(rate, error)) return fail(error);
    int64_t total = source.frames();
    // With compensation the first `latency` output frames are dropped and as many frames of
    // silence follow the input, so the output lines up with the input and has its length.
    const int64_t skip = options.compensate ? latency : 0;
    int64_t toProcess = total + skip;
    const int block = options.block;

    std::vector<std::vector<float>> fileBlock;
    BlockBuffers in(std::max(inputs, 1), block);
    BlockBuffers out(outputs, block);

    ProgressBar progress("processing", toProcess, ProgressBar::stderrIsTerminal());
    int64_t position = 0; // frames processed
    int64_t emitted = 0;  // output frames kept so far
    while (position < toProcess)
    {
        const int frames = static_cast<int>(std::min<int64_t>(block, toProcess - position));
        // Input: file frames while there are any, silence after.
        int64_t got = 0;
        if (position < total)
        {
            got = source.read(fileBlock, std::min<int64_t>(frames, total - position));
            if (got < 0) return fail("cannot read " + options.input);
        }
        for (int c = 0; c < static_cast<int>(in.size()); ++c)
            for (int i = 0; i < frames; ++i)
            {
                float x = 0.0f;
                if (i < got)
                {
                    if (inputs == 1 && fileChannels > 1)
                    {
                        // One input takes the average of all file channels.
                        for (int f = 0; f < fileChannels; ++f)
                            x += fileBlock[f][i];
                        x /= static_cast<float>(fileChannels);
                    }
                    else
                        x = fileBlock[c % fileChannels][i]; // a mono file feeds every input
                }
                in[c][i] = x;
            }
        if (position < total && position + got < std::min<int64_t>(position + frames, total))
        {
            // The file ends before its header said: a damaged file is refused, and a
            // stream without a length ends here.
            if (reader.cutShort()) return fail(reader.cutShortMessage());
            total = position + got;
            toProcess = total + skip;
        }

        if (withMidi) host.sendMidi(feed.block(position, frames));
        host.setPosition(position);
        if (!host.process(in.pointers(), out.pointers(), frames))
            return fail("plug-in " + pluginPath + " failed to process a block");

        if (inputPitch)
        {
            for (int i = 0; i < frames && position + i < total; ++i)
            {
                float mono = 0.0f;
                for (int c = 0; c < std::max(inputs, 1); ++c)
                    mono += in[c][i];
                inputPitch->push(mono / static_cast<float>(std::max(inputs, 1)));
            }
        }
        // Output: drop what lies inside the latency, keep up to the input's length.
        const int64_t first = std::max<int64_t>(0, skip - position);
        const int64_t keep = std::min<int64_t>(frames - first, total - emitted);
        if (keep > 0)
        {
            if (!writer.write(out.channels(), first, keep, error)) return fail(error);
            if (outputPitch) outputPitch->push(out[0].data() + first, static_cast<size_t>(keep));
            emitted += keep;
        }
        position += frames;
        progress.update(position);
    }
    progress.finish();
    host.suspend();

    if (inputPitch)
    {
        PitchPlot plot(*inputPitch, outputPitch.get(),
                       options.compensate ? 0.0 : double(latency) / rate);
        bool notes[12];
        double referenceA = 440.0;
        scaleFor(host, withMidi ? &midi : nullptr, notes, referenceA);
        plot.setScale(notes, referenceA);
        const std::string program = host.numPrograms() > 0 ? host.programName(host.program()) : "";
        plot.setTitle(host.effectName() + (program.empty() ? "" : " \u00B7 " + program));
        // One summary, worded once, for the picture and the printed line.
        const PitchPlot::Summary summary = plot.summary();
        const bool both = !std::isnan(summary.inputCents) && !std::isnan(summary.outputCents);
        char figures[96] = {};
        if (both)
            std::snprintf(figures, sizeof(figures), "input %.0f cents, output %.0f cents",
                          summary.inputCents, summary.outputCents);
        else if (!std::isnan(summary.inputCents))
            std::snprintf(figures, sizeof(figures), "input %.0f cents", summary.inputCents);
        if (figures[0] != 0)
            plot.setSubtitle(std::string("distance to the nearest note of the scale (median): ") +
                             figures);
        if (!plot.write(options.plot, error)) return fail(error);
        if (both)
            std::fprintf(options.output == "-" ? stderr : stdout,
                         "pitch off the scale's notes: %s (median over %.1f s of pitch, measured "
                         "by %s)\n",
                         figures, summary.voicedSeconds, PitchTrack::detectorName());
    }
    if (!writer.commit(error)) return fail(error);
    return 0;
}

} // namespace ZindraTool
