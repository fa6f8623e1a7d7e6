#pragma once
// The limits a number read from a document (a state text, a kit, an instrument, a rig) or a host's
// input sample is held to where it reaches the sound. The documents keep what they say; only the
// sound is limited, so a hand-made or damaged file can never make a device play NaN or an
// unbounded level.
#include <cmath>
#include <span>

namespace hm {

// A level or gain in dB that has no range of its own. Below -144 dB a signal is under the last bit
// of 24-bit audio, so nothing is lost; +24 dB (x15.8) is more boost than any kit, slice or sample
// needs. Where one document gives several gains on a path (a kit's level and a round robin's),
// their sum is held, so a document adds at most that and the device's own knobs stay in charge.
inline constexpr double kPlayableDbMin = -144.0;
inline constexpr double kPlayableDbMax = 24.0;

// A tuning in semitones with no range of its own: eight octaves either way still plays a sample at
// a finite rate (1/256 to 256 times its own), beyond that only silence or noise remains.
inline constexpr double kPlayableSemitones = 96.0;

// [any-thread, no alloc] v held to [lo, hi]; NaN takes `fallback`.
inline constexpr double limited(double v, double lo, double hi, double fallback) {
  return v != v ? fallback : (v < lo ? lo : (v > hi ? hi : v));
}

// [any-thread, no alloc] a document's level in dB as played; NaN plays as 0 dB.
inline constexpr double playable_db(double db) { return limited(db, kPlayableDbMin, kPlayableDbMax, 0.0); }

// [any-thread, no alloc] a document's tuning in semitones as played; NaN plays untuned.
inline constexpr double playable_semitones(double st) {
  return limited(st, -kPlayableSemitones, kPlayableSemitones, 0.0);
}

// The largest input sample a device is handed. A float host can carry a mix well above full
// scale, but nothing musical comes near +60 dBFS; held there, every square, drive and feedback a
// device applies stays far inside the float range (a single 1e20, whose square is not a float,
// would leave filters and envelopes at NaN for good), and what a burst leaves behind in a
// reduction or a tail is at most some 60 dB deep, so it clears within the device's usual release.
inline constexpr float kPlayableInput = 1024.0f;

// [audio-thread, no alloc] a host's input sample as a device gets it: NaN and infinities are
// silence, a finite sample is held to +-kPlayableInput.
inline float playable_input(float v) {
  if (!std::isfinite(v)) return 0.0f;
  return v < -kPlayableInput ? -kPlayableInput : (v > kPlayableInput ? kPlayableInput : v);
}

// The deepest gain reduction in dB that input held to kPlayableInput can ask of a level follower:
// +60 dBFS over the lowest threshold a device offers (-80 dBFS), with 60 dB of drive to spare. A
// reduction beyond it was left by absurd input driven in directly and would take minutes to
// release, so the device clears it.
inline constexpr float kDeepestReductionDb = 200.0f;

// Past this a device's output is no signal any more but what absurd input driven straight into it
// left behind (through the shell no input exceeds kPlayableInput, so no device gain gets near).
inline constexpr float kRunawayLevel = 1e12f;

// [audio-thread, no alloc] true when either channel's last sample of a block is not finite or
// beyond kRunawayLevel. A recursive state that absurd input broke (NaN, or a level that would
// take minutes to decay) shows there block after block, so a device that checks once a block
// and then clears its state comes back at once, at no cost per sample.
inline bool runaway_output(std::span<const float> left, std::span<const float> right) {
  const auto runaway = [](std::span<const float> c) { return !c.empty() && !(std::fabs(c.back()) <= kRunawayLevel); };
  return runaway(left) || runaway(right);
}

}  // namespace hm
