/*
 * Builds a playable sample kit from arithmetic alone. For each voice of a table it walks the
 * velocity layers and round robins, renders the hit once for the close mic and once for the room,
 * writes both as WAV files and gathers the matching JSON text. The manifest goes out last, once
 * every sample is written. The first failure ends the work with its message and leaves the earlier
 * files on disk.
 */
#include "engine/dsp/druvon/device/demo_kit.h"

#include <cmath>
#include <fstream>
#include <numbers>
#include <string>
#include <system_error>
#include <vector>

#include "engine/assets/audio_file.h"

namespace hm {

namespace {

struct Voice {
  const char* name;
  double seconds;
  double tone_hz;   // start of the body's pitch glide, 0 for none
  double end_hz;
  double noise;     // share of noise
  double decay;     // per second
};

// One hit: a gliding sine body and decaying noise; `variant` shifts it a little per round robin.
std::vector<float> hit(const Voice& v, double rate, int variant, double amplitude) {
  // The cast drops a partial frame; 0.25 s at 48000 Hz gives 12000 frames.
  const auto frames = static_cast<std::size_t>(v.seconds * rate);
  std::vector<float> out(frames);
  // The seed depends on the variant alone, so round robins differ from each other while a rerun
  // repeats the same noise.
  std::uint32_t seed = 0x9E3779B9u + static_cast<std::uint32_t>(variant) * 7919u;
  double phase = 0.0;
  const double detune = 1.0 + 0.01 * variant;
  for (std::size_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / rate;
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    // The top 24 bits scaled by 2^-23 run from 0 to just under 2, so the noise lies from -1 to
    // just under 1.
    const double noise = static_cast<double>(seed >> 8) * 0x1p-23 - 1.0;
    // The glide has a time constant of 1/30 s: the kick, from 160 to 50 Hz, has come down to about
    // 90 Hz after 33 ms.
    const double hz = (v.end_hz + (v.tone_hz - v.end_hz) * std::exp(-t * 30.0)) * detune;
    // Phase is summed frame by frame because the frequency moves; this keeps the sine continuous.
    phase += 2.0 * std::numbers::pi * hz / rate;
    const double body = v.tone_hz > 0.0 ? std::sin(phase) : 0.0;
    const double env = std::exp(-v.decay * t);
    out[i] = static_cast<float>(amplitude * env * ((1.0 - v.noise) * body + v.noise * noise));
  }
  return out;
}

}  // namespace

std::optional<std::string> write_demo_kit(const std::filesystem::path& folder, double rate) {
  static constexpr Voice kVoices[] = {
      {"kick", 0.9, 160, 50, 0.05, 6},     {"snare", 0.7, 220, 180, 0.6, 9}, {"hat-closed", 0.25, 0, 0, 1, 30},
      {"hat-open", 1.2, 0, 0, 1, 4},       {"tom-low", 1.0, 120, 90, 0.1, 5}, {"tom-high", 0.9, 200, 150, 0.1, 6},
      {"crash", 2.0, 0, 0, 1, 1.6},        {"ride", 2.0, 500, 480, 0.7, 1.5}};
  // Entry p belongs to entry p of kVoices, so the two lists must change together.
  static constexpr int kNotes[] = {36, 38, 42, 46, 45, 48, 49, 51};
  std::error_code ec;
  std::filesystem::create_directories(folder / "samples", ec);
  if (ec) return "cannot make " + folder.string() + ": " + ec.message();

  std::string pads;
  for (std::size_t p = 0; p < std::size(kVoices); ++p) {
    const Voice& v = kVoices[p];
    const bool kick = kNotes[p] == 36;
    const int layers = kick ? 2 : 1;
    const int rrs = kick ? 3 : 2;
    std::string layer_text;
    for (int l = 0; l < layers; ++l) {
      std::string rr_text;
      for (int r = 0; r < rrs; ++r) {
        const std::string stem = std::string(v.name) + "-v" + std::to_string(l + 1) + "-" + std::to_string(r + 1);
        const double amp = (layers == 2 && l == 0) ? 0.35 : 0.7;
        // The kick uses variants 0 to 5 over its two layers; the room adds 11, so its noise
        // differs from the close mic's.
        const std::vector<float> close = hit(v, rate, r + 3 * l, amp);
        // The room mic hears the hit later, softer and wider: a delayed copy, the channels apart.
        const std::vector<float> far = hit(v, rate, r + 3 * l + 11, amp * 0.4);
        // The 480 extra frames hold the longer delay. At 48 kHz the left channel comes 5 ms late
        // and the right 10 ms; at other rates the times change, as the delays are counted in
        // frames.
        AudioChannels room(2, std::vector<float>(far.size() + 480, 0.0f));
        for (std::size_t i = 0; i < far.size(); ++i) {
          room[0][i + 240] = far[i];
          room[1][i + 480] = far[i];
        }
        if (auto e = write_wav_file(folder / "samples" / (stem + "-close.wav"), AudioChannels{close}, rate, 24)) return e;
        if (auto e = write_wav_file(folder / "samples" / (stem + "-room.wav"), room, rate, 24)) return e;
        rr_text += std::string(r ? "," : "") + R"({"files":{"Close":"samples/)" + stem + R"(-close.wav","Room":"samples/)" +
                   stem + R"(-room.wav"}})";
      }
      const std::string vel = layers == 2 ? (l == 0 ? "[1,64]" : "[65,127]") : "[1,127]";
      layer_text += std::string(l ? "," : "") + R"({"vel":)" + vel + R"(,"rr":[)" + rr_text + "]}";
    }
    const bool hat = kNotes[p] == 42 || kNotes[p] == 46;
    pads += std::string(p ? "," : "") + R"({"note":)" + std::to_string(kNotes[p]) + R"(,"name":")" + v.name + "\"" +
            (hat ? R"(,"choke":1)" : "") + R"(,"layers":[)" + layer_text + "]}";
  }
  std::ofstream out(folder / "kit.json", std::ios::binary | std::ios::trunc);
  out << R"({"id":"demo-two-mic","name":"Demo Two-Mic","category":"acoustic","mics":["Close","Room"],)"
      << R"("mix":{"Close":{"level_db":0},"Room":{"level_db":-6}},)"
      << R"("mixes":[{"name":"Produced","mics":{"Room":{"level_db":-3}}}],"pads":[)" << pads << "]}";
  if (!out) return "cannot write " + (folder / "kit.json").string();
  return std::nullopt;
}

}  // namespace hm
