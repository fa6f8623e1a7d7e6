/*
 * Connects the CLAP callbacks to a PluginInstance, which each one that needs it reaches through
 * `plugin_data`. Activation builds a device for the host's sample rate and moves it into a new
 * AudioRuntime with the audio ends of a set of rings, while the instance keeps the main ends.
 * While active, a later change does not edit the running device: rebuild_engine makes a whole new
 * one and the snapshot ring carries it across. Parameter values sit in the ParamStore, which
 * outlives the runtime, so they survive deactivation. The store's `active` flag tells the other
 * paths whether a runtime and rings are in place.
 */
#include "clap-plugins/instance.h"

#include <cmath>

#include "clap-plugins/device_values.h"
#include "clap-plugins/factory.h"
#include "engine/catalog/catalog.h"
#include "engine/registry/registry.h"

namespace hm {
namespace {

using namespace hm::clap;

// The cast is unchecked, so T must be the struct that belongs to `id`. A null result is normal and
// callers test for it before use.
template <class T>
const T* host_extension(const clap_host* host, const char* id) {
  if (host == nullptr || host->get_extension == nullptr) return nullptr;
  return static_cast<const T*>(host->get_extension(host, id));
}

// [main-thread]
bool plugin_init(const clap_plugin* plugin) {
  PluginInstance* p = instance_of(plugin);
  p->host_latency = host_extension<clap_host_latency>(p->host, CLAP_EXT_LATENCY);
  p->host_params = host_extension<clap_host_params>(p->host, CLAP_EXT_PARAMS);
  p->host_state = host_extension<clap_host_state>(p->host, CLAP_EXT_STATE);
  // Probes once with the present values: a non-null message marks the row as one that takes chord
  // maps. The answer is kept and passed to the runtime at activation.
  p->takes_chord_map =
      harlune_chord_map_message(p->row.id, p->instance_param_map(), std::nullopt) != nullptr;
  p->state_text = default_state_text(p->row.id);
  if (const DeviceRecord* record = find_device_record(p->row.id)) {
    // Both hooks are optional. A row with no record or no make_keeper leaves `keeper` null, which
    // rebuild_engine and keep_orvo_tables both accept.
    if (record->prepare_lookups) record->prepare_lookups();
    if (record->make_keeper) p->keeper = record->make_keeper();
  }
  return true;
}

// [main-thread]
void plugin_destroy(const clap_plugin* plugin) {
  PluginInstance* p = instance_of(plugin);
  // The editor's link holds a plain reference to this instance, so the editor is closed while the
  // instance still exists.
  close_editor(p->editor);
  delete p;
}

// [main-thread]
bool plugin_activate(const clap_plugin* plugin, double sample_rate, uint32_t, uint32_t) {
  PluginInstance* p = instance_of(plugin);
  // Written as a negated test so that NaN is refused along with zero and negative rates.
  if (!(sample_rate > 0.0)) return false;
  p->sample_rate = sample_rate;
  // rebuild_engine reads `sample_rate` from the instance, so the rate is stored first. The latency
  // is read next because `engine` is moved into the setup below.
  SnapshotBox engine = p->rebuild_engine();
  const std::uint32_t latency = engine->device->latency();
  auto [main_ends, audio_ends] = make_instance_rings();

  RuntimeSetup setup;
  setup.row = p->row_index;
  setup.params = &p->params;
  setup.store = p->store;
  setup.editor_queue = p->editor_queue;
  setup.host = p->host;
  setup.running = std::move(engine);
  setup.rings = std::move(audio_ends);
  setup.sample_rate = static_cast<float>(sample_rate);
  setup.latency = latency;
  setup.takes_chord_map = p->takes_chord_map;
  if (const DeviceRecord* record = find_device_record(p->row.id)) setup.generation = record->library_generation;
  // The old runtime is destroyed before the new one is constructed, so two never exist side by
  // side.
  p->runtime.reset();
  p->runtime = std::make_unique<AudioRuntime>(std::move(setup));
  p->rings = std::move(main_ends);

  // Drops requests raised before this activation; the mask leaves the other status bits as they
  // were.
  p->store->status.fetch_and(~(kStatusLatency | kStatusParams | kStatusApplyAll));
  p->restart_requested = false;
  // The exchange returns the previous latency, so the host hears only of a change: going from the
  // initial 0 to 64 calls it, activating again at 64 does not.
  const std::uint32_t before = p->store->latency.exchange(latency);
  // Set only once the runtime and rings are in place, because params_flush and the rebuild paths
  // choose their route by this flag.
  p->store->active.store(1);
  if (latency != before && p->host_latency && p->host_latency->changed)
    p->host_latency->changed(p->host);
  return true;
}

// [main-thread]
void plugin_deactivate(const clap_plugin* plugin) {
  PluginInstance* p = instance_of(plugin);
  // Cleared before the runtime goes, so that a later flush takes the inactive path and rebuilds
  // stop at their first checks.
  p->store->active.store(0);
  p->runtime.reset();
  p->rings = MainRings{};
}

// [audio-thread]
bool plugin_start_processing(const clap_plugin*) { return true; }

// [audio-thread]
void plugin_stop_processing(const clap_plugin*) {}

// [audio-thread, no alloc]
void plugin_reset(const clap_plugin* plugin) {
  if (auto& rt = instance_of(plugin)->runtime) rt->reset();
}

// [audio-thread, no alloc]
clap_process_status plugin_process(const clap_plugin* plugin, const clap_process* process) {
  auto& rt = instance_of(plugin)->runtime;
  if (!process || !rt) return CLAP_PROCESS_ERROR;
  return rt->process(process);
}

// [any-thread]
const void* plugin_get_extension(const clap_plugin* plugin, const char* id) {
  return plugin_extension(*instance_of(plugin), id);
}

// [main-thread]
void plugin_on_main_thread(const clap_plugin* plugin) { serve_main_thread(*instance_of(plugin)); }

}  // namespace

// `row` is bound before `params`, so an index out of range throws in `at` before the unchecked
// span access. Both are references into tables shared by all instances of the row.
PluginInstance::PluginInstance(std::size_t row_index, const clap_plugin_descriptor* desc,
                               const clap_host* host)
    : row_index(row_index),
      row(DEVICE_ROWS.at(row_index)),
      params(param_lists()[row_index]),
      store(std::make_shared<ParamStore>(params)),
      host(host),
      editor_queue(std::make_shared<ParamEventQueue>()) {
  plugin.desc = desc;
  plugin.plugin_data = this;
  plugin.init = plugin_init;
  plugin.destroy = plugin_destroy;
  plugin.activate = plugin_activate;
  plugin.deactivate = plugin_deactivate;
  plugin.start_processing = plugin_start_processing;
  plugin.stop_processing = plugin_stop_processing;
  plugin.reset = plugin_reset;
  plugin.process = plugin_process;
  plugin.get_extension = plugin_get_extension;
  plugin.on_main_thread = plugin_on_main_thread;
  attach_editor_slot(*this);
}

PluginInstance::~PluginInstance() = default;

SnapshotBox PluginInstance::rebuild_engine() {
  auto s = std::make_unique<EngineSnapshot>();
  s->device = create_device(row.id);
  if (!s->device) shell_fatal("every plugin row names a built-in");
  s->device->prepare(static_cast<float>(sample_rate), kPreparedBlock);
  store->meters.publish(s->device->meters());
  // An absent state text and an empty one stay distinct: only the first becomes nullopt.
  s->device->load_state(state_text ? std::optional<std::string_view>(*state_text) : std::nullopt);
  s->params = instance_param_map();
  // The device only looks tables up: they are built here first.
  keep_orvo_tables();
  if (keeper) keeper->attach(*s->device);
  s->device->apply_params(s->params);
  // No reset to false is needed, since each snapshot starts with a newly created device.
  if (offline) s->device->set_offline(true);
  // The switch has no catalog row, so instance_param_map leaves it out and it travels beside the
  // map. It is stored as a double: 0.0 reads as off, 1.0 as on.
  if (auto sc = params.index_of_name(kSidechainParamName)) s->sidechain_on = store->value(*sc) >= 0.5;
  return s;
}

// push tests true when the ring did not take the snapshot, hence the negation. Unlike
// maybe_rebuild_engine, this path has no time guard and does not mark the snapshot fresh.
bool PluginInstance::publish_engine() {
  if (!store->active.load() || !rings.snapshots || rings.snapshots.full()) return false;
  // One producer: a ring with room now still has it after the build.
  return !rings.snapshots.push(rebuild_engine());
}

// `rebuild_pending` stays set when the guard or a full ring stops the build, so a later call can
// finish the job. After a build at 0 ms, an edit at 15 ms returns early, and a call at 45 ms
// builds from the newest text. When inactive the flag can be dropped, because activation builds
// from the present state text anyway.
void PluginInstance::maybe_rebuild_engine(bool force) {
  if (!rebuild_pending) return;
  if (!store->active.load()) {
    rebuild_pending = false;
    return;
  }
  const auto now = std::chrono::steady_clock::now();
  // `force` skips the time guard but not the check for room below. The first rebuild has no
  // earlier time and passes.
  if (!force && last_rebuild && now - *last_rebuild < kRebuildGuard) return;
  // Look for room before building: a whole device is too costly to build and drop.
  if (!rings.snapshots || rings.snapshots.full()) return;
  SnapshotBox s = rebuild_engine();
  s->fresh = true;
  if (rings.snapshots.push(std::move(s))) return;
  rebuild_pending = false;
  last_rebuild = now;
  // A host may have stopped calling process, and the snapshot would then wait in the ring.
  request_process();
}

ParamMap PluginInstance::instance_param_map() const {
  ParamMap m;
  for (std::size_t i = 0; i < params.records.size(); ++i)
    if (params.records[i].catalog_row) m.emplace(params.records[i].name, store->value(i));
  // The plug-in is told no project key or scale: the pitch devices see -1 and chromatic.
  if (takes_project_key(row.id)) return add_project_key(m, "", "");
  return m;
}

ParamMap PluginInstance::all_param_values() const {
  ParamMap m;
  for (std::size_t i = 0; i < params.records.size(); ++i)
    m.emplace(params.records[i].name, store->value(i));
  return m;
}

void PluginInstance::keep_orvo_tables() {
  if (!keeper) return;
  // The keeper asks for values by parameter name; a name this device lacks reads as 0.0.
  keeper->keep([this](std::string_view name) {
    const auto i = params.index_of_name(name);
    return i ? store->value(*i) : 0.0;
  });
}

std::string PluginInstance::plugin_id() const {
  return std::string(kPluginIdPrefix) + std::string(row.id);
}

void PluginInstance::request_callback() const {
  if (host && host->request_callback) host->request_callback(host);
}
void PluginInstance::request_process() const {
  if (host && host->request_process) host->request_process(host);
}
void PluginInstance::request_restart() const {
  if (host && host->request_restart) host->request_restart(host);
}

clap_plugin* make_plugin_instance(std::size_t row, const clap_plugin_descriptor* desc,
                                  const clap_host* host) {
  // The host receives a pointer to a member inside the instance, and `plugin_data` leads back to
  // the whole. The instance must therefore stay at its address until plugin_destroy deletes it.
  auto* instance = new PluginInstance(row, desc, host);
  return &instance->plugin;
}

}  // namespace hm
