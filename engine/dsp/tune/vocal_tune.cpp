/*
 * Connects the detector, mark chain, correction and grain synth around three history rings that
 * share one sample counter and one mask. prepare sizes the rings and must precede processing;
 * apply_params turns the parameter map into settings_, the detector range and the latency, which
 * the sample loop then only reads. For each sample, process writes the rings, lets the detector
 * and marks catch up, schedules and renders grains, and advances the counter last, so that every
 * part works on the same instant. Readouts are refreshed once per block.
 */
#include "engine/dsp/tune/vocal_tune.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/dsp/tune/scales.h"
#include "engine/util/numerics.h"

namespace hm {
namespace {

// Ordered by pitch class with C at 0, because the index is used directly as the note_mask index.
constexpr std::string_view kNoteSwitches[12] = {"note_c",  "note_cs", "note_d",  "note_ds",
                                                "note_e",  "note_f",  "note_fs", "note_g",
                                                "note_gs", "note_a",  "note_as", "note_b"};

// An enum row: rounded and held to 0..hi.
std::int64_t enum_value(const ParamMap& p, std::string_view name, double fallback, std::int64_t hi) {
  return clamp_to<std::int64_t>(round_to<std::int64_t>(param_f32(p, name, fallback)), 0, hi);
}

float unit(float v) { return clamp_to(v, 0.0f, 1.0f); }

}  // namespace

VocalTune::VocalTune() : meters_(TapSet::make(4, 0)), scratch_(kScratch, 0.0f) {
  // Pitch taps show each window's last value; the input tap keeps the window's peak.
  for (std::size_t i = 0; i < 3; ++i)
    meters_.set_hold(i, -std::numeric_limits<float>::infinity(), true);
  prepare(48000.0f, 1024);
}

void VocalTune::prepare(float sample_rate, std::size_t) {
  settings_.sample_rate = sample_rate;
  std::uint64_t n = 8192;
  // At least 0.3 s of history, rounded up to a power of two so that `& mask_` can replace a
  // modulo: 48000 Hz asks for 14400 samples and gets 16384.
  const auto want = saturating_cast<std::uint64_t>(0.3f * sample_rate);
  while (n < want) n <<= 1;
  ring_left_.assign(n, 0.0f);
  ring_right_.assign(n, 0.0f);
  ring_mono_.assign(n, 0.0f);
  mask_ = n - 1;
  detector_.prepare(sample_rate);
  detector_.set_range(tune::VOICE_RANGES[1].low_hz, tune::VOICE_RANGES[1].high_hz);
  meters_.prepare(sample_rate);
  // Comes last because it derives the starting time from the new mask_.
  reset();
}

void VocalTune::apply_params(const ParamMap& p) {
  std::int64_t key = enum_value(p, "key", 0, 11);
  std::int64_t scale = enum_value(p, "scale", 0, 13);
  const auto pkey = p.find(std::string_view("_pkey"));
  // A missing or negative project key leaves the device's own key and scale in force; otherwise
  // both are replaced together, and a missing project scale counts as 2, chromatic.
  if (param_f32(p, "follow_project", 1) > 0.5f && pkey != p.end() && static_cast<float>(pkey->second) >= 0.0f) {
    key = std::min<std::int64_t>(saturating_cast<std::int64_t>(static_cast<float>(pkey->second)), 11);
    // Row 13 has no semitones: a project scale is always one of the named scales.
    scale = clamp_to<std::int64_t>(saturating_cast<std::int64_t>(param_f32(p, "_pscale", 2)), 0, 12);
  }
  TuneSettings& s = settings_;
  if (scale == static_cast<std::int64_t>(tune::kCustomScale)) {
    // The switches are absolute pitch classes: the key does not move them.
    for (std::size_t k = 0; k < 12; ++k) s.note_mask[k] = static_cast<std::uint8_t>(enum_value(p, kNoteSwitches[k], 1, 2));
  } else {
    // D major, key 2, sets bits 1, 2, 4, 6, 7, 9 and 11. Masks built this way hold only 0 and 1;
    // bypass comes from the custom switches alone.
    const std::uint16_t bits = tune::scale_mask(static_cast<std::size_t>(scale), static_cast<unsigned>(key));
    for (std::size_t k = 0; k < 12; ++k) s.note_mask[k] = (bits >> k) & 1u;
  }

  const bool hard = param_f32(p, "hard_tune", 0) > 0.5f;
  s.speed_ms = hard ? 0.0f : nan_max(param_f32(p, "speed_ms", 20), 0.0f);
  s.humanize = hard ? 0.0f : unit(param_f32(p, "humanize", 0.3));
  s.vibrato_keep = hard ? 0.0f : unit(param_f32(p, "vibrato", 1));
  s.amount = hard ? 1.0f : unit(param_f32(p, "amount", 1));
  s.tolerance = nan_max(param_f32(p, "tolerance", 0), 0.0f) / 100.0f;
  s.shift_st = param_f32(p, "transpose", 0) + param_f32(p, "fine", 0) / 100.0f;
  const float reference = clamp_to(param_f32(p, "reference_hz", 440), 400.0f, 480.0f);
  // In semitones: a 442 Hz reference raises the grid by about 0.079. The clamp above keeps the
  // logarithm's argument positive.
  s.grid_st = 12.0f * std::log2(reference / 440.0f) + param_f32(p, "detune", 0) / 100.0f;
  s.formant_ratio = std::exp2(clamp_to(param_f32(p, "formant", 0), -12.0f, 12.0f) / 12.0f);
  s.formant_follow = param_f32(p, "formant_follow", 0) > 0.5f;
  s.vib_depth = nan_max(param_f32(p, "vib_depth", 0), 0.0f);
  s.vib_rate_hz = param_f32(p, "vib_rate_hz", 5.5);
  s.vib_delay_ms = param_f32(p, "vib_delay_ms", 350);
  s.mix = unit(param_f32(p, "mix", 1));
  s.out_gain = db_to_gain(param_f32(p, "output_db", 0));
  s.midi_target = param_f32(p, "midi_target", 0) > 0.5f;
  s.range_low = param_f32(p, "range_low", 24);
  s.range_high = param_f32(p, "range_high", 108);

  const tune::VoiceRange& range = tune::VOICE_RANGES[static_cast<std::size_t>(enum_value(p, "voice", 1, 3))];
  detector_.set_range(range.low_hz, range.high_hz);

  // The look-ahead belongs to the voice range, so in mix mode a new `voice` can change the latency
  // too: mid gives 16 ms, 768 samples at 48000 Hz.
  const std::uint64_t latency =
      param_f32(p, "mode", 0) > 0.5f
          ? static_cast<std::uint64_t>(round_to<std::int64_t>(range.lookahead_ms * 0.001 * s.sample_rate))
          : 0;
  if (latency != latency_) {
    // The grains and marks sit on the old delay: stop at once, the next voice starts afresh.
    latency_ = latency;
    marks_.invalidate();
    grains_.stop_now();
  }
  // Readout 5 is written here and not in write_values, since the latency changes only with the
  // parameters.
  meters_.set().set_value(5, static_cast<float>(latency_));
}

void VocalTune::take_notes(std::span<const NoteEvent> events) {
  for (const NoteEvent& raw : events) {
    const NoteEvent e = seven_bit_data(raw);
    // Drops the channel, so notes from all channels share one set of held notes.
    const std::uint8_t kind = e.status >> 4;
    const std::uint8_t note = e.data1;
    // In MIDI a note-on with velocity 0 is a note-off, so it falls through to the next branch;
    // controllers 120 and 123 release everything.
    if (kind == 0x9 && e.data2 > 0)
      notes_.note_on(note);
    else if (kind == 0x8 || kind == 0x9)
      notes_.note_off(note);
    else if (kind == 0xB && (note == 123 || note == 120))
      notes_.release_all();
  }
}

void VocalTune::process(std::span<float> left, std::span<float> right, const ProcessContext& ctx) {
  // The block's events are all applied before its first sample, whatever their position in the
  // block.
  take_notes(ctx.events);
  const std::size_t frames = std::min(left.size(), right.size());
  float block_peak = 0.0f;
  for (std::size_t i = 0; i < frames; ++i) {
    // Copied first because render_frame overwrites left[i] and right[i] with the output.
    const float l = left[i], r = right[i], m = (l + r) * 0.5f;
    const std::uint64_t slot = now_ & mask_;
    ring_left_[slot] = l;
    ring_right_[slot] = r;
    ring_mono_[slot] = m;
    const RingView mono = view(ring_mono_);
    // Upkeep may restart the chain, so it runs before the forward search, and both run before the
    // grains read the marks. The two calls can share scratch_ because they run one after the
    // other.
    if (detector_.push(m)) marks_.mark_upkeep(mono, detector_, latency_, scratch_);
    marks_.mark_search(mono, scratch_);
    const GrainFrame frame{now_, latency_, view(ring_left_), view(ring_right_)};
    grains_.schedule_grains(frame, marks_, correction_, settings_, notes_);
    // The dry signal is delayed by the same latency as the wet one; with latency 0 this is the
    // slot just written.
    const std::uint64_t dry = (now_ - latency_) & mask_;
    grains_.render_frame(frame, settings_, ring_left_[dry], ring_right_[dry], left[i], right[i]);
    if (std::fabs(left[i]) > block_peak) block_peak = std::fabs(left[i]);
    if (std::fabs(right[i]) > block_peak) block_peak = std::fabs(right[i]);

    const bool on = grains_.active();
    const float sung = correction_.sung_out();
    meters_.push(0, on ? sung : 0.0f);
    meters_.push(1, on ? sung + correction_.shift_out() : 0.0f);
    meters_.push(2, on ? correction_.target_out() : 0.0f);
    meters_.push(3, std::fabs(m));
    ++now_;
  }
  write_values(block_peak);
}

void VocalTune::write_values(float block_peak) {
  TapSet& set = meters_.set();
  const float sung = correction_.sung_out();
  const float target = correction_.target_out();
  // The pitch readouts fall to 0 unless grains are sounding and a sung pitch is known.
  const bool active = grains_.active() && sung > 0.0f;
  set.set_value(0, active ? sung : 0.0f);
  set.set_value(1, active ? target : 0.0f);
  // Sung 60.25 against target 60 reads 25 cents; without a target it reads 0.
  set.set_value(2, active && target > 0.0f ? (sung - target) * 100.0f : 0.0f);
  set.set_value(3, active ? 1.0f : 0.0f);
  // The peak readout is never lowered here; its reader decides when to let it fall.
  if (!(set.value(4) >= block_peak)) set.set_value(4, block_peak);
  set.set_value(6, active ? correction_.correction() * 100.0f : 0.0f);
  set.set_value(7, active ? sung + correction_.shift_out() : 0.0f);
  set.set_value(8, static_cast<float>(notes_.class_bits()));
  set.set_value(9, detector_.clarity());
}

void VocalTune::reset() {
  std::fill(ring_left_.begin(), ring_left_.end(), 0.0f);
  std::fill(ring_right_.begin(), ring_right_.end(), 0.0f);
  std::fill(ring_mono_.begin(), ring_mono_.end(), 0.0f);
  // Starting four ring lengths in keeps look-backs such as now_ - latency_ from wrapping below
  // zero, and as a multiple of the length it still maps to slot 0.
  now_ = 4 * (mask_ + 1);
  detector_.reset();
  marks_.reset();
  correction_.reset();
  grains_.reset(settings_);
}

}  // namespace hm
