// The method tables of the plug-in object: each entry leads from the face the host holds to the
// one Plugin behind it. Threads as the VST 3 interfaces give them.
#include "vst3/faces.h"

#include "vst3/plugin.h"

namespace hm::vst3 {
namespace {

Plugin& P(void* self) { return *owner_of<Plugin>(self); }

// [any-thread]
tresult query_interface(void* self, const uint8_t* iid, void** obj) { return P(self).query(iid, obj); }
// [any-thread]
uint32_t add_ref(void* self) { return P(self).add_ref(); }
// [any-thread]
uint32_t release(void* self) { return P(self).release(); }

constexpr FUnknownVtbl kUnknown{query_interface, add_ref, release};

// [main-thread]
tresult initialize(void* self, FUnknown* context) { return P(self).initialize(context); }
// [main-thread]
tresult terminate(void* self) { return P(self).terminate(); }

constexpr IPluginBaseVtbl kBase{kUnknown, initialize, terminate};

// ---- IComponent ----

// [main-thread] one component: the edit controller is this same object.
tresult get_controller_class_id(void*, uint8_t*) { return kResultFalse; }
// [main-thread]
tresult set_io_mode(void*, int32_t) { return kResultOk; }
// [main-thread]
int32_t get_bus_count(void* self, int32_t type, int32_t dir) { return P(self).bus_count(type, dir); }
// [main-thread]
tresult get_bus_info(void* self, int32_t type, int32_t dir, int32_t index, BusInfo* bus) {
  return P(self).bus_info(type, dir, index, bus);
}
// [main-thread]
tresult get_routing_info(void*, RoutingInfo*, RoutingInfo*) { return kNotImplemented; }
// [main-thread]
tresult activate_bus(void* self, int32_t type, int32_t dir, int32_t index, TBool state) {
  return P(self).activate_bus(type, dir, index, state != 0);
}
// [main-thread]
tresult set_active(void* self, TBool state) { return P(self).set_active(state != 0); }
// [main-thread]
tresult component_set_state(void* self, IBStream* s) { return P(self).load_state(s); }
// [main-thread]
tresult component_get_state(void* self, IBStream* s) { return P(self).save_state(s); }

// ---- IAudioProcessor ----

// [main-thread]
tresult set_bus_arrangements(void* self, SpeakerArrangement* ins, int32_t n_in,
                             SpeakerArrangement* outs, int32_t n_out) {
  return P(self).set_arrangements(ins, n_in, outs, n_out);
}
// [main-thread]
tresult get_bus_arrangement(void* self, int32_t dir, int32_t index, SpeakerArrangement* arr) {
  return P(self).arrangement(dir, index, arr);
}
// [main-thread] 32-bit samples only, as the CLAP ports offer.
tresult can_process_sample_size(void*, int32_t size) {
  return size == kSample32 ? kResultTrue : kResultFalse;
}
// [main-thread]
uint32_t get_latency_samples(void* self) { return P(self).latency_samples(); }
// [main-thread & !active]
tresult setup_processing(void* self, ProcessSetup* setup) { return P(self).setup_processing(setup); }
// [any-thread] hosts call it from their main or their audio thread
tresult set_processing(void* self, TBool state) { return P(self).set_processing(state != 0); }
// [audio-thread, no alloc]
tresult process(void* self, ProcessData* data) { return P(self).process(data); }
// [main-thread]
uint32_t get_tail_samples(void* self) { return P(self).tail_samples(); }

// ---- IEditController ----

// [main-thread]
tresult set_component_state(void*, IBStream*) { return kResultOk; }  // the values live in the plug-in
// [main-thread]
tresult controller_set_state(void*, IBStream*) { return kResultOk; }  // no state of its own
// [main-thread]
tresult controller_get_state(void*, IBStream*) { return kResultOk; }
// [main-thread]
int32_t get_parameter_count(void* self) { return P(self).param_count(); }
// [main-thread]
tresult get_parameter_info(void* self, int32_t index, ParameterInfo* info) {
  return P(self).param_info(index, info);
}
// [main-thread]
tresult get_param_string_by_value(void* self, ParamID id, ParamValue v, char16* out) {
  return P(self).param_text(id, v, out);
}
// [main-thread]
tresult get_param_value_by_string(void* self, ParamID id, char16* text, ParamValue* v) {
  return P(self).param_from_text(id, text, v);
}
// [main-thread]
ParamValue normalized_param_to_plain(void* self, ParamID id, ParamValue v) { return P(self).to_plain(id, v); }
// [main-thread]
ParamValue plain_param_to_normalized(void* self, ParamID id, ParamValue v) {
  return P(self).to_normalized(id, v);
}
// [main-thread]
ParamValue get_param_normalized(void* self, ParamID id) { return P(self).param_normalized(id); }
// [main-thread]
tresult set_param_normalized(void* self, ParamID id, ParamValue v) {
  return P(self).set_param_normalized(id, v);
}
// [main-thread]
tresult set_component_handler(void* self, IComponentHandler* h) { return P(self).set_handler(h); }
// [main-thread]
IPlugView* create_view(void* self, const char* name) { return P(self).create_view(name); }

// ---- IConnectionPoint: component and controller are one object, so there is nothing to tell
// the other side ----

// [main-thread]
tresult connect(void*, FUnknown* other) { return other ? kResultOk : kInvalidArgument; }
// [main-thread]
tresult disconnect(void*, FUnknown*) { return kResultOk; }
// [main-thread]
tresult notify(void*, IMessage* message) { return message ? kResultFalse : kInvalidArgument; }

// ---- IProcessContextRequirements: what becomes the CLAP transport ----

// [main-thread]
uint32_t get_process_context_requirements(void*) {
  return kNeedProjectTimeMusic | kNeedBarPositionMusic | kNeedCycleMusic | kNeedTempo |
         kNeedTimeSignature | kNeedTransportState;
}

}  // namespace

const IComponentVtbl kComponentVtbl{kBase,          get_controller_class_id, set_io_mode,
                                    get_bus_count,  get_bus_info,            get_routing_info,
                                    activate_bus,   set_active,              component_set_state,
                                    component_get_state};
const IAudioProcessorVtbl kProcessorVtbl{kUnknown,           set_bus_arrangements, get_bus_arrangement,
                                         can_process_sample_size, get_latency_samples, setup_processing,
                                         set_processing,     process,              get_tail_samples};
const IEditControllerVtbl kControllerVtbl{kBase,
                                          set_component_state,
                                          controller_set_state,
                                          controller_get_state,
                                          get_parameter_count,
                                          get_parameter_info,
                                          get_param_string_by_value,
                                          get_param_value_by_string,
                                          normalized_param_to_plain,
                                          plain_param_to_normalized,
                                          get_param_normalized,
                                          set_param_normalized,
                                          set_component_handler,
                                          create_view};
const IConnectionPointVtbl kConnectionVtbl{kUnknown, connect, disconnect, notify};
const IProcessContextRequirementsVtbl kRequirementsVtbl{kUnknown, get_process_context_requirements};

}  // namespace hm::vst3
