#include "lv2/ZindraLv2Plugin.h"

#include <lv2/atom/atom.h>
#include <lv2/midi/midi.h>
#include <lv2/urid/urid.h>

#include <cstring>
#include <new>

namespace Kovra::Lv2
{

ZindraLv2Plugin* ZindraLv2Plugin::create(double sampleRate, const LV2_Feature* const* features,
                                         int channels, ZindraControlTable table)
{
    if (table.size() > size_t(ZindraControl::kCapacity)) return nullptr;
    if (!ZindraProcessor::isSupportedRate(sampleRate) || (channels != 1 && channels != 2))
        return nullptr;
    const LV2_URID_Map* map = nullptr;
    for (int i = 0; features != nullptr && features[i] != nullptr; ++i)
        if (features[i]->URI != nullptr && std::strcmp(features[i]->URI, LV2_URID__map) == 0)
            map = static_cast<const LV2_URID_Map*>(features[i]->data);
    if (map == nullptr || map->map == nullptr) return nullptr;
    AtomMidiUrids urids;
    urids.sequence = map->map(map->handle, LV2_ATOM__Sequence);
    urids.frameTime = map->map(map->handle, LV2_ATOM__frameTime);
    urids.midiEvent = map->map(map->handle, LV2_MIDI__MidiEvent);
    return new (std::nothrow) ZindraLv2Plugin(sampleRate, channels, urids, table);
}

ZindraLv2Plugin::ZindraLv2Plugin(double sampleRate, int channels, const AtomMidiUrids& urids,
                                 ZindraControlTable table)
    : mParameters(table), mUrids(urids), mChannels(channels), mValues(mParameters.defaults())
{
    mCore.setSampleRate(sampleRate);
    for (int i = 0; i < mParameters.count(); ++i)
        if (table[size_t(i)].carriedBy(ZindraFormat::kLv2)) mControlsEnd = i + 1;
}

void ZindraLv2Plugin::connect(uint32_t port, void* data)
{
    const int control = controlOfPort(port, mChannels, mParameters.table());
    if (control >= 0)
        mControlPorts[size_t(control)] = static_cast<const float*>(data);
    else if (port == kEnabledPort)
        mEnabledPort = static_cast<const float*>(data);
    else if (port == kLatencyPort)
        mLatencyPort = static_cast<float*>(data);
    else if (port == kMidiPort)
        mMidiPort = static_cast<const LV2_Atom_Sequence*>(data);
    else if (port >= kFirstAudioPort && port < kFirstAudioPort + uint32_t(mChannels))
        mInputs[port - kFirstAudioPort] = static_cast<const float*>(data);
    else if (port >= kFirstAudioPort + uint32_t(mChannels) && port < portCount(mChannels))
        mOutputs[port - kFirstAudioPort - uint32_t(mChannels)] = static_cast<float*>(data);
}

void ZindraLv2Plugin::activate()
{
    mCore.reset();
    // The engine keeps its settings across a reset; post them again anyway,
    // so a reactivated instance starts exactly as a new one.
    mSettingsDue = true;
}

bool ZindraLv2Plugin::readControls()
{
    bool changed = false;
    bool anyWritten = false;
    ZindraWritten written;
    for (int i = 0; i < mControlsEnd; ++i)
    {
        const float* port = mControlPorts[size_t(i)];
        if (port == nullptr) continue;
        const float value = *port;
        // Bit patterns, so that a NaN written twice counts once.
        if (mSeen[size_t(i)] && std::memcmp(&value, &mWritten[size_t(i)], sizeof value) == 0)
            continue;
        mSeen[size_t(i)] = true;
        mWritten[size_t(i)] = value;
        written[size_t(i)] = true;
        anyWritten = true;
        const double engineValue = mParameters.valueOfDisplay(i, double(value));
        if (engineValue != mValues[size_t(i)]) changed = true;
        mValues[size_t(i)] = engineValue;
    }
    // Most blocks: the host wrote nothing new.
    if (!anyWritten) return false;
    // A pair of partners with one of them written: the engine's values in
    // order, from what the host holds now.
    bool partnerWritten = false;
    for (int lower = 0; lower < mControlsEnd; ++lower)
    {
        const int upper = partnerOf(mParameters.table(), lower);
        if (upper < 0 || !mParameters.table()[size_t(lower)].mPartner.mLower) continue;
        if (!written[size_t(lower)] && !written[size_t(upper)]) continue;
        for (int j : {lower, upper})
            mValues[size_t(j)] = mSeen[size_t(j)]
                                     ? mParameters.valueOfDisplay(j, mWritten[size_t(j)])
                                     : mParameters.defaults()[size_t(j)];
        partnerWritten = true;
    }
    if (partnerWritten)
    {
        orderPartners(mParameters.table(), mValues, written);
        changed = true;
    }
    return changed;
}

void ZindraLv2Plugin::run(uint32_t frames)
{
    if (readControls()) mSettingsDue = true;
    if (mSettingsDue)
    {
        // Only this thread posts, so the post never meets another.
        if (mCore.engine().postSettings(settingsFromValues(mValues))) mSettingsDue = false;
    }
    const bool bypassed = mEnabledPort != nullptr && !(*mEnabledPort > 0.5f);
    if (bypassed != mBypassed)
    {
        mBypassed = bypassed;
        mCore.engine().setBypass(bypassed);
    }

    MidiQueue& queue = mCore.midi();
    queue.clear();
    readMidiSequence(mMidiPort, mUrids, frames, queue);

    // The host owns Detection, and the engine takes a new one at once: the
    // latency port follows it in the same block.
    if (mLatencyPort != nullptr) *mLatencyPort = float(mCore.latency(detectionOf(mValues)));
    if (frames == 0 || frames > uint32_t(INT32_MAX)) return;
    // An unconnected input is silence: the loop's no-input case.
    const bool inputsConnected = mInputs[0] != nullptr && (mChannels < 2 || mInputs[1] != nullptr);
    mCore.process(mInputs.data(), inputsConnected ? mChannels : 0, mOutputs.data(), mChannels,
                  int(frames));
}

} // namespace Kovra::Lv2
