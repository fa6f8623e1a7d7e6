/*
 * Describes, as plain C-style structs, the memory layout that a VST 3 host and plug-in share, so
 * either side can call the other without sharing C++ classes. Control starts at a factory, whose
 * create_instance yields a component; query_interface then leads from one interface of an object
 * to another by comparing 16-byte ids. The host passes records such as ProcessData into the method
 * tables, and the plug-in calls back through the handler, frame and run loop it was given. Nothing
 * here holds state: slot order, field order and field width are the whole contract, so entries may
 * not be reordered, resized or inserted.
 */
#pragma once
// The VST 3 binary interface the binding speaks on Linux (x86-64): reference-counted objects
// whose first word points to a method table, 16-byte interface ids, result codes and the plain
// records the methods exchange. Each table holds its base tables first, in order, so a table's
// methods sit where a host's compiler puts them for the class hierarchy; every method takes the
// object itself as its first argument.
//
// Sections: basics (results, ids, strings) | FUnknown, IPluginBase | factories | component |
// audio processor (setup, buses, process data, context) | parameter changes | events |
// IBStream | edit controller, component handler | messages and connection points |
// host application | plug-in view, frame, run loop.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace hm::vst3 {

// ---- basics ----------------------------------------------------------------------------------

using tresult = int32_t;
// The codes of the non-COM platforms.
enum : tresult {
  // Success is zero and the other codes are nonzero, so a result must be compared with kResultOk;
  // used as a plain condition, kResultFalse (1) would read as true.
  kNoInterface = -1,
  kResultOk = 0,
  // Shares the value 0 with kResultOk, so a caller cannot tell a "yes" from a plain success.
  kResultTrue = 0,
  kResultFalse = 1,
  kInvalidArgument = 2,
  kNotImplemented = 3,
  kInternalError = 4,
  kNotInitialized = 5,
  kOutOfMemory = 6,
};

using TBool = uint8_t;
using ParamID = uint32_t;
using ParamValue = double;
using char16 = char16_t;
using String128 = char16[128];
using SpeakerArrangement = uint64_t;

// An interface or class id. Off Windows the four 32-bit words are stored most significant byte
// first.
struct Tuid {
  uint8_t bytes[16];
  bool operator==(const Tuid&) const = default;
};
// Shifts by 24, 16, 8 and 0 in turn, so the result does not depend on the machine's byte order:
// 0x22888DDB becomes the bytes 22 88 8D DB. Being constexpr, it lets the ids below be built at
// compile time.
constexpr Tuid make_tuid(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  Tuid t{};
  const uint32_t words[4] = {a, b, c, d};
  for (int w = 0; w < 4; ++w)
    for (int k = 0; k < 4; ++k) t.bytes[w * 4 + k] = static_cast<uint8_t>(words[w] >> (24 - 8 * k));
  return t;
}
// Takes the raw pointer that query_interface and create_instance receive. A null pointer matches
// no id; any other must have 16 readable bytes behind it, with no alignment needed.
inline bool same_tuid(const uint8_t* raw, const Tuid& id) {
  return raw != nullptr && std::memcmp(raw, id.bytes, 16) == 0;
}

// ---- FUnknown, IPluginBase -------------------------------------------------------------------

struct FUnknownVtbl {
  tresult (*query_interface)(void* self, const uint8_t* iid, void** obj);
  uint32_t (*add_ref)(void* self);
  uint32_t (*release)(void* self);
};
// Shows only the first word of an object; an implementation may keep its own data after it. Any
// interface pointer can be viewed this way, because each table begins with these three slots.
struct FUnknown {
  const FUnknownVtbl* vtbl;
};
// The same id as COM's IUnknown, with its bytes in the order make_tuid gives.
inline constexpr Tuid kFUnknownIid = make_tuid(0x00000000, 0x00000000, 0xC0000000, 0x00000046);

// With 8-byte pointers, the embedded base fills slots 0 to 2, so initialize is slot 3 at byte 24
// and terminate is slot 4 at byte 32.
struct IPluginBaseVtbl {
  FUnknownVtbl unknown;
  tresult (*initialize)(void* self, FUnknown* context);
  tresult (*terminate)(void* self);
};
inline constexpr Tuid kIPluginBaseIid = make_tuid(0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625);

// ---- factories -------------------------------------------------------------------------------

enum : int32_t { kUnicodeFactoryFlag = 1 << 4 };
inline constexpr int32_t kManyInstances = 0x7FFFFFFF;
// Matched as text in a class record's category field, so the spelling and spaces count. With its
// terminator it takes 19 of the 32 bytes there.
inline constexpr char kVstAudioEffectClass[] = "Audio Module Class";
enum : uint32_t { kDistributable = 1 << 0, kSimpleModeSupported = 1 << 1 };

struct PFactoryInfo {
  char vendor[64];
  char url[256];
  char email[128];
  int32_t flags;
};

// Fixed-size text fields keep the record free of pointers: 16 + 4 + 32 + 64 = 116 bytes. A name
// must fit 63 characters and its terminator.
struct PClassInfo {
  uint8_t cid[16];
  int32_t cardinality;
  char category[32];
  char name[64];
};

// Repeats the fields of PClassInfo in the same order before adding its own, so the first 116 bytes
// of both records agree.
struct PClassInfo2 {
  uint8_t cid[16];
  int32_t cardinality;
  char category[32];
  char name[64];
  uint32_t class_flags;
  char sub_categories[128];
  char vendor[64];
  char version[64];
  char sdk_version[64];
};

// Not interchangeable with PClassInfo2: name, vendor and the two version fields are 16-bit text
// and take 128 bytes each, while category and sub_categories stay 8-bit. The offsets part right
// after name.
struct PClassInfoW {
  uint8_t cid[16];
  int32_t cardinality;
  char category[32];
  char16 name[64];
  uint32_t class_flags;
  char sub_categories[128];
  char16 vendor[64];
  char16 version[64];
  char16 sdk_version[64];
};

// create_instance takes two ids: cid picks the class to build and iid the interface wanted from
// the new object, which arrives through obj.
struct IPluginFactoryVtbl {
  FUnknownVtbl unknown;
  tresult (*get_factory_info)(void* self, PFactoryInfo* info);
  int32_t (*count_classes)(void* self);
  tresult (*get_class_info)(void* self, int32_t index, PClassInfo* info);
  tresult (*create_instance)(void* self, const uint8_t* cid, const uint8_t* iid, void** obj);
};
struct IPluginFactory2Vtbl {
  IPluginFactoryVtbl factory;
  tresult (*get_class_info2)(void* self, int32_t index, PClassInfo2* info);
};
// Slots 0 to 6 are the first factory's, 7 is get_class_info2, and 8 and 9 are added here. Because
// each older table is a prefix of this one, a single table can answer for all three factory ids.
struct IPluginFactory3Vtbl {
  IPluginFactory2Vtbl factory2;
  tresult (*get_class_info_unicode)(void* self, int32_t index, PClassInfoW* info);
  tresult (*set_host_context)(void* self, FUnknown* context);
};
// Typed with the newest table. For a factory obtained from elsewhere, slots past the first version
// may be used only after query_interface has confirmed the matching id.
struct IPluginFactory {
  const IPluginFactory3Vtbl* vtbl;
};
inline constexpr Tuid kIPluginFactoryIid = make_tuid(0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F);
inline constexpr Tuid kIPluginFactory2Iid = make_tuid(0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB);
inline constexpr Tuid kIPluginFactory3Iid = make_tuid(0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931);

// ---- component -------------------------------------------------------------------------------

enum MediaType : int32_t { kAudio = 0, kEvent = 1 };
enum BusDirection : int32_t { kInput = 0, kOutput = 1 };
enum BusType : int32_t { kMain = 0, kAux = 1 };
enum : uint32_t { kDefaultActive = 1 << 0, kIsControlVoltage = 1 << 1 };
enum IoMode : int32_t { kSimple = 0, kAdvanced = 1, kOfflineProcessing = 2 };

// name starts at byte 12 and takes 256 bytes, since String128 counts 16-bit units. The enums above
// travel as plain int32_t, so a value outside them can arrive and needs its own handling.
struct BusInfo {
  int32_t media_type;
  int32_t direction;
  int32_t channel_count;
  String128 name;
  int32_t bus_type;
  uint32_t flags;
};

struct RoutingInfo {
  int32_t media_type;
  int32_t bus_index;
  int32_t channel;
};

struct IBStream;

// Starts with IPluginBase, so its own methods run from slot 5 to slot 13. The stream given to
// get_state is written by the plug-in, and the one given to set_state is read by it.
struct IComponentVtbl {
  IPluginBaseVtbl base;
  tresult (*get_controller_class_id)(void* self, uint8_t* cid);
  tresult (*set_io_mode)(void* self, int32_t mode);
  int32_t (*get_bus_count)(void* self, int32_t type, int32_t dir);
  tresult (*get_bus_info)(void* self, int32_t type, int32_t dir, int32_t index, BusInfo* bus);
  tresult (*get_routing_info)(void* self, RoutingInfo* in_info, RoutingInfo* out_info);
  tresult (*activate_bus)(void* self, int32_t type, int32_t dir, int32_t index, TBool state);
  tresult (*set_active)(void* self, TBool state);
  tresult (*set_state)(void* self, IBStream* state);
  tresult (*get_state)(void* self, IBStream* state);
};
inline constexpr Tuid kIComponentIid = make_tuid(0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802);

// ---- audio processor -------------------------------------------------------------------------

namespace speaker {
// One bit per speaker, so a channel count is the number of set bits: kStereo is 1 | 2 = 3, two
// channels. The literal 1 is an int, so a speaker at bit 31 or above would need a 64-bit literal.
inline constexpr SpeakerArrangement kL = 1 << 0, kR = 1 << 1;
// A separate bit rather than the left speaker alone, so a one-channel bus must be compared with
// this value and not with kL.
inline constexpr SpeakerArrangement kMono = 1 << 19;  // kSpeakerM
inline constexpr SpeakerArrangement kStereo = kL | kR;
}  // namespace speaker

enum ProcessMode : int32_t { kRealtime = 0, kPrefetch = 1, kOffline = 2 };
enum SymbolicSampleSize : int32_t { kSample32 = 0, kSample64 = 1 };

// The three integers end at byte 12 and the double is aligned to 8, so sample_rate sits at byte 16
// after four bytes of padding.
struct ProcessSetup {
  int32_t process_mode;
  int32_t symbolic_sample_size;
  int32_t max_samples_per_block;
  double sample_rate;
};

// silence_flags holds one bit per channel, channel 0 lowest: 3 marks the first two channels as
// silent.
struct AudioBusBuffers {
  int32_t num_channels;
  uint64_t silence_flags;
  // Both members occupy the same eight bytes; symbolic_sample_size in ProcessData tells which one
  // to read. Choosing the wrong one would reinterpret floats as doubles and run past the buffers.
  union {
    float** channel_buffers32;
    double** channel_buffers64;
  };
};

// Bits of ProcessContext::state. The first three report what the transport is doing; those with
// Valid in their name say whether the matching fields hold anything, so test them before reading.
// The numbering has gaps, such as bit 16.
enum : uint32_t {
  kPlaying = 1 << 1,
  kCycleActive = 1 << 2,
  kRecording = 1 << 3,
  kSystemTimeValid = 1 << 8,
  kProjectTimeMusicValid = 1 << 9,
  kTempoValid = 1 << 10,
  kBarPositionValid = 1 << 11,
  kCycleValid = 1 << 12,
  kTimeSigValid = 1 << 13,
  kSmpteValid = 1 << 14,
  kClockValid = 1 << 15,
  kContTimeValid = 1 << 17,
  kChordValid = 1 << 18,
};

struct FrameRate {
  uint32_t frames_per_second;
  uint32_t flags;
};

struct Chord {
  uint8_t key_note;
  uint8_t root_note;
  int16_t chord_mask;
};

// Field order fixes the offsets: state is followed by four bytes of padding, tempo lies at byte
// 72, and the whole record takes 112 bytes. For example, tempo may be used only when state has
// kTempoValid set.
struct ProcessContext {
  uint32_t state;
  double sample_rate;
  int64_t project_time_samples;
  int64_t system_time;
  int64_t continous_time_samples;
  double project_time_music;
  double bar_position_music;
  double cycle_start_music;
  double cycle_end_music;
  double tempo;
  int32_t time_sig_numerator;
  int32_t time_sig_denominator;
  Chord chord;
  int32_t smpte_offset_subframes;
  FrameRate frame_rate;
  int32_t samples_to_next_clock;
};

struct IParameterChanges;
struct IEventList;

// The five counts end at byte 20 and the pointers start at byte 24. inputs and outputs are arrays
// of num_inputs and num_outputs buses, each with its own channel count. The host may leave the
// change lists, event lists and context null, and may send a block of zero samples just to deliver
// parameter changes.
struct ProcessData {
  int32_t process_mode;
  int32_t symbolic_sample_size;
  int32_t num_samples;
  int32_t num_inputs;
  int32_t num_outputs;
  AudioBusBuffers* inputs;
  AudioBusBuffers* outputs;
  IParameterChanges* input_parameter_changes;
  IParameterChanges* output_parameter_changes;
  IEventList* input_events;
  IEventList* output_events;
  ProcessContext* process_context;
};

// Derives from FUnknown alone, so slot 3 is set_bus_arrangements, where IComponentVtbl has
// initialize. An object offering both needs a table pointer for each, and query_interface must
// return the address of the matching one; each method then has to find the object from that
// address.
struct IAudioProcessorVtbl {
  FUnknownVtbl unknown;
  tresult (*set_bus_arrangements)(void* self, SpeakerArrangement* inputs, int32_t num_ins,
                                  SpeakerArrangement* outputs, int32_t num_outs);
  tresult (*get_bus_arrangement)(void* self, int32_t dir, int32_t index, SpeakerArrangement* arr);
  tresult (*can_process_sample_size)(void* self, int32_t symbolic_sample_size);
  uint32_t (*get_latency_samples)(void* self);
  // Comes while the component is inactive; set_active, set_processing and then process follow, so
  // buffers can be sized here from max_samples_per_block.
  tresult (*setup_processing)(void* self, ProcessSetup* setup);
  tresult (*set_processing)(void* self, TBool state);
  tresult (*process)(void* self, ProcessData* data);
  uint32_t (*get_tail_samples)(void* self);
};
inline constexpr Tuid kIAudioProcessorIid = make_tuid(0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D);
inline constexpr uint32_t kInfiniteTail = UINT32_MAX;

// Which ProcessContext fields the plug-in reads; a host may leave the others out.
enum : uint32_t {
  // A different numbering from the state bits above: tempo is bit 6 here but bit 10 there, so the
  // two masks must not be mixed.
  kNeedSystemTime = 1 << 0,
  kNeedContinousTimeSamples = 1 << 1,
  kNeedProjectTimeMusic = 1 << 2,
  kNeedBarPositionMusic = 1 << 3,
  kNeedCycleMusic = 1 << 4,
  kNeedSamplesToNextClock = 1 << 5,
  kNeedTempo = 1 << 6,
  kNeedTimeSignature = 1 << 7,
  kNeedChord = 1 << 8,
  kNeedFrameRate = 1 << 9,
  kNeedTransportState = 1 << 10,
};
struct IProcessContextRequirementsVtbl {
  FUnknownVtbl unknown;
  uint32_t (*get_process_context_requirements)(void* self);
};
inline constexpr Tuid kIProcessContextRequirementsIid =
    make_tuid(0x2A654303, 0xEF764E3D, 0x95B5FE83, 0x730EF6D0);

// ---- parameter changes -----------------------------------------------------------------------

struct IParamValueQueueVtbl {
  FUnknownVtbl unknown;
  ParamID (*get_parameter_id)(void* self);
  int32_t (*get_point_count)(void* self);
  tresult (*get_point)(void* self, int32_t index, int32_t* sample_offset, ParamValue* value);
  tresult (*add_point)(void* self, int32_t sample_offset, ParamValue value, int32_t* index);
};
struct IParamValueQueue {
  const IParamValueQueueVtbl* vtbl;
};
inline constexpr Tuid kIParamValueQueueIid = make_tuid(0x01263A18, 0xED074F6F, 0x98C9D356, 0x4686F9BA);

struct IParameterChangesVtbl {
  FUnknownVtbl unknown;
  int32_t (*get_parameter_count)(void* self);
  IParamValueQueue* (*get_parameter_data)(void* self, int32_t index);
  // id is a pointer because a C++ reference parameter is passed as an address in this ABI. The
  // same holds for index here and for the records that other methods fill in.
  IParamValueQueue* (*add_parameter_data)(void* self, const ParamID* id, int32_t* index);
};
struct IParameterChanges {
  const IParameterChangesVtbl* vtbl;
};
inline constexpr Tuid kIParameterChangesIid = make_tuid(0xA4779663, 0x0BB64A56, 0xB44384A8, 0x466FEB9D);

// ---- events ----------------------------------------------------------------------------------

struct NoteOnEvent {
  int16_t channel;
  int16_t pitch;
  float tuning;
  float velocity;
  int32_t length;
  int32_t note_id;
};

struct NoteOffEvent {
  int16_t channel;
  int16_t pitch;
  float velocity;
  int32_t note_id;
  float tuning;
};

// bytes points outside the event, so copying an Event copies the pointer and not the data. The
// text pointers of the chord, scale and expression events behave the same way.
struct DataEvent {
  uint32_t size;
  uint32_t type;
  const uint8_t* bytes;
};

struct PolyPressureEvent {
  int16_t channel;
  int16_t pitch;
  float pressure;
  int32_t note_id;
};

struct ChordEvent {
  int16_t root;
  int16_t bass_note;
  int16_t mask;
  uint16_t text_len;
  const char16* text;
};

struct ScaleEvent {
  int16_t root;
  int16_t mask;
  uint16_t text_len;
  const char16* text;
};

// The channel is 8 bits wide here, against 16 in the note events.
struct LegacyMIDICCOutEvent {
  uint8_t control_number;
  int8_t channel;
  int8_t value;
  int8_t value2;
};

struct NoteExpressionValueEvent {
  uint32_t type_id;
  int32_t note_id;
  double value;
};

struct NoteExpressionTextEvent {
  uint32_t type_id;
  int32_t note_id;
  uint32_t text_len;
  const char16* text;
};

enum : uint16_t { kIsLive = 1 << 0 };
enum EventType : uint16_t {
  kNoteOnEvent = 0,
  kNoteOffEvent = 1,
  kDataEvent = 2,
  kPolyPressureEvent = 3,
  kNoteExpressionValueEvent = 4,
  kNoteExpressionTextEvent = 5,
  kChordEvent = 6,
  kScaleEvent = 7,
  // The largest uint16_t, far from the consecutive numbers above, so a table indexed by event type
  // must check its range first.
  kLegacyMIDICCOutEvent = 65535,
};

// type selects the union member, and reading another one misinterprets the bytes. The header ends
// at byte 20, the union is aligned to byte 24, and its largest member, the expression text event,
// takes 24 bytes, which makes each Event 48 bytes.
struct Event {
  int32_t bus_index;
  int32_t sample_offset;
  double ppq_position;
  uint16_t flags;
  uint16_t type;
  union {
    NoteOnEvent note_on;
    NoteOffEvent note_off;
    DataEvent data;
    PolyPressureEvent poly_pressure;
    NoteExpressionValueEvent note_expression_value;
    NoteExpressionTextEvent note_expression_text;
    ChordEvent chord;
    ScaleEvent scale;
    LegacyMIDICCOutEvent midi_cc_out;
  };
};

struct IEventListVtbl {
  FUnknownVtbl unknown;
  int32_t (*get_event_count)(void* self);
  tresult (*get_event)(void* self, int32_t index, Event* e);
  tresult (*add_event)(void* self, Event* e);
};
struct IEventList {
  const IEventListVtbl* vtbl;
};
inline constexpr Tuid kIEventListIid = make_tuid(0x3A2C4214, 0x346349FE, 0xB2C4F397, 0xB9695A44);

// ---- IBStream --------------------------------------------------------------------------------

enum : int32_t { kIBSeekSet = 0, kIBSeekCur = 1, kIBSeekEnd = 2 };

// read and write report the bytes moved through their last argument, which can be fewer than
// num_bytes, so a caller has to check that count as well as the result.
struct IBStreamVtbl {
  FUnknownVtbl unknown;
  tresult (*read)(void* self, void* buffer, int32_t num_bytes, int32_t* num_read);
  tresult (*write)(void* self, void* buffer, int32_t num_bytes, int32_t* num_written);
  tresult (*seek)(void* self, int64_t pos, int32_t mode, int64_t* result);
  tresult (*tell)(void* self, int64_t* pos);
};
struct IBStream {
  const IBStreamVtbl* vtbl;
};
inline constexpr Tuid kIBStreamIid = make_tuid(0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B);

// ---- edit controller, component handler ------------------------------------------------------

enum : int32_t {
  // Bits of ParameterInfo::flags, combined with |. They jump from bit 4 to bit 15, and the last
  // one does not fit in 16 bits.
  kCanAutomate = 1 << 0,
  kIsReadOnly = 1 << 1,
  kIsWrapAround = 1 << 2,
  kIsList = 1 << 3,
  kIsHidden = 1 << 4,
  kIsProgramChange = 1 << 15,
  kIsBypass = 1 << 16,
};

// step_count is the number of steps, not of values: 0 means continuous, 1 a switch, and 3 gives
// four values at 0, 1/3, 2/3 and 1 of the normalized range. The three strings take 768 bytes, so
// default_normalized_value falls on byte 776 without padding.
struct ParameterInfo {
  ParamID id;
  String128 title;
  String128 short_title;
  String128 units;
  int32_t step_count;
  ParamValue default_normalized_value;
  int32_t unit_id;
  int32_t flags;
};

struct IPlugView;

// A user's change is bracketed: begin_edit, any number of perform_edit calls, then end_edit for
// the same id, so that the host can treat it as one gesture.
struct IComponentHandlerVtbl {
  FUnknownVtbl unknown;
  tresult (*begin_edit)(void* self, ParamID id);
  tresult (*perform_edit)(void* self, ParamID id, ParamValue normalized);
  tresult (*end_edit)(void* self, ParamID id);
  tresult (*restart_component)(void* self, int32_t flags);
};
struct IComponentHandler {
  const IComponentHandlerVtbl* vtbl;
};
inline constexpr Tuid kIComponentHandlerIid = make_tuid(0x93A0BEA3, 0x0BD045DB, 0x8E890B0C, 0xC1E46AC6);

// Bits for the flags argument of restart_component. Several can go in one call: changed values and
// latency together are 4 | 8 = 12.
enum : int32_t {
  kReloadComponent = 1 << 0,
  kIoChanged = 1 << 1,
  kParamValuesChanged = 1 << 2,
  kLatencyChanged = 1 << 3,
  kParamTitlesChanged = 1 << 4,
  kMidiCCAssignmentChanged = 1 << 5,
  kNoteExpressionChanged = 1 << 6,
  kIoTitlesChanged = 1 << 7,
  kPrefetchableSupportChanged = 1 << 8,
  kRoutingInfoChanged = 1 << 9,
};

// Has IPluginBase at its front like IComponentVtbl, but slot 5 onward differs, so the two tables
// cannot stand in for each other.
struct IEditControllerVtbl {
  IPluginBaseVtbl base;
  // Receives the state the component wrote, so the controller must be able to read the component's
  // format; set_state and get_state below carry the controller's own data.
  tresult (*set_component_state)(void* self, IBStream* state);
  tresult (*set_state)(void* self, IBStream* state);
  tresult (*get_state)(void* self, IBStream* state);
  int32_t (*get_parameter_count)(void* self);
  tresult (*get_parameter_info)(void* self, int32_t index, ParameterInfo* info);
  tresult (*get_param_string_by_value)(void* self, ParamID id, ParamValue normalized,
                                       char16* string128);
  tresult (*get_param_value_by_string)(void* self, ParamID id, char16* string,
                                       ParamValue* normalized);
  ParamValue (*normalized_param_to_plain)(void* self, ParamID id, ParamValue normalized);
  ParamValue (*plain_param_to_normalized)(void* self, ParamID id, ParamValue plain);
  ParamValue (*get_param_normalized)(void* self, ParamID id);
  tresult (*set_param_normalized)(void* self, ParamID id, ParamValue normalized);
  tresult (*set_component_handler)(void* self, IComponentHandler* handler);
  IPlugView* (*create_view)(void* self, const char* name);
};
inline constexpr Tuid kIEditControllerIid = make_tuid(0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E);
inline constexpr char kEditorViewType[] = "editor";

// ---- messages and connection points ----------------------------------------------------------

struct IAttributeListVtbl {
  FUnknownVtbl unknown;
  tresult (*set_int)(void* self, const char* id, int64_t value);
  tresult (*get_int)(void* self, const char* id, int64_t* value);
  tresult (*set_float)(void* self, const char* id, double value);
  tresult (*get_float)(void* self, const char* id, double* value);
  tresult (*set_string)(void* self, const char* id, const char16* string);
  // The size counts bytes, not characters: a buffer of 128 char16 is passed as 256. get_binary
  // below hands back a pointer instead of filling a buffer.
  tresult (*get_string)(void* self, const char* id, char16* string, uint32_t size_bytes);
  tresult (*set_binary)(void* self, const char* id, const void* data, uint32_t size_bytes);
  tresult (*get_binary)(void* self, const char* id, const void** data, uint32_t* size_bytes);
};
inline constexpr Tuid kIAttributeListIid = make_tuid(0x1E5F0AEB, 0xCC7F4533, 0xA2544011, 0x38AD5EE4);

struct IMessageVtbl {
  FUnknownVtbl unknown;
  const char* (*get_message_id)(void* self);
  void (*set_message_id)(void* self, const char* id);
  // Returns the message's attribute list; its methods are reached with table<IAttributeListVtbl>.
  FUnknown* (*get_attributes)(void* self);
};
struct IMessage {
  const IMessageVtbl* vtbl;
};
inline constexpr Tuid kIMessageIid = make_tuid(0x936F033B, 0xC6C047DB, 0xBB0882F8, 0x13C1E613);

struct IConnectionPointVtbl {
  FUnknownVtbl unknown;
  tresult (*connect)(void* self, FUnknown* other);
  tresult (*disconnect)(void* self, FUnknown* other);
  tresult (*notify)(void* self, IMessage* message);
};
inline constexpr Tuid kIConnectionPointIid = make_tuid(0x70A4156F, 0x6E6E4026, 0x989148BF, 0xAA60D8D1);

// ---- host application ------------------------------------------------------------------------

struct IHostApplicationVtbl {
  FUnknownVtbl unknown;
  tresult (*get_name)(void* self, char16* name128);
  tresult (*create_instance)(void* self, uint8_t* cid, uint8_t* iid, void** obj);
};
inline constexpr Tuid kIHostApplicationIid = make_tuid(0x58E595CC, 0xDB2D4969, 0x8B6AAF8C, 0x36A664E5);

// ---- plug-in view, frame, run loop -----------------------------------------------------------

inline constexpr char kPlatformTypeX11EmbedWindowID[] = "X11EmbedWindowID";

// Holds edges rather than a size: width is right - left and height is bottom - top.
struct ViewRect {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
};

struct IPlugFrame;

struct IPlugViewVtbl {
  FUnknownVtbl unknown;
  tresult (*is_platform_type_supported)(void* self, const char* type);
  // For the X11 type above, parent is not an address to follow but the window id carried in a
  // pointer-sized value.
  tresult (*attached)(void* self, void* parent, const char* type);
  tresult (*removed)(void* self);
  tresult (*on_wheel)(void* self, float distance);
  tresult (*on_key_down)(void* self, char16 key, int16_t key_code, int16_t modifiers);
  tresult (*on_key_up)(void* self, char16 key, int16_t key_code, int16_t modifiers);
  tresult (*get_size)(void* self, ViewRect* size);
  tresult (*on_size)(void* self, ViewRect* new_size);
  tresult (*on_focus)(void* self, TBool state);
  tresult (*set_frame)(void* self, IPlugFrame* frame);
  tresult (*can_resize)(void* self);
  tresult (*check_size_constraint)(void* self, ViewRect* rect);
};
struct IPlugView {
  const IPlugViewVtbl* vtbl;
};
inline constexpr Tuid kIPlugViewIid = make_tuid(0x5BC32507, 0xD06049EA, 0xA6151B52, 0x2B755B29);

// Lets the view ask for a new size; the host answers through the view's on_size, so a view should
// be ready for that call while resize_view is still running.
struct IPlugFrameVtbl {
  FUnknownVtbl unknown;
  tresult (*resize_view)(void* self, IPlugView* view, ViewRect* new_size);
};
struct IPlugFrame {
  const IPlugFrameVtbl* vtbl;
};
inline constexpr Tuid kIPlugFrameIid = make_tuid(0x367FAF01, 0xAFA94693, 0x8D4DA2A0, 0xED0882A3);

using FileDescriptor = int;
using TimerInterval = uint64_t;

struct IEventHandlerVtbl {
  FUnknownVtbl unknown;
  void (*on_fd_is_set)(void* self, FileDescriptor fd);
};
struct IEventHandler {
  const IEventHandlerVtbl* vtbl;
};
inline constexpr Tuid kIEventHandlerIid = make_tuid(0x561E65C9, 0x13A0496F, 0x813A2C35, 0x654D7983);

struct ITimerHandlerVtbl {
  FUnknownVtbl unknown;
  void (*on_timer)(void* self);
};
struct ITimerHandler {
  const ITimerHandlerVtbl* vtbl;
};
inline constexpr Tuid kITimerHandlerIid = make_tuid(0x10BDD94F, 0x41424774, 0x821FAD8F, 0xECA72CA9);

// Lets a plug-in have its descriptors and timers served by the host's loop. Removal goes by
// handler pointer alone, so the pointer used at registration must be kept, and the handler must
// stay alive until it is unregistered.
struct IRunLoopVtbl {
  FUnknownVtbl unknown;
  tresult (*register_event_handler)(void* self, IEventHandler* handler, FileDescriptor fd);
  tresult (*unregister_event_handler)(void* self, IEventHandler* handler);
  tresult (*register_timer)(void* self, ITimerHandler* handler, TimerInterval milliseconds);
  tresult (*unregister_timer)(void* self, ITimerHandler* handler);
};
struct IRunLoop {
  const IRunLoopVtbl* vtbl;
};
inline constexpr Tuid kIRunLoopIid = make_tuid(0x18C35366, 0x97764F1A, 0x9C5B8385, 0x7A871389);

// ---- calling through an interface pointer ------------------------------------------------------

// The table of an object known to implement `Vtbl`.
template <class Vtbl>
const Vtbl& table(const void* obj) {
  // Two steps: obj is read as the address of its first word, and that word as the address of the
  // table. obj must not be null. Vtbl may be the object's own table type or one at its front, so
  // table<FUnknownVtbl> works on every interface here, but a longer table than the object has
  // would read past its end. The object is still passed by hand, as in
  // table<IBStreamVtbl>(s).tell(s, &pos).
  return **static_cast<const Vtbl* const*>(obj);
}

}  // namespace hm::vst3
