/*
 * Cuts in two stages: one of three methods proposes regions, then a shared pass filters, ranks and
 * refines them into slices. cut_recording estimates the pitch track once and hands it to
 * cut_with_track, which uses it both to find sung notes and to give each slice its pitch.
 * Positions stay sample indices until the last loop turns them into seconds. The loudness
 * thresholds set here are fractions of the recording's peak, so they follow its level.
 */
#include "engine/dsp/snib/cutter.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "engine/util/numerics.h"

namespace hm {
namespace {

struct Region {
  std::size_t start = 0;
  std::size_t end = 0;  // exclusive
};

// Lengths in samples are taken in single precision and truncated, so they come out whole at the
// usual rates (0.03 s at 48 kHz is 1440).
std::size_t samples_of(float rate, float seconds) { return saturating_cast<std::size_t>(rate * seconds); }

float midi_of(float hz) { return 12.0f * std::log2(hz / 440.0f) + 69.0f; }

float peak_of(std::span<const float> x) {
  float peak = 0.0f;
  for (float v : x) peak = std::fmax(peak, std::fabs(v));
  // The floor keeps thresholds derived from the peak above zero, so a silent recording fails the
  // strict loudness test in cut_with_track and yields no slices.
  return std::fmax(peak, 1e-6f);
}

double sum_of_squares(std::span<const float> x, const Region& r) {
  double sum = 0.0;
  for (std::size_t i = r.start; i < r.end; ++i) sum += static_cast<double>(x[i]) * x[i];
  return sum;
}

std::vector<Region> transient_regions(std::span<const float> x, float rate, float peak) {
  std::vector<std::uint64_t> onsets = detect_onsets(x, rate, 1.0f);
  const std::size_t tail = samples_of(rate, 0.05f);
  // With no onset in the first 50 ms, sound ahead of the first one would belong to no region; the
  // first sample above 3 % of the peak then opens one.
  if (onsets.empty() || onsets.front() > tail) {
    const float loud = 0.03f * peak;
    auto first = std::find_if(x.begin(), x.end(), [&](float v) { return std::fabs(v) > loud; });
    // A soft start can trigger a transient before anything gets loud; the loud sample then lies
    // inside the first transient's region already and would start a region ending before it.
    if (first != x.end()) {
      const auto at = static_cast<std::uint64_t>(first - x.begin());
      if (onsets.empty() || at < onsets.front()) onsets.insert(onsets.begin(), at);
    }
  }
  const float audible = 0.0056f * peak;
  std::vector<Region> regions;
  for (std::size_t k = 0; k < onsets.size(); ++k) {
    const std::size_t t = std::min<std::size_t>(onsets[k], x.size());
    const std::size_t next = k + 1 < onsets.size() ? std::min<std::size_t>(onsets[k + 1], x.size()) : x.size();
    std::size_t last = t;
    // Searches backwards for the last sample above about -45 dB of the peak; i stays one past the
    // sample it tests, so the unsigned index cannot wrap. The region keeps up to 512 samples from
    // that point but never reaches past the next onset.
    for (std::size_t i = next; i > t; --i) {
      if (std::fabs(x[i - 1]) > audible) {
        last = i - 1;
        break;
      }
    }
    regions.push_back({t, std::min(last + 512, next)});
  }
  return regions;
}

std::vector<Region> grid_regions(std::size_t n, float rate, const CutOptions& o) {
  const std::size_t step = grid_step_samples(rate, o.grid, o.bpm);
  std::vector<Region> regions;
  regions.reserve(n / step + 1);
  // The step is capped at what remains, so s lands exactly on n and cannot overflow: 100 samples
  // at a step of 40 give 0-40, 40-80 and 80-100.
  for (std::size_t s = 0; s < n; s += std::min(step, n - s)) regions.push_back({s, std::min(n, s + step)});
  return regions;
}

}  // namespace

std::size_t grid_step_samples(float rate, double grid, double bpm) {
  const double cell = std::fmax(grid, 0.0625) * 60.0 / std::fmax(bpm, 20.0);
  const std::size_t length = std::max(saturating_cast<std::size_t>(static_cast<double>(rate) * cell), std::size_t{1});
  // Cells no longer than the shortest slice would all be dropped: such a grid cuts at every few of
  // its lines instead, so that every cut still falls on the grid.
  const std::size_t shortest = samples_of(rate, 0.06f);
  if (length > shortest) return length;
  // At 48 kHz the shortest slice is 2880 samples, so a cell of 1500 becomes 3000. A cell of
  // exactly 2880 becomes 5760, because cut_with_track keeps only regions strictly longer than the
  // shortest.
  return (shortest / length + 1) * length;
}

std::vector<NoteSegment> find_sung_notes(const PitchTrack& track, float rate) { return detect_notes(track, rate); }

std::size_t snap_to_zero_crossing(std::span<const float> x, std::size_t position, std::size_t window) {
  const std::size_t from = std::max<std::size_t>(position > window ? position - window : 0, 1);
  const std::size_t to = std::min(position > SIZE_MAX - window ? SIZE_MAX : position + window, x.size());
  std::optional<std::size_t> best;
  std::size_t best_distance = 0;
  for (std::size_t j = from; j < to; ++j) {
    if (!(x[j - 1] <= 0.0f && x[j] > 0.0f)) continue;
    const std::size_t d = j > position ? j - position : position - j;
    if (!best || d < best_distance) {
      best = j;
      best_distance = d;
    }
  }
  return best.value_or(position);
}

std::optional<float> slice_pitch(const PitchTrack& track, std::size_t start, std::size_t end) {
  const std::size_t hop = 256;
  const std::size_t first = start / hop;
  const std::size_t last = std::min(end / hop, track.pitches.size());
  if (first >= last) return std::nullopt;
  std::vector<float> voiced;
  for (std::size_t k = first; k < last; ++k)
    if (track.pitches[k] > 0.0f) voiced.push_back(midi_of(track.pitches[k]));
  const std::size_t frames = last - first;
  // The 30 % test stays in integers: of 11 frames, 3 voiced are too few (30 < 33) and 4 suffice
  // (40 >= 33).
  if (voiced.size() < 3 || 10 * voiced.size() < 3 * frames) return std::nullopt;
  std::sort(voiced.begin(), voiced.end());
  return voiced[voiced.size() / 2];
}

namespace {

// The cut once the pitch track is known: notes mode falling back to transients mode reuses it.
std::vector<Slice> cut_with_track(std::span<const float> x, float rate, const PitchTrack& track,
                                  const CutOptions& options, std::size_t limit) {
  limit = std::clamp<std::size_t>(limit, 1, kMaxCuts);
  const float peak = peak_of(x);

  std::vector<Region> regions;
  if (options.how == CutHow::notes) {
    const std::vector<NoteSegment> notes = find_sung_notes(track, rate);
    if (notes.size() < 3)
      return cut_with_track(x, rate, track, CutOptions{CutHow::transients, options.grid, options.bpm}, limit);
    const std::vector<std::uint64_t> onsets = detect_onsets(x, rate, 1.0f);
    const std::size_t ahead = samples_of(rate, 0.02f);
    const std::size_t pre_roll = samples_of(rate, 0.03f);
    const std::size_t tail = samples_of(rate, 0.05f);
    const std::size_t back = samples_of(rate, 0.12f);
    for (const NoteSegment& note : notes) {
      const std::uint64_t ns = note.start_sample;
      // Takes the latest onset from 120 ms before to 20 ms after the detected note start; at 48
      // kHz a note at 10000 searches 4240 to 10960. With none there, the slice starts 30 ms ahead
      // of the note.
      const std::uint64_t lo = ns > back ? ns - back : 0;
      const std::uint64_t hi = ns + ahead;
      std::optional<std::uint64_t> start;
      for (auto it = onsets.rbegin(); it != onsets.rend(); ++it) {
        if (*it <= hi && *it >= lo) {
          start = *it;
          break;
        }
      }
      std::size_t s = start ? static_cast<std::size_t>(*start) : static_cast<std::size_t>(ns > pre_roll ? ns - pre_roll : 0);
      // The 50 ms tail can run into the following note, so a start is pushed past the previous
      // region's end; a note swallowed whole is dropped by the test below.
      if (!regions.empty()) s = std::max(s, regions.back().end);
      const std::size_t e = static_cast<std::size_t>(std::min<std::uint64_t>(note.end_sample + tail, x.size()));
      if (e > s) regions.push_back({s, e});
    }
  } else if (options.how == CutHow::transients) {
    regions = transient_regions(x, rate, peak);
  } else {
    regions = grid_regions(x.size(), rate, options);
  }

  const std::size_t shortest = samples_of(rate, 0.06f);
  struct Kept {
    Region r;
    double energy;
  };
  std::vector<Kept> kept;
  for (const Region& r : regions) {
    if (!(r.start + shortest < r.end)) continue;
    const double squares = sum_of_squares(x, r);
    const double rms = std::sqrt(squares / static_cast<double>(r.end - r.start));
    // Negated so that a NaN level drops the region too.
    if (!(rms > 0.01 * peak)) continue;
    // Not divided by the length: of two equally loud regions, the longer one ranks higher.
    kept.push_back({r, std::sqrt(squares)});
  }
  if (kept.size() > limit) {
    // Ties keep their time order, so the earlier region survives the limit; the second sort puts
    // the survivors back in time order.
    std::stable_sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) { return a.energy > b.energy; });
    kept.resize(limit);
    std::sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) { return a.r.start < b.r.start; });
  }

  const std::size_t window = samples_of(rate, 0.002f);
  std::vector<Slice> out;
  out.reserve(kept.size());
  for (const Kept& k : kept) {
    // The start moves by at most 2 ms while a kept region is longer than 60 ms, so it stays ahead
    // of the end.
    const std::size_t s = snap_to_zero_crossing(x, k.r.start, window);
    Slice slice;
    slice.s = static_cast<double>(s) / static_cast<double>(rate);
    slice.e = static_cast<double>(k.r.end) / static_cast<double>(rate);
    slice.pitch = slice_pitch(track, s, k.r.end);
    out.push_back(std::move(slice));
  }
  return out;
}

}  // namespace

std::vector<Slice> cut_recording(std::span<const float> x, float rate, const CutOptions& options, std::size_t limit) {
  return cut_with_track(x, rate, estimate_pitch(x, rate), options, limit);
}

}  // namespace hm
