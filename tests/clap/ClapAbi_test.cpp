// Our declarations of the CLAP interface (clap/ClapAbi.h) agree with the
// published headers: every record has the same size and every field the same
// offset and size, and the identifier strings and numbers are the same. This
// is the only file that includes the published headers.

#include "clap/ClapAbi.h"

#include <clap/entry.h>
#include <clap/events.h>
#include <clap/ext/audio-ports.h>
#include <clap/ext/gui.h>
#include <clap/ext/latency.h>
#include <clap/ext/note-ports.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/ext/thread-check.h>
#include <clap/ext/timer-support.h>
#include <clap/host.h>
#include <clap/plugin-factory.h>
#include <clap/plugin.h>
#include <clap/process.h>
#include <clap/stream.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace
{

namespace Z = Kovra::Clap;

// A mismatch stops the build with the record's name as the message, so the tests at the end run
// only when all layouts agree. Plugin and host read the same memory, each through its own
// declaration, which is why the sizes have to match exactly.
#define SAME_SIZE(ours, theirs) static_assert(sizeof(Z::ours) == sizeof(theirs), #ours)
// One field name serves both records, so a field of ours has to be spelled like the published one
// or the line does not compile. Offset and size are compared, not the type: a double in place of
// an int64_t passes. The offset is what reveals two swapped fields of equal size. The message
// reads like "Version.major".
#define SAME_FIELD(ours, theirs, field)                                                            \
    static_assert(offsetof(Z::ours, field) == offsetof(theirs, field) &&                           \
                      sizeof(Z::ours::field) == sizeof(theirs::field),                             \
                  #ours "." #field)

// PluginEntry, PluginDescriptor and Host hold this record by value, so a wrong size here can also
// move the fields that follow it there.
SAME_SIZE(Version, clap_version_t);
SAME_FIELD(Version, clap_version_t, major);
SAME_FIELD(Version, clap_version_t, minor);
SAME_FIELD(Version, clap_version_t, revision);

// Three 32-bit numbers make a version of 12 bytes, so with 64-bit pointers init starts at 16 after
// 4 bytes of padding. A version of 16 bytes would leave init in place; only the size half of the
// clap_version check would notice.
SAME_SIZE(PluginEntry, clap_plugin_entry_t);
SAME_FIELD(PluginEntry, clap_plugin_entry_t, clap_version);
SAME_FIELD(PluginEntry, clap_plugin_entry_t, init);
SAME_FIELD(PluginEntry, clap_plugin_entry_t, deinit);
SAME_FIELD(PluginEntry, clap_plugin_entry_t, get_factory);

// Behind the version there are only pointers. Swapping name and vendor would keep every size and
// still deliver readable strings, just under the wrong heading, so the offsets carry the proof
// here.
SAME_SIZE(PluginDescriptor, clap_plugin_descriptor_t);
SAME_FIELD(PluginDescriptor, clap_plugin_descriptor_t, clap_version);
SAME_FIELD(PluginDescriptor, clap_plugin_descriptor_t, id);
SAME_FIELD(PluginDescriptor, clap_plugin_descriptor_t, name);
SAME_FIELD(PluginDescriptor, clap_plugin_descriptor_t, vendor);
SAME_FIELD(PluginDescriptor, clap_plugin_descriptor_t, url);
SAME_FIELD(PluginDescriptor, clap_plugin_descriptor_t, manual_url);
SAME_FIELD(PluginDescriptor, clap_plugin_descriptor_t, support_url);
SAME_FIELD(PluginDescriptor, clap_plugin_descriptor_t, version);
SAME_FIELD(PluginDescriptor, clap_plugin_descriptor_t, description);
SAME_FIELD(PluginDescriptor, clap_plugin_descriptor_t, features);

// A table of function pointers: the caller picks a function purely by its position, so the order
// of the entries is part of the interface.
SAME_SIZE(PluginFactory, clap_plugin_factory_t);
SAME_FIELD(PluginFactory, clap_plugin_factory_t, get_plugin_count);
SAME_FIELD(PluginFactory, clap_plugin_factory_t, get_plugin_descriptor);
SAME_FIELD(PluginFactory, clap_plugin_factory_t, create_plugin);

// With 64-bit pointers activate is at 32 and deactivate at 40. Swapping them in our record leaves
// its size alone, but both field checks fail.
SAME_SIZE(Plugin, clap_plugin_t);
SAME_FIELD(Plugin, clap_plugin_t, desc);
SAME_FIELD(Plugin, clap_plugin_t, plugin_data);
SAME_FIELD(Plugin, clap_plugin_t, init);
SAME_FIELD(Plugin, clap_plugin_t, destroy);
SAME_FIELD(Plugin, clap_plugin_t, activate);
SAME_FIELD(Plugin, clap_plugin_t, deactivate);
SAME_FIELD(Plugin, clap_plugin_t, start_processing);
SAME_FIELD(Plugin, clap_plugin_t, stop_processing);
SAME_FIELD(Plugin, clap_plugin_t, reset);
SAME_FIELD(Plugin, clap_plugin_t, process);
SAME_FIELD(Plugin, clap_plugin_t, get_extension);
SAME_FIELD(Plugin, clap_plugin_t, on_main_thread);

// The host fills this record and the plugin calls through it. A shifted entry would call whichever
// function happens to lie at that place.
SAME_SIZE(Host, clap_host_t);
SAME_FIELD(Host, clap_host_t, clap_version);
SAME_FIELD(Host, clap_host_t, host_data);
SAME_FIELD(Host, clap_host_t, name);
SAME_FIELD(Host, clap_host_t, vendor);
SAME_FIELD(Host, clap_host_t, url);
SAME_FIELD(Host, clap_host_t, version);
SAME_FIELD(Host, clap_host_t, get_extension);
SAME_FIELD(Host, clap_host_t, request_restart);
SAME_FIELD(Host, clap_host_t, request_process);
SAME_FIELD(Host, clap_host_t, request_callback);

// Every event record begins with this header by value. Its fields lie at 0, 4, 8, 10 and 12, which
// makes 16 bytes, the offset at which the event's own fields can start.
SAME_SIZE(EventHeader, clap_event_header_t);
SAME_FIELD(EventHeader, clap_event_header_t, size);
SAME_FIELD(EventHeader, clap_event_header_t, time);
SAME_FIELD(EventHeader, clap_event_header_t, space_id);
SAME_FIELD(EventHeader, clap_event_header_t, type);
SAME_FIELD(EventHeader, clap_event_header_t, flags);

// The header is not named in the event checks, but note_id at offset 16 confirms its width. Here
// key ends at 26 and velocity, a double, is aligned to 32.
SAME_SIZE(EventNote, clap_event_note_t);
SAME_FIELD(EventNote, clap_event_note_t, note_id);
SAME_FIELD(EventNote, clap_event_note_t, port_index);
SAME_FIELD(EventNote, clap_event_note_t, channel);
SAME_FIELD(EventNote, clap_event_note_t, key);
SAME_FIELD(EventNote, clap_event_note_t, velocity);

// The checks on note_id and key together also fix the total width of the published port_index and
// channel between them.
SAME_SIZE(EventNoteExpression, clap_event_note_expression_t);
SAME_FIELD(EventNoteExpression, clap_event_note_expression_t, expression_id);
SAME_FIELD(EventNoteExpression, clap_event_note_expression_t, note_id);
SAME_FIELD(EventNoteExpression, clap_event_note_expression_t, key);
SAME_FIELD(EventNoteExpression, clap_event_note_expression_t, value);

// The cookie is a pointer: with 64-bit pointers it is aligned to 24, although param_id ends at 20,
// and everything behind it moves accordingly.
SAME_SIZE(EventParamValue, clap_event_param_value_t);
SAME_FIELD(EventParamValue, clap_event_param_value_t, param_id);
SAME_FIELD(EventParamValue, clap_event_param_value_t, cookie);
SAME_FIELD(EventParamValue, clap_event_param_value_t, note_id);
SAME_FIELD(EventParamValue, clap_event_param_value_t, port_index);
SAME_FIELD(EventParamValue, clap_event_param_value_t, channel);
SAME_FIELD(EventParamValue, clap_event_param_value_t, key);
SAME_FIELD(EventParamValue, clap_event_param_value_t, value);

// This has the shape of EventParamValue, but the last field is called amount, so the two records
// need separate checks.
SAME_SIZE(EventParamMod, clap_event_param_mod_t);
SAME_FIELD(EventParamMod, clap_event_param_mod_t, param_id);
SAME_FIELD(EventParamMod, clap_event_param_mod_t, note_id);
SAME_FIELD(EventParamMod, clap_event_param_mod_t, key);
SAME_FIELD(EventParamMod, clap_event_param_mod_t, amount);

// One 32-bit id after the header gives 20 bytes. The same record serves the begin and the end of a
// gesture; the type in the header tells them apart.
SAME_SIZE(EventParamGesture, clap_event_param_gesture_t);
SAME_FIELD(EventParamGesture, clap_event_param_gesture_t, param_id);

// Positions are 64-bit fixed-point integers and tempo is a double, all 8 bytes wide, so only their
// offsets tell them apart. flags ends at 20 and song_pos_beats is aligned to 24. At the end
// bar_number, tsig_num and tsig_denom take 4 + 2 + 2 bytes and fill the last 8 exactly.
SAME_SIZE(EventTransport, clap_event_transport_t);
SAME_FIELD(EventTransport, clap_event_transport_t, flags);
SAME_FIELD(EventTransport, clap_event_transport_t, song_pos_beats);
SAME_FIELD(EventTransport, clap_event_transport_t, song_pos_seconds);
SAME_FIELD(EventTransport, clap_event_transport_t, tempo);
SAME_FIELD(EventTransport, clap_event_transport_t, tempo_inc);
SAME_FIELD(EventTransport, clap_event_transport_t, loop_start_beats);
SAME_FIELD(EventTransport, clap_event_transport_t, loop_end_beats);
SAME_FIELD(EventTransport, clap_event_transport_t, loop_start_seconds);
SAME_FIELD(EventTransport, clap_event_transport_t, loop_end_seconds);
SAME_FIELD(EventTransport, clap_event_transport_t, bar_start);
SAME_FIELD(EventTransport, clap_event_transport_t, bar_number);
SAME_FIELD(EventTransport, clap_event_transport_t, tsig_num);
SAME_FIELD(EventTransport, clap_event_transport_t, tsig_denom);

// The size of the data array has to be compared on its own. With 3 bytes the record ends at 21,
// with 4 at 22, and both are padded to 24, so the record size would not show the difference.
SAME_SIZE(EventMidi, clap_event_midi_t);
SAME_FIELD(EventMidi, clap_event_midi_t, port_index);
SAME_FIELD(EventMidi, clap_event_midi_t, data);
// buffer is a pointer, so its check covers the pointer's width and says nothing about a message's
// length; that is what the size field carries.
SAME_SIZE(EventMidiSysex, clap_event_midi_sysex_t);
SAME_FIELD(EventMidiSysex, clap_event_midi_sysex_t, port_index);
SAME_FIELD(EventMidiSysex, clap_event_midi_sysex_t, buffer);
SAME_FIELD(EventMidiSysex, clap_event_midi_sysex_t, size);
// port_index ends at 18 and the 32-bit words of data are aligned to 20, unlike the bytes of
// EventMidi, which follow at 18.
SAME_SIZE(EventMidi2, clap_event_midi2_t);
SAME_FIELD(EventMidi2, clap_event_midi2_t, port_index);
SAME_FIELD(EventMidi2, clap_event_midi2_t, data);

// Here size is a function that returns the number of events, not a number as in EventHeader.
SAME_SIZE(InputEvents, clap_input_events_t);
SAME_FIELD(InputEvents, clap_input_events_t, ctx);
SAME_FIELD(InputEvents, clap_input_events_t, size);
SAME_FIELD(InputEvents, clap_input_events_t, get);
SAME_SIZE(OutputEvents, clap_output_events_t);
SAME_FIELD(OutputEvents, clap_output_events_t, ctx);
SAME_FIELD(OutputEvents, clap_output_events_t, try_push);

// data32 and data64 are both pointers to channel arrays. Swapped, they would have the same sizes
// but make float samples be read as doubles, which only the offsets reveal.
SAME_SIZE(AudioBuffer, clap_audio_buffer_t);
SAME_FIELD(AudioBuffer, clap_audio_buffer_t, data32);
SAME_FIELD(AudioBuffer, clap_audio_buffer_t, data64);
SAME_FIELD(AudioBuffer, clap_audio_buffer_t, channel_count);
SAME_FIELD(AudioBuffer, clap_audio_buffer_t, latency);
SAME_FIELD(AudioBuffer, clap_audio_buffer_t, constant_mask);

// frames_count ends at 12 and the transport pointer is aligned to 16 on a 64-bit system. The two
// 32-bit port counts share one 8-byte slot, so in_events follows them without padding.
SAME_SIZE(Process, clap_process_t);
SAME_FIELD(Process, clap_process_t, steady_time);
SAME_FIELD(Process, clap_process_t, frames_count);
SAME_FIELD(Process, clap_process_t, transport);
SAME_FIELD(Process, clap_process_t, audio_inputs);
SAME_FIELD(Process, clap_process_t, audio_outputs);
SAME_FIELD(Process, clap_process_t, audio_inputs_count);
SAME_FIELD(Process, clap_process_t, audio_outputs_count);
SAME_FIELD(Process, clap_process_t, in_events);
SAME_FIELD(Process, clap_process_t, out_events);

// The two streams have the same shape, a context and one function; the member names read and write
// keep the pairs from being mixed up here.
SAME_SIZE(InputStream, clap_istream_t);
SAME_FIELD(InputStream, clap_istream_t, ctx);
SAME_FIELD(InputStream, clap_istream_t, read);
SAME_SIZE(OutputStream, clap_ostream_t);
SAME_FIELD(OutputStream, clap_ostream_t, ctx);
SAME_FIELD(OutputStream, clap_ostream_t, write);

// name is an array inside the record, not a pointer, so its length decides where flags and
// everything after it lie. The size half of its check compares that whole length.
SAME_SIZE(AudioPortInfo, clap_audio_port_info_t);
SAME_FIELD(AudioPortInfo, clap_audio_port_info_t, id);
SAME_FIELD(AudioPortInfo, clap_audio_port_info_t, name);
SAME_FIELD(AudioPortInfo, clap_audio_port_info_t, flags);
SAME_FIELD(AudioPortInfo, clap_audio_port_info_t, channel_count);
SAME_FIELD(AudioPortInfo, clap_audio_port_info_t, port_type);
SAME_FIELD(AudioPortInfo, clap_audio_port_info_t, in_place_pair);
SAME_SIZE(PluginAudioPorts, clap_plugin_audio_ports_t);
SAME_FIELD(PluginAudioPorts, clap_plugin_audio_ports_t, count);
SAME_FIELD(PluginAudioPorts, clap_plugin_audio_ports_t, get);

// name comes last here, so a wrong length would move no other field; it shows only in the sizes.
SAME_SIZE(NotePortInfo, clap_note_port_info_t);
SAME_FIELD(NotePortInfo, clap_note_port_info_t, id);
SAME_FIELD(NotePortInfo, clap_note_port_info_t, supported_dialects);
SAME_FIELD(NotePortInfo, clap_note_port_info_t, preferred_dialect);
SAME_FIELD(NotePortInfo, clap_note_port_info_t, name);
SAME_SIZE(PluginNotePorts, clap_plugin_note_ports_t);
SAME_FIELD(PluginNotePorts, clap_plugin_note_ports_t, count);
SAME_FIELD(PluginNotePorts, clap_plugin_note_ports_t, get);

// The field sizes matter most here. With 64-bit pointers module starts at 272 and its 1024 bytes
// end at 1296, where min_value begins. An array of 1023 bytes would end at 1295, and padding would
// put min_value back at 1296 with the record size unchanged.
SAME_SIZE(ParamInfo, clap_param_info_t);
SAME_FIELD(ParamInfo, clap_param_info_t, id);
SAME_FIELD(ParamInfo, clap_param_info_t, flags);
SAME_FIELD(ParamInfo, clap_param_info_t, cookie);
SAME_FIELD(ParamInfo, clap_param_info_t, name);
SAME_FIELD(ParamInfo, clap_param_info_t, module);
SAME_FIELD(ParamInfo, clap_param_info_t, min_value);
SAME_FIELD(ParamInfo, clap_param_info_t, max_value);
SAME_FIELD(ParamInfo, clap_param_info_t, default_value);
// value_to_text and text_to_value have different parameters but equally wide pointers, so a swap
// would show only in the offsets.
SAME_SIZE(PluginParams, clap_plugin_params_t);
SAME_FIELD(PluginParams, clap_plugin_params_t, count);
SAME_FIELD(PluginParams, clap_plugin_params_t, get_info);
SAME_FIELD(PluginParams, clap_plugin_params_t, get_value);
SAME_FIELD(PluginParams, clap_plugin_params_t, value_to_text);
SAME_FIELD(PluginParams, clap_plugin_params_t, text_to_value);
SAME_FIELD(PluginParams, clap_plugin_params_t, flush);
SAME_SIZE(HostParams, clap_host_params_t);
SAME_FIELD(HostParams, clap_host_params_t, rescan);
SAME_FIELD(HostParams, clap_host_params_t, clear);
SAME_FIELD(HostParams, clap_host_params_t, request_flush);

// save and load are told apart only by position once they are in memory; the size of the record is
// the same in either order.
SAME_SIZE(PluginState, clap_plugin_state_t);
SAME_FIELD(PluginState, clap_plugin_state_t, save);
SAME_FIELD(PluginState, clap_plugin_state_t, load);
SAME_SIZE(HostState, clap_host_state_t);
SAME_FIELD(HostState, clap_host_state_t, mark_dirty);

// For a record with a single function the size check also proves that neither side has a further
// member.
SAME_SIZE(PluginLatency, clap_plugin_latency_t);
SAME_FIELD(PluginLatency, clap_plugin_latency_t, get);
SAME_SIZE(HostLatency, clap_host_latency_t);
SAME_FIELD(HostLatency, clap_host_latency_t, changed);

// In the published record x11 is one member of an unnamed union of window handles. The size check
// therefore covers the widest of them, while this field check covers the one used for X11.
SAME_SIZE(Window, clap_window_t);
SAME_FIELD(Window, clap_window_t, api);
SAME_FIELD(Window, clap_window_t, x11);
// Three one-byte flags occupy 0 to 2, and one byte of padding puts aspect_ratio_width at 4. The
// record is 12 bytes.
SAME_SIZE(GuiResizeHints, clap_gui_resize_hints_t);
SAME_FIELD(GuiResizeHints, clap_gui_resize_hints_t, can_resize_horizontally);
SAME_FIELD(GuiResizeHints, clap_gui_resize_hints_t, can_resize_vertically);
SAME_FIELD(GuiResizeHints, clap_gui_resize_hints_t, preserve_aspect_ratio);
SAME_FIELD(GuiResizeHints, clap_gui_resize_hints_t, aspect_ratio_width);
SAME_FIELD(GuiResizeHints, clap_gui_resize_hints_t, aspect_ratio_height);
// Fifteen function pointers and nothing else. Leaving one out would shift all later ones by one
// slot, so the first failing field points at the place of the mistake.
SAME_SIZE(PluginGui, clap_plugin_gui_t);
SAME_FIELD(PluginGui, clap_plugin_gui_t, is_api_supported);
SAME_FIELD(PluginGui, clap_plugin_gui_t, get_preferred_api);
SAME_FIELD(PluginGui, clap_plugin_gui_t, create);
SAME_FIELD(PluginGui, clap_plugin_gui_t, destroy);
SAME_FIELD(PluginGui, clap_plugin_gui_t, set_scale);
SAME_FIELD(PluginGui, clap_plugin_gui_t, get_size);
SAME_FIELD(PluginGui, clap_plugin_gui_t, can_resize);
SAME_FIELD(PluginGui, clap_plugin_gui_t, get_resize_hints);
SAME_FIELD(PluginGui, clap_plugin_gui_t, adjust_size);
SAME_FIELD(PluginGui, clap_plugin_gui_t, set_size);
SAME_FIELD(PluginGui, clap_plugin_gui_t, set_parent);
SAME_FIELD(PluginGui, clap_plugin_gui_t, set_transient);
SAME_FIELD(PluginGui, clap_plugin_gui_t, suggest_title);
SAME_FIELD(PluginGui, clap_plugin_gui_t, show);
SAME_FIELD(PluginGui, clap_plugin_gui_t, hide);
// request_show and request_hide have the same signature, so calls through a swapped pair would
// compile and do the opposite; their offsets rule that out.
SAME_SIZE(HostGui, clap_host_gui_t);
SAME_FIELD(HostGui, clap_host_gui_t, resize_hints_changed);
SAME_FIELD(HostGui, clap_host_gui_t, request_resize);
SAME_FIELD(HostGui, clap_host_gui_t, request_show);
SAME_FIELD(HostGui, clap_host_gui_t, request_hide);
SAME_FIELD(HostGui, clap_host_gui_t, closed);

SAME_SIZE(PluginTimerSupport, clap_plugin_timer_support_t);
SAME_FIELD(PluginTimerSupport, clap_plugin_timer_support_t, on_timer);
SAME_SIZE(HostTimerSupport, clap_host_timer_support_t);
SAME_FIELD(HostTimerSupport, clap_host_timer_support_t, register_timer);
SAME_FIELD(HostTimerSupport, clap_host_timer_support_t, unregister_timer);

// Both functions take the host and return a bool. Swapped, they would answer each question with
// the result of the other, without any compile error at the call.
SAME_SIZE(HostThreadCheck, clap_host_thread_check_t);
SAME_FIELD(HostThreadCheck, clap_host_thread_check_t, is_main_thread);
SAME_FIELD(HostThreadCheck, clap_host_thread_check_t, is_audio_thread);

// Extensions and factories are requested by these strings at run time. A misspelt one compiles and
// is simply not recognised by the other side, so the text itself has to be compared.
TEST(ClapAbi, IdentifierStringsAreThePublishedOnes)
{
    const std::pair<const char*, const char*> strings[] = {
        {Z::kPluginFactoryId, CLAP_PLUGIN_FACTORY_ID},
        {Z::kExtAudioPorts, CLAP_EXT_AUDIO_PORTS},
        {Z::kExtNotePorts, CLAP_EXT_NOTE_PORTS},
        {Z::kExtParams, CLAP_EXT_PARAMS},
        {Z::kExtState, CLAP_EXT_STATE},
        {Z::kExtLatency, CLAP_EXT_LATENCY},
        {Z::kExtGui, CLAP_EXT_GUI},
        {Z::kExtTimerSupport, CLAP_EXT_TIMER_SUPPORT},
        {Z::kExtThreadCheck, CLAP_EXT_THREAD_CHECK},
        {Z::kWindowApiX11, CLAP_WINDOW_API_X11},
        {Z::kPortMono, CLAP_PORT_MONO},
        {Z::kPortStereo, CLAP_PORT_STEREO},
    };
    // EXPECT_STREQ compares characters; comparing the pointers would fail for equal strings stored
    // in two places. A mismatch does not end the loop, so one run reports every wrong string.
    for (const auto& [ours, theirs] : strings)
        EXPECT_STREQ(ours, theirs);
}

// These constants travel as plain numbers, so a wrong value would be taken for a different event,
// flag or status instead of being refused.
TEST(ClapAbi, NumbersAreThePublishedOnes)
{
    // Widening both sides to uint64_t lets constants of different types share one table. It also
    // shows a wrong signedness: an invalid id written as a 32-bit -1 would widen to 64 one bits
    // and differ from the published 0xFFFFFFFF. Of the version only the major number is compared.
    const std::pair<uint64_t, uint64_t> numbers[] = {
        {Z::kNameSize, CLAP_NAME_SIZE},
        {Z::kPathSize, CLAP_PATH_SIZE},
        {Z::kInvalidId, CLAP_INVALID_ID},
        {Z::kVersion.major, CLAP_VERSION_MAJOR},
        {Z::kCoreEventSpaceId, CLAP_CORE_EVENT_SPACE_ID},
        {Z::kEventIsLive, CLAP_EVENT_IS_LIVE},
        {Z::kEventDontRecord, CLAP_EVENT_DONT_RECORD},
        {Z::kEventNoteOn, CLAP_EVENT_NOTE_ON},
        {Z::kEventNoteOff, CLAP_EVENT_NOTE_OFF},
        {Z::kEventNoteChoke, CLAP_EVENT_NOTE_CHOKE},
        {Z::kEventNoteEnd, CLAP_EVENT_NOTE_END},
        {Z::kEventNoteExpression, CLAP_EVENT_NOTE_EXPRESSION},
        {Z::kEventParamValue, CLAP_EVENT_PARAM_VALUE},
        {Z::kEventParamMod, CLAP_EVENT_PARAM_MOD},
        {Z::kEventParamGestureBegin, CLAP_EVENT_PARAM_GESTURE_BEGIN},
        {Z::kEventParamGestureEnd, CLAP_EVENT_PARAM_GESTURE_END},
        {Z::kEventTransport, CLAP_EVENT_TRANSPORT},
        {Z::kEventMidi, CLAP_EVENT_MIDI},
        {Z::kEventMidiSysex, CLAP_EVENT_MIDI_SYSEX},
        {Z::kEventMidi2, CLAP_EVENT_MIDI2},
        {uint64_t(Z::kProcessError), uint64_t(CLAP_PROCESS_ERROR)},
        {uint64_t(Z::kProcessContinue), uint64_t(CLAP_PROCESS_CONTINUE)},
        {uint64_t(Z::kProcessContinueIfNotQuiet), uint64_t(CLAP_PROCESS_CONTINUE_IF_NOT_QUIET)},
        {uint64_t(Z::kProcessTail), uint64_t(CLAP_PROCESS_TAIL)},
        {uint64_t(Z::kProcessSleep), uint64_t(CLAP_PROCESS_SLEEP)},
        {Z::kAudioPortIsMain, CLAP_AUDIO_PORT_IS_MAIN},
        {Z::kAudioPortSupports64Bits, CLAP_AUDIO_PORT_SUPPORTS_64BITS},
        {Z::kAudioPortPrefers64Bits, CLAP_AUDIO_PORT_PREFERS_64BITS},
        {Z::kAudioPortRequiresCommonSampleSize, CLAP_AUDIO_PORT_REQUIRES_COMMON_SAMPLE_SIZE},
        {Z::kNoteDialectClap, CLAP_NOTE_DIALECT_CLAP},
        {Z::kNoteDialectMidi, CLAP_NOTE_DIALECT_MIDI},
        {Z::kNoteDialectMidiMpe, CLAP_NOTE_DIALECT_MIDI_MPE},
        {Z::kNoteDialectMidi2, CLAP_NOTE_DIALECT_MIDI2},
        {Z::kParamIsStepped, CLAP_PARAM_IS_STEPPED},
        {Z::kParamIsPeriodic, CLAP_PARAM_IS_PERIODIC},
        {Z::kParamIsHidden, CLAP_PARAM_IS_HIDDEN},
        {Z::kParamIsReadonly, CLAP_PARAM_IS_READONLY},
        {Z::kParamIsBypass, CLAP_PARAM_IS_BYPASS},
        {Z::kParamIsAutomatable, CLAP_PARAM_IS_AUTOMATABLE},
        {Z::kParamIsModulatable, CLAP_PARAM_IS_MODULATABLE},
        {Z::kParamRequiresProcess, CLAP_PARAM_REQUIRES_PROCESS},
        {Z::kParamRescanValues, CLAP_PARAM_RESCAN_VALUES},
        {Z::kParamRescanText, CLAP_PARAM_RESCAN_TEXT},
        {Z::kParamRescanInfo, CLAP_PARAM_RESCAN_INFO},
        {Z::kParamRescanAll, CLAP_PARAM_RESCAN_ALL},
    };
    int row = 0;
    // EXPECT_EQ records a failure and goes on, so the remaining pairs are still compared.
    for (const auto& [ours, theirs] : numbers)
        EXPECT_EQ(ours, theirs) << "row " << row++;
}

} // namespace
