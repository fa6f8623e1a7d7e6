#pragma once
// One channel of a rig at one sample rate: input gain, tight high-pass and push peak, the
// parametric amp (oversampled stages with sag), a slot for one neural model, the tone stack, the
// cabinet with its dry/wet blend and the output gain.
#include <optional>
#include <span>
#include <vector>

#include "engine/dsp/filters/biquad.h"
#include "engine/dsp/filters/oversampler.h"
#include "engine/dsp/voltarn/neural/learned_net.h"
#include "engine/dsp/voltarn/neural/nam_model.h"
#include "engine/dsp/voltarn/rig/cab_convolver.h"
#include "engine/dsp/voltarn/rig/chain_params.h"
#include "engine/dsp/voltarn/rig/voicings.h"

namespace hm::voltarn {

class RigChain {
 public:
  // [main-thread] pass-through filters, the flat one-tap cabinet, no model, nothing designed.
  explicit RigChain(float sample_rate);

  // [main-thread] room for a cabinet of n taps.
  void reserve_cabinet(std::size_t n) { cab_.reserve(n); }
  // [audio-thread, no alloc when reserved] the new response with a silent history.
  void set_cabinet(std::span<const float> ir) { cab_.set(ir); }
  std::size_t cabinet_taps() const { return cab_.taps(); }

  // [audio-thread, no alloc] designs the filters and the amp for these values, unless they and
  // the instrument equal the last design's.
  void configure(const ChainParams& p, const Voicing& v, RigInstrument instrument);
  // [audio-thread, no alloc] a new voicing is designed in full at the next configure.
  void mark_design_empty() { designed_ = false; }

  // [audio-thread, no alloc]
  float step(float x, const ChainParams& p, const Voicing& v);

  // [any-thread] input gain, tight, push, amp and tone over a block, with the states step uses;
  // no model, cabinet or output gain. Configure first.
  std::vector<float> amp_block(std::span<const float> in, const ChainParams& p, const Voicing& v);

  // [audio-thread, no alloc] every signal state silent, models back to their warm state; the
  // design and the readouts stay.
  void reset();
  // [audio-thread, no alloc] the other chain's signal state (the cabinet's when both cabinets
  // have one length, a model's when both hold one of the same kind).
  void copy_state_from(const RigChain& other);
  // [audio-thread, no alloc] a filter whose two states are both below 1e-20 is set to silence,
  // so decays never turn denormal.
  void flush_small_states();

  float sample_rate() const { return rate_; }
  // The linear drive of gain stage k (0..2) as last designed.
  float stage_drive(int k) const { return d_[k]; }

  std::optional<LearnedNet> learned;
  std::optional<NamModel> nam;
  // Readouts: the largest magnitude into the first stage or the capture (reset by the owner
  // before each block) and the last sag gain.
  float drive_peak = 0.0f;
  float sag_gain = 0.0f;

 private:
  float amp_step(float h, const Voicing& v);

  CabConvolver cab_;
  ChainParams cached_{};
  RigInstrument cached_instrument_ = RigInstrument::guitar;
  bool designed_ = false;
  Oversampler os_;
  float hp1_ = 0, lp1_ = 0, hp2_ = 0, lp2_ = 0, env_ = 0, dc_in_ = 0, dc_out_ = 0;
  Biquad bass_, mid_, treble_, presence_;
  float rate_;
  Biquad tight_, push_, clean_;
  float d_[3] = {1, 1, 1};
  float a_hp_ = 0, a_lp_ = 0, attack_ = 0, release_ = 0;
  float rest_[3] = {};
};

}  // namespace hm::voltarn
