#include <algorithm>
#include <cmath>

#include "engine/analysis/analysis.h"
#include "engine/util/numerics.h"

namespace hm {

namespace {

constexpr std::size_t kPitchHop = 256;
constexpr std::size_t kMaxWindow = 2048;
constexpr float kThreshold = 0.15f;

// The pitch of one frame of W samples, or 0.
float frame_pitch(std::span<const float> x, std::size_t n, std::size_t tau_min, std::size_t tau_max,
                  float sample_rate, std::vector<float>& dn) {
  float energy = 0.0f;
  for (float v : x) energy += v * v;
  if (energy / static_cast<float>(x.size()) < 1e-6f) return 0.0f;

  // Cumulative-mean normalised difference function.
  dn.assign(tau_max + 1, 1.0f);
  float running = 0.0f;
  for (std::size_t tau = 1; tau <= tau_max; ++tau) {
    float d = 0.0f;
    for (std::size_t k = 0; k < n; ++k) {
      const float diff = x[k] - x[k + tau];
      d += diff * diff;
    }
    running += d;
    dn[tau] = running > 0.0f ? d * static_cast<float>(tau) / running : 1.0f;
  }

  std::size_t tau = tau_min;
  while (tau < tau_max && !(dn[tau] < kThreshold)) ++tau;
  if (tau >= tau_max) return 0.0f;
  while (tau + 1 < tau_max && dn[tau + 1] < dn[tau]) ++tau;

  const float v = dn[tau - 1] - 2.0f * dn[tau] + dn[tau + 1];
  float shift = std::fabs(v) > 1e-9f ? (dn[tau - 1] - dn[tau + 1]) * 0.5f / v : 0.0f;
  shift = std::clamp(shift, -1.0f, 1.0f);
  return sample_rate / (static_cast<float>(tau) + shift);
}

float midi_of(float hz) { return 12.0f * std::log2(hz / 440.0f) + 69.0f; }

}  // namespace

PitchTrack estimate_pitch(std::span<const float> samples, float sample_rate) {
  PitchTrack track;
  track.hop = kPitchHop;
  const std::size_t w = std::clamp<std::size_t>(samples.size(), 2, kMaxWindow);
  const std::size_t n = w / 2;
  const std::size_t tau_min = std::max<std::size_t>(2, saturating_cast<std::size_t>(std::floor(sample_rate / 1100.0f)));
  const std::size_t tau_max =
      std::min<std::size_t>(saturating_cast<std::size_t>(std::floor(sample_rate / 65.0f)), n - 1);

  std::vector<float> raw;
  std::vector<float> dn;
  for (std::size_t start = 0; start + w <= samples.size(); start += kPitchHop)
    raw.push_back(frame_pitch(samples.subspan(start, w), n, tau_min, tau_max, sample_rate, dn));

  // Three-point median over voiced values removes single-frame octave slips.
  track.pitches = raw;
  for (std::size_t i = 1; i + 1 < raw.size(); ++i) {
    if (!(raw[i] > 0.0f)) continue;
    float m[3] = {raw[i - 1], raw[i], raw[i + 1]};
    std::sort(m, m + 3);
    track.pitches[i] = m[1];
  }
  return track;
}

std::vector<float> moving_average(std::span<const float> values, std::size_t half_width) {
  std::vector<float> out(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    const std::size_t lo = i > half_width ? i - half_width : 0;
    const std::size_t hi = std::min(i + half_width, values.size() - 1);
    float sum = 0.0f;
    for (std::size_t j = lo; j <= hi; ++j) sum += values[j];
    out[i] = sum / static_cast<float>(hi - lo + 1);
  }
  return out;
}

void push_note_segment(std::vector<NoteSegment>& notes, std::uint64_t start_frame,
                       std::span<const float> values, std::size_t min_frames,
                       std::size_t half_width, std::size_t hop) {
  const std::size_t b = values.size();
  if (b == 0 || b < min_frames) return;
  const std::size_t t = std::min<std::size_t>(b / 6, 8);
  std::vector<float> middle(values.begin() + static_cast<std::ptrdiff_t>(t),
                            values.end() - static_cast<std::ptrdiff_t>(t));
  std::sort(middle.begin(), middle.end());
  const float pitch = middle[middle.size() / 2];
  const auto note = round_to<std::int32_t>(pitch);

  const auto smooth = moving_average(values, half_width);
  const auto [lo, hi] = std::minmax_element(smooth.begin() + static_cast<std::ptrdiff_t>(t),
                                            smooth.end() - static_cast<std::ptrdiff_t>(t));
  const float range = std::max(*hi - *lo, 0.0f) * 100.0f;
  float spread = 0.0f;
  for (std::size_t i = 0; i < b; ++i) spread += (values[i] - smooth[i]) * (values[i] - smooth[i]);
  const float wobble = std::sqrt(spread / static_cast<float>(b)) * 100.0f;

  notes.push_back({hop * start_frame, hop * (start_frame + b), start_frame, start_frame + b, note, pitch,
                   (pitch - static_cast<float>(note)) * 100.0f, range, wobble});
}

std::vector<NoteSegment> detect_notes(const PitchTrack& track, float sample_rate) {
  const std::size_t hop = std::max<std::size_t>(track.hop, 1);
  const std::size_t min_frames =
      std::max<std::size_t>(saturating_cast<std::size_t>(std::floor(0.07f * sample_rate)) / hop, 3);
  const std::size_t half_width = saturating_cast<std::size_t>(std::floor(0.18f * sample_rate)) / hop / 2;

  std::vector<NoteSegment> notes;
  std::vector<float> run;
  std::uint64_t run_start = 0;
  auto close = [&] {
    if (!run.empty()) push_note_segment(notes, run_start, run, min_frames, half_width, hop);
    run.clear();
  };
  for (std::size_t i = 0; i < track.pitches.size(); ++i) {
    const float p = track.pitches[i];
    if (!(p > 0.0f)) {
      close();
      continue;
    }
    const float m = midi_of(p);
    if (!run.empty()) {
      const std::size_t k = std::min<std::size_t>(run.size(), 12);
      float mean = 0.0f;
      for (std::size_t j = run.size() - k; j < run.size(); ++j) mean += run[j];
      mean /= static_cast<float>(k);
      if (std::fabs(m - mean) < 0.8f) {
        run.push_back(m);
        continue;
      }
    }
    close();
    run_start = i;
    run.push_back(m);
  }
  close();
  return notes;
}

}  // namespace hm
