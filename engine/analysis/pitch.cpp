#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/analysis/analysis.h"
#include "engine/dsp/fft/fft.h"
#include "engine/util/numerics.h"

namespace hm {

namespace {

constexpr std::size_t kPitchHop = 256;
constexpr std::size_t kMaxWindow = 2048;
constexpr float kThreshold = 0.15f;
// Above this frame energy the transform's products could overflow where the plain sums do not.
constexpr double kLargestTransformedEnergy = 1e30;

// Running sums of squares over the frame under analysis, carried from each frame to the next
// (only the samples the hop brings in are added): sums()[i] is the energy of the frame's first i
// samples. Samples that are not finite count 0 here and mark the frames that hold them.
class FrameSquares {
 public:
  explicit FrameSquares(std::size_t w) : w_(w), sums_(w + 1, 0.0) {}

  // The next frame: the first one, or the one a hop after the last.
  void next(std::span<const float> frame, bool first) {
    std::size_t from = 0;
    if (!first) {
      const double base = sums_[kPitchHop];
      for (std::size_t i = 0; i + kPitchHop <= w_; ++i) sums_[i] = sums_[i + kPitchHop] - base;
      from = w_ - kPitchHop;
      bad_end_ = bad_end_ > kPitchHop ? bad_end_ - kPitchHop : 0;
    }
    for (std::size_t i = from; i < w_; ++i) {
      const float v = frame[i];
      const bool finite = std::isfinite(v);
      sums_[i + 1] = sums_[i] + (finite ? static_cast<double>(v) * v : 0.0);
      if (!finite) bad_end_ = i + 1;
    }
  }

  const double* sums() const { return sums_.data(); }
  double total() const { return sums_[w_]; }
  bool finite() const { return bad_end_ == 0; }

 private:
  std::size_t w_;
  std::vector<double> sums_;
  std::size_t bad_end_ = 0;  // one past the frame's last sample that is not finite; 0 for none
};

// The difference function d(tau) = sum over k < n of (x[k] - x[k + tau])^2 of one frame of W
// samples, for tau = 1 .. tau_max. Expanded as sum x[k]^2 + sum x[k + tau]^2 - 2 sum x[k] x[k + tau],
// the energies come from the running sums and the cross term from one correlation through the
// FFT, so a frame costs W log W instead of W times tau_max. In a run of full frames a frame's
// second half is the first half of the frame n / hop later, so each half is transformed once and
// the frame's own spectrum is put together from its two halves.
class DifferenceFunction {
 public:
  DifferenceFunction(std::size_t w, std::size_t tau_max)
      : n_(w / 2),
        tau_max_(tau_max),
        size_(std::bit_ceil(w)),
        halves_recur_(size_ == w && w == 2 * n_ && n_ % kPitchHop == 0),
        forward_(RealFftPlan::make(size_, FftDirection::forward)),
        inverse_(RealFftPlan::make(size_, FftDirection::inverse)),
        padded_(size_, 0.0f),
        correlation_(size_),
        frame_bins_(forward_->bins()),
        product_(forward_->bins()),
        halves_(halves_recur_ ? n_ / kPitchHop + 1 : 1) {
    for (auto& h : halves_) h.bins.resize(forward_->bins());
  }

  // d[tau] for tau = 1 .. tau_max (d[0] is left alone) of frame k, x, all of whose samples are
  // finite, with its running sums of squares.
  void compute(std::size_t k, std::span<const float> x, const FrameSquares& squares, std::vector<float>& d) {
    const std::size_t bins = product_.size();
    if (halves_recur_) {
      // Shifting by n = W / 2 turns bin j by (-1)^j.
      const Complex* head = half_spectrum(k, x.first(n_)).data();
      const Complex* tail = half_spectrum(k + n_ / kPitchHop, x.subspan(n_, n_)).data();
      for (std::size_t j = 0; j < bins; ++j) {
        const Complex t = j % 2 == 0 ? tail[j] : -tail[j];
        product_[j] = cross(head[j], head[j] + t);
      }
    } else {
      const Complex* head = half_spectrum(k, x.first(n_)).data();
      std::fill(padded_.begin(), padded_.end(), 0.0f);
      std::copy(x.begin(), x.end(), padded_.begin());
      forward_->forward(padded_, frame_bins_);
      for (std::size_t j = 0; j < bins; ++j) product_[j] = cross(head[j], frame_bins_[j]);
    }
    inverse_->inverse(product_, correlation_);

    const double* sums = squares.sums();
    const float* c = correlation_.data();
    const double head_energy = sums[n_];
    const double scale = 2.0 / static_cast<double>(size_);
    for (std::size_t tau = 1; tau <= tau_max_; ++tau) {
      const double v = head_energy + (sums[tau + n_] - sums[tau]) - scale * static_cast<double>(c[tau]);
      d[tau] = static_cast<float>(std::max(v, 0.0));  // a sum of squares, whatever the rounding
    }
  }

 private:
  struct Half {
    std::size_t block = SIZE_MAX;  // the frame whose first half this is
    FftBuffer<Complex> bins;
  };

  // conj(a) b, written out: the library's complex product checks for infinities on every call.
  static Complex cross(Complex a, Complex b) {
    return {a.real() * b.real() + a.imag() * b.imag(), a.real() * b.imag() - a.imag() * b.real()};
  }

  // The spectrum of n samples, zero-padded, that are the first half of frame `block`.
  const FftBuffer<Complex>& half_spectrum(std::size_t block, std::span<const float> part) {
    Half& h = halves_[block % halves_.size()];
    if (h.block != block) {
      std::fill(padded_.begin(), padded_.end(), 0.0f);
      std::copy(part.begin(), part.end(), padded_.begin());
      forward_->forward(padded_, h.bins);
      h.block = block;
    }
    return h.bins;
  }

  std::size_t n_;
  std::size_t tau_max_;
  std::size_t size_;
  bool halves_recur_;
  std::shared_ptr<const RealFftPlan> forward_;
  std::shared_ptr<const RealFftPlan> inverse_;
  FftBuffer<float> padded_;
  FftBuffer<float> correlation_;
  FftBuffer<Complex> frame_bins_;
  FftBuffer<Complex> product_;
  std::vector<Half> halves_;  // a ring over the frames from this one to the one n / hop later
};

// The plain sums, for a frame the transform would not carry: one holding samples that are not
// finite or so large that the transform's products overflow.
void direct_difference(std::span<const float> x, std::size_t n, std::size_t tau_max, std::vector<float>& d) {
  // A sample that is not finite in the first half makes every d(tau) infinite or not a number.
  if (std::any_of(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(n), [](float v) { return !std::isfinite(v); })) {
    std::fill(d.begin() + 1, d.end(), NAN);
    return;
  }
  for (std::size_t tau = 1; tau <= tau_max; ++tau) {
    float sum = 0.0f;
    for (std::size_t k = 0; k < n; ++k) {
      const float diff = x[k] - x[k + tau];
      sum += diff * diff;
    }
    d[tau] = sum;
  }
}

// The pitch of frame k, x, of W samples, or 0.
float frame_pitch(std::size_t k, std::span<const float> x, std::size_t n, std::size_t tau_min, std::size_t tau_max,
                  float sample_rate, const FrameSquares& squares, DifferenceFunction& difference,
                  std::vector<float>& dn) {
  // A frame holding a sample that is not finite has no energy to call silent.
  const double energy = squares.total();
  if (squares.finite() && energy / static_cast<double>(x.size()) < 1e-6) return 0.0f;

  dn.assign(tau_max + 1, 1.0f);
  if (squares.finite() && energy <= kLargestTransformedEnergy)
    difference.compute(k, x, squares, dn);
  else
    direct_difference(x, n, tau_max, dn);

  // Cumulative-mean normalisation, in place.
  float running = 0.0f;
  for (std::size_t tau = 1; tau <= tau_max; ++tau) {
    const float d = dn[tau];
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
  if (samples.size() >= w) raw.assign((samples.size() - w) / kPitchHop + 1, 0.0f);
  // With no lag to search every frame is unvoiced.
  if (tau_min < tau_max && !raw.empty()) {
    FrameSquares squares(w);
    DifferenceFunction difference(w, tau_max);
    std::vector<float> dn;
    for (std::size_t k = 0; k < raw.size(); ++k) {
      const auto frame = samples.subspan(k * kPitchHop, w);
      squares.next(frame, k == 0);
      raw[k] = frame_pitch(k, frame, n, tau_min, tau_max, sample_rate, squares, difference, dn);
    }
  }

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
