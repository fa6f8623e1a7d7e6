#pragma once
// Playing profiles: what turns the player's note events into sample voices. The generic profile
// plays every note on its own like a keyboard; the fretted one (fretted_profile.h) like a player
// on strings. Both share the velocity shaping, the zone search and the release and noise sounds
// here.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "engine/dsp/sampled/loaded_instrument.h"
#include "engine/dsp/sampled/voice.h"

namespace hm::sampled {

// The device's settings as the profiles read them.
struct PlaySettings {
  float release_ms = 120;
  float slide_ms = 0;
  float release_noise = 0.5f;
  float fret_noise = 0.4f;
  float humanize = 0;
  float vel_curve = 0;
  std::uint8_t string_lock = 0;
  bool legato = true;
  bool chan_strings = false;
};

// What a profile gets with each event.
struct PlayContext {
  const LoadedInstrument& instrument;
  VoicePool& voices;
  const PlaySettings& settings;
  std::uint32_t& rng;
  std::size_t articulation = 0;
  std::uint64_t clock = 0;  // sample position of the event
};

class Profile {
 public:
  virtual ~Profile() = default;
  // [audio-thread, no alloc] forgets all playing state
  virtual void reset() = 0;
  // [audio-thread, no alloc]
  virtual void note_on(PlayContext& ctx, std::uint8_t channel, std::uint8_t note, std::uint8_t velocity) = 0;
  // [audio-thread, no alloc]
  virtual void note_off(PlayContext& ctx, std::uint8_t channel, std::uint8_t note) = 0;
  // [audio-thread, no alloc] no profile answers controllers yet
  virtual void control(PlayContext&, std::uint8_t, std::uint8_t, std::uint8_t) {}
};

struct ShapedVelocity {
  float velocity = 1;
  float gain = 1;
  std::uint32_t delay = 0;
  float cents = 0;
};

enum class ExtraSound : std::uint8_t { release, noise };

// [audio-thread, no alloc] xorshift32; a value in [0, 1)
float next_random(std::uint32_t& rng);
// [audio-thread, no alloc] the velocity curve and `humanize`; random values are drawn only when
// humanize is above 0 (velocity, then delay and cents when timed)
ShapedVelocity shape_velocity(PlayContext& ctx, std::uint8_t velocity, bool timing);
// [audio-thread, no alloc] the cheapest zone of the articulation for the note
std::optional<std::size_t> find_zone(const LoadedInstrument& instrument, std::size_t articulation, std::uint8_t note,
                                     std::optional<std::uint8_t> string, std::optional<std::uint8_t> from);
// [audio-thread, no alloc] the recorded release or noise sounds serving the context's
// articulation (noises whose `on` is `event`); the number of voices started
std::size_t play_extra_sounds(PlayContext& ctx, ExtraSound sort, std::uint8_t event, std::uint8_t note,
                              std::optional<std::uint8_t> string, float velocity, float level);

class GenericProfile final : public Profile {
 public:
  void reset() override {}
  void note_on(PlayContext& ctx, std::uint8_t channel, std::uint8_t note, std::uint8_t velocity) override;
  void note_off(PlayContext& ctx, std::uint8_t channel, std::uint8_t note) override;
};

}  // namespace hm::sampled
