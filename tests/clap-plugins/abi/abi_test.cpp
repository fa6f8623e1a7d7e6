// Published CLAP headers and ours in one translation unit: ours live in hm::clap, theirs at
// global scope, so every shared record can be compared field by field.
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
#include <string_view>

#include "clap-plugins/abi/clap_abi.h"

namespace {

namespace ours = hm::clap;

// Compares size and alignment while compiling, so a mismatch stops the build and names the record.
// The leading :: selects the published type at global scope. Size catches a member added or
// dropped at the end, which no offset check would see. The last assertion has no semicolon because
// the one after each use supplies it.
#define SAME_SIZE(type)                                     \
  static_assert(sizeof(::type) == sizeof(ours::type), #type); \
  static_assert(alignof(::type) == alignof(ours::type), #type)
// Compares where a field starts, not its type or a callback's signature. The field must exist
// under the same name in both records or the line does not compile. The adjacent string literals
// join into a message such as clap_host.name.
#define SAME_FIELD(type, field) \
  static_assert(offsetof(::type, field) == offsetof(ours::type, field), #type "." #field)

// This record is itself a member of clap_plugin_entry, clap_host and clap_plugin_descriptor, so a
// change here would also move the fields that follow it there.
SAME_SIZE(clap_version);
SAME_FIELD(clap_version, major);
SAME_FIELD(clap_version, minor);
SAME_FIELD(clap_version, revision);

SAME_SIZE(clap_plugin_entry);
// The member has the same name as its type; as the second argument of offsetof it means the
// member.
SAME_FIELD(clap_plugin_entry, clap_version);
SAME_FIELD(clap_plugin_entry, init);
SAME_FIELD(clap_plugin_entry, deinit);
SAME_FIELD(clap_plugin_entry, get_factory);

// The host fills this record and the plugin reads it and calls through it. name, vendor, url and
// version are pointers of one size, so swapping two would leave sizeof unchanged; only the offset
// checks notice.
SAME_SIZE(clap_host);
SAME_FIELD(clap_host, clap_version);
SAME_FIELD(clap_host, host_data);
SAME_FIELD(clap_host, name);
SAME_FIELD(clap_host, vendor);
SAME_FIELD(clap_host, url);
SAME_FIELD(clap_host, version);
SAME_FIELD(clap_host, get_extension);
SAME_FIELD(clap_host, request_restart);
SAME_FIELD(clap_host, request_process);
SAME_FIELD(clap_host, request_callback);

// Nearly all of this record is a row of equal-sized string pointers, so the size says little about
// their order and each field is checked by itself.
SAME_SIZE(clap_plugin_descriptor);
SAME_FIELD(clap_plugin_descriptor, clap_version);
SAME_FIELD(clap_plugin_descriptor, id);
SAME_FIELD(clap_plugin_descriptor, name);
SAME_FIELD(clap_plugin_descriptor, vendor);
SAME_FIELD(clap_plugin_descriptor, url);
SAME_FIELD(clap_plugin_descriptor, manual_url);
SAME_FIELD(clap_plugin_descriptor, support_url);
SAME_FIELD(clap_plugin_descriptor, version);
SAME_FIELD(clap_plugin_descriptor, description);
SAME_FIELD(clap_plugin_descriptor, features);

// The host calls the plugin through these function pointers by position. Were two of them swapped,
// say start_processing and stop_processing, everything would still link and the wrong function
// would run.
SAME_SIZE(clap_plugin);
SAME_FIELD(clap_plugin, desc);
SAME_FIELD(clap_plugin, plugin_data);
SAME_FIELD(clap_plugin, init);
SAME_FIELD(clap_plugin, destroy);
SAME_FIELD(clap_plugin, activate);
SAME_FIELD(clap_plugin, deactivate);
SAME_FIELD(clap_plugin, start_processing);
SAME_FIELD(clap_plugin, stop_processing);
SAME_FIELD(clap_plugin, reset);
SAME_FIELD(clap_plugin, process);
SAME_FIELD(clap_plugin, get_extension);
SAME_FIELD(clap_plugin, on_main_thread);

// The host uses this table to list and create plugins before any clap_plugin exists, so an error
// here would keep every plugin from loading.
SAME_SIZE(clap_plugin_factory);
SAME_FIELD(clap_plugin_factory, get_plugin_count);
SAME_FIELD(clap_plugin_factory, get_plugin_descriptor);
SAME_FIELD(clap_plugin_factory, create_plugin);

// Every event begins with this header, and a reader looks at its type and size before casting to
// the full record. Two 32-bit fields, two 16-bit fields and the 32-bit flags make 16 bytes with no
// padding.
SAME_SIZE(clap_event_header);
SAME_FIELD(clap_event_header, size);
SAME_FIELD(clap_event_header, time);
SAME_FIELD(clap_event_header, space_id);
SAME_FIELD(clap_event_header, type);
SAME_FIELD(clap_event_header, flags);

SAME_SIZE(clap_event_note);
// The header has to be at offset 0, because a pointer to the header is cast to a pointer to the
// whole event; the same holds for the event records below.
SAME_FIELD(clap_event_note, header);
SAME_FIELD(clap_event_note, note_id);
SAME_FIELD(clap_event_note, port_index);
SAME_FIELD(clap_event_note, channel);
SAME_FIELD(clap_event_note, key);
// The 16-bit key ends at byte 26, and the double behind it is aligned to 8, so velocity starts at
// 32. Such gaps are why offsets are compared and not just the order of members.
SAME_FIELD(clap_event_note, velocity);

SAME_SIZE(clap_event_param_value);
SAME_FIELD(clap_event_param_value, header);
SAME_FIELD(clap_event_param_value, param_id);
// The cookie is a pointer after a 32-bit param_id: with 8-byte pointers the id takes bytes 16 to
// 19 and the cookie starts at 24.
SAME_FIELD(clap_event_param_value, cookie);
SAME_FIELD(clap_event_param_value, note_id);
SAME_FIELD(clap_event_param_value, port_index);
SAME_FIELD(clap_event_param_value, channel);
SAME_FIELD(clap_event_param_value, key);
SAME_FIELD(clap_event_param_value, value);

// Gesture begin and gesture end share this one record; only the type in the header tells them
// apart.
SAME_SIZE(clap_event_param_gesture);
SAME_FIELD(clap_event_param_gesture, header);
SAME_FIELD(clap_event_param_gesture, param_id);

SAME_SIZE(clap_event_transport);
SAME_FIELD(clap_event_transport, header);
// These flags say which transport values are valid and are separate from the flags inside the
// header.
SAME_FIELD(clap_event_transport, flags);
// Positions in beats and seconds are 64-bit fixed-point integers, scaled by the two factors that
// ConstantsMatch compares. A double in their place would have the same size and offset, so these
// lines alone would not show it.
SAME_FIELD(clap_event_transport, song_pos_beats);
SAME_FIELD(clap_event_transport, song_pos_seconds);
SAME_FIELD(clap_event_transport, tempo);
SAME_FIELD(clap_event_transport, tempo_inc);
SAME_FIELD(clap_event_transport, loop_start_beats);
SAME_FIELD(clap_event_transport, loop_end_beats);
SAME_FIELD(clap_event_transport, loop_start_seconds);
SAME_FIELD(clap_event_transport, loop_end_seconds);
SAME_FIELD(clap_event_transport, bar_start);
SAME_FIELD(clap_event_transport, bar_number);
SAME_FIELD(clap_event_transport, tsig_num);
SAME_FIELD(clap_event_transport, tsig_denom);

// Two bytes of port_index and three of data end at byte 21; the header's alignment of 4 rounds the
// size up to 24.
SAME_SIZE(clap_event_midi);
SAME_FIELD(clap_event_midi, header);
SAME_FIELD(clap_event_midi, port_index);
SAME_FIELD(clap_event_midi, data);

// Event lists are reached through callbacks, not as arrays. size here is a function pointer that
// takes the list, unlike the integer size in the event header.
SAME_SIZE(clap_input_events);
SAME_FIELD(clap_input_events, ctx);
SAME_FIELD(clap_input_events, size);
SAME_FIELD(clap_input_events, get);

SAME_SIZE(clap_output_events);
SAME_FIELD(clap_output_events, ctx);
SAME_FIELD(clap_output_events, try_push);

// Two pointers, two 32-bit numbers and a 64-bit mask fill 32 bytes on a 64-bit build. The mask
// carries one bit per channel.
SAME_SIZE(clap_audio_buffer);
SAME_FIELD(clap_audio_buffer, data32);
SAME_FIELD(clap_audio_buffer, data64);
SAME_FIELD(clap_audio_buffer, channel_count);
SAME_FIELD(clap_audio_buffer, latency);
SAME_FIELD(clap_audio_buffer, constant_mask);

// Handed to the plugin for every processed block, so a shifted field would misread audio pointers
// on the audio thread. On a 64-bit build frames_count ends at byte 12 and transport starts at 16;
// the two port counts share the 8 bytes from 40.
SAME_SIZE(clap_process);
SAME_FIELD(clap_process, steady_time);
SAME_FIELD(clap_process, frames_count);
SAME_FIELD(clap_process, transport);
SAME_FIELD(clap_process, audio_inputs);
SAME_FIELD(clap_process, audio_outputs);
SAME_FIELD(clap_process, audio_inputs_count);
SAME_FIELD(clap_process, audio_outputs_count);
SAME_FIELD(clap_process, in_events);
SAME_FIELD(clap_process, out_events);

// The two stream records have the same shape, a context and one callback; the state extension
// reads through the first and writes through the second.
SAME_SIZE(clap_istream);
SAME_FIELD(clap_istream, ctx);
SAME_FIELD(clap_istream, read);
SAME_SIZE(clap_ostream);
SAME_FIELD(clap_ostream, ctx);
SAME_FIELD(clap_ostream, write);

// name and module are character arrays inside the record, so the fields behind them depend on
// CLAP_NAME_SIZE and CLAP_PATH_SIZE. On a 64-bit build module starts at 16 + 256 = 272 and
// min_value at 272 + 1024 = 1296.
SAME_SIZE(clap_param_info);
SAME_FIELD(clap_param_info, id);
SAME_FIELD(clap_param_info, flags);
SAME_FIELD(clap_param_info, cookie);
SAME_FIELD(clap_param_info, name);
SAME_FIELD(clap_param_info, module);
SAME_FIELD(clap_param_info, min_value);
SAME_FIELD(clap_param_info, max_value);
SAME_FIELD(clap_param_info, default_value);

// Extensions come as function tables: the clap_plugin_ ones are implemented by the plugin and
// called by the host, the clap_host_ ones the other way round.
SAME_SIZE(clap_plugin_params);
SAME_FIELD(clap_plugin_params, count);
SAME_FIELD(clap_plugin_params, get_info);
SAME_FIELD(clap_plugin_params, get_value);
SAME_FIELD(clap_plugin_params, value_to_text);
SAME_FIELD(clap_plugin_params, text_to_value);
SAME_FIELD(clap_plugin_params, flush);

SAME_SIZE(clap_host_params);
SAME_FIELD(clap_host_params, rescan);
SAME_FIELD(clap_host_params, clear);
SAME_FIELD(clap_host_params, request_flush);

SAME_SIZE(clap_plugin_state);
SAME_FIELD(clap_plugin_state, save);
SAME_FIELD(clap_plugin_state, load);
SAME_SIZE(clap_host_state);
SAME_FIELD(clap_host_state, mark_dirty);

// With a single callback the offset is 0 in any case; the size check is what would reveal a second
// member on one side.
SAME_SIZE(clap_plugin_latency);
SAME_FIELD(clap_plugin_latency, get);
SAME_SIZE(clap_host_latency);
SAME_FIELD(clap_host_latency, changed);

SAME_SIZE(clap_audio_port_info);
SAME_FIELD(clap_audio_port_info, id);
SAME_FIELD(clap_audio_port_info, name);
SAME_FIELD(clap_audio_port_info, flags);
SAME_FIELD(clap_audio_port_info, channel_count);
// port_type is a pointer after 32-bit fields and an inline name: 4 + 256 + 4 + 4 = 268, rounded up
// to 272 on a 64-bit build.
SAME_FIELD(clap_audio_port_info, port_type);
SAME_FIELD(clap_audio_port_info, in_place_pair);
SAME_SIZE(clap_plugin_audio_ports);
SAME_FIELD(clap_plugin_audio_ports, count);
SAME_FIELD(clap_plugin_audio_ports, get);

// Here the name comes last, behind three 32-bit fields, unlike in clap_audio_port_info where it
// follows the id.
SAME_SIZE(clap_note_port_info);
SAME_FIELD(clap_note_port_info, id);
SAME_FIELD(clap_note_port_info, supported_dialects);
SAME_FIELD(clap_note_port_info, preferred_dialect);
SAME_FIELD(clap_note_port_info, name);
SAME_SIZE(clap_plugin_note_ports);
SAME_FIELD(clap_plugin_note_ports, count);
SAME_FIELD(clap_plugin_note_ports, get);

SAME_SIZE(clap_window);
SAME_FIELD(clap_window, api);
// The window handle is a union of the platforms' handle types. Members of a union share one start,
// so checking x11 covers the position of the others, and the size check covers the largest.
SAME_FIELD(clap_window, x11);
// Three one-byte bools take bytes 0 to 2, one byte pads, and the two 32-bit ratio fields follow at
// 4 and 8.
SAME_SIZE(clap_gui_resize_hints);
SAME_FIELD(clap_gui_resize_hints, can_resize_horizontally);
SAME_FIELD(clap_gui_resize_hints, can_resize_vertically);
SAME_FIELD(clap_gui_resize_hints, preserve_aspect_ratio);
SAME_FIELD(clap_gui_resize_hints, aspect_ratio_width);
SAME_FIELD(clap_gui_resize_hints, aspect_ratio_height);
// Fifteen function pointers in a row: a missing or swapped one would send later calls, such as
// show or hide, to the wrong function.
SAME_SIZE(clap_plugin_gui);
SAME_FIELD(clap_plugin_gui, is_api_supported);
SAME_FIELD(clap_plugin_gui, get_preferred_api);
SAME_FIELD(clap_plugin_gui, create);
SAME_FIELD(clap_plugin_gui, destroy);
SAME_FIELD(clap_plugin_gui, set_scale);
SAME_FIELD(clap_plugin_gui, get_size);
SAME_FIELD(clap_plugin_gui, can_resize);
SAME_FIELD(clap_plugin_gui, get_resize_hints);
SAME_FIELD(clap_plugin_gui, adjust_size);
SAME_FIELD(clap_plugin_gui, set_size);
SAME_FIELD(clap_plugin_gui, set_parent);
SAME_FIELD(clap_plugin_gui, set_transient);
SAME_FIELD(clap_plugin_gui, suggest_title);
SAME_FIELD(clap_plugin_gui, show);
SAME_FIELD(clap_plugin_gui, hide);
SAME_SIZE(clap_host_gui);
SAME_FIELD(clap_host_gui, resize_hints_changed);
SAME_FIELD(clap_host_gui, request_resize);
SAME_FIELD(clap_host_gui, request_show);
SAME_FIELD(clap_host_gui, request_hide);
SAME_FIELD(clap_host_gui, closed);

// Timers run in both directions: the plugin registers one through the host's table and the host
// then calls back through the plugin's.
SAME_SIZE(clap_plugin_timer_support);
SAME_FIELD(clap_plugin_timer_support, on_timer);
SAME_SIZE(clap_host_timer_support);
SAME_FIELD(clap_host_timer_support, register_timer);
SAME_FIELD(clap_host_timer_support, unregister_timer);

SAME_SIZE(clap_host_thread_check);
SAME_FIELD(clap_host_thread_check, is_main_thread);
SAME_FIELD(clap_host_thread_check, is_audio_thread);

// Records the published 1.1.1 headers lack: their 64-bit layout as CLAP 1.2.10 fixes it.
static_assert(sizeof(ours::clap_plugin_tail) == 8 && sizeof(ours::clap_host_tail) == 8);
// The sizes from here on are literal numbers that count on 8-byte pointers; 16 is two callbacks. A
// target with 4-byte pointers would fail these assertions.
static_assert(sizeof(ours::clap_plugin_render) == 16);
static_assert(sizeof(ours::clap_host_log) == 8);
static_assert(sizeof(ours::clap_plugin_posix_fd_support) == 8);
static_assert(sizeof(ours::clap_host_posix_fd_support) == 24);
static_assert(sizeof(ours::clap_plugin_info_as_vst3) == 24);
// Each member is a pointer, so the second starts at 8 and the third at 16.
static_assert(offsetof(ours::clap_plugin_info_as_vst3, componentId) == 8);
static_assert(offsetof(ours::clap_plugin_info_as_vst3, features) == 16);
static_assert(sizeof(ours::clap_plugin_factory_as_vst3) == 32);
// Three pointers of 8 bytes come before the callback, which puts it at 24 and the end at 32.
static_assert(offsetof(ours::clap_plugin_factory_as_vst3, get_vst3_info) == 24);
static_assert(sizeof(ours::clap_plugin_info_as_auv2) == 10);
// Character arrays need no alignment, so the second starts right at 5 and the whole record ends at
// 10 without padding.
static_assert(offsetof(ours::clap_plugin_info_as_auv2, au_subt) == 5);
static_assert(sizeof(ours::clap_plugin_factory_as_auv2) == 24);

// Holding the ids as string_view makes EXPECT_EQ compare characters; plain char pointers would be
// compared by address.
struct Text {
  std::string_view theirs;
  std::string_view ours;
};

// Host and plugin find each other's factories and extensions by these strings. One differing
// character raises no error at run time: the lookup just answers null and the feature appears to
// be absent.
TEST(ClapAbi, ExtensionAndFactoryIdsMatch) {
  const Text ids[] = {
      {CLAP_PLUGIN_FACTORY_ID, ours::CLAP_PLUGIN_FACTORY_ID},
      {CLAP_EXT_PARAMS, ours::CLAP_EXT_PARAMS},
      {CLAP_EXT_STATE, ours::CLAP_EXT_STATE},
      {CLAP_EXT_LATENCY, ours::CLAP_EXT_LATENCY},
      {CLAP_EXT_AUDIO_PORTS, ours::CLAP_EXT_AUDIO_PORTS},
      {CLAP_EXT_NOTE_PORTS, ours::CLAP_EXT_NOTE_PORTS},
      {CLAP_EXT_GUI, ours::CLAP_EXT_GUI},
      {CLAP_EXT_TIMER_SUPPORT, ours::CLAP_EXT_TIMER_SUPPORT},
      {CLAP_EXT_THREAD_CHECK, ours::CLAP_EXT_THREAD_CHECK},
      {CLAP_PORT_MONO, ours::CLAP_PORT_MONO},
      {CLAP_PORT_STEREO, ours::CLAP_PORT_STEREO},
      {CLAP_WINDOW_API_WIN32, ours::CLAP_WINDOW_API_WIN32},
      {CLAP_WINDOW_API_COCOA, ours::CLAP_WINDOW_API_COCOA},
      {CLAP_WINDOW_API_X11, ours::CLAP_WINDOW_API_X11},
      {CLAP_WINDOW_API_WAYLAND, ours::CLAP_WINDOW_API_WAYLAND},
  };
  for (const Text& t : ids) EXPECT_EQ(t.theirs, t.ours);
}

TEST(ClapAbi, ConstantsMatch) {
  // One wide signed type takes the enum and integer constants of both sides. A 32-bit unsigned
  // value keeps its size in it: CLAP_INVALID_ID stays 4294967295 and would not equal a -1 on the
  // other side.
  const long long pairs[][2] = {
      {CLAP_INVALID_ID, ours::CLAP_INVALID_ID},
      {CLAP_NAME_SIZE, ours::CLAP_NAME_SIZE},
      {CLAP_PATH_SIZE, ours::CLAP_PATH_SIZE},
      {CLAP_CORE_EVENT_SPACE_ID, ours::CLAP_CORE_EVENT_SPACE_ID},
      {CLAP_BEATTIME_FACTOR, ours::CLAP_BEATTIME_FACTOR},
      {CLAP_SECTIME_FACTOR, ours::CLAP_SECTIME_FACTOR},
      {CLAP_EVENT_IS_LIVE, ours::CLAP_EVENT_IS_LIVE},
      {CLAP_EVENT_DONT_RECORD, ours::CLAP_EVENT_DONT_RECORD},
      {CLAP_EVENT_NOTE_ON, ours::CLAP_EVENT_NOTE_ON},
      {CLAP_EVENT_NOTE_OFF, ours::CLAP_EVENT_NOTE_OFF},
      {CLAP_EVENT_NOTE_CHOKE, ours::CLAP_EVENT_NOTE_CHOKE},
      {CLAP_EVENT_NOTE_END, ours::CLAP_EVENT_NOTE_END},
      {CLAP_EVENT_NOTE_EXPRESSION, ours::CLAP_EVENT_NOTE_EXPRESSION},
      {CLAP_EVENT_PARAM_VALUE, ours::CLAP_EVENT_PARAM_VALUE},
      {CLAP_EVENT_PARAM_MOD, ours::CLAP_EVENT_PARAM_MOD},
      {CLAP_EVENT_PARAM_GESTURE_BEGIN, ours::CLAP_EVENT_PARAM_GESTURE_BEGIN},
      {CLAP_EVENT_PARAM_GESTURE_END, ours::CLAP_EVENT_PARAM_GESTURE_END},
      {CLAP_EVENT_TRANSPORT, ours::CLAP_EVENT_TRANSPORT},
      {CLAP_EVENT_MIDI, ours::CLAP_EVENT_MIDI},
      {CLAP_EVENT_MIDI_SYSEX, ours::CLAP_EVENT_MIDI_SYSEX},
      {CLAP_EVENT_MIDI2, ours::CLAP_EVENT_MIDI2},
      {CLAP_TRANSPORT_HAS_TEMPO, ours::CLAP_TRANSPORT_HAS_TEMPO},
      {CLAP_TRANSPORT_HAS_BEATS_TIMELINE, ours::CLAP_TRANSPORT_HAS_BEATS_TIMELINE},
      {CLAP_TRANSPORT_HAS_SECONDS_TIMELINE, ours::CLAP_TRANSPORT_HAS_SECONDS_TIMELINE},
      {CLAP_TRANSPORT_HAS_TIME_SIGNATURE, ours::CLAP_TRANSPORT_HAS_TIME_SIGNATURE},
      {CLAP_TRANSPORT_IS_PLAYING, ours::CLAP_TRANSPORT_IS_PLAYING},
      {CLAP_TRANSPORT_IS_RECORDING, ours::CLAP_TRANSPORT_IS_RECORDING},
      {CLAP_TRANSPORT_IS_LOOP_ACTIVE, ours::CLAP_TRANSPORT_IS_LOOP_ACTIVE},
      {CLAP_TRANSPORT_IS_WITHIN_PRE_ROLL, ours::CLAP_TRANSPORT_IS_WITHIN_PRE_ROLL},
      {CLAP_PROCESS_ERROR, ours::CLAP_PROCESS_ERROR},
      {CLAP_PROCESS_CONTINUE, ours::CLAP_PROCESS_CONTINUE},
      {CLAP_PROCESS_CONTINUE_IF_NOT_QUIET, ours::CLAP_PROCESS_CONTINUE_IF_NOT_QUIET},
      {CLAP_PROCESS_TAIL, ours::CLAP_PROCESS_TAIL},
      {CLAP_PROCESS_SLEEP, ours::CLAP_PROCESS_SLEEP},
      {CLAP_PARAM_IS_STEPPED, ours::CLAP_PARAM_IS_STEPPED},
      {CLAP_PARAM_IS_PERIODIC, ours::CLAP_PARAM_IS_PERIODIC},
      {CLAP_PARAM_IS_HIDDEN, ours::CLAP_PARAM_IS_HIDDEN},
      {CLAP_PARAM_IS_READONLY, ours::CLAP_PARAM_IS_READONLY},
      {CLAP_PARAM_IS_BYPASS, ours::CLAP_PARAM_IS_BYPASS},
      {CLAP_PARAM_IS_AUTOMATABLE, ours::CLAP_PARAM_IS_AUTOMATABLE},
      {CLAP_PARAM_IS_AUTOMATABLE_PER_NOTE_ID, ours::CLAP_PARAM_IS_AUTOMATABLE_PER_NOTE_ID},
      {CLAP_PARAM_IS_AUTOMATABLE_PER_KEY, ours::CLAP_PARAM_IS_AUTOMATABLE_PER_KEY},
      {CLAP_PARAM_IS_AUTOMATABLE_PER_CHANNEL, ours::CLAP_PARAM_IS_AUTOMATABLE_PER_CHANNEL},
      {CLAP_PARAM_IS_AUTOMATABLE_PER_PORT, ours::CLAP_PARAM_IS_AUTOMATABLE_PER_PORT},
      {CLAP_PARAM_IS_MODULATABLE, ours::CLAP_PARAM_IS_MODULATABLE},
      {CLAP_PARAM_IS_MODULATABLE_PER_NOTE_ID, ours::CLAP_PARAM_IS_MODULATABLE_PER_NOTE_ID},
      {CLAP_PARAM_IS_MODULATABLE_PER_KEY, ours::CLAP_PARAM_IS_MODULATABLE_PER_KEY},
      {CLAP_PARAM_IS_MODULATABLE_PER_CHANNEL, ours::CLAP_PARAM_IS_MODULATABLE_PER_CHANNEL},
      {CLAP_PARAM_IS_MODULATABLE_PER_PORT, ours::CLAP_PARAM_IS_MODULATABLE_PER_PORT},
      {CLAP_PARAM_REQUIRES_PROCESS, ours::CLAP_PARAM_REQUIRES_PROCESS},
      {CLAP_PARAM_RESCAN_VALUES, ours::CLAP_PARAM_RESCAN_VALUES},
      {CLAP_PARAM_RESCAN_TEXT, ours::CLAP_PARAM_RESCAN_TEXT},
      {CLAP_PARAM_RESCAN_INFO, ours::CLAP_PARAM_RESCAN_INFO},
      {CLAP_PARAM_RESCAN_ALL, ours::CLAP_PARAM_RESCAN_ALL},
      {CLAP_PARAM_CLEAR_ALL, ours::CLAP_PARAM_CLEAR_ALL},
      {CLAP_PARAM_CLEAR_AUTOMATIONS, ours::CLAP_PARAM_CLEAR_AUTOMATIONS},
      {CLAP_PARAM_CLEAR_MODULATIONS, ours::CLAP_PARAM_CLEAR_MODULATIONS},
      {CLAP_AUDIO_PORT_IS_MAIN, ours::CLAP_AUDIO_PORT_IS_MAIN},
      {CLAP_AUDIO_PORT_SUPPORTS_64BITS, ours::CLAP_AUDIO_PORT_SUPPORTS_64BITS},
      {CLAP_AUDIO_PORT_PREFERS_64BITS, ours::CLAP_AUDIO_PORT_PREFERS_64BITS},
      {CLAP_AUDIO_PORT_REQUIRES_COMMON_SAMPLE_SIZE,
       ours::CLAP_AUDIO_PORT_REQUIRES_COMMON_SAMPLE_SIZE},
      {CLAP_NOTE_DIALECT_CLAP, ours::CLAP_NOTE_DIALECT_CLAP},
      {CLAP_NOTE_DIALECT_MIDI, ours::CLAP_NOTE_DIALECT_MIDI},
      {CLAP_NOTE_DIALECT_MIDI_MPE, ours::CLAP_NOTE_DIALECT_MIDI_MPE},
      {CLAP_NOTE_DIALECT_MIDI2, ours::CLAP_NOTE_DIALECT_MIDI2},
  };
  for (std::size_t i = 0; i < std::size(pairs); ++i) {
    // The row number counts from 0, so constant #4 is CLAP_BEATTIME_FACTOR. EXPECT_EQ lets the
    // loop go on, so one run lists every mismatch.
    EXPECT_EQ(pairs[i][0], pairs[i][1]) << "constant #" << i;
  }
}

// The version is the one value meant to differ from the published headers: the major number must
// agree, while minor and revision are pinned to 2 and 10. Raising kClapVersion means changing
// these lines too, and checking the literal sizes above against the new layout.
TEST(ClapAbi, OurVersionIsNewerButCompatible) {
  EXPECT_EQ(ours::kClapVersion.major, CLAP_VERSION_MAJOR);
  EXPECT_EQ(ours::kClapVersion.minor, 2u);
  EXPECT_EQ(ours::kClapVersion.revision, 10u);
  // Puts our version through the published headers' own compatibility test, the kind of check a
  // host built on them applies to a plugin.
  EXPECT_TRUE(clap_version_is_compatible({ours::kClapVersion.major, ours::kClapVersion.minor,
                                          ours::kClapVersion.revision}));
}

}  // namespace
