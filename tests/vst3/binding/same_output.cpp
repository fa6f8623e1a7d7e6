/*
 * Builds a fixed script of blocks and plays it through two paths that must receive identical
 * input: a VST 3 class, and the CLAP plug-in driven directly. Both runs take their audio from
 * signal() at the absolute sample position and describe the same musical time, through context_at
 * on one side and transport_at on the other. The script names parameters by index and values from
 * 0 to 1; run_vst3 turns the index into a VST 3 id, while run_clap also converts the value to the
 * plug-in's own range. After each block both give the plug-in a turn on the main thread, so
 * deferred work falls at the same place. A failed run returns empty outputs.
 */
#include "tests/vst3/binding/same_output.h"

#include <cmath>
#include <cstring>

#include "tests/host/fake_host.h"
#include "tools/hushmere-render/event_lists.h"

namespace hm::test::vst3 {

using namespace hm::clap;

namespace {

constexpr double kRate = 48000.0;
// Upper limit for a script block's frames: the runs activate with this maximum and size their
// buffers to it, so a longer block would write past their end.
constexpr int32_t kMaxBlock = 512;
constexpr double kTempo = 120.0;

// Depends on nothing but position and channel, so both runs hear the same samples however the
// blocks are cut. The factor channel + 1 gives the four channels different pitches, which lets
// swapped channels or buses show up. The sum stays within 0.6 of zero.
float signal(uint64_t i, int channel) {
  return 0.4f * std::sin(0.013f * static_cast<float>(i) * (channel + 1)) +
         0.2f * std::sin(0.31f * static_cast<float>(i % 977));
}

// Owns one plug-in instance together with the host it was created for. The destructor destroys the
// plug-in in its body, while host, a member, is still alive.
struct ClapPlugin {
  ClapPlugin(const clap_plugin_factory* factory, const char* id) {
    plugin = factory->create_plugin(factory, host.host(), id);
    // A null plugin marks a failed creation or init; run_clap checks for it before activating.
    if (plugin && !plugin->init(plugin)) plugin = nullptr;
    if (plugin) params = static_cast<const clap_plugin_params*>(plugin->get_extension(plugin, CLAP_EXT_PARAMS));
  }
  ~ClapPlugin() {
    if (plugin) plugin->destroy(plugin);
  }
  // Takes the index in the parameter list, not the parameter id. Needs a non-null params.
  clap_param_info info(uint32_t index) const {
    clap_param_info i{};
    params->get_info(plugin, index, &i);
    return i;
  }
  FakeHost host;
  const clap_plugin* plugin = nullptr;
  const clap_plugin_params* params = nullptr;
};

// The transport the binding makes of the test's process context at `pos`.
clap_event_transport transport_at(int64_t pos) {
  clap_event_transport t{};
  t.header = {sizeof t, 0, 0, CLAP_EVENT_TRANSPORT, 0};
  t.flags = CLAP_TRANSPORT_HAS_SECONDS_TIMELINE | CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE |
            CLAP_TRANSPORT_HAS_TIME_SIGNATURE | CLAP_TRANSPORT_IS_PLAYING;
  // Position in quarter notes. At 120 BPM and 48000 Hz a quarter lasts 24000 samples, so pos 24000
  // gives 0.5 s and 1.0 quarter.
  const double quarters = static_cast<double>(pos) / kRate * kTempo / 60.0;
  // Start of the current 4/4 bar, still in quarters: 5.5 gives 4.0, which makes bar_number 1
  // below, counting from 0.
  const double bar = std::floor(quarters / 4.0) * 4.0;
  // CLAP holds seconds and beats as fixed-point integers, hence the factor and the rounding.
  t.song_pos_seconds = std::llround(static_cast<double>(pos) / kRate * static_cast<double>(CLAP_SECTIME_FACTOR));
  t.song_pos_beats = std::llround(quarters * static_cast<double>(CLAP_BEATTIME_FACTOR));
  t.bar_start = std::llround(bar * static_cast<double>(CLAP_BEATTIME_FACTOR));
  t.bar_number = static_cast<int32_t>(std::llround(bar / 4.0));
  t.tempo = kTempo;
  t.tsig_num = 4;
  t.tsig_denom = 4;
  return t;
}

// The VST 3 side of transport_at: same tempo, time signature and position, with one state flag for
// each CLAP flag that has a counterpart here. Change the two together, or a tempo-aware plug-in
// would get different input on the two paths.
ProcessContext context_at(int64_t pos) {
  ProcessContext c{};
  c.state = kPlaying | kTempoValid | kProjectTimeMusicValid | kBarPositionValid | kTimeSigValid;
  c.sample_rate = kRate;
  c.project_time_samples = pos;
  c.project_time_music = static_cast<double>(pos) / kRate * kTempo / 60.0;
  c.bar_position_music = std::floor(c.project_time_music / 4.0) * 4.0;
  c.tempo = kTempo;
  c.time_sig_numerator = 4;
  c.time_sig_denominator = 4;
  return c;
}

}  // namespace

std::vector<ScriptBlock> mixed_blocks(const std::vector<uint32_t>& continuous, bool notes, int switch_index) {
  std::vector<ScriptBlock> out;
  const uint32_t sizes[] = {1, 64, 512};
  // Fifteen rounds of the three sizes, 8655 frames in all. The periods 4 and 5 below share no
  // factor with 3, so parameter points fall in blocks of every size; period 6 does, so notes fall
  // only in the 512-frame blocks.
  for (int b = 0; b < 45; ++b) {
    ScriptBlock block;
    block.frames = sizes[b % 3];
    const int32_t last = static_cast<int32_t>(block.frames) - 1;
    // Placed at offset 0 of the first block, so the switch is on before any sample is processed.
    if (b == 0 && switch_index >= 0) block.points.push_back({static_cast<uint32_t>(switch_index), 0, 1.0});
    if (b % 4 == 1 && !continuous.empty()) {
      // Several points in one queue: every one of them counts.
      block.points.push_back({continuous[0], 0, 0.25});
      block.points.push_back({continuous[0], last / 2, 0.75});
      block.points.push_back({continuous[0], last, 0.5});
    }
    // Block 2 gets 0.875 at offset 170, block 7 gets 0.125 at offset 21.
    if (b % 5 == 2 && continuous.size() > 1) block.points.push_back({continuous[1], last / 3, (b % 2) ? 0.125 : 0.875});
    // Each note-off comes three blocks after its note-on, and b - 3 finds the key again: block 2
    // starts key 50 at offset 127 and block 5 ends it at 511. The note started in block 44 is
    // still held when the script ends.
    if (notes && b % 6 == 2) block.notes.push_back({true, last / 4, static_cast<int16_t>(48 + b % 12), 0.75f});
    if (notes && b % 6 == 5) block.notes.push_back({false, last, static_cast<int16_t>(48 + (b - 3) % 12), 0.5f});
    out.push_back(std::move(block));
  }
  return out;
}

Outputs run_vst3(IPluginFactory* factory, const Tuid& cid, const std::vector<ScriptBlock>& script, bool sidechain) {
  Outputs out;
  HostContext context;
  Handler handler;
  Instance inst;
  if (!inst.create(factory, cid.bytes, &context, &handler)) return out;
  auto& comp = V<IComponentVtbl>(inst.component);
  auto& proc = V<IAudioProcessorVtbl>(inst.processor);
  auto& ctrl = V<IEditControllerVtbl>(inst.controller);
  const int32_t inputs = comp.get_bus_count(inst.component, kAudio, kInput);
  // Input bus 1 is the sidechain. It is switched on before start, so the component is activated
  // with the bus already in use.
  if (sidechain) comp.activate_bus(inst.component, kAudio, kInput, 1, 1);
  if (!inst.start(kRate, kMaxBlock)) return out;

  // Maps a script index to the VST 3 parameter id. This holds because the class lists its
  // parameters in the order of the CLAP plug-in.
  std::vector<ParamID> ids;
  for (int32_t i = 0, n = ctrl.get_parameter_count(inst.controller); i < n; ++i) {
    ParameterInfo info{};
    ctrl.get_parameter_info(inst.controller, i, &info);
    ids.push_back(info.id);
  }

  // Channels 0 and 1 feed the main input, 2 and 3 the sidechain.
  std::vector<float> in[4], o[2];
  for (auto& v : in) v.assign(kMaxBlock, 0.0f);
  for (auto& v : o) v.assign(kMaxBlock, 0.0f);
  float* main_ptrs[2] = {in[0].data(), in[1].data()};
  float* side_ptrs[2] = {in[2].data(), in[3].data()};
  float* out_ptrs[2] = {o[0].data(), o[1].data()};
  AudioBusBuffers in_buses[2]{};
  in_buses[0].num_channels = 2;
  in_buses[0].channel_buffers32 = main_ptrs;
  in_buses[1].num_channels = 2;
  in_buses[1].channel_buffers32 = side_ptrs;
  AudioBusBuffers out_bus{};
  out_bus.num_channels = 2;
  out_bus.channel_buffers32 = out_ptrs;
  ParamChanges changes, out_changes;
  EventList events, out_events;

  int64_t pos = 0;
  for (const ScriptBlock& block : script) {
    // The sidechain buffers get signal even when the bus is off. The binding then has to keep it
    // from the plug-in, since run_clap feeds silence in that case.
    for (uint32_t i = 0; i < block.frames; ++i)
      for (int c = 0; c < 4; ++c) in[c][i] = signal(static_cast<uint64_t>(pos) + i, c);
    changes.clear();
    for (const ScriptPoint& p : block.points) changes.add(ids[p.param_index], p.offset, p.normalized);
    events.events.clear();
    for (const ScriptNote& n : block.notes) {
      Event e{};
      e.sample_offset = n.offset;
      e.type = n.on ? kNoteOnEvent : kNoteOffEvent;
      if (n.on)
        e.note_on = NoteOnEvent{0, n.key, 0.0f, n.velocity, 0, -1};
      else
        e.note_off = NoteOffEvent{0, n.key, n.velocity, -1, 0.0f};
      events.events.push_back(e);
    }
    out_changes.clear();
    ProcessContext ctx = context_at(pos);
    ProcessData d{};
    d.process_mode = kRealtime;
    d.symbolic_sample_size = kSample32;
    d.num_samples = static_cast<int32_t>(block.frames);
    d.num_inputs = inputs;
    // An instrument has no audio input, so it gets a null pointer and a count of 0. An effect with
    // a sidechain is handed both buses, active or not.
    d.inputs = inputs ? in_buses : nullptr;
    d.num_outputs = 1;
    d.outputs = &out_bus;
    d.input_parameter_changes = reinterpret_cast<IParameterChanges*>(&changes);
    d.output_parameter_changes = reinterpret_cast<IParameterChanges*>(&out_changes);
    d.input_events = reinterpret_cast<IEventList*>(&events);
    d.output_events = reinterpret_cast<IEventList*>(&out_events);
    d.process_context = &ctx;
    // Drops what was collected so far, so a run that breaks off cannot pass for a shorter good
    // one.
    if (proc.process(inst.processor, &d) != kResultOk) return Outputs{};
    // Only the first block.frames samples are new; the rest of the buffer is left from earlier
    // blocks.
    out.left.insert(out.left.end(), o[0].begin(), o[0].begin() + block.frames);
    out.right.insert(out.right.end(), o[1].begin(), o[1].begin() + block.frames);
    (void)ctrl.get_param_normalized(inst.controller, ids[0]);  // a main-thread call: its service runs
    pos += block.frames;
  }
  return out;
}

Outputs run_clap(const clap_plugin_factory* factory, const char* clap_id, const std::vector<ScriptBlock>& script,
                 bool sidechain) {
  Outputs out;
  ClapPlugin p(factory, clap_id);
  // The order is fixed by CLAP: activate with the smallest and largest block size, then start
  // processing, and only then process.
  if (!p.plugin || !p.plugin->activate(p.plugin, kRate, 1, kMaxBlock) || !p.plugin->start_processing(p.plugin))
    return out;
  auto* ports = static_cast<const clap_plugin_audio_ports*>(p.plugin->get_extension(p.plugin, CLAP_EXT_AUDIO_PORTS));
  const uint32_t inputs = ports ? ports->count(p.plugin, true) : 0;

  std::vector<float> in[4], o[2];
  for (auto& v : in) v.assign(kMaxBlock, 0.0f);
  for (auto& v : o) v.assign(kMaxBlock, 0.0f);
  float* main_ptrs[2] = {in[0].data(), in[1].data()};
  float* side_ptrs[2] = {in[2].data(), in[3].data()};
  float* out_ptrs[2] = {o[0].data(), o[1].data()};
  static float zeros[kMaxBlock] = {};
  float* zero_ptrs[2] = {zeros, zeros};
  // With the sidechain off the plug-in still has its second port, so it gets silence there. That
  // is what the binding is expected to supply for an inactive bus.
  clap_audio_buffer in_bufs[2] = {{main_ptrs, nullptr, 2, 0, 0}, {sidechain ? side_ptrs : zero_ptrs, nullptr, 2, 0, 0}};
  clap_audio_buffer out_buf{out_ptrs, nullptr, 2, 0, 0};
  InEvents events;
  OutEvents out_events;

  int64_t pos = 0;
  for (const ScriptBlock& block : script) {
    for (uint32_t i = 0; i < block.frames; ++i)
      for (int c = 0; c < 4; ++c) in[c][i] = signal(static_cast<uint64_t>(pos) + i, c);
    events.events.clear();
    for (const ScriptPoint& pt : block.points) {
      const clap_param_info info = p.info(pt.param_index);
      // CLAP takes plain values: in a range of -60 to 0, a point of 0.25 becomes -45. A stepped
      // parameter is rounded to a whole step, so 0.5 in a range of 0 to 3 gives 1.5 and then 2.
      double plain = info.min_value + pt.normalized * (info.max_value - info.min_value);
      if (info.flags & CLAP_PARAM_IS_STEPPED) plain = std::round(plain);
      events.events.push_back(param_event(static_cast<uint32_t>(pt.offset), info.id, plain));
    }
    for (const ScriptNote& n : block.notes) {
      AnyEvent e = note_event(n.on ? CLAP_EVENT_NOTE_ON : CLAP_EVENT_NOTE_OFF, static_cast<uint32_t>(n.offset), n.key,
                              static_cast<double>(n.velocity));
      // No note id, the same as the -1 that run_vst3 puts in its note events.
      e.note.note_id = -1;
      events.events.push_back(e);
    }
    // CLAP wants events in time order, but points were added before notes: in block 2 the point at
    // 170 precedes the note at 127. The sort must be stable so that points at the same offset, as
    // in block 9, keep their script order.
    std::stable_sort(events.events.begin(), events.events.end(),
                     [](const AnyEvent& a, const AnyEvent& b) { return a.header.time < b.header.time; });
    out_events.events.clear();
    const clap_event_transport t = transport_at(pos);
    clap_process proc{};
    // -1 tells the plug-in that no steady clock is available.
    proc.steady_time = -1;
    proc.frames_count = block.frames;
    proc.transport = &t;
    proc.audio_inputs = in_bufs;
    proc.audio_inputs_count = inputs;
    proc.audio_outputs = &out_buf;
    proc.audio_outputs_count = 1;
    proc.in_events = &events.list;
    proc.out_events = &out_events.list;
    if (p.plugin->process(p.plugin, &proc) == CLAP_PROCESS_ERROR) return Outputs{};
    out.left.insert(out.left.end(), o[0].begin(), o[0].begin() + block.frames);
    out.right.insert(out.right.end(), o[1].begin(), o[1].begin() + block.frames);
    // Stands in for the main-thread call that run_vst3 makes after each block, so requested
    // callbacks are served at the same point in both runs.
    p.plugin->on_main_thread(p.plugin);
    pos += block.frames;
  }
  // Stop, then deactivate; the destructor of p destroys the plug-in after that.
  p.plugin->stop_processing(p.plugin);
  p.plugin->deactivate(p.plugin);
  return out;
}

// Uses a short-lived instance of its own and stops at the n-th match, so it returns fewer when the
// plug-in has fewer. Stepped, hidden and read-only parameters are passed over, leaving ones that
// can take the script's fractional values.
std::vector<uint32_t> continuous_params(const clap_plugin_factory* factory, const char* clap_id, std::size_t n) {
  ClapPlugin p(factory, clap_id);
  std::vector<uint32_t> out;
  for (uint32_t i = 0, count = p.params->count(p.plugin); i < count && out.size() < n; ++i)
    if (!(p.info(i).flags & (CLAP_PARAM_IS_STEPPED | CLAP_PARAM_IS_HIDDEN | CLAP_PARAM_IS_READONLY))) out.push_back(i);
  return out;
}

// The whole name must match, and the first match wins. The result is a list index, as ScriptPoint
// wants, and not a parameter id.
int param_named(const clap_plugin_factory* factory, const char* clap_id, const char* name) {
  ClapPlugin p(factory, clap_id);
  for (uint32_t i = 0, count = p.params->count(p.plugin); i < count; ++i)
    if (std::strcmp(p.info(i).name, name) == 0) return static_cast<int>(i);
  return -1;
}

}  // namespace hm::test::vst3
