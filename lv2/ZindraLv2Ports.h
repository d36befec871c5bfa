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
//   then       every further control the table's rows give LV2, in index
//              order (a released port never moves, so a new control goes
//              after all of them)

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

// The control inputs before the enabled port, whose port number is their
// index: the parameters, then Detection.
inline constexpr uint32_t kNumControlInputs = kEnabledPort;

inline constexpr uint32_t kNoPort = UINT32_MAX;

// The port of control `index` of `table` in a plug-in of `channels`
// channels, or kNoPort when LV2 does not carry it.
constexpr uint32_t portOfControl(int index, int channels, ZindraControlTable table = kZindraParams)
{
    if (index < 0 || size_t(index) >= table.size() ||
        !table[size_t(index)].carriedBy(ZindraFormat::kLv2))
        return kNoPort;
    if (uint32_t(index) < kNumControlInputs) return uint32_t(index);
    uint32_t port = kFirstAudioPort + 2 * uint32_t(channels);
    for (size_t i = kNumControlInputs; i < size_t(index); ++i)
        if (table[i].carriedBy(ZindraFormat::kLv2)) ++port;
    return port;
}

// The control on `port`, or -1 when the port is no control input.
constexpr int controlOfPort(uint32_t port, int channels, ZindraControlTable table = kZindraParams)
{
    if (port < kNumControlInputs) return port < table.size() ? int(port) : -1;
    uint32_t next = kFirstAudioPort + 2 * uint32_t(channels);
    if (port < next) return -1;
    for (size_t i = kNumControlInputs; i < table.size(); ++i)
        if (table[i].carriedBy(ZindraFormat::kLv2) && next++ == port) return int(i);
    return -1;
}

inline constexpr uint32_t portCount(int channels, ZindraControlTable table = kZindraParams)
{
    uint32_t count = kFirstAudioPort + 2 * uint32_t(channels);
    for (size_t i = kNumControlInputs; i < table.size(); ++i)
        if (table[i].carriedBy(ZindraFormat::kLv2)) ++count;
    return count;
}

static_assert(portOfControl(ZindraControl::kDetection, 1) == kDetectionPort &&
                  controlOfPort(kDetectionPort, 2) == ZindraControl::kDetection,
              "Detection keeps its port");
static_assert(portOfControl(ZindraControl::kVibKeep, 2) == 33 &&
                  portOfControl(ZindraControl::kTransp, 2) == 34 &&
                  portOfControl(ZindraControl::kMix, 2) == 37 &&
                  portOfControl(ZindraControl::kTransp, 1) == 32,
              "released ports keep their numbers");

} // namespace Kovra::Lv2
