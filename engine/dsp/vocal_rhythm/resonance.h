#pragma once
// Sothren (device id "resonance"): a short-time spectral processor that finds the bins
// sticking out of a smoothed spectrum inside a focus range and pulls only those down.
// Stereo frames of N samples (1024, or 2048 above 60 kHz) every N / 4 samples; both
// channels share one complex transform each way; the signal path delays by exactly N.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "engine/device/device.h"
#include "engine/dsp/fft/fft.h"
#include "engine/dsp/tap/tap.h"

namespace hm {

// What apply_params keeps, already narrowed and limited, plus the per-frame coefficients.
struct SothrenSettings {
  float sample_rate = 48000.0f;
  float depth_db = 6.0f;
  float sharpness = 0.6f;
  float threshold_db = 5.0f;
  float low_hz = 200.0f;
  float high_hz = 16000.0f;
  float attack_ms = 5.0f;
  float release_ms = 120.0f;
  float attack_coef = 0.0f;
  float release_coef = 0.0f;
  float power_coef = 0.0f;
  float mix = 1.0f;
  float out_gain_target = 1.0f;
  float out_gain_coef = 0.0f;
  bool delta = false;
  std::uint8_t stereo = 0;  // 0 linked, 1 mid/side, 2 mid only, 3 side only
};

class SothrenDevice final : public Device {
 public:
  static constexpr std::size_t kDisplayBands = 128;
  using Band = std::pair<std::uint16_t, std::uint16_t>;  // first and last bin, inclusive

  // [main-thread] ready at 48000 Hz with the catalog defaults.
  SothrenDevice();
  SothrenDevice(const SothrenDevice&) = delete;  // level_db_ points into its own table
  SothrenDevice& operator=(const SothrenDevice&) = delete;
  // [main-thread] the registry's maker for "resonance".
  static DeviceBox create();

  // [main-thread] the only place besides construction that allocates.
  void prepare(float sample_rate, std::size_t max_block) override;
  // [main-thread] first time, [audio-thread, no alloc] afterwards
  void apply_params(const ParamMap& params) override;
  // [audio-thread, no alloc]
  void process(std::span<float> left, std::span<float> right, const ProcessContext& ctx) override;
  // [audio-thread, no alloc]
  void reset() override;
  // [audio-thread, no alloc] one frame: the delay of the signal path.
  std::uint32_t latency() const override { return static_cast<std::uint32_t>(frame_size_); }
  // [main-thread]
  std::shared_ptr<TapSet> meters() override { return taps_; }

  // [any-thread, no alloc] rebuilds focus_weight and cut_width from sharpness and the focus range.
  void compute_band_tables();
  // [audio-thread, no alloc] updates reduction_db[row] from power[row]; row is 0 or 1.
  void compute_reduction(std::size_t row);

  std::size_t frame_size() const { return frame_size_; }
  std::size_t hop() const { return hop_; }
  std::size_t bins() const { return frame_size_ / 2 + 1; }
  const SothrenSettings& settings() const { return s_; }
  float out_gain() const { return out_gain_; }
  std::span<const float> focus_weight() const { return focus_weight_; }
  std::span<const std::uint16_t> cut_width() const { return cut_width_; }
  std::span<const std::uint16_t> smooth_width() const { return smooth_width_; }
  std::span<const Band> display_bands() const { return display_bands_; }
  std::span<const float> reduction_db(std::size_t row) const { return reduction_db_[row]; }
  // The smoothed power rows; writable so the detection can be driven with a chosen spectrum.
  std::span<float> power(std::size_t row) { return power_[row]; }

  // The moving average's windows eight bins at a time: neither end moves by more than two bins
  // from one bin to the next, so each group's ends lie within sixteen prefix entries of its
  // first, read as two vectors and sorted into place lane by lane.
  struct WindowGroup {
    std::int32_t to_first, from_first;
    std::int32_t to_lane[8], from_lane[8];
  };

 private:
  // The sample loop of process: meters, input into the frame, output a frame late.
  void stream(std::span<float> left, std::span<float> right);
  void frame_step();
  void split_and_smooth_power();
  void compute_gains(std::size_t row);
  void rebuild_spectrum();
  void overlap_add();
  float write_band_tap();
  void plan_windows();
  void compute_envelope();
  void moving_average(std::span<const float> src);
  void spread_cuts();
  void update_time_coefs();

  std::shared_ptr<const FftPlan> fft_forward_;
  std::shared_ptr<const FftPlan> fft_inverse_;

  // input_ and overlap_ are twice a frame long: the frame slides along them a hop at a time,
  // at `slide_`, and moves back to the start only when it reaches the end, so that the hop
  // does not shift a whole frame every time.
  std::array<std::vector<float>, 2> input_, ready_, overlap_;
  std::size_t slide_ = 0;
  // The windowed frame (both channels packed) and its spectrum: the transforms run from one
  // to the other, since the library's in-place algorithms allocate on every call.
  FftBuffer<Complex> frame_, spectrum_;
  std::vector<Complex> mirror_;  // bins N - j of the spectrum in the order of j
  std::vector<float> window_;

  std::array<std::vector<float>, 2> power_, reduction_db_;
  // Scratch rows, overwritten every frame.
  std::vector<float> average_db_, envelope_db_, target_db_, spread_db_, prefix_;
  std::array<std::vector<float>, 2> gain_;
  // Window maxima of level_db over 1, 2, 4 ... bins, one row each; row 0 is level_db itself.
  std::vector<float> range_max_;
  std::span<float> level_db_;
  // Per bin, the two table entries whose larger is the envelope window's maximum.
  std::vector<std::uint32_t> envelope_at_[2];
  // Bins begin..end - 1 take their two entries at j + d0 and j + d1.
  struct EnvelopeRun {
    std::size_t begin, end;
    std::ptrdiff_t d0, d1;
  };
  std::vector<EnvelopeRun> envelope_runs_;
  // Per bin, the moving average's window as prefix indices and its length.
  std::vector<std::uint32_t> average_from_, average_to_;
  std::vector<float> average_count_;
  std::vector<WindowGroup> window_groups_;  // empty when some group reaches further
  // The dips of the spreading for every cut width c, 1 - (o / (c + 1))^2 for o from -c to c,
  // centred at c^2 + c - 1.
  static constexpr std::size_t kMaxCutWidth = 160;  // bins either side of a cut, at most
  static constexpr std::size_t kPrefixSlack = 16;   // entries past the prefix sums that a group may read
  std::vector<float> dips_;

  std::vector<float> focus_weight_;
  std::vector<std::uint16_t> smooth_width_, cut_width_;
  std::vector<Band> display_bands_;

  std::shared_ptr<TapSet> taps_;

  std::size_t frame_size_ = 0, hop_ = 0, fill_ = 0;
  SothrenSettings s_;
  float out_gain_ = 1.0f;
};

// [main-thread] 128 log-spaced bands from 20 Hz to Nyquist as bin ranges; none is empty.
std::vector<SothrenDevice::Band> build_display_bands(float nyquist, std::size_t n, float rate, std::size_t bins);

}  // namespace hm
