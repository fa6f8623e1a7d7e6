#include <string>
#include <utility>
#include <vector>

#include "engine/device/device_record.h"
#include "engine/dsp/vocoder/rows.h"
#include "engine/dsp/vocoder/vocoder.h"

namespace {

constexpr std::string_view kFeatures[] = {"vocoder", "filter", "stereo"};

// Eight held notes in midi mode keep all eight carrier voices sounding (five super saws each),
// at the default 20 bands and at the most, 32. At the defaults, noise and silence (the carrier
// finds no pitch to follow) cost the same as a sung tone (it does).
std::vector<hm::BenchCase> bench_cases() {
  std::vector<hm::NoteEvent> chord;
  for (int k = 0; k < 8; ++k) chord.push_back({0, 0x90, static_cast<std::uint8_t>(48 + 3 * k), 100, 3});
  std::vector<hm::BenchCase> out;
  for (int bands : {20, 32}) {
    hm::ParamMap p = hm::default_param_map(hm::vocoder_info.params);
    p["notes"] = 2;
    p["bands"] = bands;
    for (std::size_t block : {64u, 1024u}) {
      hm::BenchCase c = hm::bench_case("device/vocoder/8-voices/" + std::to_string(bands) + "-bands/block" +
                                           std::to_string(block),
                                       hm::vocoder_info, p, block);
      c.notes = chord;
      out.push_back(std::move(c));
    }
  }
  for (auto [signal, name] : {std::pair{hm::BenchSignal::noise, "noise"}, {hm::BenchSignal::silence, "silence"},
                              {hm::BenchSignal::sine, "sine"}}) {
    hm::BenchCase c = hm::bench_case("device/vocoder/" + std::string(name) + "/block1024", hm::vocoder_info,
                                     hm::default_param_map(hm::vocoder_info.params));
    c.signal = signal;
    out.push_back(std::move(c));
  }
  return out;
}

}  // namespace

HM_DEVICE_RECORD(vocoder) = {
    .info = &hm::vocoder_info,
    .make = hm::make_device<hm::Vocoder>,
    .catalog_position = 34,
    .plugin = {7, "Mrml", kFeatures, "Fx|Modulation", hm::DeviceKind::AudioEffect},
    .second_input = hm::SecondInput::carrier,
    .takes_notes = true,
    .takes_project_key = true,
    .editor = {.kind = hm::PanelKind::vocoder, .size = hm::EditorSize{1040, 640, 820, 500}},
    .bench = &bench_cases,
};
