// Runs the correction engine over a raw mono float file, in any detection,
// with the settings of a factory program: the sound benchmark
// (bench/sound/run.py) drives every detection through this, independently
// of any plug-in format.
//
//   zindra_render --detection classic|precise|live --program NAME --rate FS
//                 [--amount PERCENT] [--transpose SEMITONES] [--formants on|off]
//                 [--formant-shift SEMITONES] [--mix PERCENT] [--vibkeep PERCENT]
//                 IN OUT [SPLICES]
//
// The options after the rate override the program's Amount and set the
// voice controls (bench/sound/voice.py) and VibKeep.
// IN and OUT hold native 32-bit floats. SPLICES, when given, receives one
// line per jump of the read point: the sample index, the delay before and
// after, and whether it was a hard jump at a delay limit (the tick study of
// the benchmark).
//
//   zindra_render --latency --detection classic|precise|live --rate FS
//
// prints the latency the engine reports to hosts for that detection and
// rate, in samples.

#include "engine/CorrectionEngine.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace Kovra;

namespace
{
constexpr std::array<bool, 12> kCMajor = {true,  false, true, true,  false, true,
                                          false, true,  true, false, true,  false};

bool programSettings(const std::string& name, EngineSettings& s)
{
    s = EngineSettings{};
    if (name == "Subtle" || name == "Subtle C Major")
    {
        s.minFrequency = 80;
        s.maxFrequency = 800;
        s.amount = 90;
        s.attack = 125;
        s.release = 150;
        if (name == "Subtle C Major") s.noteEnabled = kCMajor;
        return true;
    }
    if (name == "Share the Pain" || name == "Snappy C Major")
    {
        s.speed = 2;
        s.minFrequency = 80;
        s.maxFrequency = 800;
        s.amount = 100;
        s.attack = 1;
        s.release = 50;
        if (name == "Snappy C Major") s.noteEnabled = kCMajor;
        return true;
    }
    return false;
}

int usage()
{
    std::fprintf(stderr, "usage: zindra_render --detection classic|precise|live --program NAME "
                         "--rate FS [--amount PERCENT] [--transpose SEMITONES] "
                         "[--formants on|off] [--formant-shift SEMITONES] [--mix PERCENT] "
                         "[--vibkeep PERCENT] IN OUT [SPLICES]\n"
                         "       zindra_render --latency --detection classic|precise|live "
                         "--rate FS\n");
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    std::string detection = "classic", program = "Share the Pain";
    double rate = 44100;
    double amount = -1, transpose = 0, formantShift = 0, mix = 100, vibKeep = 0;
    bool keepFormants = true;
    bool latency = false;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i)
    {
        const std::string a = argv[i];
        if (a == "--detection" && i + 1 < argc)
            detection = argv[++i];
        else if (a == "--program" && i + 1 < argc)
            program = argv[++i];
        else if (a == "--rate" && i + 1 < argc)
            rate = std::atof(argv[++i]);
        else if (a == "--amount" && i + 1 < argc)
            amount = std::atof(argv[++i]);
        else if (a == "--transpose" && i + 1 < argc)
            transpose = std::atof(argv[++i]);
        else if (a == "--formants" && i + 1 < argc)
            keepFormants = std::string(argv[++i]) != "off";
        else if (a == "--formant-shift" && i + 1 < argc)
            formantShift = std::atof(argv[++i]);
        else if (a == "--mix" && i + 1 < argc)
            mix = std::atof(argv[++i]);
        else if (a == "--latency")
            latency = true;
        else if (a == "--vibkeep" && i + 1 < argc)
            vibKeep = std::atof(argv[++i]);
        else
            files.push_back(a);
    }
    if (detection != "classic" && detection != "precise" && detection != "live") return usage();
    const DetectionMode mode = detection == "precise" ? DetectionMode::Precise
                               : detection == "live"  ? DetectionMode::Live
                                                      : DetectionMode::Classic;
    if (latency)
    {
        std::printf("%d\n", CorrectionEngine::latencyOf(mode, rate));
        return 0;
    }
    EngineSettings settings;
    if (files.size() < 2 || !programSettings(program, settings)) return usage();
    settings.detection = mode;
    if (amount >= 0) settings.amount = amount;
    settings.transpose = transpose;
    settings.keepFormants = keepFormants;
    settings.formantShift = formantShift;
    settings.mix = mix;
    settings.vibKeep = vibKeep;

    FILE* in = std::fopen(files[0].c_str(), "rb");
    if (!in) return usage();
    std::vector<float> x;
    float buffer[4096];
    for (size_t n; (n = std::fread(buffer, sizeof(float), 4096, in)) > 0;)
        x.insert(x.end(), buffer, buffer + n);
    std::fclose(in);

    static CorrectionEngine engine;
    engine.setSampleRate(rate);
    engine.applySettings(settings);
    FILE* splices = files.size() > 2 ? std::fopen(files[2].c_str(), "w") : nullptr;
    std::vector<float> y(x.size());
    double last = engine.readDelay();
    for (size_t n = 0; n < x.size(); ++n)
    {
        y[n] = static_cast<float>(engine.process(x[n]));
        const double d = engine.readDelay();
        if (splices && std::fabs(d - last) > 1.5)
        {
            // Classic fades at every jump: the column tells its hard jumps,
            // made at a limit (within this sample's move of it), from its
            // splices.
            const PitchShifter& p = engine.shifter();
            const bool fade = detection != "classic" ? engine.preciseShifter().fading()
                                                     : last <= p.minDelay() + 4 ||
                                                           last >= p.maxDelay() - p.minDelay() - 2;
            std::fprintf(splices, "%zu %.4f %.4f %d\n", n, last, d, fade ? 1 : 0);
        }
        last = d;
    }
    if (splices) std::fclose(splices);
    FILE* out = std::fopen(files[1].c_str(), "wb");
    if (!out) return usage();
    std::fwrite(y.data(), sizeof(float), y.size(), out);
    std::fclose(out);
    return 0;
}
