// The travesty headers and ours in one translation unit: theirs at global scope (v3_*), ours in
// hm::vst3. Their method tables are split per interface (the base's methods in its own record),
// ours are flat, so a method's place is the bases' sizes plus its offset in their record.
#include <travesty/audio_processor.h>
#include <travesty/base.h>
#include <travesty/bstream.h>
#include <travesty/component.h>
#include <travesty/edit_controller.h>
#include <travesty/events.h>
#include <travesty/factory.h>
#include <travesty/host.h>
#include <travesty/message.h>
#include <travesty/view.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "vst3/abi/vst3_abi.h"

namespace {

namespace ours = hm::vst3;

// Both checks run in the compiler, so a mismatch stops the build before the test at the end can
// run. The leading :: is part of the macro, so pass the travesty name bare. Equal size and
// alignment keep arrays of records in step and stop one side writing past storage the other
// allocated; they say nothing about the order of the fields, which SAME_FIELD covers. The last
// assert has no semicolon, so the use supplies it.
#define SAME_RECORD(theirs, mine)                                     \
  static_assert(sizeof(::theirs) == sizeof(ours::mine), #mine);       \
  static_assert(alignof(::theirs) == alignof(ours::mine), #mine)
// Takes the field name twice because the two headers name the same slot differently, as with
// bus_name and name. The offsets are paired by meaning, so two swapped fields of equal width fail
// here although the record's size stays the same. The message is glued from string literals:
// BusInfo and name give "BusInfo.name".
#define SAME_FIELD(theirs, tf, mine, mf) \
  static_assert(offsetof(::theirs, tf) == offsetof(ours::mine, mf), #mine "." #mf)

// The three methods that open an interface's table. With 8-byte pointers this is 24, so the first
// method an interface adds to FUnknown sits at byte 24 of our flat table, while its offset in the
// travesty record is 0.
constexpr std::size_t kUnknown = sizeof(::v3_funknown);
// For interfaces that derive from IPluginBase, whose initialize and terminate come between the
// FUnknown methods and their own: 24 + 16 = 40 bytes with 8-byte pointers. Passing kUnknown for
// such an interface would put its methods two slots too early.
constexpr std::size_t kBase = sizeof(::v3_funknown) + sizeof(::v3_plugin_base);
// A method of ours sits where theirs does, after `before` bytes of base tables.
#define SAME_METHOD(theirs, tm, before, mine, path) \
  static_assert(offsetof(ours::mine, path) == (before) + offsetof(::theirs, tm), #mine "." #path)
// A table of ours is exactly its bases and its own methods.
#define SAME_TABLE(theirs, before, mine) \
  static_assert(sizeof(ours::mine) == (before) + sizeof(::theirs), #mine)

// ---- records ----
SAME_RECORD(v3_factory_info, PFactoryInfo);
// The strings are fixed character arrays inside the record, not pointers, so changing the length
// of one moves whatever follows it, flags included.
SAME_FIELD(v3_factory_info, vendor, PFactoryInfo, vendor);
SAME_FIELD(v3_factory_info, url, PFactoryInfo, url);
SAME_FIELD(v3_factory_info, email, PFactoryInfo, email);
SAME_FIELD(v3_factory_info, flags, PFactoryInfo, flags);

SAME_RECORD(v3_class_info, PClassInfo);
SAME_FIELD(v3_class_info, class_id, PClassInfo, cid);
SAME_FIELD(v3_class_info, cardinality, PClassInfo, cardinality);
SAME_FIELD(v3_class_info, category, PClassInfo, category);
SAME_FIELD(v3_class_info, name, PClassInfo, name);

// class_flags comes after the part shared with PClassInfo, so its offset also shows whether the
// total length of that part agrees.
SAME_RECORD(v3_class_info_2, PClassInfo2);
SAME_FIELD(v3_class_info_2, class_flags, PClassInfo2, class_flags);
SAME_FIELD(v3_class_info_2, sub_categories, PClassInfo2, sub_categories);
SAME_FIELD(v3_class_info_2, vendor, PClassInfo2, vendor);
SAME_FIELD(v3_class_info_2, version, PClassInfo2, version);
SAME_FIELD(v3_class_info_2, sdk_version, PClassInfo2, sdk_version);

// The wide form that get_class_info_unicode fills. Its name holds 16-bit units, so it takes twice
// the bytes of an 8-bit array of the same length, and class_flags lands further on than in
// PClassInfo2. The two records can't stand in for each other.
SAME_RECORD(v3_class_info_3, PClassInfoW);
SAME_FIELD(v3_class_info_3, name, PClassInfoW, name);
SAME_FIELD(v3_class_info_3, class_flags, PClassInfoW, class_flags);
SAME_FIELD(v3_class_info_3, sub_categories, PClassInfoW, sub_categories);
SAME_FIELD(v3_class_info_3, vendor, PClassInfoW, vendor);
SAME_FIELD(v3_class_info_3, version, PClassInfoW, version);
SAME_FIELD(v3_class_info_3, sdk_version, PClassInfoW, sdk_version);

SAME_RECORD(v3_bus_info, BusInfo);
SAME_FIELD(v3_bus_info, media_type, BusInfo, media_type);
SAME_FIELD(v3_bus_info, direction, BusInfo, direction);
SAME_FIELD(v3_bus_info, channel_count, BusInfo, channel_count);
SAME_FIELD(v3_bus_info, bus_name, BusInfo, name);
SAME_FIELD(v3_bus_info, bus_type, BusInfo, bus_type);
SAME_FIELD(v3_bus_info, flags, BusInfo, flags);

SAME_RECORD(v3_routing_info, RoutingInfo);
SAME_FIELD(v3_routing_info, bus_idx, RoutingInfo, bus_index);
SAME_FIELD(v3_routing_info, channel, RoutingInfo, channel);

// Three 32-bit values come before a double. Where doubles align to 8 bytes, sample_rate sits at 16
// rather than 12, and the padding has to agree on both sides as much as the fields do.
SAME_RECORD(v3_process_setup, ProcessSetup);
SAME_FIELD(v3_process_setup, process_mode, ProcessSetup, process_mode);
SAME_FIELD(v3_process_setup, symbolic_sample_size, ProcessSetup, symbolic_sample_size);
SAME_FIELD(v3_process_setup, max_block_size, ProcessSetup, max_samples_per_block);
SAME_FIELD(v3_process_setup, sample_rate, ProcessSetup, sample_rate);

// The two buffer pointers share one place, a union, so both lines compare the same offset. Which
// one may be read follows from symbolic_sample_size in the process data, not from anything in this
// record.
SAME_RECORD(v3_audio_bus_buffers, AudioBusBuffers);
SAME_FIELD(v3_audio_bus_buffers, num_channels, AudioBusBuffers, num_channels);
SAME_FIELD(v3_audio_bus_buffers, channel_silence_bitset, AudioBusBuffers, silence_flags);
SAME_FIELD(v3_audio_bus_buffers, channel_buffers_32, AudioBusBuffers, channel_buffers32);
SAME_FIELD(v3_audio_bus_buffers, channel_buffers_64, AudioBusBuffers, channel_buffers64);

// Chord and FrameRate are held by value inside ProcessContext, so a difference in their size or
// alignment would also move the context fields that come after them.
SAME_RECORD(v3_chord, Chord);
SAME_RECORD(v3_frame_rate, FrameRate);
SAME_RECORD(v3_process_context, ProcessContext);
// The state word says which of the later fields the host has filled in; its bits are compared with
// the constants further down. Right offsets and right bits are both needed: a tempo read from the
// right place still means nothing without its valid bit.
SAME_FIELD(v3_process_context, state, ProcessContext, state);
SAME_FIELD(v3_process_context, sample_rate, ProcessContext, sample_rate);
SAME_FIELD(v3_process_context, project_time_in_samples, ProcessContext, project_time_samples);
SAME_FIELD(v3_process_context, system_time_ns, ProcessContext, system_time);
SAME_FIELD(v3_process_context, continuous_time_in_samples, ProcessContext, continous_time_samples);
SAME_FIELD(v3_process_context, project_time_quarters, ProcessContext, project_time_music);
SAME_FIELD(v3_process_context, bar_position_quarters, ProcessContext, bar_position_music);
SAME_FIELD(v3_process_context, cycle_start_quarters, ProcessContext, cycle_start_music);
SAME_FIELD(v3_process_context, cycle_end_quarters, ProcessContext, cycle_end_music);
SAME_FIELD(v3_process_context, bpm, ProcessContext, tempo);
SAME_FIELD(v3_process_context, time_sig_numerator, ProcessContext, time_sig_numerator);
SAME_FIELD(v3_process_context, time_sig_denom, ProcessContext, time_sig_denominator);
SAME_FIELD(v3_process_context, chord, ProcessContext, chord);
SAME_FIELD(v3_process_context, smpte_offset_subframes, ProcessContext, smpte_offset_subframes);
SAME_FIELD(v3_process_context, frame_rate, ProcessContext, frame_rate);
SAME_FIELD(v3_process_context, samples_to_next_clock, ProcessContext, samples_to_next_clock);

// The record handed to process for a block. It mixes 32-bit counts with pointers, so its layout
// depends on the pointer size, and the asserts hold for the target being built.
SAME_RECORD(v3_process_data, ProcessData);
SAME_FIELD(v3_process_data, process_mode, ProcessData, process_mode);
SAME_FIELD(v3_process_data, symbolic_sample_size, ProcessData, symbolic_sample_size);
SAME_FIELD(v3_process_data, nframes, ProcessData, num_samples);
SAME_FIELD(v3_process_data, num_input_buses, ProcessData, num_inputs);
SAME_FIELD(v3_process_data, num_output_buses, ProcessData, num_outputs);
SAME_FIELD(v3_process_data, inputs, ProcessData, inputs);
SAME_FIELD(v3_process_data, outputs, ProcessData, outputs);
SAME_FIELD(v3_process_data, input_params, ProcessData, input_parameter_changes);
SAME_FIELD(v3_process_data, output_params, ProcessData, output_parameter_changes);
SAME_FIELD(v3_process_data, input_events, ProcessData, input_events);
SAME_FIELD(v3_process_data, output_events, ProcessData, output_events);
SAME_FIELD(v3_process_data, ctx, ProcessData, process_context);

// The order of the fields matters because note-on and note-off differ. Here tuning follows the two
// 16-bit values, at byte 4, with velocity at 8 and note_id at 16, for 20 bytes in total.
SAME_RECORD(v3_event_note_on, NoteOnEvent);
SAME_FIELD(v3_event_note_on, channel, NoteOnEvent, channel);
SAME_FIELD(v3_event_note_on, pitch, NoteOnEvent, pitch);
SAME_FIELD(v3_event_note_on, tuning, NoteOnEvent, tuning);
SAME_FIELD(v3_event_note_on, velocity, NoteOnEvent, velocity);
SAME_FIELD(v3_event_note_on, length, NoteOnEvent, length);
SAME_FIELD(v3_event_note_on, note_id, NoteOnEvent, note_id);
// In note-off the velocity comes first, at byte 4, then note_id at 8 and tuning at 12. Code that
// reads a note-off through the note-on record would take the velocity for the tuning.
SAME_RECORD(v3_event_note_off, NoteOffEvent);
SAME_FIELD(v3_event_note_off, velocity, NoteOffEvent, velocity);
SAME_FIELD(v3_event_note_off, note_id, NoteOffEvent, note_id);
SAME_FIELD(v3_event_note_off, tuning, NoteOffEvent, tuning);
// These payloads are compared by size and alignment. Both feed into the union inside Event, whose
// size is that of its largest member rounded up to the strictest alignment among them.
SAME_RECORD(v3_event_data, DataEvent);
SAME_RECORD(v3_event_poly_pressure, PolyPressureEvent);
SAME_RECORD(v3_event_chord, ChordEvent);
SAME_RECORD(v3_event_scale, ScaleEvent);
SAME_RECORD(v3_event_legacy_midi_cc_out, LegacyMIDICCOutEvent);
SAME_RECORD(v3_event_note_expression_value, NoteExpressionValueEvent);
// Their text expression event leaves out the type id that leads the record in the interface's
// description; the union is as large either way (the note-on event, padded).
SAME_FIELD(v3_event, bus_index, Event, bus_index);
// The header ahead of the payload adds up to 20 bytes: two 32-bit values, a double and two 16-bit
// values. With 8-byte pointers the union needs 8-byte alignment, so the payload starts at 24.
SAME_FIELD(v3_event, sample_offset, Event, sample_offset);
SAME_FIELD(v3_event, ppq_position, Event, ppq_position);
SAME_FIELD(v3_event, flags, Event, flags);
SAME_FIELD(v3_event, type, Event, type);
// Members of a union start at the same address, so the offset of note_on stands for the other
// payloads as well.
SAME_FIELD(v3_event, note_on, Event, note_on);
// With the payload at 24 and the 20-byte note-on padded to 24, an event is 48 bytes on a 64-bit
// target. get_event fills a record the caller owns, so a larger event on the filling side would
// overrun it.
SAME_RECORD(v3_event, Event);

// The three texts are arrays of 128 two-byte units, 256 bytes apiece. After the 4-byte id they
// start at 4, 260 and 516, which puts step_count at 772 and the default value at 776, already a
// multiple of 8 and so without padding.
SAME_RECORD(v3_param_info, ParameterInfo);
SAME_FIELD(v3_param_info, param_id, ParameterInfo, id);
SAME_FIELD(v3_param_info, title, ParameterInfo, title);
SAME_FIELD(v3_param_info, short_title, ParameterInfo, short_title);
SAME_FIELD(v3_param_info, units, ParameterInfo, units);
SAME_FIELD(v3_param_info, step_count, ParameterInfo, step_count);
SAME_FIELD(v3_param_info, default_normalised_value, ParameterInfo, default_normalized_value);
SAME_FIELD(v3_param_info, unit_id, ParameterInfo, unit_id);
SAME_FIELD(v3_param_info, flags, ParameterInfo, flags);

// The rectangle holds edges, not a width and a height: the width is right - left and the height
// bottom - top.
SAME_RECORD(v3_view_rect, ViewRect);
SAME_FIELD(v3_view_rect, left, ViewRect, left);
SAME_FIELD(v3_view_rect, top, ViewRect, top);
SAME_FIELD(v3_view_rect, right, ViewRect, right);
SAME_FIELD(v3_view_rect, bottom, ViewRect, bottom);

// ---- method tables ----
SAME_TABLE(v3_funknown, 0, FUnknownVtbl);
// Callers reach a method by its place in the table and the names vanish at compile time, so ref
// and add_ref are the same method if their offsets agree. This table has no base, hence 0 bytes
// before it.
SAME_METHOD(v3_funknown, query_interface, 0, FUnknownVtbl, query_interface);
SAME_METHOD(v3_funknown, ref, 0, FUnknownVtbl, add_ref);
SAME_METHOD(v3_funknown, unref, 0, FUnknownVtbl, release);

// The size check complements the offsets: an extra method at the end of our table would leave the
// offsets right, yet shift the methods of the interfaces that extend this one.
SAME_TABLE(v3_plugin_base, kUnknown, IPluginBaseVtbl);
SAME_METHOD(v3_plugin_base, initialize, kUnknown, IPluginBaseVtbl, initialize);
SAME_METHOD(v3_plugin_base, terminate, kUnknown, IPluginBaseVtbl, terminate);

SAME_TABLE(v3_plugin_factory, kUnknown, IPluginFactoryVtbl);
SAME_METHOD(v3_plugin_factory, get_factory_info, kUnknown, IPluginFactoryVtbl, get_factory_info);
SAME_METHOD(v3_plugin_factory, num_classes, kUnknown, IPluginFactoryVtbl, count_classes);
SAME_METHOD(v3_plugin_factory, get_class_info, kUnknown, IPluginFactoryVtbl, get_class_info);
SAME_METHOD(v3_plugin_factory, create_instance, kUnknown, IPluginFactoryVtbl, create_instance);
// The factory interfaces extend one another, so the bytes before each new version grow. With
// 8-byte pointers: 24 for FUnknown plus four methods makes 56, where get_class_info2 sits. One
// more slot makes kFactory2 64, where get_class_info_unicode sits, with set_host_context at 72.
constexpr std::size_t kFactory1 = kUnknown + sizeof(::v3_plugin_factory);
SAME_TABLE(v3_plugin_factory_2, kFactory1, IPluginFactory2Vtbl);
SAME_METHOD(v3_plugin_factory_2, get_class_info_2, kFactory1, IPluginFactory2Vtbl, get_class_info2);
constexpr std::size_t kFactory2 = kFactory1 + sizeof(::v3_plugin_factory_2);
SAME_TABLE(v3_plugin_factory_3, kFactory2, IPluginFactory3Vtbl);
SAME_METHOD(v3_plugin_factory_3, get_class_info_utf16, kFactory2, IPluginFactory3Vtbl, get_class_info_unicode);
SAME_METHOD(v3_plugin_factory_3, set_host_context, kFactory2, IPluginFactory3Vtbl, set_host_context);
// A cross-check on the sums above: travesty also has a record that joins the whole factory chain,
// and it has to be as large as our flat table, 80 bytes with 8-byte pointers.
static_assert(sizeof(::v3_plugin_factory_cpp) == sizeof(ours::IPluginFactory3Vtbl));

// IComponent extends IPluginBase, so its nine methods start after kBase: get_controller_class_id
// at 40 and set_state, the eighth, at 40 + 7 * 8 = 96.
SAME_TABLE(v3_component, kBase, IComponentVtbl);
SAME_METHOD(v3_component, get_controller_class_id, kBase, IComponentVtbl, get_controller_class_id);
SAME_METHOD(v3_component, set_io_mode, kBase, IComponentVtbl, set_io_mode);
SAME_METHOD(v3_component, get_bus_count, kBase, IComponentVtbl, get_bus_count);
SAME_METHOD(v3_component, get_bus_info, kBase, IComponentVtbl, get_bus_info);
SAME_METHOD(v3_component, get_routing_info, kBase, IComponentVtbl, get_routing_info);
SAME_METHOD(v3_component, activate_bus, kBase, IComponentVtbl, activate_bus);
SAME_METHOD(v3_component, set_active, kBase, IComponentVtbl, set_active);
SAME_METHOD(v3_component, set_state, kBase, IComponentVtbl, set_state);
SAME_METHOD(v3_component, get_state, kBase, IComponentVtbl, get_state);

// IAudioProcessor extends FUnknown directly, even though a plug-in's component usually offers it
// too through query_interface. Its table therefore has no initialize or terminate, and process,
// the seventh method, sits at 24 + 6 * 8 = 72.
SAME_TABLE(v3_audio_processor, kUnknown, IAudioProcessorVtbl);
SAME_METHOD(v3_audio_processor, set_bus_arrangements, kUnknown, IAudioProcessorVtbl, set_bus_arrangements);
SAME_METHOD(v3_audio_processor, get_bus_arrangement, kUnknown, IAudioProcessorVtbl, get_bus_arrangement);
SAME_METHOD(v3_audio_processor, can_process_sample_size, kUnknown, IAudioProcessorVtbl, can_process_sample_size);
SAME_METHOD(v3_audio_processor, get_latency_samples, kUnknown, IAudioProcessorVtbl, get_latency_samples);
SAME_METHOD(v3_audio_processor, setup_processing, kUnknown, IAudioProcessorVtbl, setup_processing);
SAME_METHOD(v3_audio_processor, set_processing, kUnknown, IAudioProcessorVtbl, set_processing);
SAME_METHOD(v3_audio_processor, process, kUnknown, IAudioProcessorVtbl, process);
SAME_METHOD(v3_audio_processor, get_tail_samples, kUnknown, IAudioProcessorVtbl, get_tail_samples);

SAME_TABLE(v3_process_context_requirements, kUnknown, IProcessContextRequirementsVtbl);
SAME_METHOD(v3_process_context_requirements, get_process_context_requirements, kUnknown,
            IProcessContextRequirementsVtbl, get_process_context_requirements);

// The host implements the queues, change lists, event lists and streams it passes in, and the
// plug-in calls them. For these tables a wrong slot would make our code call a different host
// method with the wrong arguments.
SAME_TABLE(v3_param_value_queue, kUnknown, IParamValueQueueVtbl);
SAME_METHOD(v3_param_value_queue, get_param_id, kUnknown, IParamValueQueueVtbl, get_parameter_id);
SAME_METHOD(v3_param_value_queue, get_point_count, kUnknown, IParamValueQueueVtbl, get_point_count);
SAME_METHOD(v3_param_value_queue, get_point, kUnknown, IParamValueQueueVtbl, get_point);
SAME_METHOD(v3_param_value_queue, add_point, kUnknown, IParamValueQueueVtbl, add_point);

SAME_TABLE(v3_param_changes, kUnknown, IParameterChangesVtbl);
SAME_METHOD(v3_param_changes, get_param_count, kUnknown, IParameterChangesVtbl, get_parameter_count);
SAME_METHOD(v3_param_changes, get_param_data, kUnknown, IParameterChangesVtbl, get_parameter_data);
SAME_METHOD(v3_param_changes, add_param_data, kUnknown, IParameterChangesVtbl, add_parameter_data);

SAME_TABLE(v3_event_list, kUnknown, IEventListVtbl);
SAME_METHOD(v3_event_list, get_event_count, kUnknown, IEventListVtbl, get_event_count);
SAME_METHOD(v3_event_list, get_event, kUnknown, IEventListVtbl, get_event);
SAME_METHOD(v3_event_list, add_event, kUnknown, IEventListVtbl, add_event);

SAME_TABLE(v3_bstream, kUnknown, IBStreamVtbl);
SAME_METHOD(v3_bstream, read, kUnknown, IBStreamVtbl, read);
SAME_METHOD(v3_bstream, write, kUnknown, IBStreamVtbl, write);
SAME_METHOD(v3_bstream, seek, kUnknown, IBStreamVtbl, seek);
SAME_METHOD(v3_bstream, tell, kUnknown, IBStreamVtbl, tell);

// Edits travel from the plug-in to the host here: begin_edit, then perform_edit for the values,
// then end_edit. The three sit side by side, so a shift by one slot would call a neighbour.
SAME_TABLE(v3_component_handler, kUnknown, IComponentHandlerVtbl);
SAME_METHOD(v3_component_handler, begin_edit, kUnknown, IComponentHandlerVtbl, begin_edit);
SAME_METHOD(v3_component_handler, perform_edit, kUnknown, IComponentHandlerVtbl, perform_edit);
SAME_METHOD(v3_component_handler, end_edit, kUnknown, IComponentHandlerVtbl, end_edit);
SAME_METHOD(v3_component_handler, restart_component, kUnknown, IComponentHandlerVtbl, restart_component);

// IEditController also rests on IPluginBase. It shares method names with IComponent but not their
// places: set_state is its second method, at 40 + 8 = 48, against 96 in the component's table. A
// pointer to one interface must not be called through the table of the other.
SAME_TABLE(v3_edit_controller, kBase, IEditControllerVtbl);
SAME_METHOD(v3_edit_controller, set_component_state, kBase, IEditControllerVtbl, set_component_state);
SAME_METHOD(v3_edit_controller, set_state, kBase, IEditControllerVtbl, set_state);
SAME_METHOD(v3_edit_controller, get_state, kBase, IEditControllerVtbl, get_state);
SAME_METHOD(v3_edit_controller, get_parameter_count, kBase, IEditControllerVtbl, get_parameter_count);
SAME_METHOD(v3_edit_controller, get_parameter_info, kBase, IEditControllerVtbl, get_parameter_info);
// The two headers word this pair differently (string_for_value, param_string_by_value). The
// pairing goes by the direction of the conversion, value to text and then text to value.
SAME_METHOD(v3_edit_controller, get_parameter_string_for_value, kBase, IEditControllerVtbl, get_param_string_by_value);
SAME_METHOD(v3_edit_controller, get_parameter_value_for_string, kBase, IEditControllerVtbl, get_param_value_by_string);
SAME_METHOD(v3_edit_controller, normalised_parameter_to_plain, kBase, IEditControllerVtbl, normalized_param_to_plain);
SAME_METHOD(v3_edit_controller, plain_parameter_to_normalised, kBase, IEditControllerVtbl, plain_param_to_normalized);
SAME_METHOD(v3_edit_controller, get_parameter_normalised, kBase, IEditControllerVtbl, get_param_normalized);
SAME_METHOD(v3_edit_controller, set_parameter_normalised, kBase, IEditControllerVtbl, set_param_normalized);
SAME_METHOD(v3_edit_controller, set_component_handler, kBase, IEditControllerVtbl, set_component_handler);
SAME_METHOD(v3_edit_controller, create_view, kBase, IEditControllerVtbl, create_view);

// set_int is the first method after the base and get_binary the last: 24 and 80 with 8-byte
// pointers, in a table of 88. Together with the size check, these two pin both ends of the
// interface's own part.
SAME_TABLE(v3_attribute_list, kUnknown, IAttributeListVtbl);
SAME_METHOD(v3_attribute_list, set_int, kUnknown, IAttributeListVtbl, set_int);
SAME_METHOD(v3_attribute_list, get_binary, kUnknown, IAttributeListVtbl, get_binary);
SAME_TABLE(v3_message, kUnknown, IMessageVtbl);
SAME_METHOD(v3_message, get_message_id, kUnknown, IMessageVtbl, get_message_id);
SAME_METHOD(v3_message, set_message_id, kUnknown, IMessageVtbl, set_message_id);
SAME_METHOD(v3_message, get_attributes, kUnknown, IMessageVtbl, get_attributes);
SAME_TABLE(v3_connection_point, kUnknown, IConnectionPointVtbl);
SAME_METHOD(v3_connection_point, connect, kUnknown, IConnectionPointVtbl, connect);
SAME_METHOD(v3_connection_point, disconnect, kUnknown, IConnectionPointVtbl, disconnect);
SAME_METHOD(v3_connection_point, notify, kUnknown, IConnectionPointVtbl, notify);

// The host's own object, which the plug-in can use to have the host create things such as
// messages, by way of create_instance.
SAME_TABLE(v3_host_application, kUnknown, IHostApplicationVtbl);
SAME_METHOD(v3_host_application, get_name, kUnknown, IHostApplicationVtbl, get_name);
SAME_METHOD(v3_host_application, create_instance, kUnknown, IHostApplicationVtbl, create_instance);

// Twelve methods after the base. get_size and on_size are neighbours that both take a rectangle
// pointer, so the compiler would not notice if they changed places in a table; the offsets 72 and
// 80 do.
SAME_TABLE(v3_plugin_view, kUnknown, IPlugViewVtbl);
SAME_METHOD(v3_plugin_view, is_platform_type_supported, kUnknown, IPlugViewVtbl, is_platform_type_supported);
SAME_METHOD(v3_plugin_view, attached, kUnknown, IPlugViewVtbl, attached);
SAME_METHOD(v3_plugin_view, removed, kUnknown, IPlugViewVtbl, removed);
SAME_METHOD(v3_plugin_view, on_wheel, kUnknown, IPlugViewVtbl, on_wheel);
SAME_METHOD(v3_plugin_view, on_key_down, kUnknown, IPlugViewVtbl, on_key_down);
SAME_METHOD(v3_plugin_view, on_key_up, kUnknown, IPlugViewVtbl, on_key_up);
SAME_METHOD(v3_plugin_view, get_size, kUnknown, IPlugViewVtbl, get_size);
SAME_METHOD(v3_plugin_view, on_size, kUnknown, IPlugViewVtbl, on_size);
SAME_METHOD(v3_plugin_view, on_focus, kUnknown, IPlugViewVtbl, on_focus);
SAME_METHOD(v3_plugin_view, set_frame, kUnknown, IPlugViewVtbl, set_frame);
SAME_METHOD(v3_plugin_view, can_resize, kUnknown, IPlugViewVtbl, can_resize);
SAME_METHOD(v3_plugin_view, check_size_constraint, kUnknown, IPlugViewVtbl, check_size_constraint);
// The counterpart of the view: the host implements it, and the plug-in calls resize_view to ask
// for a new size.
SAME_TABLE(v3_plugin_frame, kUnknown, IPlugFrameVtbl);
SAME_METHOD(v3_plugin_frame, resize_view, kUnknown, IPlugFrameVtbl, resize_view);
// On Linux the host owns the event loop. The plug-in implements the event and timer handlers and
// registers them with the host's IRunLoop, so calls through these three tables go both ways.
SAME_TABLE(v3_event_handler, kUnknown, IEventHandlerVtbl);
SAME_METHOD(v3_event_handler, on_fd_is_set, kUnknown, IEventHandlerVtbl, on_fd_is_set);
SAME_TABLE(v3_timer_handler, kUnknown, ITimerHandlerVtbl);
SAME_METHOD(v3_timer_handler, on_timer, kUnknown, ITimerHandlerVtbl, on_timer);
SAME_TABLE(v3_run_loop, kUnknown, IRunLoopVtbl);
SAME_METHOD(v3_run_loop, register_event_handler, kUnknown, IRunLoopVtbl, register_event_handler);
SAME_METHOD(v3_run_loop, unregister_event_handler, kUnknown, IRunLoopVtbl, unregister_event_handler);
SAME_METHOD(v3_run_loop, register_timer, kUnknown, IRunLoopVtbl, register_timer);
SAME_METHOD(v3_run_loop, unregister_timer, kUnknown, IRunLoopVtbl, unregister_timer);

// ---- constants ----
// Our enumerators and the reference's are distinct enum types: compared as the numbers they are.
template <class A, class B>
constexpr bool same_value(A a, B b) {
  // Widening to a signed 64-bit number keeps the sign, so a -1 from a signed enum and a 4294967295
  // from an unsigned one count as different, although their 32 bits are the same.
  return static_cast<long long>(a) == static_cast<long long>(b);
}
// Result codes cross the boundary as plain integers, so a differing number would turn one outcome
// into another. kResultOk and kResultTrue are two names for the same value.
static_assert(same_value(ours::kNoInterface, V3_NO_INTERFACE) && same_value(ours::kResultOk, V3_OK) &&
              same_value(ours::kResultTrue, V3_TRUE) && same_value(ours::kResultFalse, V3_FALSE) &&
              same_value(ours::kInvalidArgument, V3_INVALID_ARG) && same_value(ours::kNotImplemented, V3_NOT_IMPLEMENTED) &&
              same_value(ours::kInternalError, V3_INTERNAL_ERR) && same_value(ours::kNotInitialized, V3_NOT_INITIALIZED) &&
              same_value(ours::kOutOfMemory, V3_NOMEM));
// Media types, directions and bus types each start their numbering again at 0, so audio, input and
// main share a number. The pairs here go by name, since the number alone doesn't tell which kind
// is meant.
static_assert(same_value(ours::kAudio, V3_AUDIO) && same_value(ours::kEvent, V3_EVENT) && same_value(ours::kInput, V3_INPUT) &&
              same_value(ours::kOutput, V3_OUTPUT) && same_value(ours::kMain, V3_MAIN) && same_value(ours::kAux, V3_AUX) &&
              same_value(ours::kDefaultActive, V3_DEFAULT_ACTIVE));
// Offline is 2, not 1: the interface has a prefetch mode between it and realtime.
static_assert(same_value(ours::kRealtime, V3_REALTIME) && same_value(ours::kOffline, V3_OFFLINE) &&
              same_value(ours::kSample32, V3_SAMPLE_32) && same_value(ours::kSample64, V3_SAMPLE_64));
// These are bits of ProcessContext's state, some for the transport itself and some telling which
// fields are valid.
static_assert(same_value(ours::kPlaying, V3_PROCESS_CTX_PLAYING) && same_value(ours::kCycleActive, V3_PROCESS_CTX_CYCLE_ACTIVE) &&
              same_value(ours::kRecording, V3_PROCESS_CTX_RECORDING) &&
              same_value(ours::kProjectTimeMusicValid, V3_PROCESS_CTX_PROJECT_TIME_VALID) &&
              same_value(ours::kTempoValid, V3_PROCESS_CTX_TEMPO_VALID) &&
              same_value(ours::kBarPositionValid, V3_PROCESS_CTX_BAR_POSITION_VALID) &&
              same_value(ours::kCycleValid, V3_PROCESS_CTX_CYCLE_VALID) && same_value(ours::kTimeSigValid, V3_PROCESS_CTX_TIME_SIG_VALID));
// A separate set of bits with its own numbering, returned by get_process_context_requirements.
// Tempo is bit 6 here but bit 10 in the state word, and bit 10 here asks for the transport state,
// so the two sets must not be mixed.
static_assert(same_value(ours::kNeedProjectTimeMusic, V3_PROCESS_CTX_NEED_PROJECT_TIME) &&
              same_value(ours::kNeedBarPositionMusic, V3_PROCESS_CTX_NEED_BAR_POSITION) &&
              same_value(ours::kNeedCycleMusic, V3_PROCESS_CTX_NEED_CYCLE) && same_value(ours::kNeedTempo, V3_PROCESS_CTX_NEED_TEMPO) &&
              same_value(ours::kNeedTimeSignature, V3_PROCESS_CTX_NEED_TIME_SIG) &&
              same_value(ours::kNeedTransportState, V3_PROCESS_CTX_NEED_TRANSPORT_STATE));
// The event type selects the union member to read. It is a 16-bit field, and the legacy MIDI CC
// type is 65535, the largest value that fits.
static_assert(same_value(ours::kNoteOnEvent, V3_EVENT_NOTE_ON) && same_value(ours::kNoteOffEvent, V3_EVENT_NOTE_OFF) &&
              same_value(ours::kDataEvent, V3_EVENT_DATA) && same_value(ours::kPolyPressureEvent, V3_EVENT_POLY_PRESSURE) &&
              same_value(ours::kChordEvent, V3_EVENT_CHORD) && same_value(ours::kScaleEvent, V3_EVENT_SCALE) &&
              same_value(ours::kLegacyMIDICCOutEvent, V3_EVENT_LEGACY_MIDI_CC_OUT));
// Flags of ParameterInfo, combined with OR. Bypass is bit 16, so the set needs more than a 16-bit
// field.
static_assert(same_value(ours::kCanAutomate, V3_PARAM_CAN_AUTOMATE) && same_value(ours::kIsReadOnly, V3_PARAM_READ_ONLY) &&
              same_value(ours::kIsWrapAround, V3_PARAM_WRAP_AROUND) && same_value(ours::kIsList, V3_PARAM_IS_LIST) &&
              same_value(ours::kIsHidden, V3_PARAM_IS_HIDDEN) && same_value(ours::kIsBypass, V3_PARAM_IS_BYPASS));
// The plug-in can OR several of these into one restart_component call: latency 8 and titles 16
// together give 24.
static_assert(same_value(ours::kLatencyChanged, V3_RESTART_LATENCY_CHANGED) &&
              same_value(ours::kParamValuesChanged, V3_RESTART_PARAM_VALUES_CHANGED) &&
              same_value(ours::kParamTitlesChanged, V3_RESTART_PARAM_TITLES_CHANGED) &&
              same_value(ours::kIoChanged, V3_RESTART_IO_CHANGED));
// Speakers are bits of an arrangement: left 1 and right 2 make stereo 3. Mono has a bit of its
// own, so a mono bus is not the left speaker alone.
static_assert(same_value(ours::speaker::kL, V3_SPEAKER_L) && same_value(ours::speaker::kR, V3_SPEAKER_R) &&
              same_value(ours::speaker::kMono, V3_SPEAKER_M));
static_assert(same_value(ours::kIBSeekSet, V3_SEEK_SET) && same_value(ours::kIBSeekCur, V3_SEEK_CUR) && same_value(ours::kIBSeekEnd, V3_SEEK_END));

// ---- interface ids ----
TEST(Vst3Abi, InterfaceIdsAreTheInterfaces) {
  // One row per interface. mine is a reference to our constant and theirs a pointer to travesty's
  // array, so no id is copied, but the pointer no longer carries the array's length.
  struct Case {
    const char* name;
    const ours::Tuid& mine;
    const uint8_t* theirs;
  } cases[] = {
      {"FUnknown", ours::kFUnknownIid, v3_funknown_iid},
      {"IPluginBase", ours::kIPluginBaseIid, v3_plugin_base_iid},
      {"IPluginFactory", ours::kIPluginFactoryIid, v3_plugin_factory_iid},
      {"IPluginFactory2", ours::kIPluginFactory2Iid, v3_plugin_factory_2_iid},
      {"IPluginFactory3", ours::kIPluginFactory3Iid, v3_plugin_factory_3_iid},
      {"IComponent", ours::kIComponentIid, v3_component_iid},
      {"IAudioProcessor", ours::kIAudioProcessorIid, v3_audio_processor_iid},
      {"IProcessContextRequirements", ours::kIProcessContextRequirementsIid, v3_process_context_requirements_iid},
      {"IParamValueQueue", ours::kIParamValueQueueIid, v3_param_value_queue_iid},
      {"IParameterChanges", ours::kIParameterChangesIid, v3_param_changes_iid},
      {"IEventList", ours::kIEventListIid, v3_event_list_iid},
      {"IBStream", ours::kIBStreamIid, v3_bstream_iid},
      {"IComponentHandler", ours::kIComponentHandlerIid, v3_component_handler_iid},
      {"IEditController", ours::kIEditControllerIid, v3_edit_controller_iid},
      {"IAttributeList", ours::kIAttributeListIid, v3_attribute_list_iid},
      {"IMessage", ours::kIMessageIid, v3_message_iid},
      {"IConnectionPoint", ours::kIConnectionPointIid, v3_connection_point_iid},
      {"IHostApplication", ours::kIHostApplicationIid, v3_host_application_iid},
      {"IPlugView", ours::kIPlugViewIid, v3_plugin_view_iid},
      {"IPlugFrame", ours::kIPlugFrameIid, v3_plugin_frame_iid},
      {"IEventHandler", ours::kIEventHandlerIid, v3_event_handler_iid},
      {"ITimerHandler", ours::kITimerHandlerIid, v3_timer_handler_iid},
      {"IRunLoop", ours::kIRunLoopIid, v3_run_loop_iid},
  };
  // The length is written out as 16, the size of an interface id, because sizeof on theirs would
  // give the size of a pointer. The bytes are compared as they lie in memory, so an id with the
  // right digits in another byte order fails too. A differing id would make query_interface miss
  // an interface that is there.
  for (const auto& c : cases) EXPECT_EQ(std::memcmp(c.mine.bytes, c.theirs, 16), 0) << c.name;
  // Compares the characters, not the addresses. The host passes this text to
  // is_platform_type_supported and attached, so it has to match letter for letter.
  EXPECT_STREQ(ours::kPlatformTypeX11EmbedWindowID, V3_VIEW_PLATFORM_TYPE_X11);
}

}  // namespace
