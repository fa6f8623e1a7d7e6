// Rendering a device of the registry directly, in the order the shell drives it.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <iostream>
#include <thread>

#include "engine/catalog/catalog.h"
#include "engine/commands/args.h"
#include "engine/commands/harlune.h"
#include "engine/commands/running_instances.h"
#include "engine/dispatch/dispatcher.h"
#include "engine/dsp/druvon/pack_install.h"
#include "engine/dsp/tap/tap.h"
#include "engine/registry/registry.h"
#include "engine/util/denormal_guard.h"
#include "engine/util/json_write.h"
#include "engine/util/sound_limits.h"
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

// Pack installs (those a command starts, and the one a Druvon state naming a missing kit asks
// for) run on threads of their own; the run waits for them, so that the process never ends with
// a kit half unpacked and the run's later commands find the kit.
bool installing(const PackProgress& p) { return p.stage != "done" && p.stage != "failed"; }

void wait_for_pack_installs() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(10);
  while (std::chrono::steady_clock::now() < deadline) {
    const auto table = pack_progress_table();
    if (std::none_of(table.begin(), table.end(), [](const auto& entry) { return installing(entry.second); })) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Every install of the run that failed, or is still under way after the wait.
void pack_install_warnings(std::vector<std::string>& warnings) {
  for (const auto& [id, p] : pack_progress_table()) {
    if (p.stage == "failed")
      warnings.push_back("the pack '" + echoed_text(id) + "' did not install: " + p.error.value_or(""));
    else if (installing(p))
      warnings.push_back("the pack '" + echoed_text(id) + "' was still installing");
  }
}

// As the editor's command bridge does: the answer's parameter values and state text are taken
// only when the command succeeds; names the device does not have are left out. A command no
// domain takes, or arguments that are not JSON, stop the run; a command's own error is its
// entry's "error" and changes nothing.
std::optional<std::string> run_device_command(const std::string& device, const DeviceInfo& info,
                                              const std::string& name, const std::string& text, ParamMap& map,
                                              std::optional<std::string>& state, const void* display,
                                              OrderedJson& entry) {
  JsonReadResult args = parse_command_args(text);
  if (!args.ok()) return "--command " + echoed_text(name) + ": " + args.error;
  CommandContext ctx;
  ctx.device = ctx.device_label = device;
  ctx.params = map;
  ctx.state = state;
  entry = OrderedJson::object();
  entry["name"] = name;
  CommandResult result = CommandResult::not_handled();
  if (name == "harlune_audition") {
    // As the editor does: it plays through the running device's command ring, bypassing the
    // dispatcher, and changes no value or state.
    const std::shared_ptr<HarluneInstance> running = display ? find_running_instance(display) : nullptr;
    result = running ? harlune_audition_command(*running, ctx, args.value)
                     : CommandResult::error("Harlune is not running yet");
  } else {
    result = run_command(name, args.value, ctx);
    if (result.is_not_handled()) return "the device '" + device + "' has no command '" + echoed_text(name) + "'";
  }
  if (result.is_error()) {
    entry["error"] = result.error_text();
    return std::nullopt;
  }
  entry["answer"] = OrderedJson::parse(result.json().dump());
  if (name == "harlune_audition") return std::nullopt;
  for (const ParamSpec& row : info.params)
    if (auto it = ctx.params.find(row.name); it != ctx.params.end()) map.insert_or_assign(it->first, it->second);
  state = ctx.state;
  return std::nullopt;
}

}  // namespace

std::optional<std::string> render_device(const RenderJob& job, RenderIo& io) {
  const DeviceInfo* info = device_info(*job.device);
  DeviceBox device = create_device(*job.device);
  if (!device || !info) return "no device has the id '" + echoed_text(*job.device) + "'";
  const DeviceRecord* record = find_device_record(info->id);
  if ((job.state_in || job.state_out) && !(record && record->keeps_state)) return *job.device + " keeps no state";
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
    if (state->empty()) state.reset();  // as --save-state writes a device's absent state
  }
  ParamMap map = default_param_map(info->params);
  for (const auto& [name, v] : job.values) map.insert_or_assign(name, usable(name, v));
  OrderedJson command_list = OrderedJson::array();
  std::optional<std::string> failed;  // the first command that failed, which fails the run
  for (const auto& [name, text] : job.commands) {
    OrderedJson entry;
    if (auto err = run_device_command(*job.device, *info, name, text, map, state, taps.get(), entry)) return err;
    if (entry.contains("error")) {
      if (!failed) failed = echoed_text(name) + ": " + entry["error"].get<std::string>();
    } else if (name == "druvon_pack_install") {
      wait_for_pack_installs();
    }
    command_list.push_back(std::move(entry));
  }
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
  std::vector<float> left(block), right(block), side_l(block), side_r(block);
  std::vector<NoteEvent> notes;
  EventBuffer events_out(4096);
  std::size_t events_made = 0;
  // Every event the note effect sent: its frame in the render, then the MIDI bytes.
  OrderedJson events_list = OrderedJson::array();
  for (std::uint64_t s = 0;; s += block) {
    const std::size_t n = io.in.read(left.data(), right.data(), block);
    if (n == 0) break;
    if (info->is_instrument) {
      std::fill_n(left.begin(), n, 0.0f);
      std::fill_n(right.begin(), n, 0.0f);
    } else {
      std::transform(left.begin(), left.begin() + n, left.begin(), playable_input);
      std::transform(right.begin(), right.begin() + n, right.begin(), playable_input);
    }
    // As the shell runs each process call: subnormal numbers flushed to zero.
    const DenormalGuard flushed;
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
    if (io.side) {
      // Past the sidechain's end, silence.
      const std::size_t got = io.side->read(side_l.data(), side_r.data(), n);
      std::fill(side_l.begin() + static_cast<std::ptrdiff_t>(got), side_l.begin() + static_cast<std::ptrdiff_t>(n), 0.0f);
      std::fill(side_r.begin() + static_cast<std::ptrdiff_t>(got), side_r.begin() + static_cast<std::ptrdiff_t>(n), 0.0f);
      std::transform(side_l.begin(), side_l.begin() + static_cast<std::ptrdiff_t>(n), side_l.begin(), playable_input);
      std::transform(side_r.begin(), side_r.begin() + static_cast<std::ptrdiff_t>(n), side_r.begin(), playable_input);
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
      device->process(std::span(left).first(n), std::span(right).first(n), ctx);
    }
    if (auto err = io.put(left.data(), right.data(), n)) return err;
  }
  for (std::string& w : device->load_warnings()) io.warnings.push_back(std::move(w));
  wait_for_pack_installs();
  pack_install_warnings(io.warnings);
  if (auto err = io.finish()) return err;
  if (job.state_out)
    if (auto err = write_text(*job.state_out, state.value_or(std::string()))) return err;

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
  report["frames"] = io.frames();
  report["latency"] = device->latency();
  report["note_events_out"] = events_made;
  if (note_effect) report["events_out"] = std::move(events_list);
  report["values"] = std::move(values);
  report["taps"] = std::move(tap_list);
  report["commands"] = std::move(command_list);
  io.report(report);
  std::cout << write_json_pretty(report) << "\n";
  return failed;
}

}  // namespace hm::render
