#include <stdlib.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>

#include "engine/assets/audio_file.h"
#include "engine/commands/snib.h"
#include "engine/device/device_record.h"
#include "engine/dsp/snib/recordings.h"
#include "engine/dsp/snib/rows.h"
#include "engine/dsp/snib/snib.h"
#include "engine/dsp/snib/snib_state.h"

namespace {

constexpr std::string_view kFeatures[] = {"sampler", "stereo"};

// [main-thread] eight sung-like cuts of a recording written for the benchmark: a harmonic tone
// with vibrato, 44.1 kHz stereo (so every voice resamples), each cut 1.5 s and looped while held.
// The recording goes to the saved-recordings folder: the one QUORVANE_SNIBS_DIR names, else a
// folder of the case's own in the temporary folder, which the variable then names; none when it
// cannot be written.
std::optional<std::string> bench_state() {
  namespace fs = std::filesystem;
  if (!std::getenv("QUORVANE_SNIBS_DIR"))
    setenv("QUORVANE_SNIBS_DIR", (fs::temp_directory_path() / "hushmere-bench-snib").c_str(), 1);
  const fs::path file = hm::saved_slices_dir() / "bench_voice.wav";
  constexpr double kRate = 44100.0;
  constexpr std::size_t kCuts = 8;
  constexpr double kCut = 1.5;
  const auto frames = static_cast<std::size_t>(kRate * kCut * kCuts);
  hm::AudioChannels ch(2, std::vector<float>(frames));
  double phase = 0.0;
  for (std::size_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double hz = 220.0 * std::exp2((static_cast<int>(t / kCut) % 5) / 12.0 + 0.02 * std::sin(2 * std::numbers::pi * 5.5 * t));
    phase += hz / kRate;
    double v = 0.0;
    for (int h = 1; h <= 6; ++h) v += std::sin(2 * std::numbers::pi * h * phase) / h;
    ch[0][i] = static_cast<float>(0.3 * v);
    ch[1][i] = static_cast<float>(0.28 * v);
  }
  if (hm::write_wav_file(file, ch, kRate, 24)) return std::nullopt;
  hm::SnibState st;
  st.source = file.string();
  st.from = "bench";
  st.how = "grid";
  for (std::size_t i = 0; i < kCuts; ++i)
    st.slices.push_back({kCut * i, kCut * (i + 1), 57.0f + static_cast<float>(i % 5), 0.0f, 0.0f, false, ""});
  return hm::write_snib_state(st);
}

// [main-thread] eight voices held on the eight pads, at the defaults and with every stage on.
std::vector<hm::BenchCase> bench_cases() {
  std::vector<hm::BenchCase> out;
  const std::optional<std::string> state = bench_state();
  if (!state) return out;
  std::vector<hm::NoteEvent> notes;
  for (std::uint8_t k = 0; k < 8; ++k) notes.push_back({0, 0x90, static_cast<std::uint8_t>(36 + k), 100, 3});
  const auto& info = hm::snib_info;
  const std::size_t first = out.size();
  hm::add_bench_blocks(out, "device/snib/8voices", info, hm::bench_params(info, {{"play", 2}}));
  hm::add_bench_blocks(out, "device/snib/8voices_all_stages", info,
                       hm::bench_params(info, {{"play", 2}, {"filter", 1}, {"wobble", 0.6}, {"drive", 0.5},
                                               {"crush", 0.3}, {"squash", 0.6}, {"delay", 0.4},
                                               {"reverb", 0.4}}));
  for (std::size_t i = first; i < out.size(); ++i) {
    out[i].notes = notes;
    out[i].playing = true;
    out[i].state = state;
  }
  return out;
}

}  // namespace

HM_DEVICE_RECORD(snib) = {
    .info = &hm::snib_info,
    .make = hm::make_device<hm::SnibDevice>,
    .catalog_position = 19,
    .plugin = {3, "Snib", kFeatures, "Instrument|Sampler", hm::DeviceKind::Instrument},
    .keeps_state = true,
    .editor = {.kind = hm::PanelKind::snib, .size = hm::EditorSize{1280, 800, 1140, 700}},
    .commands = &hm::run_snib_command,
    .command_order = 2,
    .bench = &bench_cases,
};
