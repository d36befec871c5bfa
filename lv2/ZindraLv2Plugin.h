#pragma once
// One instance of the LV2 plug-ins "Zindra" (two channels) and "Zindra
// Mono" (one): the LV2 host's calls turned into the core's (ZindraCore.h).
//
// Each run() reads the control ports the host owns, orders the frequency
// limits for the engine (the host may write MaxFreq below MinFreq; it keeps
// what it wrote), hands the engine new settings only when a value changed,
// follows lv2:enabled with the engine's bypass, reads the MIDI sequence into
// the core's queue at the events' frames, runs the core's per-sample loop
// and reports the latency.
//
// Hardening: instantiate refuses (null) a host without a URID map and a
// sample rate the engine does not support. A port the host left unconnected
// (or connected to null) is no crash: an unconnected control keeps its last
// value (at first its default), an unconnected audio input is silence, an
// unconnected output is not written, and no MIDI port means no events.
//
// Threads: the host's audio thread calls activate/run/deactivate and
// connect_port (the LV2 rules); the UI reads the published data of engine()
// from its own thread through instance access (atomics only, see
// CorrectionEngine.h).

#include "core/ZindraCore.h"
#include "lv2/AtomMidiReader.h"
#include "lv2/ZindraLv2Ports.h"

#include <lv2/core/lv2.h>

#include <array>
#include <cstdint>

namespace Kovra::Lv2
{

class ZindraLv2Plugin
{
public:
    // The first word of every instance, so that a UI handed an instance
    // through instance access can tell it is one of this build's.
    static constexpr uint64_t kMagic = 0x5a6e64724c763201ull;

    // Null when the host gives no URID map, the rate is not supported or the
    // channel count is not 1 or 2. The ports are those `table` gives LV2
    // (a test may hand a copy of the table; it must outlive the instance).
    static ZindraLv2Plugin* create(double sampleRate, const LV2_Feature* const* features,
                                   int channels, ZindraControlTable table = kZindraParams);
    ZindraLv2Plugin(const ZindraLv2Plugin&) = delete;
    ZindraLv2Plugin& operator=(const ZindraLv2Plugin&) = delete;

    void connect(uint32_t port, void* data);
    void activate();
    void run(uint32_t frames);

    int channels() const { return mChannels; }
    // The audio side the UI shows (pitch graph, held notes).
    CorrectionEngine& engine() { return mCore.engine(); }
    const CorrectionEngine& engine() const { return mCore.engine(); }
    // The values the engine was last handed (tests).
    const ZindraValues& engineValues() const { return mValues; }
    // True for an instance of this build: the magic word and the layout's
    // size are what this code was compiled with.
    bool isMagicValid() const { return mMagic == kMagic && mLayout == sizeof(ZindraLv2Plugin); }

private:
    ZindraLv2Plugin(double sampleRate, int channels, const AtomMidiUrids& urids,
                    ZindraControlTable table);
    // Reads the control ports; true when the engine needs new settings.
    bool readControls();

    const uint64_t mMagic = kMagic;
    const uint64_t mLayout = sizeof(ZindraLv2Plugin);
    ZindraProcessor mCore;
    ZindraParameterSet mParameters;
    AtomMidiUrids mUrids;
    int mChannels;

    // By control index; null for a control without a port or not connected.
    std::array<const float*, ZindraControl::kCapacity> mControlPorts{};
    // One past the last control LV2 carries: the controls readControls looks at.
    int mControlsEnd = 0;
    const float* mEnabledPort = nullptr;
    float* mLatencyPort = nullptr;
    const LV2_Atom_Sequence* mMidiPort = nullptr;
    std::array<const float*, 2> mInputs{};
    std::array<float*, 2> mOutputs{};

    // What the host last wrote to each control (to see a write), and the
    // values handed to the engine.
    std::array<float, ZindraControl::kCapacity> mWritten{};
    std::array<bool, ZindraControl::kCapacity> mSeen{};
    ZindraValues mValues;
    bool mSettingsDue = true;
    bool mBypassed = false;
};

} // namespace Kovra::Lv2
