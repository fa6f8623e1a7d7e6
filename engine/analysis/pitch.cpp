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

// A frame whose samples past the last one any lag reaches hold this many times the energy of
// the rest is transformed without them: the transform's rounding grows with all it is given.
constexpr double kUnreachedEnergyRatio = 1e3;
// A frame given to the transform with this many times the energy of its first half is correlated
// in double precision: the single-precision rounding of its loud samples would otherwise be felt at
// the lags that reach none of them.
constexpr double kSingleTransformRatio = 1e6;
// An offset further than this many times the spread from the mean of the samples the lags reach
// (as energies) is taken afresh: past it the offset would leave most of the energy it should take.
constexpr double kOffsetMoveRatio = 4.0;
// Sums carried through frames this many times louder, all told, than the frame under analysis
// are begun afresh: their rounding would show in it.
constexpr double kCarriedEnergyRatio = 1e6;

// Running sums of squares over the frame under analysis less a constant, its offset: sums()[i] is
// the energy about the offset of the frame's first i samples. The difference function is unchanged
// by a constant taken from the whole frame, while the transform's rounding grows with the energy it
// is given, which an offset would dominate. The sums are carried from each frame to the next (only
// the samples the hop brings in are added) and begun afresh when the mean of the samples the lags
// reach has moved well away from the offset for their spread about it, or when what was carried is
// so much louder than the frame that its rounding would show (after a burst). The offset is then
// the mean of the frame's first half: every lag reaches all of it, and a burst later in the frame
// leaves it be. Samples that are not finite count 0 here and mark the frames that hold them.
class FrameSquares {
 public:
  // `reach`: the samples any lag reaches, the first n + tau_max.
  FrameSquares(std::size_t w, std::size_t reach)
      : w_(w), n_(w / 2), reach_(reach), sums_(w + 1, 0.0), hop_sums_(w % kPitchHop == 0 ? w / kPitchHop : 0) {}

  // The next frame: the first one, or the one a hop after the last.
  void next(std::span<const float> frame, bool first) {
    // The sums of the samples as they are serve only to pick and check the offset and for the
    // frame's energy as it is, where single precision is ample. In a run of frames each hop of
    // samples is summed once, as it comes in.
    double head_sum = 0.0, reached_sum = 0.0;
    if (hop_sums_.empty()) {
      head_sum = sum_of(frame.first(n_));
      reached_sum = head_sum + sum_of(frame.subspan(n_, reach_ - n_));
      sum_ = reached_sum + sum_of(frame.subspan(reach_));
    } else {
      const std::size_t hops = hop_sums_.size();
      if (first)
        for (std::size_t j = 0; j < hops; ++j) hop_sums_[j] = hop_sum(frame.data() + j * kPitchHop);
      else
        hop_sums_[(first_hop_++) % hops] = hop_sum(frame.data() + w_ - kPitchHop);
      sum_ = 0.0;
      for (std::size_t j = 0; j < hops; ++j) {
        if (j == n_ / kPitchHop) head_sum = sum_;
        if (j == reach_ / kPitchHop) reached_sum = sum_;
        sum_ += hop_sums_[(first_hop_ + j) % hops];
      }
      const std::size_t whole = reach_ / kPitchHop * kPitchHop;
      reached_sum += sum_of(frame.subspan(whole, reach_ - whole));
    }
    const double mean = head_sum / static_cast<double>(n_);
    const double reached_mean = reached_sum / static_cast<double>(reach_);

    if (first) {
      begin(frame, std::isfinite(mean) ? static_cast<float>(mean) : 0.0f);
      return;
    }
    const double base = sums_[kPitchHop];
    for (std::size_t i = 0; i + kPitchHop <= w_; ++i) sums_[i] = sums_[i + kPitchHop] - base;
    bad_end_ = bad_end_ > kPitchHop ? bad_end_ - kPitchHop : 0;
    add(frame, w_ - kPitchHop);
    carried_ += sums_[w_];

    const double moved = (reached_mean - offset_) * (reached_mean - offset_) * static_cast<double>(reach_);
    const double spread = sums_[reach_] - moved;
    const bool stale = moved > kOffsetMoveRatio * spread || carried_ > kCarriedEnergyRatio * sums_[w_];
    if (stale && std::isfinite(mean) && std::isfinite(reached_mean)) begin(frame, static_cast<float>(mean));
  }

  const double* sums() const { return sums_.data(); }
  float offset() const { return offset_; }
  // The energy of the frame's samples as they are.
  double total() const {
    const double c = offset_;
    return std::max(sums_[w_] + c * (2.0 * sum_ - static_cast<double>(w_) * c), 0.0);
  }
  bool finite() const { return bad_end_ == 0; }

 private:
  // Eight lanes side by side so the loop vectorises.
  static float sum_of(std::span<const float> x) {
    float lane[8] = {};
    std::size_t i = 0;
    for (; i + 8 <= x.size(); i += 8)
      for (std::size_t l = 0; l < 8; ++l) lane[l] += x[i + l];
    for (; i < x.size(); ++i) lane[0] += x[i];
    return ((lane[0] + lane[1]) + (lane[2] + lane[3])) + ((lane[4] + lane[5]) + (lane[6] + lane[7]));
  }
  static float hop_sum(const float* x) {
    static_assert(kPitchHop % 8 == 0);
    float lane[8] = {};
    for (std::size_t i = 0; i < kPitchHop; i += 8)
      for (std::size_t l = 0; l < 8; ++l) lane[l] += x[i + l];
    return ((lane[0] + lane[1]) + (lane[2] + lane[3])) + ((lane[4] + lane[5]) + (lane[6] + lane[7]));
  }

  void begin(std::span<const float> frame, float offset) {
    offset_ = offset;
    bad_end_ = 0;
    add(frame, 0);
    carried_ = sums_[w_];
  }

  void add(std::span<const float> frame, std::size_t from) {
    for (std::size_t i = from; i < w_; ++i) {
      const float v = frame[i];
      const bool finite = std::isfinite(v);
      const double y = v - offset_;  // as the transform is given it
      sums_[i + 1] = sums_[i] + (finite ? y * y : 0.0);
      if (!finite) bad_end_ = i + 1;
    }
  }

  std::size_t w_;
  std::size_t n_;
  std::size_t reach_;
  std::vector<double> sums_;
  std::vector<float> hop_sums_;  // a ring over the frame's hops, the first at first_hop_
  std::size_t first_hop_ = 0;
  float offset_ = 0.0f;
  double sum_ = 0.0;      // of the frame's samples as they are
  double carried_ = 0.0;  // the frames' energies since the sums were begun
  std::size_t bad_end_ = 0;  // one past the frame's last sample that is not finite; 0 for none
};

// The difference function d(tau) = sum over k < n of (x[k] - x[k + tau])^2 of one frame of W
// samples, for tau = 1 .. tau_max, taken on the frame less its offset (y). Expanded as
// sum y[k]^2 + sum y[k + tau]^2 - 2 sum y[k] y[k + tau], the energies come from the running sums
// and the cross term from one correlation through the FFT, so a frame costs W log W instead of W
// times tau_max. In a run of full frames a frame's second half is the first half of the frame
// n / hop later, so each half is transformed once (again only when the offset has changed) and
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
    const double* sums = squares.sums();
    const float offset = squares.offset();
    const std::size_t reach = n_ + tau_max_;
    const double reached = sums[reach];
    const double head_energy = sums[n_];
    const double scale = 2.0 / static_cast<double>(size_);
    auto finish = [&](const auto* c) {
      for (std::size_t tau = 1; tau <= tau_max_; ++tau) {
        const double v = head_energy + (sums[tau + n_] - sums[tau]) - scale * static_cast<double>(c[tau]);
        d[tau] = static_cast<float>(std::max(v, 0.0));  // a sum of squares, whatever the rounding
      }
    };
    const bool halves = halves_recur_ && sums[x.size()] - reached <= kUnreachedEnergyRatio * reached;
    if ((halves ? sums[x.size()] : reached) > kSingleTransformRatio * head_energy && head_energy > 0.0) {
      finish(precise_correlation(x.first(reach), offset));
      return;
    }
    const Complex* head = half_spectrum(k, x.first(n_), offset).data();
    if (halves) {
      // Shifting by n = W / 2 turns bin j by (-1)^j.
      const Complex* tail = half_spectrum(k + n_ / kPitchHop, x.subspan(n_, n_), offset).data();
      for (std::size_t j = 0; j < bins; ++j) {
        const Complex t = j % 2 == 0 ? tail[j] : -tail[j];
        product_[j] = cross(head[j], head[j] + t);
      }
    } else {
      // The frame up to the last sample any lag reaches, transformed whole.
      std::fill(padded_.begin(), padded_.end(), 0.0f);
      for (std::size_t i = 0; i < reach; ++i) padded_[i] = x[i] - offset;
      forward_->forward(padded_, frame_bins_);
      for (std::size_t j = 0; j < bins; ++j) product_[j] = cross(head[j], frame_bins_[j]);
    }
    inverse_->inverse(product_, correlation_);
    finish(correlation_.data());
  }

 private:
  struct Half {
    std::size_t block = SIZE_MAX;  // the frame whose first half this is
    float offset = 0.0f;           // taken from each sample before the transform
    FftBuffer<Complex> bins;
  };

  // conj(a) b, written out: the library's complex product checks for infinities on every call.
  static Complex cross(Complex a, Complex b) {
    return {a.real() * b.real() + a.imag() * b.imag(), a.real() * b.imag() - a.imag() * b.real()};
  }

  // The correlation of the first half of `reach` with the whole of it, both less the offset and
  // zero-padded, times the transform size, in double precision. Each has a transform of its own:
  // one transform of both would leave the rounding of the loud one in the other's spectrum.
  const double* precise_correlation(std::span<const float> reach, float offset) {
    if (!precise_forward_) {
      precise_forward_ = DoubleFftPlan::complex(size_, FftDirection::forward);
      precise_inverse_ = DoubleFftPlan::complex(size_, FftDirection::inverse);
      precise_in_.resize(size_);
      precise_head_.resize(size_);
      precise_whole_.resize(size_);
      precise_correlation_.resize(size_);
    }
    for (std::size_t i = 0; i < size_; ++i)
      precise_in_[i] = i < reach.size() ? static_cast<double>(reach[i] - offset) : 0.0;
    precise_forward_->execute(precise_in_, precise_whole_);
    for (std::size_t i = n_; i < size_; ++i) precise_in_[i] = 0.0;
    precise_forward_->execute(precise_in_, precise_head_);
    for (std::size_t j = 0; j < size_; ++j) {
      const ComplexD a = precise_head_[j], b = precise_whole_[j];
      precise_in_[j] = {a.real() * b.real() + a.imag() * b.imag(), a.real() * b.imag() - a.imag() * b.real()};
    }
    precise_inverse_->execute(precise_in_, precise_whole_);
    for (std::size_t i = 0; i < size_; ++i) precise_correlation_[i] = precise_whole_[i].real();
    return precise_correlation_.data();
  }

  // The spectrum of n samples less the offset, zero-padded, that are the first half of frame `block`.
  const FftBuffer<Complex>& half_spectrum(std::size_t block, std::span<const float> part, float offset) {
    Half& h = halves_[block % halves_.size()];
    if (h.block != block || h.offset != offset) {
      std::fill(padded_.begin(), padded_.end(), 0.0f);
      for (std::size_t i = 0; i < part.size(); ++i) padded_[i] = part[i] - offset;
      forward_->forward(padded_, h.bins);
      h.block = block;
      h.offset = offset;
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
  // Made when a frame first needs them.
  std::shared_ptr<const DoubleFftPlan> precise_forward_;
  std::shared_ptr<const DoubleFftPlan> precise_inverse_;
  FftBuffer<ComplexD> precise_in_;
  FftBuffer<ComplexD> precise_head_;
  FftBuffer<ComplexD> precise_whole_;
  std::vector<double> precise_correlation_;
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
    FrameSquares squares(w, n + tau_max);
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
