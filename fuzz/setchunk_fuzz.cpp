// setChunk with arbitrary bytes and sizes, for both kinds of chunk, on an
// effect whose parameters have the product's kinds and ranges (plus two that
// make extreme display texts). Input layout:
//   byte 0     bit 0: preset chunk (1) or bank chunk (0)
//   byte 1     the program to select first (values past the bank are refused)
//   the rest   the chunk, in memory of exactly its size
// Checked besides memory safety: a refused chunk changes nothing; an
// accepted one takes exactly its kind's size; reading everything back works;
// and the bytes getChunk produces afterwards survive a second round trip
// unchanged.

#include "framework/KEffect.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{

using namespace Kovra;

class ChunkEffect : public KEffect
{
public:
    static constexpr int kPrograms = 10;
    static constexpr int kParameters = 27;

    ChunkEffect() : KEffect(nullptr, kPrograms, kParameters, 2, 2)
    {
        addLog("MinFreq", "Hz", 40, 2000, 40, 0);
        addLog("MaxFreq", "Hz", 40, 2000, 2000, 0);
        addRange("Gate", "dB", -80, -10, 70, -50, 0);
        addRange("Speed", "", 1, 20, 19, 4, 0);
        addRange("CorThrsh", "cents", 5, 600, 119, 100, 0);
        addRange("CorAmt", "%", 0, 100, 100, 100, 0);
        addRange("CorAtk", "ms", 1, 300, 299, 150, 0);
        addRange("CorRel", "ms", 1, 300, 299, 150, 0);
        for (int k = 0; k < 12; ++k)
        {
            char name[8] = "Note00";
            name[4] = char('0' + k / 10);
            name[5] = char('0' + k % 10);
            addSwitch(name, 1.0);
        }
        addSwitch("MidiMode", 0.0);
        addRange("BendAmt", "cents", 0, 200, 100, 0, 0);
        addRange("VibAmt", "cents", 0, 200, 100, 0, 0);
        addRange("VibSpeed", "Hz", 0.1, 10, 99, 1, 1);
        addRange("Calib", "Hz", 430, 450, 20, 440, 0);
        // Display texts far beyond the host's 32 bytes, and rounding of
        // values that a 32-bit integer cannot hold.
        addRange("Huge", "", -1e300, 1e300, 0, 0, 20);
        addLog("Wide", "", 1e-3, 1e6, 1, 3);
        mBank.initialise(kPrograms, &mParameters);
    }

    void resetProcessing() override {}
    bool supportsChannels(int numInputs, int numOutputs) override
    {
        return numInputs >= 1 && numInputs <= 2 && numOutputs >= 1 && numOutputs <= 2;
    }
    void applyParameters() override {}

private:
    void addRange(const char* id, const char* unit, double min, double max, int steps,
                  double defaultValue, int decimals)
    {
        auto* parameter = new KRangeParam(id);
        parameter->setUnit(unit);
        parameter->mMin = min;
        parameter->mMax = max;
        parameter->mSteps = steps;
        parameter->setDefaultValue(defaultValue);
        parameter->setDecimals(decimals);
        mParameters.add(parameter);
    }
    void addLog(const char* id, const char* unit, double min, double max, double defaultValue,
                int decimals)
    {
        auto* parameter = new KLogRangeParam(id);
        parameter->setUnit(unit);
        parameter->mMin = min;
        parameter->mMax = max;
        parameter->setDefaultValue(defaultValue);
        parameter->setDecimals(decimals);
        mParameters.add(parameter);
    }
    void addSwitch(const char* id, double defaultNormalised)
    {
        auto* parameter = new KSwitchParam(id);
        parameter->setDefaultNormalised(defaultNormalised);
        mParameters.add(parameter);
    }
};

std::vector<uint8_t> chunkOf(KEffect& effect, bool isPreset)
{
    void* data = nullptr;
    const int size = effect.getChunk(&data, isPreset);
    if (size <= 0 || data == nullptr) return {};
    const auto* bytes = static_cast<const uint8_t*>(data);
    return std::vector<uint8_t>(bytes, bytes + size);
}

// Every text a host or the editor can ask for.
void readEverything(KEffect& effect)
{
    char text[512];
    for (int p = -1; p <= ChunkEffect::kPrograms; ++p)
    {
        effect.getProgramNameIndexed(0, p, text);
        if (std::strlen(text) > 24) std::abort();
    }
    effect.getProgramName(text);
    for (int i = -1; i <= ChunkEffect::kParameters; ++i)
    {
        std::memset(text, 'X', sizeof(text));
        effect.getParameterDisplay(i, text);
        if (std::strlen(text) >= 32) std::abort();
        effect.getParameterText(i, text, sizeof(text), true);
        effect.getParameterName(i, text);
        effect.getParameterLabel(i, text);
        (void)effect.getParameter(i);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    const bool isPreset = (data[0] & 1) != 0;
    // A fresh effect per input, so that every finding replays on its own.
    ChunkEffect instance;
    ChunkEffect* effect = &instance;
    effect->setProgram(data[1] % (ChunkEffect::kPrograms + 2));

    // The chunk in memory of exactly its size, so any read past it is seen.
    const size_t byteSize = size - 2;
    std::vector<uint8_t> bytes(data + 2, data + size);
    const std::vector<uint8_t> before = chunkOf(*effect, false);
    const int expected =
        isPreset ? effect->getBank().getRecordSize() : effect->getBank().getDataSize();

    const int taken =
        effect->setChunk(bytes.empty() ? nullptr : bytes.data(), int(byteSize), isPreset);
    if (int(byteSize) < expected)
    {
        if (taken != 0 || chunkOf(*effect, false) != before) std::abort();
    }
    else if (taken != expected)
    {
        std::abort();
    }
    readEverything(*effect);

    // What the effect gives back it takes back unchanged.
    const std::vector<uint8_t> first = chunkOf(*effect, isPreset);
    std::vector<uint8_t> copy = first;
    if (effect->setChunk(copy.data(), int(copy.size()), isPreset) != int(first.size()))
        std::abort();
    if (chunkOf(*effect, isPreset) != first) std::abort();
    return 0;
}
