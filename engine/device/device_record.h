#pragma once
// A device's one record: everything the catalog, the registry, the plug-in shell, the editor
// host, the panel entry, the command dispatcher and the benchmarks know of a device, declared
// once in the device's own folder with HM_DEVICE_RECORD and gathered into one list at build
// time. Records are constant data: readable from any thread, never changed.
#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/device/device.h"
#include "engine/device/resource_keeper.h"
#include "engine/device/params.h"

namespace hm {

struct CommandContext;
class CommandResult;

// What the host's plug-in list calls a device: 0 instrument, 1 audio effect, 2 note effect.
enum class DeviceKind : std::uint8_t { Instrument = 0, AudioEffect = 1, NoteEffect = 2 };

// The device's row in the fixed table of the 45 plug-ins; the row is the plug-in index, so it
// never changes. A device with no plug-in (the metronome click) has row -1.
struct PluginFacts {
  int row = -1;
  std::string_view code;  // four ASCII letters, the AUv2 subtype
  std::span<const std::string_view> clap_features;  // without the kind's main feature
  std::string_view vst3_subcategories;
  DeviceKind kind = DeviceKind::AudioEffect;
};

// The second stereo input of an audio effect: none, a sidechain the user switches on with the
// shell's `sc_external`, or a carrier that is always in use (the vocoder).
enum class SecondInput : std::uint8_t { none, sidechain, carrier };

// Which editor frame the editor host shows. `effect` is an effect panel drawn by the panel entry
// (the device's own panel or the generic one); the rest are the editors of their own.
enum class PanelKind : std::uint8_t { vocoder, druvon, voltarn, snib, orvo, calmyr, harlune, pellum, effect };

// Editor sizes in logical points.
struct EditorSize {
  std::uint32_t width, height, min_width, min_height;
};

struct EditorFacts {
  PanelKind kind = PanelKind::vocoder;
  std::optional<EditorSize> size;  // none: the size of the kind (effect panels, or the large editors)
  std::string_view panel;          // the effect panel's name; "" for the generic panel
  bool panel_pending = false;      // its own panel is not built yet: the generic panel stands in
};

// What a benchmark feeds an effect: programme (noise under a few steady tones, the default),
// white noise at half scale, digital silence, a 220 Hz sine at half scale, or a burst: one second
// of that noise and then 29 seconds of silence, as a song that stops.
enum class BenchSignal : std::uint8_t { programme, noise, silence, sine, burst };

// One benchmark of a device: a setting at a rate and host block, optionally with notes sent in
// one untimed call first and the transport playing.
struct BenchCase {
  std::string label;
  std::string device;
  float rate = 48000.0f;
  std::size_t block = 1024;
  ParamMap params;
  std::vector<NoteEvent> notes;
  bool playing = false;
  std::optional<std::string> state;  // the device state text loaded before the measurement
  // Frames between sending `notes` again while measuring (drum hits that would otherwise end);
  // 0: once, before.
  std::size_t notes_every = 0;
  BenchSignal signal = BenchSignal::programme;
  // Blocks measured: a fixed number, so that cases over a long signal cover all of it; 0: as many
  // as the benchmark library chooses.
  std::size_t blocks = 0;
};

using DeviceFactory = DeviceBox (*)();
using CommandDomain = CommandResult (*)(std::string_view name, const nlohmann::json& args, CommandContext& ctx);
using NamedSetter = std::optional<std::string> (*)(ParamMap& params, const ParamMap& edits);
using StepSnap = double (*)(std::string_view name, double value);
using MainThreadRow = bool (*)(std::size_t row, std::string_view name);
using EnumOptions = std::optional<std::span<const std::string_view>> (*)(std::size_t row);

struct DeviceRecord {
  const DeviceInfo* info = nullptr;  // the catalog entry: id, names, parameter rows
  DeviceFactory make = nullptr;      // null: a pass-through placeholder until the device lands
  // A second id: the catalog answers it in any letter case, the registry only as written.
  std::string_view alias;
  // Place in the catalog: the searched table in order, then the entries kept apart.
  int catalog_position = 0;
  bool catalog_kept_apart = false;
  PluginFacts plugin;
  SecondInput second_input = SecondInput::none;
  bool takes_notes = false;        // an audio effect that follows the notes of its track
  bool takes_project_key = false;  // its parameter map carries the project's key and scale
  StepSnap snap = nullptr;         // moves stepped and switch values onto their allowed settings
  MainThreadRow main_thread_only = nullptr;  // rows the main thread applies
  // Units whose values the host steps by whole numbers; empty: the shell's usual set.
  std::span<const std::string_view> stepped_units;
  bool enum_labels_from_help = true;  // the host reads enum option labels from the help texts
  EnumOptions enum_options = nullptr;  // option names kept with the engine, by catalog row
  // Builds the name lookups the device's rows go through; an instance's init calls it on the
  // main thread so that no editor frame or command pays for it.
  void (*prepare_lookups)() = nullptr;
  std::optional<std::string> (*default_state)() = nullptr;  // the state text a new instance starts with
  // The device keeps a state text beside its parameter values (a preset name, a kit, a rig...)
  // that its host saves and loads with them.
  bool keeps_state = false;
  // The message the shell builds on its main thread from the parameter values and the state text
  // and hands the device's receive_message, at start and after parameter changes (the chord
  // tool's chord map); null: the device takes none.
  std::unique_ptr<DeviceMessage> (*chord_map)(const ParamMap& params, const std::optional<std::string>& state) = nullptr;
  EditorFacts editor;
  CommandDomain commands = nullptr;  // the device's command domain, if it has one
  int command_order = -1;            // its place in the dispatcher's fixed order
  NamedSetter set_params = nullptr;  // a setter of its own for parameters set by name
  std::vector<BenchCase> (*bench)() = nullptr;  // settings benchmarked beyond the defaults
  KeeperFactory make_keeper = nullptr;  // main-thread resources the device only looks up
  // A process-wide counter the device's state resolves against; the runtime rebuilds the device
  // when it moves. Null: the device watches nothing.
  std::uint64_t (*library_generation)() = nullptr;
  // Moves the presets saved under an older id of the device into its place in the presets
  // folder; the preset store runs it before every list or save.
  void (*migrate_presets)(const std::filesystem::path& presets_root) = nullptr;

  std::string_view id() const { return info->id; }
};

template <class T>
DeviceBox make_device() {
  return std::make_unique<T>();
}

// [main-thread] a benchmark of the device at a setting; no notes, transport stopped.
inline BenchCase bench_case(std::string label, const DeviceInfo& info, ParamMap params, std::size_t block = 1024,
                            float rate = 48000.0f) {
  return BenchCase{std::move(label), std::string(info.id), rate, block, std::move(params), {}, false, std::nullopt};
}

// [main-thread] the device's defaults with some values changed.
inline ParamMap bench_params(const DeviceInfo& info, std::initializer_list<std::pair<std::string_view, double>> edits) {
  ParamMap p = default_param_map(info.params);
  for (const auto& [name, value] : edits) p.insert_or_assign(std::string(name), value);
  return p;
}

// [main-thread] the setting in host blocks of 64 and 1024 frames, labelled "<label>/block<frames>".
inline void add_bench_blocks(std::vector<BenchCase>& out, const std::string& label, const DeviceInfo& info,
                             const ParamMap& params, float rate = 48000.0f) {
  for (std::size_t block : {64u, 1024u})
    out.push_back(bench_case(label + "/block" + std::to_string(block), info, params, block, rate));
}

}  // namespace hm

// Declares a device's record in its folder: `HM_DEVICE_RECORD(eq) = {...};` at the start of a
// line, outside any namespace. The build lists every such line into the catalog.
#define HM_DEVICE_RECORD(name)                                  \
  extern const ::hm::DeviceRecord hm_device_record_##name;      \
  constinit const ::hm::DeviceRecord hm_device_record_##name
