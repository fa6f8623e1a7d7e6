#pragma once
// The limits every reader of a user's audio file holds it to, kept here once: the decoder refuses
// a file outside them before it decodes a frame (or at the rate it is to be converted to), and
// the decoded values are held to a level every player can play.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace hm {

// The rates hosts run at. A header can state any rate; one of 1 Hz would make a conversion to a
// device's rate 48,000 times the file's length.
inline constexpr double kLowestPlayableRate = 8000.0;
inline constexpr double kHighestPlayableRate = 768000.0;

// An hour at 48 kHz: the longest file decoded, in frames, at its own rate or at the rate it is
// converted to (a conversion's caller judges that by decoding with the rate it converts to).
inline constexpr std::uint64_t kLongestPlayableFrames = 3600ull * 48000;

// The largest decoded sample value, +12 dBFS: above the overs any float recording holds. A file's
// finite samples beyond it (a float file peaking at 3.4e38) are clipped to it where a player
// stores them. A kit's own levels may add some 60 dB on top (+24 from the kit and its round
// robin, +12 from a pad, +12 from a mic, strikes that overlap), and a sample at this value played
// so still stays under the 1e4 (+80 dBFS) that the sound check calls absurd.
inline constexpr float kLoudestPlayableSample = 4.0f;

// [any-thread, no alloc] a decoded sample as analysis takes it, the way the players hear it: NaN is
// silence and anything louder is held at kLoudestPlayableSample, so sums and mixes of samples
// near the float limit stay finite.
inline float playable_sample(float x) {
  if (x != x) return 0.0f;
  return x > kLoudestPlayableSample ? kLoudestPlayableSample : (x < -kLoudestPlayableSample ? -kLoudestPlayableSample : x);
}

// [any-thread] "t.wav has a sample rate of 1 Hz; 8000 to 768000 Hz can be played"; none when the
// rate is playable. `name` is the file's name as the text shows it.
std::optional<std::string> playable_rate_fault(std::string_view name, double rate);

// [any-thread] "t.wav is longer than 172800000 frames, the most that can be played"; with a rate
// the audio plays at, the limit holds there: "t.wav is longer than 172800000 frames at 96000 Hz,
// the most that can be played".
std::string playable_length_fault(std::string_view name, double play_rate = 0.0);

// [any-thread] "t.ogg changes its sample rate from 48000 Hz to 8000 Hz; a file of one rate can be
// played"
std::string changed_rate_fault(std::string_view name, double from_rate, double to_rate);

// [any-thread, no alloc] whether n frames at `rate` stay within the longest playable length once
// played at `play_rate` (0, or a rate that is not positive and finite: at `rate` itself).
bool playable_length(std::uint64_t n, double rate, double play_rate);

// [any-thread] a sample's fault worded so that the file is named once, as `shown` names it (a
// kit's "drums/s.wav", a full path): a fault that begins with `shown` is kept as it is; one that
// begins with the file's own name, as the decoder's limits word it, gets `shown` in its place;
// any other gets "shown: " before it.
std::string sample_fault(std::string_view shown, std::string_view fault);

// [any-thread, no alloc] the frames n frames become from one rate to the other, round(n x to /
// from), saturating; n itself for rates that are not positive and finite. Never held to the
// longest playable length: a conversion keeps every frame, and its length is judged before it.
std::uint64_t converted_frames(std::uint64_t n, double from_rate, double to_rate);

}  // namespace hm
