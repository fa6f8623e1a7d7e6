#pragma once
// The 24-band parametric and dynamic EQ (device id "eq"). Bands run in series on a stereo
// signal, each on both channels, one of them, mid or side. Parameter changes glide, changes of
// shape (type, slope, placement, on/off) cross through silence, and a band with a dynamic range
// moves its own gain with the level inside its region. Zero latency; no state beyond parameters.
//
// Scope taps: 0 mono input, 1 mono output. Readouts: 0..23 each band's dynamic gain change in
// dB, 24 the automatic loudness compensation in dB.
#include <array>
#include <cstddef>
#include <limits>
#include <memory>
#include <span>

#include "engine/device/device.h"
#include "engine/dsp/eq/eq_band.h"
#include "engine/dsp/eq/eq_design.h"
#include "engine/dsp/eq/svf_lanes.h"
#include "engine/dsp/tap/tap.h"

namespace hm {

struct EqBandState {
  std::array<SvfState, kEqMaxSections> states_a{};  // left, or mid
  std::array<SvfState, kEqMaxSections> states_b{};  // right, or side
  std::array<SvfState, 2> detector_states{};
  double fade = 0;  // how much of the filtered signal is heard
  std::size_t section_count = 0;
  double designed_freq = 0, designed_gain = 0, designed_q = 0;
  double envelope = 0;    // detector peak, linear
  double dyn_offset = 0;  // dB
  double activity = 0;    // smoothed share of the dynamic range in use
  EqSections sections{};
  SvfSection detector{};
  EqBandParams target;  // on already folded with bypass
  EqBandParams live;

  // Derived values kept while their inputs hold still (NaN: work them out again).
  double prewarp_freq = 0, prewarp = 0;
  double detector_freq = 0, detector_q = 0;
  std::uint8_t detector_type = 0xFF;
  std::uint32_t detector_designs = 0;  // counts the detector's designs
  double release_freq = 0, release_factor = 0;  // the detector's, and the gain's times in ms
  double attack_ms = 0, release_ms = 0;
  // The attack's decay over a full chunk for attack_ms (NaN: work it out again).
  double attack_chunk = 0;
  // Envelopes below knee_low put the level surely below the knee, envelopes above knee_full put
  // it surely where the goal is the whole range; both for knee_thresh and knee_range (the range
  // times the scale), NaN until first worked out.
  double knee_thresh = std::numeric_limits<double>::quiet_NaN();
  double knee_range = std::numeric_limits<double>::quiet_NaN();
  double knee_low = 0, knee_full = 0;
  // Dynamic, on and every glide arrived: once its fade has settled only the dynamic gain and what
  // follows from it move, until the next parameters.
  bool steady = false;
  // Nothing left to do at this scale until the next parameters: every glide arrived, heard,
  // not dynamic, sections designed for the live values.
  bool quiet = false;
  double quiet_scale = 0;
};

// [any-thread, no alloc] how much louder (dB) the bands that are on make programme material on
// average: their power response at 40 frequencies from 40 Hz to 12 kHz, gains times `scale`.
double eq_loudness_change_db(std::span<const EqBandParams> bands, double sample_rate, double scale);

class Equalizer final : public Device {
 public:
  // [main-thread]
  Equalizer();
  // [main-thread]
  void prepare(float sample_rate, std::size_t max_block) override;
  // [main-thread] first time, [audio-thread, no alloc] afterwards
  void apply_params(const ParamMap& params) override;
  // [audio-thread, no alloc]
  void process(std::span<float> left, std::span<float> right, const ProcessContext& ctx) override;
  // [audio-thread, no alloc]
  void reset() override;
  // [main-thread]
  std::shared_ptr<TapSet> meters() override { return taps_.shared(); }

  // [main-thread] a band as the last block left it, its filter states included.
  const EqBandState& band(std::size_t i) const {
    if (stages_built_) keep_states();
    return (*bands_)[i];
  }
  double scale() const { return scale_; }
  double output_gain() const { return output_gain_; }
  double auto_db() const { return auto_db_; }
  unsigned solo() const { return solo_; }
  double solo_fade() const { return solo_fade_; }
  const std::array<SvfState, 2>& listen_states() const { return listen_states_; }

 private:
  struct ChunkCoefs {
    double scale, glide, activity;  // per chunk of n frames
  };
  // What a band's control did to it this chunk.
  struct Control {
    double fade_target = 1;
    bool settled = false;  // nothing changed: sections, detector and release as before
    bool jumped = false;   // snapped to its target while silent: every state cleared
  };
  // [audio-thread, no alloc]
  ChunkCoefs chunk_coefs(std::size_t n) const;
  void set_rate(double sample_rate);
  // [audio-thread, no alloc] the sections (and a dynamic band's detector) for the live values.
  void redesign(EqBandState& b, double gain);
  // [audio-thread, no alloc] the detector release and the gain's attack and release times for
  // the band's live frequency (callers skip it while release_freq is that frequency).
  void follow_frequency(EqBandState& b) const;
  // [audio-thread, no alloc] a dynamic band's envelopes that need no logarithm (see knee_low).
  static void set_knee(EqBandState& b, double thresh, double range);
  // [audio-thread, no alloc] a dynamic band's chunk: its gain's goal from the detector's
  // envelope, the attack or release toward it, and the share of the range in use.
  void move_dynamic_gain(EqBandState& b, const ChunkCoefs& k, double scale, std::size_t n);
  // [audio-thread, no alloc] the chunk of a steady dynamic band (see EqBandState::steady): what
  // control_band would do to it.
  void steady_dynamic_band(EqBandState& b, const ChunkCoefs& k, double scale, std::size_t n);
  // [audio-thread, no alloc] once per chunk: glides, dynamics, redesign; the fade target. `scale`
  // is the chunk's scale.
  Control control_band(EqBandState& b, const ChunkCoefs& k, double scale, std::size_t n);
  // [audio-thread, no alloc] the bands over the first `frames` frames of the working arrays.
  void run_bands(std::size_t frames);
  // [audio-thread, no alloc] the pipeline for the bands in `active` (a bit per band), each on
  // its own unit, states taken from the bands.
  void build_stages(std::uint32_t active);
  // [audio-thread, no alloc] the states as the pipeline left them, back in the bands (which
  // otherwise hold them only while no pipeline stands).
  void keep_states() const;
  // [audio-thread, no alloc] bands of a common shape paired up in units, after shapes changed.
  void regroup();
  // [audio-thread, no alloc] the work of a step in which bands lo to hi have frames, into `out`;
  // returns its length.
  std::size_t list_ops(std::size_t lo, std::size_t hi, eq_lanes::Op* out) const;
  // [audio-thread, no alloc] the step lists made so far no longer hold.
  void units_changed() {
    if (++units_version_ == 0) units_version_ = 1;
  }
  // [audio-thread, no alloc] the work of a step in which bands lo to hi of `count` have frames.
  const eq_lanes::StepList& step_list(std::size_t lo, std::size_t hi, std::size_t count);
  // [audio-thread, no alloc] at a band's chunk start: control and the way its frames are run.
  void begin_chunk(eq_lanes::Stage& s, std::size_t chunk, std::size_t n);
  // [audio-thread, no alloc] after the chunk of a band that is not quiet: its fade, envelope and
  // readout.
  void end_chunk(eq_lanes::Stage& s);
  // [audio-thread, no alloc] the solo listen path over n frames from `from`.
  void run_listen(std::size_t from, std::size_t n);

  double sample_rate_ = 48000;
  double output_db_ = 0;
  double auto_db_ = 0;
  double scale_target_ = 1;
  double scale_ = 1;
  double output_gain_ = 1;
  unsigned solo_target_ = 0;
  unsigned solo_ = 0;
  double solo_fade_ = 0;
  std::unique_ptr<std::array<EqBandState, kEqBands>> bands_;
  TapWriter taps_;
  SvfSection listen_{};
  std::array<SvfState, 2> listen_states_{};
  std::uint8_t listen_type_ = 0xFF;
  double listen_freq_ = 0, listen_q_ = 0;
  bool auto_gain_ = false;
  bool initialised_ = false;

  static constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

  // Per-rate constants.
  double fade_step_ = 0, output_coef_ = 0;
  ChunkCoefs full_chunk_{};

  // Blocks are worked in spans of up to kSpan frames, in chunks of kChunk. Every band that can
  // sound is a stage of a pipeline: band j works on frame i while band j + 1 works on frame i - 1,
  // so the bands' recursions run side by side instead of one waiting on the other. Stages sit in
  // units of two (`unit_list_`) and keep their states there from block to block; `steps_` lists
  // what each step does with them.
  static constexpr std::size_t kChunk = 16;
  static constexpr std::size_t kSpan = 1024;
  static constexpr std::size_t kSpanChunks = kSpan / kChunk;
  std::unique_ptr<std::array<eq_lanes::Stage, kEqBands>> stages_;
  std::unique_ptr<std::array<eq_lanes::Unit, kEqBands>> units_;
  std::size_t stage_count_ = 0;
  std::array<eq_lanes::Unit*, kEqBands> unit_list_{};
  std::size_t unit_count_ = 0;
  std::uint32_t stage_bands_ = 0;
  bool stages_built_ = false;
  bool regroup_pending_ = false;
  bool new_params_ = false;  // parameters arrived since the last span
  std::unique_ptr<std::array<eq_lanes::Unit, kEqBands>> regroup_scratch_;
  std::unique_ptr<eq_lanes::StepLists> steps_;
  std::uint32_t units_version_ = 1;  // counts the changes of the units' make-up
  // The span's chunks: their coefficients and the scale each runs at.
  std::array<ChunkCoefs, kSpanChunks> span_coefs_{};
  std::array<double, kSpanChunks> span_scale_{};
  // The span being worked on, left and right interleaved: the signal as the bands leave it, and
  // the input untouched.
  alignas(32) std::array<double, 2 * kSpan> work_{};
  alignas(32) std::array<double, 2 * kSpan> dry_{};
  std::array<float, kSpan> tap_values_{};
};

}  // namespace hm
