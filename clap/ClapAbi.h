/*
 * Lets a host and a module compiled apart call each other through plain records of function
 * pointers. The host starts at the exported entry, gets the factory by its id string, and has it
 * create a Plugin; from there both sides ask the other's get_extension for further tables by id
 * and cast the untyped pointer to the record belonging to that id. Private state travels in
 * plugin_data, host_data or ctx. Sound, events and transport for one block arrive together in a
 * Process record. The order and width of fields are the contract, so a moved field makes the other
 * side call or read the wrong thing.
 */
#pragma once
// The CLAP plug-in interface as far as Zindra uses it, declared by us from the
// published ABI (CLAP 1.x): the entry a module exports, the plug-in factory,
// the plug-in and host records, the process record with its audio buffers
// and events, the streams, and the extensions audio-ports, note-ports,
// params, state, latency, gui, timer-support and thread-check.
//
// Every record is a plain C layout of fixed-size fields and function
// pointers; the static_asserts at the end pin sizes and offsets for the
// 64-bit Linux ABI, and a test compiles the same checks against the
// published headers. Names live in Kovra::Clap so the declarations never
// meet another copy of them.

#include <cstddef>
#include <cstdint>

namespace Kovra::Clap
{

// ---- Version ---------------------------------------------------------------

struct Version
{
    uint32_t major;
    uint32_t minor;
    uint32_t revision;
};

// What this module was written against; hosts accept any 1.x.
inline constexpr Version kVersion = {1, 1, 1};
inline constexpr bool isVersionCompatible(const Version& v)
{
    // Only the major number counts: 1.0.0 passes and 0.26.0 fails, as the 0.x versions of CLAP
    // came before its stable ABI. There is no upper bound, so 2.0.0 passes too.
    return v.major >= 1;
}

// These sizes are part of the ABI, because the arrays lie inside the records themselves. A text
// must fit with its terminating null, which leaves 255 bytes for a name and 1023 for a path.
inline constexpr uint32_t kNameSize = 256;
inline constexpr uint32_t kPathSize = 1024;

using Id = uint32_t;
// All bits set, 4294967295, which leaves 0 usable as an ordinary id.
inline constexpr Id kInvalidId = UINT32_MAX;

// ---- Entry and factory -----------------------------------------------------

struct PluginEntry
{
    Version clap_version;
    // Runs before the first get_factory call; deinit comes after the last use of the module.
    bool (*init)(const char* plugin_path);
    void (*deinit)();
    // The result is untyped because the id decides what it points to: for kPluginFactoryId it is a
    // PluginFactory. An unknown id gives null.
    const void* (*get_factory)(const char* factory_id);
};

inline constexpr const char* kPluginFactoryId = "clap.plugin-factory";

struct PluginDescriptor
{
    Version clap_version;
    const char* id;
    const char* name;
    const char* vendor;
    const char* url;
    const char* manual_url;
    const char* support_url;
    const char* version;
    const char* description;
    const char* const* features; // null-terminated
};

// Declared ahead because the factory and the function tables name these types by pointer before
// they are defined.
struct Host;
struct Plugin;
struct Process;

struct PluginFactory
{
    uint32_t (*get_plugin_count)(const PluginFactory* factory);
    // Valid indices run from 0 to the count less one.
    const PluginDescriptor* (*get_plugin_descriptor)(const PluginFactory* factory, uint32_t index);
    // plugin_id is the id from a descriptor, not an index. The new plug-in still has to go through
    // Plugin::init before other use, and null means it could not be made.
    const Plugin* (*create_plugin)(const PluginFactory* factory, const Host* host,
                                   const char* plugin_id);
};

// Feature strings of the descriptor.
inline constexpr const char* kFeatureAudioEffect = "audio-effect";
inline constexpr const char* kFeaturePitchCorrection = "pitch-correction";
inline constexpr const char* kFeatureMono = "mono";
inline constexpr const char* kFeatureStereo = "stereo";

// ---- Plug-in and host ------------------------------------------------------

using ProcessStatus = int32_t;
// Zero is the error here, unlike the usual C habit, so returning 0 for success would report a
// failed block.
inline constexpr ProcessStatus kProcessError = 0;
inline constexpr ProcessStatus kProcessContinue = 1;
inline constexpr ProcessStatus kProcessContinueIfNotQuiet = 2;
inline constexpr ProcessStatus kProcessTail = 3;
inline constexpr ProcessStatus kProcessSleep = 4;

// The host goes through init, activate, start_processing, then process for each block, and back
// through stop_processing, deactivate and destroy. Sample rate and block limits hold from activate
// to deactivate, so buffers that depend on them are sized there and not in process.
struct Plugin
{
    const PluginDescriptor* desc;
    void* plugin_data;
    bool (*init)(const Plugin* plugin);
    void (*destroy)(const Plugin* plugin);
    bool (*activate)(const Plugin* plugin, double sample_rate, uint32_t min_frames_count,
                     uint32_t max_frames_count);
    void (*deactivate)(const Plugin* plugin);
    bool (*start_processing)(const Plugin* plugin);
    void (*stop_processing)(const Plugin* plugin);
    void (*reset)(const Plugin* plugin);
    ProcessStatus (*process)(const Plugin* plugin, const Process* process);
    // Returns the table for an extension id, or null where the plug-in lacks it. The host keeps
    // the pointer, so the table has to live as long as the plug-in; static const tables do.
    const void* (*get_extension)(const Plugin* plugin, const char* id);
    // The host's answer to Host::request_callback, on the main thread.
    void (*on_main_thread)(const Plugin* plugin);
};

struct Host
{
    Version clap_version;
    void* host_data;
    const char* name;
    const char* vendor;
    const char* url;
    const char* version;
    // May be asked from Plugin::init onward, not while the factory is still creating the plug-in.
    const void* (*get_extension)(const Host* host, const char* extension_id);
    void (*request_restart)(const Host* host);
    void (*request_process)(const Host* host);
    // Only asks: on_main_thread follows later, not within this call.
    void (*request_callback)(const Host* host);
};

// ---- Events ----------------------------------------------------------------

struct EventHeader
{
    uint32_t size; // of the whole event, header included
    uint32_t time; // frame of the block
    // A type has meaning only within its space. Compare this with kCoreEventSpaceId before reading
    // type as an EventType, or an event of another space is taken for a note or parameter.
    uint16_t space_id;
    uint16_t type;
    uint32_t flags;
};

inline constexpr uint16_t kCoreEventSpaceId = 0;
inline constexpr uint32_t kEventIsLive = 1u << 0;
inline constexpr uint32_t kEventDontRecord = 1u << 1;

// The base type matches EventHeader::type, so values go into the header without narrowing.
enum EventType : uint16_t
{
    kEventNoteOn = 0,
    kEventNoteOff = 1,
    kEventNoteChoke = 2,
    kEventNoteEnd = 3,
    kEventNoteExpression = 4,
    kEventParamValue = 5,
    kEventParamMod = 6,
    kEventParamGestureBegin = 7,
    kEventParamGestureEnd = 8,
    kEventTransport = 9,
    kEventMidi = 10,
    kEventMidiSysex = 11,
    kEventMidi2 = 12,
};

// As in the other events, the header comes first, so a pointer to it can be cast to the full event
// once space and type are known. The -1 entries work as wildcards: key 60 with channel -1 means
// key 60 on all channels.
struct EventNote
{
    EventHeader header;
    int32_t note_id; // -1: any
    int16_t port_index;
    int16_t channel; // 0 ... 15, -1: any
    int16_t key;     // 0 ... 127, -1: any
    double velocity; // 0 ... 1
};

struct EventNoteExpression
{
    EventHeader header;
    int32_t expression_id;
    int32_t note_id;
    int16_t port_index;
    int16_t channel;
    int16_t key;
    double value;
};

struct EventParamValue
{
    EventHeader header;
    Id param_id;
    // The pointer the plug-in gave in ParamInfo::cookie, handed back to save a lookup by id. A
    // host may send null instead, so param_id must be enough to find the parameter.
    void* cookie;
    int32_t note_id;
    int16_t port_index;
    int16_t channel;
    int16_t key;
    double value;
};

struct EventParamMod
{
    EventHeader header;
    Id param_id;
    void* cookie;
    int32_t note_id;
    int16_t port_index;
    int16_t channel;
    int16_t key;
    // An offset on top of the parameter's value, which itself stays unchanged: value 10 with
    // amount 2 sounds as 12.
    double amount;
};

// Serves both the begin and the end of a gesture; header.type tells them apart. Value events
// between the two belong to one movement of the control.
struct EventParamGesture
{
    EventHeader header;
    Id param_id;
};

struct EventTransport
{
    EventHeader header;
    uint32_t flags;
    // One beat is 2147483648, so 1.5 beats are stored as 3221225472. Divide by 2^31 as a double to
    // get beats.
    int64_t song_pos_beats;   // fixed point, 2^31 per beat
    int64_t song_pos_seconds; // fixed point, 2^31 per second
    double tempo;
    double tempo_inc;
    int64_t loop_start_beats;
    int64_t loop_end_beats;
    int64_t loop_start_seconds;
    int64_t loop_end_seconds;
    int64_t bar_start;
    int32_t bar_number;
    uint16_t tsig_num;
    uint16_t tsig_denom;
};

struct EventMidi
{
    EventHeader header;
    uint16_t port_index;
    uint8_t data[3];
};

struct EventMidiSysex
{
    EventHeader header;
    uint16_t port_index;
    // Points outside the event, so copying header.size bytes copies this pointer and not the
    // message behind it.
    const uint8_t* buffer;
    uint32_t size;
};

struct EventMidi2
{
    EventHeader header;
    uint16_t port_index;
    uint32_t data[4];
};

struct InputEvents
{
    void* ctx;
    // Events are sorted by header.time, which lets a plug-in walk the list once alongside the
    // frames of the block.
    uint32_t (*size)(const InputEvents* list);
    const EventHeader* (*get)(const InputEvents* list, uint32_t index);
};

struct OutputEvents
{
    void* ctx;
    // False means that the list did not take the event. Events have to be pushed in order of time.
    bool (*try_push)(const OutputEvents* list, const EventHeader* event);
};

// ---- Processing --------------------------------------------------------------

struct AudioBuffer
{
    // An array of channel pointers: data32[1][0] is the first frame of the second channel. A
    // buffer carries its samples through either data32 or data64, so check which one is set.
    float** data32;
    double** data64;
    uint32_t channel_count;
    uint32_t latency;
    // Bit c says that channel c holds one value for the whole block; 3 marks both channels of a
    // stereo buffer. It is a hint, and the samples are there to be read all the same.
    uint64_t constant_mask;
};

struct Process
{
    // A running frame count, or -1 from a host that has none, so test the sign before taking
    // differences.
    int64_t steady_time;
    uint32_t frames_count;
    // Null when the host offers no transport.
    const EventTransport* transport;
    const AudioBuffer* audio_inputs;
    // Not const, unlike the inputs, because the plug-in writes here. Input and output channels may
    // share the same memory, so read a frame before writing it.
    AudioBuffer* audio_outputs;
    uint32_t audio_inputs_count;
    uint32_t audio_outputs_count;
    const InputEvents* in_events;
    const OutputEvents* out_events;
};

// ---- Streams -----------------------------------------------------------------

struct InputStream
{
    // For the owner of the stream only. A read may return fewer bytes than asked, so the reader
    // loops: 1000 bytes may arrive as 600 and then 400.
    void* ctx;
    // Bytes read (0 at the end, below 0 on error).
    int64_t (*read)(const InputStream* stream, void* buffer, uint64_t size);
};

// A write can also be short; go on from the returned count until everything is out.
struct OutputStream
{
    void* ctx;
    // Bytes written (below 0 on error).
    int64_t (*write)(const OutputStream* stream, const void* buffer, uint64_t size);
};

// ---- audio-ports -------------------------------------------------------------

inline constexpr const char* kExtAudioPorts = "clap.audio-ports";
inline constexpr const char* kPortMono = "mono";
inline constexpr const char* kPortStereo = "stereo";

// Flags combine by or: a main port that takes doubles has 1 | 2 = 3.
inline constexpr uint32_t kAudioPortIsMain = 1u << 0;
inline constexpr uint32_t kAudioPortSupports64Bits = 1u << 1;
inline constexpr uint32_t kAudioPortPrefers64Bits = 1u << 2;
inline constexpr uint32_t kAudioPortRequiresCommonSampleSize = 1u << 3;

struct AudioPortInfo
{
    Id id;
    char name[kNameSize];
    uint32_t flags;
    uint32_t channel_count;
    const char* port_type;
    // The id of the port in the other direction that may use the same buffer, or kInvalidId for
    // none.
    Id in_place_pair;
};

struct PluginAudioPorts
{
    uint32_t (*count)(const Plugin* plugin, bool is_input);
    // Fills the caller's record and returns false for a bad index. Inputs and outputs are numbered
    // separately, so index 0 exists once for each direction.
    bool (*get)(const Plugin* plugin, uint32_t index, bool is_input, AudioPortInfo* info);
};

// ---- note-ports --------------------------------------------------------------

inline constexpr const char* kExtNotePorts = "clap.note-ports";

// One bit for each dialect: supported_dialects can hold several, such as 1 | 2 = 3 for CLAP and
// MIDI, while preferred_dialect names one of them.
inline constexpr uint32_t kNoteDialectClap = 1u << 0;
inline constexpr uint32_t kNoteDialectMidi = 1u << 1;
inline constexpr uint32_t kNoteDialectMidiMpe = 1u << 2;
inline constexpr uint32_t kNoteDialectMidi2 = 1u << 3;

struct NotePortInfo
{
    Id id;
    uint32_t supported_dialects;
    uint32_t preferred_dialect;
    char name[kNameSize];
};

struct PluginNotePorts
{
    uint32_t (*count)(const Plugin* plugin, bool is_input);
    bool (*get)(const Plugin* plugin, uint32_t index, bool is_input, NotePortInfo* info);
};

// ---- params ------------------------------------------------------------------

inline constexpr const char* kExtParams = "clap.params";

inline constexpr uint32_t kParamIsStepped = 1u << 0;
inline constexpr uint32_t kParamIsPeriodic = 1u << 1;
inline constexpr uint32_t kParamIsHidden = 1u << 2;
inline constexpr uint32_t kParamIsReadonly = 1u << 3;
inline constexpr uint32_t kParamIsBypass = 1u << 4;
inline constexpr uint32_t kParamIsAutomatable = 1u << 5;
// The jump from bit 5 to 10, and then to 15, is deliberate: the bits between belong to CLAP's
// per-note, per-key, per-channel and per-port flags, which are not declared here. Numbering these
// on without a gap would tell the host something else.
inline constexpr uint32_t kParamIsModulatable = 1u << 10;
inline constexpr uint32_t kParamRequiresProcess = 1u << 15;

struct ParamInfo
{
    Id id;
    uint32_t flags;
    void* cookie;
    char name[kNameSize];
    char module[kPathSize];
    double min_value;
    double max_value;
    double default_value;
};

struct PluginParams
{
    uint32_t (*count)(const Plugin* plugin);
    // Takes a position from 0 to the count less one, while the functions after it take the
    // parameter's id. The two agree only if the plug-in numbers its ids that way.
    bool (*get_info)(const Plugin* plugin, uint32_t param_index, ParamInfo* param_info);
    bool (*get_value)(const Plugin* plugin, Id param_id, double* out_value);
    // The capacity includes the terminating null, so a capacity of 16 leaves room for 15
    // characters.
    bool (*value_to_text)(const Plugin* plugin, Id param_id, double value, char* out_buffer,
                          uint32_t out_buffer_capacity);
    bool (*text_to_value)(const Plugin* plugin, Id param_id, const char* param_value_text,
                          double* out_value);
    // Carries parameter events both ways when no process call is there to do it. It never runs at
    // the same time as process.
    void (*flush)(const Plugin* plugin, const InputEvents* in, const OutputEvents* out);
};

inline constexpr uint32_t kParamRescanValues = 1u << 0;
inline constexpr uint32_t kParamRescanText = 1u << 1;
inline constexpr uint32_t kParamRescanInfo = 1u << 2;
// For a changed set of parameters, and only allowed while the plug-in is deactivated; the lighter
// flags cover new values, texts or names.
inline constexpr uint32_t kParamRescanAll = 1u << 3;

struct HostParams
{
    void (*rescan)(const Host* host, uint32_t flags);
    void (*clear)(const Host* host, Id param_id, uint32_t flags);
    // Asks the host to call flush or process soon, so that waiting parameter events get out even
    // when no sound is running.
    void (*request_flush)(const Host* host);
};

// ---- state -------------------------------------------------------------------

inline constexpr const char* kExtState = "clap.state";

struct PluginState
{
    bool (*save)(const Plugin* plugin, const OutputStream* stream);
    bool (*load)(const Plugin* plugin, const InputStream* stream);
};

struct HostState
{
    // Tells the host that the state it last saved is out of date.
    void (*mark_dirty)(const Host* host);
};

// ---- latency -----------------------------------------------------------------

inline constexpr const char* kExtLatency = "clap.latency";

struct PluginLatency
{
    // In frames at the active sample rate.
    uint32_t (*get)(const Plugin* plugin);
};

struct HostLatency
{
    void (*changed)(const Host* host);
};

// ---- gui ---------------------------------------------------------------------

inline constexpr const char* kExtGui = "clap.gui";
inline constexpr const char* kWindowApiX11 = "x11";

struct Window
{
    // Decides which member of the union is valid. Compare the text with strcmp, as the host's
    // string lies at another address than kWindowApiX11.
    const char* api;
    union
    {
        void* cocoa;
        unsigned long x11;
        void* win32;
        void* ptr;
    };
};

struct GuiResizeHints
{
    bool can_resize_horizontally;
    bool can_resize_vertically;
    bool preserve_aspect_ratio;
    // Only the ratio matters, and only with preserve_aspect_ratio set: 4 and 3 mean the same as
    // 800 and 600.
    uint32_t aspect_ratio_width;
    uint32_t aspect_ratio_height;
};

// For an embedded window the host calls create, asks for the size, hands over its own window with
// set_parent and then calls show; destroy ends it. is_floating stands for a window the plug-in
// opens itself, to which set_transient and suggest_title apply.
struct PluginGui
{
    bool (*is_api_supported)(const Plugin* plugin, const char* api, bool is_floating);
    bool (*get_preferred_api)(const Plugin* plugin, const char** api, bool* is_floating);
    bool (*create)(const Plugin* plugin, const char* api, bool is_floating);
    void (*destroy)(const Plugin* plugin);
    bool (*set_scale)(const Plugin* plugin, double scale);
    bool (*get_size)(const Plugin* plugin, uint32_t* width, uint32_t* height);
    bool (*can_resize)(const Plugin* plugin);
    bool (*get_resize_hints)(const Plugin* plugin, GuiResizeHints* hints);
    bool (*adjust_size)(const Plugin* plugin, uint32_t* width, uint32_t* height);
    bool (*set_size)(const Plugin* plugin, uint32_t width, uint32_t height);
    bool (*set_parent)(const Plugin* plugin, const Window* window);
    bool (*set_transient)(const Plugin* plugin, const Window* window);
    void (*suggest_title)(const Plugin* plugin, const char* title);
    bool (*show)(const Plugin* plugin);
    bool (*hide)(const Plugin* plugin);
};

struct HostGui
{
    void (*resize_hints_changed)(const Host* host);
    bool (*request_resize)(const Host* host, uint32_t width, uint32_t height);
    bool (*request_show)(const Host* host);
    bool (*request_hide)(const Host* host);
    // With was_destroyed true the host still calls PluginGui::destroy, so the plug-in can finish
    // its cleanup.
    void (*closed)(const Host* host, bool was_destroyed);
};

// ---- timer-support -----------------------------------------------------------

inline constexpr const char* kExtTimerSupport = "clap.timer-support";

struct PluginTimerSupport
{
    void (*on_timer)(const Plugin* plugin, Id timer_id);
};

struct HostTimerSupport
{
    // Writes the new id to timer_id. That id comes back in on_timer and is needed for
    // unregister_timer, so keep it while the timer runs.
    bool (*register_timer)(const Host* host, uint32_t period_ms, Id* timer_id);
    bool (*unregister_timer)(const Host* host, Id timer_id);
};

// ---- thread-check ------------------------------------------------------------

inline constexpr const char* kExtThreadCheck = "clap.thread-check";

// An optional service: a host without it returns null for the id, and the calling thread is then
// unknown.
struct HostThreadCheck
{
    bool (*is_main_thread)(const Host* host);
    bool (*is_audio_thread)(const Host* host);
};

// ---- Layout checks (x86-64 and AArch64 Linux) --------------------------------

static_assert(sizeof(Version) == 12);
// Version takes 12 bytes and the pointers need a multiple of 8, so 4 bytes of padding bring init
// to 16; three pointers then end at 40.
static_assert(sizeof(PluginEntry) == 40 && offsetof(PluginEntry, init) == 16);
static_assert(sizeof(PluginDescriptor) == 88 && offsetof(PluginDescriptor, id) == 16 &&
              offsetof(PluginDescriptor, features) == 80);
static_assert(sizeof(PluginFactory) == 24);
static_assert(sizeof(Plugin) == 96 && offsetof(Plugin, process) == 72 &&
              offsetof(Plugin, on_main_thread) == 88);
static_assert(sizeof(Host) == 88 && offsetof(Host, host_data) == 16 &&
              offsetof(Host, get_extension) == 56 && offsetof(Host, request_callback) == 80);
static_assert(sizeof(EventHeader) == 16 && offsetof(EventHeader, space_id) == 8 &&
              offsetof(EventHeader, type) == 10 && offsetof(EventHeader, flags) == 12);
// key ends at 26, and 6 bytes of padding put the double at 32.
static_assert(sizeof(EventNote) == 40 && offsetof(EventNote, note_id) == 16 &&
              offsetof(EventNote, port_index) == 20 && offsetof(EventNote, channel) == 22 &&
              offsetof(EventNote, key) == 24 && offsetof(EventNote, velocity) == 32);
static_assert(sizeof(EventNoteExpression) == 40 && offsetof(EventNoteExpression, value) == 32);
// Two gaps: 4 bytes after param_id for the pointer and 6 after key for the double.
static_assert(sizeof(EventParamValue) == 56 && offsetof(EventParamValue, param_id) == 16 &&
              offsetof(EventParamValue, cookie) == 24 && offsetof(EventParamValue, note_id) == 32 &&
              offsetof(EventParamValue, key) == 40 && offsetof(EventParamValue, value) == 48);
static_assert(sizeof(EventParamMod) == 56 && offsetof(EventParamMod, amount) == 48);
static_assert(sizeof(EventParamGesture) == 20 && offsetof(EventParamGesture, param_id) == 16);
static_assert(sizeof(EventTransport) == 104 && offsetof(EventTransport, tempo) == 40 &&
              offsetof(EventTransport, bar_number) == 96 &&
              offsetof(EventTransport, tsig_denom) == 102);
// data ends at 21, and the header's 4-byte alignment rounds the size up to 24.
static_assert(sizeof(EventMidi) == 24 && offsetof(EventMidi, port_index) == 16 &&
              offsetof(EventMidi, data) == 18);
static_assert(sizeof(EventMidiSysex) == 40 && offsetof(EventMidiSysex, buffer) == 24 &&
              offsetof(EventMidiSysex, size) == 32);
static_assert(sizeof(EventMidi2) == 36 && offsetof(EventMidi2, data) == 20);
static_assert(sizeof(InputEvents) == 24 && sizeof(OutputEvents) == 16);
static_assert(sizeof(AudioBuffer) == 32 && offsetof(AudioBuffer, channel_count) == 16 &&
              offsetof(AudioBuffer, constant_mask) == 24);
static_assert(sizeof(Process) == 64 && offsetof(Process, frames_count) == 8 &&
              offsetof(Process, transport) == 16 && offsetof(Process, audio_inputs_count) == 40 &&
              offsetof(Process, in_events) == 48 && offsetof(Process, out_events) == 56);
static_assert(sizeof(InputStream) == 16 && sizeof(OutputStream) == 16);
// The name fills bytes 4 to 259, so flags starts at 260. Changing kNameSize breaks this check and
// the two on NotePortInfo and ParamInfo.
static_assert(sizeof(AudioPortInfo) == 288 && offsetof(AudioPortInfo, flags) == 260 &&
              offsetof(AudioPortInfo, port_type) == 272 &&
              offsetof(AudioPortInfo, in_place_pair) == 280);
static_assert(sizeof(PluginAudioPorts) == 16);
static_assert(sizeof(NotePortInfo) == 268 && offsetof(NotePortInfo, name) == 12);
static_assert(sizeof(PluginNotePorts) == 16);
// 16 + 256 = 272 for module, and 272 + 1024 = 1296 for min_value.
static_assert(sizeof(ParamInfo) == 1320 && offsetof(ParamInfo, cookie) == 8 &&
              offsetof(ParamInfo, name) == 16 && offsetof(ParamInfo, module) == 272 &&
              offsetof(ParamInfo, min_value) == 1296 && offsetof(ParamInfo, default_value) == 1312);
static_assert(sizeof(PluginParams) == 48 && sizeof(HostParams) == 24);
static_assert(sizeof(PluginState) == 16 && sizeof(HostState) == 8);
static_assert(sizeof(PluginLatency) == 8 && sizeof(HostLatency) == 8);
// unsigned long has 8 bytes on 64-bit Linux, the same as the pointers it shares the union with.
static_assert(sizeof(Window) == 16 && offsetof(Window, x11) == 8);
static_assert(sizeof(GuiResizeHints) == 12 && offsetof(GuiResizeHints, aspect_ratio_width) == 4);
// set_parent is the eleventh pointer, hence 10 * 8 = 80. The check would not notice two pointers
// of the same kind being swapped.
static_assert(sizeof(PluginGui) == 120 && offsetof(PluginGui, set_parent) == 80 &&
              sizeof(HostGui) == 40);
static_assert(sizeof(PluginTimerSupport) == 8 && sizeof(HostTimerSupport) == 16);
static_assert(sizeof(HostThreadCheck) == 16);

} // namespace Kovra::Clap
