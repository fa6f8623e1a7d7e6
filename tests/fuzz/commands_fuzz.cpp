// The command dispatcher with the JSON arguments a panel, a tool or a script sends, for every
// device with commands and the sound store: whatever the arguments, a command answers a value, an
// error or "not handled", and an instance that takes the answer's state and values plays finite
// output. Commands that read a file the arguments name are left to their readers' own targets.
#include <algorithm>
#include <array>
#include <cmath>

#include "engine/catalog/catalog.h"
#include "engine/commands/args.h"
#include "engine/dispatch/dispatcher.h"
#include "fuzz_support.h"

namespace {

constexpr std::array<std::string_view, 26> kCommands{
    "synth_patch",      "synth_preset_save", "calmyr_patch",      "calmyr_preset_save", "harlune_set",
    "druvon_mix",       "druvon_pad_set",    "druvon_mic_set",    "druvon_kit_save",    "druvon_kits",
    "druvon_kit_load",  "druvon_pack_install", "voltarn_set",     "voltarn_save",       "voltarn_load",
    "voltarn_rigs",     "voltarn_ab",        "snib",              "snib_slice",         "sampled_instruments",
    "sampled_load",     "sampled_articulation", "eq_band_add",    "sound_list",         "sound_favorite",
    "no_such_command"};
constexpr std::array<std::string_view, 8> kDevices{"orvo", "calmyr", "harlune", "druvon",
                                                   "voltarn", "snib", "sampled", "eq"};

}  // namespace

std::vector<std::string> fuzz_seeds() {
  auto seed = [](std::string_view command, std::string_view device, std::string_view args) {
    const auto c = std::find(kCommands.begin(), kCommands.end(), command) - kCommands.begin();
    const auto d = std::find(kDevices.begin(), kDevices.end(), device) - kDevices.begin();
    return std::string{static_cast<char>(c), static_cast<char>(d)} + std::string(args);
  };
  return {seed("synth_patch", "orvo", R"({"preset":"Reese","set":{"osc1_pos":0.4,"filter":"ladder"}})"),
          seed("calmyr_patch", "calmyr", R"({"preset":"Rubber Funk","set":{"cutoff":"2 kHz","steps":"x..x..x."}})"),
          seed("harlune_set", "harlune", R"({"set":"neo-soul","key":"Bb minor","chord":[3,"F#m7b5"],"voicing":"spread"})"),
          seed("druvon_pad_set", "druvon", R"({"pad":"kick","tune":2,"level_db":-3})"),
          seed("voltarn_set", "voltarn", R"({"voicing":"crunch","gain":"+3 dB","instrument":"bass"})"),
          seed("snib_slice", "snib", R"({"slice":1,"gain_db":-3,"rev":true})"),
          seed("eq_band_add", "eq", R"({"type":"bell","freq":1200,"gain_db":3,"q":0.7})"),
          seed("synth_preset_save", "orvo", R"({"name":"My Bass","category":"bass"})"),
          seed("sound_favorite", "orvo", R"({"id":"preset:orvo:Reese","on":true})"),
          seed("sampled_load", "sampled", R"({"instrument":"demo-keys"})"),
          seed("synth_patch", "orvo", "42")};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace hm;
  if (size < 2) return 0;
  const std::string_view name = kCommands[data[0] % kCommands.size()];
  const std::string_view device = kDevices[data[1] % kDevices.size()];
  const JsonReadResult args = parse_command_args(fuzz::as_text(data + 2, size - 2));
  if (!args.ok()) return 0;

  const DeviceInfo* info = device_info(device);
  const DeviceRecord* record = find_device_record(device);
  std::vector<InstanceParam> params;
  for (const ParamSpec& p : info->params) params.push_back({p.name, p.default_value});
  const std::optional<std::string> state = record->default_state ? record->default_state() : std::nullopt;
  CommandContext ctx = build_command_context(device, params, state);
  const CommandResult result = run_command(name, args.value, ctx);
  if (result.is_error()) fuzz::check(!result.error_text().empty(), "an error without a text");
  if (!result.is_value()) return 0;
  result.json().dump();

  // As the shell takes an answer: the values within their rows, then the state text.
  ParamMap values = default_param_map(info->params);
  for (const auto& [key, value] : ctx.params)
    if (auto row = param_index(info->params, key); row && std::isfinite(value))
      values.insert_or_assign(key, std::clamp(value, info->params[*row].min, info->params[*row].max));
  const std::optional<std::string_view> text = ctx.state ? std::optional<std::string_view>(*ctx.state) : std::nullopt;
  fuzz::check_plays(device, values, text, "the device played a non-finite or absurd sample after a command");
  return 0;
}
