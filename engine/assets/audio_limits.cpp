/*
 * Judges sample rates and frame counts against the playable limits and words the refusals. Nothing
 * here holds state or opens a file. The refusal texts begin with the file's name, and sample_fault
 * relies on that to swap in a longer name without naming the file twice.
 */
#include "engine/assets/audio_limits.h"

#include <algorithm>
#include <cmath>

#include "engine/util/number_text.h"
#include "engine/util/numerics.h"

namespace hm {

std::optional<std::string> playable_rate_fault(std::string_view name, double rate) {
  // A NaN rate fails both comparisons and so is refused; both bounds themselves are playable.
  if (rate >= kLowestPlayableRate && rate <= kHighestPlayableRate) return std::nullopt;
  return std::string(name) + " has a sample rate of " + format_plain(rate) + " Hz; " +
         format_plain(kLowestPlayableRate) + " to " + format_plain(kHighestPlayableRate) + " Hz can be played";
}

std::string playable_length_fault(std::string_view name, double play_rate) {
  // Zero, negative, NaN or infinite: no rate is named, as playable_length then counts the frames
  // unconverted.
  if (!(play_rate > 0.0) || !std::isfinite(play_rate))
    return std::string(name) + " is longer than " + std::to_string(kLongestPlayableFrames) +
           " frames, the most that can be played";
  return std::string(name) + " is longer than " + std::to_string(kLongestPlayableFrames) + " frames at " +
         format_plain(play_rate) + " Hz, the most that can be played";
}

std::string changed_rate_fault(std::string_view name, double from_rate, double to_rate) {
  return std::string(name) + " changes its sample rate from " + format_plain(from_rate) + " Hz to " +
         format_plain(to_rate) + " Hz; a file of one rate can be played";
}

bool playable_length(std::uint64_t n, double rate, double play_rate) {
  if (n > kLongestPlayableFrames * 96) return false;  // more than any conversion between playable rates allows
  if (!(play_rate > 0.0) || !std::isfinite(play_rate) || !(rate > 0.0) || !std::isfinite(rate))
    return n <= kLongestPlayableFrames;
  // 28,800,000 frames at 8000 Hz played at 48000 Hz give exactly 172,800,000 and pass; one frame
  // more gives 172,800,006 and fails.
  return std::round(static_cast<double>(n) * play_rate / rate) <= static_cast<double>(kLongestPlayableFrames);
}

namespace {

// Whether `text` begins with `name` as a whole word of it: the name ends the text or a space or a
// colon follows it.
bool begins_with_name(std::string_view text, std::string_view name) {
  // The size test must come before the index, which would otherwise read past a text that is just
  // the name.
  return !name.empty() && text.starts_with(name) &&
         (text.size() == name.size() || text[name.size()] == ' ' || text[name.size()] == ':');
}

}  // namespace

std::string sample_fault(std::string_view shown, std::string_view fault) {
  if (begins_with_name(fault, shown)) return std::string(fault);
  const std::size_t slash = shown.find_last_of('/');
  const std::string_view own = slash == std::string_view::npos ? shown : shown.substr(slash + 1);
  // "drums/s.wav" with "s.wav is longer" gives "drums/s.wav is longer"; "s.wave is longer" does
  // not match and gets the prefix below.
  if (begins_with_name(fault, own)) return std::string(shown) + std::string(fault.substr(own.size()));
  return std::string(shown) + ": " + std::string(fault);
}

std::uint64_t converted_frames(std::uint64_t n, double from_rate, double to_rate) {
  if (!(from_rate > 0.0) || !(to_rate > 0.0) || !std::isfinite(from_rate) || !std::isfinite(to_rate)) return n;
  // 1000 frames from 44100 to 48000 Hz are 1088.4, so 1088.
  return round_to<std::uint64_t>(static_cast<double>(n) * to_rate / from_rate);
}

}  // namespace hm
