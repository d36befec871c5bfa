#pragma once
// What the LV2 bundle's plug-ins, their UI and the Turtle generator share:
// URIs (stable forever once released) and the port numbers. The 25
// parameters keep their indices as port numbers, so a UI's port index is the
// editor's parameter index.
//
//   0 ... 24   control inputs, the parameter table in index order
//   25         Detection (0 Classic, 1 Precise)
//   26         enabled (lv2:enabled: 0 is the host's bypass)
//   27         latency (output, samples)
//   28         MIDI input (atom sequence of midi:MidiEvent)
//   29 ...     audio inputs, then audio outputs (2 + 2 "Zindra", 1 + 1 "Zindra Mono")

#include "core/ZindraParameters.h"

#include <cstdint>

namespace Kovra::Lv2
{

inline constexpr const char* kStereoUri = "https://zindra.example.org/lv2/zindra";
inline constexpr const char* kMonoUri = "https://zindra.example.org/lv2/zindra-mono";
inline constexpr const char* kUiUri = "https://zindra.example.org/lv2/zindra#ui";
inline constexpr const char* kProjectUri = "https://zindra.example.org/lv2/zindra#project";
inline constexpr const char* kGroupPrefix = "https://zindra.example.org/lv2/zindra#";
inline constexpr const char* kDspBinary = "ZindraLv2.so";
inline constexpr const char* kUiBinary = "ZindraLv2Ui.so";

enum Port : uint32_t
{
    kDetectionPort = ZindraControl::kDetection,
    kEnabledPort,
    kLatencyPort,
    kMidiPort,
    kFirstAudioPort,
};
static_assert(kDetectionPort == 25 && kFirstAudioPort == 29, "port numbers are released");

// Control inputs the host writes: the parameters, then Detection.
inline constexpr uint32_t kNumControlInputs = ZindraControl::kNumControls;

inline constexpr uint32_t portCount(int channels)
{
    return kFirstAudioPort + 2 * uint32_t(channels);
}

} // namespace Kovra::Lv2
