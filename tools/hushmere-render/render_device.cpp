// Rendering a device of the registry directly, in the order the shell drives it.
#include <algorithm>
#include <cmath>
#include <iostream>

#include "engine/catalog/catalog.h"
#include "engine/commands/args.h"
#include "engine/commands/harlune.h"
#include "engine/commands/running_instances.h"
#include "engine/dispatch/dispatcher.h"
#include "engine/dsp/tap/tap.h"
#include "engine/registry/registry.h"
#include "engine/util/json_write.h"
#include "engine/util/unicode_text.h"
#include "tools/hushmere-render/render_job.h"

namespace hm::render {
namespace {

constexpr std::size_t kDeviceBlock = 1024;  // every device is prepared for this largest block

std::uint64_t frame_of(double seconds, double rate) {
  return static_cast<std::uint64_t>(std::llround(std::max(0.0, seconds) * rate));
}

void block_notes(const RenderJob& job, std::uint64_t start, std::size_t n, double rate,
                 std::vector<NoteEvent>& out) {
  out.clear();
  for (const auto& nt : job.notes) {
    const auto on = frame_of(nt.seconds, rate), off = frame_of(nt.seconds + nt.length_s, rate);
    const auto key = static_cast<std::uint8_t>(nt.key);
    if (on >= start && on < start + n)
      out.push_back({static_cast<std::uint32_t>(on - start), 0x90, key,
                     static_cast<std::uint8_t>(std::max(1, nt.velocity)), 3});
    if (off >= start && off < start + n)
      out.push_back({static_cast<std::uint32_t>(off - start), 0x80, key, 0, 3});
  }
  for (const auto& m : job.midi) {
    const auto at = frame_of(m.seconds, rate);
    // Program change and channel pressure carry one data byte.
    const std::uint8_t length = (m.status & 0xE0) == 0xC0 ? 2 : 3;
    if (at >= start && at < start + n)
      out.push_back({static_cast<std::uint32_t>(at - start), m.status, m.data1, m.data2, length});
  }
  std::stable_sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.offset < b.offset; });
}

float finite_or_silent(float v) { return std::isfinite(v) ? v : 0.0f; }

// As the editor's command bridge does: the answer's parameter values and state text are taken
// only when the command succeeds; names the device does not have are left out.
std::optional<std::string> run_device_command(const std::string& device, const DeviceInfo& info,
                                              const std::string& name, const std::string& text, ParamMap& map,
                                              std::optional<std::string>& state, const void* display) {
  JsonReadResult args = parse_command_args(text);
  if (!args.ok()) return "--command " + echoed_text(name) + ": " + args.error;
  CommandContext ctx;
  ctx.device = ctx.device_label = device;
  ctx.params = map;
  ctx.state = state;
  CommandResult result = CommandResult::not_handled();
  if (name == "harlune_audition") {
    // As the editor does: it plays through the running device's command ring, bypassing the
    // dispatcher, and changes no value or state.
    const std::shared_ptr<HarluneInstance> running = display ? find_running_instance(display) : nullptr;
    if (!running) return std::string("Harlune is not running yet");
    result = harlune_audition_command(*running, ctx, args.value);
    if (result.is_error()) return name + ": " + result.error_text();
    return std::nullopt;
  }
  result = run_command(name, args.value, ctx);
  if (result.is_not_handled()) return "the device '" + device + "' has no command '" + echoed_text(name) + "'";
  if (result.is_error()) return echoed_text(name) + ": " + result.error_text();
  for (const ParamSpec& row : info.params)
    if (auto it = ctx.params.find(row.name); it != ctx.params.end()) map.insert_or_assign(it->first, it->second);
  state = ctx.state;
  return std::nullopt;
}

}  // namespace

std::optional<std::string> render_device(const RenderJob& job, const Stereo& in, const Stereo* side,
                                         Stereo& out) {
  const DeviceInfo* info = device_info(*job.device);
  DeviceBox device = create_device(*job.device);
  if (!device || !info) return "no device has the id '" + echoed_text(*job.device) + "'";
  const DeviceRecord* record = find_device_record(info->id);
  if (job.state_in && !(record && record->keeps_state)) return *job.device + " keeps no state";
  const auto row_of = [&](const std::string& name) { return param_index(info->params, name); };
  // As the shell drives a device: a non-finite value counts as its row's default and a
  // non-finite sample as silence. Finite values beyond a row's range reach the device as
  // given, as a direct caller's do.
  const auto usable = [&](const std::string& name, double v) {
    return std::isfinite(v) ? v : info->params[*row_of(name)].default_value;
  };
  for (const auto& [name, v] : job.values)
    if (!row_of(name)) return "unknown parameter '" + echoed_text(name) + "'";
  for (const auto& a : job.automation)
    if (!row_of(a.name)) return "unknown parameter '" + echoed_text(a.name) + "'";

  const double rate = job.sample_rate;
  device->prepare(static_cast<float>(rate), kDeviceBlock);
  std::shared_ptr<TapSet> taps = device->meters();
  std::optional<std::string> state;
  if (job.state_in) {
    state.emplace();
    if (auto err = read_text(*job.state_in, *state)) return err;
  }
  ParamMap map = default_param_map(info->params);
  for (const auto& [name, v] : job.values) map.insert_or_assign(name, usable(name, v));
  for (const auto& [name, text] : job.commands)
    if (auto err = run_device_command(*job.device, *info, name, text, map, state, taps.get())) return err;
  device->load_state(state ? std::optional<std::string_view>(*state) : std::nullopt);
  // As the shell does: what the device only looks up (Orvo's wavetables) is built and held here
  // before the device looks for it.
  const std::unique_ptr<ResourceKeeper> tables = record && record->make_keeper ? record->make_keeper() : nullptr;
  const auto keep = [&] {
    if (tables) tables->keep(map_lookup(map));
  };
  if (tables) tables->attach(*device);
  keep();
  device->apply_params(map);
  if (job.offline) device->set_offline(true);

  const std::size_t block = std::min<std::size_t>(job.block, kDeviceBlock);
  const auto main_thread_row = [&](const std::string& name) {
    return record && record->main_thread_only && record->main_thread_only(*row_of(name), name);
  };
  const bool note_effect = record && record->plugin.kind == DeviceKind::NoteEffect;
  out.sample_rate = rate;
  out.left.resize(in.frames());
  out.right.resize(in.frames());
  if (info->is_instrument) {
    std::fill(out.left.begin(), out.left.end(), 0.0f);
    std::fill(out.right.begin(), out.right.end(), 0.0f);
  } else {
    std::transform(in.left.begin(), in.left.end(), out.left.begin(), finite_or_silent);
    std::transform(in.right.begin(), in.right.end(), out.right.begin(), finite_or_silent);
  }
  std::vector<float> side_l(block), side_r(block);
  std::vector<NoteEvent> notes;
  EventBuffer events_out(4096);
  std::size_t events_made = 0;
  // Every event the note effect sent: its frame in the render, then the MIDI bytes.
  OrderedJson events_list = OrderedJson::array();
  for (std::uint64_t s = 0; s < in.frames(); s += block) {
    const std::size_t n = std::min<std::uint64_t>(block, in.frames() - s);
    bool refused = false;
    for (const auto& a : job.automation) {
      if (frame_of(a.seconds, rate) < s || frame_of(a.seconds, rate) >= s + n) continue;
      const double v = usable(a.name, a.value);
      map.insert_or_assign(a.name, v);
      // Rows the shell applies from its main thread reach the device with the whole map.
      refused |= main_thread_row(a.name) || !device->set_param(*row_of(a.name), v);
    }
    if (refused) {
      keep();
      device->apply_params(map);
    }
    block_notes(job, s, n, rate, notes);
    ProcessContext ctx;
    ctx.events = notes;
    ctx.tempo = job.tempo;
    ctx.position = song_frame(job, s, rate);
    ctx.sample_rate = static_cast<float>(rate);
    ctx.playing = job.playing;
    if (side) {
      for (std::size_t i = 0; i < n; ++i) {
        side_l[i] = s + i < side->frames() ? finite_or_silent(side->left[s + i]) : 0.0f;
        side_r[i] = s + i < side->frames() ? finite_or_silent(side->right[s + i]) : 0.0f;
      }
      ctx.sidechain = Sidechain{std::span(side_l).first(n), std::span(side_r).first(n)};
    }
    if (note_effect) {
      // The note effect gets its notes as input events and a context without any.
      events_out.clear();
      ProcessContext bare = ctx;
      bare.events = {};
      bare.sidechain.reset();
      device->process_events(n, bare, notes, false, events_out);
      events_made += events_out.size();
      for (const NoteEvent& e : events_out.events()) {
        OrderedJson one = OrderedJson::array({s + e.offset, e.status, e.data1});
        if (e.length == 3) one.push_back(e.data2);
        events_list.push_back(std::move(one));
      }
    } else {
      device->process(std::span(out.left).subspan(s, n), std::span(out.right).subspan(s, n), ctx);
    }
  }

  OrderedJson values = OrderedJson::array();
  for (std::size_t i = 0; i < kTapValues; ++i) values.push_back(static_cast<double>(taps->value(i)));
  OrderedJson tap_list = OrderedJson::array();
  for (const Tap& t : taps->taps) {
    OrderedJson j = OrderedJson::object();
    j["length"] = t.length();
    j["count"] = t.count();
    j["latest"] = t.count() ? static_cast<double>(t.latest(1)[0]) : 0.0;
    tap_list.push_back(std::move(j));
  }
  OrderedJson report = OrderedJson::object();
  report["device"] = *job.device;
  report["sample_rate"] = rate;
  report["block"] = block;
  report["frames"] = in.frames();
  report["latency"] = device->latency();
  report["note_events_out"] = events_made;
  if (note_effect) report["events_out"] = std::move(events_list);
  report["values"] = std::move(values);
  report["taps"] = std::move(tap_list);
  report["meters"] = OrderedJson::parse(meters_json(out));
  std::cout << write_json_pretty(report) << "\n";
  return std::nullopt;
}

}  // namespace hm::render
