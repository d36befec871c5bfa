// What real hosts do that the plug-in contract does not promise, played
// through Zindra.so with our own host calls: scanners that answer nothing,
// suspend without resume, double resumes, set-up before effOpen, rate and
// block-size changes while resumed, blocks longer than announced, the
// process brackets, Audacity's way of asking about automation and the whole
// order of its calls from the scan to an applied effect.

#include "plugin/PluginSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace ZindraTest;

namespace
{

constexpr double kRate = 44100;
constexpr VstInt32 kSnappyCMajor = 3;

size_t nonFinite(const std::vector<float>& y)
{
    size_t count = 0;
    for (float v : y)
        count += !std::isfinite(v);
    return count;
}

double peak(const std::vector<float>& y)
{
    double largest = 0;
    for (float v : y)
        largest = std::fmax(largest, std::fabs(v));
    return largest;
}

// A sine 30 cents above C4, corrected to C4 by "Snappy C Major".
const std::vector<float>& sharpC()
{
    static const std::vector<float> input = sine(noteHz(60, 30), kRate, size_t(2.5 * kRate));
    return input;
}

} // namespace

// A plug-in scanner: no rate, no block size, a suspend that no resume
// preceded, then close.
TEST(PluginHostQuirks, ScannerThatAnswersNothing)
{
    TestHost scanner;
    scanner.mSampleRate = 0;
    scanner.mBlockSize = 0;
    PluginInstance plugin(scanner);
    ASSERT_TRUE(plugin);
    EXPECT_EQ(plugin.latency(), 442); // the default rate
    plugin.dispatch(effOpen);
    plugin.dispatch(effMainsChanged, 0, 0);
    EXPECT_EQ(plugin.text(effGetEffectName), "Zindra");
    // Even processing without any set-up works.
    const auto out = runThrough(plugin, sine(220, kRate, 4096), 1024);
    EXPECT_EQ(nonFinite(out[0]), 0u);
    EXPECT_GT(peak(out[0]), 0.1);
}

// Two resumes in a row reset twice; the result is that of one resume.
TEST(PluginHostQuirks, ResumedTwiceInARow)
{
    TestHost hostA, hostB;
    PluginInstance once(hostA), twice(hostB);
    once.start();
    twice.start();
    twice.dispatch(effMainsChanged, 0, 1);
    EXPECT_GE(hostB.mWantMidi, 2); // every resume asks for MIDI
    once.setProgram(kSnappyCMajor);
    twice.setProgram(kSnappyCMajor);
    EXPECT_EQ(runThrough(once, sharpC(), 512)[0], runThrough(twice, sharpC(), 512)[0]);
}

// Rate, block size and the identify query before effOpen.
TEST(PluginHostQuirks, SetUpBeforeOpen)
{
    TestHost host;
    PluginInstance plugin(host);
    plugin.dispatch(effSetSampleRate, 0, 0, nullptr, 48000.0f);
    plugin.dispatch(effSetBlockSize, 0, 256);
    EXPECT_EQ(plugin.dispatch(effIdentify), vstFourCC('N', 'v', 'E', 'f'));
    plugin.dispatch(effOpen);
    EXPECT_EQ(plugin.latency(), 481);
    plugin.dispatch(effMainsChanged, 0, 1);
    plugin.setProgram(kSnappyCMajor);
    const std::vector<float> input = sine(noteHz(60, 30), 48000, size_t(2.5 * 48000));
    const auto out = runThrough(plugin, input, 256);
    EXPECT_NEAR(centsBetween(sineFrequency(out[0], 72000, input.size(), 48000), noteHz(60)), 0, 3);
}

// Some hosts change rate and block size between two blocks without a
// suspend. The new rate takes effect at once: latency and correction.
TEST(PluginHostQuirks, RateAndBlockSizeChangedWhileResumed)
{
    TestHost host;
    PluginInstance plugin(host);
    plugin.start(float(kRate), 512);
    plugin.setProgram(kSnappyCMajor);
    runThrough(plugin, sharpC(), 512);

    const double fs = 96000;
    plugin.dispatch(effSetSampleRate, 0, 0, nullptr, float(fs));
    plugin.dispatch(effSetBlockSize, 0, 1024);
    EXPECT_EQ(plugin.latency(), 961);
    const std::vector<float> input = sine(noteHz(60, 30), fs, size_t(2.5 * fs));
    const auto out = runThrough(plugin, input, 1024);
    EXPECT_EQ(nonFinite(out[0]), 0u);
    EXPECT_NEAR(centsBetween(sineFrequency(out[0], size_t(1.5 * fs), input.size(), fs), noteHz(60)),
                0, 3);
}

// Blocks of 8192 frames after announcing 512 (some hosts render offline in
// large blocks) give exactly what blocks of 512 give, MIDI included.
TEST(PluginHostQuirks, BlocksLongerThanAnnounced)
{
    TestHost hostA, hostB;
    PluginInstance large(hostA), small(hostB);
    for (const PluginInstance* p : {&large, &small})
    {
        p->start(float(kRate), 512);
        p->setProgram(4); // "MIDI Fun"
    }
    const std::vector<float> input = sine(450, kRate, 4 * 8192);
    std::vector<std::vector<float>> in(2, input);
    std::vector<std::vector<float>> outLarge(2, std::vector<float>(input.size()));
    std::vector<std::vector<float>> outSmall = outLarge;

    // A note on 5000 samples into the second large block.
    EventList early, late;
    early.add(5000, 0x90, 69, 100);
    late.add(5000 - 9 * 512, 0x90, 69, 100);
    for (int block = 0; block < 4; ++block)
    {
        if (block == 1) early.send(large);
        large.process(in, outLarge, block * 8192, 8192);
        for (int part = 0; part < 16; ++part)
        {
            if (block == 1 && part == 9) late.send(small);
            small.process(in, outSmall, block * 8192 + part * 512, 512);
        }
    }
    EXPECT_EQ(outLarge[0], outSmall[0]);
    EXPECT_EQ(outLarge[1], outSmall[1]);
}

TEST(PluginHostQuirks, StartAndStopProcessBrackets)
{
    TestHost hostA, hostB;
    PluginInstance bracketed(hostA), plain(hostB);
    bracketed.start();
    plain.start();
    bracketed.setProgram(kSnappyCMajor);
    plain.setProgram(kSnappyCMajor);
    bracketed.dispatch(effStartProcess);
    const auto a = runThrough(bracketed, sharpC(), 512);
    bracketed.dispatch(effStopProcess);
    bracketed.dispatch(effStartProcess);
    EXPECT_EQ(a[0], runThrough(plain, sharpC(), 512)[0]);
}

// Hosts name the parameter in `index`; Audacity names it in `value` and
// leaves `index` at 0. Both get the answer for the parameter they mean.
TEST(PluginHostQuirks, CanBeAutomatedWithTheIndexInEitherArgument)
{
    TestHost host;
    PluginInstance plugin(host);
    for (VstInt32 i = 0; i < 25; ++i)
    {
        EXPECT_EQ(plugin.dispatch(effCanBeAutomated, i, 0), 1) << i;
        EXPECT_EQ(plugin.dispatch(effCanBeAutomated, 0, i), 1) << i;
    }
    EXPECT_EQ(plugin.dispatch(effCanBeAutomated, 25, 0), 0);
    EXPECT_EQ(plugin.dispatch(effCanBeAutomated, 0, 25), 0);
    EXPECT_EQ(plugin.dispatch(effCanBeAutomated, -1, 0), 0);
    EXPECT_EQ(plugin.dispatch(effCanBeAutomated, 0, -1), 0);
}

// Audacity 3.2, call by call. Its scan sets rate and block size before
// effOpen, and its host answers audioMasterGetSampleRate with 0 while an
// instance is being created. Every instance it makes then gets program 0 and
// all 25 values through setParameter (the settings Audacity keeps, here the
// values of "Snappy C Major" chosen as a factory preset). Every Apply makes a
// new instance: rate and block size (8192), resume, the values again, rate
// and block size once more while running, then 8192-frame blocks. A mono
// track comes on the first input with silence on the second.
TEST(PluginHostQuirks, AudacityFromTheScanToAnAppliedEffect)
{
    std::vector<float> snappy;
    {
        TestHost host;
        PluginInstance reference(host);
        reference.setProgram(kSnappyCMajor);
        for (VstInt32 i = 0; i < 25; ++i)
            snappy.push_back(reference.parameter(i));
    }
    TestHost host;
    host.mSampleRate = 0;
    {
        PluginInstance scan(host);
        ASSERT_TRUE(scan);
        scan.dispatch(effSetSampleRate, 0, 0, nullptr, float(kRate));
        scan.dispatch(effSetBlockSize, 0, 8192);
        scan.dispatch(effOpen);
        EXPECT_EQ(scan.text(effGetEffectName), "Zindra");
        EXPECT_EQ(scan.effect()->numParams, 25);
        EXPECT_EQ(scan.latency(), 442);
    }
    // Audacity keeps one block of settings per effect; every instance gets it.
    const auto configure = [&](const PluginInstance& p)
    {
        for (VstInt32 i = 0; i < 25; ++i)
            p.setParameter(i, snappy[size_t(i)]);
    };
    for (double fs : {44100.0, 96000.0})
        for (const bool mono : {false, true})
        {
            SCOPED_TRACE(std::to_string(int(fs)) +
                         (mono ? " Hz, mono track" : " Hz, stereo track"));
            PluginInstance dialog(host);
            ASSERT_TRUE(dialog);
            dialog.dispatch(effOpen);
            dialog.setProgram(0);
            configure(dialog);

            PluginInstance apply(host);
            ASSERT_TRUE(apply);
            apply.dispatch(effOpen);
            apply.setProgram(0);
            configure(apply);
            apply.dispatch(effSetSampleRate, 0, 0, nullptr, float(fs));
            apply.dispatch(effSetBlockSize, 0, 8192);
            apply.dispatch(effMainsChanged, 0, 1);
            configure(apply);
            apply.dispatch(effSetSampleRate, 0, 0, nullptr, float(fs));
            apply.dispatch(effSetBlockSize, 0, 8192);
            EXPECT_EQ(apply.latency(), VstIntPtr(0.01 * fs) + 1);
            for (VstInt32 i = 0; i < 25; ++i)
                EXPECT_EQ(apply.parameter(i), snappy[size_t(i)]) << "parameter " << i;

            const std::vector<float> input = sine(noteHz(60, 30), fs, size_t(2.5 * fs));
            std::vector<std::vector<float>> in{input, input};
            if (mono) in[1].assign(input.size(), 0.0f);
            std::vector<std::vector<float>> out(2, std::vector<float>(input.size()));
            for (size_t at = 0; at < input.size(); at += 8192)
                apply.process(in, out, int(at), int(std::min<size_t>(8192, input.size() - at)));
            apply.dispatch(effMainsChanged, 0, 0);
            for (const auto& channel : out)
            {
                EXPECT_EQ(nonFinite(channel), 0u);
                EXPECT_NEAR(centsBetween(sineFrequency(channel, size_t(1.5 * fs), input.size(), fs),
                                         noteHz(60)),
                            0, 3);
            }
        }
}
