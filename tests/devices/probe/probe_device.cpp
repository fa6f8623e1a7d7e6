/*
 * Builds a stereo gain device, one command and one benchmark case, and joins them in a single
 * record that is registered while static objects are initialised. Parameters reach the audio in
 * two steps: apply_params folds the three rows into one signed factor, and process multiplies both
 * channels by it, so the audio loop never looks at the parameter map.
 */
#include "tests/devices/probe/probe_device.h"

#include <cmath>
#include <string>
#include <vector>

#include "engine/catalog/catalog.h"
#include "engine/commands/command.h"
#include "engine/dsp/tap/tap.h"

namespace {

constexpr hm::ParamSpec kRows[] = {
    {"gain_db", "dB", "gain of both channels", -24, 24, 0},
    {"polarity", "enum", "0 normal, 1 inverted", 0, 1, 0},
    {"mute", "bool", "silence", 0, 1, 0},
};

const hm::DeviceInfo kProbeInfo{"probe", "Probe", "A test device: gain and polarity.", kRows, false};

class Probe final : public hm::Device {
 public:
  void prepare(float sample_rate, std::size_t) override { taps_.prepare(sample_rate); }
  void apply_params(const hm::ParamMap& p) override {
    // Decibels become a linear factor: -6 dB gives about 0.501, and 0 dB or a missing row gives 1.
    // Mute is applied last, so it overrides both gain and polarity.
    gain_ = static_cast<float>(std::pow(10.0, hm::param_or(p, "gain_db", 0) / 20.0));
    if (hm::param_or(p, "polarity", 0) >= 0.5) gain_ = -gain_;
    if (hm::param_or(p, "mute", 0) >= 0.5) gain_ = 0.0f;
  }
  void process(std::span<float> l, std::span<float> r, const hm::ProcessContext&) override {
    for (float& x : l) x *= gain_;
    for (float& x : r) x *= gain_;
  }
  void reset() override {}
  std::shared_ptr<hm::TapSet> meters() override { return taps_.shared(); }

 private:
  // Unity until apply_params runs, so audio passes unchanged.
  float gain_ = 1.0f;
  hm::TapWriter taps_ = hm::TapSet::make(0, 0);
};

// Answers "probe_ping" for its own device.
hm::CommandResult probe_command(std::string_view name, const hm::Json&, hm::CommandContext& ctx) {
  // Name and device must both match; anything else is reported as not handled rather than as an
  // error.
  if (name != "probe_ping" || ctx.device != "probe") return hm::CommandResult::not_handled();
  return hm::CommandResult::value(hm::Json{{"pong", true}});
}

std::vector<hm::BenchCase> bench_cases() {
  hm::ParamMap p = hm::default_param_map(kProbeInfo.params);
  p["gain_db"] = -6;
  return {hm::bench_case("device/probe/quieter/block1024", kProbeInfo, p)};
}

}  // namespace

HM_DEVICE_RECORD(probe) = {
    .info = &kProbeInfo,
    .make = hm::make_device<Probe>,
    .catalog_position = 1000,
    .catalog_kept_apart = true,
    .editor = {.kind = hm::PanelKind::effect},
    .commands = &probe_command,
    .command_order = 100,
    .bench = &bench_cases,
};

namespace {
// Outside the engine's folders the build does not list the record: it joins when this file loads.
[[maybe_unused]] const bool kRegistered = hm::register_device_record(hm_device_record_probe);
}  // namespace
