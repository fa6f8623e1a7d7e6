#pragma once
// The stereo multimode filter of the Orvo voices (two each) and of the rack's filter and
// auto-wah units. Coefficients are computed once per block and glide linearly across it, so
// cutoff and resonance can move at control rate without zipper noise; the per-sample work is
// additions and multiplications only.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace hm {

enum class OrvoFilterKind : std::uint64_t {
  lp12 = 0, lp24, hp12, hp24, bp, notch, peak, ladder, comb, formant
};
inline constexpr std::uint64_t kOrvoFilterKinds = 10;
// The longest block process_group takes, and how many filters it runs side by side.
inline constexpr std::size_t kOrvoFilterMaxGroupBlock = 64;
inline constexpr std::size_t kOrvoFilterGroup = 8;

struct OrvoFilterSettings {
  std::uint64_t kind = 0;   // OrvoFilterKind; values above 9 filter as formant
  float cutoff = 1000.0f;   // Hz; comb: its pitch; formant: mouth size, 1000 = natural vowel
  float resonance = 0.0f;   // 0..1; comb: feedback; formant: sharpness
  float drive = 0.0f;       // 0..1, saturation before the filter
  float morph = 0.0f;       // 0..1; formant: vowel a-e-i-o-u; comb: damping
  float mix = 1.0f;         // 0..1, dry/wet
};

// The four values that glide across a block: coefficient g, damping or feedback k, drive, mix.
struct OrvoFilterGlide {
  float g, k, drive, mix;
};

// What one block of a filter runs on: its glides, the formant and comb values and the type.
struct OrvoFilterBlock {
  OrvoFilterGlide start, step;
  float formant_g[3];
  float d0, d_step, damping;
  std::size_t n, comb_len;
  std::uint64_t kind;  // OrvoFilterKind, within the list
  bool driven;
};

class OrvoFilter {
 public:
  // [main-thread] stores the rate (at least 67 Hz) and sizes the comb memory for a 25 Hz
  // pitch: 2 x the next power of two of (floor(rate / 25) + 8) samples; clears all state.
  void prepare(float sample_rate);

  // [audio-thread, no alloc] clears the filter memories as a note start does; the next block
  // starts on its targets. Keeps the rate and the comb memory.
  void reset();

  // [audio-thread, no alloc] filters both channels (two distinct buffers) in place over
  // min(len(left), len(right)) samples; an empty block changes nothing, stored glide values
  // included.
  void process(const OrvoFilterSettings& s, std::span<float> left, std::span<float> right);

  // [audio-thread, no alloc] process for each filter i on its pair left[i], right[i] (distinct
  // buffers of n samples, n at most 64), with the same output and state as calling them one by
  // one; filters of one state-variable type run side by side, so their recursions overlap.
  static void process_group(std::span<OrvoFilter* const> filters, std::span<const OrvoFilterSettings> settings,
                            std::span<float* const> left, std::span<float* const> right, std::size_t n);

  // Samples of comb memory per channel.
  std::size_t comb_length() const { return comb_len_; }
  float sample_rate() const { return rate_; }

 private:
  // The block set-up of process for n (at least 1) samples: glides, laws and the type. Settings
  // the same bit for bit as the last block's take the held plan; others go through plan_block.
  const OrvoFilterBlock& begin_block(const OrvoFilterSettings& s, std::size_t n);
  const OrvoFilterBlock& plan_block(const OrvoFilterSettings& s, std::size_t n);
  // Runs a set-up block over both channels on its own.
  void run_block(const OrvoFilterBlock& b, float* left, float* right);

  std::vector<float> comb_;  // channel 0 in [0, L), channel 1 in [L, 2L)
  std::size_t comb_len_ = 0;
  std::size_t comb_write_ = 0;
  float sections_[2][6] = {};
  float ladder_[2][4] = {};
  float damp_[2] = {};
  float rate_ = 48000.0f;
  OrvoFilterGlide prev_{};
  float prev_cutoff_ = 0.0f;
  bool primed_ = false;
  // The last block's tangent and resonance law with their inputs: a held cutoff or resonance
  // takes them from here instead of computing them again.
  float tan_fc_ = -1.0f, tan_g_ = 0.0f;
  std::uint64_t law_kind_ = ~std::uint64_t{0};
  float law_r_ = -1.0f, law_k_ = 0.0f;
  // The plan of the last block set up afresh, and the plan a block whose settings repeat those
  // (held_for_) runs on: it starts on the targets the last block reached and moves nowhere, all
  // else the same, which is what plan_block would work out for it.
  OrvoFilterBlock plan_{}, held_{};
  OrvoFilterSettings held_for_{};
};

}  // namespace hm
