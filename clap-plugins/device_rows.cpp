#include "clap-plugins/device_rows.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "engine/catalog/catalog.h"
#include "engine/util/unicode_text.h"

namespace hm {
namespace {

using F = std::string_view;
constexpr DeviceKind kI = DeviceKind::Instrument;
constexpr DeviceKind kA = DeviceKind::AudioEffect;
constexpr DeviceKind kN = DeviceKind::NoteEffect;

constexpr F kSynthStereo[] = {"synthesizer", "stereo"};
constexpr F kCalmyr[] = {"synthesizer", "mono", "stereo"};
constexpr F kDruvon[] = {"drum-machine", "sampler", "drum", "stereo"};
constexpr F kSampler[] = {"sampler", "stereo"};
constexpr F kDrums[] = {"drum-machine", "drum", "stereo"};
constexpr F kVocoder[] = {"vocoder", "filter", "stereo"};
constexpr F kChords[] = {"chords", "utility"};
constexpr F kTune[] = {"pitch-correction", "pitch-shifter", "stereo"};
constexpr F kDistortion[] = {"distortion", "stereo"};
constexpr F kPitchShifter[] = {"pitch-shifter", "stereo"};
constexpr F kEqMixing[] = {"equalizer", "mixing", "stereo"};
constexpr F kMixingUtility[] = {"mixing", "utility", "stereo"};
constexpr F kGlitch[] = {"glitch", "stereo"};
constexpr F kCompMixing[] = {"compressor", "mixing", "stereo"};
constexpr F kGate[] = {"gate", "expander", "stereo"};
constexpr F kDeesser[] = {"de-esser", "mixing", "stereo"};
constexpr F kLimiter[] = {"limiter", "mastering", "stereo"};
constexpr F kCompMastering[] = {"compressor", "mastering", "stereo"};
constexpr F kClipper[] = {"limiter", "distortion", "stereo"};
constexpr F kTransient[] = {"transient-shaper", "stereo"};
constexpr F kUtilityMixing[] = {"utility", "mixing", "stereo"};
constexpr F kMixing[] = {"mixing", "stereo"};
constexpr F kLofi[] = {"distortion", "lo-fi", "stereo"};
constexpr F kDelay[] = {"delay", "stereo"};
constexpr F kReverb[] = {"reverb", "stereo"};
constexpr F kChorus[] = {"chorus", "stereo"};
constexpr F kPhaser[] = {"phaser", "stereo"};
constexpr F kFlanger[] = {"flanger", "stereo"};
constexpr F kTremolo[] = {"tremolo", "stereo"};
constexpr F kShimmer[] = {"reverb", "pitch-shifter", "stereo"};
constexpr F kCompressor[] = {"compressor", "stereo"};
constexpr F kShifter[] = {"frequency-shifter", "stereo"};
constexpr F kFilter[] = {"filter", "stereo"};

}  // namespace

const std::array<DeviceRow, kDeviceRowCount> DEVICE_ROWS{{
    {"orvo", "Orvo", kSynthStereo, "Instrument|Synth", kI},
    {"calmyr", "Clmy", kCalmyr, "Instrument|Synth", kI},
    {"druvon", "Drvn", kDruvon, "Instrument|Drum", kI},
    {"snib", "Snib", kSampler, "Instrument|Sampler", kI},
    {"sampled", "Smpl", kSampler, "Instrument|Sampler", kI},
    {"synth", "Bsyn", kSynthStereo, "Instrument|Synth", kI},
    {"drums", "Drum", kDrums, "Instrument|Drum", kI},
    {"vocoder", "Mrml", kVocoder, "Fx|Modulation", kA},
    {"harlune", "Hrln", kChords, "Fx|Tools", kN},
    {"tune", "Tune", kTune, "Fx|Pitch Shift", kA},
    {"voltarn", "Vltn", kDistortion, "Fx|Distortion", kA},
    {"voice", "Voic", kPitchShifter, "Fx|Pitch Shift", kA},
    {"resonance", "Rsnc", kEqMixing, "Fx|EQ", kA},
    {"rider", "Ridr", kMixingUtility, "Fx|Dynamics", kA},
    {"halftime", "HTim", kGlitch, "Fx|Modulation", kA},
    {"eq", "Pequ", kEqMixing, "Fx|EQ", kA},
    {"compressor", "Comp", kCompMixing, "Fx|Dynamics", kA},
    {"gate", "Gate", kGate, "Fx|Dynamics", kA},
    {"deesser", "DeEs", kDeesser, "Fx|Dynamics", kA},
    {"limiter", "Limt", kLimiter, "Fx|Dynamics", kA},
    {"multiband", "MbCp", kCompMastering, "Fx|Dynamics", kA},
    {"fet", "FetC", kCompMixing, "Fx|Dynamics", kA},
    {"opto", "Opto", kCompMixing, "Fx|Dynamics", kA},
    {"buscomp", "BusC", kCompMastering, "Fx|Dynamics", kA},
    {"clipper", "Clip", kClipper, "Fx|Dynamics", kA},
    {"transient", "Trns", kTransient, "Fx|Dynamics", kA},
    {"imager", "Imgr", kUtilityMixing, "Fx|Spatial", kA},
    {"tubeeq", "TbEQ", kEqMixing, "Fx|EQ", kA},
    {"bassenh", "BsEn", kMixing, "Fx|Restoration", kA},
    {"saturator", "Satu", kDistortion, "Fx|Distortion", kA},
    {"retro", "Retr", kLofi, "Fx|Distortion", kA},
    {"amp", "Ampl", kDistortion, "Fx|Distortion", kA},
    {"delay", "Dlay", kDelay, "Fx|Delay", kA},
    {"reverb", "Rvrb", kReverb, "Fx|Reverb", kA},
    {"chorus", "Chrs", kChorus, "Fx|Modulation", kA},
    {"phaser", "Phsr", kPhaser, "Fx|Modulation", kA},
    {"flanger", "Flng", kFlanger, "Fx|Modulation", kA},
    {"tremolo", "Trem", kTremolo, "Fx|Modulation", kA},
    {"shimmer", "Shmr", kShimmer, "Fx|Reverb", kA},
    {"ott", "MbSq", kCompressor, "Fx|Dynamics", kA},
    {"distortion", "Dist", kDistortion, "Fx|Distortion", kA},
    {"shifter", "FShf", kShifter, "Fx|Modulation", kA},
    {"gater", "Gatr", kGlitch, "Fx|Modulation", kA},
    {"autowah", "AWah", kFilter, "Fx|Filter", kA},
    {"pump", "Pump", kCompressor, "Fx|Dynamics", kA},
}};

std::string_view kind_main_feature(DeviceKind kind) {
  switch (kind) {
    case DeviceKind::Instrument: return "instrument";
    case DeviceKind::AudioEffect: return "audio-effect";
    case DeviceKind::NoteEffect: return "note-effect";
  }
  return "audio-effect";
}

std::string_view kind_au_type(DeviceKind kind) {
  switch (kind) {
    case DeviceKind::Instrument: return "aumu";
    case DeviceKind::AudioEffect: return "aufx";
    case DeviceKind::NoteEffect: return "aumi";
  }
  return "aufx";
}

// [any-thread]
bool row_has_sidechain(std::size_t row) {
  if (row >= DEVICE_ROWS.size() || DEVICE_ROWS[row].kind != DeviceKind::AudioEffect) return false;
  return device_takes_sidechain(DEVICE_ROWS[row].id);
}

// [any-thread]
std::optional<std::size_t> find_row(std::string_view id) {
  for (std::size_t i = 0; i < DEVICE_ROWS.size(); ++i) {
    if (DEVICE_ROWS[i].id == id) return i;
  }
  return std::nullopt;
}

// [any-thread]
bool is_valid_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    Utf8Char c = decode_utf8(text, i);
    if (c.code < 0) return false;
    i += c.length;
  }
  return true;
}

namespace {
// -1 until the first valid selection; written once under the mutex, read without it after.
std::atomic<int> g_selected{-1};
std::mutex g_select_mutex;
}  // namespace

// [any-thread]
bool select_device(const char* id) {
  if (id == nullptr) return false;
  std::string_view text(id);
  if (!is_valid_utf8(text)) return false;
  auto row = find_row(text);
  if (!row) return false;
  int wanted = static_cast<int>(*row);
  int current = g_selected.load(std::memory_order_acquire);
  if (current < 0) {
    std::lock_guard lock(g_select_mutex);
    current = g_selected.load(std::memory_order_relaxed);
    if (current < 0) {
      g_selected.store(wanted, std::memory_order_release);
      current = wanted;
    }
  }
  return current == wanted;
}

// [any-thread]
std::optional<std::size_t> selected_row() {
  int current = g_selected.load(std::memory_order_acquire);
  if (current < 0) return std::nullopt;
  return static_cast<std::size_t>(current);
}

[[noreturn]] void shell_fatal(std::string_view message) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
  std::abort();
}

}  // namespace hm
