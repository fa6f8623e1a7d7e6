/*
 * Everything here is declaration only: each side fills in records of function pointers and the
 * other calls through them, passing the record's own address first so that the callee can find its
 * instance. Control starts at the entry record, whose get_factory yields a factory that creates
 * plug-ins for a given host. Both sides then fetch extension records by string id through
 * get_extension, while audio, events and transport reach the plug-in inside one process record per
 * block. Member order and widths are the contract between separately built binaries, so a field
 * moved, inserted or resized here still compiles but makes calls land on the wrong slot.
 */
#pragma once
// The CLAP 1.2.10 binary interface the shell speaks: records, ids and constants with the
// layout and values of the published C headers, kept in hm::clap so that they can sit beside
// other declarations of the same records in one translation unit. Also the two information
// factories that the VST3 wrapper and AUv2 hosts read.
//
// Sections: version and entry | host and plug-in | events | process | streams |
// extensions (params, state, latency, tail, render, audio-ports, note-ports, gui,
// timer-support, posix-fd-support, log, thread-check) | information factories.
#include <cstddef>
#include <cstdint>

namespace hm::clap {

// ---- version and entry ----------------------------------------------------------------------

struct clap_version {
  uint32_t major;
  uint32_t minor;
  uint32_t revision;
};
using clap_version_t = clap_version;

// Written into the clap_version field of the records handed across, where the other side reads it
// to decide whether it can talk to this one.
inline constexpr clap_version kClapVersion{1, 2, 10};

using clap_id = uint32_t;
// All bits set stands for "no id", so a parameter, port or timer must not take 0xFFFFFFFF as its
// real id.
inline constexpr clap_id CLAP_INVALID_ID = UINT32_MAX;

// These sizes fix the char arrays inside the info records, terminating NUL included: a name holds
// at most 255 bytes of text. Changing either one moves each field that follows such an array.
enum : uint32_t { CLAP_NAME_SIZE = 256, CLAP_PATH_SIZE = 1024 };

// The record a host looks up as the exported symbol clap_entry. init comes before get_factory, and
// nothing obtained from a factory may be used after deinit.
struct clap_plugin_entry {
  // Typed through the _t alias because the member bears the struct's own name: using that name as
  // the type here would change its meaning within the class, which C++ forbids.
  clap_version_t clap_version;
  bool (*init)(const char* plugin_path);
  void (*deinit)(void);
  const void* (*get_factory)(const char* factory_id);
};
using clap_plugin_entry_t = clap_plugin_entry;

// ---- host and plug-in -----------------------------------------------------------------------

struct clap_host {
  clap_version_t clap_version;
  void* host_data;
  const char* name;
  const char* vendor;
  const char* url;
  const char* version;
  // Returns an untyped pointer that the caller casts to the record matching the id, or null when
  // the host lacks that extension, so the result needs a check before use.
  const void* (*get_extension)(const clap_host* host, const char* extension_id);
  void (*request_restart)(const clap_host* host);
  void (*request_process)(const clap_host* host);
  // Asks for a later on_main_thread call on the plug-in, which is how work noticed on the audio
  // thread reaches the main thread.
  void (*request_callback)(const clap_host* host);
};
using clap_host_t = clap_host;

struct clap_plugin_descriptor {
  clap_version_t clap_version;
  const char* id;
  const char* name;
  const char* vendor;
  const char* url;
  const char* manual_url;
  const char* support_url;
  const char* version;
  const char* description;
  // An array of C strings closed by a null pointer, there being no count field; leaving the null
  // out sends the reader past the end.
  const char* const* features;
};
using clap_plugin_descriptor_t = clap_plugin_descriptor;

// Declared ahead because clap_plugin::process takes a pointer to it, while the full record needs
// event types that come later.
struct clap_process;

// Zero is the error value, so a status left zero-initialised reports failure and not "continue".
// The host discards the output of a block that returns it.
enum : int32_t {
  CLAP_PROCESS_ERROR = 0,
  CLAP_PROCESS_CONTINUE = 1,
  CLAP_PROCESS_CONTINUE_IF_NOT_QUIET = 2,
  CLAP_PROCESS_TAIL = 3,
  CLAP_PROCESS_SLEEP = 4,
};
using clap_process_status = int32_t;

// One instance as the host sees it. The calls nest: init, activate, start_processing, any number
// of process calls, stop_processing, deactivate, destroy. activate and deactivate belong to the
// main thread, start_processing, process and stop_processing to the audio thread.
struct clap_plugin {
  const clap_plugin_descriptor* desc;
  // Belongs to the plug-in alone: the callbacks get only the clap_plugin pointer and reach their
  // own object through this field.
  void* plugin_data;
  bool (*init)(const clap_plugin* plugin);
  void (*destroy)(const clap_plugin* plugin);
  // The frame bounds hold until deactivate, so buffers sized for max_frames_count here spare
  // process from allocating.
  bool (*activate)(const clap_plugin* plugin, double sample_rate, uint32_t min_frames_count,
                   uint32_t max_frames_count);
  void (*deactivate)(const clap_plugin* plugin);
  bool (*start_processing)(const clap_plugin* plugin);
  void (*stop_processing)(const clap_plugin* plugin);
  void (*reset)(const clap_plugin* plugin);
  clap_process_status (*process)(const clap_plugin* plugin, const clap_process* process);
  const void* (*get_extension)(const clap_plugin* plugin, const char* id);
  void (*on_main_thread)(const clap_plugin* plugin);
};
using clap_plugin_t = clap_plugin;

struct clap_plugin_factory {
  uint32_t (*get_plugin_count)(const clap_plugin_factory* factory);
  const clap_plugin_descriptor* (*get_plugin_descriptor)(const clap_plugin_factory* factory,
                                                         uint32_t index);
  // The new instance is not initialised yet: the host calls its init next, and destroy if that
  // fails. The host pointer is kept for the instance's life.
  const clap_plugin* (*create_plugin)(const clap_plugin_factory* factory, const clap_host* host,
                                      const char* plugin_id);
};
using clap_plugin_factory_t = clap_plugin_factory;

inline constexpr char CLAP_PLUGIN_FACTORY_ID[] = "clap.plugin-factory";

// ---- events ---------------------------------------------------------------------------------

using clap_beattime = int64_t;
using clap_sectime = int64_t;
// Positions are fixed-point integers with 31 fractional bits, which keeps them exact over long
// timelines. Beat 1.5 is stored as 1.5 * 2147483648 = 3221225472; dividing by the factor as a
// double gives 1.5 back.
inline constexpr int64_t CLAP_BEATTIME_FACTOR = 1LL << 31;
inline constexpr int64_t CLAP_SECTIME_FACTOR = 1LL << 31;

// Comes first in each event record, so a pointer to the header can be cast to the full record once
// space_id and type have been checked.
struct clap_event_header {
  // Bytes of the whole event, header included, which lets a reader copy or skip an event whose
  // type it does not know.
  uint32_t size;
  // Sample offset within the current block: 0 is its first frame, and events in a list are sorted
  // by this value.
  uint32_t time;
  uint16_t space_id;
  uint16_t type;
  uint32_t flags;
};
using clap_event_header_t = clap_event_header;

// The type numbers below have meaning in this space only; an event with another space_id may reuse
// the same number for something else, so both fields must be compared.
inline constexpr uint16_t CLAP_CORE_EVENT_SPACE_ID = 0;

enum : uint32_t { CLAP_EVENT_IS_LIVE = 1 << 0, CLAP_EVENT_DONT_RECORD = 1 << 1 };

enum : uint16_t {
  CLAP_EVENT_NOTE_ON = 0,
  CLAP_EVENT_NOTE_OFF = 1,
  CLAP_EVENT_NOTE_CHOKE = 2,
  CLAP_EVENT_NOTE_END = 3,
  CLAP_EVENT_NOTE_EXPRESSION = 4,
  CLAP_EVENT_PARAM_VALUE = 5,
  CLAP_EVENT_PARAM_MOD = 6,
  CLAP_EVENT_PARAM_GESTURE_BEGIN = 7,
  CLAP_EVENT_PARAM_GESTURE_END = 8,
  CLAP_EVENT_TRANSPORT = 9,
  CLAP_EVENT_MIDI = 10,
  CLAP_EVENT_MIDI_SYSEX = 11,
  CLAP_EVENT_MIDI2 = 12,
};

// Shared by the note on, off, choke and end types. In note_id, port_index, channel and key, -1 is
// a wildcard: an off event with key 60 and note_id -1 addresses the notes on key 60 whatever their
// id.
struct clap_event_note {
  clap_event_header header;
  int32_t note_id;
  int16_t port_index;
  int16_t channel;
  int16_t key;
  double velocity;
};
using clap_event_note_t = clap_event_note;

struct clap_event_param_value {
  clap_event_header header;
  clap_id param_id;
  // The pointer the plug-in gave in clap_param_info, handed back to save a lookup by id. It may be
  // null, and then param_id has to be resolved.
  void* cookie;
  int32_t note_id;
  int16_t port_index;
  int16_t channel;
  int16_t key;
  // A plain value in the parameter's own min to max range, not normalised to 0 .. 1.
  double value;
};
using clap_event_param_value_t = clap_event_param_value;

struct clap_event_param_gesture {
  clap_event_header header;
  clap_id param_id;
};
using clap_event_param_gesture_t = clap_event_param_gesture;

// Each HAS_ bit tells whether the matching transport fields carry data; without
// CLAP_TRANSPORT_HAS_TEMPO, for one, tempo must not be read.
enum : uint32_t {
  CLAP_TRANSPORT_HAS_TEMPO = 1 << 0,
  CLAP_TRANSPORT_HAS_BEATS_TIMELINE = 1 << 1,
  CLAP_TRANSPORT_HAS_SECONDS_TIMELINE = 1 << 2,
  CLAP_TRANSPORT_HAS_TIME_SIGNATURE = 1 << 3,
  CLAP_TRANSPORT_IS_PLAYING = 1 << 4,
  CLAP_TRANSPORT_IS_RECORDING = 1 << 5,
  CLAP_TRANSPORT_IS_LOOP_ACTIVE = 1 << 6,
  CLAP_TRANSPORT_IS_WITHIN_PRE_ROLL = 1 << 7,
};

struct clap_event_transport {
  clap_event_header header;
  uint32_t flags;
  clap_beattime song_pos_beats;
  clap_sectime song_pos_seconds;
  double tempo;
  // Tempo change per sample, in force until the next transport event: 120 with an increment of
  // 0.001 stands at 120.48 after 480 samples.
  double tempo_inc;
  clap_beattime loop_start_beats;
  clap_beattime loop_end_beats;
  clap_sectime loop_start_seconds;
  clap_sectime loop_end_seconds;
  clap_beattime bar_start;
  int32_t bar_number;
  uint16_t tsig_num;
  uint16_t tsig_denom;
};
using clap_event_transport_t = clap_event_transport;

struct clap_event_midi {
  clap_event_header header;
  uint16_t port_index;
  uint8_t data[3];
};
using clap_event_midi_t = clap_event_midi;

// A host-owned list read by index from 0 to size() - 1. Its event pointers are good only during
// the call that passed the list, so anything needed later must be copied.
struct clap_input_events {
  void* ctx;
  uint32_t (*size)(const clap_input_events* list);
  const clap_event_header* (*get)(const clap_input_events* list, uint32_t index);
};
using clap_input_events_t = clap_input_events;

struct clap_output_events {
  void* ctx;
  // Copies the event, so the caller may build it on the stack. False means that it was not taken,
  // for instance for want of memory.
  bool (*try_push)(const clap_output_events* list, const clap_event_header* event);
};
using clap_output_events_t = clap_output_events;

// ---- process --------------------------------------------------------------------------------

struct clap_audio_buffer {
  // An array of channel pointers, each to frames_count samples. Only one of data32 and data64 is
  // in use for a buffer, and 64-bit samples come only to ports that declared support for them.
  float** data32;
  double** data64;
  uint32_t channel_count;
  uint32_t latency;
  // Bit c set says that channel c holds one value for the whole block: 0b10 marks channel 1 alone.
  // It is a hint, so the samples must still be written in full, and a stale bit left on an output
  // misleads the host.
  uint64_t constant_mask;
};
using clap_audio_buffer_t = clap_audio_buffer;

struct clap_process {
  int64_t steady_time;
  uint32_t frames_count;
  // Null when the host has no transport to offer, so test the pointer before its flags.
  const clap_event_transport* transport;
  const clap_audio_buffer* audio_inputs;
  clap_audio_buffer* audio_outputs;
  uint32_t audio_inputs_count;
  uint32_t audio_outputs_count;
  const clap_input_events* in_events;
  const clap_output_events* out_events;
};
using clap_process_t = clap_process;

// ---- streams --------------------------------------------------------------------------------

struct clap_istream {
  void* ctx;
  // Returns the bytes read, 0 at the end and -1 on error, and may deliver less than asked. A
  // 10000-byte state can come as 4096, 4096 and 1808 before the 0, so the reader has to loop.
  int64_t (*read)(const clap_istream* stream, void* buffer, uint64_t size);
};
using clap_istream_t = clap_istream;

struct clap_ostream {
  void* ctx;
  // May accept only part of the buffer: the caller advances by the returned count and calls again
  // until all is written, and gives up on -1.
  int64_t (*write)(const clap_ostream* stream, const void* buffer, uint64_t size);
};
using clap_ostream_t = clap_ostream;

// ---- extension: params ----------------------------------------------------------------------

inline constexpr char CLAP_EXT_PARAMS[] = "clap.params";

enum : uint32_t {
  CLAP_PARAM_IS_STEPPED = 1 << 0,
  CLAP_PARAM_IS_PERIODIC = 1 << 1,
  CLAP_PARAM_IS_HIDDEN = 1 << 2,
  CLAP_PARAM_IS_READONLY = 1 << 3,
  CLAP_PARAM_IS_BYPASS = 1 << 4,
  CLAP_PARAM_IS_AUTOMATABLE = 1 << 5,
  CLAP_PARAM_IS_AUTOMATABLE_PER_NOTE_ID = 1 << 6,
  CLAP_PARAM_IS_AUTOMATABLE_PER_KEY = 1 << 7,
  CLAP_PARAM_IS_AUTOMATABLE_PER_CHANNEL = 1 << 8,
  CLAP_PARAM_IS_AUTOMATABLE_PER_PORT = 1 << 9,
  CLAP_PARAM_IS_MODULATABLE = 1 << 10,
  CLAP_PARAM_IS_MODULATABLE_PER_NOTE_ID = 1 << 11,
  CLAP_PARAM_IS_MODULATABLE_PER_KEY = 1 << 12,
  CLAP_PARAM_IS_MODULATABLE_PER_CHANNEL = 1 << 13,
  CLAP_PARAM_IS_MODULATABLE_PER_PORT = 1 << 14,
  CLAP_PARAM_REQUIRES_PROCESS = 1 << 15,
  // Goes together with CLAP_PARAM_IS_STEPPED: the two make 65536 + 1 = 65537.
  CLAP_PARAM_IS_ENUM = 1 << 16,
};
using clap_param_info_flags = uint32_t;

struct clap_param_info {
  // Identifies the parameter in events, saved projects and automation, so it must stay the same
  // across releases, whereas the index passed to get_info is only a position in the list.
  clap_id id;
  clap_param_info_flags flags;
  void* cookie;
  char name[CLAP_NAME_SIZE];
  char module[CLAP_PATH_SIZE];
  double min_value;
  double max_value;
  double default_value;
};
using clap_param_info_t = clap_param_info;

struct clap_plugin_params {
  uint32_t (*count)(const clap_plugin* plugin);
  bool (*get_info)(const clap_plugin* plugin, uint32_t param_index, clap_param_info* param_info);
  bool (*get_value)(const clap_plugin* plugin, clap_id param_id, double* value);
  // size counts the bytes of display with its NUL, so longer text has to be cut to size - 1.
  bool (*value_to_text)(const clap_plugin* plugin, clap_id param_id, double value, char* display,
                        uint32_t size);
  bool (*text_to_value)(const clap_plugin* plugin, clap_id param_id, const char* display,
                        double* value);
  // Carries parameter changes when process is not running, and never runs at the same time as
  // process. On an active plug-in it comes on the audio thread, otherwise on the main thread.
  void (*flush)(const clap_plugin* plugin, const clap_input_events* in,
                const clap_output_events* out);
};
using clap_plugin_params_t = clap_plugin_params;

enum : uint32_t {
  CLAP_PARAM_RESCAN_VALUES = 1 << 0,
  CLAP_PARAM_RESCAN_TEXT = 1 << 1,
  CLAP_PARAM_RESCAN_INFO = 1 << 2,
  // Covers changes to the parameter list itself, which the host accepts only while the plug-in is
  // deactivated; the other bits concern parameters that stay in place.
  CLAP_PARAM_RESCAN_ALL = 1 << 3,
};
using clap_param_rescan_flags = uint32_t;

enum : uint32_t {
  CLAP_PARAM_CLEAR_ALL = 1 << 0,
  CLAP_PARAM_CLEAR_AUTOMATIONS = 1 << 1,
  CLAP_PARAM_CLEAR_MODULATIONS = 1 << 2,
};
using clap_param_clear_flags = uint32_t;

struct clap_host_params {
  void (*rescan)(const clap_host* host, clap_param_rescan_flags flags);
  void (*clear)(const clap_host* host, clap_id param_id, clap_param_clear_flags flags);
  void (*request_flush)(const clap_host* host);
};
using clap_host_params_t = clap_host_params;

// ---- extension: state -----------------------------------------------------------------------

inline constexpr char CLAP_EXT_STATE[] = "clap.state";

struct clap_plugin_state {
  bool (*save)(const clap_plugin* plugin, const clap_ostream* stream);
  bool (*load)(const clap_plugin* plugin, const clap_istream* stream);
};
using clap_plugin_state_t = clap_plugin_state;

struct clap_host_state {
  void (*mark_dirty)(const clap_host* host);
};
using clap_host_state_t = clap_host_state;

// ---- extensions: latency, tail, render ------------------------------------------------------

inline constexpr char CLAP_EXT_LATENCY[] = "clap.latency";

struct clap_plugin_latency {
  uint32_t (*get)(const clap_plugin* plugin);
};
using clap_plugin_latency_t = clap_plugin_latency;

struct clap_host_latency {
  // Latency may change only while the plug-in is being activated, so an active one asks for
  // request_restart first and reports the new figure then.
  void (*changed)(const clap_host* host);
};
using clap_host_latency_t = clap_host_latency;

inline constexpr char CLAP_EXT_TAIL[] = "clap.tail";

struct clap_plugin_tail {
  // In samples; a value of INT32_MAX or more means a tail without end.
  uint32_t (*get)(const clap_plugin* plugin);
};
using clap_plugin_tail_t = clap_plugin_tail;

struct clap_host_tail {
  void (*changed)(const clap_host* host);
};
using clap_host_tail_t = clap_host_tail;

inline constexpr char CLAP_EXT_RENDER[] = "clap.render";

enum : int32_t { CLAP_RENDER_REALTIME = 0, CLAP_RENDER_OFFLINE = 1 };
using clap_plugin_render_mode = int32_t;

struct clap_plugin_render {
  bool (*has_hard_realtime_requirement)(const clap_plugin* plugin);
  bool (*set)(const clap_plugin* plugin, clap_plugin_render_mode mode);
};
using clap_plugin_render_t = clap_plugin_render;

// ---- extensions: audio ports, note ports ----------------------------------------------------

inline constexpr char CLAP_EXT_AUDIO_PORTS[] = "clap.audio-ports";
inline constexpr char CLAP_PORT_MONO[] = "mono";
inline constexpr char CLAP_PORT_STEREO[] = "stereo";

enum : uint32_t {
  CLAP_AUDIO_PORT_IS_MAIN = 1 << 0,
  CLAP_AUDIO_PORT_SUPPORTS_64BITS = 1 << 1,
  CLAP_AUDIO_PORT_PREFERS_64BITS = 1 << 2,
  CLAP_AUDIO_PORT_REQUIRES_COMMON_SAMPLE_SIZE = 1 << 3,
};

struct clap_audio_port_info {
  clap_id id;
  char name[CLAP_NAME_SIZE];
  uint32_t flags;
  uint32_t channel_count;
  const char* port_type;
  // Id of the port in the other direction that may share this one's buffers, or CLAP_INVALID_ID
  // for none. With a pair set, input and output pointers can be equal, and process must not write
  // a sample it still has to read.
  clap_id in_place_pair;
};
using clap_audio_port_info_t = clap_audio_port_info;

struct clap_plugin_audio_ports {
  uint32_t (*count)(const clap_plugin* plugin, bool is_input);
  bool (*get)(const clap_plugin* plugin, uint32_t index, bool is_input,
              clap_audio_port_info* info);
};
using clap_plugin_audio_ports_t = clap_plugin_audio_ports;

inline constexpr char CLAP_EXT_NOTE_PORTS[] = "clap.note-ports";

enum : uint32_t {
  CLAP_NOTE_DIALECT_CLAP = 1 << 0,
  CLAP_NOTE_DIALECT_MIDI = 1 << 1,
  CLAP_NOTE_DIALECT_MIDI_MPE = 1 << 2,
  CLAP_NOTE_DIALECT_MIDI2 = 1 << 3,
};

struct clap_note_port_info {
  clap_id id;
  uint32_t supported_dialects;
  // Exactly one of the bits set in supported_dialects, not a mask.
  uint32_t preferred_dialect;
  char name[CLAP_NAME_SIZE];
};
using clap_note_port_info_t = clap_note_port_info;

struct clap_plugin_note_ports {
  uint32_t (*count)(const clap_plugin* plugin, bool is_input);
  bool (*get)(const clap_plugin* plugin, uint32_t index, bool is_input,
              clap_note_port_info* info);
};
using clap_plugin_note_ports_t = clap_plugin_note_ports;

// ---- extension: gui -------------------------------------------------------------------------

inline constexpr char CLAP_EXT_GUI[] = "clap.gui";
inline constexpr char CLAP_WINDOW_API_WIN32[] = "win32";
inline constexpr char CLAP_WINDOW_API_COCOA[] = "cocoa";
inline constexpr char CLAP_WINDOW_API_X11[] = "x11";
inline constexpr char CLAP_WINDOW_API_WAYLAND[] = "wayland";

using clap_hwnd = void*;
using clap_nsview = void*;
using clap_xwnd = unsigned long;

struct clap_window {
  const char* api;
  // api decides which member is valid. xwnd is an unsigned long, the others are pointers, and all
  // start at the same address.
  union {
    clap_nsview cocoa;
    clap_xwnd x11;
    clap_hwnd win32;
    void* ptr;
    uintptr_t uptr;
  };
};
using clap_window_t = clap_window;

struct clap_gui_resize_hints {
  bool can_resize_horizontally;
  bool can_resize_vertically;
  bool preserve_aspect_ratio;
  uint32_t aspect_ratio_width;
  uint32_t aspect_ratio_height;
};
using clap_gui_resize_hints_t = clap_gui_resize_hints;

// A window goes through create, then set_parent when embedded or set_transient when floating, then
// show. Sizes are physical pixels on Win32 and X11 but logical ones on Cocoa, where set_scale has
// no place.
struct clap_plugin_gui {
  bool (*is_api_supported)(const clap_plugin* plugin, const char* api, bool is_floating);
  bool (*get_preferred_api)(const clap_plugin* plugin, const char** api, bool* is_floating);
  bool (*create)(const clap_plugin* plugin, const char* api, bool is_floating);
  void (*destroy)(const clap_plugin* plugin);
  bool (*set_scale)(const clap_plugin* plugin, double scale);
  bool (*get_size)(const clap_plugin* plugin, uint32_t* width, uint32_t* height);
  bool (*can_resize)(const clap_plugin* plugin);
  bool (*get_resize_hints)(const clap_plugin* plugin, clap_gui_resize_hints* hints);
  // Rewrites the proposed size to the nearest one the plug-in can take, without resizing; set_size
  // then applies it.
  bool (*adjust_size)(const clap_plugin* plugin, uint32_t* width, uint32_t* height);
  bool (*set_size)(const clap_plugin* plugin, uint32_t width, uint32_t height);
  bool (*set_parent)(const clap_plugin* plugin, const clap_window* window);
  bool (*set_transient)(const clap_plugin* plugin, const clap_window* window);
  void (*suggest_title)(const clap_plugin* plugin, const char* title);
  bool (*show)(const clap_plugin* plugin);
  bool (*hide)(const clap_plugin* plugin);
};
using clap_plugin_gui_t = clap_plugin_gui;

struct clap_host_gui {
  void (*resize_hints_changed)(const clap_host* host);
  bool (*request_resize)(const clap_host* host, uint32_t width, uint32_t height);
  bool (*request_show)(const clap_host* host);
  bool (*request_hide)(const clap_host* host);
  // With was_destroyed true the window is already gone, and the host still answers with the
  // plug-in's destroy call.
  void (*closed)(const clap_host* host, bool was_destroyed);
};
using clap_host_gui_t = clap_host_gui;

// ---- extensions: timer support, posix fd support --------------------------------------------

inline constexpr char CLAP_EXT_TIMER_SUPPORT[] = "clap.timer-support";

struct clap_plugin_timer_support {
  void (*on_timer)(const clap_plugin* plugin, clap_id timer_id);
};
using clap_plugin_timer_support_t = clap_plugin_timer_support;

struct clap_host_timer_support {
  // The host writes the new id to timer_id; keep it, since on_timer tells several timers apart by
  // it and unregister_timer needs it. The host may stretch a very short period.
  bool (*register_timer)(const clap_host* host, uint32_t period_ms, clap_id* timer_id);
  bool (*unregister_timer)(const clap_host* host, clap_id timer_id);
};
using clap_host_timer_support_t = clap_host_timer_support;

inline constexpr char CLAP_EXT_POSIX_FD_SUPPORT[] = "clap.posix-fd-support";

enum : uint32_t {
  CLAP_POSIX_FD_READ = 1 << 0,
  CLAP_POSIX_FD_WRITE = 1 << 1,
  CLAP_POSIX_FD_ERROR = 1 << 2,
};
using clap_posix_fd_flags_t = uint32_t;

struct clap_plugin_posix_fd_support {
  void (*on_fd)(const clap_plugin* plugin, int fd, clap_posix_fd_flags_t flags);
};
using clap_plugin_posix_fd_support_t = clap_plugin_posix_fd_support;

struct clap_host_posix_fd_support {
  // Register descriptors from the main thread, and unregister one before closing it: the system
  // may give the same number to another file, which the host would then watch.
  bool (*register_fd)(const clap_host* host, int fd, clap_posix_fd_flags_t flags);
  bool (*modify_fd)(const clap_host* host, int fd, clap_posix_fd_flags_t flags);
  bool (*unregister_fd)(const clap_host* host, int fd);
};
using clap_host_posix_fd_support_t = clap_host_posix_fd_support;

// ---- extensions: log, thread check ----------------------------------------------------------

inline constexpr char CLAP_EXT_LOG[] = "clap.log";

// The two misbehaviour values lie above FATAL without being graver, so a filter of severity >= 3
// lets them through as well.
enum : int32_t {
  CLAP_LOG_DEBUG = 0,
  CLAP_LOG_INFO = 1,
  CLAP_LOG_WARNING = 2,
  CLAP_LOG_ERROR = 3,
  CLAP_LOG_FATAL = 4,
  CLAP_LOG_HOST_MISBEHAVING = 5,
  CLAP_LOG_PLUGIN_MISBEHAVING = 6,
};
using clap_log_severity = int32_t;

struct clap_host_log {
  void (*log)(const clap_host* host, clap_log_severity severity, const char* msg);
};
using clap_host_log_t = clap_host_log;

inline constexpr char CLAP_EXT_THREAD_CHECK[] = "clap.thread-check";

struct clap_host_thread_check {
  bool (*is_main_thread)(const clap_host* host);
  bool (*is_audio_thread)(const clap_host* host);
};
using clap_host_thread_check_t = clap_host_thread_check;

// ---- information factories (VST3 wrapper, AUv2) ---------------------------------------------

inline constexpr char CLAP_PLUGIN_FACTORY_INFO_VST3[] = "clap.plugin-factory-info-as-vst3/0";

using array_of_16_bytes = uint8_t[16];

struct clap_plugin_info_as_vst3 {
  const char* vendor;
  const array_of_16_bytes* componentId;  // null: the wrapper derives the class id itself
  const char* features;                  // VST3 subcategories joined by "|"
};
using clap_plugin_info_as_vst3_t = clap_plugin_info_as_vst3;

struct clap_plugin_factory_as_vst3 {
  const char* vendor;
  const char* vendor_url;
  const char* email_contact;
  // index is the plug-in's position in the main factory, so both factories must list the plug-ins
  // in the same order.
  const clap_plugin_info_as_vst3* (*get_vst3_info)(const clap_plugin_factory_as_vst3* factory,
                                                   uint32_t index);
};
using clap_plugin_factory_as_vst3_t = clap_plugin_factory_as_vst3;

inline constexpr char CLAP_PLUGIN_FACTORY_INFO_AUV2[] = "clap.plugin-factory-info-as-auv2.draft0";

struct clap_plugin_info_as_auv2 {
  // Stored inline, so the plug-in copies the letters into the caller's record: "aufx" fills bytes
  // 0 to 3 and the NUL byte 4.
  char au_type[5];  // four letters and a NUL
  char au_subt[5];
};
using clap_plugin_info_as_auv2_t = clap_plugin_info_as_auv2;

struct clap_plugin_factory_as_auv2 {
  const char* manufacturer_code;
  const char* manufacturer_name;
  bool (*get_auv2_info)(const clap_plugin_factory_as_auv2* factory, uint32_t index,
                        clap_plugin_info_as_auv2* info);
};
using clap_plugin_factory_as_auv2_t = clap_plugin_factory_as_auv2;

}  // namespace hm::clap
